// The handlers' calling form and shared helpers, and the handlers of the
// record identity and of the driver's private items. String and LOGFONT
// defaults are new zeroed global blocks of their field's size, handed to the
// caller of the default query.
#include "cdm_handlers.h"

#include "cddd_handle.h"
#include "dm_buffers.h"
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

} // namespace

const char* cdm_OpName(WORD op) {
    switch (op) {
#define CDM_OP_NAME(name, value) \
    case value: return #name;
        CDM_OP_LIST(CDM_OP_NAME)
#undef CDM_OP_NAME
    }
    return "CDM_OP_?";
}

int cdmSetParamDefaultData(DWORD_PTR value, WORD type, DWORD size, void* block) {
    auto* param = static_cast<CdmDefaultParam*>(block);
    if (!param || !param->value || !param->type || !param->size) return 0;
    *param->value = value;
    *param->type = type;
    *param->size = cdmSetParamSize(&value, type, size);
    return 1;
}

// ---------------------------------------------------------------- shared by the handlers
const CdmCheckParam* cdm_HandlerCheckBlock(WORD op, void* block) {
    return (op == CDM_OP_CHECK || op == CDM_OP_PUBLIC_CHECK) ? static_cast<const CdmCheckParam*>(block) : nullptr;
}

bool cdm_HandlerCheckedValue(WORD op, void* block, WORD type, LONG* value) {
    const CdmCheckParam* param = cdm_HandlerCheckBlock(op, block);
    if (!param || !param->value) return false;
    *value = cdmDmConvertINT(type, param->value);
    return true;
}

int cdm_HandlerDefault(WORD op, void* block, DWORD_PTR value, WORD type) {
    if (op != CDM_OP_DEFAULT) return 0;
    return cdmSetParamDefaultData(value, type, CDM_SIZE_COMPUTE, block);
}

int cdm_HandlerTextDefault(WORD op, void* block, LPCWSTR text, DWORD field) {
    if (op != CDM_OP_DEFAULT || !block) return 0;
    auto* copy = (LPWSTR)GlobalAlloc(GPTR, field);
    if (!copy) return 0;
    if (text) lstrcpynW(copy, text, (int)(field / sizeof(WCHAR)));
    if (cdmSetParamDefaultData((DWORD_PTR)copy, DDMTYPE_STRING, CDM_SIZE_COMPUTE, block)) return 1;
    GlobalFree(copy);
    return 0;
}

int cdm_HandlerOwnedTextDefault(WORD op, void* block, LPWSTR text, DWORD field) {
    if (!text) return 0;
    int r = cdm_HandlerTextDefault(op, block, text, field);
    GlobalFree(text);
    return r;
}

bool cdm_HandlerBetween(LONG v, LONG low, LONG high) { return v >= low && v <= high; }

// ---------------------------------------------------------------- record identity
int cdmDeviceName(CdddHandle*, WORD op, WORD, void* block) {
    if (op != CDM_OP_DEFAULT || !block) return 0;
    LPCWSTR name = static_cast<CdmDefaultParam*>(block)->deviceName;
    return name ? cdm_HandlerTextDefault(op, block, name, kNameField) : 0;
}

int cdmSpecVersion(CdddHandle*, WORD op, WORD, void* block) {
    if (op == CDM_OP_DEFAULT) return cdm_HandlerDefault(op, block, kSpecVersion, DDMTYPE_WORD);
    return cdm_HandlerCheck(op, block, CDM_OP_CHECK, DDMTYPE_WORD, [](LONG v) { return v == kSpecVersion; });
}

int cdmDriverVersion(CdddHandle*, WORD op, WORD, void* block) {
    if (op == CDM_OP_DEFAULT) return cdm_HandlerDefault(op, block, TRV_DRIVER_VERSION, DDMTYPE_WORD);
    return cdm_HandlerCheck(op, block, CDM_OP_CHECK, DDMTYPE_WORD,
                            [](LONG v) { return v == TRV_DRIVER_VERSION; });
}

int cdmDevmodeSize(CdddHandle*, WORD op, WORD, void* block) {
    if (op == CDM_OP_DEFAULT) return cdm_HandlerDefault(op, block, kPublicSize, DDMTYPE_WORD);
    return cdm_HandlerCheck(op, block, CDM_OP_CHECK, DDMTYPE_WORD,
                            [](LONG v) { return v == kPublicSize || v == kWholeSize || v == kShortPublicSize; });
}

int cdmDriverExtra(CdddHandle*, WORD op, WORD, void* block) {
    if (op == CDM_OP_DEFAULT) return cdm_HandlerDefault(op, block, cdm_GetExtraSize(), DDMTYPE_WORD);
    return cdm_HandlerCheck(op, block, CDM_OP_CHECK, DDMTYPE_WORD,
                            [](LONG v) { return v == cdm_GetExtraSize(); });
}

int cdmModelName(CdddHandle* cddd, WORD op, WORD, void* block) {
    if (op == CDM_OP_DEFAULT)
        return cdm_HandlerOwnedTextDefault(op, block, cdddGetModelName(cddd, nullptr), kNameField);
    const CdmCheckParam* param = op == CDM_OP_CHECK ? cdm_HandlerCheckBlock(op, block) : nullptr;
    if (!param) return 0;
    LPWSTR model = cdddGetStoredModelName(cddd, nullptr); // the default stores the name cut to the field
    if (!model) return 0;
    // Within the field: the DEVMODE's text may run to its end.
    int same = cdmCompareBounded(DDMTYPE_STRING, param->value, &model, kNameField) == CDM_COMPARE_EQUAL;
    GlobalFree(model);
    return same;
}

// ---------------------------------------------------------------- stamps and fonts
int cdmStampNameList(CdddHandle*, WORD op, WORD, void* block) {
    return cdm_HandlerTextDefault(op, block, nullptr, kStampListField); // the select list is not built here
}

int cdmFaceName(CdddHandle*, WORD op, WORD, void* block) {
    return cdm_HandlerTextDefault(op, block, nullptr, kNameField);
}

int cdmHeaderLogFont(CdddHandle*, WORD op, WORD, void* block) {
    if (op != CDM_OP_DEFAULT || !block) return 0;
    auto* font = (LOGFONTW*)GlobalAlloc(GPTR, sizeof(LOGFONTW));
    if (!font) return 0;
    local_SetDefaultHeaderLogFont(font);
    if (cdmSetParamDefaultData((DWORD_PTR)font, DDMTYPE_LOGFONT, CDM_SIZE_COMPUTE, block)) return 1;
    GlobalFree(font);
    return 0;
}

int cdmHeaderFaceName(CdddHandle*, WORD op, WORD, void* block) {
    if (op != CDM_OP_DEFAULT) return 0;
    LOGFONTW font;
    local_SetDefaultHeaderLogFont(&font);
    return cdm_HandlerTextDefault(op, block, font.lfFaceName, kNameField);
}
