// The downloaded-font cache.
#include "xlfont.h"

#include "pdev.h"
#include "xl_font.h"
#include "xl_gs.h"

#include <climits>
#include <cstring>

namespace {

// Frees the separately allocated dynamic table before the record, whose memory holds the only
// pointer to it. It does not touch the list, so callers unlink the record first.
void FreeRecord(XLFontRecord* record) {
    if (record->dynamicGlyphs) GlobalFree(record->dynamicGlyphs);
    GlobalFree(record);
}

// The name's length when it fits a record; -1 otherwise.
int NameLength(const char* name) {
    if (!name) return -1;
    // The scan stops at 95 bytes, so a name with no NUL within them gives 95 and is refused; 94 is
    // the longest accepted.
    size_t length = strnlen(name, XLFONT_NAME_BYTES);
    return length == 0 || length > (size_t)XLFONT_NAME_MAX ? -1 : (int)length;
}

// The link that points at the named record, or NULL.
XLFontRecord** FindLink(PDEV* pdev, const char* name) {
    int length = NameLength(name);
    if (length < 0) return nullptr;
    // Walking the links rather than the records lets callers unlink the head like any other
    // record. The comparison includes the NUL, so "Ab" does not match "Abc".
    for (XLFontRecord** link = &pdev->xlfont.list; *link; link = &(*link)->next)
        if (memcmp((*link)->name, name, (size_t)length + 1) == 0) return link;
    return nullptr;
}

// RemoveFont for the record at *link, then the record unlinked and freed;
// the record stays when the write fails.
int Remove(PDEV* pdev, XLFontRecord** link) {
    XLFontRecord* record = *link;
    size_t length = strnlen((const char*)record->name, XLFONT_NAME_BYTES);
    // The write comes before any list change, so a failure leaves the record cached and the count
    // right.
    if (xl_RemoveFont(pdev, (DWORD)length, record->name) != 0) return -1;
    *link = record->next;
    FreeRecord(record);
    if (pdev->xlfont.count > 0) --pdev->xlfont.count;
    if (!pdev->xlfont.list) {
        pdev->xlfont.count = 0;
        xl_initfontcgs(pdev);
    }
    return 0;
}

WORD* Table(XLFontRecord* record) { return record->dynamicFlag ? record->dynamicGlyphs : record->glyphs; }

} // namespace

void xlfont_InitCache(PDEV* pdev) {
    if (!pdev) return;
    xlfont_FreeCache(pdev);
}

void xlfont_FreeCache(PDEV* pdev) {
    if (!pdev) return;
    while (XLFontRecord* record = pdev->xlfont.list) {
        pdev->xlfont.list = record->next;
        FreeRecord(record);
    }
    pdev->xlfont.count = 0;
}

int xlfont_DeleteLastFont(PDEV* pdev) {
    if (!pdev || !pdev->xlfont.list) return -1;
    XLFontRecord** link = &pdev->xlfont.list;
    while ((*link)->next) link = &(*link)->next;
    // Hits and new fonts go to the head, so the tail is the least recently used.
    return Remove(pdev, link);
}

int xlfont_DeleteCache(PDEV* pdev) {
    if (!pdev) return -1;
    // Each successful pass removes one record, so the loop ends with an empty list or at the first
    // failed write.
    while (pdev->xlfont.list)
        if (xlfont_DeleteLastFont(pdev) != 0) return -1;
    pdev->xlfont.count = 0;
    return 0;
}

int xlfont_DeleteFont(PDEV* pdev, const char* name) {
    if (!pdev) return -1;
    XLFontRecord** link = FindLink(pdev, name);
    return link ? Remove(pdev, link) : -1;
}

int xlfont_ForgetFont(PDEV* pdev, const char* name) {
    if (!pdev) return -1;
    XLFontRecord** link = FindLink(pdev, name);
    if (!link) return -1;
    XLFontRecord* record = *link;
    *link = record->next;
    FreeRecord(record);
    if (pdev->xlfont.count > 0) --pdev->xlfont.count;
    return 0;
}

int xlfont_CheckAndAddFont(PDEV* pdev, BYTE kind, INT dynamicFlag, WORD capacity, const char* name, BOOL* exists) {
    if (!pdev || !exists) return -1;
    int length = NameLength(name);
    if (length < 0) return -1;
    // A hit keeps its existing table, kind and capacity; those arguments are ignored. With A, B, C
    // cached, asking for C gives C, A, B.
    if (XLFontRecord** link = FindLink(pdev, name)) {
        XLFontRecord* record = *link;
        *link = record->next;
        record->next = pdev->xlfont.list;
        pdev->xlfont.list = record;
        *exists = TRUE;
        return 0;
    }
    *exists = FALSE;
    if (dynamicFlag && capacity == 0) return -1;
    // The count is a SHORT, so another font after 32767 would overflow it.
    if (pdev->xlfont.count == SHRT_MAX) return -1;
    // GPTR zero-fills, so the glyph count, dynamic flag and table pointer start at 0 without being
    // set.
    auto* record = static_cast<XLFontRecord*>(GlobalAlloc(GPTR, sizeof(XLFontRecord)));
    if (!record) return -1;
    if (dynamicFlag) {
        record->dynamicGlyphs = static_cast<WORD*>(GlobalAlloc(GPTR, (SIZE_T)capacity * sizeof(WORD)));
        if (!record->dynamicGlyphs) {
            GlobalFree(record);
            return -1;
        }
        record->dynamicFlag = 1;
        record->capacity = capacity;
    } else {
        record->capacity = XLFONT_GLYPHS;
    }
    memcpy(record->name, name, (size_t)length + 1);
    record->kind = kind;
    record->next = pdev->xlfont.list;
    pdev->xlfont.list = record;
    ++pdev->xlfont.count;
    return 0;
}

int xlfont_CheckOverflow(PDEV* pdev, const char* name, ULONG count) {
    if (!pdev) return 0;
    XLFontRecord** link = FindLink(pdev, name);
    if (!link) return 0;
    const XLFontRecord* record = *link;
    // Summed in 64 bits, so a huge count cannot wrap to a small total.
    ULONGLONG wanted = (ULONGLONG)record->glyphCount + count;
    // A fixed table with 1000 glyphs takes a run of 23 but reports overflow for 24, although that
    // would exactly fill it.
    if (!record->dynamicFlag) return wanted >= XLFONT_GLYPHS ? 1 : 0;
    // A bitmap font's dynamic table was sized for the run that made it.
    return record->kind == 2 && wanted > record->capacity ? 1 : 0;
}

int xlfont_CheckAndAddGlyphID(PDEV* pdev, WORD glyph, WORD* code, const char* name, BOOL* exists) {
    if (code) *code = 0;
    if (!pdev || !code || !exists || !pdev->xlfont.list) return -1;
    XLFontRecord** link = FindLink(pdev, name);
    if (!link) return -1;
    XLFontRecord* record = *link;
    WORD* table = Table(record);
    for (WORD i = 0; i < record->glyphCount; ++i)
        if (table[i] == glyph) {
            *code = i;
            *exists = TRUE;
            return 0;
        }
    // A full table fails with the code still 0 and *exists untouched.
    if (record->glyphCount >= record->capacity) return -1;
    // The code is the count before the increment: the first glyph gets 0, the next 1.
    table[record->glyphCount] = glyph;
    *code = record->glyphCount++;
    *exists = FALSE;
    return 0;
}

int xlfont_ForgetGlyphID(PDEV* pdev, WORD code, const char* name) {
    if (!pdev) return -1;
    XLFontRecord** link = FindLink(pdev, name);
    // Only the newest entry can go, since removing an earlier one would shift the codes after it.
    // With 5 glyphs only code 4 is accepted.
    if (!link || (*link)->glyphCount == 0 || (*link)->glyphCount - 1 != code) return -1;
    // The old handle stays in the table, but searches stop at the count and the next append
    // overwrites it.
    --(*link)->glyphCount;
    return 0;
}

void xlfont_InitXLCGS(PDEV* pdev) {
    if (pdev) xl_initfontcgs(pdev);
}
