// The container of a DDD file: opening into a private image, the cursor,
// bounded reads, the header and its versions, the printer-information walk,
// the directory and offset tables, and stored strings with their
// string-resource references. Knows no record bodies (ddd_records).
#include "ddd_file.h"

#include "cp_convert.h"
#include "resource_lib.h"

#include <cstring>
#include <iterator>

const char* ddd_StatusName(DddError status) {
    switch (status) {
#define DDD_STATUS_CASE(name, value) \
    case value:                      \
        return #name;
        DDD_STATUS_LIST(DDD_STATUS_CASE)
#undef DDD_STATUS_CASE
    }
    return "DDD_UNKNOWN";
}

namespace {

// ---------------------------------------------------------------- bounded reader
// A position in a file's image; every read checks the bytes left first, so
// no offset arithmetic can pass the end or wrap.
struct Reader {
    const BYTE* base;
    DWORD size;
    DWORD pos; // always <= size

    Reader(const DFILE* file, DWORD at) : base(file->image), size(file->size), pos(at <= file->size ? at : file->size) {}
    bool Has(DWORD n) const { return n <= size - pos; }
    bool Skip(DWORD n) {
        if (!Has(n)) return false;
        pos += n;
        return true;
    }
    bool Take(DWORD n, const BYTE** where) {
        if (!Has(n)) return false;
        *where = base + pos;
        pos += n;
        return true;
    }
    bool U8(BYTE* v) {
        if (!Has(1)) return false;
        *v = base[pos++];
        return true;
    }
    bool U16(WORD* v) {
        if (!Has(2)) return false;
        *v = (WORD)(base[pos] | (base[pos + 1] << 8));
        pos += 2;
        return true;
    }
    bool U32(DWORD* v) {
        if (!Has(4)) return false;
        *v = (DWORD)base[pos] | ((DWORD)base[pos + 1] << 8) | ((DWORD)base[pos + 2] << 16) |
             ((DWORD)base[pos + 3] << 24);
        pos += 4;
        return true;
    }
};

bool IsOpen(const DFILE* file) { return file && file->isOpen && file->image; }

// Runs a read on the cursor and keeps the new position only when it succeeded.
template <typename Read>
DddError AtCursor(DFILE* file, Read read) {
    if (!IsOpen(file)) return DDD_ERR_FAILURE;
    Reader r(file, file->cursor);
    if (!read(r)) return DDD_ERR_FAILURE;
    file->cursor = r.pos;
    return DDD_OK;
}

// ---------------------------------------------------------------- string-access state
constexpr int kScratchSlots = 4;
constexpr DWORD kScratchMinimum = 1024;
// A string-table entry holds at most 511 UTF-16 characters.
constexpr int kResourceStringChars = 512;

struct Scratch {
    DWORD size;   // bytes of buffer (a u32: a u16 length plus its terminator can reach 65,536)
    BYTE* buffer; // global memory, kept for reuse until the state is freed
    DWORD inUse;  // 1 while lent out
};

} // namespace

struct DddStringState {
    Scratch scratch[kScratchSlots];
    BYTE referencesAllowed; // 1 until the first string library cannot be loaded
    HMODULE firstLibrary;   // element 0 of printer-information item 38, loaded on first need
};

namespace {

DddStringState* NewStringState() {
    auto* s = (DddStringState*)GlobalAlloc(GPTR, sizeof(DddStringState));
    if (s) s->referencesAllowed = 1;
    return s;
}

void FreeStringState(DddStringState* s) {
    if (!s) return;
    for (Scratch& slot : s->scratch)
        if (slot.buffer) GlobalFree(slot.buffer);
    if (s->firstLibrary) FreeLibrary(s->firstLibrary);
    GlobalFree(s);
}

// The first free slot, regrown when smaller than the request (at least
// 1,024 bytes). NULL when all slots are lent out or memory is short.
Scratch* TakeScratch(DddStringState* s, DWORD bytes) {
    if (bytes < kScratchMinimum) bytes = kScratchMinimum;
    for (Scratch& slot : s->scratch) {
        if (slot.inUse) continue;
        if (slot.size < bytes) {
            BYTE* grown = (BYTE*)GlobalAlloc(GMEM_FIXED, bytes);
            if (!grown) return nullptr;
            if (slot.buffer) GlobalFree(slot.buffer);
            slot.buffer = grown;
            slot.size = bytes;
        }
        slot.inUse = 1;
        return &slot;
    }
    return nullptr;
}

void GiveScratch(Scratch* slot) {
    if (slot) slot->inUse = 0;
}

// A new global copy of a UTF-16 string with its byte size (terminator
// included); DDD_ERR_FAILURE when that size does not fit a u16.
DddError CopyWide(LPCWSTR source, LPWSTR* text, WORD* bytes) {
    DWORD size = ((DWORD)lstrlenW(source) + 1) * sizeof(WCHAR);
    if (size > 0xFFFF) return DDD_ERR_FAILURE;
    auto* copy = (LPWSTR)GlobalAlloc(GMEM_FIXED, size);
    if (!copy) return DDD_ERR_NO_MEMORY;
    memcpy(copy, source, size);
    *text = copy;
    *bytes = (WORD)size;
    return DDD_OK;
}

// Plain decoding: every byte complemented, the text up to the first NUL (or
// all n bytes) converted from the active ANSI code page. The scratch buffer
// holds n + 1 bytes so that the text is always terminated.
DddError DecodePlain(DddStringState* s, const BYTE* stored, WORD n, LPWSTR* text, WORD* bytes) {
    Scratch* slot = TakeScratch(s, (DWORD)n + 1);
    if (!slot) return DDD_ERR_NO_MEMORY;
    for (WORD i = 0; i < n; ++i) slot->buffer[i] = (BYTE)~stored[i];
    slot->buffer[n] = 0;
    int chars = 0;
    LPWSTR wide = allocAndCopyMB2WC(0, (LPCSTR)slot->buffer, &chars);
    GiveScratch(slot);
    if (!wide) return DDD_ERR_NO_MEMORY;
    DWORD size = ((DWORD)lstrlenW(wide) + 1) * sizeof(WCHAR);
    if (size > 0xFFFF) {
        GlobalFree(wide);
        return DDD_ERR_FAILURE;
    }
    *text = wide;
    *bytes = (WORD)size;
    return DDD_OK;
}

// Loads string library `number` (1-based) named by item 38 of `file`, as
// data only, from the driver directory. NULL when the item has no such
// element or the library cannot be loaded.
HMODULE LoadStringLibrary(DFILE* file, WORD number) {
    const BYTE* stored = nullptr;
    WORD length = 0;
    if (dfile_PrinterInfoStringBytes(file, 38, (WORD)(number - 1), &stored, &length) != DDD_OK || !length)
        return nullptr;
    LPWSTR name = nullptr;
    WORD nameBytes = 0;
    if (DecodePlain(file->strings, stored, length, &name, &nameBytes) != DDD_OK) return nullptr;
    HMODULE lib = nullptr;
    WCHAR path[MAX_PATH];
    if (dfile_IsBareFileName(name) && vqlib_GetDriverDirectory(path, sizeof path) &&
        lstrlenW(path) + lstrlenW(name) < MAX_PATH) {
        lstrcatW(path, name);
        lib = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    GlobalFree(name);
    return lib;
}

// The string-table entry `id` of the library (an id the library lacks gives
// an empty text) as a new string.
DddError LoadReferencedString(DddStringState* s, HMODULE lib, WORD id, LPWSTR* text, WORD* bytes) {
    Scratch* slot = TakeScratch(s, kResourceStringChars * sizeof(WCHAR));
    if (!slot) return DDD_ERR_NO_MEMORY;
    auto* buffer = (LPWSTR)slot->buffer;
    if (LoadStringW(lib, id, buffer, kResourceStringChars) <= 0) buffer[0] = 0;
    DddError status = CopyWide(buffer, text, bytes);
    GiveScratch(slot);
    return status;
}

// Tries a string-resource reference: DDD_OK with the text, DDD_ERR_NOT_FOUND
// when it cannot be resolved (the caller decodes the fallback), or the
// status of a failure that must not be hidden.
DddError TryReference(DFILE* file, WORD library, WORD id, LPWSTR* text, WORD* bytes) {
    DddStringState* s = file->strings;
    if (library == 1) {
        if (!s->firstLibrary) {
            DFILE* main = file->mainFile ? file->mainFile : file;
            s->firstLibrary = LoadStringLibrary(main, 1);
            if (!s->firstLibrary) {
                s->referencesAllowed = 0; // for the life of the file pair
                return DDD_ERR_NOT_FOUND;
            }
        }
        return LoadReferencedString(s, s->firstLibrary, id, text, bytes);
    }
    HMODULE lib = LoadStringLibrary(file, library);
    if (!lib) return DDD_ERR_NOT_FOUND;
    DddError status = LoadReferencedString(s, lib, id, text, bytes);
    FreeLibrary(lib);
    return status;
}

// ---------------------------------------------------------------- printer information
// The schema of the printer-information block: per item its element count
// (0: a u16 count is stored) and element size (0: each element is a stored
// string with its u16 length).
struct SchemaRow {
    WORD count;
    WORD size;
};
static constexpr SchemaRow kPrinterInfoSchema[] = {
    {1, 4},                                         // 0 length L of items 1-41
    {1, 2},                                         // 1 printer picture Image id
    {1, 4},                                         // 2 job-control header base size
    {0, 2},                                         // 3 not read
    {1, 2},                                         // 4 maximum copies
    {1, 1},                                         // 5 colour capability
    {1, 4},                                         // 6 printer object value
    {1, 1},                                         // 7 ICM version
    {1, 4}, {1, 4},                                 // 8, 9 not read
    {1, 2},                                         // 10 paper-width limit
    {1, 4},                                         // 11 not read
    {1, 4},                                         // 12 standard-equipment bits
    {1, 0},                                         // 13 colour profile file name
    {0, 1},                                         // 14 not read
    {1, 4},                                         // 15 not read
    {1, 2},                                         // 16 print rate
    {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, // 17-22 library names of kinds 0-5
    {1, 1},                                         // 23 device kind
    {1, 2}, {1, 2},                                 // 24, 25 fax header sizes
    {1, 4}, {1, 4}, {1, 4}, {1, 4},                 // 26-29 capability flag words
    {0, 2},                                         // 30 fax send-sheet font ids
    {0, 0},                                         // 31 default fax form
    {1, 0},                                         // 32 document of the help button
    {1, 0},                                         // 33 registry key of the templates
    {1, 0}, {1, 0},                                 // 34, 35 version texts
    {1, 0},                                         // 36 per-user registry key prefix
    {0, 2},                                         // 37 papers of the paper lists
    {0, 0},                                         // 38 string library file names
    {0, 0},                                         // 39 library names of kinds 6-9 and 12
    {1, 0},                                         // 40 device-configuration query string
    {1, 0},                                         // 41 product text
};
static_assert(std::size(kPrinterInfoSchema) == kDddPrinterInfoItems, "one schema row per stored item");

// Where an item lies: its first element, its count and element size.
struct ItemView {
    DWORD first;
    WORD count;
    WORD size;
};

// Skips count elements of the size (0: stored strings) at the reader.
bool SkipElements(Reader& r, WORD count, WORD size) {
    if (size) return r.Skip((DWORD)count * size);
    for (WORD i = 0; i < count; ++i) {
        WORD length = 0;
        if (!r.U16(&length) || !r.Skip(length)) return false;
    }
    return true;
}

// Skips one whole item at the reader.
bool SkipItem(Reader& r, const SchemaRow& row) {
    WORD count = row.count;
    if (!count && !r.U16(&count)) return false;
    return SkipElements(r, count, row.size);
}

// Walks the schema from offset 224 to the item and checks that the whole
// item lies inside the file.
DddError FindItem(const DFILE* file, int item, ItemView* view) {
    if (!IsOpen(file) || item < 0 || item >= kDddPrinterInfoItems) return DDD_ERR_FAILURE;
    Reader r(file, kDddPrinterInfoOffset);
    for (int i = 0; i < item; ++i)
        if (!SkipItem(r, kPrinterInfoSchema[i])) return DDD_ERR_FAILURE;
    const SchemaRow& row = kPrinterInfoSchema[item];
    view->count = row.count;
    view->size = row.size;
    if (!view->count && !r.U16(&view->count)) return DDD_ERR_FAILURE;
    view->first = r.pos;
    return SkipElements(r, view->count, view->size) ? DDD_OK : DDD_ERR_FAILURE;
}

// The position of the category in the directory order.
static constexpr WORD kDirectoryOrder[] = {3, 4, 5, 6, 17, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23};
static_assert(std::size(kDirectoryOrder) == kDddDirectoryEntries, "one directory entry per record category");

int DirectoryPosition(WORD category) {
    for (int i = 0; i < kDddDirectoryEntries; ++i)
        if (kDirectoryOrder[i] == category) return i;
    return -1;
}

} // namespace

// ---------------------------------------------------------------- opening and closing
int MAPFILE(LPCWSTR path, LPVOID* view, LPVOID* secondView, DWORD* size) {
    if (!path || !view || !secondView || !size) return 0;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    LPVOID base = nullptr;
    if (low != INVALID_FILE_SIZE && high == 0 && low != 0) {
        HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping) {
            base = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
            CloseHandle(mapping); // the view keeps the mapping
        }
    }
    CloseHandle(file);
    if (!base) return 0;
    *view = base;
    *secondView = base;
    *size = low;
    return 1;
}

bool dfile_IsBareFileName(LPCWSTR name) {
    if (!name || !name[0]) return false;
    // "." and ".." name folders, not files.
    if (name[0] == u'.' && (!name[1] || (name[1] == u'.' && !name[2]))) return false;
    for (LPCWSTR p = name; *p; ++p)
        if (*p == u'\\' || *p == u'/' || *p == u':') return false;
    return true;
}

DddError DFILE_OpenFileX(LPCWSTR path, DFILE* file, DFILE* mainFile) {
    if (!path || !file || file->isOpen) return DDD_ERR_FAILURE;
    if (mainFile && (!IsOpen(mainFile) || !mainFile->strings)) return DDD_ERR_FAILURE;
    DddStringState* strings = mainFile ? mainFile->strings : NewStringState();
    if (!strings) return DDD_ERR_NO_MEMORY;
    LPVOID view = nullptr, second = nullptr;
    DWORD size = 0;
    if (!MAPFILE(path, &view, &second, &size)) {
        if (!mainFile) FreeStringState(strings);
        return DDD_ERR_FAILURE;
    }
    BYTE* image = (BYTE*)GlobalAlloc(GMEM_FIXED, size);
    if (image) memcpy(image, view, size);
    UnmapViewOfFile(view);
    if (!image) {
        if (!mainFile) FreeStringState(strings);
        return DDD_ERR_NO_MEMORY;
    }
    file->openMarker = image;
    file->isOpen = 1;
    file->image = image;
    file->size = size;
    file->cursor = 0;
    file->kind = mainFile ? DFILE_COMPANION : DFILE_MAIN;
    file->packedVersion = 0;
    file->formatVersion = 0;
    file->mainFile = mainFile;
    file->strings = strings;
    file->ownsStrings = mainFile ? 0 : 1;
    return DDD_OK;
}

DddError DFILE_CloseFileX(DFILE* file) {
    if (!file || !file->isOpen) return DDD_ERR_FAILURE;
    if (file->image) GlobalFree(file->image);
    if (file->ownsStrings) FreeStringState(file->strings);
    WORD kind = file->kind;
    memset(file, 0, sizeof *file);
    file->kind = kind;
    return DDD_OK;
}

// ---------------------------------------------------------------- cursor and bytes
DddError DFILE_Seek(DFILE* file, int mode, LONG n) {
    if (!IsOpen(file)) return DDD_ERR_FAILURE;
    long long target = mode == DFILE_SEEK_RELATIVE ? (long long)file->cursor + n : (long long)n;
    if (target < 0 || target > (long long)file->size) return DDD_ERR_FAILURE;
    file->cursor = (DWORD)target;
    return DDD_OK;
}

DddError dfile_SeekTo(DFILE* file, DWORD offset) {
    if (!IsOpen(file) || offset > file->size) return DDD_ERR_FAILURE;
    file->cursor = offset;
    return DDD_OK;
}

DddError DFILE_SeekBack(DFILE* file, DWORD n) {
    if (!IsOpen(file) || n > file->cursor) return DDD_ERR_FAILURE;
    file->cursor -= n;
    return DDD_OK;
}

DddError DFILE_ReadFile(DFILE* file, void* destination, DWORD n) {
    if (!destination || n == 0) return DDD_ERR_FAILURE;
    return AtCursor(file, [&](Reader& r) {
        const BYTE* p = nullptr;
        if (!r.Take(n, &p)) return false;
        memcpy(destination, p, n);
        return true;
    });
}

DddError dfile_ReadU8(DFILE* file, BYTE* value) {
    return AtCursor(file, [&](Reader& r) { return r.U8(value); });
}
DddError dfile_ReadU16(DFILE* file, WORD* value) {
    return AtCursor(file, [&](Reader& r) { return r.U16(value); });
}
DddError dfile_ReadI16(DFILE* file, SHORT* value) {
    WORD raw = 0;
    DddError status = dfile_ReadU16(file, &raw);
    if (status == DDD_OK) *value = (SHORT)raw;
    return status;
}
DddError dfile_ReadU32(DFILE* file, DWORD* value) {
    return AtCursor(file, [&](Reader& r) { return r.U32(value); });
}
DddError dfile_Skip(DFILE* file, DWORD n) {
    return AtCursor(file, [&](Reader& r) { return r.Skip(n); });
}
DddError dfile_Take(DFILE* file, DWORD n, const BYTE** where) {
    return AtCursor(file, [&](Reader& r) { return r.Take(n, where); });
}

// ---------------------------------------------------------------- header and versions
DWORD DFILE_PackVersion(DWORD major, DWORD minor, DWORD build) { return (major << 24) + (minor << 16) + build; }

DddError dfile_ParseVersionText(const char field[24], BYTE* major, BYTE* minor, WORD* build) {
    const char* nul = (const char*)memchr(field, 0, 24);
    const int n = nul ? (int)(nul - field) : 24;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Digits from i; the value stops growing past `limit` so that it cannot wrap.
    auto number = [&](int& i, DWORD limit) {
        DWORD v = 0;
        for (; i < n && isDigit(field[i]); ++i)
            if (v <= limit) v = v * 10 + (DWORD)(field[i] - '0');
        return v;
    };
    int i = 0;
    while (i < n && field[i] != ':') ++i;
    if (i == n) return DDD_ERR_FAILURE;
    ++i;
    DWORD maj = number(i, 255);
    if (i >= n) return DDD_ERR_FAILURE; // no separator
    ++i;
    DWORD min = number(i, 255);
    if (i >= n) return DDD_ERR_FAILURE; // no separator
    ++i;
    if (i >= n) return DDD_ERR_FAILURE; // nothing after it
    DWORD bld = number(i, 65535);
    if (maj > 255 || min > 255 || bld > 65535) return DDD_ERR_FAILURE;
    *major = (BYTE)maj;
    *minor = (BYTE)min;
    *build = (WORD)bld;
    return DDD_OK;
}

DWORD dfile_FormatVersionOf(const BYTE bytes[4]) {
    long long v = 0;
    for (int i = 0; i < 4; ++i) v = v * 256 + (signed char)bytes[i];
    return (DWORD)(unsigned long long)v;
}

const DddHeader* dfile_Header(const DFILE* file) {
    if (!IsOpen(file) || file->size < sizeof(DddHeader)) return nullptr;
    return reinterpret_cast<const DddHeader*>(file->image);
}

DddError dfile_CheckVersion(DFILE* file) {
    const DddHeader* header = dfile_Header(file);
    if (!header) return DDD_ERR_FAILURE;
    BYTE major = 0, minor = 0;
    WORD build = 0;
    DddError status = dfile_ParseVersionText(header->versionText, &major, &minor, &build);
    if (status != DDD_OK) return status;
    DWORD packed = DFILE_PackVersion(major, minor, build);
    if (packed > DFILE_PackVersion(255, 255, 65535)) return DDD_ERR_VERSION;
    file->packedVersion = packed;
    file->formatVersion = dfile_FormatVersionOf(header->formatVersion);
    return DDD_OK;
}

// ---------------------------------------------------------------- printer information
DddError dfile_PrinterInfoItem(const DFILE* file, int item, WORD* count, WORD* elementSize, const BYTE** first) {
    ItemView view{};
    DddError status = FindItem(file, item, &view);
    if (status != DDD_OK) return status;
    *count = view.count;
    *elementSize = view.size;
    *first = file->image + view.first;
    return DDD_OK;
}

DddError dfile_PrinterInfoStringBytes(const DFILE* file, int item, WORD index, const BYTE** bytes, WORD* length) {
    ItemView view{};
    DddError status = FindItem(file, item, &view);
    if (status != DDD_OK) return status;
    if (view.size != 0 || index >= view.count) return DDD_ERR_FAILURE;
    Reader r(file, view.first);
    WORD n = 0;
    for (WORD i = 0; i < index; ++i)
        if (!r.U16(&n) || !r.Skip(n)) return DDD_ERR_FAILURE;
    if (!r.U16(&n) || !r.Take(n, bytes)) return DDD_ERR_FAILURE;
    *length = n;
    return DDD_OK;
}

// ---------------------------------------------------------------- stored strings
DddError dfile_DecodeStoredString(DFILE* file, const BYTE* stored, WORD n, LPWSTR* text, WORD* bytes) {
    if (!IsOpen(file) || !file->strings || !stored || n == 0) return DDD_ERR_FAILURE;
    DddStringState* s = file->strings;
    // The stored bytes are kept aside while a reference is tried: loading a
    // library may read this same image again.
    Scratch* slot = TakeScratch(s, n);
    if (!slot) return DDD_ERR_NO_MEMORY;
    memcpy(slot->buffer, stored, n);
    const BYTE* b = slot->buffer;
    DddError status = DDD_ERR_NOT_FOUND;
    if (s->referencesAllowed && n > 5 && b[n - 1] == 0x00) {
        WORD library = (WORD)(b[n - 5] | (b[n - 4] << 8));
        WORD id = (WORD)(b[n - 3] | (b[n - 2] << 8));
        if (library && id) status = TryReference(file, library, id, text, bytes);
    }
    if (status == DDD_ERR_NOT_FOUND) status = DecodePlain(s, b, n, text, bytes);
    GiveScratch(slot);
    return status;
}

DddError dfile_ReadStoredString(DFILE* file, LPWSTR* text, WORD* bytes) {
    *text = nullptr;
    *bytes = 0;
    if (!IsOpen(file)) return DDD_ERR_FAILURE;
    DWORD start = file->cursor;
    WORD n = 0;
    const BYTE* stored = nullptr;
    if (dfile_ReadU16(file, &n) != DDD_OK) return DDD_ERR_FAILURE;
    if (n == 0) return DDD_OK;
    if (dfile_Take(file, n, &stored) != DDD_OK) {
        file->cursor = start;
        return DDD_ERR_FAILURE;
    }
    DddError status = dfile_DecodeStoredString(file, stored, n, text, bytes);
    if (status != DDD_OK) file->cursor = start;
    return status;
}

// ---------------------------------------------------------------- directory and offset tables
DddError dfile_GetTable(const DFILE* file, WORD category, DWORD* table, WORD* count) {
    if (!IsOpen(file)) return DDD_ERR_FAILURE;
    int position = DirectoryPosition(category);
    if (position < 0) return DDD_ERR_NOT_FOUND;
    Reader r(file, kDddPrinterInfoOffset);
    DWORD length = 0, offset = 0;
    if (!r.U32(&length)) return DDD_ERR_FAILURE;
    unsigned long long at =
        (unsigned long long)kDddDirectoryBase + length + kDddDirectorySkip + 7ull * position + 3;
    if (at > file->size) return DDD_ERR_FAILURE;
    Reader e(file, (DWORD)at);
    if (!e.U32(&offset)) return DDD_ERR_FAILURE;
    unsigned long long start = (unsigned long long)offset + 4;
    if (start > file->size) return DDD_ERR_FAILURE;
    Reader t(file, (DWORD)start);
    WORD n = 0;
    // A table whose entries run past the file is damaged as a whole.
    if (!t.U16(&n) || !t.Has(7u * n)) return DDD_ERR_FAILURE;
    *table = (DWORD)start;
    *count = n;
    return DDD_OK;
}

namespace {
DddTableEntry EntryAt(const DFILE* file, DWORD table, WORD n) {
    Reader r(file, table + 2 + 7u * (n - 1u)); // inside the file: checked with the table
    DddTableEntry entry{};
    r.U8(&entry.selector);
    WORD id = 0;
    DWORD offset = 0;
    r.U16(&id);
    r.U32(&offset);
    entry.id = id;
    entry.offset = offset;
    return entry;
}
} // namespace

DddError dfile_GetEntry(const DFILE* file, WORD category, WORD n, DddTableEntry* entry) {
    DWORD table = 0;
    WORD count = 0;
    DddError status = dfile_GetTable(file, category, &table, &count);
    if (status != DDD_OK) return status;
    if (n == 0) return DDD_ERR_FAILURE;
    if (n > count) return DDD_ERR_NOT_FOUND;
    *entry = EntryAt(file, table, n);
    return DDD_OK;
}

DddError dfile_FindEntry(const DFILE* file, WORD category, WORD id, DddTableEntry* entry, WORD* position) {
    DWORD table = 0;
    WORD count = 0;
    DddError status = dfile_GetTable(file, category, &table, &count);
    if (status != DDD_OK) return status;
    for (WORD n = 1; n <= count && n != 0; ++n) {
        DddTableEntry e = EntryAt(file, table, n);
        if (e.id != id) continue;
        *entry = e;
        if (position) *position = n;
        return DDD_OK;
    }
    return DDD_ERR_NOT_FOUND;
}

DddError dfile_GotoEntry(const DddTableEntry* entry, DFILE* main, DFILE* companion, DFILE** at) {
    DFILE* target = entry->selector == DFILE_MAIN ? main : companion;
    if (dfile_SeekTo(target, entry->offset) != DDD_OK) return DDD_ERR_FAILURE;
    *at = target;
    return DDD_OK;
}

DddError DFILE_GotoData(DFILE* main, DFILE* companion, WORD category, WORD n, DFILE** at) {
    if (!at) return DDD_ERR_FAILURE;
    DddTableEntry entry{};
    DddError status = dfile_GetEntry(main, category, n, &entry);
    if (status != DDD_OK) return status;
    return dfile_GotoEntry(&entry, main, companion, at);
}

DddError DFILE_GotoDataByID(DFILE* main, DFILE* companion, WORD category, WORD id, WORD itemNumber, DFILE** at,
                            WORD* categoryAt) {
    if (!at) return DDD_ERR_FAILURE;
    if (itemNumber && category != DDD_CAT_PRINTER_OPTION && category != DDD_CAT_OPTION) return DDD_ERR_FAILURE;
    DddTableEntry entry{};
    DFILE* holder = nullptr;
    DddError status = dfile_FindEntry(main, category, id, &entry, nullptr);
    if (status == DDD_OK) status = dfile_GotoEntry(&entry, main, companion, &holder);
    if (status != DDD_OK) return status;
    if (!itemNumber) {
        *at = holder;
        if (categoryAt) *categoryAt = category;
        return DDD_OK;
    }
    // The Option's item list: reserved 4 and id 2, the name, selection
    // method 1, default item 2, size reference 2, the list's u32 length 4,
    // then its u16 count and the item ids.
    Reader r(holder, holder->cursor);
    WORD nameLength = 0, count = 0, itemId = 0;
    DWORD listLength = 0;
    if (!r.Skip(6) || !r.U16(&nameLength) || !r.Skip((DWORD)nameLength + 5) || !r.U32(&listLength) ||
        !r.U16(&count))
        return DDD_ERR_FAILURE;
    // The count must fit the list's own length, as when the Option is read whole.
    if (listLength < 2 || (DWORD)count * 2 > listLength - 2) return DDD_ERR_FAILURE;
    if (itemNumber > count) return DDD_ERR_NOT_FOUND;
    if (!r.Skip(2u * (itemNumber - 1u)) || !r.U16(&itemId)) return DDD_ERR_FAILURE;
    WORD itemCategory = category == DDD_CAT_PRINTER_OPTION ? DDD_CAT_PRINTER_OPTIONITEM : DDD_CAT_OPTIONITEM;
    status = dfile_FindEntry(holder, itemCategory, itemId, &entry, nullptr);
    if (status == DDD_OK) status = dfile_GotoEntry(&entry, main, companion, at);
    if (status == DDD_OK && categoryAt) *categoryAt = itemCategory;
    return status;
}
