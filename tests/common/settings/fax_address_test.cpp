// The fax address blob's accessors and the "@FANU=" destination line: whole
// lines of typical recipients, the limits of the groups, the relay code, the
// buffer-size protocol, texts that would break the line refused, and fields
// read only within their bounds.
#include "fax_address.h"
#include "mrltest.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace mrltest;

namespace {

class FaxAddressTest : public RootTest {};

void PutU16(std::vector<BYTE>& b, DWORD offset, WORD v) { memcpy(&b[offset], &v, 2); }

// Writes text at offset as UTF-16, with its NUL unless it fills `units`.
void PutText(std::vector<BYTE>& b, DWORD offset, DWORD units, const std::u16string& text) {
    ASSERT_LE(text.size(), units) << "test text longer than its field";
    for (size_t i = 0; i < units; ++i) PutU16(b, offset + 2 * (DWORD)i, i < text.size() ? text[i] : 0);
}

// One recipient as the tests describe it.
struct Recipient {
    WORD kind = 0;
    std::u16string destination = {};
    WORD prefix = 0; // 2 first, 1 second
    WORD mode = 0;
    WORD service = 0; // 2 relay, 1 mailbox
    WORD mailbox = 0;
    std::u16string mailboxPassword = {};
    WORD relayStation = 0;
    WORD relayPrint = 0;
    std::u16string relayList = {};
    std::u16string fCode = {};
    std::u16string fCodePassword = {};
};

std::vector<BYTE> Entry(const Recipient& r) {
    std::vector<BYTE> e(FAX_ADDRESS_ENTRY_BYTES, 0);
    PutU16(e, FAXE_KIND, r.kind);
    PutText(e, FAXE_DESTINATION, 129, r.destination);
    PutU16(e, FAXE_PREFIX, r.prefix);
    PutText(e, FAXE_NAME, 41, u"Name is not sent");
    PutU16(e, FAXE_MODE, r.mode);
    PutU16(e, FAXE_SERVICE, r.service);
    PutU16(e, FAXE_MAILBOX, r.mailbox);
    PutText(e, FAXE_MAILBOX_PASSWORD, 9, r.mailboxPassword);
    PutU16(e, FAXE_RELAY_STATION, r.relayStation);
    PutU16(e, FAXE_RELAY_PRINT, r.relayPrint);
    PutText(e, FAXE_RELAY_LIST, 60, r.relayList);
    PutText(e, FAXE_FCODE, 21, r.fCode);
    PutText(e, FAXE_FCODE_PASSWORD, 21, r.fCodePassword);
    return e;
}

// The first prefix "0" with its flag set, the second "81" without, the
// no-prefix flag clear.
FaxPrefixInfo Prefixes() {
    FaxPrefixInfo p = {};
    p.option = 1;
    memcpy(p.prefix1, u"0", 4);
    p.prefix1Flag = 1;
    memcpy(p.prefix2, u"81", 6);
    p.prefix2Flag = 0;
    p.noPrefixFlag = 0;
    return p;
}

// The line of an entry through the whole protocol: the size asked with no
// buffer, then a buffer of needed + 1 bytes. Empty when it fails; *needed
// gets what the size query said.
std::string Line(const std::vector<BYTE>& entry, const FaxPrefixInfo& prefix, int* neededOut = nullptr) {
    int needed = (int)kPoison;
    int got = GetFANUString(entry.data(), &prefix, 0, nullptr, &needed);
    EXPECT_EQ(got, 0) << "no buffer is never written";
    if (neededOut) *neededOut = needed;
    if (needed <= 0) return std::string();
    std::vector<char> buf((size_t)needed + 1, 'x');
    int again = (int)kPoison;
    EXPECT_EQ(GetFANUString(entry.data(), &prefix, (DWORD)buf.size(), buf.data(), &again), 1);
    EXPECT_EQ(again, needed);
    EXPECT_EQ(buf[(size_t)needed], 0) << "NUL after the line";
    return std::string(buf.data(), strlen(buf.data()));
}

std::string Line(const Recipient& r, int* needed = nullptr) { return Line(Entry(r), Prefixes(), needed); }

TEST_F(FaxAddressTest, WholeLinesOfTypicalRecipients) {
    struct Case {
        const char* what;
        Recipient r;
        const char* line;
    } cases[] = {
        {"dialled number, no prefix", {0, u"0312345678"}, "@FANU=0312345678{20}{30}\r\n"},
        // A speed-dial text goes between apostrophes with no prefix, whatever
        // prefix the entry names, and the no-prefix flag gives group 2.
        {"speed dial", {1, u"012", 2}, "@FANU='012'{20}{30}\r\n"},
        {"first prefix, its flag set", {0, u"0312345678", 2, 1}, "@FANU=00312345678{21}{32}\r\n"},
        {"second prefix, its flag clear", {0, u"0312345678", 1, 2}, "@FANU=810312345678{20}{34}\r\n"},
        {"unknown prefix choice", {0, u"5551234", 7}, "@FANU=5551234{20}{30}\r\n"},
        {"relay, printed at the station", {0, u"5551234", 0, 0, 2, 0, u"", 12, 1, u"5,12,"},
         "@FANU=5551234{10012100050012}{20}{30}\r\n"},
        // Only 1 means printing at the station.
        {"relay, not printed", {0, u"5551234", 0, 0, 2, 0, u"", 3, 2, u"7"}, "@FANU=5551234{1000300007}{20}{30}\r\n"},
        {"relay station of five digits", {0, u"5551234", 0, 0, 2, 0, u"", 65535, 0, u"99"},
         "@FANU=5551234{16553500099}{20}{30}\r\n"},
        {"mailbox with password", {0, u"5551234", 0, 0, 1, 7, u"1234"}, "@FANU=5551234{400071234}{20}{30}\r\n"},
        {"mailbox without password", {0, u"5551234", 0, 0, 1, 7}, "@FANU=5551234{40007}{20}{30}\r\n"},
        {"mailbox of five digits", {0, u"5551234", 0, 0, 1, 12345}, "@FANU=5551234{412345}{20}{30}\r\n"},
        {"F-code and its password",
         {0, u"5551234", 0, 0, 0, 0, u"", 0, 0, u"", u"1234#", u"0000"},
         "@FANU=5551234{20}{30}{51234#}{60000}\r\n"},
        {"F-code password alone", {0, u"5551234", 0, 0, 0, 0, u"", 0, 0, u"", u"", u"77"},
         "@FANU=5551234{20}{30}{677}\r\n"},
        {"every group", {0, u"5551234", 2, 1, 1, 42, u"pw", 0, 0, u"", u"12", u"34"},
         "@FANU=05551234{40042pw}{21}{32}{512}{634}\r\n"},
        // The relay group comes before the flags whatever else the entry holds.
        {"relay with F-code", {0, u"5551234", 1, 2, 2, 0, u"", 1, 0, u"1,2", u"9"},
         "@FANU=815551234{10001000010002}{20}{34}{59}\r\n"},
        {"service neither relay nor mailbox", {0, u"5551234", 0, 0, 3, 7, u"1234", 0, 0, u"123"},
         "@FANU=5551234{20}{30}\r\n"},
    };
    for (const Case& c : cases) {
        int needed = 0;
        std::string line = Line(c.r, &needed);
        EXPECT_EQ(line, c.line) << c.what;
        EXPECT_EQ(needed, (int)strlen(c.line)) << c.what;
    }
}

TEST_F(FaxAddressTest, RelayCodes) {
    struct Case {
        const char16_t* relay;
        const char* code; // nullptr: refused
    } cases[] = {
        {u"5,12,", "00050012"}, // the trailing comma is ignored
        {u"5", "0005"},
        {u"12", "0012"},
        {u"", ""},
        {u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20", // 80 digits
         "00010002000300040005000600070008000900100011001200130014001500160017001800190020"},
        {u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21", nullptr}, // 84
        {u"123", nullptr},
        {u"5,123", nullptr},
        {u"5,,12", nullptr},
        {u",5", nullptr},
        {u",", nullptr},
        {u"5,,", nullptr},
    };
    for (const Case& c : cases) {
        char out[128];
        memset(out, 'x', sizeof out);
        int got = GetRelayShortNumberCode(c.relay, out, sizeof out);
        EXPECT_EQ(got, c.code ? 1 : 0) << Utf8(c.relay);
        if (c.code) {
            EXPECT_STREQ(out, c.code) << Utf8(c.relay);
        }
        // Through the line too: a refused list gives no line.
        int needed = (int)kPoison;
        std::string line = Line(Recipient{0, u"1", 0, 0, 2, 0, u"", 1, 0, c.relay}, &needed);
        if (c.code) {
            EXPECT_EQ(line, std::string("@FANU=1{100010") + c.code + "}{20}{30}\r\n") << Utf8(c.relay);
        } else {
            EXPECT_EQ(needed, 0) << Utf8(c.relay);
        }
    }
    // The code and its NUL must fit the room.
    char out[9];
    EXPECT_EQ(GetRelayShortNumberCode(u"5,12", out, 9), 1);
    EXPECT_STREQ(out, "00050012");
    EXPECT_EQ(GetRelayShortNumberCode(u"5,12", out, 8), 0);
    EXPECT_EQ(GetRelayShortNumberCode(nullptr, out, 9), 0);
    EXPECT_EQ(GetRelayShortNumberCode(u"5", nullptr, 9), 0);
}

TEST_F(FaxAddressTest, LimitsOfTheGroups) {
    auto ones = [](size_t n) { return std::u16string(n, u'1'); };
    auto nines = [](size_t n) { return std::u16string(n, u'9'); };
    struct Case {
        const char* what;
        Recipient r;
        int needed; // of the size query: the line's bytes, -1 or 0
    } cases[] = {
        // Each of groups 0 to 4 may bring the groups to 128 bytes before its
        // braces, so group 3's text must end within 128: group 0 may hold 122.
        {"group 0 of 122 bytes", {0, ones(121), 2}, 122 + 8 + 8},
        {"group 0 of 123 bytes", {0, ones(122), 2}, -1},
        {"group 0 alone over 128 bytes", {0, ones(128), 2}, -1},
        {"destination filling its field", {0, ones(129)}, -1},
        // A speed-dial text too long alone gives no line; too long with the
        // groups after it, the limit is reported.
        {"speed dial of 122 bytes", {1, ones(120)}, 122 + 8 + 8},
        {"speed dial of 123 bytes", {1, ones(121)}, -1},
        {"speed dial alone over 128 bytes", {1, ones(127)}, 0},
        {"mailbox group to 129 bytes", {0, ones(115), 0, 0, 1, 7, u"123456789"}, -1},
        {"mailbox line at the limit", {0, ones(110), 0, 0, 1, 7, u"12345"}, 130 + 8},
        {"mailbox line one past the limit", {0, ones(111), 0, 0, 1, 7, u"12345"}, -1},
        {"relay group, then the flag group past the limit",
         {0, ones(40), 0, 0, 2, 1, u"", 1, 0, u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20"}, -1},
        // Groups 5 and 6 hold their digit and at most 20 more bytes.
        {"F-code of 20", {0, u"1", 0, 0, 0, 0, u"", 0, 0, u"", nines(20)}, 1 + 8 + 23 + 8},
        {"F-code of 21", {0, u"1", 0, 0, 0, 0, u"", 0, 0, u"", nines(21)}, 0},
        {"F-code password of 20", {0, u"1", 0, 0, 0, 0, u"", 0, 0, u"", u"", nines(20)}, 1 + 8 + 23 + 8},
        {"F-code password of 21", {0, u"1", 0, 0, 0, 0, u"", 0, 0, u"", u"", nines(21)}, 0},
        // Groups 5 and 6 are not counted against the 128 bytes.
        {"F-codes behind a full line", {0, ones(121), 2, 0, 0, 0, u"", 0, 0, u"", nines(20), nines(20)},
         130 + 46 + 8},
        {"communication mode 3", {0, u"1", 0, 3}, 0},
        {"communication mode 0xFFFF", {0, u"1", 0, 0xFFFF}, 0},
    };
    for (const Case& c : cases) {
        int needed = (int)kPoison;
        std::string line = Line(c.r, &needed);
        EXPECT_EQ(needed, c.needed) << c.what;
        if (c.needed > 0) {
            EXPECT_EQ((int)line.size(), c.needed) << c.what;
        }
        // A failed line fails with any buffer.
        if (c.needed <= 0) {
            std::vector<BYTE> entry = Entry(c.r);
            FaxPrefixInfo prefix = Prefixes();
            char buf[512];
            int again = (int)kPoison;
            EXPECT_EQ(GetFANUString(entry.data(), &prefix, sizeof buf, buf, &again), 0) << c.what;
            EXPECT_EQ(again, c.needed) << c.what;
        }
    }
}

// needed is the line without its NUL; the buffer must hold needed + 1. The
// shared checker is given the buffer size the line takes.
TEST_F(FaxAddressTest, BufferSizeProtocol) {
    std::vector<BYTE> entry = Entry({0, u"5551234", 2, 1, 1, 7, u"12"});
    FaxPrefixInfo prefix = Prefixes();
    const std::string want = "@FANU=05551234{4000712}{21}{32}\r\n";
    std::vector<BYTE> bytes = CheckSizeQuery(
        [&](void* buf, DWORD units) {
            int needed = (int)kPoison;
            int got = GetFANUString(entry.data(), &prefix, units, (LPSTR)buf, &needed);
            return SizeOutcome{got == 1, (DWORD)(needed + 1), got == 1 ? 0u : (DWORD)ERROR_INSUFFICIENT_BUFFER};
        },
        (DWORD)want.size() + 1, 1, ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), want + '\0');

    // A buffer of exactly the line's bytes leaves no room for the NUL and
    // stays untouched.
    std::vector<char> buf(want.size(), 'x');
    int needed = (int)kPoison;
    EXPECT_EQ(GetFANUString(entry.data(), &prefix, (DWORD)buf.size(), buf.data(), &needed), 0);
    EXPECT_EQ(needed, (int)want.size());
    EXPECT_EQ(std::string(buf.begin(), buf.end()), std::string(want.size(), 'x'));

    // Missing arguments.
    EXPECT_EQ(GetFANUString(nullptr, &prefix, 0, nullptr, &needed), 0);
    EXPECT_EQ(needed, 0);
    needed = (int)kPoison;
    EXPECT_EQ(GetFANUString(entry.data(), nullptr, 0, nullptr, &needed), 0);
    EXPECT_EQ(needed, 0);
    char big[512];
    EXPECT_EQ(GetFANUString(entry.data(), &prefix, sizeof big, big, nullptr), 0);
}

// Phonebook and imported entries must not put their own job-control lines,
// groups or quotes into the head: such a text gives no line.
TEST_F(FaxAddressTest, TextsThatWouldBreakTheLineAreRefused) {
    const char16_t bad[] = {u'\n', u'\r', u'\x01', u'\x1B', u'\x7F', u'"', u'{', u'}', u'\t'};
    for (char16_t c : bad) {
        std::u16string t = std::u16string(u"12") + c + u"3";
        std::u16string piece = std::u16string(1, c);
        struct Case {
            const char* field;
            Recipient r;
        } cases[] = {
            {"destination", {0, t}},
            {"speed-dial text", {1, t}},
            {"mailbox password", {0, u"1", 0, 0, 1, 7, t}},
            {"relay list", {0, u"1", 0, 0, 2, 1, u"", 1, 0, std::u16string(u"1,") + piece}},
            {"F-code", {0, u"1", 0, 0, 0, 0, u"", 0, 0, u"", t}},
            {"F-code password", {0, u"1", 0, 0, 0, 0, u"", 0, 0, u"", u"", t}},
        };
        for (const Case& k : cases) {
            int needed = (int)kPoison;
            EXPECT_EQ(Line(k.r, &needed), "") << k.field << " with " << (int)c;
            EXPECT_EQ(needed, 0) << k.field << " with " << (int)c;
        }
        // The chosen prefix is checked too; a prefix not chosen is not sent.
        FaxPrefixInfo prefix = Prefixes();
        prefix.prefix1[0] = c;
        int needed = (int)kPoison;
        EXPECT_EQ(Line(Entry({0, u"1", 2}), prefix, &needed), "") << "first prefix with " << (int)c;
        EXPECT_EQ(needed, 0);
        EXPECT_EQ(Line(Entry({0, u"1", 1}), prefix), "@FANU=811{20}{30}\r\n") << (int)c;
    }
    // Apostrophes, commas and other printable marks stay in a dialled number;
    // in a speed-dial text an apostrophe would end its quoting.
    EXPECT_EQ(Line(Recipient{0, u"(03) 1234-5678 *#'"}), "@FANU=(03) 1234-5678 *#'{20}{30}\r\n");
    int needed = (int)kPoison;
    EXPECT_EQ(Line(Recipient{1, u"Sales'{99}"}, &needed), "");
    EXPECT_EQ(needed, 0);
}

// The bytes of a double-byte character are one character: a trail byte equal
// to a brace is no brace.
TEST_F(FaxAddressTest, DoubleByteCharactersAreJudgedWhole) {
    ASSERT_TRUE(plat_SetAnsiCodePage(932));
    // U+FF0B is 81 7B in code page 932.
    EXPECT_EQ(Line(Recipient{1, u"\xFF0B" u"1"}), "@FANU='\x81\x7B" "1'{20}{30}\r\n");
    EXPECT_EQ(Line(Recipient{1, u"{"}), "");
}

// Fields filled to their end have no NUL: the texts stop at the field's end,
// not in the field after it.
TEST_F(FaxAddressTest, FieldsAreReadWithinTheirBounds) {
    // The mailbox password fills its 9 units; the relay station after it is 'A'.
    {
        std::vector<BYTE> e = Entry({0, u"1", 0, 0, 1, 7, u"123456789"});
        PutU16(e, FAXE_RELAY_STATION, u'A');
        EXPECT_EQ(Line(e, Prefixes()), "@FANU=1{40007123456789}{20}{30}\r\n");
    }
    // The relay list fills its 60 units (20 numbers); the F-code after it
    // would make a 21st.
    {
        std::u16string relay;
        for (int i = 0; i < 20; ++i) relay += u"12,";
        std::vector<BYTE> e = Entry({0, u"1", 0, 0, 2, 1, u"", 1, 0, relay, u"9"});
        std::string code;
        for (int i = 0; i < 20; ++i) code += "0012";
        EXPECT_EQ(Line(e, Prefixes()), "@FANU=1{100010" + code + "}{20}{30}{59}\r\n");
    }
    // The F-code password fills its 21 units at the entry's end: refused, and
    // nothing past the entry is read (the entry is exactly 742 bytes).
    {
        std::vector<BYTE> e = Entry({0, u"1", 0, 0, 0, 0, u"", 0, 0, u"", u"", std::u16string(21, u'7')});
        int needed = (int)kPoison;
        EXPECT_EQ(Line(e, Prefixes(), &needed), "");
        EXPECT_EQ(needed, 0);
    }
    // A prefix fills its 6 units; its flag word after it is 1, a control
    // character if it were read as text.
    {
        FaxPrefixInfo prefix = Prefixes();
        memcpy(prefix.prefix1, u"123456", 12);
        EXPECT_EQ(Line(Entry({0, u"9", 2}), prefix), "@FANU=1234569{21}{30}\r\n");
    }
}

// A blob of three recipients with its two header texts.
std::vector<BYTE> Blob(WORD count) {
    std::vector<BYTE> b(FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * count, 0);
    memcpy(&b[FAXH_MAGIC], u"TLVN001", 16);
    PutU16(b, FAXH_COUNT, count);
    PutText(b, FAXH_TEXT1, 41, u"From: sales");
    PutText(b, FAXH_TEXT2, 41, std::u16string(41, u'x')); // no NUL: copied as it stands
    for (WORD i = 0; i < count; ++i) {
        Recipient r{0, u"55500" + std::u16string(1, (char16_t)(u'0' + i))};
        std::vector<BYTE> e = Entry(r);
        e[FAX_ADDRESS_ENTRY_BYTES - 1] = (BYTE)(0xA0 + i); // a byte no field names, carried along
        memcpy(&b[FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * i], e.data(), e.size());
    }
    return b;
}

TEST_F(FaxAddressTest, BlobChecks) {
    std::vector<BYTE> b = Blob(3);
    EXPECT_EQ(IsFaxAddressInfo(b.data(), (DWORD)b.size()), 1);
    EXPECT_EQ(GetFaxAddressCount(b.data()), 3);
    EXPECT_EQ(IsFaxAddressInfo(b.data(), (DWORD)b.size() - 1), 0) << "one byte short";
    std::vector<BYTE> longer = b;
    longer.push_back(0);
    EXPECT_EQ(IsFaxAddressInfo(longer.data(), (DWORD)longer.size()), 0) << "one byte more";
    std::vector<BYTE> empty = Blob(0);
    EXPECT_EQ(IsFaxAddressInfo(empty.data(), FAX_ADDRESS_HEADER_BYTES), 1);
    EXPECT_EQ(IsFaxAddressInfo(empty.data(), FAX_ADDRESS_HEADER_BYTES - 1), 0);
    std::vector<BYTE> magic = b;
    magic[14] = 'x'; // the magic's NUL
    EXPECT_EQ(IsFaxAddressInfo(magic.data(), (DWORD)magic.size()), 0);
    EXPECT_EQ(IsFaxAddressInfo(nullptr, 1442), 0);
    EXPECT_EQ(GetFaxAddressCount(nullptr), 0);
}

TEST_F(FaxAddressTest, HeaderEntriesAndRecipientRecords) {
    std::vector<BYTE> b = Blob(3);
    std::vector<BYTE> header(FAX_ADDRESS_HEADER_BYTES, 0xEE);
    EXPECT_EQ(GetFaxAddressHeaderInfo(b.data(), header.data()), 1);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), b.begin()));
    EXPECT_EQ(GetAddressDataPointer(b.data(), -1), b.data());

    for (WORD i = 0; i < 3; ++i) {
        const BYTE* entry = &b[FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * i];
        EXPECT_EQ(GetAddressDataPointer(b.data(), i), entry);
        std::vector<BYTE> data(FAX_ADDRESS_ENTRY_BYTES + 1, 0xEE);
        EXPECT_EQ(GetFaxAddressData(b.data(), i, data.data()), 1);
        EXPECT_EQ(memcmp(data.data(), entry, FAX_ADDRESS_ENTRY_BYTES), 0) << i;
        EXPECT_EQ(data[FAX_ADDRESS_ENTRY_BYTES], 0xEE) << "nothing past the entry";

        std::vector<BYTE> info(FAX_ADDRESS_INFO_BYTES + 1, 0xEE);
        EXPECT_EQ(GetFaxAddressInfo(b.data(), i, info.data()), 1);
        EXPECT_EQ(memcmp(info.data(), entry, FAX_ADDRESS_ENTRY_BYTES), 0) << i;
        EXPECT_EQ(memcmp(&info[FAXI_TEXT1], &b[FAXH_TEXT1], 82), 0) << i;
        EXPECT_EQ(memcmp(&info[FAXI_TEXT2], &b[FAXH_TEXT2], 82), 0) << i;
        EXPECT_EQ(info[FAX_ADDRESS_INFO_BYTES], 0xEE) << "nothing past the record";

        // The entry read in place makes its line.
        char line[512];
        int needed = 0;
        FaxPrefixInfo prefix = Prefixes();
        EXPECT_EQ(GetFANUString(GetAddressDataPointer(b.data(), i), &prefix, sizeof line, line, &needed), 1);
        EXPECT_EQ(std::string(line), "@FANU=55500" + std::to_string(i) + "{20}{30}\r\n");
    }

    // An index at or above the count is refused, the output untouched.
    std::vector<BYTE> out(FAX_ADDRESS_INFO_BYTES, 0xEE);
    for (WORD index : {3, 4, 0xFFFF}) {
        EXPECT_EQ(GetFaxAddressData(b.data(), index, out.data()), 0) << index;
        EXPECT_EQ(GetFaxAddressInfo(b.data(), index, out.data()), 0) << index;
        EXPECT_EQ(GetAddressDataPointer(b.data(), index), nullptr) << index;
    }
    EXPECT_EQ(std::count(out.begin(), out.end(), 0xEE), (long)out.size());
    std::vector<BYTE> empty = Blob(0);
    EXPECT_EQ(GetFaxAddressData(empty.data(), 0, out.data()), 0);

    EXPECT_EQ(GetFaxAddressHeaderInfo(nullptr, header.data()), 0);
    EXPECT_EQ(GetFaxAddressHeaderInfo(b.data(), nullptr), 0);
    EXPECT_EQ(GetFaxAddressData(nullptr, 0, out.data()), 0);
    EXPECT_EQ(GetFaxAddressData(b.data(), 0, nullptr), 0);
    EXPECT_EQ(GetFaxAddressInfo(nullptr, 0, out.data()), 0);
    EXPECT_EQ(GetFaxAddressInfo(b.data(), 0, nullptr), 0);
    EXPECT_EQ(GetAddressDataPointer(nullptr, 0), nullptr);
}

// Conversions leave no global memory behind, whether the line is made or not.
TEST_F(FaxAddressTest, NoMemoryLeftBehind) {
    DWORD before = plat_GetGlobalBlockCount();
    Line(Recipient{0, u"5551234", 2, 1, 1, 7, u"12", 0, 0, u"", u"1", u"2"});
    Line(Recipient{0, u"1", 0, 3});
    Line(Recipient{0, u"1{"});
    EXPECT_EQ(plat_GetGlobalBlockCount(), before);
}

} // namespace
