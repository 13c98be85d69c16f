// Device fonts of the PDEV, the glyph sets of the font queries and the
// installed TrueType families that hide a device font from applications.
#include "devfont.h"

#include "cp_convert.h"
#include "ddd_api.h"
#include "dma_api.h"
#include "mrlres_ids.h"
#include "pdev.h"
#include "qfm.h"
#include "render_util.h"
#include "resource_lib.h"

#include <cstddef>
#include <cstring>

HSEMAPHORE hGlyphSetSemaphore = nullptr;
FD_GLYPHSET* gpGlyphSet = nullptr;
TRVGLYPHSETCACHE gpGlyphSetArray[1] = {{IDR_SJIS_GLYPHSET, 17, nullptr}};

namespace {

// The PCL XL name a registration starts with, before any record names one,
// and the symbol set of a record that names none.
static constexpr char kDefaultPclxlName[] = "Courier         ";
static_assert(sizeof kDefaultPclxlName == 17, "16 characters and the NUL");
static constexpr WORD kDefaultSymbolSet = 590;
static constexpr int kPclxlNameBytes = 16;
// Characters of a face name, without the NUL.
static constexpr int kFaceNameChars = 32;

// Bytes of a device name remembered from one record to the next, the NUL
// among them: longer names compare by their first 79 bytes.
static constexpr size_t kDeviceNameBytes = 80;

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
    if (block.ntfms) {
        for (DWORD i = 0; i < block.ntfmCount; ++i)
            if (block.ntfms[i]) HeapFree(pdev->heap, 0, block.ntfms[i]);
        HeapFree(pdev->heap, 0, block.ntfms);
    }
    if (block.records) HeapFree(pdev->heap, 0, block.records);
    block.fonts = nullptr;
    block.count = 0;
    block.ntfms = nullptr;
    block.ntfmCount = 0;
    block.records = nullptr;
}

// ---------------------------------------------------------------- glyph-set images

// The image's layout, little-endian: the record's four u32 fields, then per
// run a u16 first character, a u16 count and a u32 place of the handles,
// then the u32 handles.
static constexpr size_t kImageHeader = 16;
static constexpr size_t kImageRun = 8;
static constexpr size_t kImageHandle = 4;

WORD ImageWord(const BYTE* p) { return (WORD)(p[0] | p[1] << 8); }
DWORD ImageDword(const BYTE* p) { return (DWORD)ImageWord(p) | (DWORD)ImageWord(p + 2) << 16; }

// Whether face is, character for character, one of the family names of a
// TrueType list (names NUL after NUL until an empty one).
bool IsInstalledFamily(LPCWSTR families, LPCWSTR face) {
    for (LPCWSTR f = families; f && *f;) {
        size_t i = 0;
        while (f[i] && f[i] == face[i]) ++i;
        if (!f[i] && !face[i]) return true;
        while (f[i]) ++i;
        f += i + 1;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- glyph sets

void FreePsGlyphSet(FD_GLYPHSET* glyphSet) {
    if (glyphSet) EngFreeMem(glyphSet);
}

FD_GLYPHSET* ComputePsGlyphSet(const BYTE* image, ULONG size) {
    if (!image || size < kImageHeader) return nullptr;
    DWORD flAccel = ImageDword(image + 4);
    DWORD glyphs = ImageDword(image + 8);
    DWORD runs = ImageDword(image + 12);
    // Counts worked in 64 bits: a count near 2^32 must not wrap to a small size.
    ULONGLONG runsEnd = kImageHeader + (ULONGLONG)runs * kImageRun;
    if (runs == 0 || runsEnd > size) return nullptr;
    ULONGLONG handles = 0;
    ULONG nextChar = 0; // runs ascend and never overlap
    for (DWORD r = 0; r < runs; ++r) {
        const BYTE* run = image + kImageHeader + (size_t)r * kImageRun;
        ULONG low = ImageWord(run), count = ImageWord(run + 2);
        if (low < nextChar || low + count > 0x10000) return nullptr;
        nextChar = low + count;
        handles += count;
    }
    if (handles != glyphs || runsEnd + handles * kImageHandle > size) return nullptr;

    size_t handlesAt = offsetof(FD_GLYPHSET, awcrun) + (size_t)runs * sizeof(WCRUN);
    ULONGLONG bytes = handlesAt + handles * sizeof(HGLYPH);
    if (bytes < sizeof(FD_GLYPHSET)) bytes = sizeof(FD_GLYPHSET);
    if (bytes > 0xFFFFFFFF) return nullptr;
    auto* set = static_cast<FD_GLYPHSET*>(GlobalAlloc(GPTR, (SIZE_T)bytes));
    if (!set) return nullptr;
    set->cjThis = (ULONG)bytes;
    set->flAccel = flAccel;
    set->cGlyphsSupported = glyphs;
    set->cRuns = runs;
    auto* handle = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(set) + handlesAt);
    const BYTE* source = image + runsEnd;
    for (DWORD r = 0; r < runs; ++r) {
        const BYTE* run = image + kImageHeader + (size_t)r * kImageRun;
        WCRUN& out = set->awcrun[r];
        out.wcLow = ImageWord(run);
        out.cGlyphs = ImageWord(run + 2);
        out.phg = handle; // the image's place of the pointer is not read: its handles follow the runs
        for (USHORT g = 0; g < out.cGlyphs; ++g, source += kImageHandle) *handle++ = ImageDword(source);
    }
    return set;
}

FD_GLYPHSET* GetTRVGlyphSet(PDEV* pdev, ULONG iFace) {
    if (!pdev || iFace < 1 || iFace > pdev->devFonts.ntfmCount || !pdev->devFonts.ntfms) return nullptr;
    IFIMETRICS* ifi = devfont_Ifi(pdev->devFonts.ntfms[iFace - 1]);
    if (!ifi) return nullptr;
    if (ifi->jWinCharSet != SHIFTJIS_CHARSET) return gpGlyphSet;
    TRVGLYPHSETCACHE& cache = gpGlyphSetArray[0];
    if (!cache.glyphSet) {
        HINSTANCE resources = resource_get_hInstance();
        ULONG size = 0;
        auto* image = resources
                          ? static_cast<const BYTE*>(EngFindResource(resources, cache.resourceId, RT_MRL_GLYPHSET, &size))
                          : nullptr;
        cache.glyphSet = image ? ComputePsGlyphSet(image, size) : nullptr;
    }
    return cache.glyphSet;
}

BOOL EnableDriverDeviceFonts(void) {
    // An enable again before the disable keeps the lock and the glyph set
    // made before: a query may hold the one or hand out the other.
    if (!hGlyphSetSemaphore) hGlyphSetSemaphore = EngCreateSemaphore();
    if (!hGlyphSetSemaphore) return FALSE; // every user of the glyph sets takes the lock
    if (!gpGlyphSet) gpGlyphSet = EngComputeGlyphSet(0, 0, 256);
    return gpGlyphSet ? TRUE : FALSE;
}

void DisableDriverDeviceFonts(void) {
    if (hGlyphSetSemaphore) EngAcquireSemaphore(hGlyphSetSemaphore);
    for (TRVGLYPHSETCACHE& cache : gpGlyphSetArray) {
        if (cache.glyphSet) GlobalFree(cache.glyphSet);
        cache.glyphSet = nullptr;
    }
    FreePsGlyphSet(gpGlyphSet);
    gpGlyphSet = nullptr;
    if (hGlyphSetSemaphore) {
        EngReleaseSemaphore(hGlyphSetSemaphore);
        EngDeleteSemaphore(hGlyphSetSemaphore);
        hGlyphSetSemaphore = nullptr;
    }
}

// ---------------------------------------------------------------- installed TrueType families

namespace {

// The list being collected: names NUL after NUL in a global block that
// grows, with room for the final NUL kept at every step.
struct FamilyList {
    LPWSTR names = nullptr;
    size_t used = 0;     // characters, the names' NULs among them
    size_t capacity = 0; // characters
    bool failed = false;
};

int CALLBACK EnumFontFamilyProc(const LOGFONTW* lf, const TEXTMETRICW*, DWORD fontType, LPARAM lParam) {
    auto* list = reinterpret_cast<FamilyList*>(lParam);
    if (!(fontType & TRUETYPE_FONTTYPE) || !lf->lfFaceName[0]) return 1;
    size_t length = 0;
    while (length < LF_FACESIZE && lf->lfFaceName[length]) ++length; // the face name may fill its field
    size_t needed = list->used + length + 2;
    if (needed > list->capacity) {
        size_t capacity = needed > 2 * list->capacity ? needed : 2 * list->capacity;
        void* grown = MEMREALLOC(list->names, (DWORD)(list->capacity * sizeof(WCHAR)),
                                 (DWORD)(capacity * sizeof(WCHAR)));
        if (!grown) {
            list->failed = true;
            return 0;
        }
        list->names = static_cast<LPWSTR>(grown);
        list->capacity = capacity;
    }
    memcpy(list->names + list->used, lf->lfFaceName, length * sizeof(WCHAR));
    list->used += length;
    list->names[list->used++] = 0;
    list->names[list->used] = 0; // the list's end until a name follows
    return 1;
}

} // namespace

LPWSTR GetSystemTrueTypeFontFamilyList(void) {
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    if (!dc) return nullptr;
    FamilyList list;
    EnumFontFamiliesW(dc, nullptr, EnumFontFamilyProc, reinterpret_cast<LPARAM>(&list));
    ReleaseDC(desktop, dc);
    if (list.failed || !list.names) {
        if (list.names) GlobalFree(list.names);
        return nullptr;
    }
    return list.names;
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

namespace {

// Whether a record is shown to applications: not when its device name is the
// record before's (the same font again) or its face is an installed
// TrueType family, which applications get as TrueType. lastDevice holds the
// name of the record before (nothing for the first record) and takes this
// one's.
bool isRegistDeviceName(const qfmFontFields& fields, char lastDevice[kDeviceNameBytes], bool first,
                        LPCWSTR families) {
    char device[kDeviceNameBytes] = {};
    for (size_t i = 0; i + 1 < kDeviceNameBytes && fields.deviceName[i]; ++i) device[i] = fields.deviceName[i];
    bool repeated = !first && strcmp(device, lastDevice) == 0;
    memcpy(lastDevice, device, kDeviceNameBytes);
    if (repeated) return false;
    WCHAR face[kFaceNameChars + 1] = {};
    CopyStr2Unicode(face, fields.faceName, kFaceNameChars + 1);
    return !IsInstalledFamily(families, face);
}

// Walks records 1..records: each number into all[], the shown ones into
// shown[]; the number shown, or -1 when a record cannot be read.
int GetRegistQFMnum(PDEV* pdev, int records, LPCWSTR families, WORD* all, WORD* shown) {
    char lastDevice[kDeviceNameBytes] = {};
    BYTE name[kPclxlNameBytes];
    WORD symbolSet = kDefaultSymbolSet;
    int count = 0;
    for (int n = 1; n <= records; ++n) {
        all[n - 1] = (WORD)n;
        BYTE* qfm = nullptr;
        DWORD size = 0;
        if (!GetQFM(pdev, (WORD)n, &qfm, &size, name, &symbolSet)) return -1;
        qfmFontFields fields;
        bool read = qfm_getFontFields(qfm, size, &fields) == 0;
        bool show = read && isRegistDeviceName(fields, lastDevice, n == 1, families);
        QFMFree(qfm);
        if (!read) return -1;
        if (show) shown[count++] = (WORD)n;
    }
    return count;
}

// The NTFMs of the shown records, then the DEVFONTINFO of every record. One
// PCL XL name and symbol set are carried through both walks: a record
// without its own has those of the record read before it.
bool EnumQFM2NTFM_DEVFONTINFO(PDEV* pdev, const WORD* shown, int shownCount, DWORD records) {
    DEVFONTBLOCK& block = pdev->devFonts;
    BYTE name[kPclxlNameBytes];
    memcpy(name, kDefaultPclxlName, kPclxlNameBytes);
    WORD symbolSet = kDefaultSymbolSet;
    for (int i = 0; i < shownCount; ++i) {
        BYTE* qfm = nullptr;
        DWORD size = 0;
        if (!GetQFM(pdev, shown[i], &qfm, &size, name, &symbolSet)) return false;
        NTFM* ntfm = pntfmConvertQfmToNtm(pdev, qfm, size);
        QFMFree(qfm);
        if (!ntfm) return false;
        block.ntfms[i] = ntfm;
        block.ntfmCount = (DWORD)(i + 1); // counts the made ones, so that a failure frees just those
    }
    for (DWORD i = 0; i < records; ++i) {
        BYTE* qfm = nullptr;
        DWORD size = 0;
        if (!GetQFM(pdev, block.records[i], &qfm, &size, name, &symbolSet)) return false;
        BOOL filled = GetDevfontInfo(pdev, &block.fonts[i], qfm, size, name, symbolSet);
        QFMFree(qfm);
        if (!filled) return false;
        block.count = i + 1; // likewise
    }
    return true;
}

} // namespace

BOOL EnablePDEVDeviceFonts(PDEV* pdev) {
    if (!pdev || !pdev->heap) return FALSE;
    FreeDeviceFonts(pdev);
    int records = GetQFMnum(pdev);
    if (records <= 0) return FALSE;
    LPWSTR families = GetSystemTrueTypeFontFamilyList(); // none installed: nothing hidden for being one

    DEVFONTBLOCK& block = pdev->devFonts;
    HANDLE heap = pdev->heap;
    block.fonts = static_cast<DEVFONTINFO*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, records * sizeof(DEVFONTINFO)));
    block.records = static_cast<WORD*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, records * sizeof(WORD)));
    WORD* shown = static_cast<WORD*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, records * sizeof(WORD)));
    bool ok = block.fonts && block.records && shown;
    int shownCount = ok ? GetRegistQFMnum(pdev, records, families, block.records, shown) : -1;
    ok = shownCount >= 0;
    if (ok && shownCount > 0) {
        block.ntfms = static_cast<NTFM**>(HeapAlloc(heap, HEAP_ZERO_MEMORY, shownCount * sizeof(NTFM*)));
        ok = block.ntfms != nullptr;
    }
    if (ok) ok = EnumQFM2NTFM_DEVFONTINFO(pdev, shown, shownCount, (DWORD)records);
    if (shown) HeapFree(heap, 0, shown);
    if (families) GlobalFree(families);
    if (!ok) {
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
