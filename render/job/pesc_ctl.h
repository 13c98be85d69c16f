// The state of the application private escapes, and what it does to a job:
// layout values an application forced for the next job (duplex, N-up,
// poster or booklet) and its explicit colour mode are written into the job
// DEVMODE when the job's settings are read at the first page, and put back
// at the job end. The escapes that fill the state are not here.
#pragma once

#include "trv_records.h"
#include "win32.h"

struct PDEV;

// The private-escape state of a PDEV; it survives a reset of the device
// context.
struct PRIVESCSTATE {
    DWORD gate;             // 1 open, 0 closed
    DWORD linkPdlVersion;   // PDL version offered to applications
    DWORD duplexUnit;       // DDM 4103: a duplex unit is installed
    DWORD colourAllowed;    // 1 when the device prints colour (printer-information item 5 = 2)
    WORD imageCounter;      // last continuation id handed out, 1 to 0x3FFF
    WORD currentImage;      // continuation id of the image being received, 0 none
    DWORD imageTotal;       // announced byte count of that image
    DWORD imageReceived;    // bytes received so far
    SHORT forcedNup;        // DDM 295; -1 not forced
    SHORT forcedNupOrder;   // DDM 264; -1
    SHORT forcedNupOrientation; // DDM 294; -1
    SHORT forcedPosterBooklet;  // DDM 321; -1
    SHORT forcedPosterTiles;    // DDM 296; -1
    SHORT forcedDuplex;     // DDM 16; -1
    SHORT pageColorMode;    // 0 automatic, 1 black and white, 2 colour; -1 not chosen
    DWORD explicitColorMode; // 1 while the application chooses the colour mode per page
    DWORD valuesForced;     // 1 while the job DEVMODE holds forced values
    WORD savedValues[7];    // DDM 295, 264, 294, 321, 296, 16 and 270 before forcing
};

// The state at DrvEnablePDEV: gate closed, the link PDL version, duplex
// unit and colour permission of the device, nothing forced. When the
// device's colour item is not available (255) the state stays zeroed and
// the result is -1; else 0.
int jobCtrl_privateEscape_init(PDEV* pdev);
// Writes the forced values into the job DEVMODE (values still forced from
// an earlier job are put back first). 0, -1 when an item cannot be read or
// written.
int pesc_ctl_forceDevMode(TRVDEVMODE* dm, PRIVESCSTATE* state);
// Puts the saved values back and clears the forced flag; nothing when
// nothing is forced.
int pesc_ctl_restoreDevMode(TRVDEVMODE* dm, PRIVESCSTATE* state);
