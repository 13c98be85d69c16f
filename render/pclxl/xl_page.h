// Session, page, data-source, comment and stream operators of the PCL XL
// writer, and the page-transform operators (which make a cached rectangle or
// path clip unknown). Called by the rendering job pipeline for the job and
// page frames; the drawing operators are in the other xl_ modules. Results
// as in xl_stream.h.
#pragma once

#include "win32.h"

struct PDEV;
struct trvxform;

int xl_beginsession(PDEV* pdev, WORD unitsX, WORD unitsY, BYTE measure, BYTE errorReport);
int xl_endsession(PDEV* pdev);
int xl_opendatasource(PDEV* pdev, BYTE sourceType, BYTE dataOrg);
int xl_closedatasource(PDEV* pdev);

// Flag of the 16-bit page arguments that leaves their attribute out (and,
// on the media size, selects the custom size).
constexpr WORD XL_PAGE_OMIT = 0x8000;

// BeginPage. MediaSource only when mediaSource, read as a signed 16-bit
// value, is not negative; CustomMediaSize and CustomMediaSizeUnits in place
// of MediaSize when mediaSize has XL_PAGE_OMIT; MediaType for a non-empty
// text; MediaDestination, SimplexPageMode and DuplexPageMode unless their
// argument has XL_PAGE_OMIT; DuplexPageSide only after a DuplexPageMode and
// when its own argument lacks XL_PAGE_OMIT.
int xl_beginpage(PDEV* pdev, BYTE orientation, WORD mediaSource, WORD mediaSize, FLOAT customWidth,
                 FLOAT customHeight, BYTE customUnits, const char* mediaType, WORD destination, WORD simplexMode,
                 WORD duplexMode, WORD duplexSide);
// EndPage, with PageCopies when the low 16 bits of copies are not 0.
int xl_endpage(PDEV* pdev, DWORD copies);

// A Comment of the 8-bit text without its terminator.
int xl_comment(PDEV* pdev, const char* text);
// "VQPC=%02d" of the low byte of mode (1 black and white, 3 colour).
int xl_colorcomment(PDEV* pdev, DWORD mode);
// "VQSR=%02d" of (thinLine | subPath << 2) as one byte.
int xl_setcuredrawmode(PDEV* pdev, DWORD thinLine, DWORD subPath);
// "VQCC=00": the next page is not counted.
int xl_setunchargedpage(PDEV* pdev);

// Streams: names are 8-bit texts written without their terminator.
int xl_beginstream(PDEV* pdev, const char* name);
// ReadStream with StreamDataLength; the caller follows with embedded data.
// -1 and nothing written for a length of 0: the format refuses a ReadStream
// without data (MissingData), so no empty stream is written.
int xl_readstream(PDEV* pdev, DWORD length);
int xl_execstream(PDEV* pdev, const char* name);
// The cache is neither saved nor restored: these only frame the execution
// of a form-overlay stream.
int xl_pushgs(PDEV* pdev);
int xl_popgs(PDEV* pdev);
// Hooks of form overlays, which travel as streams: they write nothing.
int xl_formdeclaration(PDEV* pdev, const char* formName);
int xl_formregister_end(PDEV* pdev);
int xl_formoverlay(PDEV* pdev, const char* formName, DWORD ignored);

// Page-transform operators.
int xl_setpageorigin(PDEV* pdev, SHORT x, SHORT y);
// The angle, as a signed 16-bit value, folded into -360..360: above 360 to
// ((angle - 1) mod 360) + 1, below -360 to the negative of the same.
int xl_setpagerotation(PDEV* pdev, int angle);
// Whether the format takes the scale: both values in 0..32767 (not NaN,
// not infinite).
bool xl_pagescale_ok(FLOAT sx, FLOAT sy);
// SetPageScale; -1 and nothing written (the clip cache untouched either) for
// a scale that xl_pagescale_ok refuses.
int xl_setpagescale(PDEV* pdev, FLOAT sx, FLOAT sy);
int xl_setpagedefaultctm(PDEV* pdev);
// Moves the origin by any offset: SetPageOrigin steps of at most the sint16
// range per axis until the offset is consumed (one operator when it fits,
// also for (0, 0)).
int xl_setpageorigin_long(PDEV* pdev, LONGLONG x, LONGLONG y);

// Writes the page transform: optional "MIRROR!!!" or "CTM!!!" comment, then
// SetPageRotation (paper angle of the page), SetPageDefaultCTM, the origin,
// SetPageScale and SetPageRotation (the transform's own angle). -1 for a
// transform that is not finite, or when a write fails.
int xl_setcoordinate(PDEV* pdev, const trvxform* xform);
// sqrt(a^2 + b^2) by three Moler-Morrison rounds, without overflow.
FLOAT fHypot(FLOAT a, FLOAT b);
