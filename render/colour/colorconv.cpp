// The job's colour conversion. ColorConv_CreateParam reads the colour
// settings once, builds the adjustments and transforms they ask for and binds
// the colour engine; the drawing layers then ask per object which
// conversions apply and have them run. Pixel runs are handed to the colour
// library in bands of whole rows, so that no count it multiplies can pass 32
// bits, and every width and height is refused above 65,535 before a pixel is
// touched.
//
// Not here: the drawing of the held-back images (the flush the list's owner
// hands the list does that) and the colour judgement itself.
#include "colorconv.h"

#include "colorjudge.h"
#include "ddd_api.h"
#include "ddm_core.h"
#include "ddm_ids.h"
#include "imagelink.h"
#include "jobstate.h"
#include "mrlres_ids.h"
#include "render_util.h"

#include <algorithm>
#include <cstring>

namespace {

// Settings of the colour conversion (DDM ids) beyond those ddm_ids.h names.
constexpr WORD kObjectsToAdjust = DDM_COLORADJ_MASK; // bits kAdjust*
constexpr WORD kBrightness = DDM_COLORADJ1;          // + kAll, kText, kGraphics, kImages
constexpr WORD kSaturation = DDM_COLORADJ2;
constexpr WORD kContrast = DDM_COLORADJ3;
constexpr WORD kCorrectionKind = 286;   // 1 preset, 2 ICC profiles
constexpr WORD kWhitePointIndex = 287;  // into aryOrderToWhitePoint
constexpr WORD kGammaIndex = 288;       // into aryOrderToGamma
constexpr WORD kColorToBlack = 454;     // 1 text, 2 graphics, 3 both (black and white only)
constexpr WORD kGreyTreatment = 455;    // grey objects kept grey: 1 text, 2 graphics, 3 both
constexpr WORD kUseSourceProfile = 1303;
constexpr WORD kUseImageProfile = 1304;
constexpr WORD kImageIsSource = 1305;   // 1: images use the source profile
constexpr WORD kGreyAdjustText = 1326;  // grey adjustment of text in colour mode
constexpr WORD kGreyAdjustGraphics = 1327;
constexpr WORD kSourceProfilePath = 1832;
constexpr WORD kImageProfilePath = 1833;

// Objects of the balance values, the offset of each from its "all" id.
enum Object { kAll = 0, kText = 1, kGraphics = 2, kImages = 3 };
// Bits of kObjectsToAdjust.
constexpr LONG kAdjustText = 0x1, kAdjustGraphics = 0x2, kAdjustImages = 0x4;

// Preset white points (kelvin) and gammas (times ten) by the stored index;
// the closing 0 of each table is no preset, which the transform refuses.
static constexpr WORD aryOrderToWhitePoint[] = {5000, 6500, 9300, 0};
static constexpr WORD aryOrderToGamma[] = {10, 14, 18, 22, 26, 0};

constexpr LONG kBlackAndWhite = 1; // DDM_COLORMODE
constexpr DWORD kLargestSide = 65535;
// A profile's path in the ANSI code page, its NUL included.
constexpr int kProfilePathBytes = 258;
// A profile path as stored: a field of 258 bytes.
constexpr size_t kProfilePathChars = 129;
// Pixels handed to the colour library in one call.
constexpr size_t kBandPixels = (size_t)1 << 24;

// Image format codes, and the only images the engine takes: copies of a
// source surface.
constexpr DWORD kFormatRGB = 4;      // 24-bit pixels
constexpr DWORD kFormatPalette = 11; // palette indices
constexpr DWORD kSourceSurface = 2;
constexpr DWORD kRopSourceCopy = 0xCC;

// Decisions of _ColorConv_CheckConditionZaf.
enum ZafDecision { kZafNewBatch = 6, kZafJoin = 7, kZafOutside = 8 };

// The settings the creation reads once.
struct ColorConvSettings {
    LONG colorMode;
    LONG perObject;    // DDM_PER_OBJECT_COLORADJ
    LONG objects;      // kObjectsToAdjust
    SHORT brightness[4], saturation[4], contrast[4]; // by Object
    LONG greyText, greyGraphics;
    LONG correction;
    WORD whitePoint, gamma;
    LONG useSource, useImage, imageIsSource;
    WCHAR sourcePath[kProfilePathChars + 1];
    WCHAR imagePath[kProfilePathChars + 1];
    WORD engineMode;
};

// The effective value of a numeric item, by its type. An item that cannot be
// read counts as 0, which leaves the conversion it drives off.
LONG ReadNumber(TRVDEVMODE* dm, WORD id) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR value = 0;
    if (CoreDDM_GetValue(id, dm, nullptr, &type, &size, &value) != CORE_DDM_OK) return 0;
    switch (type) {
    case DDMTYPE_SHORT: return (SHORT)(WORD)value;
    case DDMTYPE_WORD: return (WORD)value;
    case DDMTYPE_BYTE: return (BYTE)value;
    case DDMTYPE_BOOL:
    case DDMTYPE_LONG:
    case DDMTYPE_DWORD: return (LONG)(DWORD)value;
    default: return 0;
    }
}

// A profile path item copied into `out` (room for kProfilePathChars and the
// NUL), empty when the item is unavailable. Bounded by the field: a DEVMODE
// may come from an application with the text unterminated.
void ReadPath(TRVDEVMODE* dm, WORD id, WCHAR* out) {
    out[0] = 0;
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR value = 0;
    if (CoreDDM_GetValue(id, dm, nullptr, &type, &size, &value) != CORE_DDM_OK || type != DDMTYPE_STRING) return;
    const WCHAR* text = (const WCHAR*)value;
    if (!text) return;
    size_t room = std::min<size_t>(size / sizeof(WCHAR), kProfilePathChars);
    size_t n = 0;
    while (n < room && text[n]) {
        out[n] = text[n];
        ++n;
    }
    out[n] = 0;
}

SHORT Balance(TRVDEVMODE* dm, WORD first, Object object) { return (SHORT)ReadNumber(dm, (WORD)(first + object)); }

bool AnyBalance(const ColorConvSettings& s, Object o) {
    return s.brightness[o] != 0 || s.saturation[o] != 0 || s.contrast[o] != 0;
}

// Reads the settings and sets the request flags from them.
void _ColorConv_CheckConditionCreateParam(ColorConvParam* p, TRVDEVMODE* dm, ColorConvSettings* s) {
    memset(s, 0, sizeof *s);
    s->colorMode = ReadNumber(dm, DDM_COLORMODE);
    s->perObject = ReadNumber(dm, DDM_PER_OBJECT_COLORADJ);
    s->objects = ReadNumber(dm, kObjectsToAdjust);
    for (Object o : {kAll, kText, kGraphics, kImages}) {
        s->brightness[o] = Balance(dm, kBrightness, o);
        s->saturation[o] = Balance(dm, kSaturation, o);
        s->contrast[o] = Balance(dm, kContrast, o);
    }
    s->greyText = ReadNumber(dm, kGreyAdjustText);
    s->greyGraphics = ReadNumber(dm, kGreyAdjustGraphics);
    s->correction = ReadNumber(dm, kCorrectionKind);
    s->useSource = ReadNumber(dm, kUseSourceProfile);
    s->useImage = ReadNumber(dm, kUseImageProfile);
    s->imageIsSource = ReadNumber(dm, kImageIsSource);
    ReadPath(dm, kSourceProfilePath, s->sourcePath);
    ReadPath(dm, kImageProfilePath, s->imagePath);
    s->engineMode = (WORD)ReadNumber(dm, DDM_COLORENGINE_USE);

    WORD request = 0;
    bool inColour = s->colorMode != kBlackAndWhite;
    if (s->perObject == 1) {
        if ((s->objects & kAdjustText) && AnyBalance(*s, kText)) {
            request |= CCREQ_TEXT_RGB;
            if (inColour && s->greyText == 1) request |= CCREQ_TEXT_GRAY;
        }
        if ((s->objects & kAdjustGraphics) && AnyBalance(*s, kGraphics)) {
            request |= CCREQ_GRAPH_RGB;
            if (inColour && s->greyGraphics == 1) request |= CCREQ_GRAPH_GRAY;
        }
        if ((s->objects & kAdjustImages) && AnyBalance(*s, kImages)) request |= CCREQ_IMAGE_RGB;
    } else if ((s->objects & (kAdjustText | kAdjustGraphics | kAdjustImages)) && AnyBalance(*s, kAll)) {
        request |= CCREQ_ALL_RGB;
        if (inColour && (s->greyText == 1 || s->greyGraphics == 1)) request |= CCREQ_ALL_GRAY;
    }
    if (s->correction == 1) {
        LONG wp = ReadNumber(dm, kWhitePointIndex), gm = ReadNumber(dm, kGammaIndex);
        constexpr LONG wpCount = sizeof aryOrderToWhitePoint / sizeof aryOrderToWhitePoint[0];
        constexpr LONG gmCount = sizeof aryOrderToGamma / sizeof aryOrderToGamma[0];
        if (wp >= 0 && wp < wpCount && gm >= 0 && gm < gmCount) {
            s->whitePoint = aryOrderToWhitePoint[wp];
            s->gamma = aryOrderToGamma[gm];
            request |= CCREQ_PRESET;
        }
    } else if (s->correction == 2) {
        if (s->useSource == 1 && s->sourcePath[0]) request |= CCREQ_SOURCE_PROFILE;
        if (s->useImage == 1 && ((s->imageIsSource == 1 && s->sourcePath[0]) ||
                                 (s->imageIsSource == 0 && s->imagePath[0])))
            request |= CCREQ_IMAGE_PROFILE;
    }
    if (s->engineMode != 0) request |= CCREQ_ENGINE;
    p->request = request;
    p->engineMode = s->engineMode;
}

LCC* MakeRGB(LCC* lcc, const ColorConvSettings& s, Object o) {
    return doz_Create_LCC_Param_sBGR(lcc, s.brightness[o], s.saturation[o], s.contrast[o]) == 0 ? lcc : nullptr;
}

LCCGray* MakeGrey(LCCGray* lcc, const ColorConvSettings& s, Object o) {
    return doz_Create_LCC_Param_sGray(lcc, s.brightness[o], s.contrast[o]) == 0 ? lcc : nullptr;
}

// A profile transform from a stored path; false when the path has no ANSI
// form within kProfilePathBytes or the profile is unusable.
bool MakeProfile(CST* cst, const WCHAR* path) {
    if (!path[0]) return false;
    char ansi[kProfilePathBytes];
    if (WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, kProfilePathBytes, nullptr, nullptr) == 0) return false;
    return doz_Create_CST_Param_Prof(cst, ansi) == DOZ_OK;
}

void ClearEngineEntries(ColorConvParam* p) {
    p->zafLoad = nullptr;
    p->zafFree = nullptr;
    p->zafBegin = nullptr;
    p->zafCreate = nullptr;
    p->zafEnd = nullptr;
    p->zafDelete = nullptr;
    p->zafConvert = nullptr;
}

template <typename T>
T Entry(HMODULE module, LPCSTR name) {
    return reinterpret_cast<T>(GetProcAddress(module, name));
}

// Loads the colour engine the model's description names. An engine that is
// missing, incomplete or refuses its data file is not used, and its library
// is let go at once.
void _ColorConv_BindEngine(ColorConvParam* p, HANDLE printer) {
    LPWSTR path = MakeDllFullPath(printer, DDD_DLL_COLOR_ENGINE);
    if (!path) return;
    HMODULE module = LoadLibraryW(path);
    GlobalFree(path);
    if (!module) return;
    p->zafLoad = Entry<PFN_Zaf_LoadZaf32>(module, "Zaf_LoadZaf32");
    p->zafFree = Entry<PFN_Zaf_FreeZaf32>(module, "Zaf_FreeZaf32");
    p->zafBegin = Entry<PFN_Zaf_CreateParam_Begin32>(module, "Zaf_CreateParam_Begin32");
    p->zafCreate = Entry<PFN_Zaf_CreateParam32>(module, "Zaf_CreateParam32");
    p->zafEnd = Entry<PFN_Zaf_CreateParam_End32>(module, "Zaf_CreateParam_End32");
    p->zafDelete = Entry<PFN_Zaf_DeleteParam32>(module, "Zaf_DeleteParam32");
    p->zafConvert = Entry<PFN_Zaf_ColorConvert32>(module, "Zaf_ColorConvert32");
    DWORD_PTR handle = 0;
    if (p->zafLoad && p->zafFree && p->zafBegin && p->zafCreate && p->zafEnd && p->zafDelete && p->zafConvert) {
        if (LPWSTR data = MakeDllFullPath(printer, DDD_DLL_COLOR_DATA)) {
            handle = p->zafLoad(data);
            GlobalFree(data);
        }
    }
    if (!handle) {
        ClearEngineEntries(p);
        FreeLibrary(module);
        return;
    }
    p->engineModule = module;
    p->engine = handle;
}

// Builds what the request flags ask for: 0, or COLORCONV_SOURCE_PROFILE /
// COLORCONV_IMAGE_PROFILE for a profile that cannot be used (the list goes on
// to the engine). A failed adjustment or preset leaves its pointer NULL.
int _ColorConv_FillParameterList(ColorConvParam* p, const ColorConvSettings& s, HANDLE printer) {
    int result = 0;
    WORD r = p->request;
    if (r & CCREQ_TEXT_RGB) p->textRGB = MakeRGB(&p->lcc[0], s, kText);
    if (r & CCREQ_TEXT_GRAY) p->textGray = MakeGrey(&p->lccGray[0], s, kText);
    if (r & CCREQ_GRAPH_RGB) p->graphRGB = MakeRGB(&p->lcc[1], s, kGraphics);
    if (r & CCREQ_GRAPH_GRAY) p->graphGray = MakeGrey(&p->lccGray[1], s, kGraphics);
    if (r & CCREQ_IMAGE_RGB) p->imageRGB = MakeRGB(&p->lcc[2], s, kImages);
    if (r & CCREQ_ALL_RGB) p->textRGB = p->graphRGB = p->imageRGB = MakeRGB(&p->lcc[0], s, kAll);
    if (r & CCREQ_ALL_GRAY) p->textGray = p->graphGray = MakeGrey(&p->lccGray[0], s, kAll);
    if (r & CCREQ_PRESET)
        p->preset = doz_Create_CST_Param_WpGm(&p->cstA, s.whitePoint, s.gamma) == 0 ? &p->cstA : nullptr;
    bool sourceFailed = false;
    if (r & CCREQ_SOURCE_PROFILE) {
        if (MakeProfile(&p->cstA, s.sourcePath))
            p->profile = &p->cstA;
        else {
            sourceFailed = true;
            result = COLORCONV_SOURCE_PROFILE;
        }
    }
    if ((r & CCREQ_IMAGE_PROFILE) && !sourceFailed) {
        if (s.imageIsSource == 1 && p->profile) {
            p->imageProfile = p->profile;
        } else if (MakeProfile(&p->cstB, s.imageIsSource == 1 ? s.sourcePath : s.imagePath)) {
            // The source profile serves images alone when text and graphics
            // do not use it.
            p->imageProfile = &p->cstB;
        } else {
            result = COLORCONV_IMAGE_PROFILE;
        }
    }
    if ((r & CCREQ_ENGINE) && !p->engine) _ColorConv_BindEngine(p, printer);
    return result;
}

// Asks whether to print without the profile that failed: 0 for OK, else the
// code.
int _ColorConv_ICCErrorMessageBox(HMODULE resource, const ColorConvSettings& s, int code) {
    static const WCHAR kFallback[] = u"Cannot use ICC Profile.\nPrint without colour correction.";
    const WCHAR* path = code == COLORCONV_SOURCE_PROFILE || s.imageIsSource == 1 ? s.sourcePath : s.imagePath;
    WCHAR format[512];
    WCHAR text[1024]; // wsprintfW writes at most 1,024 characters
    if (path[0] && resource && LoadStringW(resource, IDS_ICC_PROFILE_WARNING, format, 512) > 0)
        wsprintfW(text, format, path);
    else
        lstrcpynW(text, kFallback, 1024);
    int answer = MessageBoxW(GetActiveWindow(), text, u"WARNING", MB_OKCANCEL | MB_ICONINFORMATION);
    return answer == IDOK ? 0 : code;
}

// Runs `convert(firstPixel, pixels)` over width x height pixels in bands of
// whole rows.
template <typename Convert>
void ByBands(DWORD width, DWORD height, Convert convert) {
    if (width == 0 || height == 0) return;
    DWORD rows = (DWORD)std::max<size_t>(1, kBandPixels / width);
    for (DWORD y = 0; y < height; y += rows) {
        DWORD n = std::min(rows, height - y);
        convert((size_t)y * width, (DWORD)n, (DWORD)((size_t)n * width));
    }
}

void CopyBytes(const BYTE* src, BYTE* dst, size_t bytes) {
    if (src != dst && bytes) memmove(dst, src, bytes);
}

void ConvertCST(const CST* cst, const BYTE* src, BYTE* dst, DWORD width, DWORD height) {
    ByBands(width, height,
            [&](size_t at, DWORD, DWORD pixels) { doz_CST_Conv_sBGR(cst, src + 3 * at, dst + 3 * at, pixels); });
}

void ConvertLCC(const LCC* lcc, const BYTE* src, BYTE* dst, DWORD width, DWORD height) {
    ByBands(width, height,
            [&](size_t at, DWORD, DWORD pixels) { doz_LCC_Conv_sBGR(lcc, src + 3 * at, dst + 3 * at, pixels); });
}

struct ObjectConversions {
    WORD* flags;
    LCC* rgb;
    LCCGray* grey;
};

ObjectConversions ObjectOf(ColorConvParam* p, int kind) {
    if (kind == COLORCONV_TEXT) return {&p->textFlags, p->textRGB, p->textGray};
    return {&p->graphFlags, p->graphRGB, p->graphGray};
}

// Chooses the object's conversions: 0, -1 when the grey judgement fails.
int _ColorConv_CheckConditionTextGraph(ColorConvParam* p, ColorJudgeInfo* judge, PDEV* pdev, TRVDEVMODE* dm,
                                       const BYTE* src, DWORD width, DWORD height, int kind, DWORD grayJudge) {
    ObjectConversions o = ObjectOf(p, kind);
    *o.flags = 0;
    if (jobCtrl_isStampDrawMode(pdev)) return 0;
    LONG colorMode = ReadNumber(dm, DDM_COLORMODE);
    LONG grey = ReadNumber(dm, kGreyTreatment), black = ReadNumber(dm, kColorToBlack);
    LONG own = kind == COLORCONV_TEXT ? 1 : 2; // the object's value; 3 is both
    bool greyTreatment = (grey == own || grey == 3) && colorMode != kBlackAndWhite;
    bool toBlack = black == own || black == 3;
    WORD flags = 0;
    bool foundGrey = false;
    if (greyTreatment) {
        int judged = ColorJudge_JudgeObjectColorForGrayH(judge, src, width, height, nullptr, 0, kFormatRGB, 24, 0,
                                                         grayJudge);
        if (judged < 0) return -1;
        if (judged == COLORJUDGE_GRAY) {
            foundGrey = true;
            flags |= CCTG_FLAT_GRAY;
            if (o.grey) flags |= CCTG_GRAY;
        }
    }
    if ((colorMode != kBlackAndWhite && !foundGrey) || (colorMode == kBlackAndWhite && !toBlack)) {
        if (o.rgb) flags |= CCTG_RGB;
        if (p->preset) flags |= CCTG_PRESET;
        if (p->profile) flags |= CCTG_PROFILE;
    }
    if (toBlack) flags |= CCTG_BLACK;
    *o.flags = flags;
    return 0;
}

// Runs the chosen conversions, each from the previous result, alternating
// between a scratch block and the destination so that no step reads what it
// writes. COLORCONV_GRAY after flat grey, else COLORCONV_COLOR;
// COLORCONV_TOO_LARGE (pixels copied unchanged) without scratch memory.
int _ColorConv_ConvertTextGraphObject(ColorConvParam* p, int kind, const BYTE* src, BYTE* dst, DWORD width,
                                      DWORD height) {
    ObjectConversions o = ObjectOf(p, kind);
    WORD flags = *o.flags;
    size_t pixels = (size_t)width * height;
    if (flags == 0 || pixels == 0) {
        CopyBytes(src, dst, 3 * pixels);
        return COLORCONV_COLOR;
    }
    BYTE* scratch = (BYTE*)GlobalAlloc(GMEM_FIXED, 3 * pixels);
    if (!scratch) {
        CopyBytes(src, dst, 3 * pixels);
        return COLORCONV_TOO_LARGE;
    }
    int result = COLORCONV_COLOR;
    if (flags & CCTG_FLAT_GRAY) {
        // A grey object takes only the grey steps: the colour steps work on
        // three-byte pixels and are not chosen for it.
        ByBands(width, height,
                [&](size_t at, DWORD rows, DWORD) { doz_ColorToFlatGray(src + 3 * at, scratch + at, width, rows); });
        if ((flags & CCTG_GRAY) && o.grey)
            ByBands(width, height,
                    [&](size_t at, DWORD, DWORD n) { doz_LCC_Conv_sGray(o.grey, scratch + at, dst + at, n); });
        else
            memcpy(dst, scratch, pixels);
        result = COLORCONV_GRAY;
    } else {
        const BYTE* in = src;
        BYTE* out = scratch;
        BYTE* spare = dst;
        auto step = [&](auto convert) {
            convert(in, out);
            in = out;
            std::swap(out, spare);
        };
        if (flags & CCTG_PRESET)
            step([&](const BYTE* a, BYTE* b) { ConvertCST(p->preset, a, b, width, height); });
        if (flags & CCTG_PROFILE)
            step([&](const BYTE* a, BYTE* b) { ConvertCST(p->profile, a, b, width, height); });
        if (flags & CCTG_RGB) step([&](const BYTE* a, BYTE* b) { ConvertLCC(o.rgb, a, b, width, height); });
        if (flags & CCTG_BLACK)
            step([&](const BYTE* a, BYTE* b) {
                ByBands(width, height,
                        [&](size_t at, DWORD rows, DWORD) { doz_ColorToBlack(a + 3 * at, b + 3 * at, width, rows); });
            });
        CopyBytes(in, dst, 3 * pixels);
    }
    GlobalFree(scratch);
    return result;
}

// Writes the pending batch through the flush its owner gave the list: 0, -1
// when it fails or a non-empty list has no flush.
int WritePendingBatch(Imagelink* list, PDEV* pdev) {
    if (!list) return -1;
    if (list->count == 0 && !list->first) return 0;
    if (!list->flush) return -1;
    return list->flush(pdev, 1) == 0 ? 0 : -1;
}

// Whether the image joins the engine's batch: kZafJoin, kZafNewBatch (the
// image starts one), kZafOutside (not for the engine); -1 without the list's
// check data.
int _ColorConv_CheckConditionZaf(Imagelink* list, DWORD width, DWORD height, DWORD bitsPerPixel, DWORD sourceKind,
                                 DWORD rop, DWORD imageKind) {
    ZafCheckData d = {};
    if (!list || Imagelink_GetZafCheckData(list, &d) != IMAGELINK_OK) return -1;
    bool forEngine = (bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32) &&
                     sourceKind == kSourceSurface && rop == kRopSourceCopy;
    if (!forEngine) {
        ZafCheckData cleared = {};
        return Imagelink_SetZafCheckData(list, &cleared) == IMAGELINK_OK ? kZafOutside : -1;
    }
    int decision = kZafNewBatch;
    if (d.imageKind == imageKind && d.bitsPerPixel == bitsPerPixel) {
        if (d.width && d.height) {
            if (width == d.width || height == d.height) {
                // From now on only the size that matched must match.
                if (width != d.width) d.width = 0;
                if (height != d.height) d.height = 0;
                decision = kZafJoin;
            }
        } else if (d.width) {
            if (width == d.width) decision = kZafJoin;
        } else if (d.height) {
            if (height == d.height) decision = kZafJoin;
        }
    }
    if (decision == kZafNewBatch) d = ZafCheckData{imageKind, bitsPerPixel, width, height};
    return Imagelink_SetZafCheckData(list, &d) == IMAGELINK_OK ? decision : -1;
}

// The 24-bit pixels of a held-back image; false when its header is not of
// 24-bit pixels or its data block is smaller than its size says.
bool ElementPixels(ImagelinkElement* e, BYTE** pixels, DWORD* width, DWORD* height) {
    ImageHeader* header = nullptr;
    if (Imagelink_GetImageHeader(e, &header) != IMAGELINK_OK || !header || header->format != kFormatRGB) return false;
    if (!e->data || GlobalSize(e->data) < (SIZE_T)3 * header->sendWidth * header->sendHeight) return false;
    if (Imagelink_GetImageData(e, pixels) != IMAGELINK_OK || !*pixels) return false;
    *width = header->sendWidth;
    *height = header->sendHeight;
    return true;
}

// The first pass over the batch: the transforms, and the engine's analysis.
int ZafFirstPass(ColorConvParam* p, Imagelink* list, bool engine) {
    ImagelinkElement* e = nullptr;
    int walk = Imagelink_GetTipElementAddr(list, FALSE, &e);
    for (; walk == IMAGELINK_OK && e; walk = Imagelink_GetNextElementAddr(e, &e)) {
        BYTE* pixels;
        DWORD w, h;
        if (!ElementPixels(e, &pixels, &w, &h)) return COLORCONV_FAILED;
        if (p->imageFlags & CCIMG_PRESET) ConvertCST(p->preset, pixels, pixels, w, h);
        if (p->imageFlags & CCIMG_PROFILE) ConvertCST(p->imageProfile, pixels, pixels, w, h);
        if (engine && p->zafCreate(p->engine, pixels, w, h) != 0) return COLORCONV_ENGINE;
    }
    return walk == IMAGELINK_ERROR ? COLORCONV_FAILED : 0;
}

// The second pass: the engine's conversion into a block of its own, copied
// back, then the adjustment.
int ZafSecondPass(ColorConvParam* p, Imagelink* list, bool engine) {
    ImagelinkElement* e = nullptr;
    int walk = Imagelink_GetTipElementAddr(list, FALSE, &e);
    for (; walk == IMAGELINK_OK && e; walk = Imagelink_GetNextElementAddr(e, &e)) {
        BYTE* pixels;
        DWORD w, h;
        if (!ElementPixels(e, &pixels, &w, &h)) return COLORCONV_FAILED;
        size_t bytes = (size_t)3 * w * h;
        if (engine) {
            BYTE* converted = (BYTE*)GlobalAlloc(GMEM_FIXED, bytes ? bytes : 1);
            if (!converted) return COLORCONV_NO_MEMORY;
            int r = p->zafConvert(p->engine, pixels, converted, w, h);
            if (r == 0) memcpy(pixels, converted, bytes);
            GlobalFree(converted);
            if (r != 0) return COLORCONV_ENGINE;
        }
        if (p->imageFlags & CCIMG_RGB) ConvertLCC(p->imageRGB, pixels, pixels, w, h);
    }
    return walk == IMAGELINK_ERROR ? COLORCONV_FAILED : 0;
}

} // namespace

int ColorConv_CreateParam(ColorConvParam** slot, TRVDEVMODE* dm, HMODULE resource, HANDLE printer) {
    if (!slot) return COLORCONV_FAILED;
    *slot = nullptr;
    if (!dm) return COLORCONV_FAILED;
    ColorConvParam* p = (ColorConvParam*)GlobalAlloc(GPTR, sizeof(ColorConvParam));
    if (!p) return COLORCONV_NO_MEMORY;
    ColorConvSettings s;
    _ColorConv_CheckConditionCreateParam(p, dm, &s);
    int result = _ColorConv_FillParameterList(p, s, printer);
    if (result == COLORCONV_SOURCE_PROFILE || result == COLORCONV_IMAGE_PROFILE)
        result = _ColorConv_ICCErrorMessageBox(resource, s, result);
    if (result != 0) {
        ColorConv_DisposeParam(&p);
        return result;
    }
    *slot = p;
    return 0;
}

int ColorConv_DisposeParam(ColorConvParam** slot) {
    if (!slot) return COLORCONV_FAILED;
    ColorConvParam* p = *slot;
    if (!p) return 0;
    // The pointers only lead to the two records; each record is disposed
    // once, however many pointers share it (one that failed to build holds
    // nothing).
    p->preset = p->profile = p->imageProfile = nullptr;
    doz_Dispose_CST_Param(&p->cstA);
    doz_Dispose_CST_Param(&p->cstB);
    if (p->engine) {
        p->zafDelete(p->engine);
        p->zafFree(p->engine);
        p->engine = 0;
    }
    if (p->engineModule) FreeLibrary(p->engineModule);
    p->engineModule = nullptr;
    ClearEngineEntries(p);
    GlobalFree(p);
    *slot = nullptr;
    return 0;
}

int ColorConv_ConvertTextGraph(ColorConvParam* param, ColorJudgeInfo* judge, PDEV* pdev, TRVDEVMODE* dm,
                               const BYTE* src, BYTE* dst, DWORD width, DWORD height, int objectKind,
                               DWORD grayJudge) {
    if (!param || !dm || !src || !dst || (objectKind != COLORCONV_TEXT && objectKind != COLORCONV_GRAPHICS))
        return COLORCONV_FAILED;
    if (width > kLargestSide || height > kLargestSide) return COLORCONV_TOO_LARGE;
    if (_ColorConv_CheckConditionTextGraph(param, judge, pdev, dm, src, width, height, objectKind, grayJudge) != 0)
        return COLORCONV_FAILED;
    return _ColorConv_ConvertTextGraphObject(param, objectKind, src, dst, width, height);
}

int ColorConv_CheckConditionImage(ColorConvParam* param, Imagelink* list, TRVDEVMODE* dm, PDEV* pdev, DWORD width,
                                  DWORD height, DWORD bitsPerPixel, DWORD sourceKind, DWORD rop, DWORD imageKind) {
    if (!param || !dm) return COLORCONV_FAILED;
    WORD flags = param->imageFlags & CCIMG_ENGINE;
    if (param->imageRGB) flags |= CCIMG_RGB;
    if (param->preset) flags |= CCIMG_PRESET;
    if (param->imageProfile) flags |= CCIMG_PROFILE;
    param->imageFlags = flags;
    if (param->engineMode && param->engine) {
        // The batch written here is converted with its own engine flag,
        // which changes only after it is out.
        switch (_ColorConv_CheckConditionZaf(list, width, height, bitsPerPixel, sourceKind, rop, imageKind)) {
        case kZafOutside:
            if (WritePendingBatch(list, pdev) != 0) return COLORCONV_FAILED;
            param->imageFlags &= (WORD)~CCIMG_ENGINE;
            break;
        case kZafNewBatch:
            if (WritePendingBatch(list, pdev) != 0) return COLORCONV_FAILED;
            param->imageFlags |= CCIMG_ENGINE;
            break;
        case kZafJoin: param->imageFlags |= CCIMG_ENGINE; break;
        default: return COLORCONV_FAILED;
        }
    }
    if (ReadNumber(dm, DDM_COLORMODE) == kBlackAndWhite) param->imageFlags |= CCIMG_GRAY;
    return 0;
}

int ColorConv_QueryImageConversionType(const ColorConvParam* param) {
    if (!param) return COLORCONV_FAILED;
    return (param->imageFlags & CCIMG_ENGINE) ? COLORCONV_IMAGE_BATCH : COLORCONV_IMAGE_NOW;
}

int ColorConv_ConvertImage(ColorConvParam* param, const BYTE* src, BYTE* dst, DWORD width, DWORD height,
                           const BYTE* srcPalette, BYTE* dstPalette, DWORD paletteEntries, DWORD format,
                           DWORD bitsPerPixel, BOOL grayFlag) {
    if (!param) return COLORCONV_FAILED;
    if (width > kLargestSide || height > kLargestSide) return COLORCONV_TOO_LARGE;
    const BYTE* in;
    BYTE* out;
    DWORD w, h;
    if (format == kFormatRGB && bitsPerPixel == 24) {
        in = src;
        out = dst;
        w = width;
        h = height;
    } else if (format == kFormatPalette && (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8)) {
        if (paletteEntries > 256) return COLORCONV_FAILED;
        in = srcPalette;
        out = dstPalette;
        w = paletteEntries;
        h = 1;
        if (grayFlag) param->imageFlags |= CCIMG_GRAY;
    } else {
        return COLORCONV_FAILED;
    }
    if (!in || !out) return COLORCONV_FAILED;
    WORD flags = param->imageFlags;
    // The first step reads the source, the rest convert the destination in
    // place.
    if (flags & CCIMG_PRESET) {
        ConvertCST(param->preset, in, out, w, h);
        in = out;
    }
    if (flags & CCIMG_PROFILE) {
        ConvertCST(param->imageProfile, in, out, w, h);
        in = out;
    }
    if (flags & CCIMG_RGB) {
        ConvertLCC(param->imageRGB, in, out, w, h);
        in = out;
    }
    if (flags & CCIMG_GRAY) {
        ByBands(w, h, [&](size_t at, DWORD rows, DWORD) { ColorToBlanceGray(in + 3 * at, out + at, w, rows); });
        return COLORCONV_GRAY;
    }
    CopyBytes(in, out, (size_t)3 * w * h);
    return COLORCONV_COLOR;
}

int ColorConv_ConvertZafImage(ColorConvParam* param, Imagelink* list, int engineAllowed) {
    if (!param || !list) return COLORCONV_FAILED;
    ImagelinkElement* first = nullptr;
    if (Imagelink_GetTipElementAddr(list, FALSE, &first) != IMAGELINK_OK || !first) return 0;
    if (!engineAllowed) param->imageFlags &= (WORD)~CCIMG_ENGINE;
    bool started = (param->imageFlags & CCIMG_ENGINE) != 0;
    if (started) {
        if (!param->engine || !param->zafBegin) return COLORCONV_FAILED;
        if (param->zafBegin(param->engine, (BYTE)param->engineMode) != 0) return COLORCONV_ENGINE;
    }
    if (param->imageFlags == 0) return 0;
    int result = ZafFirstPass(param, list, started);
    if (result != 0) return result;
    if (started) {
        int end = param->zafEnd(param->engine);
        if (end == 1)
            param->imageFlags &= (WORD)~CCIMG_ENGINE; // the engine has nothing to convert
        else if (end != 0)
            return COLORCONV_ENGINE;
    }
    result = ZafSecondPass(param, list, (param->imageFlags & CCIMG_ENGINE) != 0);
    if (result != 0) return result;
    if (started && param->zafDelete(param->engine) != 0) return COLORCONV_ENGINE;
    return 0;
}

void ColorToBlanceGray(const BYTE* src, BYTE* dst, DWORD width, DWORD rows) {
    if (!src || !dst) return;
    size_t pixels = (size_t)width * rows;
    // Forward: byte i is written after pixel i is read, so dst may be src.
    for (size_t i = 0; i < pixels; ++i) {
        const BYTE* p = src + 3 * i;
        dst[i] = (BYTE)(((DWORD)p[1] * 151 + (DWORD)p[0] * 28 + (DWORD)p[2] * 77) >> 8);
    }
}
