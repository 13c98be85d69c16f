// The send sheet: wrapping at whole characters of the ANSI code page, the
// sheet's lines from a recipient and the sheet settings (every text bounded
// by its field, whatever the record holds), the command stream read back,
// and the two form overlays.
#include "cfax.h"
#include "ddm_ids.h"
#include "fax_fixture.h"
#include "faxctrl.h"
#include "jobinfo.h"
#include "mrltest_printers.h"
#include "platctl.h"
#include "render_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using faxtest::Recipient;

std::string Ansi(const WCHAR* text) {
    char out[512] = {};
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, nullptr);
    return n > 0 ? std::string(out, (size_t)n - 1) : std::string();
}

// The code page of a case, restored after it.
struct CodePage {
    explicit CodePage(UINT cp) { plat_SetAnsiCodePage(cp); }
    ~CodePage() { plat_SetAnsiCodePage(1252); }
};

// U+3042: two bytes in code page 932.
const std::u16string kWide = u"\x3042";
std::u16string Repeat(const std::u16string& s, int n) {
    std::u16string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(SendSheetWrapTest, PiecesEndBetweenCharacters) {
    struct Case {
        const char* name;
        UINT codePage;
        std::u16string text;
        int bytes, lines;
        std::vector<size_t> pieces; // ANSI bytes of each piece
    } cases[] = {
        {"CR LF ends a piece and is dropped", 1252, u"0123456789\r\n" + std::u16string(78, u'a'), 40, 3, {10, 40, 38}},
        {"what passes the lines is dropped", 1252, std::u16string(35, u'a'), 10, 2, {10, 10}},
        {"a lone CR stays in the text", 1252, u"ab\rcd", 40, 2, {5}},
        {"a double-byte character that would straddle the limit starts the next piece", 932,
         std::u16string(39, u'a') + kWide + u"b", 40, 5, {39, 3}},
        {"double-byte characters only", 932, Repeat(kWide, 3), 3, 4, {2, 2, 2}},
        {"a character wider than a line goes alone", 932, Repeat(kWide, 2), 1, 4, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodePage cp(c.codePage);
        FAXSHEETPIECES pieces;
        ASSERT_EQ(MakeStringList((LPCWSTR)c.text.c_str(), c.bytes, c.lines, &pieces), 1);
        std::vector<size_t> got;
        for (int i = 0; i < pieces.count; ++i) got.push_back(Ansi(pieces.text[i]).size());
        EXPECT_EQ(got, c.pieces);
    }
    FAXSHEETPIECES pieces;
    EXPECT_EQ(MakeStringList(u"x", 0, 1, &pieces), 0);
    EXPECT_EQ(MakeStringList(u"x", 1, 0, &pieces), 0);
    EXPECT_EQ(MakeStringList(nullptr, 1, 1, &pieces), 0);
}

class SendSheetTest : public rendertest::PdevTest {
protected:
    void SetUp() override {
        PdevTest::SetUp();
        pdev_ = MakePdev(MRLTEST_COLOR_MODEL);
        ASSERT_NE(pdev_, nullptr);
        memset(&cover_, 0, sizeof cover_);
        memset(&lineKit_, 0, sizeof lineKit_);
    }
    // The recipient record of the blob's first recipient.
    static std::vector<BYTE> Record(const std::vector<BYTE>& blob) {
        std::vector<BYTE> record(FAX_ADDRESS_INFO_BYTES, 0);
        EXPECT_EQ(GetFaxAddressInfo(blob.data(), 0, record.data()), 1);
        return record;
    }
    std::vector<FAXSHEETLINE> Lines(const std::vector<BYTE>& record) {
        FAXSHEETLINE lines[FAX_SHEET_LINES];
        int count = -1;
        EXPECT_EQ(GetCoverSheetInfo(record.data(), &cover_, &lineKit_, lines, &count), 1);
        return std::vector<FAXSHEETLINE>(lines, lines + std::max(count, 0));
    }
    static std::vector<std::string> Texts(const std::vector<FAXSHEETLINE>& lines) {
        std::vector<std::string> out;
        for (const FAXSHEETLINE& l : lines) out.push_back(Ansi(l.text));
        return out;
    }
    static const FAXSHEETLINE* Find(const std::vector<FAXSHEETLINE>& lines, const std::string& text) {
        for (const FAXSHEETLINE& l : lines)
            if (Ansi(l.text) == text) return &l;
        return nullptr;
    }
    PDEV* pdev_ = nullptr;
    FAXCOVERSHEETINFO cover_;
    FaxPrefixInfo lineKit_;
};

// What a sheet shows of its recipient: each destination's own rows, or the
// common addressee of a job for all destinations.
TEST_F(SendSheetTest, RowsOfTheAddressee) {
    memcpy(cover_.senderName, u"Sender Ltd", 22);
    memcpy(lineKit_.prefix1, u"9", 4);
    memcpy(lineKit_.prefix2, u"0", 4);
    struct Case {
        const char* name;
        WORD oneJob, title, secondTitle, prefixed;
        Recipient recipient;
        std::vector<std::string> shown, hidden;
    } cases[] = {
        {"per destination", 0, 1, 2, 0, {u"0312", u"Ann", u"Accounts"},
         {"To", "Ann", "Attn.", "Accounts", "Office", "Fax number", "0312", "From", "Sender Ltd"}, {"All"}},
        {"the first prefix", 0, 0, 0, 1, {u"0312", u"Ann", u"", 0, 2}, {"90312"}, {"0312", "Attn."}},
        {"the second prefix", 0, 0, 0, 1, {u"0312", u"Ann", u"", 0, 1}, {"00312"}, {"0312"}},
        {"no prefix asked", 0, 0, 0, 0, {u"0312", u"Ann", u"", 0, 2}, {"0312"}, {"90312"}},
        {"a speed-dial entry shows no number", 0, 0, 0, 0, {u"12", u"Ann", u"", 1}, {"Ann"}, {"12", "Fax number"}},
        {"one job for all destinations", 1, 1, 1, 0, {u"0312", u"Ann", u"Accounts"}, {"To", "All"},
         {"Ann", "Accounts", "Attn.", "Dept.", "Fax number", "0312"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cover_.oneJob = c.oneJob;
        cover_.addresseeTitle = c.title;
        cover_.secondTitle = c.secondTitle;
        cover_.prefixedNumber = c.prefixed;
        memcpy(cover_.addressee, u"All", 8);
        std::vector<std::string> texts = Texts(Lines(Record(faxtest::Blob({c.recipient}))));
        for (const std::string& t : c.shown)
            EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << "shows " << t;
        for (const std::string& t : c.hidden)
            EXPECT_EQ(std::find(texts.begin(), texts.end(), t), texts.end()) << "hides " << t;
    }
}

// Texts that fill their fields without a NUL stay within them, and long
// texts wrap at whole characters within their rows' lines.
TEST_F(SendSheetTest, TextsAreBoundedByTheirFields) {
    std::vector<BYTE> blob = faxtest::Blob({{u"0312", u"", u""}}, u"", std::u16string(41, u'h'));
    BYTE* entry = blob.data() + FAX_ADDRESS_HEADER_BYTES;
    // The name fills its 41 units and runs into the second name text.
    faxtest::PutText(entry + FAXE_NAME, std::u16string(41, u'N'));
    faxtest::PutText(entry + FAXE_NAME2, std::u16string(83, u'S'));
    std::u16string address(209, u'A');
    memcpy(cover_.senderAddress, address.data(), sizeof cover_.senderAddress);
    memcpy(cover_.sendNumber, u"12345", 10); // no room for a NUL
    std::vector<FAXSHEETLINE> lines = Lines(Record(blob));
    std::vector<std::string> texts = Texts(lines);
    EXPECT_NE(Find(lines, std::string(41, 'N')), nullptr) << "the whole name, nothing of the field after it";
    EXPECT_NE(Find(lines, "12345"), nullptr);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(40, 'S')), 2) << "two lines of 40 bytes";
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(40, 'A')), 5) << "five lines, the rest dropped";
    EXPECT_NE(Find(lines, std::string(40, 'h')), nullptr);
    EXPECT_NE(Find(lines, "h"), nullptr) << "header text 2 wraps";
    for (const FAXSHEETLINE& l : lines) EXPECT_LE(Ansi(l.text).size(), 127u);
    EXPECT_LE(lines.size(), (size_t)FAX_SHEET_LINES);
}

TEST_F(SendSheetTest, DoubleByteTextsWrapAtWholeCharacters) {
    CodePage cp(932);
    // 21 double-byte characters: 42 bytes in rows of 40.
    std::vector<FAXSHEETLINE> lines = Lines(Record(faxtest::Blob({{u"0312", u"", Repeat(kWide, 21)}})));
    std::vector<size_t> wide;
    for (const FAXSHEETLINE& l : lines)
        if (l.text[0] == kWide[0]) wide.push_back(Ansi(l.text).size());
    EXPECT_EQ(wide, (std::vector<size_t>{40, 2}));
    // A one-line row longer than a line's field is cut between characters.
    lines = Lines(Record(faxtest::Blob({{Repeat(kWide, 64) + u"1", u"", u""}})));
    bool found = false;
    for (const FAXSHEETLINE& l : lines)
        if (l.text[0] == kWide[0]) {
            found = true;
            EXPECT_EQ(Ansi(l.text).size(), 126u) << "63 whole characters of the 64";
        }
    EXPECT_TRUE(found);
}

// Positions and sizes: right alignment by half an em per byte, the lines of
// a wrapped row one step apart, a long fax number drawn smaller.
TEST_F(SendSheetTest, PlacesAndSizes) {
    std::u16string sixty(60, u'7');
    std::vector<FAXSHEETLINE> lines = Lines(Record(faxtest::Blob({{sixty, u"", u"x\r\ny"}})));
    const FAXSHEETLINE* label = Find(lines, "Sheet no.");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->x, 1750 - 158) << "9 bytes at size 100";
    EXPECT_EQ(label->y, 518);
    const FAXSHEETLINE* number = Find(lines, std::string(60, '7'));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->size, 101);
    const FAXSHEETLINE* x = Find(lines, "x");
    const FAXSHEETLINE* y = Find(lines, "y");
    ASSERT_TRUE(x && y);
    EXPECT_EQ(y->y - x->y, 40);
    EXPECT_EQ(x->x, 680);
}

// The stream read back: its opening, a font command at each change of
// font, a matrix at each change of size, one text command per line at its
// device position; the size asked for is what is written for single-byte
// texts and never less otherwise.
TEST_F(SendSheetTest, StreamReadsBack) {
    std::vector<BYTE> record = Record(faxtest::Blob({{u"0312", u"Ann", u"Accounts"}}, u"Quarter", u"See p. 2"));
    memcpy(cover_.senderName, u"Sender Ltd", 22);
    std::vector<FAXSHEETLINE> lines = Lines(record);
    PAPERINFO paper;
    ASSERT_EQ(faxctrl_GetSheetPaperInfo(pdev_, &paper), 0);
    EXPECT_EQ(paper.paperId, 9);
    EXPECT_EQ(paper.width, 2100);
    EXPECT_EQ(paper.length, 2970);
    int size = cfax_SendSheetStringSize(record.data(), &cover_, &lineKit_);
    ASSERT_GT(size, 19);
    std::string out((size_t)size + 16, '\x5a');
    int n = cfax_getSendSheetString(record.data(), &cover_, &lineKit_, pdev_, &paper, (BYTE*)&out[0]);
    ASSERT_EQ(n, size);
    EXPECT_EQ(out.substr((size_t)size), std::string(16, '\x5a')) << "nothing past the size";
    std::vector<faxtest::SheetStream> streams = faxtest::CutSheets(out.substr(0, (size_t)n), nullptr);
    ASSERT_EQ(streams.size(), 1u);
    const faxtest::SheetStream& s = streams[0];
    EXPECT_EQ(s.bytes, (size_t)n) << "every byte read back";
    EXPECT_EQ(faxtest::Texts(s), Texts(lines));
    EXPECT_EQ(s.fontCommands, 1) << "every line in font 1";
    int sizes = 0;
    for (size_t i = 0; i < lines.size(); ++i) sizes += i == 0 || lines[i].size != lines[i - 1].size;
    EXPECT_EQ(s.matrixCommands, sizes);
    const DWORD dpi = 600;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_FLOAT_EQ(s.texts[i].x, (float)(lines[i].x * (double)dpi * 0.003937008)) << i;
        EXPECT_FLOAT_EQ(s.texts[i].size, (float)(lines[i].size * (double)dpi * 0.0013888889)) << i;
        EXPECT_EQ(s.texts[i].widths.size(), s.texts[i].text.size()) << i;
        EXPECT_EQ(s.texts[i].font, 1 | 2) << "the device-font id with bit 1";
    }
    EXPECT_EQ(cfax_getSendSheetString(record.data(), &cover_, &lineKit_, nullptr, &paper, (BYTE*)&out[0]), -1);
}

// The user's form overlay names the form by its file's base name.
TEST_F(SendSheetTest, UserFormOverlay) {
    struct Case {
        const char16_t* file;
        std::string name; // empty: refused
    } cases[] = {
        {u"C:\\Forms\\Quarterly.frm", "Quarterly"},
        {u"Plain", "Plain"},
        {u"C:\\Forms\\a.b.frm", "a.b"},
        {u"", ""},
        {u"C:\\Forms\\.frm", ""},
    };
    for (const Case& c : cases) {
        SetText(pdev_, DDM_FAX_FORM_FILE, c.file);
        int size = cfax_FaxFormSize(pdev_);
        std::string out(300, '\0');
        int n = cfax_getFaxForm(pdev_, (BYTE*)&out[0]);
        if (c.name.empty()) {
            EXPECT_EQ(size, -1) << mrltest::Utf8(c.file);
            EXPECT_EQ(n, -1);
            continue;
        }
        ASSERT_EQ(size, 29 + (int)c.name.size());
        ASSERT_EQ(n, size);
        std::string expected = "Eg";
        expected += (char)(c.name.size() >> 8);
        expected += (char)c.name.size();
        expected += c.name;
        expected += std::string("\x3f\x80\x00\x00" "\0\0\0\0" "\0\0\0\0" "\x3f\x80\x00\x00" "\0\0\0\0" "\0\0\0\0" "\0", 25);
        EXPECT_EQ(out.substr(0, (size_t)n), expected);
    }
}

// The default form file of the model, read in pieces and closed at its end.
TEST_F(SendSheetTest, DefaultFormInPieces) {
    HANDLE file = cfax_DefaultFaxFormHandle(pdev_);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::string read;
    BYTE piece[8];
    int n;
    while ((n = cfax_getDefaultFaxForm(file, 5, piece)) > 0) {
        EXPECT_LE(n, 5);
        read.append((const char*)piece, (size_t)n);
    }
    EXPECT_EQ(n, 0);
    EXPECT_EQ(read, faxtest::Opening()) << "the sample model's form, unchanged";
    EXPECT_EQ(cfax_getDefaultFaxForm(INVALID_HANDLE_VALUE, 5, piece), -1);
}

} // namespace
