// Temporary files, their register and its clean-up walk, and the growable
// arrays of the job data store.
#include "drvio_spool.h"
#include "jobdata.h"
#include "mrltest.h"
#include "tempfile.h"
#include "varray.h"

#include <string>

using namespace mrltest;

namespace {

// Builds the key a path is registered under. A backslash separates registry keys, so those in the
// path become slashes and the whole path stays one key name. The loop starts behind the root key
// and its separator, which must keep their backslashes: C:\Temp\VQP12.tmp ends as
// C:/Temp/VQP12.tmp below the root.
std::u16string KeyOf(const std::u16string& path) {
    std::u16string key = std::u16string(TFREG_ROOT_KEY) + u"\\" + path;
    for (size_t i = std::u16string(TFREG_ROOT_KEY).size() + 1; i < key.size(); ++i)
        if (key[i] == u'\\') key[i] = u'/';
    return key;
}

// A key that cannot be opened for whatever reason counts as absent.
bool KeyExists(const std::u16string& key) {
    HKEY k = nullptr;
    if (RegOpenKeyW(HKEY_LOCAL_MACHINE, key.c_str(), &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

// Reads the key's unnamed default value. The two bracketed results tell a missing key from a key
// without text when a comparison fails.
std::u16string KeyText(const std::u16string& key) {
    HKEY k = nullptr;
    if (RegOpenKeyW(HKEY_LOCAL_MACHINE, key.c_str(), &k) != ERROR_SUCCESS) return u"(no key)";
    WCHAR text[64] = {0};
    DWORD size = sizeof text, type = 0;
    LONG e = RegQueryValueExW(k, nullptr, nullptr, &type, (LPBYTE)text, &size);
    RegCloseKey(k);
    return e == ERROR_SUCCESS && type == REG_SZ ? std::u16string(text) : u"(no text)";
}

// Holds one temporary file that is initialised before each test and closed before the base fixture
// is torn down. Closing again after a test has already done so is harmless, as a second call
// returns 0.
class TempFileTest : public RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        ASSERT_EQ(tempFile_init(&tf_, 0, nullptr), 0);
    }
    void TearDown() override {
        tempFile_closeAndDelete(&tf_);
        RootTest::TearDown();
    }
    tempFile tf_;
};

TEST_F(TempFileTest, ReadsAndSeeksStayWithinTheWrittenSize) {
    ASSERT_EQ(tempFile_open(&tf_), 0);
    // Each byte equals its own offset, so data read from a wrong position cannot compare equal.
    std::string data(100, 0);
    for (int i = 0; i < 100; ++i) data[i] = (char)i;
    EXPECT_EQ(tempFile_write(&tf_, data.data(), 100), 100);
    EXPECT_EQ(tempFile_getWritten(&tf_), 100);
    struct Case {
        DWORD at, count;
        int result; // bytes read, or -1
    } cases[] = {
        {95, 10, -1}, // passes the written size: nothing is read
        {90, 10, 10},
        {100, 0, 0},
        {0, 100, 100},
    };
    // A read is all or nothing: 10 bytes at 95 would end at 105, past the 100 written, so the
    // result is -1 and the position stays 95. At 90 the read ends exactly at 100 and moves the
    // position there.
    for (const auto& c : cases) {
        ASSERT_EQ(tempFile_seekSet(&tf_, c.at), (int)c.at);
        char buf[100];
        EXPECT_EQ(tempFile_read(&tf_, buf, c.count), c.result) << "read " << c.count << " at " << c.at;
        DWORD expectedPosition = c.result < 0 ? c.at : c.at + c.count;
        EXPECT_EQ(tf_.position, expectedPosition) << "read " << c.count << " at " << c.at;
        // The buffer is not initialised, so it is compared only when bytes were read into it.
        if (c.result > 0) {
            EXPECT_EQ(std::string(buf, c.count), data.substr(c.at, c.count));
        }
    }
    EXPECT_EQ(tempFile_seekSet(&tf_, 100), 100) << "to exactly the written size";
    EXPECT_EQ(tempFile_seekSet(&tf_, 101), -1) << "one byte beyond";
    EXPECT_EQ(tempFile_seekLast(&tf_), 100);
    // Writing in the middle keeps the size; past it grows it.
    ASSERT_EQ(tempFile_seekSet(&tf_, 50), 50);
    // This write ends at 52, inside the 100 bytes already there, so the size does not change. The
    // one byte written at 100 below makes it 101.
    EXPECT_EQ(tempFile_write(&tf_, "xy", 2), 2);
    EXPECT_EQ(tempFile_getWritten(&tf_), 100);
    ASSERT_EQ(tempFile_seekLast(&tf_), 100);
    EXPECT_EQ(tempFile_write(&tf_, "z", 1), 1);
    EXPECT_EQ(tempFile_getWritten(&tf_), 101);
    // A null buffer is refused only when there is something to write; a count of zero succeeds.
    EXPECT_EQ(tempFile_write(&tf_, nullptr, 1), -1);
    EXPECT_EQ(tempFile_write(&tf_, nullptr, 0), 0);
}

// The file is registered while it lives: the key names its path with
// slashes, its text is the creation time.
TEST_F(TempFileTest, RegisteredFromOpenToDelete) {
    // The clock is set to a fixed time with one-digit day, minute and second, so the expected key
    // text also shows the padding with zeros.
    SYSTEMTIME t{};
    t.wYear = 2006;
    t.wMonth = 11;
    t.wDay = 5;
    t.wHour = 14;
    t.wMinute = 3;
    t.wSecond = 9;
    plat_SetLocalTime(&t);
    ASSERT_EQ(tempFile_open(&tf_), 0);
    // The path is copied because the file and its key are looked up by name after tf_ has been
    // closed.
    std::u16string path = tf_.path;
    EXPECT_EQ(path.rfind(u"C:\\WINDOWS\\Temp\\VQP", 0), 0u) << Utf8(path.c_str());
    EXPECT_EQ(tempFile_status(&tf_), 1);
    EXPECT_EQ(KeyText(KeyOf(path)), u"[2006,11/05,14:03:09]");
    EXPECT_EQ(tempFile_closeAndDelete(&tf_), 0);
    EXPECT_FALSE(WinFileExists(path.c_str()));
    EXPECT_FALSE(KeyExists(KeyOf(path)));
    EXPECT_EQ(tempFile_status(&tf_), -1);
    EXPECT_EQ(tempFile_closeAndDelete(&tf_), 0) << "nothing left to delete";

    // The register works on the path alone, so no such file has to exist. The key is spelled out
    // here as a check independent of KeyOf.
    ASSERT_EQ(TFReg_Entry(u"C:\\Temp\\VQP12.tmp"), 0);
    EXPECT_TRUE(KeyExists(std::u16string(TFREG_ROOT_KEY) + u"\\C:/Temp/VQP12.tmp"));
    EXPECT_EQ(TFReg_Delete(u"C:\\Temp\\VQP12.tmp"), 0);
    EXPECT_EQ(TFReg_Delete(u"C:\\Temp\\VQP12.tmp"), -1) << "already gone";

    // A denied register does not stop the file.
    plat_DenyRegistryKey(HKEY_LOCAL_MACHINE, u"Software\\Vesk Quelm", KEY_ALL_ACCESS);
    ASSERT_EQ(tempFile_open(&tf_), 0);
    EXPECT_EQ(tempFile_write(&tf_, "ok", 2), 2);
}

TEST_F(TempFileTest, OpenFailuresLeaveNothing) {
    plat_InjectFailure("GetTempFileNameW", ERROR_DISK_FULL, -1);
    EXPECT_EQ(tempFile_open(&tf_), -1);
    EXPECT_EQ(tf_.path[0], 0);
    plat_ClearFaults();
    // This time the name is made and only the opening fails. Making the name has already created
    // an empty file, so the failed open must delete it as well as clear the path.
    plat_InjectFailure("CreateFileW", ERROR_ACCESS_DENIED, 1);
    EXPECT_EQ(tempFile_open(&tf_), -1);
    EXPECT_EQ(tf_.path[0], 0);
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(u"C:\\WINDOWS\\Temp\\VQP*", &found);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << "the name made for the file was removed again";
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
}

// A write that fails asks for a retry; OK writes the rest again at the same
// place, so the file holds every byte once.
TEST_F(TempFileTest, ARetriedWriteGoesOnWhereItStopped) {
    ASSERT_EQ(tempFile_open(&tf_), 0);
    const std::string head = "0123456789", body(500, 'b');
    ASSERT_EQ(tempFile_write(&tf_, head.data(), 10), 10);
    // One write call fails and the message box is answered with OK, so the second attempt succeeds
    // and the caller sees an ordinary full write.
    plat_InjectFailure("WriteFile", ERROR_DISK_FULL, 1);
    plat_ScriptMessageBox(IDOK);
    EXPECT_EQ(tempFile_write(&tf_, body.data(), 500), 500);
    EXPECT_EQ(plat_GetMessageBoxCount(), 1u);
    WCHAR text[256] = {}, caption[64] = {};
    UINT type = 0;
    ASSERT_TRUE(plat_GetLastMessageBox(text, 256, caption, 64, &type, nullptr));
    EXPECT_EQ(Utf8(caption), "WARNING") << "no resource library: the built-in caption";
    EXPECT_NE(Utf8(text).find("Drive C has enough space"), std::string::npos) << Utf8(text);
    EXPECT_EQ(type, (UINT)(MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND));
    EXPECT_EQ(tempFile_status(&tf_), 1);
    // 10 bytes of head and 500 of body: the failed attempt adds nothing to the size.
    EXPECT_EQ(tempFile_getWritten(&tf_), 510);
    ASSERT_EQ(tempFile_seekSet(&tf_, 0), 0);
    std::string back(510, 0);
    EXPECT_EQ(tempFile_read(&tf_, back.data(), 510), 510);
    EXPECT_EQ(back, head + body);
}

// A write that fails asks for a retry; declined, the file is unusable until
// a new one is opened. Short takes are continued.
TEST_F(TempFileTest, AFailedWriteStopsTheFile) {
    ASSERT_EQ(tempFile_open(&tf_), 0);
    // Each call takes at most 7 bytes, so the 1000 bytes need 142 full calls and a last one of 6,
    // and the caller still gets 1000.
    plat_SetWriteFault(PLAT_WRITE_FILE, 7, 0);
    std::string data(1000, 'q');
    EXPECT_EQ(tempFile_write(&tf_, data.data(), 1000), 1000);
    // No answer is scripted for the message box here, unlike in the retried write above, and the
    // write gives up with -1.
    plat_SetWriteFault(PLAT_WRITE_FILE, 0, 50);
    EXPECT_EQ(tempFile_write(&tf_, data.data(), 100), -1);
    plat_ClearFaults();
    // The failure is remembered in the tempFile: even with the fault cleared, size, seek and write
    // go on returning -1 until the next open.
    EXPECT_EQ(tempFile_status(&tf_), -1);
    EXPECT_EQ(tempFile_getWritten(&tf_), -1);
    EXPECT_EQ(tempFile_seekSet(&tf_, 0), -1);
    EXPECT_EQ(tempFile_write(&tf_, "x", 1), -1);
    // The path outlasts the failed write, and opening again on the same tempFile removes that old
    // file before the new one takes its place.
    std::u16string old = tf_.path;
    ASSERT_EQ(tempFile_open(&tf_), 0) << "a new file";
    EXPECT_FALSE(WinFileExists(old.c_str())) << "the old one was deleted";
    EXPECT_EQ(tempFile_status(&tf_), 1);
}

// The walk deletes leftovers of earlier jobs, spares files in use, keeps the
// keys of files it cannot delete, and never touches a file that the driver
// did not make, whatever a key names.
TEST_F(TempFileTest, CleanUpWalk) {
    EXPECT_EQ(TFReg_TryAllDelete(), -1) << "no register yet";
    // makeFile says whether a file is put at the path before the walk, the other two what must be
    // left after it. A key stays only for a driver's file that could not be deleted; a path that
    // is not the driver's loses its key while its file remains.
    struct Entry {
        const char16_t* what;
        const char16_t* path;
        bool makeFile;
        bool fileStays;
        bool keyStays;
    } entries[] = {
        {u"gone", u"C:\\WINDOWS\\Temp\\VQP1.TMP", false, false, false},
        {u"gone too", u"C:\\WINDOWS\\Temp\\VQP2.TMP", false, false, false},
        {u"left behind", u"C:\\WINDOWS\\Temp\\VQPA3F.TMP", true, false, false},
        {u"undeletable", u"C:\\WINDOWS\\Temp\\VQP4.TMP", true, true, true},
        {u"not the driver's prefix", u"C:\\WINDOWS\\Temp\\report.txt", true, true, false},
        {u"another folder", u"C:\\Documents\\VQP5.TMP", true, true, false},
        {u"a way out of the folder", u"C:\\WINDOWS\\Temp\\..\\VQP6.TMP", true, true, false},
        {u"not a temporary name", u"C:\\WINDOWS\\Temp\\VQP12345.TMP", true, true, false},
    };
    // All entries are registered before the one walk. Several keys in a row have to go, so a walk
    // that skipped the next key after removing one would leave some behind.
    for (const auto& e : entries) {
        if (e.makeFile) WriteWinFile(e.path, "old");
        ASSERT_EQ(TFReg_Entry(e.path), 0) << Utf8(e.what);
    }
    // The read-only attribute makes the deletion fail, which is the one case where the key must
    // remain for a later walk.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\WINDOWS\\Temp\\VQP4.TMP", FILE_ATTRIBUTE_READONLY));

    // A file open in a running job (unshared) keeps its file, loses its key.
    tempFile running;
    tempFile_init(&running, 0, nullptr);
    ASSERT_EQ(tempFile_open(&running), 0);
    std::u16string runningPath = running.path;

    // The walk reports 0 even though one file could not be deleted.
    EXPECT_EQ(TFReg_TryAllDelete(), 0);
    for (const auto& e : entries) {
        EXPECT_EQ(WinFileExists(e.path), e.fileStays) << Utf8(e.what);
        EXPECT_EQ(KeyExists(KeyOf(e.path)), e.keyStays) << Utf8(e.what);
    }
    EXPECT_TRUE(WinFileExists(runningPath.c_str()));
    EXPECT_FALSE(KeyExists(KeyOf(runningPath)));
    // Closing still succeeds although the walk has already removed this file's key.
    EXPECT_EQ(tempFile_closeAndDelete(&running), 0);

    // Every new job runs the walk when its store opens.
    WriteWinFile(u"C:\\WINDOWS\\Temp\\VQP7.TMP", "old");
    // The walk is not called directly this time; opening the job's store below has to remove this
    // leftover.
    ASSERT_EQ(TFReg_Entry(u"C:\\WINDOWS\\Temp\\VQP7.TMP"), 0);
    jobData* jd = jobData_enable(nullptr);
    ASSERT_NE(jd, nullptr);
    EXPECT_EQ(jobData_open(jd, (HANDLE)jd, nullptr, nullptr, 0), 0);
    EXPECT_FALSE(WinFileExists(u"C:\\WINDOWS\\Temp\\VQP7.TMP"));
    jobData_close(jd, FALSE);
    jobData_disable(jd);
}

TEST(VariableArrayTest, GrowsByItsStep) {
    variableArray a;
    variableArray_init(&a);
    // Items of 116 bytes and a capacity of 80, which is also the step: 116 x 80 = 9280 bytes
    // allocated, and valid indexes run from 0 to 79.
    ASSERT_EQ(variableArray_create(&a, 116, 80), 0);
    EXPECT_EQ(variableArray_getArrayNum(&a), 80);
    EXPECT_EQ(variableArray_getBlockSize(&a), 116);
    EXPECT_EQ(GlobalSize(a.data), 9280u);
    BYTE item[116], back[116];
    for (int i = 0; i < 116; ++i) item[i] = (BYTE)i;
    EXPECT_EQ(variableArray_setItem(&a, 79, item), 0);
    EXPECT_EQ(variableArray_setItem(&a, 80, item), -1) << "at the capacity";
    // Setting an item does not grow the array; the caller has to expand it, which adds the step
    // again: 80 + 80 = 160.
    ASSERT_EQ(variableArray_expand(&a), 0);
    EXPECT_EQ(variableArray_getArrayNum(&a), 160);
    EXPECT_EQ(variableArray_getItem(&a, 79, back), 0);
    EXPECT_EQ(memcmp(item, back, 116), 0) << "contents kept";
    EXPECT_EQ(variableArray_getItem(&a, 159, back), 0);
    EXPECT_EQ(back[0] | back[115], 0) << "new items zeroed";
    EXPECT_EQ(variableArray_setFillData(&a, 5, 0xAB), 0);
    EXPECT_EQ(variableArray_getItem(&a, 5, back), 0);
    EXPECT_EQ(back[0] & back[115], 0xAB);
    EXPECT_EQ(variableArray_setFillData(&a, 160, 0), -1);
    // Disposing brings the capacity back to 0, and the same variable can then be created anew, as
    // happens below.
    EXPECT_EQ(variableArray_dispose(&a), 0);
    EXPECT_EQ(variableArray_getArrayNum(&a), 0);

    EXPECT_EQ(variableArray_create(&a, 0, 5), -1);
    EXPECT_EQ(variableArray_create(&a, 5, 0), -1);
    // Expanding would give 40000 + 40000 = 80000, above the 65535 that 16 bits hold. The refusal
    // leaves the array at 40000 items.
    ASSERT_EQ(variableArray_create(&a, 1, 40000), 0);
    EXPECT_EQ(variableArray_expand(&a), -1) << "the capacity is 16 bits wide";
    EXPECT_EQ(variableArray_getArrayNum(&a), 40000);
    variableArray_dispose(&a);
    EXPECT_EQ(variableArray_getArrayNum(nullptr), 0);
}

} // namespace
