// Settings kept in step with the public DEVMODE fields, each read and
// written by DDM id through the settings access.
#include "cdm_public.h"

#include "cddd_handle.h"
#include "cdm_defaults.h"
#include "cdm_values.h"
#include "ddm_access.h"
#include "ddm_ids.h"
#include "dma_catalog.h"

namespace {

// The colour matching that asks the system for colour management.
constexpr LONG kMatchingBySystem = 3;
// The font kind of TrueType fonts sent as TrueType.
constexpr LONG kFontKindTrueType = 1;
constexpr LONG kFontKindSubstitute = 2;
// 600 x 600 dpi: print quality in the high word, Y resolution in the low.
constexpr DWORD kThresholdResolution = 0x02580258;

// The colour adjustments: adjustment k (0-2) of group g (0 all objects,
// 1-3 the object groups) is DDM_COLORADJ_FIRST + 4 k + g.
constexpr WORD kAdjustments = 3;
constexpr WORD kGroupsPerAdjustment = 4;
constexpr DWORD kAllGroups = 7;

bool IsSet(WORD id, TRVDEVMODE* dm, PrinterData* pd, bool* set) {
    LONG v = 0;
    if (!cdm_GetNumber(id, dm, pd, &v)) return false;
    *set = v == 1;
    return true;
}

// DM_ bits set while a bit item is 1 and cleared otherwise.
int FieldsFollowBit(TRVDEVMODE* dm, WORD id, DWORD bits) {
    bool set = false;
    if (!IsSet(id, dm, nullptr, &set)) return 0;
    return set ? cdm_ChangeFields(dm, bits, 0) : cdm_ChangeFields(dm, 0, bits);
}

} // namespace

// ---------------------------------------------------------------- numbers by id
int cdm_GetNumber(WORD id, TRVDEVMODE* dm, PrinterData* pd, LONG* value) {
    if (!value) return 0;
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR v = 0;
    if (ddm_GetValue(id, dm, pd, &type, &size, &v) != DMA_OK) return 0;
    if (type == DDMTYPE_STRING || type == DDMTYPE_LOGFONT) return 0; // no number
    *value = cdmDmConvertINT(type, &v);
    return 1;
}

int cdm_SetNumber(WORD id, TRVDEVMODE* dm, PrinterData* pd, LONG value) {
    const DMA_ITEM* item = nullptr;
    if (dma_LookupItem(id, nullptr, &item) != DMA_OK) return 0;
    DWORD_PTR v = (DWORD)value;
    return cdm_SetValue(id, dm, pd, CDM_SIZE_COMPUTE, item->wType, &v);
}

int cdm_ChangeFields(TRVDEVMODE* dm, DWORD set, DWORD clear) {
    LONG fields = 0;
    if (!cdm_GetNumber(DDM_FIELDS, dm, nullptr, &fields)) return 0;
    return cdm_SetNumber(DDM_FIELDS, dm, nullptr, (LONG)(((DWORD)fields | set) & ~clear));
}

// ---------------------------------------------------------------- colour
int cdmGetColorFromColorCapability(TRVDEVMODE* dm, PrinterData* pd, SHORT* color) {
    LONG mode = 0, capability = 0;
    if (!color || !cdm_GetNumber(DDM_COLORMODE, dm, pd, &mode) ||
        !cdm_GetNumber(DDM_COLOR_CAPABILITY, dm, pd, &capability))
        return 0;
    *color = mode == 1 && capability == 1 ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
    return 1;
}

int cdmColorCapabilityTodmColor(TRVDEVMODE* dm, PrinterData* pd) {
    SHORT color = 0;
    return cdmGetColorFromColorCapability(dm, pd, &color) && cdm_SetNumber(DDM_COLOR, dm, pd, color) &&
           cdm_ChangeFields(dm, DM_COLOR, 0);
}

int cdmIcmModeToIcmMethod(TRVDEVMODE* dm, PrinterData* pd) {
    LONG matching = 0;
    if (!cdm_GetNumber(DDM_COLORMATCHING, dm, pd, &matching)) return 0;
    LONG method = matching == kMatchingBySystem ? DMICMMETHOD_SYSTEM : DMICMMETHOD_NONE;
    return cdm_SetNumber(DDM_ICMMETHOD, dm, pd, method) && cdm_ChangeFields(dm, DM_ICMMETHOD, 0);
}

int cdmGetPrinterColor(CdddHandle* cddd) { return cdddGetPrinterColor(cddd); }

// ---------------------------------------------------------------- fonts and resolution
int cdmConvertTTOptionAndFontType(TRVDEVMODE* dm, PrinterData* pd, WORD direction) {
    LONG option = 0, kind = 0;
    if (!cdm_GetNumber(DDM_TTOPTION, dm, pd, &option) || !cdm_GetNumber(DDM_FONTSUBST_KIND, dm, pd, &kind))
        return 0;
    if (direction == DDM_TTOPTION) {
        LONG newKind = option == DMTT_BITMAP ? kFontKindTrueType : kind != 0 ? kFontKindSubstitute : 0;
        return cdm_SetNumber(DDM_FONTSUBST_KIND, dm, pd, newKind);
    }
    return cdm_SetNumber(DDM_TTOPTION, dm, pd, kind == kFontKindTrueType ? DMTT_BITMAP : DMTT_SUBDEV);
}

int cdmResolutionToFontThreshold(TRVDEVMODE* dm, PrinterData* pd) {
    LONG resolution = 0;
    if (!cdm_GetNumber(DDM_QUALITY_AND_YRES, dm, pd, &resolution)) return 0;
    if ((DWORD)resolution >= kThresholdResolution) return 1;
    return cdm_SetNumber(DDM_RESOLUTION_SETTING, dm, pd, 0);
}

// ---------------------------------------------------------------- field bits
int cdmApplicationZoomToDmScale(TRVDEVMODE* dm) { return FieldsFollowBit(dm, DDM_APP_ZOOM, DM_SCALE); }

int cdmEnableDmPaperWidthLength(TRVDEVMODE* dm) {
    return FieldsFollowBit(dm, DDM_PAPER_DIMENSIONS, DM_PAPERLENGTH | DM_PAPERWIDTH);
}

// ---------------------------------------------------------------- input bin and default source
int cdmConvertInputBinAndDefaultSource(TRVDEVMODE* dm, PrinterData* pd, LONG excluded, WORD from, WORD to) {
    LONG link = 0, value = 0;
    if (!cdm_GetNumber(DDM_INPUTBIN_LINK, dm, pd, &link)) return 0;
    if (link == 0) return 1;
    if (!cdm_GetNumber(from, dm, pd, &value)) return 0;
    if (value == excluded) return 1;
    return cdm_SetNumber(to, dm, pd, value);
}

int cdmInputBinToDefaultSource(TRVDEVMODE* dm, PrinterData* pd) {
    return cdmConvertInputBinAndDefaultSource(dm, pd, CDM_INPUTBIN_BY_SOURCE, DDM_INPUTBIN, DDM_DEFAULTSOURCE);
}

int cdmDefaultSourceToInputBin(TRVDEVMODE* dm, PrinterData* pd) {
    return cdmConvertInputBinAndDefaultSource(dm, pd, DMBIN_FORMSOURCE, DDM_DEFAULTSOURCE, DDM_INPUTBIN);
}

// ---------------------------------------------------------------- colour adjustments
int cdmAdjustObjectSet(TRVDEVMODE* dm, PrinterData* pd) {
    bool perObject = false;
    if (!IsSet(DDM_PER_OBJECT_COLORADJ, dm, pd, &perObject)) return 0;
    DWORD mask = 0;
    for (WORD k = 0; k < kAdjustments; ++k) {
        WORD first = (WORD)(DDM_COLORADJ_FIRST + kGroupsPerAdjustment * k);
        if (!perObject) {
            LONG v = 0;
            if (!cdm_GetNumber(first, dm, pd, &v)) return 0;
            if (v) mask = kAllGroups;
            continue;
        }
        for (WORD g = 1; g < kGroupsPerAdjustment; ++g) {
            LONG v = 0;
            if (!cdm_GetNumber((WORD)(first + g), dm, pd, &v)) return 0;
            if (v) mask |= 1u << (g - 1);
        }
    }
    return cdm_SetNumber(DDM_COLORADJ_MASK, dm, pd, (LONG)mask);
}

// ---------------------------------------------------------------- stamp colours
const BYTE cdmStampSelectTbl[CDM_STAMP_SELECTIONS] = {1, 2, 3, 4, 5, 6, 7, 8};
// Selections 1-7 in order; selection 8 has no fixed colour.
const COLORREF cdmStampColorTbl[CDM_STAMP_COLORS] = {
    0x0033FF, 0x3399FF, 0x00CCFF, 0x658963, 0xCC6633, 0x93518D, 0x000000,
};

int cdmStampColorGet(DWORD selection, COLORREF* colour, int index) {
    if (!colour) return 0;
    if (index == -1) {
        for (int i = 0; i < CDM_STAMP_SELECTIONS; ++i)
            if (cdmStampSelectTbl[i] == selection) index = i;
    }
    if (index < 0 || index >= CDM_STAMP_COLORS) return 0;
    *colour = cdmStampColorTbl[index];
    return 1;
}
