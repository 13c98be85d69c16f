// The job-information comment: the paged record array, the list that
// collects a job's values, and the resumable writer of its
// "@PJL COMMENT VQJOBINFO " lines. Nothing here reads settings or writes to
// a device: the caller fills the list and sends the text.
#include "ij_comment.h"

#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------- the paged array
namespace {

// Bytes of a full block: a block holds floor(kBlockBytes / record size) records.
constexpr DWORD kBlockBytes = 64000;
constexpr DWORD kMaxDword = 0xFFFFFFFFu;

} // namespace

struct IJ_Block {
    BYTE* memory;   // capacity * record size bytes of zeroed global memory; freed with the array
    DWORD capacity; // records it has room for, 1 to perBlock
    DWORD used;     // records appended into it
};

struct IJ_Array {
    DWORD recordSize; // S, bytes of one record
    DWORD perBlock;   // E = floor(64000 / S), records of a full block
    DWORD growth;     // G, records added to the capacity when the array is full
    DWORD capacity;   // records the blocks have room for
    DWORD count;      // records appended
    IJ_Block* blocks; // the block table, global memory of blockCount entries
    DWORD blockCount;
    DWORD inUse;      // blocks records go into; the current block is inUse - 1
    DWORD current;    // the current record, 1-based, 0 = none
    BYTE* currentAddr; // its address, NULL when none
};

namespace {

IJ_Block* NewBlockTable(DWORD n) { return (IJ_Block*)GlobalAlloc(GPTR, (SIZE_T)n * sizeof(IJ_Block)); }

// Frees the memory of blocks [first, last) of a table.
void FreeBlockMemory(IJ_Block* blocks, DWORD first, DWORD last) {
    for (DWORD i = first; i < last; ++i)
        if (blocks[i].memory) GlobalFree(blocks[i].memory);
}

// Gives blocks [first, first + n) a zeroed memory of their own: full blocks
// but the last, which holds `records` mod E records when that is not 0. On a
// failed allocation the blocks made here are freed again.
bool MakeBlocks(const IJ_Array* array, IJ_Block* blocks, DWORD first, DWORD n, DWORD records) {
    for (DWORD i = 0; i < n; ++i) {
        IJ_Block& b = blocks[first + i];
        DWORD rest = records % array->perBlock;
        b.capacity = (i + 1 == n && rest) ? rest : array->perBlock;
        b.used = 0;
        b.memory = (BYTE*)GlobalAlloc(GPTR, (SIZE_T)b.capacity * array->recordSize);
        if (!b.memory) {
            FreeBlockMemory(blocks, first, first + i);
            return false;
        }
    }
    return true;
}

DWORD BlocksFor(const IJ_Array* array, DWORD records) {
    return records / array->perBlock + (records % array->perBlock != 0);
}

// The address of record `index` (1-based), NULL when there is none: the
// walk over the blocks in use, each holding its used count.
BYTE* RecordAt(const IJ_Array* array, DWORD index) {
    if (!array || index == 0 || index > array->count) return nullptr;
    for (DWORD i = 0; i < array->inUse; ++i) {
        const IJ_Block& b = array->blocks[i];
        if (index <= b.used) return b.memory + (SIZE_T)(index - 1) * array->recordSize;
        index -= b.used;
    }
    return nullptr;
}

// A copy of a block's records in new zeroed memory of `capacity` records;
// the block itself is untouched, NULL when memory runs out.
BYTE* reallocMemBlock(const IJ_Array* array, const IJ_Block& block, DWORD capacity) {
    BYTE* memory = (BYTE*)GlobalAlloc(GPTR, (SIZE_T)capacity * array->recordSize);
    if (memory && block.used) memcpy(memory, block.memory, (SIZE_T)block.used * array->recordSize);
    return memory;
}

// Adds G records of room to a full array: the current block is first
// enlarged towards a full block, the rest of the growth becomes new blocks
// after it. Every allocation is made before anything changes, so a failure
// leaves the array as it was.
bool jaRealloc(IJ_Array* array) {
    const DWORD growth = array->growth;
    if (growth == 0 || array->capacity > kMaxDword - growth) return false;

    // A full array has every block full: its current block is the table's last.
    const DWORD cur = array->inUse ? array->inUse - 1 : kMaxDword;
    BYTE* enlarged = nullptr;
    DWORD enlargedCapacity = 0;
    DWORD gained = 0;
    if (cur != kMaxDword && array->blocks[cur].capacity < array->perBlock) {
        const IJ_Block& b = array->blocks[cur];
        enlargedCapacity = b.capacity + growth < array->perBlock ? b.capacity + growth : array->perBlock;
        gained = enlargedCapacity - b.capacity;
        enlarged = reallocMemBlock(array, b, enlargedCapacity);
        if (!enlarged) return false;
    }

    const DWORD rest = growth - gained;
    IJ_Block* table = nullptr;
    DWORD added = 0;
    if (rest) {
        added = BlocksFor(array, rest);
        if (array->blockCount > kMaxDword - added) {
            if (enlarged) GlobalFree(enlarged);
            return false;
        }
        table = NewBlockTable(array->blockCount + added);
        if (!table || !MakeBlocks(array, table, array->blockCount, added, rest)) {
            if (table) GlobalFree(table);
            if (enlarged) GlobalFree(enlarged);
            return false;
        }
        if (array->blockCount) memcpy(table, array->blocks, (SIZE_T)array->blockCount * sizeof(IJ_Block));
    }

    // Everything is allocated: commit.
    if (enlarged) {
        IJ_Block& b = array->blocks[cur];
        GlobalFree(b.memory);
        b.memory = enlarged;
        b.capacity = enlargedCapacity;
        if (table) table[cur] = b;
    }
    if (table) {
        if (array->blocks) GlobalFree(array->blocks);
        array->blocks = table;
        array->blockCount += added;
    }
    array->capacity += growth;
    array->currentAddr = RecordAt(array, array->current); // its block may have moved
    return true;
}

} // namespace

IJ_Array* IJ_aInit(DWORD capacity, DWORD recordSize, DWORD growth) {
    if (recordSize == 0 || recordSize > kBlockBytes) return nullptr;
    IJ_Array* array = (IJ_Array*)GlobalAlloc(GPTR, sizeof(IJ_Array));
    if (!array) return nullptr;
    array->recordSize = recordSize;
    array->perBlock = kBlockBytes / recordSize;
    array->growth = growth;
    const DWORD n = BlocksFor(array, capacity);
    if (n) {
        array->blocks = NewBlockTable(n);
        if (!array->blocks || !MakeBlocks(array, array->blocks, 0, n, capacity)) {
            if (array->blocks) GlobalFree(array->blocks);
            GlobalFree(array);
            return nullptr;
        }
    }
    array->blockCount = n;
    array->capacity = capacity;
    array->inUse = n ? 1 : 0;
    return array;
}

void IJ_aEnd(IJ_Array* array) {
    if (!array) return;
    if (array->blocks) {
        FreeBlockMemory(array->blocks, 0, array->blockCount);
        GlobalFree(array->blocks);
    }
    GlobalFree(array);
}

DWORD IJ_aNum(const IJ_Array* array) { return array ? array->count : 0; }

DWORD IJ_aLocate(IJ_Array* array, DWORD index) {
    BYTE* addr = RecordAt(array, index);
    if (!addr) return 0; // the current record stays as it was
    array->current = index;
    array->currentAddr = addr;
    return index;
}

DWORD IJ_aGetIndex(const IJ_Array* array) { return array ? array->current : 0; }

void* IJ_aAddr(const IJ_Array* array) { return array ? array->currentAddr : nullptr; }

int IJ_aGet(const IJ_Array* array, void* destination) {
    if (!array || !destination || !array->currentAddr) return 0;
    memcpy(destination, array->currentAddr, array->recordSize);
    return 1;
}

DWORD IJ_aAppend(IJ_Array* array) {
    if (!array || array->count == kMaxDword) return 0;
    if (array->count == array->capacity && !jaRealloc(array)) return 0;
    // There is room: in the current block, else in the next one.
    if (array->inUse == 0 || array->blocks[array->inUse - 1].used == array->blocks[array->inUse - 1].capacity) {
        if (array->inUse == array->blockCount) return 0; // room counted but no block: cannot happen
        ++array->inUse;
    }
    IJ_Block& b = array->blocks[array->inUse - 1];
    BYTE* addr = b.memory + (SIZE_T)b.used * array->recordSize;
    memset(addr, 0, array->recordSize);
    ++b.used;
    array->current = ++array->count;
    array->currentAddr = addr;
    return array->count;
}

// ---------------------------------------------------------------- the list
namespace {

// Item numbers (1-24) and page field numbers (25-30): the slots of the set flags.
enum : DWORD {
    ITEM_VERSION = 1,
    ITEM_BEGIN,
    ITEM_PDLTYPE,
    ITEM_JOBTYPE,
    ITEM_STOREDJOBTYPE,
    ITEM_JOBCOPIES,
    ITEM_PAGECOPIES,
    ITEM_DUPLEXTYPE,
    ITEM_NUP,
    ITEM_POSTER,
    ITEM_BOOKLETTYPE,
    ITEM_OUTPUTTRAY, // 12-16: no setter
    ITEM_PAGEORDER,
    ITEM_STAPLE,
    ITEM_PUNCH,
    ITEM_FOLD,
    ITEM_SLIPSHEET,
    ITEM_TONERSAVE,
    ITEM_PHYSICALPAGES,
    ITEM_LOGICALPAGES,
    ITEM_PAGEINFOBEGIN,
    ITEM_PAGEINFO,
    ITEM_PAGEINFOEND,
    ITEM_END, // 24
    FIELD_SIZE,
    FIELD_MODE,
    FIELD_COLORS,
    FIELD_INTRAY,
    FIELD_ORIENTATION, // 29-30: no setter
    FIELD_POS,
    FLAG_SLOTS, // 31: slot 0 has no item
};
static_assert(ITEM_END == 24 && FIELD_POS == 30, "item and field numbers");

constexpr char kPrefix[] = "@PJL COMMENT VQJOBINFO ";
static_assert(sizeof kPrefix - 1 == 23, "the line prefix ends in a blank");

// One page record.
struct IJ_PageRecord {
    int colorMode;      // row of IJ_mComColorMode
    int colors;         // colour count, written for colour pages when 0 or more
    DWORD inTray;       // input tray
    int orientation;    // no setter
    DWORD position;     // no setter
    char paperSize[16]; // at most 15 characters, NUL-terminated
};
static_assert(sizeof(IJ_PageRecord) == 36, "page records are 36 bytes");

} // namespace

struct IJ_List {
    IJ_Array* pages;        // page records (IJ_PageRecord); freed with the list
    int pdlIndex;           // item 3: row of IJ_mComPdlType
    char pdlVersion[65];    // item 3: at most 64 characters, NUL-terminated
    int jobType;            // item 4
    int storedType;         // item 5
    int jobCopies;          // item 6
    int pageCopies;         // item 7
    int duplexType;         // item 8
    int nup;                // item 9
    int poster;             // item 10
    int bookletType;        // item 11
    int bookletThreshold;   // item 11, booklet types 2 and 3
    int outputTray;         // item 12, never filled
    int outputBin;
    int pageOrder;          // item 13
    int staple;             // item 14, never filled
    int punchHoles;         // item 15, never filled
    int punchPosition;
    int fold;               // item 16, never filled
    int slipSheet;          // item 17
    int tonerSave;          // item 18
    DWORD logicalPages;     // item 20
    DWORD physicalPages;    // item 19, counted by the writer
    char lineEnd[2];        // LF, or CR LF
    DWORD lineEndLength;    // 1 or 2
    DWORD setFlags[FLAG_SLOTS]; // slot i: 1 when item or page field i is to be written
    DWORD cursorItem;       // next item to write, 0 before the first call
    DWORD cursorPage;       // next page of item 22, 1-based
    DWORD pageCount;        // page records counted at the first call
    WORD status;            // IJ_STATUS_ bits of the text being written
};

namespace {

// ---------------------------------------------------------------- keyword tables
// Rows indexed by the stored value; a row whose value differs from its index
// would give no text.
struct Keyword {
    int value;
    const char* text;
};

static constexpr Keyword IJ_mComPdlType[] = {{0, "UNKNOWN"}, {1, "MOVAN"}, {2, "POSTSCRIPT"}, {3, "PCLXL"}};
static constexpr Keyword IJ_mComJobType[] = {{0, "PRINT"}, {1, "TELVANE"}, {2, "INTERNETFAX"},
                                             {3, "FORMREGISTRATION"}};
static constexpr Keyword IJ_mComStoredJobType[] = {{0, "IMMEDIATE"}, {1, "SECURITY"}, {2, "PROOF"},
                                                   {3, "DELAY"},     {4, "QUICKCOPY"}, {5, "PERSONALBOX"}};
static constexpr Keyword IJ_mComDuplexType[] = {{0, "SIMPLEX"}, {1, "DUPLEX"}, {2, "TUMBLE"}};
// Types 2 and 3 carry a threshold.
static constexpr Keyword IJ_mComBookletType[] = {{0, "NOBOOKLET"}, {1, "NONEDIVIDE"}, {2, "AUTODIVIDE"},
                                                 {3, "MANUALDIVIDE"}};
static constexpr Keyword IJ_mComPageOrder[] = {{0, "1TON"}, {1, "NTO1"}};
static constexpr Keyword IJ_mComSlipSheet[] = {{0, "NOSLIPSHEET"}, {1, "EMPTY"}, {2, "COPY"}};
static constexpr Keyword IJ_mComTonerSave[] = {{0, "OFF"}, {1, "ON"}};
static constexpr Keyword IJ_mComColorMode[] = {{IJ_COLOR_UNKNOWN, "UNKNOWN"}, {IJ_COLOR_COLOR, "COLOR"},
                                               {IJ_COLOR_MONOCHROME, "MONOCHROME"}, {IJ_COLOR_EMPTY, "EMPTY"}};
static_assert(IJ_mComPdlType[IJ_PDL_PCLXL].value == IJ_PDL_PCLXL, "PCL XL's row");
static_assert(IJ_mComColorMode[IJ_COLOR_EMPTY].value == IJ_COLOR_EMPTY, "colour modes by row");

// The keyword of a value, NULL when the table has no row for it.
template <size_t N>
const char* KeywordOf(const Keyword (&table)[N], int value) {
    if (value < 0 || (size_t)value >= N || table[value].value != value) return nullptr;
    return table[value].text;
}

// ---------------------------------------------------------------- required items
static constexpr DWORD IJ_lRequiredPrint[] = {ITEM_PDLTYPE, ITEM_JOBTYPE, ITEM_JOBCOPIES,
                                              ITEM_PAGECOPIES, ITEM_PAGEINFO, FIELD_SIZE};
static constexpr DWORD IJ_lRequiredTelvane[] = {ITEM_PDLTYPE, ITEM_JOBTYPE, ITEM_PAGEINFO, FIELD_SIZE};
static constexpr DWORD IJ_lRequiredInternetFax[] = {ITEM_PDLTYPE, ITEM_JOBTYPE, ITEM_PAGEINFO, FIELD_SIZE};
static constexpr DWORD IJ_lRequiredFormRegistration[] = {ITEM_PDLTYPE, ITEM_JOBTYPE, ITEM_PAGEINFO, FIELD_SIZE};

struct Required {
    const DWORD* items;
    size_t n;
};
// By job type; any other job type requires nothing.
static constexpr Required kRequired[] = {
    {IJ_lRequiredPrint, sizeof IJ_lRequiredPrint / sizeof(DWORD)},                       // PRINT
    {IJ_lRequiredTelvane, sizeof IJ_lRequiredTelvane / sizeof(DWORD)},                   // TELVANE
    {IJ_lRequiredInternetFax, sizeof IJ_lRequiredInternetFax / sizeof(DWORD)},           // INTERNETFAX
    {IJ_lRequiredFormRegistration, sizeof IJ_lRequiredFormRegistration / sizeof(DWORD)}, // FORMREGISTRATION
};
static_assert(sizeof kRequired / sizeof kRequired[0] == sizeof IJ_mComJobType / sizeof IJ_mComJobType[0],
              "one requirement per job type");

bool isLackingRequired(const IJ_List* list) {
    if (list->jobType < 0 || (size_t)list->jobType >= sizeof kRequired / sizeof kRequired[0]) return false;
    const Required& r = kRequired[list->jobType];
    for (size_t i = 0; i < r.n; ++i)
        if (!list->setFlags[r.items[i]]) return true;
    return false;
}

// ---------------------------------------------------------------- item texts
// The text of one line, prefix and line end included. The longest line (the
// PDL item with a 64-character version and CR LF) takes 117 bytes.
struct LineText {
    char bytes[256];
    size_t length = 0;

    __attribute__((format(printf, 2, 3))) void Add(const char* format, ...) {
        va_list args;
        va_start(args, format);
        int n = vsnprintf(bytes + length, sizeof bytes - length, format, args);
        va_end(args);
        if (n > 0) length += (size_t)n < sizeof bytes - length ? (size_t)n : sizeof bytes - 1 - length;
    }
};

// Adds "KEYWORD=" followed by the value's keyword; nothing when the value has none.
template <size_t N>
void AddKeyword(LineText& text, const char* name, const Keyword (&table)[N], int value) {
    if (const char* keyword = KeywordOf(table, value)) text.Add("%s=%s", name, keyword);
}

// Whether a page line carries its paper size.
bool HasSizeField(const IJ_List& list, const IJ_PageRecord& page) {
    return list.setFlags[FIELD_SIZE] && page.paperSize[0];
}

using ItemText = void (*)(const IJ_List& list, const IJ_PageRecord* page, LineText& text);

void Item_Version(const IJ_List&, const IJ_PageRecord*, LineText& text) { text.Add("VERSION=%s", "1.0.0"); }
void Item_Begin(const IJ_List&, const IJ_PageRecord*, LineText& text) { text.Add("BEGIN"); }
void Item_PdlType(const IJ_List& list, const IJ_PageRecord*, LineText& text) {
    if (const char* pdl = KeywordOf(IJ_mComPdlType, list.pdlIndex))
        text.Add("PDLTYPE=PDL[%s]:VERSION[%.64s]", pdl, list.pdlVersion);
}
void Item_JobType(const IJ_List& list, const IJ_PageRecord*, LineText& text) {
    AddKeyword(text, "JOBTYPE", IJ_mComJobType, list.jobType);
}
void Item_StoredJobType(const IJ_List& list, const IJ_PageRecord*, LineText& text) {
    AddKeyword(text, "STOREDJOBTYPE", IJ_mComStoredJobType, list.storedType);
}
void Item_JobCopies(const IJ_List& list, const IJ_PageRecord*, LineText& text) {
    if (list.jobCopies > 0) text.Add("JOBCOPIES=%d", list.jobCopies);
}
void Item_PageCopies(const IJ_List& list, const IJ_PageRecord*, LineText& text) {
    if (list.pageCopies > 0) text.Add("PAGECOPIES=%d", list.pageCopies);
}
void Item_DuplexType(const IJ_List& list, const IJ_PageRecord*, LineText& text) {
    AddKeyword(text, "DUPLEXTYPE", IJ_mComDuplexType, list.duplexType);
}
void Item_NUp(const IJ_List& list, const IJ_PageRecord*, LineText& text) {
    if (list.nup >= 1) text.Add("NUP=%d", list.nup);
}
void Item_Poster(const IJ_List& list, const IJ_PageRecord*, LineText& text) {
    if (list.poster >= 1) text.Add("POSTER=%d", list.poster);
}
void Item_BookletType(const IJ_List& list, const IJ_PageRecord*, LineText& text) {
    const char* type = KeywordOf(IJ_mComBookletType, list.bookletType);
    if (!type) return;
    if (list.bookletType < 2)
        text.Add("BOOKLETTYPE=TYPE[%s]", type);
    else if (list.bookletThreshold > 0) // the dividing types need their threshold
        text.Add("BOOKLETTYPE=TYPE[%s]:THRESHOLD[%d]", type, list.bookletThreshold);
}
// Output tray, staple, punch and fold have no setter: their flags are never set.
void Item_NeverFilled(const IJ_List&, const IJ_PageRecord*, LineText&) {}
void Item_PageOrder(const IJ_List& list, const IJ_PageRecord*, LineText& text) {
    AddKeyword(text, "PAGEORDER", IJ_mComPageOrder, list.pageOrder);
}
void Item_SlipSheet(const IJ_List& list, const IJ_PageRecord*, LineText& text) {
    AddKeyword(text, "SLIPSHEET", IJ_mComSlipSheet, list.slipSheet);
}
void Item_TonerSave(const IJ_List& list, const IJ_PageRecord*, LineText& text) {
    AddKeyword(text, "TONERSAVE", IJ_mComTonerSave, list.tonerSave);
}
void Item_PhysicalPages(const IJ_List& list, const IJ_PageRecord*, LineText& text) {
    text.Add("PHYSICALPAGES=%lu", (unsigned long)list.physicalPages);
}
void Item_LogicalPages(const IJ_List& list, const IJ_PageRecord*, LineText& text) {
    text.Add("LOGICALPAGES=%lu", (unsigned long)list.logicalPages);
}
void Item_PageInfoBegin(const IJ_List&, const IJ_PageRecord*, LineText& text) { text.Add("PAGEINFOBEGIN"); }
// One page: its fields joined by ":", each when its flag is set and its value gives text.
void Item_PageInfo(const IJ_List& list, const IJ_PageRecord* page, LineText& text) {
    text.Add("PAGEINFO=");
    const char* separator = "";
    if (HasSizeField(list, *page)) {
        text.Add("SIZE[%.15s]", page->paperSize);
        separator = ":";
    }
    const char* mode = KeywordOf(IJ_mComColorMode, page->colorMode);
    if (list.setFlags[FIELD_MODE] && mode) {
        text.Add("%sMODE[%s]", separator, mode);
        separator = ":";
    }
    if (list.setFlags[FIELD_COLORS] && page->colorMode == IJ_COLOR_COLOR && page->colors >= 0) {
        text.Add("%sCOLORS[%d]", separator, page->colors);
        separator = ":";
    }
    if (list.setFlags[FIELD_INTRAY]) text.Add("%sINTRAY[%u]", separator, (unsigned)page->inTray);
}
void Item_PageInfoEnd(const IJ_List&, const IJ_PageRecord*, LineText& text) { text.Add("PAGEINFOEND"); }
void Item_End(const IJ_List&, const IJ_PageRecord*, LineText& text) { text.Add("END"); }

// The items in the order they are written; row i - 1 is item i.
struct ItemRow {
    DWORD item;
    ItemText text;
};
static constexpr ItemRow kItems[] = {
    {ITEM_VERSION, Item_Version},
    {ITEM_BEGIN, Item_Begin},
    {ITEM_PDLTYPE, Item_PdlType},
    {ITEM_JOBTYPE, Item_JobType},
    {ITEM_STOREDJOBTYPE, Item_StoredJobType},
    {ITEM_JOBCOPIES, Item_JobCopies},
    {ITEM_PAGECOPIES, Item_PageCopies},
    {ITEM_DUPLEXTYPE, Item_DuplexType},
    {ITEM_NUP, Item_NUp},
    {ITEM_POSTER, Item_Poster},
    {ITEM_BOOKLETTYPE, Item_BookletType},
    {ITEM_OUTPUTTRAY, Item_NeverFilled},
    {ITEM_PAGEORDER, Item_PageOrder},
    {ITEM_STAPLE, Item_NeverFilled},
    {ITEM_PUNCH, Item_NeverFilled},
    {ITEM_FOLD, Item_NeverFilled},
    {ITEM_SLIPSHEET, Item_SlipSheet},
    {ITEM_TONERSAVE, Item_TonerSave},
    {ITEM_PHYSICALPAGES, Item_PhysicalPages},
    {ITEM_LOGICALPAGES, Item_LogicalPages},
    {ITEM_PAGEINFOBEGIN, Item_PageInfoBegin},
    {ITEM_PAGEINFO, Item_PageInfo},
    {ITEM_PAGEINFOEND, Item_PageInfoEnd},
    {ITEM_END, Item_End},
};
static_assert(sizeof kItems / sizeof kItems[0] == ITEM_END, "one row per item");
constexpr bool ItemsInOrder() {
    for (DWORD i = 0; i < ITEM_END; ++i)
        if (kItems[i].item != i + 1) return false;
    return true;
}
static_assert(ItemsInOrder(), "row i - 1 is item i");

void FormatLine(const IJ_List& list, DWORD item, const IJ_PageRecord* page, LineText& line) {
    line.Add("%s", kPrefix);
    kItems[item - 1].text(list, page, line);
    line.Add("%.*s", (int)list.lineEndLength, list.lineEnd);
}

// Back to the start of the text; a list never written stays before its first call.
void ResetCursor(IJ_List* list) {
    if (list->cursorItem == 0) return;
    list->cursorItem = ITEM_VERSION;
    list->cursorPage = 1;
}

// The job's page records, in the records' own type.
IJ_PageRecord* Page(const IJ_List* list, DWORD index) { return (IJ_PageRecord*)RecordAt(list->pages, index); }
IJ_PageRecord* CurrentPage(const IJ_List* list) {
    return list ? (IJ_PageRecord*)IJ_aAddr(list->pages) : nullptr;
}

// Stores an item's value and marks the item.
int SetItem(IJ_List* list, DWORD item, int& field, int value) {
    field = value;
    list->setFlags[item] = 1;
    return 1;
}

} // namespace

IJ_List* IJ_lInit(DWORD initialPages, DWORD pageGrowth) {
    IJ_List* list = (IJ_List*)GlobalAlloc(GPTR, sizeof(IJ_List));
    if (!list) return nullptr;
    list->pages = IJ_aInit(initialPages, sizeof(IJ_PageRecord), pageGrowth);
    if (!list->pages) {
        GlobalFree(list);
        return nullptr;
    }
    IJ_lSetCRPut(list, 0);
    list->setFlags[ITEM_VERSION] = list->setFlags[ITEM_BEGIN] = list->setFlags[ITEM_END] = 1;
    return list;
}

void IJ_lEnd(IJ_List* list) {
    if (!list) return;
    IJ_aEnd(list->pages);
    GlobalFree(list);
}

void IJ_lSetCRPut(IJ_List* list, int flag) {
    if (!list) return;
    if (flag) {
        list->lineEnd[0] = '\r';
        list->lineEnd[1] = '\n';
        list->lineEndLength = 2;
    } else {
        list->lineEnd[0] = '\n';
        list->lineEnd[1] = 0;
        list->lineEndLength = 1;
    }
}

int IJ_lSetPdlType(IJ_List* list, int index, LPCSTR version) {
    if (!list || !version) return 0;
    size_t n = strnlen(version, sizeof list->pdlVersion - 1);
    memcpy(list->pdlVersion, version, n);
    list->pdlVersion[n] = 0;
    return SetItem(list, ITEM_PDLTYPE, list->pdlIndex, index);
}

int IJ_lSetJobType(IJ_List* list, int type) { return list ? SetItem(list, ITEM_JOBTYPE, list->jobType, type) : 0; }
int IJ_lSetStoredType(IJ_List* list, int type) {
    return list ? SetItem(list, ITEM_STOREDJOBTYPE, list->storedType, type) : 0;
}
int IJ_lSetJobCopies(IJ_List* list, int copies) {
    return list ? SetItem(list, ITEM_JOBCOPIES, list->jobCopies, copies) : 0;
}
int IJ_lSetPageCopies(IJ_List* list, int copies) {
    return list ? SetItem(list, ITEM_PAGECOPIES, list->pageCopies, copies) : 0;
}
int IJ_lSetDuplexType(IJ_List* list, int type) {
    return list ? SetItem(list, ITEM_DUPLEXTYPE, list->duplexType, type) : 0;
}
int IJ_lSetNUp(IJ_List* list, int nup) { return list ? SetItem(list, ITEM_NUP, list->nup, nup) : 0; }
int IJ_lSetPoster(IJ_List* list, int poster) { return list ? SetItem(list, ITEM_POSTER, list->poster, poster) : 0; }
int IJ_lSetBooklet(IJ_List* list, int type, int threshold) {
    if (!list) return 0;
    list->bookletThreshold = threshold;
    return SetItem(list, ITEM_BOOKLETTYPE, list->bookletType, type);
}
int IJ_lSetPageOrder(IJ_List* list, int order) {
    return list ? SetItem(list, ITEM_PAGEORDER, list->pageOrder, order) : 0;
}
int IJ_lSetSlipSheet(IJ_List* list, int slip) {
    return list ? SetItem(list, ITEM_SLIPSHEET, list->slipSheet, slip) : 0;
}
int IJ_lSetTonerSave(IJ_List* list, int save) {
    return list ? SetItem(list, ITEM_TONERSAVE, list->tonerSave, save) : 0;
}
int IJ_lSetLogicalPages(IJ_List* list, DWORD pages) {
    if (!list) return 0;
    list->logicalPages = pages;
    list->setFlags[ITEM_LOGICALPAGES] = 1;
    return 1;
}

// ---------------------------------------------------------------- page records
DWORD IJ_lAppendPage(IJ_List* list) { return list ? IJ_aAppend(list->pages) : 0; }

DWORD IJ_lGetIndex(const IJ_List* list) { return list ? IJ_aGetIndex(list->pages) : 0; }

int IJ_lSetPaperSize(IJ_List* list, LPCSTR text) {
    IJ_PageRecord* page = CurrentPage(list);
    if (!page || !text) return 0;
    size_t n = strnlen(text, sizeof page->paperSize - 1);
    memcpy(page->paperSize, text, n);
    page->paperSize[n] = 0;
    list->setFlags[ITEM_PAGEINFO] = list->setFlags[FIELD_SIZE] = 1;
    return 1;
}

int IJ_lSetColorMode(IJ_List* list, int mode) {
    IJ_PageRecord* page = CurrentPage(list);
    if (!page) return 0;
    page->colorMode = mode;
    list->setFlags[ITEM_PAGEINFO] = list->setFlags[FIELD_MODE] = 1;
    return 1;
}

int IJ_lSetColors(IJ_List* list, int count) {
    IJ_PageRecord* page = CurrentPage(list);
    if (!page) return 0;
    page->colors = count;
    list->setFlags[ITEM_PAGEINFO] = list->setFlags[FIELD_COLORS] = 1;
    return 1;
}

int IJ_lSetInTray(IJ_List* list, DWORD tray) {
    IJ_PageRecord* page = CurrentPage(list);
    if (!page) return 0;
    page->inTray = tray;
    list->setFlags[ITEM_PAGEINFO] = list->setFlags[FIELD_INTRAY] = 1;
    return 1;
}

// ---------------------------------------------------------------- the writer
int IJ_lGetComment(IJ_List* list, LPSTR buffer, DWORD size, int* more, WORD* status) {
    if (more) *more = 0;
    if (!list || !buffer || size == 0 || !more || !status) {
        if (list) ResetCursor(list);
        return -1;
    }
    if (list->cursorItem == 0) {
        list->status = isLackingRequired(list) ? IJ_STATUS_LACKING : 0;
        list->pageCount = IJ_aNum(list->pages);
        list->physicalPages = 0;
        for (DWORD i = 1; i <= list->pageCount; ++i) {
            const IJ_PageRecord* page = Page(list, i);
            if (page && page->colorMode != IJ_COLOR_EMPTY) ++list->physicalPages;
        }
        if (list->pageCount)
            list->setFlags[ITEM_PHYSICALPAGES] = list->setFlags[ITEM_PAGEINFOBEGIN] =
                list->setFlags[ITEM_PAGEINFOEND] = 1;
        list->cursorItem = ITEM_VERSION;
        list->cursorPage = 1;
    }

    // The byte count is the result: a buffer beyond INT_MAX is used up to INT_MAX.
    const DWORD room = size < (DWORD)INT_MAX ? size : (DWORD)INT_MAX;
    DWORD written = 0;
    while (list->cursorItem >= ITEM_VERSION && list->cursorItem <= ITEM_END) {
        const DWORD item = list->cursorItem;
        if (!list->setFlags[item]) {
            ++list->cursorItem;
            continue;
        }
        const IJ_PageRecord* page = nullptr;
        if (item == ITEM_PAGEINFO) {
            // Only pages counted at the first call that are still there: the
            // array may have grown since, and the count is never trusted alone.
            DWORD pages = IJ_aNum(list->pages);
            if (list->pageCount < pages) pages = list->pageCount;
            page = list->cursorPage <= pages ? Page(list, list->cursorPage) : nullptr;
            if (!page) {
                ++list->cursorItem;
                list->cursorPage = 1;
                continue;
            }
        }
        LineText line;
        FormatLine(*list, item, page, line);
        if (line.length > room - written) {
            if (written == 0) { // would not fit any buffer of this size: no progress is possible
                ResetCursor(list);
                return -1;
            }
            *more = 1;
            *status = list->status;
            return (int)written;
        }
        memcpy(buffer + written, line.bytes, line.length);
        written += (DWORD)line.length;
        if (page) {
            if (!HasSizeField(*list, *page)) list->status |= IJ_STATUS_LACKING;
            ++list->cursorPage;
        } else {
            ++list->cursorItem;
        }
    }
    ResetCursor(list);
    *more = 0;
    *status = list->status;
    return (int)written;
}
