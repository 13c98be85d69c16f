// The page-state queries the drawing layers ask of the job: whether the
// current page's colour is still to be judged, turning it into a colour page,
// and whether a stamp is being drawn. They read and write only the PDEV's
// page control and job settings, so that every layer can ask them.
#pragma once

#include "win32.h"

struct PDEV;

// Automatic colour of the current page.
// 0 while a physical page is open in an open job whose header is out and the
// page's colour is undecided (page colour mode 0); 1 otherwise, also for
// NULL.
int jobOutput_isFixedAutoColorMode(PDEV* pdev);
// For an undecided page 1 unless the job judges colour page by page (DDM
// 1289), then 0; 0 when the mode is fixed.
int jobOutput_isFixedVagueAutoColor(PDEV* pdev);
// An undecided page becomes a colour page (0); -1 when the mode is fixed.
int jobOutput_setColorModeToColor(PDEV* pdev);

// 1 while the user-interface library has the renderer draw a stamp or a
// header that the job prints (per sheet or per page), else 0.
int jobCtrl_isStampDrawMode(PDEV* pdev);
// 1 while a header is drawn, or a stamp printed once per sheet (the stamp
// is drawn on the physical page), else 0.
int jobCtrl_isPhysicalStampMode(PDEV* pdev);
// The job's stamp transparency while a stamp is being drawn, else 0.
int jobCtrl_isStampTransparency(PDEV* pdev);
