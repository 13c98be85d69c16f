// The fax address blob and its "@FANU=" destination lines on bytes from
// outside (the blob a job hands over, entries from phonebooks and imported
// lists): the blob's check, then on a blob it accepts every accessor on each
// entry, and the line of each entry; a rest that is no blob is one entry.
// Every buffer is exactly as large as the call is told.
//
// Properties: a line made is "@FANU=", group 0, two to five groups in braces
// and CR LF, exactly the needed bytes with a NUL after them, with no control
// character, double quote or brace but the groups' own; a buffer one byte
// short is refused with the same needed size and left alone; a refused line
// (-1 or 0) is refused with any buffer; an accepted blob's entries read back
// as they lie in it; no global memory block is left behind.
//
// Input: u8 flags (bit 0: active code page 932, else 1252), u16 the size of
// one more buffer to try, the 36-byte prefix settings, then the blob (the
// rest).
#include "fax_address.h"
#include "fuzz_support.h"
#include "platctl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace mrlfuzz;

namespace {

constexpr WORD kMaxEntries = 64; // lines tried per input

[[noreturn]] void Fail(const char* what) {
    fprintf(stderr, "fuzz_fanu: %s\n", what);
    abort();
}

std::unique_ptr<char[]> Buffer(size_t n, char fill) {
    std::unique_ptr<char[]> b(new char[n ? n : 1]);
    memset(b.get(), fill, n ? n : 1);
    return b;
}

// The frame of a line of n bytes (its NUL after them).
void CheckLine(const char* line, int n, UINT cp) {
    if (n < 8 || memcmp(line, "@FANU=", 6) != 0) Fail("line does not begin with @FANU=");
    if (line[n - 2] != '\r' || line[n - 1] != '\n' || line[n] != 0) Fail("line does not end in CR LF NUL");
    int groups = 0;
    bool open = false;
    for (int i = 6; i < n - 2; ++i) {
        BYTE b = (BYTE)line[i];
        if (IsDBCSLeadByteEx(cp, b)) {
            if (i + 1 >= n - 2) Fail("lead byte without its second byte");
            ++i;
            continue;
        }
        if (b < 0x20 || b == 0x7F || b == '"') Fail("control character or double quote in the line");
        if (b == '{') {
            if (open) Fail("brace inside a group");
            if (groups && line[i - 1] != '}') Fail("text between groups");
            open = true;
            ++groups;
        } else if (b == '}') {
            if (!open) Fail("closing brace outside a group");
            open = false;
        } else if (groups && !open) {
            Fail("text after the groups");
        }
    }
    if (open) Fail("group not closed");
    if (groups < 2 || groups > 5) Fail("not two to five groups after group 0");
}

// The line of one entry (exactly FAX_ADDRESS_ENTRY_BYTES at entry) through
// the whole size protocol.
void Line(const BYTE* entry, const FaxPrefixInfo& prefix, WORD extra, UINT cp) {
    int needed = (int)0xdeadbeef;
    if (GetFANUString(entry, &prefix, 0, nullptr, &needed) != 0) Fail("NULL buffer written");
    if (needed > 0) {
        size_t n = (size_t)needed;
        std::unique_ptr<char[]> shortBuf = Buffer(n, 'x');
        int again = (int)0xdeadbeef;
        if (GetFANUString(entry, &prefix, (DWORD)n, shortBuf.get(), &again) != 0 || again != needed)
            Fail("buffer without room for the NUL taken, or another size reported");
        for (size_t i = 0; i < n; ++i)
            if (shortBuf[i] != 'x') Fail("short buffer written");
        std::unique_ptr<char[]> exact = Buffer(n + 1, 'x');
        again = (int)0xdeadbeef;
        if (GetFANUString(entry, &prefix, (DWORD)n + 1, exact.get(), &again) != 1 || again != needed)
            Fail("buffer of needed + 1 bytes refused");
        if (strlen(exact.get()) != n) Fail("line is not the needed bytes");
        CheckLine(exact.get(), needed, cp);
        std::unique_ptr<char[]> other = Buffer(extra, 'x');
        again = (int)0xdeadbeef;
        int got = GetFANUString(entry, &prefix, extra, extra ? other.get() : nullptr, &again);
        if (again != needed || got != (extra >= n + 1 ? 1 : 0)) Fail("another buffer size answered otherwise");
        if (got && memcmp(other.get(), exact.get(), n + 1) != 0) Fail("another buffer got another line");
    } else if (needed == 0 || needed == -1) {
        char big[1024];
        int again = (int)0xdeadbeef;
        if (GetFANUString(entry, &prefix, sizeof big, big, &again) != 0 || again != needed)
            Fail("refused line taken with a large buffer");
    } else {
        Fail("needed neither a size, -1 nor 0");
    }
}

void Blob(const BYTE* blob, DWORD size, const FaxPrefixInfo& prefix, WORD extra, UINT cp) {
    std::unique_ptr<BYTE[]> header(new BYTE[FAX_ADDRESS_HEADER_BYTES]);
    if (GetFaxAddressHeaderInfo(blob, header.get()) != 1 || memcmp(header.get(), blob, FAX_ADDRESS_HEADER_BYTES) != 0)
        Fail("header not copied");
    WORD count = GetFaxAddressCount(blob);
    if (size != FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * (DWORD)count) Fail("blob of another length accepted");
    if (GetAddressDataPointer(blob, -1) != blob) Fail("header pointer");
    for (WORD i = 0; i < count && i < kMaxEntries; ++i) {
        const BYTE* at = blob + FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * (DWORD)i;
        if (GetAddressDataPointer(blob, i) != at) Fail("entry pointer");
        std::unique_ptr<BYTE[]> entry(new BYTE[FAX_ADDRESS_ENTRY_BYTES]);
        if (GetFaxAddressData(blob, i, entry.get()) != 1 || memcmp(entry.get(), at, FAX_ADDRESS_ENTRY_BYTES) != 0)
            Fail("entry not copied");
        std::unique_ptr<BYTE[]> info(new BYTE[FAX_ADDRESS_INFO_BYTES]);
        if (GetFaxAddressInfo(blob, i, info.get()) != 1 || memcmp(info.get(), at, FAX_ADDRESS_ENTRY_BYTES) != 0 ||
            memcmp(info.get() + FAXI_TEXT1, blob + FAXH_TEXT1, 82) != 0 ||
            memcmp(info.get() + FAXI_TEXT2, blob + FAXH_TEXT2, 82) != 0)
            Fail("recipient record not made");
        Line(entry.get(), prefix, extra, cp);
    }
    BYTE out[FAX_ADDRESS_INFO_BYTES];
    if (GetFaxAddressData(blob, count, out) || GetFaxAddressInfo(blob, count, out) ||
        GetAddressDataPointer(blob, count))
        Fail("index past the entries taken");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes control{data, size};
    uint8_t flags = control.U8();
    WORD extra = control.U16();
    FaxPrefixInfo prefix = {};
    size_t take = control.n < sizeof prefix ? control.n : sizeof prefix;
    if (take) memcpy(&prefix, control.p, take);
    control.p += take;
    control.n -= take;
    UINT cp = (flags & 1) ? 932 : 1252;
    if (!plat_SetAnsiCodePage(cp)) Fail("code page not taken");

    // Exactly sized: a read past the blob is a sanitizer error.
    DWORD n = (DWORD)control.n;
    std::unique_ptr<BYTE[]> blob(new BYTE[n ? n : 1]);
    if (n) memcpy(blob.get(), control.p, n);

    DWORD blocksBefore = plat_GetGlobalBlockCount();
    if (IsFaxAddressInfo(blob.get(), n)) {
        Blob(blob.get(), n, prefix, extra, cp);
    } else if (n >= FAX_ADDRESS_ENTRY_BYTES) {
        std::unique_ptr<BYTE[]> entry(new BYTE[FAX_ADDRESS_ENTRY_BYTES]);
        memcpy(entry.get(), blob.get(), FAX_ADDRESS_ENTRY_BYTES);
        Line(entry.get(), prefix, extra, cp);
    }
    if (plat_GetGlobalBlockCount() != blocksBefore) Fail("global memory blocks left behind");
    return 0;
}
