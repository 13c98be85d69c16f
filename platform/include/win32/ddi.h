// The graphics engine as a printer graphics driver sees it: the records the
// engine and the driver exchange (the driver-function table, the device's
// capabilities GDIINFO and DEVINFO, the surface and drawing objects), the
// driver entry points' signatures and the Eng* callbacks. Our own
// declarations with the engine's layouts: LONG, ULONG and FIX are 32 bits;
// fields that hold pointers or handles are pointer-wide.
#pragma once

#include "win32/gdi.h"
#include "win32/types.h"

#include <cstddef>

typedef ULONG FLONG;
typedef LONG FIX;    // 28.4 fixed point
typedef LONG LDECI4; // a fixed decimal number with four decimals
typedef ULONG HGLYPH;
typedef ULONG MIX;
typedef FLOAT FLOATL;
// The engine's floating-point object: on this platform a plain real32, so
// its operations are the float operations themselves.
typedef FLOAT FLOATOBJ;
typedef struct _FLOATOBJ_XFORM {
    FLOATOBJ eM11, eM12, eM21, eM22, eDx, eDy;
} FLOATOBJ_XFORM, *PFLOATOBJ_XFORM;
static_assert(sizeof(FLOATOBJ_XFORM) == 24, "FLOATOBJ_XFORM");
typedef void(WINAPI* PFN)(void);

DECLARE_HANDLE(HSURF);
DECLARE_HANDLE(DHSURF);
DECLARE_HANDLE(DHPDEV);
DECLARE_HANDLE(HDEV);
DECLARE_HANDLE(HSEMAPHORE);

typedef union _FLOAT_LONG {
    FLOATL e;
    LONG l;
} FLOAT_LONG, *PFLOAT_LONG;
static_assert(sizeof(FLOAT_LONG) == 4, "FLOAT_LONG");

typedef struct _POINTFIX {
    FIX x;
    FIX y;
} POINTFIX, *PPOINTFIX;

typedef struct _RECTFX {
    FIX xLeft, yTop, xRight, yBottom;
} RECTFX, *PRECTFX;

typedef struct _POINTQF {
    LARGE_INTEGER x;
    LARGE_INTEGER y;
} POINTQF, *PPOINTQF;

// ---------------------------------------------------------------- driver functions
#define DDI_DRIVER_VERSION_NT4 0x00020000
#define DDI_DRIVER_VERSION_NT5 0x00030000
#define DDI_DRIVER_VERSION_NT5_01 0x00030100

// Engine function indexes of the driver-function table.
#define INDEX_DrvEnablePDEV 0L
#define INDEX_DrvCompletePDEV 1L
#define INDEX_DrvDisablePDEV 2L
#define INDEX_DrvEnableSurface 3L
#define INDEX_DrvDisableSurface 4L
#define INDEX_DrvResetPDEV 7L
#define INDEX_DrvRealizeBrush 12L
#define INDEX_DrvStrokePath 14L
#define INDEX_DrvFillPath 15L
#define INDEX_DrvStrokeAndFillPath 16L
#define INDEX_DrvBitBlt 18L
#define INDEX_DrvCopyBits 19L
#define INDEX_DrvStretchBlt 20L
#define INDEX_DrvTextOut 23L
#define INDEX_DrvEscape 24L
#define INDEX_DrvQueryFont 26L
#define INDEX_DrvQueryFontTree 27L
#define INDEX_DrvQueryFontData 28L
#define INDEX_DrvSendPage 32L
#define INDEX_DrvStartPage 33L
#define INDEX_DrvEndDoc 34L
#define INDEX_DrvStartDoc 35L
#define INDEX_DrvGetGlyphMode 37L
#define INDEX_DrvQueryAdvanceWidths 53L
#define INDEX_DrvStretchBltROP 69L
#define INDEX_DrvPlgBlt 70L
#define INDEX_LAST 89L

typedef struct _DRVFN {
    ULONG iFunc; // INDEX_Drv*
    PFN pfn;
} DRVFN, *PDRVFN;

typedef struct tagDRVENABLEDATA {
    ULONG iDriverVersion;
    ULONG c;       // entries of pdrvfn
    DRVFN* pdrvfn; // the driver's table; it stays the driver's
} DRVENABLEDATA, *PDRVENABLEDATA;

#define DRVQUERY_USERMODE 0x00000001

// ---------------------------------------------------------------- device capabilities
typedef struct _CIECHROMA {
    LDECI4 x;
    LDECI4 y;
    LDECI4 Y;
} CIECHROMA;

typedef struct _COLORINFO {
    CIECHROMA Red, Green, Blue, Cyan, Magenta, Yellow, AlignmentWhite;
    LDECI4 RedGamma, GreenGamma, BlueGamma;
    LDECI4 MagentaInCyanDye, YellowInCyanDye, CyanInMagentaDye;
    LDECI4 YellowInMagentaDye, CyanInYellowDye, MagentaInYellowDye;
} COLORINFO, *PCOLORINFO;
static_assert(sizeof(COLORINFO) == 120, "COLORINFO");

// The halftone description of a device.
typedef struct _DEVHTINFO {
    DWORD HTFlags;
    DWORD HTPatternSize;
    DWORD DevPelsDPI;
    COLORINFO ColorInfo;
} DEVHTINFO, *PDEVHTINFO;
static_assert(sizeof(DEVHTINFO) == 132, "DEVHTINFO");

#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2

#define HT_FLAG_HAS_BLACK_DYE 0x00000002
#define HT_FORMAT_1BPP 0
#define HT_FORMAT_4BPP 2
#define HT_FORMAT_4BPP_IRGB 3
#define HT_FORMAT_8BPP 4
#define HT_FORMAT_16BPP 5
#define HT_FORMAT_24BPP 6
#define HT_FORMAT_32BPP 7

#define HT_PATSIZE_2x2 0
#define HT_PATSIZE_2x2_M 1
#define HT_PATSIZE_4x4 2
#define HT_PATSIZE_4x4_M 3
#define HT_PATSIZE_6x6 4
#define HT_PATSIZE_6x6_M 5
#define HT_PATSIZE_8x8 6
#define HT_PATSIZE_8x8_M 7
#define HT_PATSIZE_10x10 8
#define HT_PATSIZE_10x10_M 9
#define HT_PATSIZE_12x12 10
#define HT_PATSIZE_12x12_M 11
#define HT_PATSIZE_14x14 12
#define HT_PATSIZE_14x14_M 13
#define HT_PATSIZE_16x16 14
#define HT_PATSIZE_16x16_M 15
#define HT_PATSIZE_MAX_INDEX HT_PATSIZE_16x16_M

// The device's capabilities for the engine's device context; 304 bytes. The
// three pattern pointers of the record are never set by a printer driver and
// are kept as 32-bit fields.
typedef struct _GDIINFO {
    ULONG ulVersion;
    ULONG ulTechnology;
    ULONG ulHorzSize; // printable width in mm
    ULONG ulVertSize;
    ULONG ulHorzRes; // printable width in pixels
    ULONG ulVertRes;
    ULONG cBitsPixel;
    ULONG cPlanes;
    ULONG ulNumColors;
    ULONG flRaster;
    ULONG ulLogPixelsX;
    ULONG ulLogPixelsY;
    ULONG flTextCaps;
    ULONG ulDACRed;
    ULONG ulDACGreen;
    ULONG ulDACBlue;
    ULONG ulAspectX;
    ULONG ulAspectY;
    ULONG ulAspectXY;
    LONG xStyleStep;
    LONG yStyleStep;
    LONG denStyleStep;
    POINTL ptlPhysOffset;
    SIZEL szlPhysSize;
    ULONG ulNumPalReg;
    COLORINFO ciDevice;
    ULONG ulDevicePelsDPI;
    ULONG ulPrimaryOrder;
    ULONG ulHTPatternSize;
    ULONG ulHTOutputFormat;
    ULONG flHTFlags;
    ULONG ulVRefresh;
    ULONG ulBltAlignment;
    ULONG ulPanningHorzRes;
    ULONG ulPanningVertRes;
    ULONG xPanningAlignment;
    ULONG yPanningAlignment;
    ULONG cxHTPat;
    ULONG cyHTPat;
    ULONG pHTPatA;
    ULONG pHTPatB;
    ULONG pHTPatC;
    ULONG flShadeBlend;
    ULONG ulPhysicalPixelCharacteristics;
    ULONG ulPhysicalPixelGamma;
} GDIINFO, *PGDIINFO;
static_assert(sizeof(GDIINFO) == 304, "GDIINFO");
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88, "GDIINFO.ptlPhysOffset");
static_assert(offsetof(GDIINFO, ciDevice) == 108, "GDIINFO.ciDevice");
static_assert(offsetof(GDIINFO, ulDevicePelsDPI) == 228, "GDIINFO.ulDevicePelsDPI");

#define GCAPS_BEZIERS 0x00000001
#define GCAPS_GEOMETRICWIDE 0x00000002
#define GCAPS_ALTERNATEFILL 0x00000004
#define GCAPS_WINDINGFILL 0x00000008
#define GCAPS_HALFTONE 0x00000010
#define GCAPS_COLOR_DITHER 0x00000020
#define GCAPS_HORIZSTRIKE 0x00000040
#define GCAPS_VERTSTRIKE 0x00000080
#define GCAPS_OPAQUERECT 0x00000100
#define GCAPS_VECTORFONT 0x00000200
#define GCAPS_MONO_DITHER 0x00000400
#define GCAPS_ASYNCCHANGE 0x00000800
#define GCAPS_ASYNCMOVE 0x00001000
#define GCAPS_DONTJOURNAL 0x00002000

// The device's drawing capabilities and default fonts. Its last but one
// field is a handle and so pointer-wide here.
typedef struct tagDEVINFO {
    FLONG flGraphicsCaps; // GCAPS_*
    LOGFONTW lfDefaultFont;
    LOGFONTW lfAnsiVarFont;
    LOGFONTW lfAnsiFixFont;
    ULONG cFonts;
    ULONG iDitherFormat; // BMF_*
    USHORT cxDither;
    USHORT cyDither;
    HPALETTE hpalDefault;
    FLONG flGraphicsCaps2;
} DEVINFO, *PDEVINFO;
static_assert(offsetof(DEVINFO, cFonts) == 280, "DEVINFO.cFonts");
static_assert(offsetof(DEVINFO, cxDither) == 288, "DEVINFO.cxDither");

// ---------------------------------------------------------------- surfaces
#define BMF_1BPP 1L
#define BMF_4BPP 2L
#define BMF_8BPP 3L
#define BMF_16BPP 4L
#define BMF_24BPP 5L
#define BMF_32BPP 6L

#define STYPE_BITMAP 0
#define STYPE_DEVICE 1
#define STYPE_DEVBITMAP 3

// EngCreateBitmap's flags, kept in SURFOBJ.fjBitmap.
#define BMF_TOPDOWN 0x0001   // the first row in memory is the top one
#define BMF_NOZEROINIT 0x0002
#define BMF_DONTCACHE 0x0004
#define BMF_USERMEM 0x0008   // the caller's bits, which stay the caller's
#define BMF_KMSPACE 0x0010

// Drawing calls the driver takes over from the engine on its surface.
#define HOOK_BITBLT 0x00000001
#define HOOK_STRETCHBLT 0x00000002
#define HOOK_PLGBLT 0x00000004
#define HOOK_TEXTOUT 0x00000008
#define HOOK_PAINT 0x00000010
#define HOOK_STROKEPATH 0x00000020
#define HOOK_FILLPATH 0x00000040
#define HOOK_STROKEANDFILLPATH 0x00000080
#define HOOK_LINETO 0x00000100
#define HOOK_COPYBITS 0x00000400
#define HOOK_STRETCHBLTROP 0x00002000

typedef struct _SURFOBJ {
    DHSURF dhsurf; // the driver's handle of a device surface
    HSURF hsurf;
    DHPDEV dhpdev; // the driver's PDEV of the device the surface belongs to
    HDEV hdev;
    SIZEL sizlBitmap;
    ULONG cjBits;
    PVOID pvBits;
    PVOID pvScan0;
    LONG lDelta;
    ULONG iUniq;
    ULONG iBitmapFormat; // BMF_*
    USHORT iType;        // STYPE_*
    USHORT fjBitmap;
} SURFOBJ, *PSURFOBJ;

// ---------------------------------------------------------------- drawing objects
#define DC_TRIVIAL 0 // nothing to clip: the drawing lies on the surface
#define DC_RECT 1    // clip to rclBounds
#define DC_COMPLEX 3 // clip to the rectangles CLIPOBJ_bEnum gives

#define FC_RECT 1    // the clip region is one rectangle
#define FC_RECT4 2   // at most four rectangles
#define FC_COMPLEX 3 // more

#define TC_RECTANGLES 0
#define TC_PATHOBJ 2

typedef struct _CLIPOBJ {
    ULONG iUniq;
    RECTL rclBounds;   // device pixels, right and bottom exclusive
    BYTE iDComplexity; // DC_*
    BYTE iFComplexity; // FC_*
    BYTE iMode;        // TC_RECTANGLES
    BYTE fjOptions;
} CLIPOBJ, *PCLIPOBJ;

// CLIPOBJ_cEnumStart: what to enumerate and in which order.
#define CT_RECTANGLES 0L
#define CD_RIGHTDOWN 0x00000000 // top to bottom, left to right in each band
#define CD_LEFTDOWN 0x00000001
#define CD_RIGHTUP 0x00000002
#define CD_LEFTUP 0x00000003
#define CD_ANY 0x00000004

// CLIPOBJ_bEnum's buffer: a count, then that many rectangles.
typedef struct _ENUMRECTS {
    ULONG c;
    RECTL arcl[1];
} ENUMRECTS;

#define HS_DDI_MAX 6 // hatch indexes 0 to 5 are hatches; higher ones patterns

typedef struct _BRUSHOBJ {
    ULONG iSolidColor; // the device's colour index; 0xFFFFFFFF for a pattern or hatch brush
    PVOID pvRbrush;    // the driver's realization (BRUSHOBJ_pvGetRbrush), engine memory freed with the brush
    FLONG flColorType;
} BRUSHOBJ, *PBRUSHOBJ;

#define XO_TRIVIAL 0x00000001 // source indexes are device indexes
#define XO_TABLE 0x00000002   // pulXlate translates cEntries source indexes
#define XO_TO_MONO 0x00000004

// XLATEOBJ_cGetPalette: which palette.
#define XO_SRCPALETTE 1
#define XO_DESTPALETTE 2
#define XO_DESTDCPALETTE 3
#define XO_SRCBITFIELDS 4
#define XO_DESTBITFIELDS 5

typedef struct _XLATEOBJ {
    ULONG iUniq;
    FLONG flXlate;   // XO_*
    USHORT iSrcType; // PAL_* of the source
    USHORT iDstType; // PAL_* of the device
    ULONG cEntries;
    ULONG* pulXlate; // XO_TABLE: the device index of each source index; the engine's
} XLATEOBJ, *PXLATEOBJ;

// The transform from world coordinates to device pixels that the engine
// hands a path call; read through XFORMOBJ_iGetXform.
typedef struct _XFORMOBJ {
    ULONG ulReserved;
} XFORMOBJ, *PXFORMOBJ;

#define PO_BEZIERS 0x00000001 // the path has Bezier curves
#define PO_ELLIPSE 0x00000002 // the path is one ellipse made by the GDI's Ellipse

typedef struct _PATHOBJ {
    FLONG fl;      // PO_*
    ULONG cCurves; // lines and Bezier curves of the path (a closing line not counted)
} PATHOBJ, *PPATHOBJ;

// FONTOBJ.flFontType: the kind of font and the simulations the engine adds.
// DEVICE_FONTTYPE: a font of the printer, described by the driver
// (DrvQueryFont); TRUETYPE_FONTTYPE: an outline face of a font file,
// rasterized by the engine.
#define FO_TYPE_RASTER RASTER_FONTTYPE
#define FO_TYPE_DEVICE DEVICE_FONTTYPE
#define FO_TYPE_TRUETYPE TRUETYPE_FONTTYPE
#define FO_SIM_BOLD 0x00002000   // emboldened by the engine: the face has no bold of its own
#define FO_SIM_ITALIC 0x00004000 // slanted by the engine: the face has no italic of its own

// A font realized for one device at one size and transform. The engine's
// until the text call returns; pvConsumer is the driver's to use.
typedef struct _FONTOBJ {
    ULONG iUniq;         // the realization; another size or transform is another value
    ULONG iFace;         // 1-based device font, 0 for an engine font
    ULONG cxMax;         // the widest advance, device pixels
    FLONG flFontType;    // *_FONTTYPE | FO_SIM_*
    ULONG_PTR iTTUniq;   // the face: equal for every realization of one face
    ULONG_PTR iFile;     // the font file; 0 for a device font
    SIZE sizLogResPpi;   // the device's resolution, pixels per inch
    ULONG ulStyleSize;   // the em height in points
    PVOID pvConsumer;
    PVOID pvProducer;
} FONTOBJ, *PFONTOBJ;

// A glyph's 1-bit image: rows top first, each (cx + 7) / 8 bytes, the
// first pixel in the high bit; ptlOrigin is the top-left pixel's place
// from the glyph's origin on the baseline (y down, so negative above it).
typedef struct _GLYPHBITS {
    POINTL ptlOrigin;
    SIZEL sizlBitmap;
    BYTE aj[1];
} GLYPHBITS;

typedef union _GLYPHDEF {
    GLYPHBITS* pgb;
    PATHOBJ* ppo;
} GLYPHDEF;

// One glyph of a string: its handle (a TrueType face's glyph index, a
// device font's handle from its glyph set), its image or outline when the
// driver's glyph mode asks for one (else NULL), its origin in device pixels.
typedef struct _GLYPHPOS {
    HGLYPH hg;
    GLYPHDEF* pgdf;
    POINTL ptl;
} GLYPHPOS, *PGLYPHPOS;

// What FONTOBJ_cGetGlyphs answers for one glyph. Distances are 28.4 device
// pixels: fxD the advance, fxA the leading bearing, fxAB the advance less
// the trailing bearing, fxInkTop and fxInkBottom the ink's reach above
// and below the baseline (up positive); rclInk the ink's box from the
// origin; ptqD the advance vector, 32.32 in each LARGE_INTEGER.
typedef struct _GLYPHDATA {
    GLYPHDEF gdf;
    HGLYPH hg;
    FIX fxD;
    FIX fxA;
    FIX fxAB;
    FIX fxInkTop;
    FIX fxInkBottom;
    RECTL rclInk;
    POINTQF ptqD;
} GLYPHDATA, *PGLYPHDATA;

// STROBJ.flAccel.
#define SO_FLAG_DEFAULT_PLACEMENT 0x00000001 // the font's own advances place the glyphs
#define SO_HORIZONTAL 0x00000002             // the baseline runs along x
#define SO_VERTICAL 0x00000004               // the baseline runs along y
#define SO_REVERSED 0x00000008               // right to left, or bottom to top
#define SO_ZERO_BEARINGS 0x00000010
#define SO_CHAR_INC_EQUAL_BM_BASE 0x00000020
#define SO_MAXEXT_EQUAL_BM_SIDE 0x00000040
#define SO_DO_NOT_SUBSTITUTE_DEVICE_FONT 0x00000080
#define SO_GLYPHINDEX_TEXTOUT 0x00000100     // the application gave glyph indexes, not characters
#define SO_ESC_NOT_ORIENT 0x00000200         // the baseline and the glyphs turn apart
#define SO_DXDY 0x00000400                   // the application placed each glyph in x and y

// A string of glyphs of one font on the device. pgp holds every glyph when
// the engine has them at once (else NULL: STROBJ_bEnum hands them out in
// batches); pwszOrg is the application's text (the glyph indexes for
// SO_GLYPHINDEX_TEXTOUT), cGlyphs characters. ulCharInc is the one
// increment of every glyph of a fixed-pitch horizontal or vertical string,
// else 0. rclBkGround bounds the text's cells on the device.
typedef struct _STROBJ {
    ULONG cGlyphs;
    FLONG flAccel;
    ULONG ulCharInc;
    RECTL rclBkGround;
    GLYPHPOS* pgp;
    LPWSTR pwszOrg;
} STROBJ, *PSTROBJ;

#define LA_GEOMETRIC 0x00000001
#define LA_ALTERNATE 0x00000002
#define LA_STARTGAP 0x00000004
#define LA_STYLED 0x00000008

#define JOIN_ROUND 0L
#define JOIN_BEVEL 1L
#define JOIN_MITER 2L
#define ENDCAP_ROUND 0L
#define ENDCAP_SQUARE 1L
#define ENDCAP_BUTT 2L

typedef struct _LINEATTRS {
    FLONG fl; // LA_*
    ULONG iJoin;
    ULONG iEndCap;
    FLOAT_LONG elWidth;
    FLOATL eMiterLimit;
    ULONG cstyle;
    PFLOAT_LONG pstyle;
    FLOAT_LONG elStyleState;
} LINEATTRS, *PLINEATTRS;

typedef struct _BRUSHINFO BRUSHINFO; // never read by a printer driver
typedef struct _POINTE {
    FLOATL x;
    FLOATL y;
} POINTE;

// ---------------------------------------------------------------- paths
// PATHDATA.flags: where a piece of a sub-path stands in it.
#define PD_BEGINSUBPATH 0x00000001 // the first point starts the sub-path
#define PD_ENDSUBPATH 0x00000002   // the last piece of its sub-path
#define PD_RESETSTYLE 0x00000004   // the line style starts afresh
#define PD_CLOSEFIGURE 0x00000008  // with PD_ENDSUBPATH: a line back to the first point closes it
#define PD_BEZIERS 0x00000010      // the points (after a starting point) are Bezier triples

// One piece of a sub-path: without PD_BEGINSUBPATH its points continue
// from the last point of the piece before.
typedef struct _PATHDATA {
    FLONG flags;
    ULONG count;
    POINTFIX* pptfx; // the engine's, valid until the next PATHOBJ_bEnum
} PATHDATA, *PPATHDATA;

// ---------------------------------------------------------------- transforms
#define GX_IDENTITY 0L
#define GX_OFFSET 1L
#define GX_SCALE 2L
#define GX_GENERAL 3L

// XFORMOBJ_bApplyXform modes.
#define XF_LTOL 0L       // POINTL to POINTL, world to device
#define XF_INV_LTOL 1L   // POINTL to POINTL, device to world
#define XF_LTOFX 2L      // POINTL to POINTFIX
#define XF_INV_FXTOL 3L  // POINTFIX to POINTL, device to world

#define DDI_ERROR 0xFFFFFFFF

// Points map as x' = eM11 x + eM21 y + eDx, y' = eM12 x + eM22 y + eDy.
typedef struct _XFORML {
    FLOATL eM11, eM12, eM21, eM22, eDx, eDy;
} XFORML, *PXFORML;
static_assert(sizeof(XFORML) == 24, "XFORML");

// ---------------------------------------------------------------- fills and mixes
#define FP_ALTERNATEMODE 1L
#define FP_WINDINGMODE 2L

// ---------------------------------------------------------------- fonts
typedef struct _WCRUN {
    WCHAR wcLow;
    USHORT cGlyphs;
    HGLYPH* phg; // NULL: the glyph handles are the character codes
} WCRUN, *PWCRUN;

typedef struct _FD_GLYPHSET {
    ULONG cjThis;
    FLONG flAccel;
    ULONG cGlyphsSupported;
    ULONG cRuns;
    WCRUN awcrun[1];
} FD_GLYPHSET, *PFD_GLYPHSET;

typedef struct _FD_KERNINGPAIR {
    WCHAR wcFirst;
    WCHAR wcSecond;
    SHORT fwdKern;
} FD_KERNINGPAIR;
static_assert(sizeof(FD_KERNINGPAIR) == 6, "FD_KERNINGPAIR");

typedef struct _PANOSE {
    BYTE bFamilyType, bSerifStyle, bWeight, bProportion, bContrast;
    BYTE bStrokeVariation, bArmStyle, bLetterform, bMidline, bXHeight;
} PANOSE;
static_assert(sizeof(PANOSE) == 10, "PANOSE");

typedef struct _IFIMETRICS {
    ULONG cjThis;
    ULONG cjIfiExtra;
    LONG dpwszFamilyName; // offsets from the record's start
    LONG dpwszStyleName;
    LONG dpwszFaceName;
    LONG dpwszUniqueName;
    LONG dpFontSim;
    LONG lEmbedId;
    LONG lItalicAngle;
    LONG lCharBias;
    LONG dpCharSets;
    BYTE jWinCharSet;
    BYTE jWinPitchAndFamily;
    USHORT usWinWeight;
    ULONG flInfo;
    USHORT fsSelection;
    USHORT fsType;
    SHORT fwdUnitsPerEm;
    SHORT fwdLowestPPEm;
    SHORT fwdWinAscender;
    SHORT fwdWinDescender;
    SHORT fwdMacAscender;
    SHORT fwdMacDescender;
    SHORT fwdMacLineGap;
    SHORT fwdTypoAscender;
    SHORT fwdTypoDescender;
    SHORT fwdTypoLineGap;
    SHORT fwdAveCharWidth;
    SHORT fwdMaxCharInc;
    SHORT fwdCapHeight;
    SHORT fwdXHeight;
    SHORT fwdSubscriptXSize;
    SHORT fwdSubscriptYSize;
    SHORT fwdSubscriptXOffset;
    SHORT fwdSubscriptYOffset;
    SHORT fwdSuperscriptXSize;
    SHORT fwdSuperscriptYSize;
    SHORT fwdSuperscriptXOffset;
    SHORT fwdSuperscriptYOffset;
    SHORT fwdUnderscoreSize;
    SHORT fwdUnderscorePosition;
    SHORT fwdStrikeoutSize;
    SHORT fwdStrikeoutPosition;
    BYTE chFirstChar;
    BYTE chLastChar;
    BYTE chDefaultChar;
    BYTE chBreakChar;
    WCHAR wcFirstChar;
    WCHAR wcLastChar;
    WCHAR wcDefaultChar;
    WCHAR wcBreakChar;
    POINTL ptlBaseline;
    POINTL ptlAspect;
    POINTL ptlCaret;
    RECTL rclFontBox;
    BYTE achVendId[4];
    ULONG cKerningPairs;
    ULONG ulPanoseCulture;
    PANOSE panose;
} IFIMETRICS, *PIFIMETRICS;
static_assert(offsetof(IFIMETRICS, jWinCharSet) == 44, "IFIMETRICS.jWinCharSet");
static_assert(offsetof(IFIMETRICS, chFirstChar) == 108, "IFIMETRICS.chFirstChar");

// IFIMETRICS.flInfo.
#define FM_INFO_TECH_TRUETYPE 0x00000001
#define FM_INFO_TECH_BITMAP 0x00000002
#define FM_INFO_TECH_STROKE 0x00000004
#define FM_INFO_TECH_OUTLINE_NOT_TRUETYPE 0x00000008
#define FM_INFO_ARB_XFORMS 0x00000010
#define FM_INFO_1BPP 0x00000020
#define FM_INFO_INTEGER_WIDTH 0x00000800
#define FM_INFO_CONSTANT_WIDTH 0x00001000
#define FM_INFO_NOT_CONTIGUOUS 0x00002000
#define FM_INFO_RETURNS_OUTLINES 0x00008000
#define FM_INFO_RETURNS_BITMAPS 0x00020000
#define FM_INFO_RIGHT_HANDED 0x00080000
#define FM_INFO_OPTICALLY_FIXED_PITCH 0x00400000
#define FM_INFO_DBCS_FIXED_PITCH 0x10000000

// IFIMETRICS.fsSelection.
#define FM_SEL_ITALIC 0x0001
#define FM_SEL_UNDERSCORE 0x0002
#define FM_SEL_NEGATIVE 0x0004
#define FM_SEL_OUTLINED 0x0008
#define FM_SEL_STRIKEOUT 0x0010
#define FM_SEL_BOLD 0x0020
#define FM_SEL_REGULAR 0x0040

// DrvQueryFontTree modes.
#define QFT_LIGATURES 1L
#define QFT_KERNPAIRS 2L
#define QFT_GLYPHSET 3L

// DrvQueryAdvanceWidths modes: the widths, USHORT 12.4 device pixels each.
#define QAW_GETWIDTHS 0
#define QAW_GETEASYWIDTHS 1

// Glyph modes of DrvGetGlyphMode.
#define FO_HGLYPHS 0L
#define FO_GLYPHBITS 1L
#define FO_PATHOBJ 2L

// The error answer of DrvQueryFontData.
#define FD_ERROR 0xFFFFFFFF

// ---------------------------------------------------------------- a driver's device fonts
// A device font's simulations (IFIMETRICS.dpFontSim): each an offset from
// this record to a FONTDIFF, 0 for one the font does not offer.
typedef struct _FONTSIM {
    LONG dpBold;
    LONG dpItalic;
    LONG dpBoldItalic;
} FONTSIM;
static_assert(sizeof(FONTSIM) == 12, "FONTSIM");

// What a simulation changes of the face's IFIMETRICS.
typedef struct _FONTDIFF {
    BYTE jReserved1;
    BYTE jReserved2;
    BYTE jReserved3;
    BYTE bWeight; // PANOSE weight
    USHORT usWinWeight;
    USHORT fsSelection;
    SHORT fwdAveCharWidth;
    SHORT fwdMaxCharInc;
    POINTL ptlCaret;
} FONTDIFF;
static_assert(sizeof(FONTDIFF) == 20, "FONTDIFF");

// DrvQueryFontData modes.
#define QFD_GLYPHANDBITMAP 1L  // the GLYPHDATA of one glyph
#define QFD_GLYPHANDOUTLINE 2L
#define QFD_MAXEXTENTS 3L      // the FD_DEVICEMETRICS of the realized font

typedef struct _FD_XFORM {
    FLOATL eXX, eXY, eYX, eYY;
} FD_XFORM;

// A realized font's extents on the device (QFD_MAXEXTENTS): FIX values are
// 28.4 device pixels, the others whole pixels.
typedef struct _FD_DEVICEMETRICS {
    FLONG flRealizedType;
    POINTE pteBase;         // unit vector along the baseline
    POINTE pteSide;         // unit vector toward the ascent
    LONG lD;                // the one advance of a fixed-pitch font, else 0
    FIX fxMaxAscender;
    FIX fxMaxDescender;
    POINTL ptlUnderline1;   // the underline's place from the baseline
    POINTL ptlStrikeOut;
    POINTL ptlULThickness;
    POINTL ptlSOThickness;
    ULONG cxMax;            // the widest advance
    ULONG cyMax;
    ULONG cjGlyphMax;
    FD_XFORM fdxQuantized;
    LONG lNonLinearExtLeading; // 28.4
    LONG lNonLinearIntLeading; // 28.4
    LONG lNonLinearMaxCharWidth;
    LONG lNonLinearAvgCharWidth;
    LONG lMinA;
    LONG lMinC;
    LONG lMinD;
    LONG alReserved[1];
} FD_DEVICEMETRICS;
static_assert(sizeof(FD_DEVICEMETRICS) == 124, "FD_DEVICEMETRICS");

// ---------------------------------------------------------------- palettes
#define PAL_INDEXED 0x00000001
#define PAL_BITFIELDS 0x00000002
#define PAL_RGB 0x00000004
#define PAL_BGR 0x00000008

// ---------------------------------------------------------------- documents
#define ED_ABORTDOC 0x00000001

// ---------------------------------------------------------------- driver entry points
// What a printer graphics driver exports; the engine finds DrvEnableDriver
// by name and the rest through the table it returns.
typedef BOOL(WINAPI* PFN_DrvEnableDriver)(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
typedef void(WINAPI* PFN_DrvDisableDriver)(void);
typedef BOOL(WINAPI* PFN_DrvQueryDriverInfo)(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);
typedef DHPDEV(WINAPI* PFN_DrvEnablePDEV)(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                                          ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                          LPWSTR pwszDeviceName, HANDLE hDriver);
typedef void(WINAPI* PFN_DrvCompletePDEV)(DHPDEV dhpdev, HDEV hdev);
typedef BOOL(WINAPI* PFN_DrvResetPDEV)(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
typedef void(WINAPI* PFN_DrvDisablePDEV)(DHPDEV dhpdev);
typedef HSURF(WINAPI* PFN_DrvEnableSurface)(DHPDEV dhpdev);
typedef void(WINAPI* PFN_DrvDisableSurface)(DHPDEV dhpdev);
typedef BOOL(WINAPI* PFN_DrvStartDoc)(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
typedef BOOL(WINAPI* PFN_DrvEndDoc)(SURFOBJ* pso, FLONG fl);
typedef BOOL(WINAPI* PFN_DrvStartPage)(SURFOBJ* pso);
typedef BOOL(WINAPI* PFN_DrvSendPage)(SURFOBJ* pso);
typedef ULONG(WINAPI* PFN_DrvEscape)(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
typedef BOOL(WINAPI* PFN_DrvBitBlt)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                    XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                                    BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD rop4);
typedef BOOL(WINAPI* PFN_DrvCopyBits)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                      RECTL* prclDest, POINTL* pptlSrc);
typedef struct _COLORADJUSTMENT COLORADJUSTMENT;
typedef BOOL(WINAPI* PFN_DrvStretchBlt)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                        XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                                        RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
typedef BOOL(WINAPI* PFN_DrvStretchBltROP)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                           XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                                           RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode,
                                           BRUSHOBJ* pbo, DWORD rop4);
// The parallelogram's corners pptfx[0] (the source's top left), [1] (top
// right) and [2] (bottom left), 28.4 device points; the fourth follows.
typedef BOOL(WINAPI* PFN_DrvPlgBlt)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                    COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl,
                                    POINTL* pptl, ULONG iMode);
typedef BOOL(WINAPI* PFN_DrvTextOut)(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                     RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                     MIX mix);
typedef BOOL(WINAPI* PFN_DrvStrokePath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                        POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
typedef BOOL(WINAPI* PFN_DrvFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                      POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
typedef BOOL(WINAPI* PFN_DrvStrokeAndFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                               BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                               POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
typedef BOOL(WINAPI* PFN_DrvRealizeBrush)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                                          SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch);
typedef ULONG(WINAPI* PFN_DrvGetGlyphMode)(DHPDEV dhpdev, FONTOBJ* pfo);
typedef PIFIMETRICS(WINAPI* PFN_DrvQueryFont)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
typedef PVOID(WINAPI* PFN_DrvQueryFontTree)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode,
                                            ULONG_PTR* pid);
typedef LONG(WINAPI* PFN_DrvQueryFontData)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd,
                                           PVOID pv, ULONG cjSize);
typedef BOOL(WINAPI* PFN_DrvQueryAdvanceWidths)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg,
                                                PVOID pvWidths, ULONG cGlyphs);

// ---------------------------------------------------------------- Eng callbacks
// A device surface of the driver: no bits; the engine hands its SURFOBJ to
// every drawing call. NULL with ERROR_INVALID_PARAMETER for a size that is
// not positive or a format outside BMF_*.
WINBASEAPI HSURF WINAPI EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
// Ties a surface to the engine's device and names the drawing calls the
// driver hooks; FALSE with ERROR_INVALID_HANDLE for an unknown surface or
// device.
WINBASEAPI BOOL WINAPI EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
WINBASEAPI BOOL WINAPI EngDeleteSurface(HSURF hsurf);
// The SURFOBJ of a surface, NULL for an unknown one; released by EngUnlockSurface.
WINBASEAPI SURFOBJ* WINAPI EngLockSurface(HSURF hsurf);
WINBASEAPI void WINAPI EngUnlockSurface(SURFOBJ* pso);

// A bitmap surface of the engine with bits (STYPE_BITMAP): lWidth is the
// row stride in bytes (0: each row rounded up to 4 bytes; otherwise at
// least a row's bytes), pvBits the caller's bits (which stay the caller's)
// or NULL for zeroed bits of the engine's. SURFOBJ.pvScan0 is the top row;
// lDelta is negative for a bottom-up bitmap (no BMF_TOPDOWN). Deleted with
// EngDeleteSurface((HSURF)hbm). NULL with ERROR_INVALID_PARAMETER for a size
// that is not positive, a format outside BMF_* or a stride too short.
WINBASEAPI HBITMAP WINAPI EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);

WINBASEAPI HPALETTE WINAPI EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                                            FLONG flGreen, FLONG flBlue);
WINBASEAPI BOOL WINAPI EngDeletePalette(HPALETTE hpal);

// Engine semaphores: recursive critical sections.
WINBASEAPI HSEMAPHORE WINAPI EngCreateSemaphore(void);
WINBASEAPI void WINAPI EngAcquireSemaphore(HSEMAPHORE hsem);
WINBASEAPI void WINAPI EngReleaseSemaphore(HSEMAPHORE hsem);
WINBASEAPI void WINAPI EngDeleteSemaphore(HSEMAPHORE hsem);

// A resource of a module, read-only, as long as the module is loaded; NULL
// when the module has none of that name and type.
WINBASEAPI PVOID WINAPI EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize);

// A glyph set of cChars codes of a code page from nFirstChar on, in one
// block the caller frees with EngFreeMem.
WINBASEAPI FD_GLYPHSET* WINAPI EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars);

// ---------------------------------------------------------------- fonts and strings
// The face's metrics (the driver's own for a device font), valid while the
// font object is; NULL for an unknown font object.
WINBASEAPI PIFIMETRICS WINAPI FONTOBJ_pifi(FONTOBJ* pfo);
// The transform from the face's notional space (units of fwdUnitsPerEm, y
// down) to device pixels, valid while the font object is; NULL for an
// unknown font object.
WINBASEAPI XFORMOBJ* WINAPI FONTOBJ_pxoGetXform(FONTOBJ* pfo);
// The whole font file of a TrueType font (a collection's whole file for a
// face of one), read-only, and its size in *pcjFile; NULL (and 0) for a
// device font or an unknown font object.
WINBASEAPI PVOID WINAPI FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile);
// The GLYPHDATA of the glyph phg[0] with its image (FO_GLYPHBITS) or its
// outline as a path of 28.4 device points from the glyph's origin
// (FO_PATHOBJ), in *ppvGlyph, valid while the font object is: 1, or 0 for a
// device font, an unknown font object, another mode, a handle outside the
// face or a glyph too large to hold.
WINBASEAPI ULONG WINAPI FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);
// Enumeration of a string's glyphs from the first: STROBJ_bEnum gives the
// next batch (*pc glyphs at *ppgpos, valid while the string object is) and
// answers TRUE while more batches follow, FALSE with the last one; FALSE
// with 0 glyphs once all were given, and for an unknown string object.
WINBASEAPI void WINAPI STROBJ_vEnumStart(STROBJ* pstro);
WINBASEAPI BOOL WINAPI STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos);

// UTF-16 text (cjUnicode bytes) to the ANSI code page: as many whole
// characters as fit in cjMax bytes, never a lead byte without its trail
// byte, no terminator added; *pcjOut (when given) gets the bytes written.
WINBASEAPI void WINAPI EngUnicodeToMultiByteN(LPSTR pMulti, ULONG cjMax, ULONG* pcjOut, LPWSTR pUnicode,
                                              ULONG cjUnicode);

#define FL_ZERO_MEMORY 0x00000001
WINBASEAPI PVOID WINAPI EngAllocMem(ULONG fl, ULONG cj, ULONG tag);
WINBASEAPI void WINAPI EngFreeMem(PVOID pv);

WINBASEAPI void WINAPI EngSetLastError(ULONG iError);
WINBASEAPI ULONG WINAPI EngGetLastError(void);

// ---------------------------------------------------------------- paths
// An empty path of the driver's own, deleted with EngDeletePath. Paths the
// engine hands a drawing call are the engine's: the driver never deletes
// those, only the ones of EngCreatePath and CLIPOBJ_ppoGetPath.
WINBASEAPI PATHOBJ* WINAPI EngCreatePath(void);
WINBASEAPI void WINAPI EngDeletePath(PATHOBJ* ppo);
// Enumeration from the first sub-path; PATHOBJ_bEnum fills *ppd with the
// next piece and answers TRUE while more follow (FALSE with count 0 for an
// empty path or an unknown PATHOBJ).
WINBASEAPI void WINAPI PATHOBJ_vEnumStart(PATHOBJ* ppo);
WINBASEAPI BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
// The smallest rectangle holding every point (control points included); all
// 0 for an empty path.
WINBASEAPI void WINAPI PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx);
// Building a path: MoveTo ends the current sub-path and starts another at
// the point; lines and Beziers (three points each) go on from the last
// point; CloseFigure closes the current sub-path. FALSE with
// ERROR_INVALID_PARAMETER for an unknown path or a bad count.
WINBASEAPI BOOL WINAPI PATHOBJ_bMoveTo(PATHOBJ* ppo, POINTFIX ptfx);
WINBASEAPI BOOL WINAPI PATHOBJ_bPolyLineTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx);
WINBASEAPI BOOL WINAPI PATHOBJ_bPolyBezierTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx);
WINBASEAPI BOOL WINAPI PATHOBJ_bCloseFigure(PATHOBJ* ppo);

// ---------------------------------------------------------------- clip objects
// Starts an enumeration of the clip region's rectangles (CT_RECTANGLES) in
// the order CD_* asks; bAll FALSE limits it to the rectangles meeting
// rclBounds (the same here). The number of rectangles, or 0xFFFFFFFF when
// cLimit is not 0 and they are more.
WINBASEAPI ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
// Fills the ENUMRECTS of cj bytes with as many rectangles as fit; TRUE
// while more follow. FALSE with c = 0 and ERROR_INVALID_PARAMETER for a
// buffer shorter than the count and one rectangle.
WINBASEAPI BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);
// A new path of the clip region: each rectangle a closed sub-path of four
// points, first edge horizontal. The caller deletes it with EngDeletePath.
WINBASEAPI PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* pco);

// ---------------------------------------------------------------- brushes
// Engine memory for the driver's realization of the brush, kept in
// pvRbrush once DrvRealizeBrush answers TRUE and freed with the brush.
WINBASEAPI PVOID WINAPI BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
// The driver's realization; realized now through DrvRealizeBrush when it
// is not yet. NULL for a solid brush, for one the driver refused, or when
// the driver has no DrvRealizeBrush.
WINBASEAPI PVOID WINAPI BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
// A solid brush's colour as the application gave it (0x00BBGGRR);
// 0xFFFFFFFF for a pattern or hatch brush.
WINBASEAPI ULONG WINAPI BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);

// ---------------------------------------------------------------- colour translation
// The device index of a source index: the table's entry (0 beyond it), the
// index itself when trivial, else the colour moved between the two
// palettes' channel masks.
WINBASEAPI ULONG WINAPI XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
// Up to cPal entries of the source or device palette (XO_SRCPALETTE,
// XO_DESTPALETTE) or its three channel masks (XO_SRCBITFIELDS,
// XO_DESTBITFIELDS) into pPal; with pPal NULL the number there is. 0 with
// ERROR_INVALID_PARAMETER for an unknown object or selector.
WINBASEAPI ULONG WINAPI XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);

// ---------------------------------------------------------------- transforms
// The world-to-device matrix into *pxform and its complexity (GX_*);
// DDI_ERROR for an unknown object.
WINBASEAPI ULONG WINAPI XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
WINBASEAPI ULONG WINAPI XFORMOBJ_iGetFloatObjXform(XFORMOBJ* pxo, FLOATOBJ_XFORM* pxfo);
// Transforms cPoints points (XF_*); the inverse modes fail for a transform
// that has none. Results round to the nearest integer.
WINBASEAPI BOOL WINAPI XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);

// ---------------------------------------------------------------- the engine's drawing
// The engine drawing for a driver that hands a call back. The engine has no
// renderer of paths and text: on a device surface (STYPE_DEVICE, which has
// no bits) and on bitmaps alike these answer FALSE with
// ERROR_NOT_SUPPORTED, and with ERROR_INVALID_PARAMETER without a surface.
WINBASEAPI BOOL WINAPI EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                     POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
WINBASEAPI BOOL WINAPI EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                   MIX mix, FLONG flOptions);
WINBASEAPI BOOL WINAPI EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                            BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                            POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);

// ---------------------------------------------------------------- the engine's blits
// The engine's blits draw themselves on bitmap surfaces (STYPE_BITMAP) at
// every depth: each target pixel is the ROP3 of pattern, source and
// destination as device indexes (the source's through the translation,
// NULL for indexes that are already the target's), clipped to the clip
// object and the surface. A ROP4 whose two bytes differ takes a one-bit
// mask: the low byte where the mask is 1, the high byte where it is 0. A
// source or mask rectangle that reaches outside its surface is cut, with the
// target, to what it has. On a device surface (no bits) EngBitBlt composes
// in a bitmap of the surface's format read and written back through the
// driver's DrvCopyBits (the destination read only when the ROP reads it);
// the stretching calls stretch into a bitmap of the source's format and
// hand it to the driver's DrvCopyBits (a plain copy) or DrvBitBlt. Without
// those entries hooked, and inside a call the engine made to the driver, a
// device surface answers FALSE with ERROR_NOT_SUPPORTED. Bad arguments
// (no target or rectangle, a source, mask or brush missing where the ROP
// needs one, an unordered EngBitBlt rectangle, a mask that is not one bit,
// coordinates beyond 2^28 pixels) answer FALSE with ERROR_INVALID_PARAMETER.
WINBASEAPI BOOL WINAPI EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                 RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                                 POINTL* pptlBrush, DWORD rop4);
// EngBitBlt with ROP4 0xCCCC between bitmap surfaces; a device surface on
// either side answers FALSE with ERROR_NOT_SUPPORTED.
WINBASEAPI BOOL WINAPI EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                   POINTL* pptlSrc);
// The source rectangle stretched onto the target rectangle, either of them
// given right to left or bottom to top to mirror, by whole pixels: where
// the source shrinks, iMode BLACKONWHITE keeps the AND of the pixels that
// fall together, WHITEONBLACK their OR, COLORONCOLOR and HALFTONE one of
// them. The mask, when given, is stretched with the source. The source
// rectangle must lie on the source surface.
WINBASEAPI BOOL WINAPI EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                     XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                     RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
WINBASEAPI BOOL WINAPI EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                        XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                        RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
// The rectangle of a bitmap surface filled with the index iColor (cut to
// the surface); FALSE with ERROR_NOT_SUPPORTED on a device surface.
WINBASEAPI BOOL WINAPI EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);

WINBASEAPI BOOL WINAPI EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                                 RECTL* prclBounds, MIX mix);
WINBASEAPI BOOL WINAPI EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
WINBASEAPI BOOL WINAPI EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                  RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                  MIX mix);
