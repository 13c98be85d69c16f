// The job-control text of the renderer: the trailer in both dialects, a
// received header by destination, the booklet count patch, the accounting
// hand-off, the fax command file, the job owner, the stream header line's device and system versions, the
// time-stamp comment by mode, the page start's media-size and media-source
// arguments, and the job record.
#include "ctl2k.h"
#include "ddd_api.h"
#include "ddm_ids.h"
#include "drvio_util.h"
#include "jobinfo.h"
#include "output_fixture.h"
#include "pdev_util.h"
#include "pjl_reader.h"
#include "tolmcmnt.h"
#include "vqlib.h"

#include <algorithm>

#include <cstdlib>
#include <string>
#include <vector>

using namespace mrltest;
using namespace rendertest;

namespace {

// Runs the job-control functions against a fixture device and compares what they write, store or
// delete with exact expected values. The base fixture opens the output and fixes the clock and
// document name, and two derived ones add an accounting hand-off file or a fax job. State travels
// through the shared device: a test sets DEVMODE items, copies the job DEVMODE to the first-page
// one, sends a head or trailer, then looks at the output, the items or the files. Taking the
// output also empties it, so a later check sees just what was written since.
const std::string kUelText = "\x1B%-12345X";

// The fixed time and document name make the time-stamp comments predictable to the byte. Tests
// that close the output do so as their last step, because the functions under test then return -1.
class Ctl2kTest : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        // A fatal assertion in the base SetUp leaves that function alone, so without this check
        // the lines below would go on to use a device that may not exist.
        if (HasFatalFailure()) return;
        SetFlags(JOBFLAG_OPEN | JOBFLAG_HEADER_SENT);
        SYSTEMTIME t{};
        t.wYear = 2009;
        t.wMonth = 3;
        t.wDay = 4;
        t.wHour = 7;
        t.wMinute = 8;
        t.wSecond = 9;
        plat_SetLocalTime(&t);
        const char16_t name[] = u"Quarterly report";
        // The size of the array includes the terminator, so the name ends properly whatever the
        // field held before.
        memcpy(pdev_->jobInfo.documentName, name, sizeof name);
    }
    void TearDown() override {
        // Lifts the fixed time before the base class tears down, so that it does not carry over
        // into later tests.
        plat_SetLocalTime(nullptr);
        OutputTest::TearDown();
    }
    // The data of the one Comment the last call wrote.
    std::string TakeComment() {
        xl::Stream s = TakeOps();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. If the Comment is absent the function returns an empty string, and the
        // caller's comparison fails as well.
        EXPECT_EQ(s.names(), Names({"Comment"})) << s.str();
        const xl::Op* op = s.find("Comment");
        return op ? op->get("CommentData").bytes : std::string();
    }
};

// ---------------------------------------------------------------- head and trailer
// The bare dialect's trailer (no comment) is read in the mono model's jobs.
TEST_F(Ctl2kTest, TrailerOfThePjlDialect) {
    pdev_->jobInfo.pjlDialect = 1;
    // The comment block has to be set up before the trailer is sent and is released again below.
    // The two VQJOBINFO lines between the version line and EOJ show it with no entries.
    ASSERT_EQ(tolmcmnt_initTOLMComment(pdev_), 0);
    EXPECT_EQ(_ctl2k_sendTolm(pdev_, 0, 0), 0);
    std::vector<pjl::Line> lines = pjl::ReadLines(Take());
    EXPECT_EQ(pjl::Texts(lines),
              (std::vector<std::string>{pjl::kUel, "@PJL COMMENT VQJOBINFO VERSION=1.0.0", "@PJL COMMENT VQJOBINFO BEGIN",
                                        "@PJL COMMENT VQJOBINFO END", "@PJL EOJ"}));
    // The UEL is an escape sequence and not a text line, so it has no line end to check. The other
    // lines must end in a bare LF.
    for (const pjl::Line& line : lines) {
        if (line.kind == pjl::Kind::Uel) continue;
        EXPECT_EQ(line.end, pjl::LineEnd::LF) << line.str();
    }
    tolmcmnt_endTOLMComment(pdev_);

    // The second argument chooses the part: 1 is the head and 0 the trailer. Other values are
    // refused, and the empty output below shows that a refused call writes nothing.
    EXPECT_EQ(_ctl2k_sendTolm(pdev_, 2, 0), -1) << "neither head nor trailer";
    EXPECT_EQ(_ctl2k_sendTolm(nullptr, 1, 0), -1);
    EXPECT_EQ(Take(), "");
    jobOutput_close(pdev_, TRUE);
    EXPECT_EQ(_ctl2k_sendTolm(pdev_, 0, 0), -1) << "a closed output";
}

// Creates a folder and the folders above it.
void MakeFolder(const std::u16string& folder) {
    // The search starts at index 3 to step over the drive root. For C:\a\b the loop creates C:\a
    // and the call after it creates C:\a\b. Folders that already exist make the call fail, which
    // does no harm as the result is ignored.
    for (size_t at = folder.find(u'\\', 3); at != std::u16string::npos; at = folder.find(u'\\', at + 1))
        CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
}

// A header buffer as the start of document hands it over: count, slot size,
// two pointer places, the slots, the booklet placeholder offsets.
HGLOBAL HeaderBuffer(const std::vector<std::string>& headers, DWORD slotSize, const std::vector<DWORD>& offsets) {
    DWORD count = (DWORD)headers.size();
    // Sixteen bytes of fixed fields, then one slot and one 4-byte offset per header. Two headers
    // in 64-byte slots need (64 + 4) * 2 + 16 = 152 bytes, with the slots at 16 and 80 and the
    // offsets at 144 and 148.
    SIZE_T size = (SIZE_T)(slotSize + 4) * count + 16;
    // GPTR gives fixed, zero-filled memory. The handle is therefore the pointer itself, which the
    // cast at the end relies on, and the two pointer places start as null.
    BYTE* block = (BYTE*)GlobalAlloc(GPTR, size);
    memcpy(block, &count, 4);
    memcpy(block + 4, &slotSize, 4);
    for (DWORD i = 0; i < count; ++i) {
        BYTE* slot = block + 16 + slotSize * i;
        DWORD length = (DWORD)headers[i].size();
        memcpy(slot, &length, 4);
        // The first 4 bytes of a slot hold the length, so the copy stops at slotSize - 4 bytes to
        // stay out of the next slot. The length stored above is still the full one.
        memcpy(slot + 4, headers[i].data(), std::min<size_t>(headers[i].size(), slotSize - 4));
        memcpy(block + 16 + slotSize * count + 4 * i, &offsets[i], 4);
    }
    return (HGLOBAL)block;
}

TEST_F(Ctl2kTest, AReceivedHeaderGoesOutByDestination) {
    pdev_->firstPageDevmode = pdev_->jobDevmode;
    // The two headers differ in one digit, so the output shows which slot was used: destination 1
    // must give the second. With a count of 2, destination 2 lies outside the block and fails.
    pdev_->tolmHeader = HeaderBuffer({kUelText + "@PJL SET JOBATTR=\"@A=0\"\n", kUelText + "@PJL SET JOBATTR=\"@A=1\"\n"},
                                     64, {0, 0});
    EXPECT_EQ(_ctl2k_sendTolm(pdev_, 1, 1), 0);
    EXPECT_EQ(Take(), kUelText + "@PJL SET JOBATTR=\"@A=1\"\n");
    EXPECT_EQ(_ctl2k_sendTolm(pdev_, 1, 2), -1) << "no third slot";
    GlobalFree(pdev_->tolmHeader);

    // A slot length beyond its slot is refused, not read.
    pdev_->tolmHeader = HeaderBuffer({"abc"}, 8, {0});
    // An 8-byte slot leaves 4 bytes for text after its length, so 5 is the smallest length that is
    // too large. It is written at offset 16, where the length of slot 0 lies.
    DWORD tooLong = 5;
    memcpy((BYTE*)pdev_->tolmHeader + 16, &tooLong, 4);
    EXPECT_EQ(_ctl2k_sendTolm(pdev_, 1, 0), -1);
    EXPECT_EQ(Take(), "");
    GlobalFree(pdev_->tolmHeader);
    // The test owns the block and has just freed it; clearing the field keeps the device from
    // holding a stale pointer through teardown.
    pdev_->tolmHeader = nullptr;
}

TEST_F(Ctl2kTest, BookletSurfaceCountOverThePlaceholder) {
    // The placeholder is 38 blanks starting at offset 5, right after "head" and its line feed. The
    // command for a count of 12 takes 27 characters, so 11 blanks must remain and the text behind
    // them must not move.
    std::string header = "head\n" + std::string(38, ' ') + "\nrest\n";
    EXPECT_EQ(tolm_overwriteTOLMCommandsBKTP(pdev_->mainDdd, pdev_->companionDdd, 12, 5, &header[0],
                                             (DWORD)header.size()),
              1);
    std::string patched = "@PJL SET JOBATTR=\"@BKTP=12\"";
    ASSERT_EQ(patched.size(), 27u);
    EXPECT_EQ(header, "head\n" + patched + std::string(11, ' ') + "\nrest\n");
    std::string unchanged = header;
    EXPECT_EQ(tolm_overwriteTOLMCommandsBKTP(pdev_->mainDdd, pdev_->companionDdd, 12, 0, &header[0],
                                             (DWORD)header.size()),
              1)
        << "offset 0: the count was known";
    EXPECT_EQ(header, unchanged);
    // Only 15 bytes long: a 27-character command at offset 5 would end at 32, so the call has to
    // return 0.
    std::string shortHeader = "head\n" + std::string(10, ' ');
    EXPECT_EQ(tolm_overwriteTOLMCommandsBKTP(pdev_->mainDdd, pdev_->companionDdd, 12, 5, &shortHeader[0],
                                             (DWORD)shortHeader.size()),
              0)
        << "never past the header's end";
}

// The accounting hand-off file as the prompt leaves it: a temporary "VQA"
// file in the PC-fax folder, its number in the job DEVMODE.
class HandoffTest : public Ctl2kTest {
protected:
    std::u16string MakeHandoff(const std::u16string& text) {
        WCHAR folder[MAX_PATH], path[MAX_PATH];
        EXPECT_EQ(vqLib_GetDefaultDirectory(DEFDIR_PHONEBOOK, folder, MAX_PATH), 1);
        MakeFolder(folder);
        // With 0 as the number, Windows picks an unused one, creates the file and returns the
        // number. That number is what the item below stores, so the code under test must rebuild
        // the path from the folder, the prefix and the number.
        UINT number = GetTempFileNameW(folder, u"VQA", 0, path);
        EXPECT_NE(number, 0u);
        HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD wrote = 0;
        // Writes the bare UTF-16 text with no byte order mark and no terminator, so a case
        // controls the line feeds exactly.
        WriteFile(file, text.data(), (DWORD)(text.size() * sizeof(WCHAR)), &wrote, nullptr);
        CloseHandle(file);
        SetItem(pdev_, DDM_ACCOUNTING_FILE, number);
        return path;
    }
    // The mode decides which question counts. Mode 0 with billing set and mode 1 with
    // authentication set both lead to the file being read, while mode 0 with just authentication
    // set leaves it alone.
    void Ask(BYTE mode, BYTE billing, BYTE auth) {
        SetItem(pdev_, DDM_ACCOUNT_MODE, mode);
        SetItem(pdev_, DDM_ASK_BILLING, billing);
        SetItem(pdev_, DDM_ASK_AUTH, auth);
    }
    // A null result becomes a visible marker, so an item that cannot be read is not mistaken for
    // one holding an empty string.
    std::u16string Text(WORD id) {
        LPCWSTR text = DDMS_GetPStr(pdev_, id);
        return text ? text : u"(unreadable)";
    }
    // The hand-off file is picked up while the head is sent. The first-page DEVMODE is refreshed
    // first so that it carries the items the test has just set; the output itself is dropped.
    void Head() {
        pdev_->firstPageDevmode = pdev_->jobDevmode;
        EXPECT_EQ(_ctl2k_sendTolm(pdev_, 1, 0), 0);
        Take();
    }
};

TEST_F(HandoffTest, TheDetailsEnteredAtPrintTimeReachThePrinterData) {
    plat_SetUserName(u"tester");
    Ask(0, 1, 0);
    // Six lines, each closed by a line feed: the tab, the owner, the first password, the account
    // ID, the user ID (empty here) and the second password. The checks below follow that order.
    std::u16string path = MakeHandoff(u"0\nOwner\nsecret==\nACC-7\n\nPw==\n");
    Head();
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "the file is removed";
    EXPECT_EQ(DDMS_GetShort(pdev_, DDM_ACCT_LAST_TAB), 0);
    EXPECT_EQ(Text(DDM_ACCOUNT_OWNER), u"Owner");
    EXPECT_EQ(Text(DDM_PASSWORD4), u"secret==");
    EXPECT_EQ(Text(DDM_ACCOUNT_ID), u"ACC-7");
    EXPECT_EQ(Text(DDM_AUTH_USERID), u"") << "an empty line stores an empty string";
    EXPECT_EQ(Text(DDM_PASSWORD8), u"Pw==");
}

TEST_F(HandoffTest, OnlyAWholeFileAskedForChangesAnything) {
    plat_SetUserName(u"tester");
    // A known value that a partly applied file would overwrite with "New".
    SetText(pdev_, DDM_ACCOUNT_OWNER, u"Before");
    struct Case {
        const char* what;
        BYTE mode, billing, auth;
        std::u16string text;
        bool removed;
    } cases[] = {
        {"not asked at print time", 0, 0, 1, u"0\nNew\n\n\n\n\n", false},
        {"five lines", 1, 0, 1, u"0\nNew\n\n\n\n", true},
        {"a line without its line feed", 1, 0, 1, u"0\nNew\n\n\n\nlast", true},
    };
    // The first case is not asked for, so its file stays. The other two are asked for but
    // incomplete, with five line feeds where six are needed: the file is removed and yet no item
    // changes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ask(c.mode, c.billing, c.auth);
        std::u16string path = MakeHandoff(c.text);
        Head();
        EXPECT_EQ(Text(DDM_ACCOUNT_OWNER), u"Before");
        EXPECT_EQ(GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES, c.removed);
        // Clears away the file of the first case; for the others it is already gone and the call
        // simply fails.
        DeleteFileW(path.c_str());
    }
    // A line longer than its item is cut to the item; a first line other
    // than "0" chooses the authentication tab.
    Ask(1, 0, 1);
    // The 40 characters stand on the third line, the one for the first password, and 16 of them
    // are kept. All six line feeds are present, so the file counts as whole.
    MakeHandoff(u"1\n\n" + std::u16string(40, u'x') + u"\n\n\n\n");
    Head();
    EXPECT_EQ(Text(DDM_PASSWORD4), std::u16string(16, u'x'));
    EXPECT_EQ(DDMS_GetShort(pdev_, DDM_ACCT_LAST_TAB), 1);
}

// The fax command file of a fax job: looked for at the first head, removed
// once at the job end when it is the driver's own.
class FaxFileTest : public Ctl2kTest {
protected:
    void SetUp() override {
        Ctl2kTest::SetUp();
        if (HasFatalFailure()) return;
        plat_SetUserName(u"tester");
        SetItem(pdev_, DDM_JOB_TYPE, 5);
        SetItem(pdev_, DDM_OPT_FAX_KIT, 1);
        // Starts from a fresh job record, whose fax file state is unchecked, so that the first
        // head of the test does the check.
        ASSERT_EQ(tolminfo_initInfo(&pdev_->tolmJob, printer(), 7), 0);
    }
    std::u16string TempFile(LPCWSTR prefix) {
        WCHAR path[MAX_PATH];
        EXPECT_EQ(drvio_tmpFileName_makeEx(path, prefix), 1);
        return path;
    }
    bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    // Sends the head for one destination and drops the output. Calling it again with another
    // destination stands for a further head of the same job.
    int Head(int destination) {
        pdev_->firstPageDevmode = pdev_->jobDevmode;
        int result = _ctl2k_sendTolm(pdev_, 1, destination);
        Take();
        return result;
    }
};

TEST_F(FaxFileTest, TheDriversFileIsCheckedOnceAndRemovedAtTheJobEnd) {
    std::u16string file = TempFile(u"VQF");
    SetText(pdev_, DDM_FAX_COMMAND_FILE, file.c_str());
    Head(0);
    EXPECT_FALSE(pdev_->pageCtrl.jobFlags & JOBFLAG_ABORTED);
    EXPECT_TRUE(Exists(file)) << "every destination's head still reads it";
    Head(1);
    EXPECT_FALSE(pdev_->pageCtrl.jobFlags & JOBFLAG_ABORTED);
    // The trailer is what triggers the removal. The direct call after it must cope with a file
    // that is already gone.
    EXPECT_EQ(_ctl2k_sendTolm(pdev_, 0, 0), 0);
    EXPECT_FALSE(Exists(file)) << "removed with the trailer";
    ctl2k_removeFaxCommandFile(pdev_); // once only
}

TEST_F(FaxFileTest, AMissingFileAbortsTheJobButTheHeaderGoesOut) {
    SetText(pdev_, DDM_FAX_COMMAND_FILE, u"C:\\nowhere\\VQF1.TMP");
    pdev_->firstPageDevmode = pdev_->jobDevmode;
    // The return value is left unchecked; the test is about the abort flag and about the output
    // still starting with the UEL.
    _ctl2k_sendTolm(pdev_, 1, 0);
    EXPECT_TRUE(pdev_->pageCtrl.jobFlags & JOBFLAG_ABORTED);
    EXPECT_EQ(Take().compare(0, kUelText.size(), kUelText), 0) << "the header is written";
}

TEST_F(FaxFileTest, FilesTheDriverDidNotMakeStay) {
    struct Case {
        const char* what;
        WORD item;
        LPCWSTR prefix;
    } cases[] = {
        {"the application's file", DDM_FAX_COMMAND_FILE_DM, u"VQF"},
        {"another prefix", DDM_FAX_COMMAND_FILE, u"ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The head of the previous round has already done the fax file check, so the record is
        // reset; otherwise the second case would run on the first one's result.
        ASSERT_EQ(tolminfo_initInfo(&pdev_->tolmJob, printer(), 7), 0);
        std::u16string file = TempFile(c.prefix);
        // Emptied before the case's own item is set. In the first case both lines write the same
        // item, so the other order would erase the path; in the second it removes the name left by
        // the first.
        SetText(pdev_, DDM_FAX_COMMAND_FILE_DM, u"");
        SetText(pdev_, c.item, file.c_str());
        Head(0);
        EXPECT_FALSE(pdev_->pageCtrl.jobFlags & JOBFLAG_ABORTED);
        ctl2k_removeFaxCommandFile(pdev_);
        EXPECT_TRUE(Exists(file));
        DeleteFileW(file.c_str());
    }
    // A driver-like name in a folder of the user's.
    WCHAR folder[MAX_PATH];
    ASSERT_EQ(vqLib_GetDefaultDirectory(DEFDIR_PHONEBOOK, folder, MAX_PATH), 1);
    MakeFolder(folder);
    // The name fits the driver's pattern but the folder is not the temporary one, so the name
    // alone must not be enough. Further down, one extra character after the extension also
    // disqualifies a file in the right folder.
    std::u16string file = std::u16string(folder) + u"\\VQF12.TMP";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(h);
    EXPECT_EQ(drvio_file_isTemporary(file.c_str(), u"VQF"), 0);
    std::u16string own = TempFile(u"VQF");
    EXPECT_EQ(drvio_file_isTemporary(own.c_str(), u"VQF"), 1);
    EXPECT_EQ(drvio_file_isTemporary((own + u"x").c_str(), u"VQF"), 0);
    DeleteFileW(own.c_str());
}

TEST_F(Ctl2kTest, JobOwner) {
    // Room for 64 characters and the terminator, which the 80-character login below fills
    // completely.
    WCHAR owner[65];
    struct Case {
        const char16_t* login;
        const char16_t* defaultUser; // nullptr: no Winlogon value
        const char16_t* owner;
    } cases[] = {
        {u"alice", u"bob", u"alice"},
        {u"SYSTEM", u"bob", u"bob"},
        {u"SYSTEM", nullptr, u"UnknownUser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.login, c.login + std::char_traits<char16_t>::length(c.login)));
        plat_SetUserName(c.login);
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size is in bytes and includes the terminator: "bob" gives (3 + 1) * 2 = 8. Without a
        // default user the value is deleted, since an earlier case may have left one behind.
        if (c.defaultUser)
            RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ, (const BYTE*)c.defaultUser,
                           (DWORD)((std::char_traits<char16_t>::length(c.defaultUser) + 1) * 2));
        else
            RegDeleteValueW(key, u"DefaultUserName");
        RegCloseKey(key);
        EXPECT_EQ(tolminfo_getJobOwner(&pdev_->tolmJob, printer(), owner), 0);
        EXPECT_EQ(std::u16string(owner), c.owner);
    }
    plat_SetUserName(std::u16string(80, u'n').c_str());
    EXPECT_EQ(tolminfo_getJobOwner(&pdev_->tolmJob, printer(), owner), 0);
    EXPECT_EQ(std::u16string(owner), std::u16string(64, u'n')) << "at most 64 characters";
    EXPECT_EQ(tolminfo_getJobOwner(nullptr, printer(), owner), -1);
}

// ---------------------------------------------------------------- stream header
TEST_F(Ctl2kTest, StreamHeaderLine) {
    // The device version comes from the three low bytes of the item, so 0x2000105 gives 0.1.5.
    // Values below the range give 0.0.0 and those above it 1.0.0. The system version is printed in
    // hexadecimal, so 10 and 11 become a and b.
    struct Case {
        DWORD device; // DDM 8205
        DWORD osMajor, osMinor;
        const char* line;
    } cases[] = {
        {0x2010000, 5, 1, ") HP-PCL XL;2;1;VEVOD2-1.0.0,WINNT-5.1,MRL2DRV-2.4.3.4\n"},
        {0x1010802, 5, 1, ") HP-PCL XL;2;1;VEVOD2-0.0.0,WINNT-5.1,MRL2DRV-2.4.3.4\n"}, // below the range
        {0x2000000, 5, 0, ") HP-PCL XL;2;1;VEVOD2-0.0.0,WINNT-5.0,MRL2DRV-2.4.3.4\n"},
        {0x2000105, 6, 1, ") HP-PCL XL;2;1;VEVOD2-0.1.5,WINNT-6.1,MRL2DRV-2.4.3.4\n"}, // inside
        {0x3020304, 10, 11, ") HP-PCL XL;2;1;VEVOD2-1.0.0,WINNT-a.b,MRL2DRV-2.4.3.4\n"}, // above; hexadecimal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SetItem(pdev_, DDM_PDL_VERSION, c.device);
        plat_SetVersion(c.osMajor, c.osMinor, 2600, VER_PLATFORM_WIN32_NT, u"");
        EXPECT_EQ(_ctl2k_trvInit(pdev_), 0);
        std::string bytes = Take();
        EXPECT_EQ(bytes, c.line);
        // Decoding the same bytes proves that the line also works as a stream header, with class 2
        // and revision 1 read from its fields.
        xl::Stream s = xl::DecodeStream(bytes);
        EXPECT_TRUE(s.ok && s.hasHeader) << s.str();
        EXPECT_EQ(s.header.protocolClass, 2);
        EXPECT_EQ(s.header.revision, 1);
    }
    SetItem(pdev_, DDM_PDL_VERSION, 0x2010000);
    // Makes the version query fail once. The last case left the system at 10.11, so the 5.0
    // expected here can only be the fallback.
    plat_InjectFailure("GetVersionExW", ERROR_INVALID_PARAMETER, 1);
    EXPECT_EQ(_ctl2k_trvInit(pdev_), 0);
    EXPECT_EQ(Take(), ") HP-PCL XL;2;1;VEVOD2-1.0.0,WINNT-5.0,MRL2DRV-2.4.3.4\n") << "an unreadable system version";

    EXPECT_EQ(_ctl2k_trvInit(nullptr), -1);
    jobOutput_close(pdev_, TRUE);
    EXPECT_EQ(_ctl2k_trvInit(pdev_), -1) << "a closed output";
}

// ---------------------------------------------------------------- time stamps
TEST_F(Ctl2kTest, TimeStampModes) {
    const std::string where = "[2009,03/04,07:08:09][Quarterly report][C:\\test.prn]";
    // The mode is a set of bits: 1 restarts the clock, 2 adds the elapsed time and 4 adds date,
    // document and port. The text follows these parts, so 0x6 gives the bracketed place, then the
    // elapsed time, then the text.
    struct Case {
        DWORD mode;
        const char16_t* text;
        std::string comment;
    } cases[] = {
        {0x4, u"", "\"" + where + "\""}, // the job-start comment
        {0x0, u"EndJob", "\"EndJob\""},
        {0x4, u"EndJob", "\"" + where + "EndJob\""},
        {0x5, u"", "\"" + where + "\""}, // restarting the clock writes nothing of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(_ctl2k_timestamp(pdev_, c.text, c.mode), 0);
        EXPECT_EQ(TakeComment(), c.comment);
    }

    // The elapsed part counts from the clock start, in milliseconds.
    pdev_->pageCtrl.timeStampState = GetTickCount() - 5000;
    EXPECT_EQ(_ctl2k_timestamp(pdev_, u"StartPage", 0x6), 0);
    std::string comment = TakeComment();
    std::string head = "\"" + where + "[";
    ASSERT_EQ(comment.compare(0, head.size(), head), 0) << comment;
    // The digits lie between the opening bracket and "ms]", so the search begins after the fixed
    // head and the number is cut out by these two positions.
    size_t ms = comment.find("ms]StartPage\"", head.size());
    ASSERT_NE(ms, std::string::npos) << comment;
    unsigned long elapsed = strtoul(comment.substr(head.size(), ms - head.size()).c_str(), nullptr, 10);
    EXPECT_GE(elapsed, 5000ul);
    EXPECT_LT(elapsed, 5000ul + 600000ul);

    // Mode 1 with no text: the clock restarts, nothing is written.
    pdev_->pageCtrl.timeStampState = 0;
    DWORD before = GetTickCount();
    EXPECT_EQ(_ctl2k_timestamp(pdev_, nullptr, 0x1), 0);
    EXPECT_GE(pdev_->pageCtrl.timeStampState, before);
    // A null text writes nothing even with the place and elapsed bits set, unlike the empty text
    // above, which still gives a comment.
    EXPECT_EQ(_ctl2k_timestamp(pdev_, nullptr, 0x6), 0);
    EXPECT_EQ(Take(), "");
    EXPECT_EQ(_ctl2k_timestamp(pdev_, u"x", 0x2), 0);
    comment = TakeComment();
    EXPECT_EQ(comment.substr(0, 2), "\"[");
    // Counts from the restart a few lines up, so the number must be small.
    EXPECT_LT(strtoul(comment.substr(2).c_str(), nullptr, 10), 600000ul) << comment;

    EXPECT_EQ(_ctl2k_timestamp(nullptr, u"x", 0x4), -1);
}

TEST_F(Ctl2kTest, TimeStampTexts) {
    // The port part stays empty when the printer's information cannot be read.
    plat_InjectFailure("GetPrinterW", ERROR_INVALID_HANDLE, -1);
    // The failure stays in force until the faults are cleared. The call still succeeds and keeps
    // the brackets of the port part, so the number of parts does not change.
    EXPECT_EQ(_ctl2k_timestamp(pdev_, u"", 0x4), 0);
    EXPECT_EQ(TakeComment(), "\"[2009,03/04,07:08:09][Quarterly report][]\"");
    plat_ClearFaults();

    // Texts in the ANSI code page; the text is cut to 260 bytes.
    const char16_t accented[] = u"R\u00e9sum\u00e9";
    memcpy(pdev_->jobInfo.documentName, accented, sizeof accented);
    EXPECT_EQ(_ctl2k_timestamp(pdev_, u"caf\u00e9", 0x4), 0);
    // Each accented letter is the single byte E9 here, so the comment holds code page bytes and
    // neither UTF-8 nor UTF-16.
    EXPECT_EQ(TakeComment(), "\"[2009,03/04,07:08:09][R\xe9sum\xe9][C:\\test.prn]caf\xe9\"");
    std::u16string longText(300, u'a');
    EXPECT_EQ(_ctl2k_timestamp(pdev_, longText.c_str(), 0), 0);
    EXPECT_EQ(TakeComment(), "\"" + std::string(260, 'a') + "\"");

    // A document name that fills its field without a terminator is cut.
    for (WCHAR& ch : pdev_->jobInfo.documentName) ch = u'd';
    EXPECT_EQ(_ctl2k_timestamp(pdev_, u"", 0x4), 0);
    EXPECT_EQ(TakeComment(), "\"[2009,03/04,07:08:09][" + std::string(260, 'd') + "][C:\\test.prn]\"");
}

// ---------------------------------------------------------------- page-start arguments
TEST_F(Ctl2kTest, MediaSizeArgument) {
    // Equal lower and upper limits in both directions make a paper fixed, and it then uses its own
    // code. Variable paper needs code Q, or the call fails; if it measures exactly 2100 by 2970,
    // upright, it becomes code 2. The two size words carry the job's measures for code Q and are 0
    // otherwise.
    struct Case {
        const char* what;
        POINT lower, upper; // the Paper record's size limits
        WORD code;          // its portrait code
        WORD width, length; // the job's paper
        int result;
        BYTE media;
        WORD size[2];
    } cases[] = {
        {"fixed paper with its code", {2100, 2970}, {2100, 2970}, 2, 2100, 2970, 0, 2, {0, 0}},
        {"fixed paper with code Q", {2000, 2500}, {2000, 2500}, 'Q', 2000, 2500, 0, 'Q', {2000, 2500}},
        {"fixed in one direction only is variable", {2000, 2500}, {2000, 3000}, 'Q', 2000, 2600, 0, 'Q',
         {2000, 2600}},
        {"variable paper of A4 size", {900, 1390}, {2970, 4320}, 'Q', 2100, 2970, 0, 2, {0, 0}},
        {"variable paper of another size", {900, 1390}, {2970, 4320}, 'Q', 1000, 1480, 0, 'Q', {1000, 1480}},
        {"variable paper, A4 turned", {900, 1390}, {2970, 4320}, 'Q', 2970, 2100, 0, 'Q', {2970, 2100}},
        {"variable paper without code Q", {900, 1390}, {2970, 4320}, 2, 2100, 2970, -1, 0xEE, {0xEEEE, 0xEEEE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Paper record{};
        record.head.type = DDD_CAT_PAPER;
        record.lower = c.lower;
        record.upper = c.upper;
        record.portraitArg = c.code;
        PAPERINFO paper{};
        paper.width = c.width;
        paper.length = c.length;
        // Filler values that no successful case expects. The failing case expects them back, which
        // proves that an error leaves the outputs untouched.
        BYTE media = 0xEE;
        WORD size[2] = {0xEEEE, 0xEEEE};
        EXPECT_EQ(_ctr2k_GetPaperArg(&paper, &record, &media, size), c.result);
        EXPECT_EQ(media, c.media);
        EXPECT_EQ(size[0], c.size[0]);
        EXPECT_EQ(size[1], c.size[1]);
    }

    // Without the record's size limits (no Paper record) the call fails.
    PAPERINFO paper{};
    Tray tray{};
    // Passes a record of another category through the cast, so the call has to go by the type in
    // the head and not by the pointer's declared type.
    tray.head.type = DDD_CAT_INPUT_TRAY;
    BYTE media = 0xEE;
    WORD size[2] = {1, 1};
    EXPECT_EQ(_ctr2k_GetPaperArg(&paper, reinterpret_cast<const Paper*>(&tray), &media, size), -1);
    EXPECT_EQ(_ctr2k_GetPaperArg(&paper, nullptr, &media, size), -1);
    EXPECT_EQ(media, 0xEE);
    Paper record{};
    record.head.type = DDD_CAT_PAPER;
    EXPECT_EQ(_ctr2k_GetPaperArg(nullptr, &record, &media, size), -1);
    EXPECT_EQ(_ctr2k_GetPaperArg(&paper, &record, nullptr, size), -1);
    EXPECT_EQ(_ctr2k_GetPaperArg(&paper, &record, &media, nullptr), -1);
}

// The sample model's input trays and their job-stream codes.
TEST_F(Ctl2kTest, MediaSourceArgument) {
    // Tray ids and stream codes are separate numberings, so the code must be looked up: tray 1
    // gives 4, while tray 4 gives 3. An unknown tray returns -1 and leaves the output byte as it
    // was.
    struct Case {
        WORD tray;
        int result;
        BYTE arg;
    } cases[] = {
        {7, 0, 1},      // automatic tray selection
        {1, 0, 4},      // tray 1
        {266, 0, 8},    // tray 4
        {4, 0, 3},      // bypass tray
        {99, -1, 0xEE}, // no such tray
        {0, -1, 0xEE},
    };
    for (const Case& c : cases) {
        BYTE arg = 0xEE;
        EXPECT_EQ(_ctr2k_GetInputbinArg(pdev_->mainDdd, pdev_->companionDdd, c.tray, &arg), c.result) << c.tray;
        EXPECT_EQ(arg, c.arg) << c.tray;
    }
    EXPECT_EQ(_ctr2k_GetInputbinArg(pdev_->mainDdd, pdev_->companionDdd, 1, nullptr), -1);
    BYTE arg = 0xEE;
    EXPECT_EQ(_ctr2k_GetInputbinArg(nullptr, nullptr, 1, &arg), -1);
    // A null companion is accepted as long as the main description is there, whereas the call
    // above, with both missing, fails.
    EXPECT_EQ(_ctr2k_GetInputbinArg(pdev_->mainDdd, nullptr, 1, &arg), 0) << "the trays lie in the main file";
    EXPECT_EQ(arg, 4);
}

TEST_F(Ctl2kTest, JobRecord) {
    // Fills the three fields with a recognisable pattern, so one that the call forgets to set
    // shows up in the checks.
    TOLMJOB record{0xdeadbeef, 0xdeadbeef, 0xdeadbeef};
    EXPECT_EQ(tolminfo_initInfo(&record, printer(), 42), 0);
    EXPECT_EQ(record.jobId, 42u);
    EXPECT_EQ(record.docMonitor, 0u);
    EXPECT_EQ(record.faxFile, (DWORD)TOLM_FAXFILE_UNCHECKED);
    EXPECT_EQ(tolminfo_initInfo(nullptr, printer(), 42), -1);
}

} // namespace
