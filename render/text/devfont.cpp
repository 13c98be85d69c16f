// Device fonts of the PDEV and the driver-wide glyph set.
#include "devfont.h"

#include "cp_convert.h"
#include "ddd_api.h"
#include "dma_api.h"
#include "pdev.h"
#include "qfm.h"
#include "render_util.h"

#include <cstring>

HSEMAPHORE hGlyphSetSemaphore = nullptr;
FD_GLYPHSET* gpGlyphSet = nullptr;

namespace {

// The PCL XL name a registration starts with, before any record names one,
// and the symbol set of a record that names none.
static constexpr char kDefaultPclxlName[] = "Courier         ";
static_assert(sizeof kDefaultPclxlName == 17, "16 characters and the NUL");
static constexpr WORD kDefaultSymbolSet = 590;
static constexpr int kPclxlNameBytes = 16;
// Characters of a face name, without the NUL.
static constexpr int kFaceNameChars = 32;

// Typed values of a font record: 1 the PCL XL name, 2 the symbol set.
static constexpr WORD kNameValue = 1;
static constexpr WORD kSymbolSetValue = 2;

bool IsNumberType(WORD type) {
    switch (type) {
    case DDMTYPE_SHORT:
    case DDMTYPE_WORD:
    case DDMTYPE_LONG:
    case DDMTYPE_DWORD:
    case DDMTYPE_BYTE:
    case DDD_VALUE_DWORD:
        return true;
    default:
        return false;
    }
}

// A number value's bytes (at most 4, little-endian) zero-extended.
DWORD NumberOf(const void* value, WORD size) {
    const BYTE* p = static_cast<const BYTE*>(value);
    DWORD v = 0;
    for (WORD i = 0; p && i < size && i < 4; ++i) v |= (DWORD)p[i] << (8 * i);
    return v;
}

// The PCL XL name from a UTF-16 value: converted to the ANSI code page, whole
// characters within 16 bytes, padded with spaces so that no byte of an
// earlier name stays behind.
void PclxlNameOf(LPCWSTR text, BYTE name[kPclxlNameBytes]) {
    char converted[kPclxlNameBytes + 1] = {};
    if (text) copyWideCharStr2MultiByteStr(0, text, converted, sizeof converted);
    size_t len = strlen(converted);
    memcpy(name, converted, len);
    memset(name + len, ' ', kPclxlNameBytes - len);
}

// The name and symbol set of a record's typed values, as GetQFM describes.
bool ReadTypedValues(const void* record, BYTE name[kPclxlNameBytes], WORD* symbolSet) {
    WORD count = 0;
    if (ddd_GetNumOfDataEx(record, &count) != DDD_OK) return false;
    if (count < 2) return true;
    WORD size = 0, type = 0;
    const void* value = nullptr;
    if (ddd_GetDataEx(record, kNameValue, &size, &type, &value) != DDD_OK) return false;
    if (type == DDD_VALUE_STRING) PclxlNameOf(static_cast<LPCWSTR>(value), name);
    if (ddd_GetDataEx(record, kSymbolSetValue, &size, &type, &value) != DDD_OK) return false;
    WORD number = IsNumberType(type) ? LOWORD(NumberOf(value, size)) : 0;
    *symbolSet = number ? number : kDefaultSymbolSet;
    return true;
}

void FreeDeviceFonts(PDEV* pdev) {
    DEVFONTBLOCK& block = pdev->devFonts;
    if (block.fonts) {
        for (DWORD i = 0; i < block.count; ++i)
            if (block.fonts[i].faceName) HeapFree(pdev->heap, 0, block.fonts[i].faceName);
        HeapFree(pdev->heap, 0, block.fonts);
    }
    block.fonts = nullptr;
    block.count = 0;
}

} // namespace

// ---------------------------------------------------------------- driver-wide glyph set

void FreePsGlyphSet(FD_GLYPHSET* glyphSet) {
    if (glyphSet) EngFreeMem(glyphSet);
}

BOOL EnableDriverDeviceFonts(void) {
    hGlyphSetSemaphore = EngCreateSemaphore();
    if (!hGlyphSetSemaphore) return FALSE; // every user of the glyph sets takes the lock
    gpGlyphSet = EngComputeGlyphSet(0, 0, 256);
    return gpGlyphSet ? TRUE : FALSE;
}

void DisableDriverDeviceFonts(void) {
    if (hGlyphSetSemaphore) EngAcquireSemaphore(hGlyphSetSemaphore);
    FreePsGlyphSet(gpGlyphSet);
    gpGlyphSet = nullptr;
    if (hGlyphSetSemaphore) {
        EngReleaseSemaphore(hGlyphSetSemaphore);
        EngDeleteSemaphore(hGlyphSetSemaphore);
        hGlyphSetSemaphore = nullptr;
    }
}

// ---------------------------------------------------------------- font records

int GetQFMnum(PDEV* pdev) {
    if (!pdev || !pdev->mainDdd) return 0;
    int count = 0;
    for (DWORD n = 1; n <= 0xFFFF; ++n) {
        void* record = nullptr;
        DddError status =
            ddd_GetDataByIndexX(DDD_LOAD_BRIEF, pdev->mainDdd, pdev->companionDdd, DDD_CAT_FONT, (WORD)n, &record);
        if (status == DDD_ERR_NOT_FOUND) break;
        if (status != DDD_OK) return 0; // a damaged record is no end of the list
        ddd_Free(&record, DDD_FREE_OWN_TYPE);
        ++count;
    }
    return count;
}

BOOL GetQFM(PDEV* pdev, WORD n, BYTE** qfm, DWORD* qfmSize, BYTE name[16], WORD* symbolSet) {
    if (qfm) *qfm = nullptr;
    if (qfmSize) *qfmSize = 0;
    if (!pdev || !pdev->mainDdd || !qfm || !qfmSize || !name || !symbolSet) return FALSE;
    void* record = nullptr;
    if (ddd_GetDataByIndexX(DDD_LOAD_ALL, pdev->mainDdd, pdev->companionDdd, DDD_CAT_FONT, n, &record) != DDD_OK)
        return FALSE;
    const BYTE* data = ddd_GetQFMData(record);
    DWORD size = ddd_GetQFMSize(record);
    BYTE* copy = data && size ? static_cast<BYTE*>(GlobalAlloc(GPTR, size)) : nullptr;
    bool ok = copy != nullptr;
    if (ok) {
        memcpy(copy, data, size);
        ok = ReadTypedValues(record, name, symbolSet);
    }
    ddd_Free(&record, DDD_FREE_OWN_TYPE);
    if (!ok) {
        if (copy) GlobalFree(copy);
        return FALSE;
    }
    *qfm = copy;
    *qfmSize = size;
    return TRUE;
}

void QFMFree(BYTE* qfm) {
    if (qfm) GlobalFree(qfm);
}

DWORD HEXStr2DWORD(LPCSTR text) {
    DWORD v = 0;
    for (const char* p = text; p && *p; ++p) {
        char c = *p;
        DWORD digit;
        if (c >= '0' && c <= '9')
            digit = (DWORD)(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = (DWORD)(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = (DWORD)(c - 'A' + 10);
        else
            break;
        v = v << 4 | digit;
    }
    return v;
}

BOOL GetDevfontInfo(PDEV* pdev, DEVFONTINFO* info, const BYTE* qfm, DWORD qfmSize, const BYTE name[16],
                    WORD symbolSet) {
    if (!pdev || !pdev->heap || !info || !name) return FALSE;
    qfmFontFields fields;
    if (qfm_getFontFields(qfm, qfmSize, &fields) != 0) return FALSE;
    auto* face =
        static_cast<LPWSTR>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, (kFaceNameChars + 1) * sizeof(WCHAR)));
    if (!face) return FALSE;
    CopyStr2Unicode(face, fields.faceName, kFaceNameChars + 1);
    memset(info, 0, sizeof *info);
    info->faceName = face;
    memcpy(info->pclxlName, name, kPclxlNameBytes);
    info->symbolSet = symbolSet;
    info->fontId = HEXStr2DWORD(fields.fontId);
    info->pitchAndFamily = fields.pitchAndFamily;
    info->charSet = fields.charSet;
    info->weight = fields.weight;
    info->italic = fields.italic;
    return TRUE;
}

// ---------------------------------------------------------------- registration

BOOL EnablePDEVDeviceFonts(PDEV* pdev) {
    if (!pdev || !pdev->heap) return FALSE;
    FreeDeviceFonts(pdev);
    int records = GetQFMnum(pdev);
    if (records <= 0) return FALSE;
    DEVFONTBLOCK& block = pdev->devFonts;
    block.fonts = static_cast<DEVFONTINFO*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, records * sizeof(DEVFONTINFO)));
    if (!block.fonts) return FALSE;

    // Carried from record to record: a record without its own name and
    // symbol set has those of the record before it.
    BYTE name[kPclxlNameBytes];
    memcpy(name, kDefaultPclxlName, kPclxlNameBytes);
    WORD symbolSet = kDefaultSymbolSet;
    for (int n = 1; n <= records; ++n) {
        BYTE* qfm = nullptr;
        DWORD size = 0;
        if (!GetQFM(pdev, (WORD)n, &qfm, &size, name, &symbolSet)) break;
        BOOL filled = GetDevfontInfo(pdev, &block.fonts[n - 1], qfm, size, name, symbolSet);
        QFMFree(qfm);
        if (!filled) break;
        block.count = (DWORD)n; // counts the filled records, so that a failure frees just those
    }
    if (block.count != (DWORD)records) {
        FreeDeviceFonts(pdev);
        return FALSE;
    }
    return TRUE;
}

int FontID2FontIndex(PDEV* pdev, DWORD fontId) {
    if (!pdev) return -1;
    BYTE name[kPclxlNameBytes];
    WORD symbolSet = kDefaultSymbolSet;
    for (DWORD i = 0; i < pdev->devFonts.count && i < 0xFFFF; ++i) {
        BYTE* qfm = nullptr;
        DWORD size = 0;
        // A record that cannot be read is no match: answering its place
        // would hand the caller another font as the one asked for.
        if (!GetQFM(pdev, (WORD)(i + 1), &qfm, &size, name, &symbolSet)) return -1;
        qfmFontFields fields;
        bool read = qfm_getFontFields(qfm, size, &fields) == 0;
        bool match = read && HEXStr2DWORD(fields.fontId) == fontId;
        QFMFree(qfm);
        if (!read) return -1;
        if (match) return (int)i;
    }
    return -1;
}

namespace {

// floor(sqrt(v)), digit by digit: exact for every 64-bit value.
ULONGLONG IntegerSqrt(ULONGLONG v) {
    ULONGLONG root = 0;
    ULONGLONG bit = 1ULL << 62;
    while (bit > v) bit >>= 2;
    while (bit) {
        if (v >= root + bit) {
            v -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

ULONGLONG Magnitude(LONG v) { return v < 0 ? (ULONGLONG)(-(LONGLONG)v) : (ULONGLONG)v; }

} // namespace

ULONG iHipot(LONG a, LONG b) {
    ULONGLONG x = Magnitude(a), y = Magnitude(b);
    if (x == 0) return (ULONG)y;
    if (y == 0) return (ULONG)x;
    // Squares of 32-bit values and their sum fit in 64 bits unsigned (at
    // most 2^63), and the root rounded up fits in 32.
    ULONGLONG sum = x * x + y * y;
    ULONGLONG n = IntegerSqrt(sum);
    if (n * n < sum) ++n;
    return (ULONG)n;
}
