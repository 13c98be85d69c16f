// The handlers behind the rendering library's exports: the driver's frame
// (PDEV, surface, document and page entries) and the drawing and font calls.
// Every handler takes the engine's arguments unchanged. Engine entries start
// by checking their PDEV (bValidatePDEV): a bad one sets
// ERROR_INVALID_PARAMETER and answers FALSE (NULL for handles).
#pragma once

#include "trv_records.h"
#include "win32.h"

struct PDEV;

// ---------------------------------------------------------------- driver
// The driver-wide locks: hDddSemaphore serialises the opening of device
// descriptions across PDEVs; hFontNameSemaphore guards nothing yet. Both
// are created once (again after DDI_DeleteDriverLocks).
BOOL DDI_CreateDriverLocks(void);
void DDI_DeleteDriverLocks(void);

// ---------------------------------------------------------------- PDEV and surface
DHPDEV DDI_DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                         ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                         HANDLE hDriver);
void DDI_DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
BOOL DDI_DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
void DDI_DrvDisablePDEV(DHPDEV dhpdev);
HSURF DDI_DrvEnableSurface(DHPDEV dhpdev);
void DDI_DrvDisableSurface(DHPDEV dhpdev);

// ---------------------------------------------------------------- documents and pages
BOOL DDI_DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
BOOL DDI_DrvEndDoc(SURFOBJ* pso, FLONG fl);
BOOL DDI_DrvStartPage(SURFOBJ* pso);
BOOL DDI_DrvSendPage(SURFOBJ* pso);
ULONG DDI_DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// ---------------------------------------------------------------- drawing and fonts
BOOL DDI_DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                   POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD rop4);
BOOL DDI_DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                     POINTL* pptlSrc);
BOOL DDI_DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                       ULONG iMode);
BOOL DDI_DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                          ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
BOOL DDI_DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                    BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
BOOL DDI_DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                       LINEATTRS* plineattrs, MIX mix);
BOOL DDI_DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                     FLONG flOptions);
BOOL DDI_DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                              LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                              FLONG flOptions);
BOOL DDI_DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                         XLATEOBJ* pxlo, ULONG iHatch);
// Glyphs of every font always come as bitmaps (FO_GLYPHBITS).
ULONG DDI_DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
// The font queries on the PDEV's device fonts, faces 1..the number of
// NTFMs (DEVINFO.cFonts); *pid is set to 0. A bad PDEV, a face outside
// 1..count: ERROR_INVALID_PARAMETER with NULL, FD_ERROR (DrvQueryFontData;
// 0 without a font object) or FALSE; an unknown mode of DrvQueryFontData
// answers FD_ERROR alone.
// - DrvQueryFont: the face's IFIMETRICS; NULL without error when the PDEV
//   has no device fonts.
// - DrvQueryFontTree: QFT_KERNPAIRS the pairs, ended by an all-zero one
//   (NULL for none); QFT_GLYPHSET the face's glyph set, taken under
//   hGlyphSetSemaphore.
// - DrvQueryFontData: QFD_GLYPHANDBITMAP fills the GLYPHDATA (0, also when
//   none is given); QFD_MAXEXTENTS the FD_DEVICEMETRICS and its size (124),
//   the size alone without a buffer, ERROR_INSUFFICIENT_BUFFER and FD_ERROR
//   for a shorter one. FD_ERROR without the font object's transform.
// - DrvQueryAdvanceWidths: each glyph's advance as USHORT 12.4 pixels (held
//   at 0xFFF0 above it), TRUE; FALSE without the font object's transform.
PIFIMETRICS DDI_DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
PVOID DDI_DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
LONG DDI_DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                          ULONG cjSize);
BOOL DDI_DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                               ULONG cGlyphs);

// ---------------------------------------------------------------- helpers of the PDEV
// Fills the PDEV from the DEVMODE (already checked, or NULL for the model's
// defaults): signatures, printer data, job DEVMODE, forms, copy count,
// TrueType substitution table, logical resolution, fax-device flag. 1 ok, 0.
int FillPsDevData(PDEV* pdev, const TRVDEVMODE* dm, LPCWSTR deviceName);
// GDIINFO from the PDEV, at most `size` bytes (and at most the record) of
// it written; margins is the application's margin record or NULL. 1 ok, 0.
int FillPsDevCaps(PDEV* pdev, const AppMarginInfo* margins, ULONG size, GDIINFO* caps);
// DEVINFO from the PDEV, at most `size` bytes of it written; makes the
// default palette. 1 ok, 0.
int FillPsDevInfo(PDEV* pdev, ULONG size, DEVINFO* info);
// Halftone pattern size code for the resolutions; an 8-bit halftone lowers it by 2.
ULONG PickDefaultHTPatSize(ULONG xDpi, ULONG yDpi, BOOL eightBit);
// Frees everything the PDEV holds and destroys its heap (and the PDEV).
void FreePdevMemory(PDEV* pdev);
