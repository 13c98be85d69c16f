// Chunked blobs in the printer's data. A store takes the size value away
// (and makes sure it is gone) before the first piece is written, and writes
// it last, so that a blob written part of the way reads as no blob until it
// is whole. It keeps the blob it replaces in memory, so that a write failing
// part of the way can put the old pieces and then the old size value back.
// The stores, reads and deletes of one printer's blobs are serialised,
// across threads and processes, by a named mutex of the printer.
#include "pd_chunks.h"

#include "prn_info.h"

#include <cstring>

namespace {

// The size value and the piece prefix of each kind, indexed by kind.
struct RegInfo {
    const char16_t* sizeName;
    const char16_t* prefix;
};
static constexpr RegInfo printerRegInfo[] = {
    {u"FontSubTableSize", u"FontSubTable"},         // PD_KIND_FONTSUBTABLE
    {u"SysTTFontListSize", u"SysTTFontList"},       // PD_KIND_SYSTTFONTLIST
    {u"PrinterDataSize", u"PrinterData"},           // PD_KIND_PRINTERDATA
    {u"UserSettingInfoSize", u"UserSettingInfo"},   // PD_KIND_USERSETTINGINFO
    {u"PaperMarginArraySize", u"PaperMarginArray"}, // PD_KIND_PAPERMARGIN
};
static_assert(sizeof printerRegInfo / sizeof printerRegInfo[0] == PD_KIND_COUNT, "one row per kind");

const RegInfo* KindInfo(int kind) { return kind >= 0 && kind < PD_KIND_COUNT ? &printerRegInfo[kind] : nullptr; }

constexpr int kNameChars = 64;     // a value name: prefix, up to two digits, NUL
constexpr int kPrefixChars = 60;   // the longest prefix or size name taken

// The piece count of a stored size, in 64 bits: a size near 4 GB must not
// wrap round to a small count.
ULONGLONG ChunkCount(DWORD size) { return ((ULONGLONG)size + PD_CHUNK_BYTES - 1) / PD_CHUNK_BYTES; }
// The bytes of piece n (1-based) of a blob of `size` bytes (below PD_BLOB_MAX).
DWORD ChunkShare(DWORD size, DWORD n) {
    DWORD before = (n - 1) * PD_CHUNK_BYTES;
    DWORD left = size - before;
    return left < PD_CHUNK_BYTES ? left : PD_CHUNK_BYTES;
}

bool NameFits(LPCWSTR name) { return name && *name && lstrlenW(name) <= kPrefixChars; }

// prefix + n in decimal, without leading zeroes.
void ChunkName(LPCWSTR prefix, DWORD n, WCHAR (&name)[kNameChars]) {
    lstrcpynW(name, prefix, kPrefixChars + 1);
    _ultow(n, name + lstrlenW(name), 10);
}

// What a read of the stored blob found.
enum class Stored {
    Read,     // the blob, whole
    Absent,   // no size value, or a size of 0
    Damaged,  // a size value that describes no readable blob
    TooLarge, // longer than the caller's buffer
    Error,    // the printer could not be read, or memory is short
};

// The size value: Read with *size, Absent, Damaged (not a 4-byte value, or
// 100 pieces or more) or Error.
Stored ReadSize(HANDLE hPrinter, LPCWSTR sizeName, DWORD* size) {
    DWORD value = 0, type = 0, needed = 0;
    DWORD e = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(sizeName), &type, (LPBYTE)&value, sizeof value, &needed);
    if (e == ERROR_FILE_NOT_FOUND) return Stored::Absent;
    if (e == ERROR_MORE_DATA) return Stored::Damaged;
    if (e != ERROR_SUCCESS) return Stored::Error;
    if (needed != sizeof value) return Stored::Damaged;
    if (value == 0) return Stored::Absent;
    if (ChunkCount(value) >= PD_CHUNK_LIMIT) return Stored::Damaged;
    *size = value;
    return Stored::Read;
}

// Reads every piece of a blob of `size` bytes into `to`; each must hold
// exactly its share.
Stored ReadChunks(HANDLE hPrinter, LPCWSTR prefix, DWORD size, BYTE* to) {
    for (DWORD n = 1, at = 0; at < size; ++n) {
        WCHAR name[kNameChars];
        ChunkName(prefix, n, name);
        DWORD share = ChunkShare(size, n), type = 0, needed = 0;
        DWORD e = GetPrinterDataW(hPrinter, name, &type, to + at, share, &needed);
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_MORE_DATA) return Stored::Damaged;
        if (e != ERROR_SUCCESS) return Stored::Error;
        if (needed != share) return Stored::Damaged; // a short piece would leave a gap
        at += share;
    }
    return Stored::Read;
}

// The stored blob, into the caller's buffer (capacity *size) or a new block.
Stored Load(HANDLE hPrinter, LPCWSTR sizeName, LPCWSTR prefix, DWORD* size, void** buffer, bool callerBuffer) {
    if (!callerBuffer) *buffer = nullptr;
    DWORD stored = 0;
    Stored found = ReadSize(hPrinter, sizeName, &stored);
    if (found != Stored::Read) return found;
    BYTE* to;
    if (callerBuffer) {
        if (stored > *size) return Stored::TooLarge;
        to = static_cast<BYTE*>(*buffer);
    } else {
        to = static_cast<BYTE*>(GlobalAlloc(GPTR, stored));
        if (!to) return Stored::Error;
    }
    found = ReadChunks(hPrinter, prefix, stored, to);
    if (found != Stored::Read) {
        if (!callerBuffer) GlobalFree(to);
        return found;
    }
    if (!callerBuffer) *buffer = to;
    *size = stored;
    return Stored::Read;
}

// Writes pieces first..last of a blob of `size` bytes; the number of the
// first piece that fails, or 0 when all were written.
DWORD WriteChunks(HANDLE hPrinter, LPCWSTR prefix, const BYTE* data, DWORD size, DWORD first, DWORD last) {
    for (DWORD n = first; n <= last; ++n) {
        WCHAR name[kNameChars];
        ChunkName(prefix, n, name);
        DWORD at = (n - 1) * PD_CHUNK_BYTES;
        if (SetPrinterDataW(hPrinter, name, REG_BINARY, const_cast<BYTE*>(data + at), ChunkShare(size, n)) !=
            ERROR_SUCCESS)
            return n;
    }
    return 0;
}

bool WriteSize(HANDLE hPrinter, LPCWSTR sizeName, DWORD size) {
    return SetPrinterDataW(hPrinter, const_cast<LPWSTR>(sizeName), REG_DWORD, (LPBYTE)&size, sizeof size) ==
           ERROR_SUCCESS;
}

// Takes the size value away and makes sure that it is gone: from then on the
// pieces may change without any reader taking them for a blob.
bool RemoveSize(HANDLE hPrinter, LPCWSTR sizeName) {
    DWORD e = DeletePrinterDataW(hPrinter, const_cast<LPWSTR>(sizeName));
    if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND) return false;
    DWORD type = 0, needed = 0;
    BYTE probe[4];
    return GetPrinterDataW(hPrinter, const_cast<LPWSTR>(sizeName), &type, probe, sizeof probe, &needed) ==
           ERROR_FILE_NOT_FOUND;
}

// How long a store or read waits for another one of the same printer.
constexpr DWORD kLockWaitMs = 60000;

// The printer's named mutex, held for one store, read or delete. Its name is
// the printer's name (from PRINTER_INFO_4, so the same for every handle and
// process; backslashes, which Windows keeps for its namespaces, as '/', and
// case folded, as printer names match without case).
class PrinterLock {
public:
    explicit PrinterLock(HANDLE hPrinter) {
        auto* info = static_cast<PRINTER_INFO_4W*>(MyGetPrinter(hPrinter, 4));
        if (!info) return;
        WCHAR name[MAX_PATH] = u"Global\\MrlPrinterData-";
        int at = lstrlenW(name);
        bool fits = info->pPrinterName && lstrlenW(info->pPrinterName) < MAX_PATH - at;
        if (fits) {
            lstrcpynW(name + at, info->pPrinterName, MAX_PATH - at);
            CharUpperBuffW(name + at, (DWORD)lstrlenW(name + at));
            for (WCHAR* c = name + at; *c; ++c)
                if (*c == u'\\') *c = u'/';
        }
        GlobalFree(info);
        if (!fits) return;
        mutex_ = CreateMutexW(nullptr, FALSE, name);
        if (!mutex_) return;
        DWORD w = WaitForSingleObject(mutex_, kLockWaitMs);
        held_ = w == WAIT_OBJECT_0 || w == WAIT_ABANDONED; // abandoned: the owner died, what it left is checked
    }
    ~PrinterLock() {
        if (held_) ReleaseMutex(mutex_);
        if (mutex_) CloseHandle(mutex_);
    }
    PrinterLock(const PrinterLock&) = delete;
    PrinterLock& operator=(const PrinterLock&) = delete;
    bool Held() const { return held_; }

private:
    HANDLE mutex_ = nullptr;
    bool held_ = false;
};

// Puts the old blob back after a store failed part of the way: the pieces
// the store may have written over (1 to `touched`), then its size value.
// False when any write fails: the size value then stays away, and the
// pieces read as no blob.
bool PutBack(HANDLE hPrinter, LPCWSTR sizeName, LPCWSTR prefix, const BYTE* old, DWORD oldSize, DWORD touched) {
    DWORD oldCount = (DWORD)ChunkCount(oldSize);
    DWORD back = touched < oldCount ? touched : oldCount;
    if (back > 0 && WriteChunks(hPrinter, prefix, old, oldSize, 1, back) != 0) return false;
    return WriteSize(hPrinter, sizeName, oldSize);
}

int SaveLocked(HANDLE hPrinter, LPCWSTR sizeName, LPCWSTR prefix, const BYTE* bytes, DWORD size) {
    DWORD count = (DWORD)ChunkCount(size);
    // What is stored now, to put back when the store fails part of the way.
    void* old = nullptr;
    DWORD oldSize = 0;
    Stored before = Load(hPrinter, sizeName, prefix, &oldSize, &old, false);
    if (before == Stored::Error) return 0;
    // No piece changes while a size value stands: a store that ends at any
    // point after this leaves no size value, so no mixture is read.
    if (!RemoveSize(hPrinter, sizeName)) {
        // Nothing was written over; a size value that is still there is the
        // one that was there.
        if (old) GlobalFree(old);
        return 0;
    }
    DWORD failed = WriteChunks(hPrinter, prefix, bytes, size, 1, count);
    int stored = !failed && WriteSize(hPrinter, sizeName, size);
    if (!stored && old) {
        // A failed write may have changed its piece: that one goes back too.
        DWORD touched = failed ? failed : count;
        PutBack(hPrinter, sizeName, prefix, static_cast<const BYTE*>(old), oldSize, touched);
    }
    if (old) GlobalFree(old);
    return stored;
}

} // namespace

int pd_SaveChunked(HANDLE hPrinter, LPCWSTR sizeName, LPCWSTR prefix, const void* data, DWORD size) {
    if (!hPrinter || !data || size == 0 || size > PD_BLOB_MAX || !NameFits(sizeName) || !NameFits(prefix))
        return 0;
    PrinterLock lock(hPrinter);
    if (!lock.Held()) return 0;
    return SaveLocked(hPrinter, sizeName, prefix, static_cast<const BYTE*>(data), size);
}

namespace {
int ReadChunked(HANDLE hPrinter, LPCWSTR sizeName, LPCWSTR prefix, DWORD* size, void** buffer, int useCallerBuffer) {
    if (!hPrinter || !size || !buffer || (useCallerBuffer && !*buffer) || !NameFits(sizeName) || !NameFits(prefix))
        return PD_READ_NONE;
    if (!useCallerBuffer) *buffer = nullptr;
    PrinterLock lock(hPrinter);
    if (!lock.Held()) return PD_READ_ERROR;
    switch (Load(hPrinter, sizeName, prefix, size, buffer, useCallerBuffer != 0)) {
    case Stored::Read: return PD_READ_OK;
    case Stored::Error: return PD_READ_ERROR;
    default: return PD_READ_NONE;
    }
}

// Deletes every piece 1 to 99 that is there, in ascending order.
bool DeletePieces(HANDLE hPrinter, LPCWSTR prefix) {
    for (DWORD n = 1; n < PD_CHUNK_LIMIT; ++n) {
        WCHAR name[kNameChars];
        ChunkName(prefix, n, name);
        DWORD e = DeletePrinterDataW(hPrinter, name);
        if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND) return false;
    }
    return true;
}
} // namespace

int pd_LoadChunked(HANDLE hPrinter, LPCWSTR sizeName, LPCWSTR prefix, DWORD* size, void** buffer,
                   int useCallerBuffer) {
    return ReadChunked(hPrinter, sizeName, prefix, size, buffer, useCallerBuffer) == PD_READ_OK;
}

int pd_DeleteChunked(HANDLE hPrinter, LPCWSTR sizeName, LPCWSTR prefix) {
    if (!hPrinter || !NameFits(sizeName) || !NameFits(prefix)) return 0;
    PrinterLock lock(hPrinter);
    if (!lock.Held()) return 0;
    DWORD value = 0, type = 0, needed = 0;
    DWORD e = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(sizeName), &type, (LPBYTE)&value, sizeof value, &needed);
    if (e == ERROR_FILE_NOT_FOUND) return 1; // never stored
    if (e != ERROR_SUCCESS && e != ERROR_MORE_DATA) return 0;
    // Whatever the size value says (also a size of 0, one of 100 pieces or
    // more, or no 4-byte number), every piece there is goes, then the size
    // value: nothing of the blob is left behind. While the size value stands
    // the pieces already gone make it read as no blob.
    if (!DeletePieces(hPrinter, prefix)) return 0;
    return DeletePrinterDataW(hPrinter, const_cast<LPWSTR>(sizeName)) == ERROR_SUCCESS;
}
int vqSavePrinterDataToRegistry(HANDLE hPrinter, const void* data, DWORD size, int kind) {
    const RegInfo* info = KindInfo(kind);
    return info ? pd_SaveChunked(hPrinter, info->sizeName, info->prefix, data, size) : 0;
}

int vqGetPrinterDataFromRegistry(HANDLE hPrinter, DWORD* size, int kind, DWORD reserved, void** buffer,
                                 int useCallerBuffer) {
    const RegInfo* info = KindInfo(kind);
    if (!info || reserved != 0) return 0;
    return pd_LoadChunked(hPrinter, info->sizeName, info->prefix, size, buffer, useCallerBuffer);
}

int vqReadPrinterDataFromRegistry(HANDLE hPrinter, DWORD* size, int kind, void** buffer, int useCallerBuffer) {
    const RegInfo* info = KindInfo(kind);
    return info ? ReadChunked(hPrinter, info->sizeName, info->prefix, size, buffer, useCallerBuffer) : PD_READ_NONE;
}

int vqDeleatePrinterData(HANDLE hPrinter, int kind) {
    const RegInfo* info = KindInfo(kind);
    return info ? pd_DeleteChunked(hPrinter, info->sizeName, info->prefix) : 0;
}
