// The settings item catalogue as data. Each table is written as the regular
// runs it consists of (consecutive ids of one type whose offsets advance by a
// step) and expanded into its rows at compile time, so the rows in memory are
// the fixed 16-byte records, while the source reads as the layout does.
// The checks below pin the counts, the block bounds and the offsets that the
// record headers name; nothing here runs at load time.
#include "dma_catalog.h"

#include <array>
#include <cstddef>

namespace {

// ---------------------------------------------------------------- runs
// A run gives Count() rows; Row(k) is its k-th.
template <class Run, size_t N> constexpr size_t RunRows(const Run (&runs)[N]) {
    // The loop runs during compilation: the result is used as a template argument of Expand, so
    // the table length follows the runs and a new run needs no count changed here.
    size_t n = 0;
    for (const Run& r : runs) n += r.Count();
    // The end row is not part of this count; Expand adds room for it itself.
    return n;
}

// The rows of the runs in order, and the end row (all zero).
template <class Row, size_t Rows, class Run, size_t N>
constexpr std::array<Row, Rows + 1> Expand(const Run (&runs)[N]) {
    // Zeroing the whole array leaves the last element as the end row, which every table walk below
    // depends on: they stop at the first id of 0 and know no length.
    std::array<Row, Rows + 1> rows{};
    // One index runs on across all runs, so the rows keep the order of the source. If Rows were
    // larger than the real count, zero rows would be left before the end; one too small, and the
    // last item would take the place of the end row.
    size_t i = 0;
    for (const Run& r : runs)
        for (DWORD k = 0; k < r.Count(); ++k) rows[i++] = r.Row(k);
    return rows;
}

// One run of consecutive DDM ids sharing a type. For example {374, 375, STR, AS, 930, 258, 258}
// expands to item 374 at offset 930 and item 375 at 930 + 258 = 1188, each with a field of 258
// bytes; the second ends at 1446, where item 376 begins.
struct ItemRun {
    WORD first, last; // DDM ids, inclusive
    // The type in memory and the type handed to callers. {264, 264, B, W, ...} is one stored byte
    // that callers get as a WORD.
    WORD type, presented;
    DWORD offset; // of the first id
    // The step need not equal the width of the field: the two WORDs 5136 and 5137 lie 56 bytes
    // apart, at 1132 and 1188, and the input-bin runs advance by a whole 10-byte record.
    DWORD step;   // offset advance per id; 0: every id at the same offset
    // In bytes, not characters, and 0 for the other types; Sound refuses any other combination.
    DWORD max;    // field size of strings and LOGFONTs
    // Both ends are inclusive, so a single item has first equal to last and counts 1.
    constexpr DWORD Count() const { return last - first + 1; }
    // k is the distance from the first id, starting at 0 in each run. It moves the id and the
    // offset together; type, presented type and field size are the same for the whole run.
    constexpr DMA_ITEM Row(DWORD k) const {
        return DMA_ITEM{(WORD)(first + k), type, presented, 0, offset + step * k, max};
    }
};

// Short names that keep the run lists readable. AS belongs in the presented column only: as a
// stored type it has no width, and Sound would reject the row.
constexpr WORD S = DDMTYPE_SHORT, W = DDMTYPE_WORD, DW = DDMTYPE_DWORD, L = DDMTYPE_LONG, B = DDMTYPE_BYTE,
               BL = DDMTYPE_BOOL, STR = DDMTYPE_STRING, LF = DDMTYPE_LOGFONT, LFF = DDMTYPE_FONTFIELD,
               AS = DDMTYPE_ASSTORED;

// Public DEVMODE fields (block 0).
constexpr ItemRun kPublicRuns[] = {
    {1, 1, STR, AS, 0, 0, 64},   // dmDeviceName
    {2, 5, W, AS, 64, 2, 0},     // dmSpecVersion, dmDriverVersion, dmSize, dmDriverExtra
    {6, 6, DW, AS, 72, 0, 0},    // dmFields
    {7, 13, S, AS, 76, 2, 0},    // dmOrientation ... dmDefaultSource
    {14, 14, DW, AS, 90, 0, 0},  // dmPrintQuality with dmYResolution (read and written as the two)
    {15, 16, S, AS, 92, 2, 0},   // dmColor, dmDuplex
    {17, 18, S, AS, 98, 2, 0},   // dmTTOption, dmCollate
    {19, 19, STR, AS, 102, 0, 64}, // dmFormName
    {20, 20, S, AS, 90, 0, 0},   // dmPrintQuality
    {21, 21, S, AS, 96, 0, 0},   // dmYResolution
    {22, 25, DW, AS, 188, 4, 0}, // dmICMMethod, dmICMIntent, dmMediaType, dmDitherType
};

// Private part (block 0). 260 and 261 are the words of the bit items
// 1281-1344; 297 and 298 one field; 304 and 357 LOGFONTs whose fields follow
// them; 388-391 fill gaps of the first run; 392-403 are byte lanes of the
// DWORDs at 356-368 (several ids at one offset).
constexpr ItemRun kPrivate1Runs[] = {
    {257, 258, W, AS, 220, 2, 0},   {259, 259, STR, AS, 224, 0, 64}, {260, 261, DW, AS, 288, 4, 0},
    {262, 263, W, AS, 296, 2, 0},   {264, 264, B, W, 300, 0, 0},     {265, 266, W, AS, 302, 2, 0},
    {267, 267, B, W, 308, 0, 0},    {268, 269, W, AS, 310, 2, 0},    {270, 270, B, W, 316, 0, 0},
    {271, 271, W, AS, 318, 0, 0},   {272, 272, B, W, 321, 0, 0},     {273, 273, DW, AS, 324, 0, 0},
    {274, 285, S, AS, 328, 2, 0},   {286, 288, B, W, 372, 1, 0},     {291, 295, B, W, 375, 1, 0},
    {296, 296, W, AS, 380, 0, 0},   {297, 298, STR, AS, 382, 0, 66}, {299, 299, STR, AS, 448, 0, 130},
    {300, 300, B, W, 578, 0, 0},    {301, 301, DW, AS, 580, 0, 0},   {302, 302, B, W, 584, 0, 0},
    {303, 303, W, AS, 586, 0, 0},
};
// The LOGFONT 304 covers bytes 588-679, and items 305-319 are views into it, so writing one of
// them changes the font as well. 309 and 311 both name the LONG at 596. Ids 337 and 347 have no
// row; the DmaIDs of the same numbers lead to non-device items instead.
constexpr ItemRun kPrivate2Runs[] = {
    {304, 304, LF, AS, 588, 0, 92}, {305, 305, STR, AS, 616, 0, 64}, {306, 307, LFF, AS, 588, 16, 0},
    {308, 308, B, AS, 608, 0, 0},   {309, 310, LFF, AS, 596, 4, 0},  {311, 311, LFF, AS, 596, 0, 0},
    {312, 318, B, AS, 609, 1, 0},   {319, 319, LFF, AS, 592, 0, 0},  {320, 323, B, W, 680, 1, 0},
    {324, 324, W, AS, 684, 0, 0},   {325, 325, B, W, 686, 0, 0},     {326, 327, W, AS, 688, 2, 0},
    {328, 328, B, W, 692, 0, 0},    {329, 329, STR, AS, 693, 0, 49}, {330, 332, B, W, 742, 1, 0},
    {333, 333, W, AS, 746, 0, 0},   {334, 336, B, W, 748, 1, 0},     {338, 338, STR, AS, 752, 0, 18},
    {339, 339, B, W, 770, 0, 0},    {340, 340, STR, AS, 772, 0, 18}, {341, 343, B, W, 790, 1, 0},
    {344, 344, W, AS, 794, 0, 0},   {345, 345, B, W, 796, 0, 0},     {346, 346, B, AS, 797, 0, 0},
    {348, 351, W, AS, 798, 2, 0},
};
// The second LOGFONT, 357, covers bytes 816-907 with items 358-372 inside it, and 362 and 364
// share the LONG at 824. Id 378 has no row. For 392-399 a row gives the whole DWORD; which byte of
// it belongs to the id cannot be seen from the table.
constexpr ItemRun kPrivate3Runs[] = {
    {352, 356, W, AS, 806, 2, 0},   {357, 357, LF, AS, 816, 0, 92},      {358, 358, STR, AS, 844, 0, 64},
    {359, 360, LFF, AS, 816, 16, 0}, {361, 361, B, AS, 836, 0, 0},       {362, 363, LFF, AS, 824, 4, 0},
    {364, 364, LFF, AS, 824, 0, 0}, {365, 371, B, AS, 837, 1, 0},        {372, 372, LFF, AS, 820, 0, 0},
    {373, 373, DW, AS, 908, 0, 0},  {374, 375, STR, AS, 930, 258, 258}, {376, 377, B, W, 1446, 1, 0},
    {379, 379, B, W, 1448, 0, 0},   {380, 380, W, AS, 1450, 0, 0},      {381, 383, B, W, 1452, 1, 0},
    {384, 385, W, AS, 1456, 2, 0},  {386, 387, B, W, 1460, 1, 0},       {388, 389, W, AS, 306, 8, 0},
    {390, 391, B, W, 320, 32, 0},   {392, 394, DW, AS, 356, 0, 0},      {395, 397, DW, AS, 360, 0, 0},
    {398, 399, DW, AS, 364, 0, 0},
};
// The first run finishes the shared DWORDs begun in the table before: 400 lies at 364 like 398 and
// 399, and 401 at 368 like 402 and 403. Ids 415-434 have no row, and the ids do not follow the
// offsets strictly (411 at 926 comes before 412 at 924).
constexpr ItemRun kPrivate4Runs[] = {
    {400, 401, DW, AS, 364, 4, 0},  {402, 403, DW, AS, 368, 0, 0},   {404, 406, B, W, 912, 1, 0},
    {407, 410, W, AS, 916, 2, 0},   {411, 411, W, AS, 926, 0, 0},    {412, 413, B, W, 924, 1, 0},
    {414, 414, W, AS, 928, 0, 0},   {435, 435, STR, AS, 1462, 0, 10}, {436, 436, STR, AS, 1472, 0, 42},
    {437, 447, B, AS, 1514, 1, 0},
};
// Step 3 puts 457 at 1537 and 458 at 1540, around the bytes 454 and 455 at 1538 and 1539. Item 462
// is the whole DWORD at 1548, the same word whose single bits are items 1345-1376, so a write to
// either shows in the other.
constexpr ItemRun kPrivate5Runs[] = {
    {448, 450, B, AS, 1525, 1, 0}, {451, 452, B, AS, 1532, 1, 0}, {453, 453, W, AS, 1534, 0, 0},
    {454, 455, B, AS, 1538, 1, 0}, {456, 456, B, W, 1536, 0, 0},  {457, 458, B, AS, 1537, 3, 0},
    {459, 459, B, AS, 1541, 0, 0}, {460, 461, S, AS, 1542, 2, 0}, {462, 462, DW, AS, 1548, 0, 0},
    {463, 464, B, AS, 1556, 8, 0},
};

// Bit items (block 0): one bit each of the words at 288 (1281-1312), 292
// (1313-1344) and 1548 (1345-1376); a few are also handed out as another type.
constexpr ItemRun kBitFlagRuns[] = {
    {1281, 1283, BL, AS, 288, 0, 0}, {1284, 1284, BL, DW, 288, 0, 0}, {1285, 1295, BL, AS, 288, 0, 0},
    {1296, 1302, BL, B, 288, 0, 0},  {1303, 1312, BL, AS, 288, 0, 0}, {1313, 1321, BL, AS, 292, 0, 0},
    {1322, 1322, BL, W, 292, 0, 0},  {1323, 1331, BL, AS, 292, 0, 0}, {1332, 1332, BL, W, 292, 0, 0},
    {1333, 1344, BL, AS, 292, 0, 0}, {1345, 1376, BL, AS, 1548, 0, 0},
};

// Non-device data (block 1).
constexpr ItemRun kNonDevRuns[] = {
    {1793, 1794, W, AS, 0, 2, 0},        {1795, 1795, STR, AS, 4, 0, 258},     {1796, 1796, W, AS, 262, 0, 0},
    {1797, 1797, STR, AS, 264, 0, 82},   {1798, 1798, STR, AS, 346, 0, 166},   {1799, 1799, STR, AS, 512, 0, 522},
    {1800, 1804, W, AS, 1034, 2, 0},     {1805, 1805, STR, AS, 1044, 0, 10},   {1806, 1806, STR, AS, 1054, 0, 58},
    {1807, 1812, W, AS, 1112, 2, 0},     {1813, 1813, STR, AS, 1124, 0, 10},   {1814, 1815, W, AS, 1134, 2, 0},
    {1816, 1816, STR, AS, 1138, 0, 120}, {1817, 1818, STR, AS, 1258, 42, 42},  {1819, 1820, STR, AS, 1342, 82, 82},
    {1821, 1821, STR, AS, 1506, 0, 418}, {1822, 1823, STR, AS, 1924, 62, 62},  {1824, 1824, W, AS, 2048, 0, 0},
    {1825, 1828, L, AS, 2052, 4, 0},     {1829, 1829, STR, AS, 2072, 0, 256},  {1830, 1830, STR, AS, 2328, 0, 258},
    {1831, 1831, STR, AS, 2586, 0, 50},  {1832, 1833, STR, AS, 2636, 258, 258}, {1834, 1853, W, AS, 3152, 2, 0},
    {1854, 1854, STR, AS, 3196, 0, 2},   {1855, 1855, DW, AS, 3200, 0, 0},     {1856, 1856, W, AS, 3204, 0, 0},
    {1857, 1857, STR, AS, 3206, 0, 522}, {1858, 1858, STR, AS, 3732, 0, 58},   {1859, 1860, W, AS, 3790, 2, 0},
    {1861, 1861, W, AS, 3794, 0, 0},
};

// Printer data (block 2): the option bits of the word at 8 and option bytes.
constexpr ItemRun kPdOptionRuns[] = {
    {4097, 4128, BL, AS, 8, 0, 0},
    {4353, 4355, B, AS, 3048, 1, 0},
    {4356, 4358, B, AS, 4428, 1, 0},
};
// The bits of the printer-data word at 2988.
constexpr ItemRun kPdBitFlagRuns[] = {
    {4609, 4640, BL, AS, 2988, 0, 0},
};
// The per-user items of the printer data (the parts of the per-user record).
constexpr ItemRun kPdInitRuns[] = {
    {5121, 5121, STR, AS, 18, 0, 66},    {5123, 5123, W, AS, 884, 0, 0},       {5125, 5126, W, AS, 888, 2, 0},
    {5127, 5127, W, AS, 16, 0, 0},       {5129, 5129, STR, AS, 1134, 0, 50},   {5130, 5130, STR, AS, 1098, 0, 10},
    {5131, 5132, W, AS, 1108, 2, 0},     {5134, 5135, W, AS, 1120, 2, 0},      {5136, 5137, W, AS, 1132, 56, 0},
    {5138, 5138, B, AS, 1196, 0, 0},     {5141, 5141, STR, AS, 1208, 0, 12},   {5142, 5142, W, AS, 1220, 0, 0},
    {5143, 5143, STR, AS, 1222, 0, 12},  {5144, 5145, W, AS, 1234, 2, 0},      {5146, 5146, W, AS, 1244, 0, 0},
    {5147, 5147, STR, AS, 1246, 0, 258}, {5148, 5148, STR, AS, 1508, 0, 26},   {5149, 5149, B, AS, 1534, 0, 0},
    {5150, 5150, STR, AS, 1536, 0, 66},  {5152, 5152, STR, AS, 2992, 0, 26},   {5153, 5154, B, AS, 3024, 8, 0},
    {5155, 5158, W, AS, 3034, 2, 0},     {5159, 5161, STR, AS, 3052, 34, 34},  {5162, 5163, B, AS, 3836, 8, 0},
    {5164, 5165, B, AS, 3845, 1, 0},     {5166, 5167, STR, AS, 3848, 66, 66},  {5168, 5173, BL, AS, 3980, 4, 0},
    {5174, 5174, STR, AS, 4004, 0, 66},  {5175, 5175, STR, AS, 4070, 0, 34},   {5176, 5176, STR, AS, 4104, 0, 66},
    {5177, 5177, B, AS, 4170, 0, 0},     {5178, 5178, W, AS, 4172, 0, 0},      {5179, 5180, STR, AS, 4174, 50, 50},
    {5181, 5182, STR, AS, 4274, 34, 34}, {5183, 5183, B, AS, 4342, 0, 0},      {5184, 5184, STR, AS, 4344, 0, 50},
    {5185, 5185, STR, AS, 4394, 0, 34},
};
// The other printer-data items, in their stored order (not ascending): the
// record head, the input-bin table (15 records of 10 bytes from 1608, record k
// holding 6145+k, 6160+k, 6175+k, 6190+k, 6205+k), ten 50-byte texts, and the
// user-defined paper slots (20 slots of 68 bytes: width, length, 64-byte name;
// slots 0-9 from 1758, slots 10-19 from 3156).
constexpr ItemRun kPdOtherRuns[] = {
    {5633, 5642, W, AS, 896, 2, 0},      {5643, 5647, STR, AS, 916, 30, 30},  {5648, 5648, BL, AS, 880, 0, 0},
    {5649, 5649, W, AS, 886, 0, 0},      {5650, 5650, BL, AS, 1072, 0, 0},    {5651, 5651, W, AS, 1112, 0, 0},
    {5652, 5652, B, AS, 1602, 0, 0},     {5653, 5654, W, AS, 1204, 2, 0},     {8201, 8201, BL, AS, 892, 0, 0},
    {8202, 8203, W, AS, 0, 4, 0},        {8204, 8204, W, AS, 2, 0, 0},        {8205, 8205, DW, AS, 1124, 0, 0},
    {8206, 8206, BL, AS, 12, 0, 0},      {8207, 8207, DW, AS, 1504, 0, 0},    {6145, 6159, W, AS, 1608, 10, 0},
    {6160, 6174, W, AS, 1610, 10, 0},    {6175, 6189, W, AS, 1612, 10, 0},    {6190, 6204, W, AS, 1614, 10, 0},
    {6205, 6219, W, AS, 1616, 10, 0},    {6401, 6410, STR, AS, 2484, 50, 50}, {5889, 5898, W, AS, 1758, 68, 0},
    {5899, 5908, W, AS, 3156, 68, 0},    {5909, 5918, W, AS, 1760, 68, 0},    {5919, 5928, W, AS, 3158, 68, 0},
    {5929, 5938, STR, AS, 1762, 68, 64}, {5939, 5948, STR, AS, 3160, 68, 64}, {8208, 8208, W, AS, 2438, 0, 0},
    {8209, 8209, STR, AS, 2440, 0, 44},  {8210, 8210, W, AS, 2984, 0, 0},     {8211, 8211, B, AS, 3154, 0, 0},
};

// The run list is named twice because its row count must be a template argument while its contents
// are a function argument. The arrays have static storage, which lets the range index below hold
// their addresses as constants.
constexpr auto DevmodeTblPublic = Expand<DMA_ITEM, RunRows(kPublicRuns)>(kPublicRuns);
constexpr auto DevmodeTblPrivate1 = Expand<DMA_ITEM, RunRows(kPrivate1Runs)>(kPrivate1Runs);
constexpr auto DevmodeTblPrivate2 = Expand<DMA_ITEM, RunRows(kPrivate2Runs)>(kPrivate2Runs);
constexpr auto DevmodeTblPrivate3 = Expand<DMA_ITEM, RunRows(kPrivate3Runs)>(kPrivate3Runs);
constexpr auto DevmodeTblPrivate4 = Expand<DMA_ITEM, RunRows(kPrivate4Runs)>(kPrivate4Runs);
constexpr auto DevmodeTblPrivate5 = Expand<DMA_ITEM, RunRows(kPrivate5Runs)>(kPrivate5Runs);
// Three words of 32 bits give 96 rows. A row tells only the offset of the word; the bit within it
// comes from DevmodeBitFlagTbl.
constexpr auto DevmodeTblBitFlag = Expand<DMA_ITEM, RunRows(kBitFlagRuns)>(kBitFlagRuns);
constexpr auto NonDevDatTbl = Expand<DMA_ITEM, RunRows(kNonDevRuns)>(kNonDevRuns);
constexpr auto PrtDataTblOption = Expand<DMA_ITEM, RunRows(kPdOptionRuns)>(kPdOptionRuns);
constexpr auto PrtDataTblBitFlag = Expand<DMA_ITEM, RunRows(kPdBitFlagRuns)>(kPdBitFlagRuns);
constexpr auto PrtDataTblInit = Expand<DMA_ITEM, RunRows(kPdInitRuns)>(kPdInitRuns);
// The rows keep the order of the runs, with 8201-8207 ahead of 6145, so a search in this table has
// to be linear.
constexpr auto PrtDataTblOther = Expand<DMA_ITEM, RunRows(kPdOtherRuns)>(kPdOtherRuns);

// Rows per table (the end row not counted): 679 items in all.
static_assert(DevmodeTblPublic.size() - 1 == 25, "DevmodeTblPublic");
// Ids 257-303 would be 47 rows; 289 and 290 are missing, which leaves 45.
static_assert(DevmodeTblPrivate1.size() - 1 == 45, "DevmodeTblPrivate1");
// 48 ids from 304 to 351, less 337 and 347.
static_assert(DevmodeTblPrivate2.size() - 1 == 46, "DevmodeTblPrivate2");
// 48 ids from 352 to 399, less 378.
static_assert(DevmodeTblPrivate3.size() - 1 == 47, "DevmodeTblPrivate3");
// 48 ids from 400 to 447, less the 20 ids 415-434.
static_assert(DevmodeTblPrivate4.size() - 1 == 28, "DevmodeTblPrivate4");
static_assert(DevmodeTblPrivate5.size() - 1 == 17, "DevmodeTblPrivate5");
static_assert(DevmodeTblBitFlag.size() - 1 == 96, "DevmodeTblBitFlag");
// Ids 1793-1861 without a gap, so here the count equals the span of the range.
static_assert(NonDevDatTbl.size() - 1 == 69, "NonDevDatTbl");
// 32 option bits and two groups of three bytes. The range 4097-4358 is far wider than its 38 rows,
// so most ids inside it have no item.
static_assert(PrtDataTblOption.size() - 1 == 38, "PrtDataTblOption");
static_assert(PrtDataTblBitFlag.size() - 1 == 32, "PrtDataTblBitFlag");
// 65 ids from 5121 to 5185, less 5122, 5124, 5128, 5133, 5139, 5140 and 5151.
static_assert(PrtDataTblInit.size() - 1 == 58, "PrtDataTblInit");
static_assert(PrtDataTblOther.size() - 1 == 178, "PrtDataTblOther");

// ---------------------------------------------------------------- compile-time checks
constexpr DWORD kNoRow = 0xFFFFFFFF;

// Used by the checks below only. It answers the offset of the first row with the id. Id 0 must not
// be asked for, since it would match the end row and answer 0.
template <size_t N> constexpr DWORD OffsetOf(const std::array<DMA_ITEM, N>& t, WORD id) {
    for (const DMA_ITEM& r : t)
        if (r.wDdmId == id) return r.dwOffset;
    // No field can have this offset, so a check that names a missing item fails to compile instead
    // of comparing with a plausible number.
    return kNoRow;
}

// Every field lies inside its block, every string and LOGFONT has a field
// size (a LOGFONT exactly 92 bytes) and is handed out as stored: the length
// checks of a write rely on that.
template <size_t N> constexpr bool Sound(const std::array<DMA_ITEM, N>& t, DWORD blockSize) {
    // The bound i + 1 < N leaves out the end row, whose type 0 would fail the switch.
    for (size_t i = 0; i + 1 < N; ++i) {
        const DMA_ITEM& r = t[i];
        // A width still 0 after the switch marks a string without a field size or a LOGFONT of the
        // wrong size, and both are refused below.
        DWORD width = 0;
        switch (r.wType) {
        case DDMTYPE_STRING: width = r.dwMax; break;
        // A LOGFONT is copied as a whole structure, so a field size other than sizeof(LOGFONTW)
        // becomes width 0 and fails.
        case DDMTYPE_LOGFONT: width = r.dwMax == sizeof(LOGFONTW) ? r.dwMax : 0; break;
        case DDMTYPE_SHORT:
        case DDMTYPE_WORD: width = 2; break;
        case DDMTYPE_BYTE: width = 1; break;
        // A bit item counts as 4 bytes too, because the 32-bit word that holds its bit has to lie
        // inside the block.
        case DDMTYPE_BOOL:
        case DDMTYPE_LONG:
        case DDMTYPE_DWORD:
        case DDMTYPE_FONTFIELD: width = 4; break;
        // DDMTYPE_ASSTORED and DDMTYPE_INVALID end here: neither says how many bytes a stored item
        // takes.
        default: return false;
        }
        // The field may end exactly at the block's end but not beyond. Item 1861, at 3794 with 2
        // bytes, ends at 3796 of 3800. Overlapping fields pass, as they must: items 14 and 20 both
        // start at 90.
        if (width == 0 || r.dwOffset + width > blockSize) return false;
        // These two types are handed over by offset and written through a pointer, so there is no
        // value that could be widened to another presented type.
        bool byPointer = r.wType == DDMTYPE_STRING || r.wType == DDMTYPE_LOGFONT;
        if (byPointer && r.wPresentedType != DDMTYPE_ASSTORED) return false;
        // A field size on a plain number would mean that a column of the run has slipped.
        if (!byPointer && r.dwMax != 0) return false;
    }
    // Confirms that Expand left the end row empty; without it the lookups would read on past the
    // array.
    return t[N - 1].wDdmId == 0;
}
// The limit is the public part, not the whole block, so a public item cannot reach into the
// private part that starts at 220.
static_assert(Sound(DevmodeTblPublic, TRV_PUBLIC_SIZE), "public items");
// Offsets of private items count from the start of the record, not from dmPrivate, hence the limit
// of the full DEVMODE size.
static_assert(Sound(DevmodeTblPrivate1, TRV_DEVMODE_SIZE) && Sound(DevmodeTblPrivate2, TRV_DEVMODE_SIZE) &&
                  Sound(DevmodeTblPrivate3, TRV_DEVMODE_SIZE) && Sound(DevmodeTblPrivate4, TRV_DEVMODE_SIZE) &&
                  Sound(DevmodeTblPrivate5, TRV_DEVMODE_SIZE) && Sound(DevmodeTblBitFlag, TRV_DEVMODE_SIZE),
              "private items");
// These offsets count from nonDevData: item 1793 at 0 is byte 1572 of the record. The limit is
// therefore the size of that part alone.
static_assert(Sound(NonDevDatTbl, TRV_NONDEV_SIZE), "non-device items");
static_assert(Sound(PrtDataTblOption, PRINTERDATA_SIZE) && Sound(PrtDataTblBitFlag, PRINTERDATA_SIZE) &&
                  Sound(PrtDataTblInit, PRINTERDATA_SIZE) && Sound(PrtDataTblOther, PRINTERDATA_SIZE),
              "printer-data items");

// The public items are the DEVMODEW fields of their names.
static_assert(OffsetOf(DevmodeTblPublic, 1) == offsetof(DEVMODEW, dmDeviceName) &&
                  OffsetOf(DevmodeTblPublic, 2) == offsetof(DEVMODEW, dmSpecVersion) &&
                  OffsetOf(DevmodeTblPublic, 3) == offsetof(DEVMODEW, dmDriverVersion) &&
                  OffsetOf(DevmodeTblPublic, 4) == offsetof(DEVMODEW, dmSize) &&
                  OffsetOf(DevmodeTblPublic, 5) == offsetof(DEVMODEW, dmDriverExtra) &&
                  OffsetOf(DevmodeTblPublic, 6) == offsetof(DEVMODEW, dmFields) &&
                  OffsetOf(DevmodeTblPublic, 7) == offsetof(DEVMODEW, dmOrientation) &&
                  OffsetOf(DevmodeTblPublic, 8) == offsetof(DEVMODEW, dmPaperSize) &&
                  OffsetOf(DevmodeTblPublic, 9) == offsetof(DEVMODEW, dmPaperLength) &&
                  OffsetOf(DevmodeTblPublic, 10) == offsetof(DEVMODEW, dmPaperWidth) &&
                  OffsetOf(DevmodeTblPublic, 11) == offsetof(DEVMODEW, dmScale) &&
                  OffsetOf(DevmodeTblPublic, 12) == offsetof(DEVMODEW, dmCopies) &&
                  OffsetOf(DevmodeTblPublic, 13) == offsetof(DEVMODEW, dmDefaultSource) &&
                  OffsetOf(DevmodeTblPublic, 14) == offsetof(DEVMODEW, dmPrintQuality) &&
                  OffsetOf(DevmodeTblPublic, 15) == offsetof(DEVMODEW, dmColor) &&
                  OffsetOf(DevmodeTblPublic, 16) == offsetof(DEVMODEW, dmDuplex) &&
                  OffsetOf(DevmodeTblPublic, 17) == offsetof(DEVMODEW, dmTTOption) &&
                  OffsetOf(DevmodeTblPublic, 18) == offsetof(DEVMODEW, dmCollate) &&
                  OffsetOf(DevmodeTblPublic, 19) == offsetof(DEVMODEW, dmFormName) &&
                  OffsetOf(DevmodeTblPublic, 20) == offsetof(DEVMODEW, dmPrintQuality) &&
                  OffsetOf(DevmodeTblPublic, 21) == offsetof(DEVMODEW, dmYResolution) &&
                  OffsetOf(DevmodeTblPublic, 22) == offsetof(DEVMODEW, dmICMMethod) &&
                  OffsetOf(DevmodeTblPublic, 23) == offsetof(DEVMODEW, dmICMIntent) &&
                  OffsetOf(DevmodeTblPublic, 24) == offsetof(DEVMODEW, dmMediaType) &&
                  OffsetOf(DevmodeTblPublic, 25) == offsetof(DEVMODEW, dmDitherType),
              "public items and DEVMODEW");

// The fields of the two stored LOGFONTs are the LOGFONTW fields.
template <size_t N>
constexpr bool FontFields(const std::array<DMA_ITEM, N>& t, WORD font, WORD height, WORD width, WORD escapement,
                          WORD orientation, WORD weight, WORD italic, WORD firstByte, WORD face) {
    // The offset of the whole LOGFONT item; each field item must lie at this base plus the field's
    // place in LOGFONTW. With 304 at 588, the face name 305 must be at 588 + 28 = 616. The byte
    // fields from lfUnderline to lfPitchAndFamily are seven consecutive ids, of which the first
    // and the last (firstByte + 6) are compared.
    DWORD base = OffsetOf(t, font);
    return OffsetOf(t, height) == base + offsetof(LOGFONTW, lfHeight) &&
           OffsetOf(t, width) == base + offsetof(LOGFONTW, lfWidth) &&
           OffsetOf(t, escapement) == base + offsetof(LOGFONTW, lfEscapement) &&
           OffsetOf(t, orientation) == base + offsetof(LOGFONTW, lfOrientation) &&
           OffsetOf(t, weight) == base + offsetof(LOGFONTW, lfWeight) &&
           OffsetOf(t, italic) == base + offsetof(LOGFONTW, lfItalic) &&
           OffsetOf(t, firstByte) == base + offsetof(LOGFONTW, lfUnderline) &&
           OffsetOf(t, (WORD)(firstByte + 6)) == base + offsetof(LOGFONTW, lfPitchAndFamily) &&
           OffsetOf(t, face) == base + offsetof(LOGFONTW, lfFaceName);
}
// The arguments follow the parameter order of FontFields, not the order of the ids: width is 319
// and weight is 307.
static_assert(FontFields(DevmodeTblPrivate2, 304, 306, 319, 309, 310, 307, 308, 312, 305), "stamp font fields");
// The same layout 53 ids higher: 304 corresponds to 357, 319 to 372.
static_assert(FontFields(DevmodeTblPrivate3, 357, 359, 372, 362, 363, 360, 361, 365, 358), "header/footer font fields");

// The printer-data head is the named fields of PrinterData.
static_assert(OffsetOf(PrtDataTblOther, 8202) == offsetof(PrinterData, wRecordSize) &&
                  OffsetOf(PrtDataTblOther, 8204) == offsetof(PrinterData, wStructVersion) &&
                  OffsetOf(PrtDataTblOther, 8203) == offsetof(PrinterData, wDriverVersion) &&
                  OffsetOf(PrtDataTblOption, 4097) == offsetof(PrinterData, dwOptions),
              "printer-data head");
// Ties the first private item to the address that cdm_GetPrivateDataAddr hands out.
static_assert(OffsetOf(DevmodeTblPrivate1, 257) == offsetof(TRVDEVMODE, dmPrivate), "private part");

// ---------------------------------------------------------------- bit masks
struct BitRun {
    // The run must start at the id of bit 0 and follow the bits upwards, since the mask is
    // computed from the distance to the first id.
    WORD first, last; // bit n of the word is the n-th id of the run
    constexpr DWORD Count() const { return last - first + 1; }
    // k restarts at 0 in each run, so 1313 is bit 0 of its own word, and 1332 is bit 19 with the
    // mask 0x80000. The remainder keeps the shift below 32, beyond which it would be undefined.
    constexpr DMA_BITMASK Row(DWORD k) const { return DMA_BITMASK{(WORD)(first + k), 0, (DWORD)1 << (k % 32)}; }
};

// One run per word. Joining them would give the same masks through the remainder, but the split
// matches the offsets in kBitFlagRuns, and both lists have to change together.
constexpr BitRun kDevmodeBitRuns[] = {{1281, 1312}, {1313, 1344}, {1345, 1376}}; // words at 288, 292, 1548
constexpr BitRun kOptionBitRuns[] = {{4097, 4128}};                               // printer-data word at 8
constexpr BitRun kPrinterDataBitRuns[] = {{4609, 4640}};                          // printer-data word at 2988


// ---------------------------------------------------------------- DmaID map
struct IdRun {
    // The caller's ids and the catalogue's ids are two separate number spaces: DmaID 1281 stands
    // for item 8201, while DDM id 1281 is a bit item.
    WORD firstDma, lastDma; // DmaIDs, inclusive
    // With {289, 290, 1832} the DmaID 289 becomes item 1832 and 290 becomes 1833.
    WORD firstDdm;          // the DDM id of firstDma; the others follow in order
    constexpr DWORD Count() const { return lastDma - firstDma + 1; }
    constexpr DMA_CNVID Row(DWORD k) const { return DMA_CNVID{(WORD)(firstDma + k), (WORD)(firstDdm + k)}; }
};

// In the public range both ids are the same number.
constexpr IdRun kCnvPublic[] = {{1, 25, 1}};
// Some DmaIDs of the private ranges name non-device items.
constexpr IdRun kCnvPrivate1[] = {{257, 288, 257}, {289, 290, 1832}, {291, 303, 291}};
// 337 and 347, the two ids without a row in the private table, are redirected to the non-device
// texts 1829 and 1831.
constexpr IdRun kCnvPrivate2[] = {
    {304, 336, 304}, {337, 337, 1829}, {338, 346, 338}, {347, 347, 1831}, {348, 351, 348}};
constexpr IdRun kCnvPrivate3[] = {{352, 377, 352}, {378, 378, 1830}, {379, 399, 379}};
// DmaIDs 415-434 fill the gap of the private table with the 20 non-device WORDs 1834-1853.
constexpr IdRun kCnvPrivate4[] = {{400, 414, 400}, {415, 434, 1834}, {435, 447, 435}};
// DmaIDs 4097-4111 name private items, not the printer-data options 4097-4111.
constexpr IdRun kCnvPrivate5[] = {{4097, 4104, 448}, {4105, 4111, 458}};
// 499 leads to 1331 and 500 to 1335. The three bits between, 1332-1334, are reached through the
// per-user DmaIDs 1028, 1026 and 1032 instead.
constexpr IdRun kCnvBitFlag[] = {{449, 499, 1281}, {500, 505, 1335}};
// 548 leads to 1828 and 549 to 1855. Of the items skipped between, 1829-1853 are reached through
// DmaIDs of the private ranges.
constexpr IdRun kCnvNonDev[] = {{513, 548, 1793}, {549, 552, 1855}};
// DmaIDs 798-800 lie inside the range of this table but have no row, so they convert to 0.
constexpr IdRun kCnvPdOption[] = {{769, 797, 4097}, {801, 806, 4353}};
constexpr IdRun kCnvPdBitFlag[] = {{897, 928, 4609}};
// The per-user range also names a few DEVMODE and non-device items.
constexpr IdRun kCnvPdInit[] = {{1025, 1025, 5121}, {1026, 1026, 1333}, {1027, 1027, 5123}, {1028, 1028, 1332},
                                {1029, 1031, 5125}, {1032, 1032, 1334}, {1033, 1036, 5129}, {1037, 1037, 456},
                                {1038, 1042, 5134}, {1043, 1044, 1859}, {1045, 1054, 5141}, {1055, 1055, 457},
                                {1056, 1089, 5152}};
// Both halves of the paper slots are split over separate runs: the widths of slots 0-9 are DmaIDs
// 1311-1320 and those of slots 10-19 are 1430-1439. Numbers between the runs, such as 1440-1535,
// convert to 0.
constexpr IdRun kCnvPdOther[] = {{1281, 1281, 8201}, {1297, 1298, 8202}, {1307, 1310, 8204}, {1311, 1320, 5889},
                                 {1321, 1330, 5909}, {1331, 1340, 5929}, {1341, 1415, 6145}, {1416, 1425, 6401},
                                 {1426, 1429, 8208}, {1430, 1439, 5899}, {1536, 1545, 5919}, {1546, 1555, 5939}};
// The password items, stored scrambled.
constexpr IdRun kCnvWithEncripting[] = {
    {36865, 36867, 5159}, {36868, 36868, 5175}, {36869, 36869, 1858}, {36870, 36871, 5181}, {36872, 36872, 5185}};

constexpr auto CnvFnkID_DM_Public = Expand<DMA_CNVID, RunRows(kCnvPublic)>(kCnvPublic);
constexpr auto CnvFnkID_DM_Private1 = Expand<DMA_CNVID, RunRows(kCnvPrivate1)>(kCnvPrivate1);
constexpr auto CnvFnkID_DM_Private2 = Expand<DMA_CNVID, RunRows(kCnvPrivate2)>(kCnvPrivate2);
constexpr auto CnvFnkID_DM_Private3 = Expand<DMA_CNVID, RunRows(kCnvPrivate3)>(kCnvPrivate3);
constexpr auto CnvFnkID_DM_Private4 = Expand<DMA_CNVID, RunRows(kCnvPrivate4)>(kCnvPrivate4);
// 4097-4104 give items 448-455 and 4105-4111 give 458-464. Items 456 and 457, left out here,
// belong to DmaIDs 1037 and 1055.
constexpr auto CnvFnkID_DM_Private5 = Expand<DMA_CNVID, RunRows(kCnvPrivate5)>(kCnvPrivate5);
constexpr auto CnvFnkID_DM_BitFlag = Expand<DMA_CNVID, RunRows(kCnvBitFlag)>(kCnvBitFlag);
constexpr auto CnvFnkID_NonDev = Expand<DMA_CNVID, RunRows(kCnvNonDev)>(kCnvNonDev);
constexpr auto CnvFnkID_PD_Option = Expand<DMA_CNVID, RunRows(kCnvPdOption)>(kCnvPdOption);
constexpr auto CnvFnkID_PD_BitFlag = Expand<DMA_CNVID, RunRows(kCnvPdBitFlag)>(kCnvPdBitFlag);
constexpr auto CnvFnkID_PD_Init = Expand<DMA_CNVID, RunRows(kCnvPdInit)>(kCnvPdInit);
constexpr auto CnvFnkID_PD_Other = Expand<DMA_CNVID, RunRows(kCnvPdOther)>(kCnvPdOther);
// Item 1858 appears here under 36869 and also in the non-device table under 552, so two DmaIDs
// lead to one field.
constexpr auto CnvFnkID_WithEncripting = Expand<DMA_CNVID, RunRows(kCnvWithEncripting)>(kCnvWithEncripting);

// A changed run shows up here as a wrong count. The last table must have exactly one row per
// password DmaID, the number that also sizes the array of input limits.
static_assert(CnvFnkID_DM_Public.size() - 1 == 25 && CnvFnkID_DM_Private1.size() - 1 == 47 &&
                  CnvFnkID_DM_Private2.size() - 1 == 48 && CnvFnkID_DM_Private3.size() - 1 == 48 &&
                  CnvFnkID_DM_Private4.size() - 1 == 48 && CnvFnkID_DM_Private5.size() - 1 == 15 &&
                  CnvFnkID_DM_BitFlag.size() - 1 == 57 && CnvFnkID_NonDev.size() - 1 == 40 &&
                  CnvFnkID_PD_Option.size() - 1 == 35 && CnvFnkID_PD_BitFlag.size() - 1 == 32 &&
                  CnvFnkID_PD_Init.size() - 1 == 65 && CnvFnkID_PD_Other.size() - 1 == 156 &&
                  CnvFnkID_WithEncripting.size() - 1 == DMAID_PASSWORD_COUNT,
              "conversion table rows");

} // namespace

// ---------------------------------------------------------------- the tables
constexpr DMA_RANGE aId_FuncTbl[DMA_ROW_COUNT + 1] = {
    {DMA_BLOCK_DEVMODE, 257, 303, 0, DevmodeTblPrivate1.data()},     // DMA_ROW_PRIVATE1
    {DMA_BLOCK_DEVMODE, 304, 351, 0, DevmodeTblPrivate2.data()},     // DMA_ROW_PRIVATE2
    {DMA_BLOCK_DEVMODE, 352, 399, 0, DevmodeTblPrivate3.data()},     // DMA_ROW_PRIVATE3
    {DMA_BLOCK_DEVMODE, 400, 447, 0, DevmodeTblPrivate4.data()},     // DMA_ROW_PRIVATE4
    {DMA_BLOCK_DEVMODE, 448, 464, 0, DevmodeTblPrivate5.data()},     // DMA_ROW_PRIVATE5
    {DMA_BLOCK_DEVMODE, 1281, 1376, 0, DevmodeTblBitFlag.data()},    // DMA_ROW_BITFLAG
    {DMA_BLOCK_NONDEV, 1793, 1861, 0, NonDevDatTbl.data()},          // DMA_ROW_NONDEV
    {DMA_BLOCK_PRINTERDATA, 4097, 4358, 0, PrtDataTblOption.data()}, // DMA_ROW_PD_OPTION
    {DMA_BLOCK_PRINTERDATA, 4609, 4640, 0, PrtDataTblBitFlag.data()}, // DMA_ROW_PD_BITFLAG
    {DMA_BLOCK_PRINTERDATA, 5121, 5185, 0, PrtDataTblInit.data()},   // DMA_ROW_PD_INIT
    {DMA_BLOCK_PRINTERDATA, 5633, 8211, 0, PrtDataTblOther.data()},  // DMA_ROW_PD_OTHER
    {DMA_BLOCK_DEVMODE, 1, 25, 0, DevmodeTblPublic.data()},          // DMA_ROW_PUBLIC
    {0, 0, 0, 0, nullptr},                                           // end
};

// A table with nothing but its end row, so a walk over it stops at once.
constexpr DMA_ITEM PrtDataTblUpgrade[1] = {{0, 0, 0, 0, 0, 0}};

// The row count is written out here instead of being computed, so it has to match the runs; the
// check after the three tables compares them.
constexpr std::array<DMA_BITMASK, 96 + 1> DevmodeBitFlagTbl = Expand<DMA_BITMASK, 96>(kDevmodeBitRuns);
constexpr std::array<DMA_BITMASK, 32 + 1> OptionTbl = Expand<DMA_BITMASK, 32>(kOptionBitRuns);
constexpr std::array<DMA_BITMASK, 32 + 1> PrinterDataBitFlagTbl = Expand<DMA_BITMASK, 32>(kPrinterDataBitRuns);
// A count typed too high would leave extra zero rows, and one too low by a single row would
// overwrite the end row, so all three are compared with their runs.
static_assert(RunRows(kDevmodeBitRuns) == 96 && RunRows(kOptionBitRuns) == 32 && RunRows(kPrinterDataBitRuns) == 32,
              "bit mask rows");

// The row whose range holds the DmaID decides, even if its table has a gap there, so the ranges
// must not overlap. The password row has to stay the last one before the end: dma_ConvertDmaID
// hides it by shortening the walk by one.
constexpr DMA_SEARCHID SerchConvertFuncID_Tbl[DMA_SEARCH_ROWS + 1] = {
    {CnvFnkID_DM_Public.data(), 1, 25},
    {CnvFnkID_DM_Private1.data(), 257, 303},
    {CnvFnkID_DM_Private2.data(), 304, 351},
    {CnvFnkID_DM_Private3.data(), 352, 399},
    {CnvFnkID_DM_Private4.data(), 400, 447},
    {CnvFnkID_DM_Private5.data(), 4097, 4111},
    {CnvFnkID_DM_BitFlag.data(), 449, 505},
    {CnvFnkID_NonDev.data(), 513, 552},
    {CnvFnkID_PD_Option.data(), 769, 806},
    {CnvFnkID_PD_BitFlag.data(), 897, 928},
    {CnvFnkID_PD_Init.data(), 1025, 1089},
    {CnvFnkID_PD_Other.data(), 1281, 1555},
    {CnvFnkID_WithEncripting.data(), 36865, 36872}, // mrlsetdb only: the password items
    {nullptr, 0, 0},                                // end
};

// Input limits of the password DmaIDs 0x9001-0x9008. With them the stored
// form of the longest text fills its item exactly: 12 characters become 16
// Base64 characters and a NUL (34 bytes); 20 become 28 and a NUL in 1858.
constexpr DWORD BuffSize_EncryptedPasswordWithEncrypting[DMAID_PASSWORD_COUNT] = {13, 13, 13, 13, 21, 13, 13, 13};

// ---------------------------------------------------------------- lookups
WORD dma_LookupItem(WORD id, WORD* block, const DMA_ITEM** item) {
    // Two steps: find the range that holds the id, then search that range's table for the row. The
    // range index is not sorted (the public items come last) and ends at the entry with a null
    // table. The outputs are written on success only.
    for (const DMA_RANGE* range = aId_FuncTbl; range->pItems; ++range) {
        if (id < range->wFirstId || id > range->wLastId) continue;
        // Linear, because the rows of DMA_ROW_PD_OTHER are not in ascending order.
        for (const DMA_ITEM* row = range->pItems; row->wDdmId; ++row) {
            if (row->wDdmId != id) continue;
            // Either output may be NULL when the caller needs just the other one, or only the
            // result.
            if (block) *block = range->wBlock;
            // Points into the constant table, so the caller neither frees nor changes it.
            if (item) *item = row;
            return DMA_OK;
        }
        // The id lies within a range but has no item, such as 289 in 257-303. The ranges do not
        // overlap, so looking further would find nothing.
        return DMA_ERR_FAIL;
    }
    // No range holds the id, for example 465, just after the last private item.
    return DMA_ERR_NORANGE;
}

// The size depends on the type alone; the id is accepted but ignored. Returns 1 with the size, or
// 0 with *size untouched.
int dma_GetDataSize(WORD, WORD type, DWORD* size) {
    DWORD n = 0;
    switch (type) {
    case DDMTYPE_BOOL:
    case DDMTYPE_LONG:
    case DDMTYPE_DWORD:
    // 4 for strings and LOGFONTs is the size of the 32-bit offset they are handed over by, not the
    // length of the text or the 92 bytes of the font.
    case DDMTYPE_STRING:
    case DDMTYPE_LOGFONT:
    case DDMTYPE_FONTFIELD: n = 4; break;
    case DDMTYPE_SHORT:
    case DDMTYPE_WORD: n = 2; break;
    case DDMTYPE_BYTE: n = 1; break;
    // DDMTYPE_ASSTORED ends here as well, so a caller has to replace it with the stored type
    // before asking.
    default: return 0;
    }
    if (!size) return 0;
    *size = n;
    return 1;
}

// Finds the mask of a bit item, for example 0x4 for 4099, the third bit of its word. The word's
// offset is not given here; it is in the item's row from dma_LookupItem.
int dma_GetBitFlagValue(WORD id, DWORD* mask) {
    // The tables differ in length, so they are kept as pointers and walked up to their end rows.
    static constexpr const DMA_BITMASK* kTables[] = {DevmodeBitFlagTbl.data(), OptionTbl.data(),
                                                     PrinterDataBitFlagTbl.data()};
    if (!mask) return 0;
    for (const DMA_BITMASK* table : kTables)
        for (const DMA_BITMASK* row = table; row->wDdmId; ++row)
            if (row->wDdmId == id) {
                *mask = row->dwMask;
                return 1;
            }
    // Also the answer for a BOOL that fills 4 bytes of its own, such as 5648; *mask is then left
    // as it was.
    return 0;
}

// The type DDMTYPE_BOOL alone does not tell a single bit from a 4-byte flag like 5168; the id
// does.
int dma_IsBitFlagItem(WORD id) {
    // The same three spans as the BitRun lists. An id range added there must be added here too, or
    // the two functions would disagree about it.
    return (id >= 1281 && id <= 1376) || (id >= 4097 && id <= 4128) || (id >= 4609 && id <= 4640);
}

// Turns a caller's DmaID into the DDM id that the catalogue lookups take. 0 means no item, which
// is unambiguous because the DDM ids start at 1. In the view DMAID_VIEW_PROPS, 36865 gives 0; in
// any other view it gives 5159.
WORD dma_ConvertDmaID(WORD dmaId, int view) {
    // The user-interface library's view ends before the password row.
    size_t rows = view == DMAID_VIEW_PROPS ? DMA_SEARCH_ROWS - 1 : DMA_SEARCH_ROWS;
    // The test of pTable stops at the end entry should the row count ever exceed the entries
    // filled in.
    for (size_t i = 0; i < rows && SerchConvertFuncID_Tbl[i].pTable; ++i) {
        const DMA_SEARCHID& search = SerchConvertFuncID_Tbl[i];
        // Both ends of a range belong to it.
        if (dmaId < search.wFirstDmaId || dmaId > search.wLastDmaId) continue;
        // The tables end with DmaID 0, so a DmaID of 0 can never match; it already falls outside
        // all ranges.
        for (const DMA_CNVID* row = search.pTable; row->wDmaId; ++row)
            if (row->wDmaId == dmaId) return row->wDdmId;
        // Inside a range but in one of its gaps, as 798 is. No other row covers the number, so the
        // search ends here.
        return 0;
    }
    return 0;
}
