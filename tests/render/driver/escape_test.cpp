// The renderer's escapes through DrvEscape on an enabled PDEV: the buffer
// sizes of every code, QUERYESCSUPPORT, the public escapes, the guard of a
// batch that comes too late, the page information for stamps, the
// header/footer texts and the document name, the fax recipients, and the
// job-control header received by escape, checked in the job it heads.
#include "ctlfc.h"
#include "ctlfc_hf.h"
#include "driver_fixture.h"
#include "fax_address.h"
#include "pjl_reader.h"
#include "vqlib.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using drivertest::DriverTest;

constexpr int kNull = -1; // no buffer at all

class EscapeTest : public DriverTest {
protected:
    EscapeTest() { docName_ = u"Escape test"; }

    LONG Escape(SURFOBJ* so, ULONG code, const void* in, ULONG cbIn, void* out, ULONG cbOut) {
        return (LONG)Fn<PFN_DrvEscape>(INDEX_DrvEscape)(so, code, cbIn, (PVOID)in, cbOut, out);
    }
    LONG Set(Document& d, ULONG code, const std::vector<BYTE>& in) {
        return Escape(d.so, code, in.data(), (ULONG)in.size(), nullptr, 0);
    }
    template <typename T>
    LONG SetValue(Document& d, ULONG code, const T& value) {
        return Escape(d.so, code, &value, sizeof value, nullptr, 0);
    }
    template <typename T>
    LONG Get(Document& d, ULONG code, T* out) {
        return Escape(d.so, code, nullptr, 0, out, sizeof *out);
    }
    LONG Query(SURFOBJ* so, DWORD code) { return Escape(so, QUERYESCSUPPORT, &code, sizeof code, nullptr, 0); }
    // Starts the page as the stamp drawing does: on the physical sheet at (0, 0).
    LONG StartPageByOffset(Document& d) {
        LONG offset[2] = {0, 0};
        return SetValue(d, CTLFC_SET_PAPER_OFFSET, offset);
    }
    StampPageInfo PageInfo(Document& d, DWORD endOfDocument = 0) {
        StampPageInfo info;
        memset(&info, 0xCD, sizeof info);
        EXPECT_EQ(Escape(d.so, CTLFC_GET_PAGE_INFO, &endOfDocument, 4, &info, sizeof info), 1);
        return info;
    }

    std::vector<BYTE> A4Devmode(const char16_t* model, const std::function<void(PDEV*)>& edit = nullptr) {
        PDEV* pdev = MakePdev(model);
        EXPECT_NE(pdev, nullptr);
        if (!pdev) return {};
        return Devmode(pdev, [&](PDEV* p) {
            UsePaperSize(p, 9);
            if (edit) edit(p);
        });
    }
};

// A fax address blob of `count` recipients.
std::vector<BYTE> FaxBlob(WORD count) {
    std::vector<BYTE> blob(FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * count, 0);
    memcpy(blob.data() + FAXH_MAGIC, u"TLVN001", 16);
    memcpy(blob.data() + FAXH_COUNT, &count, 2);
    for (WORD i = 0; i < count; ++i) {
        BYTE* entry = blob.data() + FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * i;
        memcpy(entry + FAXE_DESTINATION, u"0123456", 14);
    }
    return blob;
}

void Put32(std::vector<BYTE>& b, size_t at, DWORD v) { memcpy(b.data() + at, &v, 4); }

// A job-control header buffer: one slot per header of `slotSize` bytes, the
// booklet offsets after them.
std::vector<BYTE> JclBuffer(const std::vector<std::string>& headers, DWORD slotSize,
                            const std::vector<DWORD>& offsets) {
    DWORD count = (DWORD)headers.size();
    std::vector<BYTE> b(16 + (size_t)(slotSize + 4) * count, 0);
    Put32(b, 0, count);
    Put32(b, 4, slotSize);
    for (DWORD i = 0; i < count; ++i) {
        size_t slot = 16 + (size_t)slotSize * i;
        Put32(b, slot, (DWORD)headers[i].size());
        memcpy(b.data() + slot + 4, headers[i].data(), headers[i].size());
        Put32(b, 16 + (size_t)slotSize * count + 4 * i, offsets[i]);
    }
    return b;
}

HeaderFooterData Texts(const std::u16string& user, const std::u16string& account, const std::u16string& date,
                       const std::u16string& time) {
    HeaderFooterData d;
    memset(&d, 0, sizeof d);
    auto put = [](WCHAR* field, size_t chars, const std::u16string& text) {
        memcpy(field, text.data(), std::min(chars, text.size()) * sizeof(WCHAR));
    };
    put(d.userName, 64, user);
    put(d.accountName, 32, account);
    put(d.date, 11, date);
    put(d.time, 7, time);
    return d;
}

std::u16string Field(const WCHAR* field, size_t chars) {
    std::u16string s(field, chars);
    return s.substr(0, s.find(u'\0'));
}

// Every code with inputs and outputs too short, exact and too long, in an
// open job before its first page. A refusal leaves the output as it was, and
// nothing is ever written past the output's size.
TEST_F(EscapeTest, EveryCodeChecksItsBuffers) {
    std::vector<BYTE> dm = A4Devmode(MRLTEST_COLOR_MODEL);
    DWORD job = StartSpoolerDoc();
    Document d = Open(dm);
    ASSERT_NE(d.so, nullptr);
    ASSERT_TRUE(StartDoc(d, job));

    // A valid input of each code; a row's input is it cut or lengthened
    // with zeros.
    TRVDEVMODE devmode;
    ASSERT_EQ(Get(d, CTLFC_GET_DEVMODE, &devmode), 1);
    HeaderFooterData texts = Texts(u"user", u"", u"", u"");
    AppMarginInfo margins = {9, 46, 46, 46, 46};
    PEscapeStatus pesc = {0, 0, 0xFFFF, {0, 0}};
    auto bytes = [](const void* p, size_t n) { return std::vector<BYTE>((const BYTE*)p, (const BYTE*)p + n); };
    auto valid = [&](ULONG code) -> std::vector<BYTE> {
        switch (code) {
        case SETCOPYCOUNT: return {3, 0, 0, 0};
        case CTLFC_SET_DEVMODE: return bytes(&devmode, sizeof devmode);
        case CTLFC_SET_HEADER_FOOTER: return bytes(&texts, sizeof texts);
        case CTLFC_SET_PRINTER_DATA: return bytes(d.p()->printerData, sizeof(PrinterData));
        case CTLFC_SET_APP_MARGIN: return bytes(&margins, sizeof margins);
        case CTLFC_SET_STATUS: return {1, 0};
        case CTLFC_SET_DOC_NAME: return bytes(u"Name", 10);
        case CTLFC_SET_FAX_ADDRESS_INFO: return FaxBlob(1);
        case CTLFC_SET_JCL_HEADER: return JclBuffer({"head\n"}, 64, {0});
        case CTLFC_SET_PESCAPE_STATUS: return bytes(&pesc, sizeof pesc);
        case CTLFC_SET_LETTER_FLAG: return {(BYTE)driver_get_letter_flag(1)}; // unchanged
        default: return {};
        }
    };
    struct Row {
        ULONG code;
        int in, out; // sizes; kNull for no buffer
        LONG result;
        DWORD error = 0;
    } rows[] = {
        {SETCOPYCOUNT, kNull, kNull, -1}, {SETCOPYCOUNT, 3, kNull, -1}, {SETCOPYCOUNT, 4, kNull, 1},
        {SETCOPYCOUNT, 8, 4, 1}, {SETCOPYCOUNT, 4, 3, 1},
        {GETTECHNOLOGY, kNull, 5, 0}, {GETTECHNOLOGY, 0, 4, 0, ERROR_INVALID_PARAMETER}, {GETTECHNOLOGY, 0, 5, 1},
        {GETTECHNOLOGY, 4, 64, 1}, {GETTECHNOLOGY, 0, kNull, -1},
        {0x1071, 8, 18, 0}, {0x1072, 40, kNull, 0}, {0x1073, 2, kNull, 0}, {0x1074, 8, 2, 0},
        {CTLFC_GET_PAGE_INFO, kNull, 43, -1}, {CTLFC_GET_PAGE_INFO, kNull, 44, 1}, {CTLFC_GET_PAGE_INFO, 3, 44, 1},
        {CTLFC_GET_PAGE_INFO, kNull, 45, -1}, {CTLFC_GET_PAGE_INFO, 4, kNull, -1},
        {CTLFC_GET_DEVMODE, kNull, 5371, -1}, {CTLFC_GET_DEVMODE, kNull, 5372, 1}, {CTLFC_GET_DEVMODE, kNull, 5373, -1},
        {CTLFC_GET_SET_STAMP_MODE, kNull, kNull, 1}, {CTLFC_GET_SET_STAMP_MODE, kNull, 4, 1},
        {CTLFC_GET_SET_STAMP_MODE, 4, kNull, -1}, // no page to draw a stamp on
        {CTLFC_GET_SET_STAMP_MODE, 3, 3, 1},
        {CTLFC_SET_DEVMODE, 5371, kNull, -1}, {CTLFC_SET_DEVMODE, 5372, kNull, 1}, {CTLFC_SET_DEVMODE, 5373, kNull, -1},
        {CTLFC_SET_DEVMODE, kNull, kNull, -1},
        {CTLFC_GET_HEADER_FOOTER, kNull, 768, -1}, // no texts received yet
        {CTLFC_SET_HEADER_FOOTER, 767, kNull, -1}, {CTLFC_SET_HEADER_FOOTER, 768, kNull, 1},
        {CTLFC_SET_HEADER_FOOTER, 769, kNull, -1},
        {CTLFC_GET_HEADER_FOOTER, kNull, 767, -1}, {CTLFC_GET_HEADER_FOOTER, kNull, 768, 1},
        {CTLFC_GET_HEADER_FOOTER, kNull, 769, -1},
        {CTLFC_GET_SET_HEADER_MODE, kNull, 4, 1}, {CTLFC_GET_SET_HEADER_MODE, 4, kNull, -1},
        {CTLFC_GET_SET_HEADER_MODE, 3, 3, 1},
        {CTLFC_GET_IS_FAX, kNull, 3, 0, ERROR_INVALID_PARAMETER}, {CTLFC_GET_IS_FAX, kNull, 4, 1},
        {CTLFC_GET_IS_FAX, kNull, 8, 1}, {CTLFC_GET_IS_FAX, kNull, kNull, -1},
        {CTLFC_GET_PAGE_NUMBER, kNull, 3, -1}, {CTLFC_GET_PAGE_NUMBER, kNull, 4, 1},
        {CTLFC_GET_PAGE_NUMBER, kNull, 8, 1}, {CTLFC_GET_PAGE_NUMBER, kNull, kNull, -1},
        {CTLFC_SET_PRINTER_DATA, 4435, kNull, -1}, {CTLFC_SET_PRINTER_DATA, 4436, kNull, 1},
        {CTLFC_SET_PRINTER_DATA, 4437, kNull, -1},
        {CTLFC_SET_APP_MARGIN, 9, kNull, -1}, {CTLFC_SET_APP_MARGIN, 10, kNull, 1},
        {CTLFC_SET_APP_MARGIN, 11, kNull, -1},
        {CTLFC_SET_START_DOC_FLAG, kNull, kNull, 1},
        {CTLFC_SET_STATUS, kNull, kNull, -1}, {CTLFC_SET_STATUS, 1, kNull, -1}, {CTLFC_SET_STATUS, 2, kNull, 1},
        {CTLFC_SET_STATUS, 4, kNull, 1},
        {CTLFC_SET_DOC_NAME, kNull, kNull, -1}, {CTLFC_SET_DOC_NAME, 0, kNull, -1}, {CTLFC_SET_DOC_NAME, 1, kNull, 1},
        {CTLFC_SET_DOC_NAME, 10, kNull, 1},
        {CTLFC_SET_FAX_ADDRESS_INFO, kNull, kNull, 0}, {CTLFC_SET_FAX_ADDRESS_INFO, 0, kNull, -1},
        {CTLFC_SET_FAX_ADDRESS_INFO, 1441, kNull, -1}, {CTLFC_SET_FAX_ADDRESS_INFO, 2184, kNull, 1},
        {CTLFC_SET_FAX_ADDRESS_INFO, 2185, kNull, -1},
        {CTLFC_SET_JCL_HEADER, kNull, kNull, -1}, {CTLFC_SET_JCL_HEADER, 15, kNull, -1},
        {CTLFC_SET_JCL_HEADER, 16, kNull, -1}, {CTLFC_SET_JCL_HEADER, 83, kNull, -1},
        {CTLFC_SET_JCL_HEADER, 84, kNull, 1}, {CTLFC_SET_JCL_HEADER, 85, kNull, 1},
        {CTLFC_GET_PESCAPE_STATUS, kNull, 11, -1}, {CTLFC_GET_PESCAPE_STATUS, kNull, 12, 1},
        {CTLFC_GET_PESCAPE_STATUS, kNull, 13, -1},
        {CTLFC_SET_PESCAPE_STATUS, 11, kNull, -1}, {CTLFC_SET_PESCAPE_STATUS, 12, kNull, 1},
        {CTLFC_SET_PESCAPE_STATUS, 13, kNull, -1},
        {CTLFC_QUERY_EMF_SPOOL, kNull, 3, -1}, {CTLFC_QUERY_EMF_SPOOL, kNull, 4, 1},
        {CTLFC_QUERY_EMF_SPOOL, kNull, 5, -1},
        {CTLFC_DISABLE_FORM_FILE, 3, kNull, -1}, {CTLFC_DISABLE_FORM_FILE, 4, kNull, 1},
        {CTLFC_DISABLE_FORM_FILE, 5, kNull, -1},
        {CTLFC_SET_LETTER_FLAG, kNull, kNull, -1}, {CTLFC_SET_LETTER_FLAG, 0, kNull, -1},
        {CTLFC_SET_LETTER_FLAG, 1, kNull, 1}, {CTLFC_SET_LETTER_FLAG, 4, kNull, 1},
        {0x5000, 4, 4, 0}, {0x5022, 4, 4, 0}, {0x5101, 4, 4, 0}, {0, kNull, kNull, 0},
        // Last: the offset starts the page.
        {CTLFC_SET_PAPER_OFFSET, 7, kNull, 1}, {CTLFC_SET_PAPER_OFFSET, 9, kNull, 1},
        {CTLFC_SET_PAPER_OFFSET, 8, kNull, 1},
    };
    constexpr size_t kGuard = 16;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << r.code << std::dec << ", input " << r.in
                                        << ", output " << r.out);
        std::vector<BYTE> base = valid(r.code);
        // Exactly sized, so that a read past it is a sanitizer error.
        std::vector<BYTE> in(r.in > 0 ? (size_t)r.in : 1, 0);
        if (r.in > 0 && !base.empty()) memcpy(in.data(), base.data(), std::min(base.size(), (size_t)r.in));
        std::vector<BYTE> out((r.out > 0 ? (size_t)r.out : 0) + kGuard, 0xCD);
        SetLastError(0xdeadbeef);
        LONG result = Escape(d.so, r.code, r.in == kNull ? nullptr : in.data(), r.in == kNull ? 0 : (ULONG)r.in,
                             r.out == kNull ? nullptr : out.data(), r.out == kNull ? 0 : (ULONG)r.out);
        EXPECT_EQ(result, r.result);
        if (r.error) {
            EXPECT_EQ(GetLastError(), r.error) << plat_ErrorName(GetLastError());
        }
        // The header/footer block is filled even when no texts were received.
        bool written = result > 0 || (r.code == CTLFC_GET_HEADER_FOOTER && r.out == 768);
        size_t untouched = r.out > 0 && written ? (size_t)r.out : 0;
        for (size_t i = untouched; i < out.size(); ++i)
            if (out[i] != 0xCD) {
                ADD_FAILURE() << "output byte " << i << " written";
                break;
            }
    }
    EXPECT_TRUE(EndDoc(d));
    Close(d);
    EndSpoolerDoc();
}

// QUERYESCSUPPORT compares the low 16 bits of the code it is asked about,
// and answers without a PDEV that checks out; the private gate's state it
// reads from the PDEV.
TEST_F(EscapeTest, QueryEscSupportAnswers) {
    std::vector<BYTE> dm = A4Devmode(MRLTEST_COLOR_MODEL);
    Document d = Open(dm);
    ASSERT_NE(d.so, nullptr);
    struct Case {
        DWORD code;
        LONG answer;
    } cases[] = {
        {SETCOPYCOUNT, 999},      {GETTECHNOLOGY, 0x1071},  {0x1071, 1}, {0x1072, 0}, {0x1073, 0},
        {0x1074, 0},              {0x5100, 1},              {0x5001, 1}, {0x502B, 1}, {0x15100, 1},
        {QUERYESCSUPPORT, 0},     {0x5022, 0},              {0x1075, 0}, {0x9999, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Query(d.so, c.code), c.answer) << std::hex << c.code;
    WORD shortCode = 0x5100;
    EXPECT_EQ(Escape(d.so, QUERYESCSUPPORT, &shortCode, 2, nullptr, 0), 1) << "a 16-bit code";
    EXPECT_EQ(Escape(d.so, QUERYESCSUPPORT, &shortCode, 1, nullptr, 0), -1);
    EXPECT_EQ(Escape(d.so, QUERYESCSUPPORT, nullptr, 4, nullptr, 0), -1);

    // The gate's state comes back with the private-escape status.
    PEscapeStatus open = {1, 0, 0xFFFF, {0, 0}};
    ASSERT_EQ(SetValue(d, CTLFC_SET_PESCAPE_STATUS, open), 1);
    for (DWORD code : {0x1072u, 0x1073u, 0x1074u}) EXPECT_EQ(Query(d.so, code), 1) << std::hex << code;
    PEscapeStatus back;
    memset(&back, 0xCD, sizeof back);
    ASSERT_EQ(Get(d, CTLFC_GET_PESCAPE_STATUS, &back), 1);
    EXPECT_EQ(back.gate, 1u);
    EXPECT_EQ(back.pageColorMode, 0xFFFF);
    EXPECT_EQ(back.unused[0] | back.unused[1], 0);

    // A surface whose PDEV does not check out: the query still answers,
    // but for the gate; every other escape refuses it.
    std::vector<BYTE> garbage(sizeof(PDEV), 0);
    SURFOBJ bad = {};
    bad.dhpdev = (DHPDEV)garbage.data();
    EXPECT_EQ(Query(&bad, 0x5100), 1);
    EXPECT_EQ(Query(&bad, SETCOPYCOUNT), 999);
    EXPECT_EQ(Query(&bad, 0x1072), -1);
    DWORD copies = 2;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(Escape(&bad, SETCOPYCOUNT, &copies, 4, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Escape(nullptr, QUERYESCSUPPORT, &copies, 4, nullptr, 0), -1) << "no surface";
    EXPECT_EQ(Escape(nullptr, SETCOPYCOUNT, &copies, 4, nullptr, 0), -1);
    Close(d);
}

TEST_F(EscapeTest, GetTechnologyNamesTheLanguage) {
    std::vector<BYTE> dm = A4Devmode(MRLTEST_MONO_MODEL);
    Document d = Open(dm);
    ASSERT_NE(d.so, nullptr);
    char out[8];
    memset(out, 0xCD, sizeof out);
    DWORD in = 0;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(Escape(d.so, GETTECHNOLOGY, &in, 0, out, 4), 0) << "no room for the NUL";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_EQ((BYTE)out[0], 0xCD);
    EXPECT_EQ(Escape(d.so, GETTECHNOLOGY, &in, 0, out, 5), 1);
    EXPECT_EQ(std::string(out, 5), std::string("PCL6", 5));
    EXPECT_EQ((BYTE)out[5], 0xCD);
    Close(d);
}

// The device's maximum bounds the copy count, compared unsigned; 0 prints
// once.
TEST_F(EscapeTest, SetCopyCountKeepsToTheDeviceMaximum) {
    struct Case {
        const char16_t* model;
        std::vector<std::string> files;
        DWORD request, count;
    } cases[] = {
        {u"PDEVFORM.DDD", {MRL_TEST_RENDER_FIXTURES "/PDEVFORM.DDD"}, 0, 1},
        {u"PDEVFORM.DDD", {MRL_TEST_RENDER_FIXTURES "/PDEVFORM.DDD"}, 500, 99},
        {u"PDEVFORM.DDD", {MRL_TEST_RENDER_FIXTURES "/PDEVFORM.DDD"}, (DWORD)-3, 99},
        {u"PDEVFORM.DDD", {MRL_TEST_RENDER_FIXTURES "/PDEVFORM.DDD"}, 42, 42},
        {MRLTEST_COLOR_MODEL, {}, 500, 500},
        {MRLTEST_COLOR_MODEL, {}, 1000, 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "request " << (LONG)c.request);
        PDEV* model = MakePdev(c.model, c.files);
        ASSERT_NE(model, nullptr);
        // The fixture's description gives no scale: the DEVMODE says 100 %.
        Document d = Open(Devmode(model, [this](PDEV* p) { SetItem(p, DDM_SCALE, 100); }));
        ASSERT_NE(d.so, nullptr);
        DWORD set = 0xdeadbeef;
        EXPECT_EQ(Escape(d.so, SETCOPYCOUNT, &c.request, 4, &set, 4), 1);
        EXPECT_EQ(set, c.count);
        EXPECT_EQ(d.p()->copyCount, c.count);
        Close(d);
    }
}

// A batch that starts after the job header is out changes nothing and is
// told it succeeded; the same escapes work again once the batch is closed.
TEST_F(EscapeTest, GuardedEscapesDoNothingAfterTheHeader) {
    std::vector<BYTE> dm = A4Devmode(MRLTEST_COLOR_MODEL);
    DWORD job = StartSpoolerDoc();
    Document d = Open(dm);
    ASSERT_NE(d.so, nullptr);
    ASSERT_TRUE(StartDoc(d, job));
    TRVDEVMODE before;
    ASSERT_EQ(Get(d, CTLFC_GET_DEVMODE, &before), 1);
    TRVDEVMODE changed = before;
    changed.dmPublic.dmCopies = 7;
    EXPECT_EQ(Escape(d.so, CTLFC_SET_DEVMODE, &changed, 5371, nullptr, 0), -1) << "one byte short";

    // In time: the job is open and its header not out.
    ASSERT_EQ(SetValue(d, CTLFC_SET_STATUS, (WORD)0), 1);
    ASSERT_EQ(SetValue(d, CTLFC_SET_DEVMODE, changed), 1);
    TRVDEVMODE now;
    ASSERT_EQ(Get(d, CTLFC_GET_DEVMODE, &now), 1);
    EXPECT_EQ(now.dmPublic.dmCopies, 7);
    ASSERT_EQ(SetValue(d, CTLFC_SET_STATUS, (WORD)1), 1);

    ASSERT_TRUE(StartPage(d));
    ASSERT_EQ(StartPageByOffset(d), 1) << "the header goes out";
    ASSERT_EQ(SetValue(d, CTLFC_SET_STATUS, (WORD)0), 1);
    changed.dmPublic.dmCopies = 9;
    EXPECT_EQ(SetValue(d, CTLFC_SET_DEVMODE, changed), 1);
    EXPECT_EQ(Escape(d.so, CTLFC_SET_DEVMODE, &changed, 5371, nullptr, 0), 1) << "the guard before the size";
    EXPECT_EQ(Set(d, CTLFC_SET_JCL_HEADER, {1, 2, 3}), 1);
    HeaderFooterData texts = Texts(u"late", u"", u"", u"");
    EXPECT_EQ(SetValue(d, CTLFC_SET_HEADER_FOOTER, texts), 1);
    ASSERT_EQ(Get(d, CTLFC_GET_DEVMODE, &now), 1);
    EXPECT_EQ(now.dmPublic.dmCopies, 7) << "unchanged";
    EXPECT_EQ(d.p()->tolmHeader, nullptr);
    HeaderFooterData back;
    EXPECT_EQ(Get(d, CTLFC_GET_HEADER_FOOTER, &back), -1) << "no texts were kept";
    // Escapes that are not guarded still act.
    DWORD copies = 4, set = 0;
    EXPECT_EQ(Escape(d.so, SETCOPYCOUNT, &copies, 4, &set, 4), 1);
    EXPECT_EQ(set, 4u);

    ASSERT_EQ(SetValue(d, CTLFC_SET_STATUS, (WORD)1), 1);
    EXPECT_EQ(SetValue(d, CTLFC_SET_DEVMODE, changed), 1);
    ASSERT_EQ(Get(d, CTLFC_GET_DEVMODE, &now), 1);
    EXPECT_EQ(now.dmPublic.dmCopies, 9) << "the batch is closed: escapes act again";
    EXPECT_EQ(d.p()->jobInfo.escapeStatus, ESCSTATUS_RECEIVED);
    ASSERT_TRUE(SendPage(d));
    EXPECT_TRUE(EndDoc(d));
    Close(d);
    EndSpoolerDoc();

    // Without an open job the batch is too late as well.
    Document idle = Open(dm);
    ASSERT_NE(idle.so, nullptr);
    ASSERT_EQ(SetValue(idle, CTLFC_SET_STATUS, (WORD)0), 1);
    EXPECT_EQ(idle.p()->jobInfo.escapeStatus, ESCSTATUS_TOO_LATE);
    Close(idle);
}

// The stamps due at a page end: outside a physical page all fields are 0;
// with 4 pages a sheet the fourth page ends the sheet, and at the document
// end a partly filled sheet still gets its stamp.
TEST_F(EscapeTest, PageInformationForStamps) {
    std::vector<BYTE> dm = A4Devmode(MRLTEST_COLOR_MODEL, [this](PDEV* p) {
        SetItem(p, DDM_PAGES_PER_SHEET, 4);
        SetText(p, DDM_STAMP_NAME, u"Draft");
        SetText(p, DDM_STAMP_TEXT, u"DRAFT");
        SetItem(p, DDM_STAMP_PER_SHEET, 1);
        SetItem(p, DDM_HF_USERNAME_ON, 1);
    });
    DWORD job = StartSpoolerDoc();
    Document d = Open(dm);
    ASSERT_NE(d.so, nullptr);
    ASSERT_TRUE(StartDoc(d, job));
    ASSERT_TRUE(StartPage(d));
    StampPageInfo info = PageInfo(d);
    const BYTE* raw = (const BYTE*)&info;
    EXPECT_EQ(std::vector<BYTE>(raw, raw + sizeof info), std::vector<BYTE>(sizeof info, 0))
        << "no physical page open yet";

    struct Expected {
        DWORD sheetStamp, pageStamp, headerFooter;
    } pages[] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 1}, {0, 0, 0}, {0, 0, 0}};
    for (int page = 0; page < 6; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        if (page > 0) {
            ASSERT_TRUE(StartPage(d));
        }
        ASSERT_EQ(StartPageByOffset(d), 1);
        info = PageInfo(d);
        EXPECT_EQ(info.sheetStamp, pages[page].sheetStamp);
        EXPECT_EQ(info.pageStamp, pages[page].pageStamp) << "the stamp goes on sheets";
        EXPECT_EQ(info.headerFooter, pages[page].headerFooter);
        // The A4 page and sheet at 600 dpi, inside the paper.
        EXPECT_GT(info.pageRight, info.pageLeft);
        EXPECT_GT(info.pageBottom, info.pageTop);
        EXPECT_GE(info.pageLeft, 0.0f);
        EXPECT_LE(info.pageRight, 210 / 25.4f * 600);
        EXPECT_LE(info.pageBottom, 297 / 25.4f * 600);
        EXPECT_GT(info.sheetRight, info.sheetLeft);
        ASSERT_TRUE(SendPage(d));
    }
    // Six pages: the second sheet holds two, and is still open.
    info = PageInfo(d, 1);
    EXPECT_EQ(info.sheetStamp, 1u);
    EXPECT_EQ(info.pageStamp, 0u);
    EXPECT_EQ(info.headerFooter, 1u);
    EXPECT_TRUE(EndDoc(d));
    Close(d);
    EndSpoolerDoc();
}

// The header/footer texts are kept within their fields and terminated, a
// text not sent again stays, a part not printed comes back empty, and the
// document name comes from the job, as the document-name escape set it.
TEST_F(EscapeTest, HeaderFooterTextsAndTheDocumentName) {
    std::vector<BYTE> dm = A4Devmode(MRLTEST_COLOR_MODEL, [this](PDEV* p) {
        SetItem(p, DDM_HF_USERNAME_ON, 1);
        SetItem(p, DDM_HF_DOCNAME_ON, 1);
        SetItem(p, DDM_HF_DATE_ON, 1);
        SetItem(p, DDM_HF_TIME_ON, 1);
        SetItem(p, DDM_HF_POS_USERNAME, 0x101);
        SetItem(p, DDM_HF_POS_DOCNAME, 0x201);
    });
    DWORD job = StartSpoolerDoc();
    Document d = Open(dm);
    ASSERT_NE(d.so, nullptr);
    ASSERT_TRUE(StartDoc(d, job));

    HeaderFooterData none;
    memset(&none, 0xCD, sizeof none);
    EXPECT_EQ(Get(d, CTLFC_GET_HEADER_FOOTER, &none), -1) << "nothing received";
    EXPECT_EQ(none.on, 0u);
    EXPECT_EQ(none.userName[0], 0);

    // Every field full, without a terminator.
    HeaderFooterData full = Texts(std::u16string(64, u'u'), std::u16string(32, u'a'), std::u16string(11, u'd'),
                                  std::u16string(7, u't'));
    ASSERT_EQ(SetValue(d, CTLFC_SET_HEADER_FOOTER, full), 1);
    HeaderFooterData back;
    memset(&back, 0xCD, sizeof back);
    ASSERT_EQ(Get(d, CTLFC_GET_HEADER_FOOTER, &back), 1);
    EXPECT_EQ(back.on, 1u);
    EXPECT_EQ(back.positions[0], 0x101);
    EXPECT_EQ(back.positions[1], 0xFFFF) << "the account is not printed";
    EXPECT_EQ(Field(back.userName, 64), std::u16string(63, u'u'));
    EXPECT_EQ(Field(back.accountName, 32), u"") << "not printed: empty";
    EXPECT_EQ(Field(back.date, 11), std::u16string(10, u'd'));
    EXPECT_EQ(Field(back.time, 7), std::u16string(6, u't'));
    EXPECT_EQ(Field(back.documentName, 260), u"Escape test") << "the job's name";
    EXPECT_EQ(back.pageNumber, 0) << "before the first page";

    // A second block with an empty user name keeps the first one's.
    HeaderFooterData second = Texts(u"", u"", u"2024/01/02", u"12:34");
    ASSERT_EQ(SetValue(d, CTLFC_SET_HEADER_FOOTER, second), 1);
    ASSERT_EQ(Get(d, CTLFC_GET_HEADER_FOOTER, &back), 1);
    EXPECT_EQ(Field(back.userName, 64), std::u16string(63, u'u'));
    EXPECT_EQ(Field(back.date, 11), u"2024/01/02");
    EXPECT_EQ(Field(back.time, 7), u"12:34");

    // The document name: at most 260 characters, read within the input.
    struct Case {
        std::u16string text;
        size_t bytes;
        std::u16string kept;
    } names[] = {
        {std::u16string(300, u'n') + u'\0', 602, std::u16string(260, u'n')},
        {std::u16string(300, u'n'), 600, std::u16string(260, u'n')},
        {u"Report", 12, u"Report"},    // no NUL: ends at the input's end
        {u"Report", 11, u"Repor"},     // an odd size
        {std::u16string(u"Rep\0ort", 7), 14, u"Rep"},
        {u"R", 1, u""},
    };
    for (const Case& c : names) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes");
        std::vector<BYTE> in(c.bytes);
        memcpy(in.data(), c.text.data(), std::min(c.bytes, c.text.size() * sizeof(WCHAR)));
        ASSERT_EQ(Set(d, CTLFC_SET_DOC_NAME, in), 1);
        ASSERT_EQ(Get(d, CTLFC_GET_HEADER_FOOTER, &back), 1);
        std::u16string name(back.documentName, 260);
        EXPECT_EQ(name.substr(0, name.find(u'\0')), c.kept);
        EXPECT_EQ(Field(d.p()->jobInfo.documentName, 261), c.kept);
    }
    EXPECT_TRUE(EndDoc(d));
    EXPECT_EQ(d.p()->headerFooter, nullptr) << "freed with the job";
    Close(d);
    EndSpoolerDoc();
}

// The fax recipients are kept on a fax device only, as a checked copy.
TEST_F(EscapeTest, FaxRecipientsOnAFaxDevice) {
    std::vector<BYTE> blob = FaxBlob(3);
    std::vector<BYTE> damaged = blob;
    damaged[FAXH_COUNT] = 4; // more recipients than the blob holds
    {
        Document d = Open(A4Devmode(MRLTEST_COLOR_MODEL));
        ASSERT_NE(d.so, nullptr);
        ASSERT_EQ(d.p()->fax.faxDevice, 1u);
        EXPECT_EQ(Set(d, CTLFC_SET_FAX_ADDRESS_INFO, damaged), -1);
        EXPECT_EQ(d.p()->fax.recipients, nullptr);
        ASSERT_EQ(Set(d, CTLFC_SET_FAX_ADDRESS_INFO, blob), 1);
        EXPECT_EQ(d.p()->fax.destinationCount, 3);
        EXPECT_EQ(d.p()->fax.recipientsSize, blob.size());
        blob[FAX_ADDRESS_HEADER_BYTES + FAXE_DESTINATION] = '9';
        EXPECT_NE(memcmp(d.p()->fax.recipients, blob.data(), blob.size()), 0) << "a copy";
        ASSERT_EQ(Set(d, CTLFC_SET_FAX_ADDRESS_INFO, FaxBlob(1)), 1);
        EXPECT_EQ(d.p()->fax.destinationCount, 1) << "replaced";
        Close(d); // the copy goes with the PDEV
    }
    Document d = Open(A4Devmode(MRLTEST_MONO_MODEL));
    ASSERT_NE(d.so, nullptr);
    ASSERT_EQ(d.p()->fax.faxDevice, 0u);
    EXPECT_EQ(Set(d, CTLFC_SET_FAX_ADDRESS_INFO, blob), 1) << "nothing to do on a printer";
    EXPECT_EQ(d.p()->fax.recipients, nullptr);
    Close(d);
}

// Whether the document is spooled as records, before and after the job opens.
TEST_F(EscapeTest, EmfSpoolQueryByStartDocFlagAndJob) {
    std::vector<BYTE> dm = A4Devmode(MRLTEST_MONO_MODEL);
    DWORD job = StartSpoolerDoc();
    Document d = Open(dm);
    ASSERT_NE(d.so, nullptr);
    DWORD spooled = 0xdeadbeef;
    EXPECT_EQ(Get(d, CTLFC_QUERY_EMF_SPOOL, &spooled), -1) << "no flag, no job";
    EXPECT_EQ(spooled, 0u);
    ASSERT_EQ(Escape(d.so, CTLFC_SET_START_DOC_FLAG, nullptr, 0, nullptr, 0), 1);
    EXPECT_EQ(Get(d, CTLFC_QUERY_EMF_SPOOL, &spooled), 1);
    EXPECT_EQ(spooled, 1u) << "before the job opens";
    ASSERT_TRUE(StartDoc(d, job));
    EXPECT_EQ(Get(d, CTLFC_QUERY_EMF_SPOOL, &spooled), 1);
    EXPECT_EQ(spooled, 0u);
    EXPECT_TRUE(EndDoc(d));
    EXPECT_EQ(Get(d, CTLFC_QUERY_EMF_SPOOL, &spooled), -1) << "the job's end clears the flag";
    Close(d);
    EndSpoolerDoc();
}

// A job-control header buffer is kept only when every count, length and
// offset lies inside what was sent; the one kept heads the job.
TEST_F(EscapeTest, ReceivedJobControlHeaderHeadsTheJob) {
    const std::string header = std::string(mrltest::pjl::kUel) + "@PJL JOB\n@PJL SET JOBATTR=\"@JOBN=escape\"\n";
    std::vector<BYTE> good = JclBuffer({header, "second\n"}, 96, {0, 3});
    struct Damage {
        const char* what;
        std::vector<BYTE> block;
    } damaged[] = {
        {"15 bytes", std::vector<BYTE>(good.begin(), good.begin() + 15)},
        {"no slot", JclBuffer({}, 96, {})},
        {"a slot of 3 bytes", [] { auto b = JclBuffer({"ab"}, 8, {0}); Put32(b, 4, 3); return b; }()},
        {"one byte short", std::vector<BYTE>(good.begin(), good.end() - 1)},
        {"a count whose slots overflow 32 bits", [&] { auto b = good; Put32(b, 0, 0x40000000); return b; }()},
        {"a slot size whose product overflows 64 bits",
         [&] { auto b = good; Put32(b, 0, 0xFFFFFFFF); Put32(b, 4, 0xFFFFFFFF); return b; }()},
        {"a length past its slot", [&] { auto b = good; Put32(b, 16, 93); return b; }()},
        {"an offset at the slot's length", [&] { auto b = good; Put32(b, 16 + 2 * 96 + 4, 7); return b; }()},
        {"an offset past the slot's length", [&] { auto b = good; Put32(b, 16 + 2 * 96, 4000); return b; }()},
    };
    std::vector<BYTE> dm = A4Devmode(MRLTEST_COLOR_MODEL);
    DWORD job = StartSpoolerDoc();
    Document d = Open(dm);
    ASSERT_NE(d.so, nullptr);
    ASSERT_TRUE(StartDoc(d, job));
    ASSERT_EQ(SetValue(d, CTLFC_SET_STATUS, (WORD)0), 1);
    for (const Damage& c : damaged) EXPECT_EQ(Set(d, CTLFC_SET_JCL_HEADER, c.block), -1) << c.what;
    EXPECT_EQ(d.p()->tolmHeader, nullptr) << "nothing kept";
    ASSERT_EQ(Set(d, CTLFC_SET_JCL_HEADER, good), 1);
    EXPECT_EQ(Set(d, CTLFC_SET_JCL_HEADER, damaged[6].block), -1);
    ASSERT_EQ(SetValue(d, CTLFC_SET_STATUS, (WORD)1), 1);
    // The copy holds the offsets of its own slots and table.
    const BYTE* kept = (const BYTE*)d.p()->tolmHeader;
    ASSERT_NE(kept, nullptr);
    DWORD places[2];
    memcpy(places, kept + 8, 8);
    EXPECT_EQ(places[0], 16u);
    EXPECT_EQ(places[1], 16u + 2 * 96);
    ASSERT_TRUE(StartPage(d));
    ASSERT_TRUE(SendPage(d));
    EXPECT_TRUE(EndDoc(d));
    Close(d);
    mrltest::pjl::Job out = mrltest::pjl::SplitJob(EndSpoolerDoc());
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.headTexts(),
              (std::vector<std::string>{mrltest::pjl::kUel, "@PJL JOB", "@PJL SET JOBATTR=\"@JOBN=escape\""}))
        << "the first destination's slot, as received";
    EXPECT_EQ(out.xl.count("BeginPage"), 1u);
}

} // namespace
