// The item model's tables as data. Each item table is written as runs of
// consecutive DDM ids sharing one record (most share none: the device
// description decides) and expanded into its rows at compile time; the
// checks below pin every table's row count and that its ids lie in its
// category's range.
#include "cdm_tables.h"

#include "cdm_paper.h"
#include "cdm_public.h"

#include <array>
#include <cstddef>

namespace {

// Checks a value against the value its record fixes: the only valid one.
// The handler of the records that only fix a value.
int local_CheckFixedValue(CdddHandle*, WORD op, WORD id, void* block) {
    // Only the two check operations hand over a CdmCheckParam, so the cast further down depends on
    // this test. A default request, or a null block, gets 0 here.
    if ((op != CDM_OP_CHECK && op != CDM_OP_PUBLIC_CHECK) || !block) return 0;
    // The handler is shared by several records and is not told which one it serves, so it finds
    // its value again through the id. The id passed in must therefore be the item's own.
    const CdmItemRow* row = cdmSerchDmDataFuncTbl(id);
    // Null pFixed marks a record whose handler works out the value itself. There is then nothing
    // to compare with, and the check fails.
    if (!row || !row->pRecord || !row->pRecord->pFixed) return 0;
    const CdmFixedValue& fixed = *row->pRecord->pFixed;
    const auto* param = static_cast<const CdmCheckParam*>(block);
    // Both sides are read at the width of the fixed type. For a WORD only the low two bytes of
    // dwValue count, which works because Windows is little-endian. A null param->value compares as
    // unusable, not as equal.
    return cdmCompare(fixed.wType, param->value, &fixed.dwValue) == CDM_COMPARE_EQUAL;
}

// ---------------------------------------------------------------- fixed values
constexpr CdmFixedValue SetDataDmStructVersion = {CDM_FIXED_HOLDS_VALUE, DDMTYPE_WORD, CDM_SIZE_COMPUTE,
                                                  TRV_STRUCT_VERSION, 0};
constexpr CdmFixedValue SetDataDocPropType = {CDM_FIXED_HOLDS_VALUE, DDMTYPE_BYTE, CDM_SIZE_COMPUTE, 0, 0};
// Held and compared as a WORD, so the record size has to fit in 16 bits for this check to tell
// sizes apart.
constexpr CdmFixedValue SetDataPrinterDataSize = {CDM_FIXED_HOLDS_VALUE, DDMTYPE_WORD, CDM_SIZE_COMPUTE,
                                                  PRINTERDATA_SIZE, 0};

// ---------------------------------------------------------------- item records
constexpr DWORD kAll = CDM_OP_ALL;
constexpr DWORD kChecks = CDM_OP_CHECK | CDM_OP_PUBLIC_CHECK; // the default is the DDD's
// With this mask cdmIsLocalFuncSupported answers 0 for the default and for the plain check, and
// the handler is used for an application's DEVMODE only.
constexpr DWORD kPublicCheck = CDM_OP_PUBLIC_CHECK;           // the default and the check are the DDD's

constexpr CdmItemRecord DeviceName = {nullptr, cdmDeviceName, kAll, 0};
constexpr CdmItemRecord SpecVersion = {nullptr, cdmSpecVersion, kAll, 0};
// Shared by items 3, 257, 1793 and 8204: a change to the value, handler or mask here reaches the
// public, private, non-device and printer-data versions together.
constexpr CdmItemRecord DmStructVersion = {&SetDataDmStructVersion, local_CheckFixedValue, kAll, 0};
constexpr CdmItemRecord DevmodeSize = {nullptr, cdmDevmodeSize, kAll, 0};
constexpr CdmItemRecord DriverExtra = {nullptr, cdmDriverExtra, kAll, 0};
constexpr CdmItemRecord Fields = {nullptr, cdmFields, kAll, 0};
constexpr CdmItemRecord Orientation = {nullptr, cdmOrientation, kChecks, 0};
constexpr CdmItemRecord PaperLength = {nullptr, cdmPaperLength, kAll, 0};
constexpr CdmItemRecord PaperWidth = {nullptr, cdmPaperWidth, kAll, 0};
constexpr CdmItemRecord Scale = {nullptr, cdmScale, kChecks, 0};
constexpr CdmItemRecord Copies = {nullptr, cdmCopies, kAll, 0};
constexpr CdmItemRecord DefaultSource = {nullptr, cdmDefaultSource, kPublicCheck, 0};
constexpr CdmItemRecord Color = {nullptr, cdmColor, kAll, 0};
constexpr CdmItemRecord Duplex = {nullptr, cdmDuplex, kPublicCheck, 0};
constexpr CdmItemRecord TTOption = {nullptr, cdmTTOption, kChecks, 0};
constexpr CdmItemRecord Collate = {nullptr, cdmCollate, kChecks, 0};
constexpr CdmItemRecord FormName = {nullptr, cdmFormName, kAll, 0};
constexpr CdmItemRecord IcmMethod = {nullptr, cdmIcmMethod, kAll, 0};
constexpr CdmItemRecord IcmIntent = {nullptr, cdmIcmIntent, kChecks, 0};
// Media and dither type: mask 0, so the default and the check are the
// DDD's; only the public check (which ignores the mask) reaches the handler.
constexpr CdmItemRecord MediaType = {nullptr, cdmMediaType, 0, 0};
// Same handler and mask as the media type, but a record of its own, so either item can be changed
// without touching the other.
constexpr CdmItemRecord DitherType = {nullptr, cdmMediaType, 0, 0};
// Serves both 258 in the DEVMODE and 8203 in the printer data; the handler receives the id and can
// tell them apart.
constexpr CdmItemRecord DriverVersion = {nullptr, cdmDriverVersion, kAll, 0};
constexpr CdmItemRecord ModelName = {nullptr, cdmModelName, kAll, 0};
constexpr CdmItemRecord StampNameList = {nullptr, cdmStampNameList, kAll, 0};
constexpr CdmItemRecord StampFaceName = {nullptr, cdmFaceName, kAll, 0};
constexpr CdmItemRecord HeaderLogFont = {nullptr, cdmHeaderLogFont, kAll, 0};
constexpr CdmItemRecord HeaderFaceName = {nullptr, cdmHeaderFaceName, kAll, 0};
// Mask 0: its fixed value is never used; items 439 and 463 take the DDD's
// default.
constexpr CdmItemRecord DocPropType = {&SetDataDocPropType, local_CheckFixedValue, 0, 0};
constexpr CdmItemRecord PrinterDataSize = {&SetDataPrinterDataSize, local_CheckFixedValue, kAll, 0};
// This record and the next two each cover twenty consecutive ids (5889-5908, 5909-5928 and
// 5929-5948). The id given to the handler is the only thing that says which of the twenty is
// meant.
constexpr CdmItemRecord DefineWidth = {nullptr, cdmDefineWidth, kAll, 0};
constexpr CdmItemRecord DefineLength = {nullptr, cdmDefineLength, kAll, 0};
constexpr CdmItemRecord DefineName = {nullptr, cdmDefineName, kAll, 0};

// ---------------------------------------------------------------- runs
struct ItemRun {
    // A single item is written with first equal to last. Last must not be below first, or Count
    // would wrap round to a large WORD.
    WORD first, last; // DDM ids, inclusive
    // Null leaves every operation of the run to the device description, yet the ids still get
    // rows, so a lookup finds them.
    const CdmItemRecord* record;
    // Both ends count: 260-288 gives 288 - 260 + 1 = 29. The cast undoes the promotion to int.
    constexpr WORD Count() const { return (WORD)(last - first + 1); }
};

// Taking the array by reference keeps its length N known, and being constexpr lets the sum serve
// as a template argument. For kPrivate1Runs it is 1 + 1 + 1 + 29 + 7 + 1 + 5 = 45.
template <size_t N> constexpr size_t RunRows(const ItemRun (&runs)[N]) {
    size_t n = 0;
    for (const ItemRun& r : runs) n += r.Count();
    return n;
}

// Rows must be the RunRows of the same runs. Too small a number makes the constant evaluation
// write past the array and stops the build; too large a number leaves rows with id 0 at the end,
// which InRange rejects.
template <size_t Rows, size_t N> constexpr std::array<CdmItemRow, Rows> Expand(const ItemRun (&runs)[N]) {
    std::array<CdmItemRow, Rows> rows{};
    // One index runs on across all runs, so rows keep the order in which the runs are written, not
    // the order of their ids.
    size_t i = 0;
    for (const ItemRun& r : runs)
        for (WORD k = 0; k < r.Count(); ++k) rows[i++] = CdmItemRow{(WORD)(r.first + k), r.record};
    return rows;
}

// Every id of the table lies in [first, last] and the ids are distinct.
template <size_t N> constexpr bool InRange(const std::array<CdmItemRow, N>& t, WORD first, WORD last) {
    // Compares every pair of rows, a quadratic cost paid only by the compiler, since the
    // static_asserts are its only callers. Rows need not be sorted.
    for (size_t i = 0; i < N; ++i) {
        if (t[i].wDdmId < first || t[i].wDdmId > last) return false;
        // A repeated id would be a silent mistake otherwise: the lookup returns the first match,
        // so the second row's record would never be used.
        for (size_t j = i + 1; j < N; ++j)
            if (t[i].wDdmId == t[j].wDdmId) return false;
    }
    return true;
}

// Private part, 257-464. Items without a row (304, 309, 310, 312-319, 329,
// 362-372, 442) get no default from the model.
constexpr ItemRun kPrivate1Runs[] = {
    {257, 257, &DmStructVersion}, {258, 258, &DriverVersion}, {259, 259, &ModelName},
    {260, 288, nullptr},          {291, 297, nullptr},        {298, 298, &StampNameList},
    {299, 303, nullptr},
};
// 337 and 347 have no row either. A lookup of such an id finds the range 304-351 but no row, and
// returns NULL.
constexpr ItemRun kPrivate2Runs[] = {
    {305, 305, &StampFaceName}, {306, 308, nullptr}, {311, 311, nullptr}, {320, 328, nullptr},
    {330, 336, nullptr},        {338, 346, nullptr}, {348, 351, nullptr},
};
// 378 is left out as well, between the last two runs.
constexpr ItemRun kPrivate3Runs[] = {
    {352, 356, nullptr}, {357, 357, &HeaderLogFont}, {358, 358, &HeaderFaceName},
    {359, 361, nullptr}, {373, 377, nullptr},        {379, 399, nullptr},
};
// 415-434 have no row, though they lie within the category's range.
constexpr ItemRun kPrivate4Runs[] = {
    {400, 414, nullptr}, {435, 438, nullptr}, {439, 439, &DocPropType}, {440, 441, nullptr}, {443, 447, nullptr},
};
constexpr ItemRun kPrivate5Runs[] = {
    {448, 462, nullptr},
    {463, 463, &DocPropType},
    {464, 464, nullptr},
};
// DEVMODE bit items and the non-device data.
constexpr ItemRun kBitFlagRuns[] = {{1281, 1376, nullptr}};
constexpr ItemRun kNonDevRuns[] = {{1793, 1793, &DmStructVersion}, {1794, 1861, nullptr}};
// Printer data. 5633-5654 and 6190-6219 have no row.
constexpr ItemRun kPdOptionRuns[] = {{4097, 4128, nullptr}, {4353, 4358, nullptr}};
constexpr ItemRun kPdBitFlagRuns[] = {{4609, 4640, nullptr}};
// The gaps are 5122, 5124, 5128, 5133, 5139, 5140 and 5151, which leaves 58 rows for the 65 ids of
// the range.
constexpr ItemRun kPdInitRuns[] = {
    {5121, 5121, nullptr}, {5123, 5123, nullptr}, {5125, 5127, nullptr}, {5129, 5132, nullptr},
    {5134, 5138, nullptr}, {5141, 5150, nullptr}, {5152, 5185, nullptr},
};
// In the order of the catalogue's table (8201-8207, 6145-6189, 6401-6410,
// 5889-5948, 8208-8211).
constexpr ItemRun kPdOtherRuns[] = {
    {8201, 8201, nullptr},      {8202, 8202, &PrinterDataSize}, {8203, 8203, &DriverVersion},
    {8204, 8204, &DmStructVersion}, {8205, 8207, nullptr},      {6145, 6189, nullptr},
    {6401, 6410, nullptr},      {5889, 5908, &DefineWidth},     {5909, 5928, &DefineLength},
    {5929, 5948, &DefineName},  {8208, 8211, nullptr},
};
// Public DEVMODE items. 20 and 21 (print quality and Y resolution alone) have
// no row: item 14 stands for both.
constexpr ItemRun kPublicRuns[] = {
    {1, 1, &DeviceName},     {2, 2, &SpecVersion},    {3, 3, &DmStructVersion}, {4, 4, &DevmodeSize},
    {5, 5, &DriverExtra},    {6, 6, &Fields},         {7, 7, &Orientation},     {8, 8, nullptr},
    {9, 9, &PaperLength},    {10, 10, &PaperWidth},   {11, 11, &Scale},         {12, 12, &Copies},
    {13, 13, &DefaultSource}, {14, 14, nullptr},      {15, 15, &Color},         {16, 16, &Duplex},
    {17, 17, &TTOption},     {18, 18, &Collate},      {19, 19, &FormName},      {22, 22, &IcmMethod},
    {23, 23, &IcmIntent},    {24, 24, &MediaType},    {25, 25, &DitherType},
};

// Each run list is named twice, once to size the array and once to fill it; both must be the same
// list. The arrays have static storage, so cdmFuncTbl can keep pointers into them.
constexpr auto CdmDmDataFuncDevmodePrivate_1 = Expand<RunRows(kPrivate1Runs)>(kPrivate1Runs);
constexpr auto CdmDmDataFuncDevmodePrivate_2 = Expand<RunRows(kPrivate2Runs)>(kPrivate2Runs);
constexpr auto CdmDmDataFuncDevmodePrivate_3 = Expand<RunRows(kPrivate3Runs)>(kPrivate3Runs);
constexpr auto CdmDmDataFuncDevmodePrivate_4 = Expand<RunRows(kPrivate4Runs)>(kPrivate4Runs);
constexpr auto CdmDmDataFuncDevmodePrivate_5 = Expand<RunRows(kPrivate5Runs)>(kPrivate5Runs);
constexpr auto CdmDmDataFuncDevmodeBitFlag = Expand<RunRows(kBitFlagRuns)>(kBitFlagRuns);
constexpr auto CdmDmDataFuncDevmodeNonDevDat = Expand<RunRows(kNonDevRuns)>(kNonDevRuns);
constexpr auto CdmDmDataFuncPrinterDataOption = Expand<RunRows(kPdOptionRuns)>(kPdOptionRuns);
constexpr auto CdmDmDataFuncPrinterDataBitFlag = Expand<RunRows(kPdBitFlagRuns)>(kPdBitFlagRuns);
constexpr auto CdmDmDataFuncPrinterDataInit = Expand<RunRows(kPdInitRuns)>(kPdInitRuns);
constexpr auto CdmDmDataFuncPrinterDataOther = Expand<RunRows(kPdOtherRuns)>(kPdOtherRuns);
constexpr auto CdmDmDataFuncDevmodePublic = Expand<RunRows(kPublicRuns)>(kPublicRuns);

// Rows per table: 600 in all.
static_assert(CdmDmDataFuncDevmodePrivate_1.size() == 45 && InRange(CdmDmDataFuncDevmodePrivate_1, 257, 303),
              "CdmDmDataFuncDevmodePrivate_1");
// When an item is added or dropped, the count here has to change with its run: 1 + 3 + 1 + 9 + 7 +
// 9 + 4 = 34.
static_assert(CdmDmDataFuncDevmodePrivate_2.size() == 34 && InRange(CdmDmDataFuncDevmodePrivate_2, 304, 351),
              "CdmDmDataFuncDevmodePrivate_2");
static_assert(CdmDmDataFuncDevmodePrivate_3.size() == 36 && InRange(CdmDmDataFuncDevmodePrivate_3, 352, 399),
              "CdmDmDataFuncDevmodePrivate_3");
static_assert(CdmDmDataFuncDevmodePrivate_4.size() == 27 && InRange(CdmDmDataFuncDevmodePrivate_4, 400, 447),
              "CdmDmDataFuncDevmodePrivate_4");
static_assert(CdmDmDataFuncDevmodePrivate_5.size() == 17 && InRange(CdmDmDataFuncDevmodePrivate_5, 448, 464),
              "CdmDmDataFuncDevmodePrivate_5");
static_assert(CdmDmDataFuncDevmodeBitFlag.size() == 96 && InRange(CdmDmDataFuncDevmodeBitFlag, 1281, 1376),
              "CdmDmDataFuncDevmodeBitFlag");
static_assert(CdmDmDataFuncDevmodeNonDevDat.size() == 69 && InRange(CdmDmDataFuncDevmodeNonDevDat, 1793, 1861),
              "CdmDmDataFuncDevmodeNonDevDat");
static_assert(CdmDmDataFuncPrinterDataOption.size() == 38 && InRange(CdmDmDataFuncPrinterDataOption, 4097, 4358),
              "CdmDmDataFuncPrinterDataOption");
static_assert(CdmDmDataFuncPrinterDataBitFlag.size() == 32 && InRange(CdmDmDataFuncPrinterDataBitFlag, 4609, 4640),
              "CdmDmDataFuncPrinterDataBitFlag");
static_assert(CdmDmDataFuncPrinterDataInit.size() == 58 && InRange(CdmDmDataFuncPrinterDataInit, 5121, 5185),
              "CdmDmDataFuncPrinterDataInit");
// The range is wide because the table joins several separate blocks of ids; the check proves only
// that they lie inside it, not that the range is filled.
static_assert(CdmDmDataFuncPrinterDataOther.size() == 126 && InRange(CdmDmDataFuncPrinterDataOther, 5633, 8211),
              "CdmDmDataFuncPrinterDataOther");
// 25 ids less 20 and 21 make 23 rows.
static_assert(CdmDmDataFuncDevmodePublic.size() == 23 && InRange(CdmDmDataFuncDevmodePublic, 1, 25),
              "CdmDmDataFuncDevmodePublic");

// Scans up to the end row, which must stay last or the loop would run off the table. Asking for
// CDM_CAT_END itself gives nullptr.
const CdmCategoryRow* CategoryRow(DWORD category) {
    for (const CdmCategoryRow* r = cdmFuncTbl; r->dwCategory != CDM_CAT_END; ++r)
        if (r->dwCategory == category) return r;
    return nullptr;
}

} // namespace

// Ranges in the order of the catalogue's range index: the public range last.
const CdmCategoryIndexRow cdmDmDataIdIndex[CDM_CATEGORY_COUNT + 1] = {
    {CDM_CAT_PRIVATE1, 257, 303},   {CDM_CAT_PRIVATE2, 304, 351},  {CDM_CAT_PRIVATE3, 352, 399},
    {CDM_CAT_PRIVATE4, 400, 447},   {CDM_CAT_PRIVATE5, 448, 464},  {CDM_CAT_BITFLAG, 1281, 1376},
    {CDM_CAT_NONDEV, 1793, 1861},   {CDM_CAT_PD_OPTION, 4097, 4358}, {CDM_CAT_PD_BITFLAG, 4609, 4640},
    {CDM_CAT_PD_INIT, 5121, 5185},  {CDM_CAT_PD_OTHER, 5633, 8211}, {CDM_CAT_PUBLIC, 1, 25},
    {CDM_CAT_END, 0, 0},
};

// Takes pointer and row count from the same array, so the two cannot drift apart. The count is
// narrowed to a WORD; the largest table has 126 rows.
#define CDM_CATEGORY_ROW(category, table, kind) {category, table.data(), (WORD)table.size(), kind}
// Rows follow the id index, not the category numbers: the first row is CDM_CAT_PRIVATE1, which is
// 5. Do not use a category as a subscript; look it up by value through CategoryRow.
const CdmCategoryRow cdmFuncTbl[CDM_CATEGORY_COUNT + 1] = {
    CDM_CATEGORY_ROW(CDM_CAT_PRIVATE1, CdmDmDataFuncDevmodePrivate_1, CDM_KIND_DEVMODE),
    CDM_CATEGORY_ROW(CDM_CAT_PRIVATE2, CdmDmDataFuncDevmodePrivate_2, CDM_KIND_DEVMODE),
    CDM_CATEGORY_ROW(CDM_CAT_PRIVATE3, CdmDmDataFuncDevmodePrivate_3, CDM_KIND_DEVMODE),
    CDM_CATEGORY_ROW(CDM_CAT_PRIVATE4, CdmDmDataFuncDevmodePrivate_4, CDM_KIND_DEVMODE),
    CDM_CATEGORY_ROW(CDM_CAT_PRIVATE5, CdmDmDataFuncDevmodePrivate_5, CDM_KIND_DEVMODE),
    CDM_CATEGORY_ROW(CDM_CAT_BITFLAG, CdmDmDataFuncDevmodeBitFlag, CDM_KIND_DEVMODE),
    CDM_CATEGORY_ROW(CDM_CAT_NONDEV, CdmDmDataFuncDevmodeNonDevDat, CDM_KIND_NONDEV),
    CDM_CATEGORY_ROW(CDM_CAT_PD_OPTION, CdmDmDataFuncPrinterDataOption, CDM_KIND_PRINTERDATA),
    CDM_CATEGORY_ROW(CDM_CAT_PD_BITFLAG, CdmDmDataFuncPrinterDataBitFlag, CDM_KIND_PRINTERDATA),
    CDM_CATEGORY_ROW(CDM_CAT_PD_INIT, CdmDmDataFuncPrinterDataInit, CDM_KIND_PRINTERDATA),
    CDM_CATEGORY_ROW(CDM_CAT_PD_OTHER, CdmDmDataFuncPrinterDataOther, CDM_KIND_PRINTERDATA),
    CDM_CATEGORY_ROW(CDM_CAT_PUBLIC, CdmDmDataFuncDevmodePublic, CDM_KIND_DEVMODE),
    {CDM_CAT_END, nullptr, 0, 0},
};
#undef CDM_CATEGORY_ROW

// Goes from id to range, from range to category, and from category to item table. Id 292 falls in
// 257-303 and yields a row with a null record; id 310 falls in 304-351 but yields NULL. Callers
// must keep these two results apart. The row returned is static data and is not to be freed.
const CdmItemRow* cdmSerchDmDataFuncTbl(WORD id) {
    for (const CdmCategoryIndexRow* r = cdmDmDataIdIndex; r->dwCategory != CDM_CAT_END; ++r) {
        if (id < r->wFirstId || id > r->wLastId) continue;
        const CdmCategoryRow* category = CategoryRow(r->dwCategory);
        // Covers a category that has a range in the index but no row in cdmFuncTbl; the two tables
        // have to be extended together.
        if (!category) return nullptr;
        for (WORD i = 0; i < category->wCount; ++i)
            if (category->pItems[i].wDdmId == id) return &category->pItems[i];
        return nullptr; // only the first range holding the id is searched
    }
    // Reached by ids between the ranges, such as 500, which lies after 464 and before 1281.
    return nullptr;
}

int cdmGetDmDataFuncTbl(DWORD category, const CdmItemRow** table, WORD* count, WORD* kind) {
    const CdmCategoryRow* r = CategoryRow(category);
    // On failure the outputs are left as they were, so a caller must test the result before using
    // them.
    if (!r) return 0;
    if (table) *table = r->pItems;
    if (count) *count = r->wCount;
    if (kind) *kind = r->wKind;
    return 1;
}

// Accepts the result of a failed lookup directly: a null row, a null record and a mask without the
// bit all give 0. For item 16, whose mask is kPublicCheck, CDM_OP_CHECK gives 0 and
// CDM_OP_PUBLIC_CHECK gives 1.
int cdmIsLocalFuncSupported(const CdmItemRow* row, WORD op) {
    return row && row->pRecord && (row->pRecord->dwOpMask & op) != 0;
}
