// The item handlers: defaults from the device description, the system and
// the record layout, and the two checks of a value; and the adjustments
// after a merge. String and LOGFONT defaults are new zeroed global blocks of
// their field's size, handed to the caller of the default query.
#include "cdm_handlers.h"

#include "cddd_handle.h"
#include "cdm_check.h"
#include "cdm_defaults.h"
#include "cdm_paper.h"
#include "cdm_public.h"
#include "cdm_values.h"
#include "ddm_ids.h"
#include "dm_buffers.h"
#include "osver.h"
#include "resource_lib.h"
#include "vqlib.h"

#include <cstring>

namespace {

// ---------------------------------------------------------------- values of the record layout
constexpr WORD kSpecVersion = 0x0401;
constexpr WORD kPublicSize = TRV_PUBLIC_SIZE;
// The other public sizes a DEVMODE of this driver may carry: the whole
// DEVMODE, and the public part without the two panning fields.
constexpr WORD kWholeSize = TRV_DEVMODE_SIZE;
constexpr WORD kShortPublicSize = 212;

// Field sizes of the string defaults, bytes.
constexpr DWORD kNameField = 64;      // device name, model name, face names
constexpr DWORD kStampListField = 66; // the stamp name list
constexpr DWORD kSlotNameBytes = 30;  // a user-defined paper's default name

// The paper whose size the user-defined slots start with: A4, an item of
// the paper-size setting.
constexpr WORD kSlotDefaultPaper = 9;

// ---------------------------------------------------------------- the default header font
// Resource strings of the default header/footer font: numbers read as
// decimal text of at most 11 characters, and the face name.
constexpr UINT kIdsHeaderHeight = 5156;
constexpr UINT kIdsHeaderEscapement = 5172;
constexpr UINT kIdsHeaderOrientation = 5173;
constexpr UINT kIdsHeaderCharSet = 1790;
constexpr UINT kIdsHeaderFace = 1812;
constexpr LONG kHeaderWeight = FW_NORMAL;
constexpr BYTE kHeaderQuality = 2;
const WCHAR kUndefinedFace[] = u"Undefined";

LONG ResourceNumber(UINT id) {
    WCHAR text[12] = {};
    if (LoadStringW(resource_get_hInstance(), id, text, 12) <= 0) return 0;
    return vqLib_atoi(text);
}

// Stands in for the stamp store's default header font until that exists,
// with its rule: the numbers and the face name from the resource library,
// weight 400, quality 2, every other field 0; "Undefined" without a face.
void local_SetDefaultHeaderLogFont(LOGFONTW* font) {
    memset(font, 0, sizeof *font);
    font->lfHeight = ResourceNumber(kIdsHeaderHeight);
    font->lfEscapement = ResourceNumber(kIdsHeaderEscapement);
    font->lfOrientation = ResourceNumber(kIdsHeaderOrientation);
    font->lfWeight = kHeaderWeight;
    font->lfCharSet = (BYTE)ResourceNumber(kIdsHeaderCharSet);
    font->lfQuality = kHeaderQuality;
    if (LoadStringW(resource_get_hInstance(), kIdsHeaderFace, font->lfFaceName, LF_FACESIZE) <= 0 ||
        !font->lfFaceName[0])
        lstrcpynW(font->lfFaceName, kUndefinedFace, LF_FACESIZE);
}

// ---------------------------------------------------------------- parameter blocks
const CdmCheckParam* CheckBlock(WORD op, void* block) {
    return (op == CDM_OP_CHECK || op == CDM_OP_PUBLIC_CHECK) ? static_cast<const CdmCheckParam*>(block) : nullptr;
}

// The value under check as a signed number of the item's type.
bool CheckedValue(WORD op, void* block, WORD type, LONG* value) {
    const CdmCheckParam* param = CheckBlock(op, block);
    if (!param || !param->value) return false;
    *value = cdmDmConvertINT(type, param->value);
    return true;
}

// A check answering `valid(value)` for the ops in `ops`.
template <class Valid> int Check(WORD op, void* block, WORD ops, WORD type, Valid valid) {
    LONG value;
    if (!(op & ops) || !CheckedValue(op, block, type, &value)) return 0;
    return valid(value) ? 1 : 0;
}

int Default(WORD op, void* block, DWORD_PTR value, WORD type) {
    if (op != CDM_OP_DEFAULT) return 0;
    return cdmSetParamDefaultData(value, type, CDM_SIZE_COMPUTE, block);
}

// A string default: `text` (NULL: empty) cut to fit a zeroed block of
// `field` bytes with its NUL.
int TextDefault(WORD op, void* block, LPCWSTR text, DWORD field) {
    if (op != CDM_OP_DEFAULT || !block) return 0;
    auto* copy = (LPWSTR)GlobalAlloc(GPTR, field);
    if (!copy) return 0;
    if (text) lstrcpynW(copy, text, (int)(field / sizeof(WCHAR)));
    if (cdmSetParamDefaultData((DWORD_PTR)copy, DDMTYPE_STRING, CDM_SIZE_COMPUTE, block)) return 1;
    GlobalFree(copy);
    return 0;
}

// A string default handed over in a block of the device description's:
// copied into a block of the field's size, the original freed.
int OwnedTextDefault(WORD op, void* block, LPWSTR text, DWORD field) {
    if (!text) return 0;
    int r = TextDefault(op, block, text, field);
    GlobalFree(text);
    return r;
}

bool Between(LONG v, LONG low, LONG high) { return v >= low && v <= high; }

// Colour-management values: on Windows 95 and NT 4 anything goes,
// elsewhere 1 to 4.
bool IcmValueValid(LONG v) {
    WORD os = 0;
    if (osVer_GetOS(&os) == 1 && (os == OSVER_WIN95 || os == OSVER_NT4)) return true;
    return Between(v, 1, 4);
}

// The default of another item as a number; false without one.
bool DefaultNumber(CdddHandle* cddd, WORD id, LONG* value) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR v = 0;
    CdmDefaultQuery query = {cddd, id, &type, &size, &v};
    if (cdmGetDefaultData(&query) != CDM_GETDEFAULT_FOUND) return false;
    *value = cdmDmConvertINT(type, &v);
    cdmDmIdDefaultDataFree(id, &v, type);
    return true;
}

// Size of the model's default paper (item 8), or of A4.
int DefaultPaperSide(CdddHandle* cddd, WORD op, void* block, bool length) {
    if (op != CDM_OP_DEFAULT) return 0;
    WORD width = 0, len = 0;
    if (!cdddGetDefaultPaperSize(cddd, DDM_PAPERSIZE, &width, &len, nullptr)) return 0;
    return Default(op, block, (WORD)(length ? len : width), DDMTYPE_SHORT);
}

int SlotPaperSide(CdddHandle* cddd, WORD op, void* block, bool length) {
    if (op != CDM_OP_DEFAULT) return 0;
    WORD width = 0, len = 0;
    if (!cdddGetPaperSize(cddd, DDM_PAPERSIZE, kSlotDefaultPaper, &width, &len, nullptr, nullptr, nullptr))
        return 0;
    return Default(op, block, length ? len : width, DDMTYPE_WORD);
}

} // namespace

// ---------------------------------------------------------------- record identity
int cdmDeviceName(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)cddd;
    (void)id;
    if (op != CDM_OP_DEFAULT || !block) return 0;
    LPCWSTR name = static_cast<CdmDefaultParam*>(block)->deviceName;
    return name ? TextDefault(op, block, name, kNameField) : 0;
}

int cdmSpecVersion(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)cddd;
    (void)id;
    if (op == CDM_OP_DEFAULT) return Default(op, block, kSpecVersion, DDMTYPE_WORD);
    return Check(op, block, CDM_OP_CHECK, DDMTYPE_WORD, [](LONG v) { return v == kSpecVersion; });
}

int cdmDriverVersion(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)cddd;
    (void)id;
    if (op == CDM_OP_DEFAULT) return Default(op, block, TRV_DRIVER_VERSION, DDMTYPE_WORD);
    return Check(op, block, CDM_OP_CHECK, DDMTYPE_WORD, [](LONG v) { return v == TRV_DRIVER_VERSION; });
}

int cdmDevmodeSize(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)cddd;
    (void)id;
    if (op == CDM_OP_DEFAULT) return Default(op, block, kPublicSize, DDMTYPE_WORD);
    return Check(op, block, CDM_OP_CHECK, DDMTYPE_WORD,
                 [](LONG v) { return v == kPublicSize || v == kWholeSize || v == kShortPublicSize; });
}

int cdmDriverExtra(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)cddd;
    (void)id;
    if (op == CDM_OP_DEFAULT) return Default(op, block, cdm_GetExtraSize(), DDMTYPE_WORD);
    return Check(op, block, CDM_OP_CHECK, DDMTYPE_WORD, [](LONG v) { return v == cdm_GetExtraSize(); });
}

int cdmFields(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)id;
    DWORD fields = 0;
    if (op != CDM_OP_DEFAULT || !cdmGetFields(cddd, &fields, CDM_FIELD_DEFAULT)) return 0;
    return Default(op, block, fields, DDMTYPE_DWORD);
}

int cdmModelName(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)id;
    if (op == CDM_OP_DEFAULT) return OwnedTextDefault(op, block, cdddGetModelName(cddd, nullptr), kNameField);
    const CdmCheckParam* param = op == CDM_OP_CHECK ? CheckBlock(op, block) : nullptr;
    if (!param) return 0;
    LPWSTR model = cdddGetStoredModelName(cddd, nullptr); // the default stores the name cut to the field
    if (!model) return 0;
    // Within the field: the DEVMODE's text may run to its end.
    int same = cdmCompareBounded(DDMTYPE_STRING, param->value, &model, kNameField) == CDM_COMPARE_EQUAL;
    GlobalFree(model);
    return same;
}

// ---------------------------------------------------------------- public fields
int cdmOrientation(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)cddd;
    (void)id;
    return Check(op, block, CDM_OP_CHECK | CDM_OP_PUBLIC_CHECK, DDMTYPE_SHORT,
                 [](LONG v) { return v == DMORIENT_PORTRAIT || v == DMORIENT_LANDSCAPE; });
}

int cdmPaperLength(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)id;
    return DefaultPaperSide(cddd, op, block, true);
}

int cdmPaperWidth(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)id;
    return DefaultPaperSide(cddd, op, block, false);
}

int cdmScale(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)cddd;
    (void)id;
    return Check(op, block, CDM_OP_CHECK | CDM_OP_PUBLIC_CHECK, DDMTYPE_SHORT, [](LONG v) { return v > 0; });
}

int cdmCopies(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)id;
    switch (op) {
    case CDM_OP_DEFAULT: return Default(op, block, 1, DDMTYPE_SHORT);
    case CDM_OP_CHECK: {
        LONG most = cdddGetMaxCopies(cddd);
        return Check(op, block, op, DDMTYPE_SHORT, [most](LONG v) { return Between(v, 1, most); });
    }
    case CDM_OP_PUBLIC_CHECK: return Check(op, block, op, DDMTYPE_SHORT, [](LONG v) { return v > 0; });
    default: return 0; // the select list is not built here
    }
}

int cdmDefaultSource(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)cddd;
    (void)id;
    return Check(op, block, CDM_OP_PUBLIC_CHECK, DDMTYPE_SHORT, [](LONG v) { return v > 0; });
}

int cdmColor(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)id;
    if (op == CDM_OP_DEFAULT) {
        // Black and white only when both the colour mode and the colour
        // capability default to 1; a missing default counts as not 1.
        LONG mode = 0, capability = 0;
        bool mono = DefaultNumber(cddd, DDM_COLORMODE, &mode) && mode == 1 &&
                    DefaultNumber(cddd, DDM_COLOR_CAPABILITY, &capability) && capability == 1;
        return Default(op, block, mono ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR, DDMTYPE_SHORT);
    }
    return Check(op, block, CDM_OP_CHECK | CDM_OP_PUBLIC_CHECK, DDMTYPE_SHORT,
                 [](LONG v) { return v == DMCOLOR_MONOCHROME || v == DMCOLOR_COLOR; });
}

int cdmDuplex(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)cddd;
    (void)id;
    return Check(op, block, CDM_OP_PUBLIC_CHECK, DDMTYPE_SHORT,
                 [](LONG v) { return Between(v, DMDUP_SIMPLEX, DMDUP_HORIZONTAL); });
}

int cdmTTOption(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)cddd;
    (void)id;
    return Check(op, block, CDM_OP_CHECK | CDM_OP_PUBLIC_CHECK, DDMTYPE_SHORT,
                 [](LONG v) { return Between(v, 1, 4); });
}

int cdmCollate(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)cddd;
    (void)id;
    return Check(op, block, CDM_OP_CHECK | CDM_OP_PUBLIC_CHECK, DDMTYPE_SHORT,
                 [](LONG v) { return v == DMCOLLATE_FALSE || v == DMCOLLATE_TRUE; });
}

int cdmFormName(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)id;
    if (op != CDM_OP_DEFAULT) return 0;
    return OwnedTextDefault(op, block, cdddGetDefaultPaperName(cddd, DDM_PAPERSIZE, nullptr), kNameField);
}

int cdmIcmMethod(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)cddd;
    (void)id;
    if (op == CDM_OP_DEFAULT) return Default(op, block, 1, DDMTYPE_DWORD);
    return Check(op, block, CDM_OP_CHECK | CDM_OP_PUBLIC_CHECK, DDMTYPE_DWORD, IcmValueValid);
}

int cdmIcmIntent(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)cddd;
    (void)id;
    return Check(op, block, CDM_OP_CHECK | CDM_OP_PUBLIC_CHECK, DDMTYPE_DWORD, IcmValueValid);
}

int cdmMediaType(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)cddd;
    (void)id;
    (void)block;
    return op == CDM_OP_PUBLIC_CHECK ? 1 : 0;
}

// ---------------------------------------------------------------- stamps and fonts
int cdmStampNameList(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)cddd;
    (void)id;
    return TextDefault(op, block, nullptr, kStampListField); // the select list is not built here
}

int cdmFaceName(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)cddd;
    (void)id;
    return TextDefault(op, block, nullptr, kNameField);
}

int cdmHeaderLogFont(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)cddd;
    (void)id;
    if (op != CDM_OP_DEFAULT || !block) return 0;
    auto* font = (LOGFONTW*)GlobalAlloc(GPTR, sizeof(LOGFONTW));
    if (!font) return 0;
    local_SetDefaultHeaderLogFont(font);
    if (cdmSetParamDefaultData((DWORD_PTR)font, DDMTYPE_LOGFONT, CDM_SIZE_COMPUTE, block)) return 1;
    GlobalFree(font);
    return 0;
}

int cdmHeaderFaceName(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)cddd;
    (void)id;
    if (op != CDM_OP_DEFAULT) return 0;
    LOGFONTW font;
    local_SetDefaultHeaderLogFont(&font);
    return TextDefault(op, block, font.lfFaceName, kNameField);
}

// ---------------------------------------------------------------- user-defined papers
int cdmDefineWidth(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)id;
    return SlotPaperSide(cddd, op, block, false);
}

int cdmDefineLength(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)id;
    return SlotPaperSide(cddd, op, block, true);
}

int cdmDefineName(CdddHandle* cddd, WORD op, WORD id, void* block) {
    (void)cddd;
    if (op != CDM_OP_DEFAULT || id < DDM_USERPAPER_NAME || id >= DDM_USERPAPER_NAME + DDM_USERPAPER_SLOTS) return 0;
    WCHAR name[kSlotNameBytes / sizeof(WCHAR)];
    if (!vqLib_GetUsrDefPap_DefaultName((WORD)(id - DDM_USERPAPER_NAME), name, (int)(sizeof name / sizeof name[0])))
        return 0;
    return TextDefault(op, block, name, kSlotNameBytes);
}

// ---------------------------------------------------------------- after a merge
namespace {

constexpr DWORD kPaperFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME;
constexpr DWORD kResolutionFields = DM_PRINTQUALITY | DM_YRESOLUTION;

// An application's DEVMODE is only read; the settings access takes records
// that are not const.
DEVMODEW* Readable(const DEVMODEW* dm) { return const_cast<DEVMODEW*>(dm); }
TRVDEVMODE* Record(const DEVMODEW* dm) { return reinterpret_cast<TRVDEVMODE*>(Readable(dm)); }

int local_CheckAndModifyDefaultSource(TRVDEVMODE* dm) {
    LONG source = 0, bin = 0;
    if (!cdm_GetNumber(DDM_DEFAULTSOURCE, dm, nullptr, &source)) return 0;
    if (source > 0) return 1;
    if (!cdm_GetNumber(DDM_INPUTBIN, dm, nullptr, &bin)) return 0;
    return cdm_SetNumber(DDM_DEFAULTSOURCE, dm, nullptr, bin == CDM_INPUTBIN_BY_SOURCE ? DMBIN_AUTO : DMBIN_FORMSOURCE);
}

int local_CheckAndModifyPaper(CdddHandle* cddd, TRVDEVMODE* target, const DEVMODEW* incoming, PrinterData* pd,
                              HANDLE hPrinter, DWORD incomingFields) {
    CdmPaperFixRequest request = {cddd, target, Readable(incoming), pd, hPrinter, incomingFields};
    return cdmCheckAndModifyPaper(&request);
}

struct ResolutionRequest {
    CdddHandle* cddd;
    TRVDEVMODE* target;
    const DEVMODEW* incoming;
    PrinterData* pd;
    WORD op;
};

int local_CheckAndModifyResolution(const ResolutionRequest* r) {
    if (r->op != CDM_OP_CHECK && r->op != CDM_OP_PUBLIC_CHECK) return 0;
    // Both fields must lie within what the application's DEVMODE declares.
    if (!cdm_DevmodeHolds(r->incoming, DDM_PRINTQUALITY) || !cdm_DevmodeHolds(r->incoming, DDM_YRESOLUTION))
        return 1;
    bool taken = false;
    if (r->op == CDM_OP_CHECK) {
        LONG resolution = 0;
        if (!cdm_GetNumber(DDM_QUALITY_AND_YRES, Record(r->incoming), nullptr, &resolution)) return 0;
        DWORD_PTR value = (DWORD)resolution;
        if (cdddSearchItemData(r->cddd, DDM_QUALITY_AND_YRES, &value)) {
            if (!cdm_SetNumber(DDM_QUALITY_AND_YRES, r->target, r->pd, resolution)) return 0;
            taken = true;
        }
    } else {
        LONG quality = 0;
        if (!cdm_GetNumber(DDM_PRINTQUALITY, Record(r->incoming), nullptr, &quality)) return 0;
        if (quality > 0) {
            if (!cdm_SetNumber(DDM_PRINTQUALITY, r->target, r->pd, quality) ||
                !cdm_SetNumber(DDM_YRESOLUTION, r->target, r->pd, quality))
                return 0;
            taken = true;
        }
    }
    return taken ? cdm_ChangeFields(r->target, kResolutionFields, 0) : 1;
}

int local_AdjustDevmode(CdddHandle* cddd, TRVDEVMODE* target, const DEVMODEW* incoming, PrinterData* pd,
                        HANDLE hPrinter, DWORD acceptedFields, DWORD incomingFields, WORD op) {
    DWORD shared = acceptedFields & incomingFields;
    if (!local_CheckAndModifyDefaultSource(target)) return 0;
    if ((shared & kPaperFields) && !local_CheckAndModifyPaper(cddd, target, incoming, pd, hPrinter, incomingFields))
        return 0;
    ResolutionRequest resolution = {cddd, target, incoming, pd, op};
    if ((shared & kResolutionFields) && !local_CheckAndModifyResolution(&resolution)) return 0;
    return cdmConvertTTOptionAndFontType(target, pd, DDM_TTOPTION) && cdmColorCapabilityTodmColor(target, pd) &&
           cdmApplicationZoomToDmScale(target) && cdmDefaultSourceToInputBin(target, pd) &&
           cdmResolutionToFontThreshold(target, pd) && cdmIcmModeToIcmMethod(target, pd);
}

} // namespace

int cdmAdjustMergedDevmode(CdddHandle* cddd, TRVDEVMODE* target, const DEVMODEW* incoming, PrinterData* pd,
                           HANDLE hPrinter, DWORD acceptedFields, DWORD incomingFields, WORD op) {
    if (!target || !incoming) return 0;
    return local_AdjustDevmode(cddd, target, incoming, pd, hPrinter, acceptedFields, incomingFields, op);
}
