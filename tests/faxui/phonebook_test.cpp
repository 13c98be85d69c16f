// The phonebook file written and read back: records of every kind, the
// older formats converted, damaged files, and a rewrite failing at each of
// its steps.
#include "faxui_state.h"
#include "mrltest.h"
#include "phonebook.h"

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace mrltest;

namespace {

const char16_t kBook[] = u"C:\\pb\\BOOK.OPK";
// The first line of a current book, with LF alone. A file that holds nothing else is a valid,
// empty phonebook.
const std::string kMagicLine = std::string(PB_MAGIC) + "\n";

// Each test starts with an empty book that is already selected. Recipients are kept as Big5 bytes
// and listed as UTF-16 text, and that text, "name <number>" or "[group]", is also the key by which
// entries are read, replaced and deleted.
class PhonebookTest : public RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        // Names pass between bytes and UTF-16 through the ANSI code page; with another one the
        // Chinese names would not come back the same.
        plat_SetAnsiCodePage(950);
        // The library's state outlives a test, so it is cleared before the new book is selected.
        faxui_ResetState();
        WriteWinFile(kBook, kMagicLine);
        setFiles(kBook);
    }
    std::string Book() { return ReadWinFile(kBook); }
    // Lists the entries in the order of their records in the file, which lets the tests check
    // where a rewrite puts a record.
    static std::vector<std::u16string> Rows() {
        std::vector<PhonebookRow> rows;
        EXPECT_EQ(dbListEntries(&rows), PB_OK);
        std::vector<std::u16string> texts;
        for (const auto& r : rows) texts.push_back(r.text);
        return texts;
    }
    static void Add(const char* name, const char* fax) {
        FaxRecipient r = defRecipient();
        strcpy(r.name, name);
        strcpy(r.faxNumber, fax);
        ExtraInfo e = {};
        // With no old entry named and mode 0, the record is added as a new one.
        ASSERT_EQ(dbWriteIndividual(nullptr, r, e, 0), PB_OK);
    }
    // dbFormatGroup builds the record in memory that belongs to the GroupList, so it is freed once
    // it has been written.
    static void AddGroup(const char16_t* name, std::vector<std::pair<std::string, std::string>> members) {
        GroupList g;
        ASSERT_EQ(dbFormatGroup(name, members, &g), PB_OK);
        ASSERT_EQ(dbWriteGroup(nullptr, g, 0), PB_OK);
        dbFreeGroup(&g);
    }
};

TEST_F(PhonebookTest, AnIndividualRoundTripsWithEveryField) {
    EXPECT_TRUE(Rows().empty());
    FaxRecipient r = defRecipient();
    strcpy(r.name, "\xA4\xA4\xA4\xE5 Lee"); // Big5 text
    strcpy(r.faxNumber, "0227001234");
    r.commMode = 2;
    r.kind = '1';
    r.relayPrint = '1';
    strcpy(r.relayStation, "42");
    // Three destinations of three bytes each: "005", "012" and "0#3".
    r.destCount = 3;
    memcpy(r.destIds, "0050120#3", 9);
    strcpy(r.mailboxId, "200");
    strcpy(r.mailboxPassword, "9999");
    strcpy(r.fCode, "123#");
    strcpy(r.fCodePassword, "77*");
    ExtraInfo e = {};
    std::u16string company = u"公司 Ltd", memo(200, u'備');
    // The copies leave out the NUL; the zeroed structure supplies it. That is why the phone number
    // counts 14 bytes for its seven characters.
    memcpy(e.company, company.c_str(), company.size() * 2);
    memcpy(e.phone, u"02-1234", 14);
    memcpy(e.email, u"a@b.tw", 12);
    memcpy(e.memo, memo.c_str(), memo.size() * 2);
    ASSERT_EQ(dbWriteIndividual(nullptr, r, e, 0), PB_OK);

    std::vector<std::u16string> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], u"中文 Lee <0227001234>");
    FaxRecipient back;
    ExtraInfo eb;
    ASSERT_EQ(dbReadIndividual(rows[0].c_str(), &back, &eb), PB_OK);
    // The whole structure is compared, including the bytes behind each NUL, and back starts out
    // uninitialised. The reader therefore has to set each byte just as defRecipient does.
    EXPECT_EQ(memcmp(&back, &r, sizeof r), 0);
    EXPECT_EQ(std::u16string(eb.company), company);
    EXPECT_EQ(std::u16string(eb.phone), u"02-1234");
    EXPECT_EQ(std::u16string(eb.email), u"a@b.tw");
    EXPECT_EQ(std::u16string(eb.memo), memo.substr(0, 127)); // 254 bytes of double-byte text
    // e.name was left empty when saving; the reader fills it from the recipient's name.
    EXPECT_EQ(std::u16string(eb.name), u"中文 Lee");
    EXPECT_EQ(eb.fromPhonebook, 1);
    EXPECT_EQ(Book().substr(0, kMagicLine.size()), kMagicLine);
}

TEST_F(PhonebookTest, MarkerBytesAreStrippedFromEveryTextField) {
    FaxRecipient r = defRecipient();
    // The literals are split because a hex escape takes in as many hex digits as follow: "\x01B"
    // would be the single byte 0x1B. The bytes 1 to 4 mark the start of an individual, the start
    // of a group, the end of a field and the end of a record, so one left in a text would break
    // the record apart.
    strcpy(r.name, "A\x01" "B\x04");
    strcpy(r.faxNumber, "12\x03" "3");
    strcpy(r.fCode, "1\x02" "2");
    ExtraInfo e = {};
    memcpy(e.company, u"X\x03Y", 6);
    ASSERT_EQ(dbWriteIndividual(nullptr, r, e, 0), PB_OK);
    FaxRecipient back;
    ExtraInfo eb;
    // The entry is found under its cleaned text, not under the one that was passed in.
    ASSERT_EQ(dbReadIndividual(u"AB <123>", &back, &eb), PB_OK);
    EXPECT_STREQ(back.fCode, "12");
    EXPECT_EQ(std::u16string(eb.company), u"XY");
}

TEST_F(PhonebookTest, ReplaceDeleteAndGroups) {
    Add("Ann", "111");
    Add("Bob", "222");
    AddGroup(u"Team", {{"Ann", "111"}, {"Bob", "222"}});
    // The member is written in lower case to show that renaming finds it in a group regardless of
    // case.
    AddGroup(u"Pair", {{"ann", "111"}});
    // Look-up without ASCII case.
    FaxRecipient r;
    ASSERT_EQ(dbReadIndividual(u"ANN <111>", &r, nullptr), PB_OK);
    // Mode 2 moves the entry to the end and renames it in every group.
    strcpy(r.name, "Anne");
    ExtraInfo e = {};
    ASSERT_EQ(dbWriteIndividual(u"Ann <111>", r, e, 2), PB_OK);
    // The other records keep their order. Only the changed entry leaves its place at the front,
    // and the groups stay where they were.
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"Bob <222>", u"[Team]", u"[Pair]", u"Anne <111>"}));
    std::string book = Book();
    // The search starts at 1 to pass over the magic line at the start of the file.
    EXPECT_EQ(book.find(PB_MAGIC, 1), std::string::npos) << "the magic line is written once";
    // A group record is 0x02, the group's name, then a name and a number for each member, each
    // text closed by 0x03, and 0x04 at the end. The renamed member keeps its place before Bob.
    EXPECT_NE(book.find("\x02Team\x03" "Anne\x03" "111\x03" "Bob\x03" "222\x03\x04"), std::string::npos);
    EXPECT_NE(book.find("\x02Pair\x03" "Anne\x03" "111\x03\x04"), std::string::npos);
    // Deleting an individual removes its pair from every group.
    ASSERT_EQ(dbDeleteEntry(u"Bob <222>", PB_INDIVIDUAL), PB_OK);
    EXPECT_NE(Book().find("\x02Team\x03" "Anne\x03" "111\x03\x04"), std::string::npos);
    // Deleting a group leaves its members.
    ASSERT_EQ(dbDeleteEntry(u"[Team]", PB_GROUP), PB_OK);
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"[Pair]", u"Anne <111>"}));
    EXPECT_EQ(dbDeleteEntry(u"Nobody <0>", PB_INDIVIDUAL), PB_NOT_FOUND);
    EXPECT_EQ(dbReadIndividual(u"Bob <222>", &r, nullptr), PB_NOT_FOUND);
}

TEST_F(PhonebookTest, ARecordAcrossAPieceBorderIsFoundReplacedAndDeleted) {
    // Enough records that one straddles the first piece's end.
    const int kCount = 500;
    for (int i = 0; i < kCount; ++i) Add(("Filler" + std::to_string(i) + std::string(20, 'x')).c_str(), "1");
    std::string book = Book();
    int straddler = -1;
    // Pieces are read after the magic line.
    const size_t border = kMagicLine.size() + PB_PIECE_BYTES;
    for (int i = 0; i < kCount; ++i) {
        // The x after the number is part of the search, so looking for entry 1 does not find entry
        // 10.
        size_t start = book.find("\x01" "Filler" + std::to_string(i) + "x");
        size_t end = book.find('\x04', start);
        // The record begins in the first piece but its end mark lies beyond it, so a reader sees
        // it whole only if it carries the rest over to the next piece.
        if (start < border && end >= border) straddler = i;
    }
    // Fails openly if no record crosses the border, for example after a change of the piece size;
    // the rest would then prove nothing.
    ASSERT_GE(straddler, 0);
    std::u16string text;
    for (char c : "Filler" + std::to_string(straddler) + std::string(20, 'x') + " <1>") text += static_cast<char16_t>(c);
    FaxRecipient r;
    ASSERT_EQ(dbReadIndividual(text.c_str(), &r, nullptr), PB_OK);
    EXPECT_EQ(Rows().size(), static_cast<size_t>(kCount));
    strcpy(r.faxNumber, "2");
    ExtraInfo e = {};
    // Mode 1 also moves the changed entry to the end, where the next line looks for it.
    ASSERT_EQ(dbWriteIndividual(text.c_str(), r, e, 1), PB_OK);
    // Dropping the last three characters removes "<1>", so the new number can take its place.
    EXPECT_EQ(Rows().back(), text.substr(0, text.size() - 3) + u"<2>");
    ASSERT_EQ(dbDeleteEntry((text.substr(0, text.size() - 3) + u"<2>").c_str(), PB_INDIVIDUAL), PB_OK);
    EXPECT_EQ(Rows().size(), static_cast<size_t>(kCount - 1));
}

TEST_F(PhonebookTest, AGroupLongerThanAPieceIsRefusedWhenSaved) {
    std::vector<std::pair<std::string, std::string>> members;
    // Each member takes at least 32 bytes: a name of 21, a number of 9 and two field marks. Six
    // hundred of them come to more than 19,200 bytes.
    for (int i = 0; i < 600; ++i) members.emplace_back(std::string(20, 'm') + std::to_string(i), "123456789");
    GroupList g;
    EXPECT_EQ(dbFormatGroup(u"Big", members, &g), PB_NO_MEMORY);
    std::string before = Book();
    // A record built by hand gets round the limit in dbFormatGroup and shows that dbWriteGroup
    // checks the length itself.
    std::vector<BYTE> huge(PB_PIECE_BYTES + 10, 'x');
    huge.front() = 0x02;
    huge.back() = 0x04;
    GroupList raw = {};
    // The bytes still belong to the vector, so this list must not go to dbFreeGroup.
    raw.bytes = huge.data();
    raw.length = static_cast<int32_t>(huge.size());
    EXPECT_EQ(dbWriteGroup(nullptr, raw, 0), PB_NO_MEMORY);
    EXPECT_EQ(Book(), before);
}

TEST_F(PhonebookTest, ValidationAndExtensions) {
    struct Case {
        const char16_t* path;
        const char* bytes; // null: no file
        int result;
    };
    // The extension is compared without case and the name before it may not be empty. The first
    // line decides the format, with CR LF or LF, and one that breaks off before its last digit is
    // invalid. A missing file with a good name has a result of its own.
    const Case cases[] = {
        {u"C:\\pb\\A.opk", "VESK_QUELM_QUON_FAX_DATA_FILE_2000\n", PB_OK},
        {u"C:\\pb\\B.OpK", "VESK_QUELM_QUON_FAX_DATA_FILE_0000\r\n", PB_OLD_0000},
        {u"C:\\pb\\C.opk", "VESK_QUELM_QUON_FAX_DATA_FILE_1000\n", PB_OLD_1000},
        {u"C:\\pb\\D.opk", "VESK_QUELM_QUON_FAX_DATA_FILE_200", PB_INVALID},
        {u"C:\\pb\\E.opk", "something else entirely, not a phonebook", PB_INVALID},
        {u"C:\\pb\\F.opk", nullptr, PB_CANNOT_OPEN},
        {u"C:\\pb\\G.txt", "VESK_QUELM_QUON_FAX_DATA_FILE_2000\n", PB_INVALID},
        {u".opk", nullptr, PB_INVALID},
    };
    for (const Case& c : cases) {
        if (c.bytes) WriteWinFile(c.path, c.bytes);
        EXPECT_EQ(dbValidate(c.path, nullptr), c.result) << std::string(c.path, c.path + 12);
    }
    EXPECT_EQ(isExtOPK(u"a.opk"), 1);
    EXPECT_EQ(isExtOPK(u".OPK"), 0);
}

TEST_F(PhonebookTest, DamagedAndTruncatedFilesLoseNothing) {
    // A record cut by the next one, junk between records, a record whose
    // F-code fields are missing, and a truncated last record.
    std::string cut = "\x01" "Cut\x03" "9\x03";
    // This record ends after thirteen fields. The eleventh is the mode, the twelfth the mailbox
    // and the thirteenth its password; the two F-code fields that would follow are read as empty.
    std::string old = "\x01" "Old\x03" "5\x03\x03\x03\x03\x03" "0\x03" "0\x03\x03" "0\x03" "1\x03" "12\x03" "1234\x03\x04";
    std::string tail = "\x01" "Tail\x03" "7\x03" "co";
    WriteWinFile(kBook, kMagicLine + cut + "junk" + old + tail);
    // "Cut" has no end mark before the next start mark and "Tail" has none before the end of the
    // file, so neither is listed.
    EXPECT_EQ(Rows(), std::vector<std::u16string>{u"Old <5>"});
    FaxRecipient r;
    ASSERT_EQ(dbReadIndividual(u"Old <5>", &r, nullptr), PB_OK);
    EXPECT_EQ(r.commMode, 1);
    EXPECT_STREQ(r.mailboxId, "12");
    EXPECT_STREQ(r.fCode, "");
    EXPECT_STREQ(r.fCodePassword, "");
    // A rewrite carries the damaged bytes over unread; a record appended
    // after the truncated one is still listed.
    Add("New", "6");
    ASSERT_EQ(dbDeleteEntry(u"Old <5>", PB_INDIVIDUAL), PB_OK);
    std::string book = Book();
    // The 4 is the length of "junk".
    EXPECT_EQ(book.substr(0, kMagicLine.size() + cut.size() + 4), kMagicLine + cut + "junk");
    EXPECT_NE(book.find(tail), std::string::npos);
    EXPECT_EQ(Rows(), std::vector<std::u16string>{u"New <6>"});
    // An undecodable record is an error, never read past its end.
    WriteWinFile(kBook, kMagicLine + "\x01" "Bad\x03" "1\x03" "99\x03\x04");
    // The record has its end mark but only three fields.
    EXPECT_EQ(dbReadIndividual(u"Bad <1>", &r, nullptr), PB_INVALID);
}

TEST_F(PhonebookTest, ARewriteFailingAtAnyStepLeavesTheOldFileOrTheNewOne) {
    Add("Ann", "111");
    AddGroup(u"Team", {{"Ann", "111"}});
    const std::string before = Book();
    FaxRecipient r;
    ASSERT_EQ(dbReadIndividual(u"Ann <111>", &r, nullptr), PB_OK);
    strcpy(r.faxNumber, "999");
    ExtraInfo e = {};
    // The new file, made once without faults in a second book.
    ASSERT_EQ(dbWriteIndividual(u"Ann <111>", r, e, 2), PB_OK);
    const std::string after = Book();
    // If both files were equal, the comparisons below could not tell a finished rewrite from one
    // that never took place.
    ASSERT_NE(after, before);
    const char* steps[] = {"GetFileAttributesW", "SetFileAttributesW", "CreateFileW", "ReadFile",
                           "SetFilePointer", "GetTempFileNameW", "WriteFile", "FlushFileBuffers",
                           "CloseHandle", "MoveFileExW", "DeleteFileW",
                           "ConvertStringSecurityDescriptorToSecurityDescriptorW", "LocalAlloc"};
    for (const char* step : steps) {
        // The skip lets that many calls succeed first, so a later use of the same function fails
        // as well. Where the rewrite makes fewer calls than that, nothing fails and the new file
        // is expected.
        for (int skip = 0; skip < 6; ++skip) {
            // The book is put back before the fault is set, since writing it could otherwise use
            // the fault up.
            WriteWinFile(kBook, before);
            plat_InjectFailureAfter(step, skip, ERROR_DISK_FULL, 1);
            int rc = dbWriteIndividual(u"Ann <111>", r, e, 2);
            // Cleared before the book is read, so a fault that was not reached cannot hit the
            // checks.
            plat_ClearFaults();
            std::string now = Book();
            EXPECT_TRUE(now == before || now == after) << step << " after " << skip;
            // The result has to match the file: the new content exactly when PB_OK was returned. A
            // rewrite that took effect but reported an error would fail here, although it passes
            // the check above.
            EXPECT_EQ(now, rc == PB_OK ? after : before) << step << " after " << skip << " code " << rc;
            // No temporary file is left beside the book.
            WIN32_FIND_DATAW fd;
            HANDLE h = FindFirstFileW(u"C:\\pb\\*.TMP", &fd);
            EXPECT_EQ(h, INVALID_HANDLE_VALUE) << step << " after " << skip;
            if (h != INVALID_HANDLE_VALUE) {
                // Removes the leftover so that one bad round does not make the following ones fail
                // too.
                DeleteFileW((std::u16string(u"C:\\pb\\") + fd.cFileName).c_str());
                FindClose(h);
            }
        }
    }
}

TEST_F(PhonebookTest, ATemporaryFileOfTheUserIsNeverTouched) {
    // This is the book's own name with the usual temporary extension, the one a rewrite with a
    // fixed temporary name would overwrite.
    WriteWinFile(u"C:\\pb\\BOOK.TMP", "mine");
    Add("Ann", "111");
    ASSERT_EQ(dbDeleteEntry(u"Ann <111>", PB_INDIVIDUAL), PB_OK);
    EXPECT_EQ(ReadWinFile(u"C:\\pb\\BOOK.TMP"), "mine");
}

TEST_F(PhonebookTest, PhonebookFilesAreTheOwnersOnly) {
    // Gives the permission bits for the group and for others from the host's file; zero means that
    // only the owner has access.
    auto others = [](const char16_t* path) {
        char host[1024];
        EXPECT_GT(plat_HostPathOf(path, host, sizeof host), 0u);
        struct stat st;
        EXPECT_EQ(stat(host, &st), 0);
        return st.st_mode & 0077;
    };
    // The caller passes the magic text without a line end; the function adds the LF.
    ASSERT_EQ(dbWriteNewFile(u"C:\\pb\\FRESH.OPK", PB_MAGIC), PB_OK);
    EXPECT_EQ(ReadWinFile(u"C:\\pb\\FRESH.OPK"), kMagicLine);
    EXPECT_EQ(others(u"C:\\pb\\FRESH.OPK"), 0u);
    // A rewrite puts a new file of the owner in place.
    Add("Ann", "111");
    ASSERT_EQ(dbDeleteEntry(u"Ann <111>", PB_INDIVIDUAL), PB_OK);
    EXPECT_EQ(others(kBook), 0u);
    ASSERT_EQ(dbCopyFile(kBook, u"C:\\pb\\COPY.OPK"), PB_OK);
    EXPECT_EQ(others(u"C:\\pb\\COPY.OPK"), 0u);
}

TEST_F(PhonebookTest, CopyToANewName) {
    Add("Ann", "111");
    EXPECT_EQ(dbCopyFile(kBook, u"C:\\pb\\NEW.OPK"), PB_OK);
    EXPECT_EQ(ReadWinFile(u"C:\\pb\\NEW.OPK"), Book());
    // The target is longer than the book, so a copy that did not cut the old file off would leave
    // some of the z's at its end.
    WriteWinFile(u"C:\\pb\\LONGER.OPK", std::string(40000, 'z'));
    EXPECT_EQ(dbCopyFile(kBook, u"C:\\pb\\LONGER.OPK"), PB_OK);
    EXPECT_EQ(ReadWinFile(u"C:\\pb\\LONGER.OPK"), Book());
    EXPECT_EQ(dbCopyFile(u"C:\\pb\\MISSING.OPK", u"C:\\pb\\X.OPK"), PB_CANNOT_OPEN);
    plat_InjectFailure("WriteFile", ERROR_DISK_FULL, 1);
    EXPECT_EQ(dbCopyFile(kBook, u"C:\\pb\\FULL.OPK"), PB_WRITE_FAILED);
}

TEST_F(PhonebookTest, OlderFormatsConvert) {
    struct Case {
        const char* what;
        std::string file;
        int format;
    };
    // Thirteen fields, each closed by a bar, in the same order as in a current record.
    const std::string member1 = "Ann|111|Co|02|a@b|memo|0|0||0|0|||";
    // Both files say the same thing in two notations: a group line, the number of members, then
    // one line for each member. Ann is in both groups but becomes one individual. Square brackets
    // turn into round ones, as square ones mark a group in the list.
    const Case cases[] = {
        {"braces and bars, CR LF",
         std::string(PB_MAGIC_0000) + "\r\n{Team [A]}\r\n2\r\n" + member1 + "\r\n[Bob]|222|||||0|0||0|0|||\r\n" +
             "{Pair}\r\n1\r\n" + member1 + "\r\n",
         PB_OLD_0000},
        {"markers, LF", std::string(PB_MAGIC_1000) + "\n\x01Team [A]\x02\n2\n" +
                            "Ann\x03" "111\x03" "Co\x03" "02\x03" "a@b\x03" "memo\x03" "0\x03" "0\x03\x03" "0\x03" "0\x03\x03\x03\n" +
                            "[Bob]\x03" "222\x03\x03\x03\x03\x03" "0\x03" "0\x03\x03" "0\x03" "0\x03\x03\x03\n" +
                            "\x01Pair\x02\n1\n" +
                            "Ann\x03" "111\x03" "Co\x03" "02\x03" "a@b\x03" "memo\x03" "0\x03" "0\x03\x03" "0\x03" "0\x03\x03\x03\n",
         PB_OLD_1000},
    };
    for (const Case& c : cases) {
        WriteWinFile(u"C:\\pb\\OLD.OPK", c.file);
        ASSERT_EQ(dbValidate(u"C:\\pb\\OLD.OPK", nullptr), c.format) << c.what;
        ASSERT_EQ(dbImportOldFmt(nullptr, u"C:\\pb\\OLD.OPK", kBook, c.format), PB_OK) << c.what;
        // The old file is only read; the result goes to the book.
        EXPECT_EQ(ReadWinFile(u"C:\\pb\\OLD.OPK"), c.file) << c.what;
        // Individuals come before the groups. The second case imports into the book that the first
        // one filled and still expects just these four rows, so nothing is added twice.
        EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"Ann <111>", u"(Bob) <222>", u"[Team (A)]", u"[Pair]"}))
            << c.what;
        FaxRecipient r;
        ExtraInfo e;
        ASSERT_EQ(dbReadIndividual(u"Ann <111>", &r, &e), PB_OK) << c.what;
        EXPECT_EQ(std::u16string(e.company), u"Co");
        EXPECT_NE(Book().find("\x02Pair\x03" "Ann\x03" "111\x03\x04"), std::string::npos) << c.what;
    }
    // The group claims three members but the file ends after one. The whole import is refused, and
    // the book keeps what the last case put there.
    WriteWinFile(u"C:\\pb\\OLD.OPK", std::string(PB_MAGIC_0000) + "\n{Cut}\n3\n" + member1 + "\n");
    const std::string before = Book();
    EXPECT_EQ(dbImportOldFmt(nullptr, u"C:\\pb\\OLD.OPK", kBook, PB_OLD_0000), PB_INVALID);
    EXPECT_EQ(Book(), before);
}

// A member line becomes an individual record two bytes longer than the
// line: the longest line still converts to a record the book can list, one
// byte more is refused and the book stays as it was.
TEST_F(PhonebookTest, AConvertedIndividualLongerThanAPieceIsRefused) {
    struct Case {
        size_t record;
        int result;
    };
    const Case cases[] = {{PB_PIECE_BYTES, PB_OK}, {PB_PIECE_BYTES + 1, PB_NO_MEMORY}};
    for (const Case& c : cases) {
        WriteWinFile(kBook, kMagicLine);
        const std::string head = "Ann|111|Co|02|a@b|", tail = "|0|0||0|0|||";
        // The memo is padded so that the line is two bytes shorter than the wanted record.
        const std::string line = head + std::string(c.record - 2 - head.size() - tail.size(), 'm') + tail;
        WriteWinFile(u"C:\\pb\\OLD.OPK", std::string(PB_MAGIC_0000) + "\n{Team}\n1\n" + line + "\n");
        EXPECT_EQ(dbImportOldFmt(nullptr, u"C:\\pb\\OLD.OPK", kBook, PB_OLD_0000), c.result) << c.record;
        if (c.result == PB_OK) {
            EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"Ann <111>", u"[Team]"})) << c.record;
            EXPECT_NE(Book().find(std::string(1, '\x01') + line.substr(0, 3)), std::string::npos);
        } else {
            // The book was reset to its magic line at the start of the round, so anything more
            // would be part of the refused record.
            EXPECT_TRUE(Book() == kMagicLine) << c.record;
        }
    }
}

TEST_F(PhonebookTest, AnUnrecognisedDefaultBookIsSetAsideBeforeItIsMadeAgain) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Fax", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The folder is stored with a backslash at its end, which SetDBPath takes off.
    const char16_t dir[] = u"C:\\Books\\";
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(dir), sizeof dir);
    RegCloseKey(key);
    // The key is accepted with a backslash at either end.
    WCHAR sub[] = u"\\Software\\Fax\\";
    ASSERT_EQ(SetDBPath(sub), 1);
    EXPECT_EQ(std::u16string(faxui_State().dbDefPath), u"C:\\Books");
    WriteWinFile(u"C:\\Books\\DEFAULT.OPK", "the user's own notes");
    // kBook was selected in SetUp before the registry path was known, so that choice is not found
    // here and the default file in the folder is taken. As its content is no phonebook, it is
    // renamed and a new, empty book takes its place.
    ASSERT_EQ(SetDBfile(nullptr), 1);
    EXPECT_EQ(std::u16string(dbCurrentFile()), u"C:\\Books\\DEFAULT.OPK");
    EXPECT_EQ(ReadWinFile(u"C:\\Books\\DEFAULT.OPK"), kMagicLine);
    EXPECT_EQ(ReadWinFile(u"C:\\Books\\DEFAULT.OPK.damaged-1"), "the user's own notes");
    // The choice is kept in the registry and taken again.
    setFiles(kBook);
    ASSERT_EQ(SetDBfile(nullptr), 1);
    EXPECT_EQ(std::u16string(dbCurrentFile()), kBook);
}

} // namespace
