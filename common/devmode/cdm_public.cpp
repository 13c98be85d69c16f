// The public DEVMODE fields: their handlers, the fields of each Windows
// family, and the settings kept in step with them, each read and written by
// DDM id through the settings access.
#include "cdm_public.h"

#include "cddd_handle.h"
#include "cdm_values.h"
#include "ddm_access.h"
#include "ddm_ids.h"
#include "osver.h"

namespace {

// The colour matching that asks the system for colour management.
constexpr LONG kMatchingBySystem = 3;
// The font kind of TrueType fonts sent as TrueType.
constexpr LONG kFontKindTrueType = 1;
// Written by cdmConvertTTOptionAndFontType when the TrueType option is not DMTT_BITMAP and the
// stored kind is not 0.
constexpr LONG kFontKindSubstitute = 2;
// 600 x 600 dpi: print quality in the high word, Y resolution in the low.
constexpr DWORD kThresholdResolution = 0x02580258;

// The colour adjustments: adjustment k (0-2) of group g (0 all objects,
// 1-3 the object groups) is DDM_COLORADJ_FIRST + 4 k + g.
constexpr WORD kAdjustments = 3;
// Ids advance by four per adjustment: group 0 first, then groups 1-3. The last one used is
// adjustment 2, group 3, at DDM_COLORADJ_FIRST + 11.
constexpr WORD kGroupsPerAdjustment = 4;
// Bits 0-2 stand for object groups 1-3: 1 + 2 + 4 = 7.
constexpr DWORD kAllGroups = 7;

// The return value says whether the item could be read, not whether it is set; the answer is in
// *set, left untouched on failure. Only the value 1 counts as set, so a 2 reads as clear.
bool IsSet(WORD id, TRVDEVMODE* dm, PrinterData* pd, bool* set) {
    LONG v = 0;
    if (!cdm_GetNumber(id, dm, pd, &v)) return false;
    *set = v == 1;
    return true;
}

// DM_ bits set while a bit item is 1 and cleared otherwise.
int FieldsFollowBit(TRVDEVMODE* dm, WORD id, DWORD bits) {
    bool set = false;
    // No printer data is passed, so the item must be readable through the DEVMODE alone. A failed
    // read leaves the field bits as they were.
    if (!IsSet(id, dm, nullptr, &set)) return 0;
    // cdm_ChangeFields takes the bits to add first and the bits to remove second.
    return set ? cdm_ChangeFields(dm, bits, 0) : cdm_ChangeFields(dm, 0, bits);
}

// The Windows family of an osVer code; -1 for any other.
int FamilyOf(WORD os) {
    // The result indexes wMask in cdmFieldTypeTbl, so the CDM_FAMILY_ values must follow the
    // column order there, and a caller has to rule out -1 before using it.
    switch (os) {
    case OSVER_WIN95: return CDM_FAMILY_WIN95;
    case OSVER_WIN98: return CDM_FAMILY_WIN98;
    case OSVER_NT4: return CDM_FAMILY_NT4;
    case OSVER_WIN2000: return CDM_FAMILY_WIN2000;
    default: return -1;
    }
}

// Colour-management values: on Windows 95 and NT 4 anything goes,
// elsewhere 1 to 4.
bool IcmValueValid(LONG v) {
    WORD os = 0;
    // When the system cannot be determined, the value still has to pass the 1 to 4 range below.
    if (osVer_GetOS(&os) == 1 && (os == OSVER_WIN95 || os == OSVER_NT4)) return true;
    return cdm_HandlerBetween(v, 1, 4);
}

// Another item's default as a number, asked through the default block; a
// block without the query's callback knows none.
bool OtherDefault(CdddHandle* cddd, const CdmDefaultParam* param, WORD id, LONG* value) {
    return param->numberDefault && param->numberDefault(cddd, id, value);
}

} // namespace

// ---------------------------------------------------------------- DEVMODE fields
// Rows by DM_ bit. Masks per family: Windows 95, 98 and Me, NT 4, 2000 and
// later.
const CdmFieldType cdmFieldTypeTbl[16 + 1] = {
    {DM_ORIENTATION, 7, {3, 3, 3, 3}, 0},
    {DM_PAPERSIZE, 8, {3, 3, 3, 3}, 0},
    {DM_SCALE, 11, {3, 3, 3, 3}, 0},
    {DM_COPIES, 12, {3, 3, 3, 3}, 0},
    {DM_DEFAULTSOURCE, 13, {3, 3, 3, 3}, 0},
    {DM_PRINTQUALITY, 20, {3, 3, 3, 3}, 0},
    {DM_COLOR, 15, {3, 3, 3, 3}, 0},
    {DM_DUPLEX, 16, {3, 3, 3, 3}, 0},
    {DM_YRESOLUTION, 21, {3, 3, 3, 3}, 0},
    {DM_TTOPTION, 17, {3, 3, 3, 3}, 0},
    {DM_COLLATE, 18, {3, 3, 3, 3}, 0},
    {DM_FORMNAME, 19, {0, 0, 3, 3}, 0}, // the 9x families have no form names
    // The colour-management fields: only with ICM available.
    {DM_ICMMETHOD, 22, {7, 7, 7, 7}, 0},
    {DM_ICMINTENT, 23, {7, 7, 7, 7}, 0},
    {DM_MEDIATYPE, 24, {7, 7, 7, 7}, 0},
    {DM_DITHERTYPE, 25, {7, 7, 7, 7}, 0},
    {0, 0, {0, 0, 0, 0}, 0},
};

// Collects the DM_ bits of the rows whose mask for the running Windows family shares a bit with
// `mask`. DM_FORMNAME, for example, has mask 0 on Windows 95 and 98 and so is left out there
// whatever is asked. *fields is written only on success.
int cdmGetFields(CdddHandle* cddd, DWORD* fields, WORD mask) {
    if (!fields) return 0;
    WORD os = 0;
    if (osVer_GetOS(&os) != 1) return 0;
    int family = FamilyOf(os);
    // An unknown family would index wMask at -1.
    if (family < 0) return 0;
    DWORD icmValue = 0;
    int icm = osVer_IsAvaliableICM(&icmValue);
    // A negative answer fails the whole call, while 0 merely drops the colour-management rows.
    if (icm < 0) return 0;
    int icmVersion = cdddGetICMVersion(cddd);
    // Both sides must support colour management: the system, and the device description with a
    // version other than 0 or -1.
    bool withIcm = icm == 1 && icmVersion != 0 && icmVersion != -1;
    DWORD result = 0;
    // The row with dwField 0 ends the table, so new rows must go before it.
    for (const CdmFieldType* row = cdmFieldTypeTbl; row->dwField; ++row) {
        WORD m = row->wMask[family];
        if (!(m & mask)) continue;
        if ((m & CDM_FIELD_NEEDS_ICM) && !withIcm) continue;
        result |= row->dwField;
    }
    *fields = result;
    return 1;
}

// ---------------------------------------------------------------- item handlers
int cdmFields(CdddHandle* cddd, WORD op, WORD, void* block) {
    DWORD fields = 0;
    // The operation is tested first, so the system and the description are queried only for a
    // default. The value depends on both and cannot be a constant.
    if (op != CDM_OP_DEFAULT || !cdmGetFields(cddd, &fields, CDM_FIELD_DEFAULT)) return 0;
    return cdm_HandlerDefault(op, block, fields, DDMTYPE_DWORD);
}

int cdmOrientation(CdddHandle*, WORD op, WORD, void* block) {
    // The third argument is the set of operations this check answers, joined as bits.
    return cdm_HandlerCheck(op, block, CDM_OP_CHECK | CDM_OP_PUBLIC_CHECK, DDMTYPE_SHORT,
                            [](LONG v) { return v == DMORIENT_PORTRAIT || v == DMORIENT_LANDSCAPE; });
}

int cdmScale(CdddHandle*, WORD op, WORD, void* block) {
    // Only the lower bound is checked: 1 passes, 0 and negative values do not.
    return cdm_HandlerCheck(op, block, CDM_OP_CHECK | CDM_OP_PUBLIC_CHECK, DDMTYPE_SHORT,
                            [](LONG v) { return v > 0; });
}

// The two checks differ in strictness: CDM_OP_CHECK holds the count to the device's maximum,
// CDM_OP_PUBLIC_CHECK only asks for a positive one. With a maximum of 99, 150 copies pass the
// public check and fail the other.
int cdmCopies(CdddHandle* cddd, WORD op, WORD, void* block) {
    switch (op) {
    case CDM_OP_DEFAULT: return cdm_HandlerDefault(op, block, 1, DDMTYPE_SHORT);
    case CDM_OP_CHECK: {
        LONG most = cdddGetMaxCopies(cddd);
        return cdm_HandlerCheck(op, block, op, DDMTYPE_SHORT,
                                [most](LONG v) { return cdm_HandlerBetween(v, 1, most); });
    }
    case CDM_OP_PUBLIC_CHECK: return cdm_HandlerCheck(op, block, op, DDMTYPE_SHORT, [](LONG v) { return v > 0; });
    default: return 0; // the select list is not built here
    }
}

int cdmDefaultSource(CdddHandle*, WORD op, WORD, void* block) {
    // Only the public check is answered; the source is not compared with the bins of the device.
    return cdm_HandlerCheck(op, block, CDM_OP_PUBLIC_CHECK, DDMTYPE_SHORT, [](LONG v) { return v > 0; });
}

int cdmColor(CdddHandle* cddd, WORD op, WORD, void* block) {
    if (op == CDM_OP_DEFAULT) {
        // Black and white only when both the colour mode and the colour
        // capability default to 1; a missing default counts as not 1.
        const auto* param = static_cast<const CdmDefaultParam*>(block);
        LONG mode = 0, capability = 0;
        // The capability is asked for only once the mode is known to be 1. The rule matches
        // cdmGetColorFromColorCapability, which applies it to stored values; change both together,
        // or the default and the synchronised colour will disagree.
        bool mono = param && OtherDefault(cddd, param, DDM_COLORMODE, &mode) && mode == 1 &&
                    OtherDefault(cddd, param, DDM_COLOR_CAPABILITY, &capability) && capability == 1;
        return cdm_HandlerDefault(op, block, mono ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR, DDMTYPE_SHORT);
    }
    return cdm_HandlerCheck(op, block, CDM_OP_CHECK | CDM_OP_PUBLIC_CHECK, DDMTYPE_SHORT,
                            [](LONG v) { return v == DMCOLOR_MONOCHROME || v == DMCOLOR_COLOR; });
}

int cdmDuplex(CdddHandle*, WORD op, WORD, void* block) {
    // The constants run from 1 (simplex) through 2 (vertical) to 3 (horizontal), so a range check
    // covers them.
    return cdm_HandlerCheck(op, block, CDM_OP_PUBLIC_CHECK, DDMTYPE_SHORT,
                            [](LONG v) { return cdm_HandlerBetween(v, DMDUP_SIMPLEX, DMDUP_HORIZONTAL); });
}

int cdmTTOption(CdddHandle*, WORD op, WORD, void* block) {
    // The range spans DMTT_BITMAP (1) to DMTT_DOWNLOAD_OUTLINE (4).
    return cdm_HandlerCheck(op, block, CDM_OP_CHECK | CDM_OP_PUBLIC_CHECK, DDMTYPE_SHORT,
                            [](LONG v) { return cdm_HandlerBetween(v, 1, 4); });
}

int cdmCollate(CdddHandle*, WORD op, WORD, void* block) {
    return cdm_HandlerCheck(op, block, CDM_OP_CHECK | CDM_OP_PUBLIC_CHECK, DDMTYPE_SHORT,
                            [](LONG v) { return v == DMCOLLATE_FALSE || v == DMCOLLATE_TRUE; });
}

int cdmIcmMethod(CdddHandle*, WORD op, WORD, void* block) {
    // 1 is DMICMMETHOD_NONE.
    if (op == CDM_OP_DEFAULT) return cdm_HandlerDefault(op, block, 1, DDMTYPE_DWORD);
    // IcmValueValid asks for the Windows version on each check, so the same value, say 300, passes
    // on NT 4 and fails on Windows 2000.
    return cdm_HandlerCheck(op, block, CDM_OP_CHECK | CDM_OP_PUBLIC_CHECK, DDMTYPE_DWORD, IcmValueValid);
}

int cdmIcmIntent(CdddHandle*, WORD op, WORD, void* block) {
    return cdm_HandlerCheck(op, block, CDM_OP_CHECK | CDM_OP_PUBLIC_CHECK, DDMTYPE_DWORD, IcmValueValid);
}

// Any media type passes the public check; the block is not looked at.
int cdmMediaType(CdddHandle*, WORD op, WORD, void*) { return op == CDM_OP_PUBLIC_CHECK ? 1 : 0; }

// ---------------------------------------------------------------- colour
int cdmGetColorFromColorCapability(TRVDEVMODE* dm, PrinterData* pd, SHORT* color) {
    LONG mode = 0, capability = 0;
    // Both items must be readable, or *color stays unchanged. This is stricter than the default in
    // cdmColor, where a missing value just means colour.
    if (!color || !cdm_GetNumber(DDM_COLORMODE, dm, pd, &mode) ||
        !cdm_GetNumber(DDM_COLOR_CAPABILITY, dm, pd, &capability))
        return 0;
    *color = mode == 1 && capability == 1 ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
    return 1;
}

int cdmColorCapabilityTodmColor(TRVDEVMODE* dm, PrinterData* pd) {
    // The steps run in order and stop at the first failure, so DM_COLOR is raised only after the
    // colour has been stored.
    SHORT color = 0;
    return cdmGetColorFromColorCapability(dm, pd, &color) && cdm_SetNumber(DDM_COLOR, dm, pd, color) &&
           cdm_ChangeFields(dm, DM_COLOR, 0);
}

int cdmIcmModeToIcmMethod(TRVDEVMODE* dm, PrinterData* pd) {
    LONG matching = 0;
    if (!cdm_GetNumber(DDM_COLORMATCHING, dm, pd, &matching)) return 0;
    // Every matching value other than 3 becomes DMICMMETHOD_NONE.
    LONG method = matching == kMatchingBySystem ? DMICMMETHOD_SYSTEM : DMICMMETHOD_NONE;
    return cdm_SetNumber(DDM_ICMMETHOD, dm, pd, method) && cdm_ChangeFields(dm, DM_ICMMETHOD, 0);
}

int cdmGetPrinterColor(CdddHandle* cddd) { return cdddGetPrinterColor(cddd); }

// ---------------------------------------------------------------- fonts and resolution
int cdmConvertTTOptionAndFontType(TRVDEVMODE* dm, PrinterData* pd, WORD direction) {
    // `direction` names the item to convert from: DDM_TTOPTION updates the font kind, any other
    // value updates the option. Both items are read first either way, so one unreadable item fails
    // both directions.
    LONG option = 0, kind = 0;
    if (!cdm_GetNumber(DDM_TTOPTION, dm, pd, &option) || !cdm_GetNumber(DDM_FONTSUBST_KIND, dm, pd, &kind))
        return 0;
    if (direction == DDM_TTOPTION) {
        // Besides DMTT_BITMAP, which gives kind 1, the old kind matters: 0 stays 0, while 1 and 2
        // become 2.
        LONG newKind = option == DMTT_BITMAP ? kFontKindTrueType : kind != 0 ? kFontKindSubstitute : 0;
        return cdm_SetNumber(DDM_FONTSUBST_KIND, dm, pd, newKind);
    }
    // Kinds 0 and 2 both give DMTT_SUBDEV, so an option such as DMTT_DOWNLOAD does not survive
    // this direction.
    return cdm_SetNumber(DDM_TTOPTION, dm, pd, kind == kFontKindTrueType ? DMTT_BITMAP : DMTT_SUBDEV);
}

int cdmResolutionToFontThreshold(TRVDEVMODE* dm, PrinterData* pd) {
    LONG resolution = 0;
    if (!cdm_GetNumber(DDM_QUALITY_AND_YRES, dm, pd, &resolution)) return 0;
    // The packed values are compared whole, so the high word decides first: 1200 x 600
    // (0x04B00258) passes, 300 x 1200 (0x012C04B0) does not. The cast keeps a high word with its
    // top bit set from comparing as negative. At or above the threshold the setting is left alone.
    if ((DWORD)resolution >= kThresholdResolution) return 1;
    return cdm_SetNumber(DDM_RESOLUTION_SETTING, dm, pd, 0);
}

// ---------------------------------------------------------------- field bits
int cdmApplicationZoomToDmScale(TRVDEVMODE* dm) { return FieldsFollowBit(dm, DDM_APP_ZOOM, DM_SCALE); }

int cdmEnableDmPaperWidthLength(TRVDEVMODE* dm) {
    // Length and width bits are raised and dropped together.
    return FieldsFollowBit(dm, DDM_PAPER_DIMENSIONS, DM_PAPERLENGTH | DM_PAPERWIDTH);
}

// ---------------------------------------------------------------- input bin and default source
int cdmConvertInputBinAndDefaultSource(TRVDEVMODE* dm, PrinterData* pd, LONG excluded, WORD from, WORD to) {
    // Copies item `from` to item `to` while the two are linked. A return of 1 does not prove a
    // copy: a link of 0 or the value `excluded` also succeeds and leaves `to` unchanged. The field
    // bits are not touched.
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
    // A default source of DMBIN_FORMSOURCE leaves the input bin as it is.
    return cdmConvertInputBinAndDefaultSource(dm, pd, DMBIN_FORMSOURCE, DDM_DEFAULTSOURCE, DDM_INPUTBIN);
}

// ---------------------------------------------------------------- colour adjustments
int cdmAdjustObjectSet(TRVDEVMODE* dm, PrinterData* pd) {
    // Rebuilds the mask of object groups that have a nonzero adjustment. It is stored only at the
    // end, so an unreadable item leaves the old mask in place.
    bool perObject = false;
    if (!IsSet(DDM_PER_OBJECT_COLORADJ, dm, pd, &perObject)) return 0;
    DWORD mask = 0;
    for (WORD k = 0; k < kAdjustments; ++k) {
        WORD first = (WORD)(DDM_COLORADJ_FIRST + kGroupsPerAdjustment * k);
        if (!perObject) {
            LONG v = 0;
            if (!cdm_GetNumber(first, dm, pd, &v)) return 0;
            // Group 0 applies to all objects, so one nonzero adjustment marks all three groups.
            // The loop still reads the remaining adjustments, and an unreadable one fails the
            // call.
            if (v) mask = kAllGroups;
            continue;
        }
        for (WORD g = 1; g < kGroupsPerAdjustment; ++g) {
            LONG v = 0;
            if (!cdm_GetNumber((WORD)(first + g), dm, pd, &v)) return 0;
            // Group g owns bit g - 1, whichever adjustment is nonzero. Group 1 in adjustment 0 and
            // group 3 in adjustment 2 give 1 | 4 = 5.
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

// With index -1 the colour is looked up by selection; any other index is used directly and the
// selection is ignored.
int cdmStampColorGet(DWORD selection, COLORREF* colour, int index) {
    if (!colour) return 0;
    if (index == -1) {
        // Selection 1 becomes index 0, colour 0x0033FF, which as a COLORREF has red in the low
        // byte: red 255, green 51, blue 0. An unknown selection leaves the index at -1.
        for (int i = 0; i < CDM_STAMP_SELECTIONS; ++i)
            if (cdmStampSelectTbl[i] == selection) index = i;
    }
    // Rejects both an unknown selection and selection 8, whose index 7 lies past the colour table.
    if (index < 0 || index >= CDM_STAMP_COLORS) return 0;
    *colour = cdmStampColorTbl[index];
    return 1;
}
