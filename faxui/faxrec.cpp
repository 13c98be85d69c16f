// Recipient record template and the library's byte-string helpers.
#include "faxrec.h"

#include <cstring>

// Supplies a blank recipient record with its default kind, and small string helpers that work in
// place or between buffers of the caller. Sizes come from the caller, and nothing is allocated or
// remembered between calls. The two marker strippers close the gaps they make within one field;
// stripRecipientMarkers applies them to the text fields of both records and treats single
// characters and destination IDs separately.
FaxRecipient defRecipient() {
    FaxRecipient r;
    memset(&r, 0, sizeof r);
    r.kind = '0';
    r.relayPrint = '0';
    return r;
}

// A negative n must stop here: converted to size_t it would become a huge count.
void memcpyn(void* dst, const void* src, int n) {
    if (n > 0) memcpy(dst, src, static_cast<size_t>(n));
}

// Returns the length without the NUL, so that a caller can append at dst + result. dst must hold
// one byte more than that.
int memcpys(char* dst, const char* src) {
    int n = static_cast<int>(strlen(src));
    memcpy(dst, src, static_cast<size_t>(n) + 1);
    return n;
}

int myatoi(const char* digits) {
    int value = 0;
    // The bound stops after nine significant digits, so the value cannot exceed 999999999 and
    // never overflows: "1234567890" gives 123456789. A sign or leading blank gives 0.
    for (const char* p = digits; *p >= '0' && *p <= '9' && value < 100000000; ++p) value = value * 10 + (*p - '0');
    return value;
}

int ASCIIstrlen(const char* s) { return static_cast<int>(strlen(s)); }

namespace {
unsigned char lowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }
} // namespace

int ASCIIstrcmpi(const char* a, const char* b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    for (;;) {
        if (*p >= 0x80 || *q >= 0x80) {
            // A double-byte character is compared exactly, both of its bytes.
            if (*p != *q) return *p - *q;
            ++p, ++q;
            // The second byte may have the value of an ASCII letter, so it must not be folded to
            // lower case.
            if (*p != *q) return *p - *q;
            // A NUL in second place ends both strings; stepping past it would read beyond them.
            if (!*p) return 0;
            ++p, ++q;
            continue;
        }
        unsigned char x = lowerAscii(*p), y = lowerAscii(*q);
        if (x != y) return x - y;
        if (!x) return 0;
        ++p, ++q;
    }
}

void CopyStringA(char* dst, const char* src, int size) {
    if (size <= 0) return;
    int i = 0;
    for (; i < size - 1 && src[i]; ++i) dst[i] = src[i];
    // Clears the whole rest of dst, which also sets the NUL. At most size - 1 bytes of text are
    // kept.
    memset(dst + i, 0, static_cast<size_t>(size - i));
}

template <typename C> static void padzero(C* s, int length, int width) {
    // Text already as long as width stays as it is; it is not cut.
    if (length < 0 || length >= width) return;
    int shift = width - length;
    // Runs from the last character down so that none is overwritten before it is moved. "42" with
    // width 4 moves to positions 2 and 3 and becomes "0042"; s needs width + 1 elements.
    for (int i = length - 1; i >= 0; --i) s[i + shift] = s[i];
    for (int i = 0; i < shift; ++i) s[i] = '0';
    s[width] = 0;
}

void padzeroA(char* s, int length, int width) { padzero(s, length, width); }
void padzeroU(WCHAR* s, int length, int width) { padzero(s, length, width); }

void trimblankU(WCHAR* s) {
    size_t n = 0;
    while (s[n]) ++n;
    size_t start = 0;
    while (start < n && s[start] == u' ') ++start;
    size_t end = n;
    while (end > start && s[end - 1] == u' ') --end;
    // Source and target overlap, hence memmove. Text of blanks alone becomes empty.
    memmove(s, s + start, (end - start) * sizeof(WCHAR));
    s[end - start] = 0;
}

void DecodeFaxNum(const char* src, char* dst) {
    // One digit per letter from A to Z: "1-800-FAX" becomes "1-800-329". Lower-case letters pass
    // unchanged, and the length stays the same.
    static const char keypad[] = "22233344455566677778889999";
    for (; *src; ++src, ++dst) *dst = (*src >= 'A' && *src <= 'Z') ? keypad[*src - 'A'] : *src;
    *dst = 0;
}

void stripMarkersA(char* s, int size) {
    int out = 0;
    for (int i = 0; i < size && s[i]; ++i)
        if (!isFaxMarker(static_cast<unsigned char>(s[i]))) s[out++] = s[i];
    // Zeroes the freed tail. A field that was full without a NUL and held no marker gets no
    // terminator here.
    if (out < size) memset(s + out, 0, static_cast<size_t>(size - out));
}

void stripMarkersU(WCHAR* s, int units) {
    int out = 0;
    for (int i = 0; i < units && s[i]; ++i)
        if (s[i] > 4) s[out++] = s[i];
    for (int i = out; i < units; ++i) s[i] = 0;
}

void stripRecipientMarkers(FaxRecipient* r, ExtraInfo* e) {
    if (r) {
        stripMarkersA(r->name, sizeof r->name);
        stripMarkersA(r->faxNumber, sizeof r->faxNumber);
        stripMarkersA(r->mailboxId, sizeof r->mailboxId);
        stripMarkersA(r->mailboxPassword, sizeof r->mailboxPassword);
        stripMarkersA(r->relayStation, sizeof r->relayStation);
        stripMarkersA(r->fCode, sizeof r->fCode);
        stripMarkersA(r->fCodePassword, sizeof r->fCodePassword);
        if (isFaxMarker(static_cast<unsigned char>(r->kind))) r->kind = '0';
        if (isFaxMarker(static_cast<unsigned char>(r->relayPrint))) r->relayPrint = '0';
        // Destination IDs have no terminators: a marker in one makes it a
        // zero ID rather than shifting the others.
        for (size_t i = 0; i < sizeof r->destIds; ++i)
            if (isFaxMarker(static_cast<unsigned char>(r->destIds[i]))) r->destIds[i] = '0';
    }
    if (e) {
        // These counts are in WCHAR units, not in bytes like the sizes above.
        stripMarkersU(e->name, 31);
        stripMarkersU(e->faxNumber, 31);
        stripMarkersU(e->company, 60);
        stripMarkersU(e->phone, 47);
        stripMarkersU(e->email, 60);
        stripMarkersU(e->memo, 255);
    }
}
