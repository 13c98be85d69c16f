// Chunked blobs in the printer's data. A store keeps the blob it replaces in
// memory until the new one is complete, so that a write failing part of the
// way can put the old pieces back; the size value, written last, decides what
// a reader takes.
#include "pd_chunks.h"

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

DWORD ChunkCount(DWORD size) { return (size + PD_CHUNK_BYTES - 1) / PD_CHUNK_BYTES; }
// The bytes of piece n (1-based) of a blob of `size` bytes.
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

} // namespace

int pd_SaveChunked(HANDLE hPrinter, LPCWSTR sizeName, LPCWSTR prefix, const void* data, DWORD size) {
    if (!hPrinter || !data || size == 0 || size > PD_BLOB_MAX || !NameFits(sizeName) || !NameFits(prefix))
        return 0;
    DWORD count = ChunkCount(size);
    const BYTE* bytes = static_cast<const BYTE*>(data);

    // What is stored now. A size value that describes no readable blob goes
    // first: the new pieces must never combine with it into a record.
    void* old = nullptr;
    DWORD oldSize = 0;
    Stored before = Load(hPrinter, sizeName, prefix, &oldSize, &old, false);
    if (before == Stored::Error) return 0;
    if (before == Stored::Damaged) {
        DWORD e = DeletePrinterDataW(hPrinter, const_cast<LPWSTR>(sizeName));
        if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND) return 0;
    }

    DWORD failed = WriteChunks(hPrinter, prefix, bytes, size, 1, count);
    DWORD sizeValue = size;
    if (!failed && SetPrinterDataW(hPrinter, const_cast<LPWSTR>(sizeName), REG_DWORD, (LPBYTE)&sizeValue,
                                   sizeof sizeValue) == ERROR_SUCCESS) {
        if (old) GlobalFree(old);
        return 1;
    }

    // Part of the way: the old size value still stands, so its pieces go back
    // (pieces past its count are not read). When that fails too, the size
    // value goes, so that the mixture reads as no blob rather than a record.
    if (old) {
        DWORD written = failed ? failed - 1 : count;
        DWORD oldCount = ChunkCount(oldSize);
        DWORD back = written < oldCount ? written : oldCount;
        if (back > 0 && WriteChunks(hPrinter, prefix, static_cast<const BYTE*>(old), oldSize, 1, back) != 0)
            DeletePrinterDataW(hPrinter, const_cast<LPWSTR>(sizeName));
        GlobalFree(old);
    }
    return 0;
}

namespace {
int ReadChunked(HANDLE hPrinter, LPCWSTR sizeName, LPCWSTR prefix, DWORD* size, void** buffer, int useCallerBuffer) {
    if (!hPrinter || !size || !buffer || (useCallerBuffer && !*buffer) || !NameFits(sizeName) || !NameFits(prefix))
        return PD_READ_NONE;
    switch (Load(hPrinter, sizeName, prefix, size, buffer, useCallerBuffer != 0)) {
    case Stored::Read: return PD_READ_OK;
    case Stored::Error: return PD_READ_ERROR;
    default: return PD_READ_NONE;
    }
}
} // namespace

int pd_LoadChunked(HANDLE hPrinter, LPCWSTR sizeName, LPCWSTR prefix, DWORD* size, void** buffer,
                   int useCallerBuffer) {
    return ReadChunked(hPrinter, sizeName, prefix, size, buffer, useCallerBuffer) == PD_READ_OK;
}

int pd_DeleteChunked(HANDLE hPrinter, LPCWSTR sizeName, LPCWSTR prefix) {
    if (!hPrinter || !NameFits(sizeName) || !NameFits(prefix)) return 0;
    DWORD value = 0, type = 0, needed = 0;
    DWORD e = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(sizeName), &type, (LPBYTE)&value, sizeof value, &needed);
    if (e == ERROR_FILE_NOT_FOUND) return 1; // never stored
    if (e != ERROR_SUCCESS && e != ERROR_MORE_DATA) return 0;
    if (e == ERROR_MORE_DATA || needed != sizeof value) // a size value that counts no pieces
        return DeletePrinterDataW(hPrinter, const_cast<LPWSTR>(sizeName)) == ERROR_SUCCESS;
    if (value == 0 || ChunkCount(value) >= PD_CHUNK_LIMIT) return 0;
    for (DWORD n = 1; n <= ChunkCount(value); ++n) {
        WCHAR name[kNameChars];
        ChunkName(prefix, n, name);
        e = DeletePrinterDataW(hPrinter, name);
        if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND) return 0;
    }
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
