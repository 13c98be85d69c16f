// The fax command text decoded line by line for tables of recipients,
// hostile ones among them, and at the edge of the caller's buffer.
#include "faxcmd.h"
#include "mrltest.h"
#include "oruenc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The machine's scramble key, as the package's installation writes it.
const BYTE kTestKey[4] = {0x5A, 0xC3, 0x1F, 0x96};

// The size is a parameter so that a test can also store a key that is too short. A failed ASSERT
// leaves only this helper, not the test that called it.
void WriteKey(const BYTE* key, DWORD size) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, ORU_KEY_REGISTRY_PATH, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(k, ORU_KEY_REGISTRY_VALUE, 0, REG_BINARY, key, size), ERROR_SUCCESS);
    RegCloseKey(k);
}

// A registry path that does not exist counts as already deleted. Only the value is removed; the
// path itself stays.
void DeleteKey() {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ORU_KEY_REGISTRY_PATH, 0, KEY_WRITE, &k) != ERROR_SUCCESS) return;
    RegDeleteValueW(k, ORU_KEY_REGISTRY_VALUE);
    RegCloseKey(k);
}

// Each test in a machine root of its own, whose registry holds the key.
class FaxCommandText : public mrltest::RootTest {
protected:
    // The base class sets up the test's own registry first, so the key written afterwards lands
    // there.
    void SetUp() override {
        RootTest::SetUp();
        WriteKey(kTestKey, sizeof kTestKey);
    }
};

// Starts from the default recipient so that the fields a test does not set have their usual
// values. The copies are unchecked: name and number must fit their fields with a NUL.
FaxRecipient Plain(const char* name, const char* number) {
    FaxRecipient r = defRecipient();
    strcpy(r.name, name);
    strcpy(r.faxNumber, number);
    return r;
}

// Splits at line feeds and drops them. The order of the result is what the tests index: names,
// numbers, one line for each recipient from index 2, then the delay line if there is one. Text
// after the last line feed is not returned but fails the check below.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    // The start moves behind each line feed found, so for "a\nb\n" it ends at 4, the length of the
    // text.
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    EXPECT_EQ(from, text.size()) << "the text ends with a line end";
    return lines;
}

// The text of a list; the result code in *rc.
std::string Format(std::vector<FaxRecipient> rs, int options = 0, const FaxDelaySend* delay = nullptr,
                   int* rc = nullptr, ListInfo* out = nullptr) {
    ListInfo list = {};
    list.count = static_cast<int32_t>(rs.size());
    for (size_t i = 0; i < rs.size(); ++i) list.entries[i] = rs[i];
    // The fill is not zero, so the NUL found behind the text must have been written by the
    // formatter.
    std::vector<char> buf(FAX_COMMAND_BUFFER_BYTES, '\x55');
    int n = FormatFaxCommands(&list, options, delay, buf.data(), FAX_COMMAND_BUFFER_BYTES, nullptr);
    if (rc) *rc = n;
    // The list is handed back after the call because the formatter can change its entries, as it
    // does with a G4 recipient it lowers to G3.
    if (out) *out = list;
    // A negative result is an error code, not a length. It is already stored in *rc, and the
    // caller gets an empty text.
    if (n < 0) return std::string();
    EXPECT_EQ(buf[static_cast<size_t>(n)], '\0');
    return std::string(buf.data(), static_cast<size_t>(n));
}

std::string Faen(const std::string& value) { return "@PJL SET JOBATTR=\"@FAEN=" + value + "\""; }

// Collects six bits for each character and takes out a byte whenever eight are there. For "MTI=",
// M and T are 12 and 19, giving 787 in 12 bits; shifted right by 4 that is 49, the character '1'.
// The four bits left over and I (8) then give '2'. Old bits running off the top of v do no harm,
// since only the lowest ones are read.
std::string B64Decode(const std::string& s) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned v = 0;
    int bits = 0;
    for (char c : s) {
        // Padding ends the data; the bits still waiting are fewer than eight and are dropped.
        if (c == '=') break;
        size_t i = alphabet.find(c);
        EXPECT_NE(i, std::string::npos) << "Base64 character " << c;
        v = (v << 6) | static_cast<unsigned>(i);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((v >> bits) & 0xFF);
        }
    }
    return out;
}

TEST_F(FaxCommandText, DestinationValuesOfATableOfRecipients) {
    struct Case {
        const char* what;
        FaxRecipient r;
        std::string value;
    };
    std::vector<Case> cases;
    cases.push_back({"plain G3", Plain("Ann", "0312345678"), "0312345678{20}{30}"});
    // Letters become the digits of a telephone keypad, so FLOWERS is 3569377, while the hyphens
    // stay.
    cases.push_back({"letters on the keypad", Plain("Ann", "1-800-FLOWERS"), "1-800-3569377{20}{30}"});
    {
        FaxRecipient r = Plain("Intl", "0044123");
        // The last digit of the {3x} group follows the mode: 0 for mode 0, 2 for mode 1 and, when
        // G4 is allowed, 4 for mode 2.
        r.commMode = 1;
        cases.push_back({"international", r, "0044123{20}{32}"});
    }
    {
        FaxRecipient r = Plain("Relay", "5551234");
        r.kind = '1';
        strcpy(r.relayStation, "5");
        r.relayPrint = '1';
        r.destCount = 2;
        // Destinations are stored three bytes each without a NUL, here "012" and "0#3". In the
        // text each is padded to four, like the station: 1, 0005, 1 for printing, 0012, 00#3.
        memcpy(r.destIds, "0120#3", 6);
        cases.push_back({"relay with a group destination", r, "5551234{100051001200#3}{20}{30}"});
    }
    {
        FaxRecipient r = Plain("Dial", "123");
        // A speed dial number is put in single quotes and has none of the groups that follow an
        // ordinary number.
        r.speedDial = 1;
        cases.push_back({"speed dial", r, "'123'"});
    }
    {
        FaxRecipient r = Plain("Box", "777");
        r.kind = '4';
        // The group is a 4 and the mailbox padded to four digits, 0007. A password would follow
        // directly, with nothing between them.
        strcpy(r.mailboxId, "7");
        cases.push_back({"secure without a password", r, "777{20}{30}{40007}"});
    }
    {
        FaxRecipient r = Plain("Sub", "888");
        strcpy(r.fCode, "12#*");
        cases.push_back({"F-code", r, "888{20}{30}{512#*}"});
    }
    for (const Case& c : cases) {
        std::vector<std::string> lines = Lines(Format({c.r}));
        // One recipient without a delay gives three lines: names, numbers and the destination.
        ASSERT_EQ(lines.size(), 3u) << c.what;
        EXPECT_EQ(lines[2], Faen(c.value)) << c.what;
    }
}

TEST_F(FaxCommandText, PasswordsGoOutScrambledNeverInClear) {
    FaxRecipient r = Plain("Box", "777");
    r.kind = '4';
    strcpy(r.mailboxId, "12");
    strcpy(r.mailboxPassword, "1234");
    strcpy(r.fCodePassword, "9876*#");
    std::string line = Lines(Format({r}))[2];
    ASSERT_EQ(line.rfind("@PJL SET JOBATTR=\"@FAEN=777{20}{30}{40012", 0), 0u) << line;
    // The offset 6 skips "{40012" and the 2 skips "{6", so both spans hold only Base64. Base64 has
    // no braces, so the next one closes the group.
    size_t box = line.find("{40012") + 6, boxEnd = line.find('}', box);
    size_t pw = line.find("{6") + 2, pwEnd = line.find('}', pw);
    std::string a = B64Decode(line.substr(box, boxEnd - box)), b = B64Decode(line.substr(pw, pwEnd - pw));
    // Scrambling keeps the length, so the decoded bytes can be set against the passwords one for
    // one.
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(b.size(), 6u);
    EXPECT_EQ(line.find("1234"), std::string::npos);
    EXPECT_EQ(line.find("9876"), std::string::npos);
    // One repeating 4-byte key: the key that the first password shows
    // unscrambles the second.
    std::string key(4, '\0');
    for (int i = 0; i < 4; ++i) key[i] = static_cast<char>(a[i] ^ "1234"[i]);
    std::string clear;
    // The key starts over after four bytes, so the fifth and sixth bytes of this password use key
    // bytes 0 and 1 again.
    for (size_t i = 0; i < b.size(); ++i) clear += static_cast<char>(b[i] ^ key[i % 4]);
    EXPECT_EQ(clear, "9876*#");
    // The F-code password is the last group of the line.
    EXPECT_EQ(line.substr(pwEnd), "}\"");
}

TEST_F(FaxCommandText, G4NeedsTheOptionElseTheEntryBecomesG3) {
    FaxRecipient r = Plain("G4", "123");
    r.commMode = 2;
    ListInfo list;
    EXPECT_EQ(Lines(Format({r}, 0, nullptr, nullptr, &list))[2], Faen("123{20}{30}"));
    // The change is written back into the caller's list, not only into the text.
    EXPECT_EQ(list.entries[0].commMode, 0);
    // Format works on a copy of the recipient, so r is still in mode 2 for this second call.
    EXPECT_EQ(Lines(Format({r}, FAXOPT_G4))[2], Faen("123{20}{34}"));
}

TEST_F(FaxCommandText, HostileRecipientsAreRefusedAndNothingIsWritten) {
    struct Case {
        const char* what;
        // Each function damages one thing in an otherwise good recipient, so a refusal can only
        // come from that damage.
        void (*spoil)(FaxRecipient*);
    };
    // Some entries could end the quoted PJL value or its line, or open a group of their own:
    // quotes, line feeds, escapes and braces. The others break the limits of the structure: a
    // number without a NUL, 21 destinations where 20 fit, or an unknown kind or mode.
    const Case cases[] = {
        {"quote in the number", [](FaxRecipient* r) { strcpy(r->faxNumber, "123\"@PJL"); }},
        {"line feed in the number", [](FaxRecipient* r) { strcpy(r->faxNumber, "123\n@PJL"); }},
        {"escape in the number", [](FaxRecipient* r) { strcpy(r->faxNumber, "123\x1b%-12345X"); }},
        {"brace in the number", [](FaxRecipient* r) { strcpy(r->faxNumber, "1{6}2"); }},
        {"no number", [](FaxRecipient* r) { r->faxNumber[0] = 0; }},
        {"unterminated number", [](FaxRecipient* r) { memset(r->faxNumber, '1', sizeof r->faxNumber); }},
        {"speed dial with a letter", [](FaxRecipient* r) { r->speedDial = 1, strcpy(r->faxNumber, "1A"); }},
        {"relay station with a quote",
         [](FaxRecipient* r) { r->kind = '1', strcpy(r->relayStation, "\""); }},
        {"relay destinations too many", [](FaxRecipient* r) { r->kind = '1', r->destCount = 21; }},
        {"relay destination with a brace",
         [](FaxRecipient* r) { r->kind = '1', r->destCount = 1, memcpy(r->destIds, "1}2", 3); }},
        {"mailbox with a line feed", [](FaxRecipient* r) { r->kind = '4', strcpy(r->mailboxId, "1\n"); }},
        {"F-code with a quote", [](FaxRecipient* r) { strcpy(r->fCode, "12\"3"); }},
        {"unknown kind", [](FaxRecipient* r) { r->kind = 'X'; }},
        {"mode out of range", [](FaxRecipient* r) { r->commMode = 7; }},
    };
    for (const Case& c : cases) {
        FaxRecipient bad = Plain("Bad", "555");
        c.spoil(&bad);
        ListInfo list = {};
        list.count = 2;
        // A good recipient comes first to show that the whole list is checked before output
        // starts. A formatter that wrote as it went would already have changed the buffer by the
        // time it met the bad one.
        list.entries[0] = Plain("Good", "123");
        list.entries[1] = bad;
        std::vector<char> buf(FAX_COMMAND_BUFFER_BYTES, '\x55');
        // A start value that is no index: the formatter has to store the position of the bad
        // recipient, counted from 0.
        int which = -5;
        EXPECT_EQ(FormatFaxCommands(&list, 0, nullptr, buf.data(), FAX_COMMAND_BUFFER_BYTES, &which),
                  FAXCMD_BAD_RECIPIENT)
            << c.what;
        EXPECT_EQ(which, 1) << c.what;
        EXPECT_EQ(buf[0], '\x55') << c.what;
    }
}

TEST_F(FaxCommandText, SummaryLines) {
    // Big5 texts.
    const std::string firstUnknown = "\xB2\xC4\xA4@\xAD\xD3\xA6W\xBA\xD9\xA4\xA3\xA9\xFA";
    // A hex escape ends at the first character that is no hex digit, so "\xA6W" is two bytes, one
    // Big5 character whose second byte is an ASCII letter.
    const std::string unknown = "\xA6W\xBA\xD9\xA4\xA3\xA9\xFA";
    // The number is that of the recipients after the first, so three recipients give 2.
    auto others = [](int n) { return "\xA9M\xA8\xE4\xA5L" + std::to_string(n) + "\xA4H"; };
    const std::string big5Name(15 * 2, '\0');
    std::string chinese;
    for (int i = 0; i < 15; ++i) chinese += "\xA4\xA4"; // 15 double-byte characters, 30 bytes
    FaxRecipient speed = Plain("Quick", "042");
    speed.speedDial = 1;
    struct Case {
        const char* what;
        std::vector<FaxRecipient> rs;
        std::string names, numbers;
    };
    // A summary line has at most 31 bytes. A number of 27 with ",..." makes exactly 31. One of 28
    // would make 32, so it is cut to 27 with "...", 30 in all, and one of 29 is cut to 28 with
    // "...", 31 in all.
    const Case cases[] = {
        {"one recipient", {Plain("Ann", "123")}, "Ann", "123"},
        {"no name", {Plain("", "123")}, unknown, "123"},
        {"three, the first without a name",
         {Plain("", "123"), Plain("B", "2"), Plain("C", "3")},
         firstUnknown + others(2),
         "123,..."},
        {"27-byte number", {Plain("A", std::string(27, '1').c_str()), Plain("B", "2")}, "A" + others(1),
         std::string(27, '1') + ",..."},
        {"28-byte number", {Plain("A", std::string(28, '1').c_str()), Plain("B", "2")}, "A" + others(1),
         std::string(27, '1') + "..."},
        {"29-byte number", {Plain("A", std::string(29, '1').c_str()), Plain("B", "2")}, "A" + others(1),
         std::string(28, '1') + "..."},
        {"a cut inside a double-byte character loses it", {Plain(chinese.c_str(), "1"), Plain("B", "2")},
         chinese.substr(0, 18) + "..." + others(1), "1,..."},
        {"speed dial first", {speed}, "Quick", "\xB5u\xC1Y\xBC\xB7\xB8\xB9#042"},
        {"control bytes and quotes stripped", {Plain("A\"n\nn\x1b", "12")}, "Ann", "12"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = Lines(Format(c.rs));
        ASSERT_GE(lines.size(), 2u) << c.what;
        EXPECT_EQ(lines[0], c.names) << c.what;
        EXPECT_EQ(lines[1], c.numbers) << c.what;
        EXPECT_LE(lines[0].size(), 31u) << c.what;
        EXPECT_LE(lines[1].size(), 31u) << c.what;
    }
    // The dots take 3 bytes and the note about one other recipient 9, which leaves 19 for the
    // name. The nineteenth byte would be half a character, so 18 are used: 18 + 3 + 9 = 30.
    EXPECT_EQ(Lines(Format({Plain(chinese.c_str(), "1"), Plain("B", "2")}))[0].size(), 30u);
}

TEST_F(FaxCommandText, DelayedSendLine) {
    // Hour 7 and minute 5 are each written with two digits, and the line comes after those of the
    // recipients.
    FaxDelaySend delay = {TRUE, 7, 5};
    std::vector<std::string> lines = Lines(Format({Plain("A", "1")}, 0, &delay));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "@PJL SET JOBATTR=\"@DESE=07:05\"");
    int rc = 0;
    // Hour 24 is one past the last valid hour. It is reported as a bad argument, not as a bad
    // recipient.
    FaxDelaySend late = {TRUE, 24, 0};
    Format({Plain("A", "1")}, 0, &late, &rc);
    EXPECT_EQ(rc, FAXCMD_BAD_ARGUMENT);
}

// The longest recipient: every group at its widest.
FaxRecipient Longest(int i) {
    FaxRecipient r = Plain("N", std::string(30, '9').c_str());
    // A different first letter for neighbouring entries; the length stays the same, so the sum
    // below holds for each of them.
    r.name[0] = static_cast<char>('A' + i % 26);
    r.kind = '1';
    strcpy(r.relayStation, "99");
    r.relayPrint = '1';
    r.destCount = 20;
    // Twenty destinations of three bytes fill 60 bytes, with no NUL after them.
    memset(r.destIds, '9', 60);
    strcpy(r.fCode, std::string(20, '1').c_str());
    strcpy(r.fCodePassword, std::string(20, '2').c_str());
    return r;
}

TEST_F(FaxCommandText, TheBufferLimitIsMeasuredAndNeverCutSilently) {
    ListInfo list = {};
    list.count = FAX_MAX_RECIPIENTS;
    for (int i = 0; i < FAX_MAX_RECIPIENTS; ++i) list.entries[i] = Longest(i);
    std::vector<char> big(100000);
    // A buffer far larger than needed measures the full length, on which the exact limits below
    // are built.
    int full = FormatFaxCommands(&list, 0, nullptr, big.data(), static_cast<int>(big.size()), nullptr);
    // If the longest list fitted the caller's buffer, the refusal tested next could not occur.
    ASSERT_GT(full, FAX_COMMAND_BUFFER_BYTES);
    std::vector<char> buf(FAX_COMMAND_BUFFER_BYTES, '\x55');
    EXPECT_EQ(FormatFaxCommands(&list, 0, nullptr, buf.data(), FAX_COMMAND_BUFFER_BYTES, nullptr), FAXCMD_TOO_LONG);
    // A text that is too long leaves the buffer untouched, rather than holding the first
    // recipients only.
    EXPECT_EQ(buf[0], '\x55');
    // At the edge: the text and its NUL fit exactly, one byte less does not.
    std::vector<char> edge(static_cast<size_t>(full) + 1, '\x55');
    // The size given includes the NUL, the returned length does not.
    EXPECT_EQ(FormatFaxCommands(&list, 0, nullptr, edge.data(), full + 1, nullptr), full);
    EXPECT_EQ(edge[static_cast<size_t>(full)], '\0');
    EXPECT_EQ(FormatFaxCommands(&list, 0, nullptr, edge.data(), full, nullptr), FAXCMD_TOO_LONG);
    // The widest line is 206 bytes with its LF.
    std::vector<std::string> lines = Lines(std::string(big.data(), static_cast<size_t>(full)));
    // The sum is 24 for the PJL text up to the number, 30 for the number, 88 for the relay group
    // (1 + 4 + 1 + 20 * 4 and braces), 8 for {20}{30}, 23 for the F-code, 31 for its password (20
    // bytes are 28 in Base64), then the closing quote and the LF.
    EXPECT_EQ(lines[2].size() + 1, 206u);
}

TEST_F(FaxCommandText, ScramblerResults) {
    char out[51];
    EXPECT_EQ(OruEncryptAndBinToB64("", out, sizeof out), -2);
    EXPECT_EQ(OruEncryptAndBinToB64(nullptr, out, sizeof out), -1);
    // Four bytes become eight Base64 characters, which need 9 bytes with the NUL.
    EXPECT_EQ(OruEncryptAndBinToB64("1234", out, 5), -3);
    ASSERT_EQ(OruEncryptAndBinToB64("1", out, sizeof out), 0);
    // One byte fills a group of four with two padding signs; two bytes, below, need only one.
    EXPECT_EQ(strlen(out), 4u);
    EXPECT_EQ(std::string(out).substr(2), "==");
    ASSERT_EQ(OruEncryptAndBinToB64("12", out, sizeof out), 0);
    EXPECT_EQ(std::string(out).substr(3), "=");
}

} // namespace

// Without the machine's key, or with one of another size, nothing is
// scrambled: a recipient with a password is refused, never sent in clear.
TEST_F(FaxCommandText, WithoutTheKeyAPasswordIsNeverSent) {
    FaxRecipient r = Plain("Box", "777");
    r.kind = '4';
    strcpy(r.mailboxId, "12");
    strcpy(r.mailboxPassword, "1234");
    // Size 0 stands for no key at all; size 3 is a key one byte short.
    for (DWORD size : {0u, 3u}) {
        SCOPED_TRACE(size);
        DeleteKey();
        // The old value is deleted in both rounds, so the four-byte key from SetUp cannot be used
        // by mistake.
        if (size) WriteKey(kTestKey, size);
        int rc = 0;
        EXPECT_EQ(Format({r}, 0, nullptr, &rc), "");
        EXPECT_EQ(rc, FAXCMD_SCRAMBLE_FAILED);
    }
    // The three-byte key of the last round is still in the registry here.
    EXPECT_NE(Format({Plain("Plain", "123")}), "") << "a recipient without a password needs no key";
}
