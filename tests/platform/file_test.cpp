// Files, folders, names and mappings of the stand-in: share modes and
// creation dispositions as tables, short and failing writes, denied folders,
// delete rules, attributes, find patterns, the path-query size rules,
// temporary names and mapped views.
#include "mrltest.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace mrltest;

// Use it straight after the call under test, before anything else can change the last error. It
// expands to an EXPECT_EQ with a message, so more text may be added with <<. The argument is
// evaluated again for the message when the check fails, so it should have no side effects.
#define EXPECT_LAST_ERROR(expected)                                                                   \
    EXPECT_EQ(GetLastError(), (DWORD)(expected)) << "expected " << std::string(plat_ErrorName(expected)) \
                                                 << ", got " << std::string(plat_ErrorName(GetLastError()))

namespace {

constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = GENERIC_READ | GENERIC_WRITE;
// A share mode of 0 in the tables below means that the handle shares nothing; SALL is all three
// bits.
constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SD = FILE_SHARE_DELETE, SALL = SR | SW | SD;

HANDLE Open(const char16_t* path, DWORD access, DWORD share, DWORD disposition,
            DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    // No security attributes and no template file. The one test that needs a descriptor calls
    // CreateFileW itself.
    return CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}

std::string ReadAll(HANDLE h) {
    // Starting from the beginning makes the result the whole file, wherever the handle stood.
    // Afterwards the handle stands at the end, so a caller that depends on the position has to
    // seek again.
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    std::string out;
    // The loop ends with a read that succeeds with 0 bytes, which is the end of the file, or with
    // one that fails. A failing read is not reported; the result is what was read until then.
    char buf[256];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
    return out;
}

// Path queries report a short buffer by returning the size needed; the
// checker sees that as ERROR_INSUFFICIENT_BUFFER.
SizeOutcome PathOutcome(DWORD ret, DWORD units) {
    if (ret == 0) return {false, 0, GetLastError()};
    // On success the return value leaves out the terminator and is therefore below the buffer's
    // size; on a short buffer it is the size needed, terminator included. For C:\data, 7 units
    // give 8 back, which is not below 7, while 8 units give 7 back, and 7 + 1 is the 8 reported as
    // used.
    if (ret >= units) return {false, ret, ERROR_INSUFFICIENT_BUFFER};
    return {true, ret + 1, 0};
}

std::u16string Hex(unsigned n) {
    char buf[8];
    // Upper case and without leading zeros, the way GetTempFileNameW writes its number into a
    // name. The numbers used here go up to 0xFFFF, which is four digits.
    snprintf(buf, sizeof buf, "%X", n);
    return U16(buf);
}

} // namespace

class FileTest : public RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        // Nearly all the tests work below this folder. A fatal failure here keeps the body from
        // running without it.
        ASSERT_TRUE(CreateDirectoryW(u"C:\\data", nullptr));
    }
};

// ---------------------------------------------------------------- opening

TEST_F(FileTest, ShareModesBetweenTwoOpens) {
    // The rule works in both directions: what each handle may do must be within what the other one
    // shares. In the row R with SR | SW against W with SW, the first allows the second's writing,
    // but the second does not share reading with the first reader, so it is refused.
    struct Case {
        DWORD access1, share1, access2, share2;
        bool ok;
    } cases[] = {
        {R, SR, R, SR, true},             // readers sharing reading
        {R, SR, R, 0, false},             // the second does not share reading with the first
        {R, SR, W, SR | SW, false},       // the first does not share writing
        {R, SR | SW, W, SR | SW, true},   //
        {R, SR | SW, W, SW, false},       // the second must share reading with the first reader
        {W, SW, W, SW, true},             // writers sharing writing
        {W, SR | SW, R, SR, false},       // the second must share writing with the first writer
        {RW, 0, R, SALL, false},          // an exclusive first handle
        {0, 0, RW, 0, true},              // a handle without data access takes no part
        {RW, 0, 0, 0, true},              // ... on either side
        {R, SR, DELETE, SALL, false},     // delete access needs FILE_SHARE_DELETE
        {R, SR | SD, DELETE, SR, true},   //
        {DELETE, SALL, R, SR, false},     // and the first's delete access the second's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "first " << c.access1 << "/" << c.share1 << ", second "
                                        << c.access2 << "/" << c.share2);
        // OPEN_ALWAYS because the first row finds no file and has to make it, while the later rows
        // open the same one again.
        HANDLE first = Open(u"C:\\data\\shared.txt", c.access1, c.share1, OPEN_ALWAYS);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        SetLastError(kPoison);
        HANDLE second = Open(u"C:\\data\\shared.txt", c.access2, c.share2, OPEN_EXISTING);
        if (c.ok) {
            EXPECT_NE(second, INVALID_HANDLE_VALUE);
            // A successful open sets the last error too: the poison has to be replaced by
            // ERROR_SUCCESS, not left standing.
            EXPECT_LAST_ERROR(ERROR_SUCCESS);
            CloseHandle(second);
        } else {
            EXPECT_EQ(second, INVALID_HANDLE_VALUE);
            EXPECT_LAST_ERROR(ERROR_SHARING_VIOLATION);
        }
        CloseHandle(first);
        // The same request once more, now with nobody else holding the file. That it works in
        // every row shows that a refusal was due to the first handle, and that closing it removed
        // its claim.
        second = Open(u"C:\\data\\shared.txt", c.access2, c.share2, OPEN_EXISTING);
        EXPECT_NE(second, INVALID_HANDLE_VALUE) << "alone once the first is closed";
        CloseHandle(second);
    }
}

TEST_F(FileTest, CreationDispositions) {
    // Two dispositions succeed and still set an error: CREATE_ALWAYS and OPEN_ALWAYS report
    // ERROR_ALREADY_EXISTS when the file was there, which is how a caller learns of it. The
    // content afterwards tells opening from emptying: "old" was kept, "" was made or cut.
    struct Case {
        DWORD disposition;
        bool existed;
        bool ok;
        DWORD error;       // the last error, on success too
        const char* after; // the content afterwards; NULL: no file
    } cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
    };
    const char16_t* path = u"C:\\data\\disp.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << (c.existed ? ", existing" : ", missing"));
        // Clears away what the previous row left. It fails when there is no file, which does not
        // matter, because the last error is poisoned again before the open.
        DeleteFileW(path);
        if (c.existed) WriteWinFile(path, "old");
        SetLastError(kPoison);
        HANDLE h = Open(path, RW, 0, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.ok);
        EXPECT_LAST_ERROR(c.error);
        CloseHandle(h);
        EXPECT_EQ(WinFileExists(path), c.after != nullptr);
        if (c.after) {
            EXPECT_EQ(ReadWinFile(path), c.after);
        }
    }
}

TEST_F(FileTest, OpenErrors) {
    WriteWinFile(u"C:\\data\\ro.txt", "r");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\data\\ro.txt", FILE_ATTRIBUTE_READONLY));
    WriteWinFile(u"C:\\data\\hidden.txt", "h");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\data\\hidden.txt", FILE_ATTRIBUTE_HIDDEN));
    // The error tells where the path breaks off: ERROR_PATH_NOT_FOUND is for a missing folder,
    // whether the call opens or creates. Dispositions run from CREATE_NEW, 1, to
    // TRUNCATE_EXISTING, 5, so 0 and 6 are the nearest values outside.
    struct Case {
        const char* what;
        const char16_t* path;
        DWORD access, disposition, flags, error;
    } cases[] = {
        {"missing folder", u"C:\\nope\\f.txt", R, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
        {"creating in a missing folder", u"C:\\nope\\f.txt", W, CREATE_NEW, 0, ERROR_PATH_NOT_FOUND},
        {"a folder", u"C:\\data", R, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
        {"read-only for writing", u"C:\\data\\ro.txt", W, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
        {"read-only overwritten", u"C:\\data\\ro.txt", W, CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED},
        {"read-only deleted on close", u"C:\\data\\ro.txt", R, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE,
         ERROR_ACCESS_DENIED},
        // Overwriting a hidden file must name FILE_ATTRIBUTE_HIDDEN again.
        {"hidden overwritten as normal", u"C:\\data\\hidden.txt", W, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
         ERROR_ACCESS_DENIED},
        {"disposition 0", u"C:\\data\\x.txt", R, 0, 0, ERROR_INVALID_PARAMETER},
        {"disposition 6", u"C:\\data\\x.txt", R, 6, 0, ERROR_INVALID_PARAMETER},
        {"NULL name", nullptr, R, OPEN_EXISTING, 0, ERROR_INVALID_PARAMETER},
        {"network name", u"\\\\server\\share\\f.txt", R, OPEN_EXISTING, 0, ERROR_BAD_NETPATH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(kPoison);
        EXPECT_EQ(Open(c.path, c.access, 0, c.disposition, c.flags), INVALID_HANDLE_VALUE);
        EXPECT_LAST_ERROR(c.error);
    }
    // The counterpart to the table: the same two files open when the request fits their
    // attributes, so the refusals above came from the request and not from the files.
    HANDLE h = Open(u"C:\\data\\ro.txt", R, SR, OPEN_EXISTING);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << "a read-only file opens for reading";
    CloseHandle(h);
    h = Open(u"C:\\data\\hidden.txt", W, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << "overwriting with the same attributes";
    CloseHandle(h);
}

// CreateFileA reads its name in the active code page: byte 0xE9 is U+00E9
// in 1252.
TEST_F(FileTest, CreateFileAConvertsTheNameWithTheAnsiCodePage) {
    // The code page has to be set before the call, since the same byte would stand for another
    // character, or for none, in a different one.
    ASSERT_TRUE(plat_SetAnsiCodePage(1252));
    WriteWinFile(u"C:\\data\\caf\u00e9.txt", "x");
    // The file was made under its UTF-16 name and is opened by its bytes in 1252. Reading "x" back
    // shows that both names reached the same file.
    HANDLE h = CreateFileA("C:\\data\\caf\xe9.txt", R, SR, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << plat_ErrorName(GetLastError());
    EXPECT_EQ(ReadAll(h), "x");
    CloseHandle(h);
    SetLastError(kPoison);
    EXPECT_EQ(CreateFileA("C:\\data\\none.txt", R, SR, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_LAST_ERROR(ERROR_FILE_NOT_FOUND);
    SetLastError(kPoison);
    EXPECT_EQ(CreateFileA(nullptr, R, SR, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
}

TEST_F(FileTest, AttributesGivenAtCreation) {
    HANDLE h = Open(u"C:\\data\\new.txt", W, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = kPoison;
    // Read-only is checked when a file is opened. The handle that created the file already has its
    // write access and keeps it; a later open for writing is refused, as the end of this test
    // shows.
    EXPECT_TRUE(WriteFile(h, "abc", 3, &written, nullptr)) << "the creating handle still writes";
    EXPECT_EQ(written, 3u);
    CloseHandle(h);
    EXPECT_EQ(GetFileAttributesW(u"C:\\data\\new.txt"), (DWORD)(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    struct stat st;
    ASSERT_EQ(stat(HostOf(u"C:\\data\\new.txt").c_str(), &st), 0);
    // 0222 is the write bit of owner, group and others together; none of the three may be left.
    EXPECT_EQ(st.st_mode & 0222, 0u) << "READONLY is the host write permission";
    SetLastError(kPoison);
    EXPECT_EQ(Open(u"C:\\data\\new.txt", W, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_LAST_ERROR(ERROR_ACCESS_DENIED);
}

// ---------------------------------------------------------------- reading, writing, seeking

TEST_F(FileTest, ReadWriteAndSeek) {
    HANDLE h = Open(u"C:\\data\\rw.txt", RW, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = kPoison;
    ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
    EXPECT_EQ(n, 11u);
    // The text is 11 bytes long, so from position 6 there are 5 left and the read of 16 returns
    // just those. The next read finds the end, which is a success with 0 bytes and not an error.
    EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
    char buf[16] = {};
    ASSERT_TRUE(ReadFile(h, buf, 16, &n, nullptr));
    EXPECT_EQ(n, 5u) << "a read across the end gives what there is";
    EXPECT_EQ(std::string(buf, n), "world");
    n = kPoison;
    EXPECT_TRUE(ReadFile(h, buf, 16, &n, nullptr)) << "at the end: success";
    EXPECT_EQ(n, 0u) << "... with 0 bytes";

    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_CURRENT), 6u);
    SetLastError(kPoison);
    // From position 6 a move of -7 would end at -1, before the start of the file. The refusal must
    // leave the position at 6, which a move of 0 then reads back.
    EXPECT_EQ(SetFilePointer(h, -7, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_LAST_ERROR(ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 6u) << "a refused seek does not move";
    SetLastError(kPoison);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, 3), INVALID_SET_FILE_POINTER);
    EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);

    LARGE_INTEGER to, now;
    // Six back from the end of 11 bytes is position 5. SetEndOfFile cuts the file where the handle
    // stands, so exactly "hello" remains.
    to.QuadPart = -6;
    ASSERT_TRUE(SetFilePointerEx(h, to, &now, FILE_END));
    EXPECT_EQ(now.QuadPart, 5);
    ASSERT_TRUE(SetEndOfFile(h));
    DWORD high = kPoison;
    EXPECT_EQ(GetFileSize(h, &high), 5u);
    EXPECT_EQ(high, 0u);
    CloseHandle(h);
    EXPECT_EQ(ReadWinFile(u"C:\\data\\rw.txt"), "hello");

    // The access asked for at opening decides what the handle may do later. A read handle may
    // neither write nor move the end of the file, and the write handle after it may not read,
    // though the file itself would allow both.
    h = Open(u"C:\\data\\rw.txt", R, SR, OPEN_EXISTING);
    SetLastError(kPoison);
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_LAST_ERROR(ERROR_ACCESS_DENIED);
    SetLastError(kPoison);
    EXPECT_FALSE(SetEndOfFile(h));
    EXPECT_LAST_ERROR(ERROR_ACCESS_DENIED);
    CloseHandle(h);
    h = Open(u"C:\\data\\rw.txt", W, 0, OPEN_EXISTING);
    SetLastError(kPoison);
    EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
    EXPECT_LAST_ERROR(ERROR_ACCESS_DENIED);
    CloseHandle(h);
}

TEST_F(FileTest, PositionsBeyondFourGigabytes) {
    HANDLE h = Open(u"C:\\data\\big.bin", RW, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The position is made of two halves: a high part of 1 and a low part of 5 give 0x100000005.
    // On return the same variable holds the high part of the new position.
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(h, 5, &high, FILE_BEGIN), 5u);
    EXPECT_EQ(high, 1);
    ASSERT_TRUE(SetEndOfFile(h)); // a sparse file of 4 GiB + 5
    DWORD sizeHigh = kPoison;
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 5u);
    EXPECT_EQ(sizeHigh, 1u);
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 0x100000005LL);

    SetLastError(kPoison);
    // The end lies at 0x100000005, which does not fit in the 32-bit return value. Without a
    // pointer for the high part the call has to refuse rather than return a cut number.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER) << "beyond 32 bits without a high part";
    EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
    high = 0;
    SetLastError(kPoison);
    // With a high part given, the low part counts as unsigned, so this is position 4294967295 and
    // not one before the start. The value returned is the same as INVALID_SET_FILE_POINTER, so a
    // caller has to look at the last error to tell the two apart.
    EXPECT_EQ(SetFilePointer(h, (LONG)0xFFFFFFFF, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_LAST_ERROR(NO_ERROR) << "a real position of 0xFFFFFFFF is told apart by NO_ERROR";
    CloseHandle(h);
}

TEST_F(FileTest, ShortWritesAndWriteFailures) {
    HANDLE h = Open(u"C:\\data\\w.bin", W, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    plat_SetWriteFault(PLAT_WRITE_FILE, 4, 10); // at most 4 bytes a write, failing after 10 in all
    // How the limits work out: 8 asked gives 4 by the cap per write, 3 asked gives 3 and makes 7,
    // then 8 asked gives only the 3 left up to 10. After that a write with data fails with 0 bytes
    // written, while an empty one still succeeds.
    struct Step {
        DWORD ask;
        BOOL ok;
        DWORD written;
        DWORD error; // when failing
    } steps[] = {
        {8, TRUE, 4, 0},
        {3, TRUE, 3, 0},
        {8, TRUE, 3, 0}, // up to the limit
        {8, FALSE, 0, ERROR_DISK_FULL},
        {0, TRUE, 0, 0}, // an empty write takes nothing
    };
    const char* data = "0123456789abcdef";
    size_t offset = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "asking " << s.ask << " bytes at " << offset);
        DWORD written = kPoison;
        SetLastError(kPoison);
        EXPECT_EQ(WriteFile(h, data + offset, s.ask, &written, nullptr), s.ok);
        EXPECT_EQ(written, s.written);
        if (!s.ok) {
            EXPECT_LAST_ERROR(s.error);
        }
        // Going on from what was really written, not from what was asked, is how a caller has to
        // treat a short write. Joined this way, the pieces give the first ten bytes without a gap
        // or a repeat.
        offset += written;
    }
    CloseHandle(h);
    EXPECT_EQ(ReadWinFile(u"C:\\data\\w.bin"), "0123456789");
}

// ---------------------------------------------------------------- deleting

TEST_F(FileTest, DeleteOnCloseWaitsForTheLastHandle) {
    HANDLE h = Open(u"C:\\data\\doc.tmp", W, SR | SD, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    SetLastError(kPoison);
    // This reader shares reading and writing but not deleting. The first handle will delete the
    // file when it closes, so every other handle has to share that.
    EXPECT_EQ(Open(u"C:\\data\\doc.tmp", R, SR | SW, OPEN_EXISTING), INVALID_HANDLE_VALUE)
        << "later opens must share delete";
    EXPECT_LAST_ERROR(ERROR_SHARING_VIOLATION);
    HANDLE reader = Open(u"C:\\data\\doc.tmp", R, SALL, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // Closing the handle with the flag only marks the file. The name stays while the reader is
    // open, new opens are refused even with full sharing, and the last close removes the file.
    CloseHandle(h);
    EXPECT_TRUE(WinFileExists(u"C:\\data\\doc.tmp")) << "another handle is still open";
    SetLastError(kPoison);
    EXPECT_EQ(Open(u"C:\\data\\doc.tmp", R, SALL, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_LAST_ERROR(ERROR_ACCESS_DENIED) << "the delete is pending";
    CloseHandle(reader);
    EXPECT_FALSE(WinFileExists(u"C:\\data\\doc.tmp"));
}

TEST_F(FileTest, DeleteFileRules) {
    WriteWinFile(u"C:\\data\\ro.txt", "r");
    SetFileAttributesW(u"C:\\data\\ro.txt", FILE_ATTRIBUTE_READONLY);
    WriteWinFile(u"C:\\data\\open.txt", "o");
    WriteWinFile(u"C:\\data\\shared.txt", "s");
    // Two open handles for the table: this one shares all but deleting and blocks DeleteFileW, the
    // other shares deleting too and lets it through.
    HANDLE notShared = Open(u"C:\\data\\open.txt", R, SR | SW, OPEN_EXISTING);
    HANDLE shared = Open(u"C:\\data\\shared.txt", R, SALL, OPEN_EXISTING);
    struct Case {
        const char16_t* path;
        BOOL ok;
        DWORD error;
    } cases[] = {
        {u"C:\\data\\missing.txt", FALSE, ERROR_FILE_NOT_FOUND},
        {u"C:\\nope\\missing.txt", FALSE, ERROR_PATH_NOT_FOUND},
        {u"C:\\data", FALSE, ERROR_ACCESS_DENIED},
        {u"C:\\data\\ro.txt", FALSE, ERROR_ACCESS_DENIED},
        {u"C:\\data\\open.txt", FALSE, ERROR_SHARING_VIOLATION},
        {u"C:\\data\\shared.txt", TRUE, 0},
        {u"c:\\DATA\\Open.TXT", FALSE, ERROR_SHARING_VIOLATION}, // names without case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.path));
        SetLastError(kPoison);
        EXPECT_EQ(DeleteFileW(c.path), c.ok);
        if (!c.ok) {
            EXPECT_LAST_ERROR(c.error);
        }
    }
    // The name goes at once here, although a handle is open, unlike the delete on close above,
    // where it stays until the last handle is closed. The data can still be read through the
    // handle.
    EXPECT_FALSE(WinFileExists(u"C:\\data\\shared.txt"));
    EXPECT_EQ(ReadAll(shared), "s") << "the open handle still reads";
    CloseHandle(shared);
    // With this handle closed nothing stands in the way any more, and the deletion that failed
    // twice in the table succeeds.
    CloseHandle(notShared);
    EXPECT_TRUE(DeleteFileW(u"C:\\data\\open.txt"));
}

// ---------------------------------------------------------------- moving and copying

TEST_F(FileTest, MoveFile) {
    WriteWinFile(u"C:\\data\\a.txt", "A");
    WriteWinFile(u"C:\\data\\b.txt", "B");
    SetLastError(kPoison);
    // MoveFileW does not replace an existing target. After this and the two refusals that follow,
    // a.txt has to be where it was, since the rest of the test moves it.
    EXPECT_FALSE(MoveFileW(u"C:\\data\\a.txt", u"C:\\data\\b.txt"));
    EXPECT_LAST_ERROR(ERROR_ALREADY_EXISTS);
    SetLastError(kPoison);
    EXPECT_FALSE(MoveFileW(u"C:\\data\\none.txt", u"C:\\data\\c.txt"));
    EXPECT_LAST_ERROR(ERROR_FILE_NOT_FOUND);
    SetLastError(kPoison);
    EXPECT_FALSE(MoveFileW(u"C:\\data\\a.txt", u"C:\\nope\\a.txt"));
    EXPECT_LAST_ERROR(ERROR_PATH_NOT_FOUND);

    // Replacing is allowed by the flag but not by this handle, which shares only reading. Moving
    // takes the file away from its name, so it needs the holder to share deleting.
    HANDLE h = Open(u"C:\\data\\a.txt", R, SR, OPEN_EXISTING);
    SetLastError(kPoison);
    EXPECT_FALSE(MoveFileExW(u"C:\\data\\a.txt", u"C:\\data\\b.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_LAST_ERROR(ERROR_SHARING_VIOLATION) << "an open handle that does not share delete";
    CloseHandle(h);
    EXPECT_TRUE(MoveFileExW(u"C:\\data\\a.txt", u"C:\\data\\b.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadWinFile(u"C:\\data\\b.txt"), "A");
    EXPECT_FALSE(WinFileExists(u"C:\\data\\a.txt"));

    // Names are compared without case, so the target exists already, but it is the source itself.
    // The move has to see that and not answer ERROR_ALREADY_EXISTS.
    EXPECT_TRUE(MoveFileW(u"C:\\data\\b.txt", u"C:\\data\\B.TXT")) << "a change of case only";
    WIN32_FIND_DATAW fd;
    // The search uses the old spelling on purpose: it matches either way, and the name it returns
    // is the one kept in the folder, which shows the change.
    HANDLE f = FindFirstFileW(u"C:\\data\\b.txt", &fd);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(fd.cFileName), u"B.TXT");
    FindClose(f);

    ASSERT_TRUE(CreateDirectoryW(u"C:\\data\\dir", nullptr));
    WriteWinFile(u"C:\\data\\dir\\in.txt", "in");
    EXPECT_TRUE(MoveFileW(u"C:\\data\\dir", u"C:\\moved")) << "folders move too";
    EXPECT_EQ(ReadWinFile(u"C:\\moved\\in.txt"), "in");
}

TEST_F(FileTest, MoveAcrossFileSystemsNeedsCopyAllowed) {
    struct stat rootSt, shmSt;
    // The test needs a target on a different file system than the test root. Two equal device
    // numbers mean that a plain rename would do, so there would be nothing to test.
    if (stat("/dev/shm", &shmSt) != 0 || stat(Root().c_str(), &rootSt) != 0 || shmSt.st_dev == rootSt.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    std::string target = "/dev/shm/mrl-move-" + std::to_string(getpid());
    std::u16string winTarget = u"\\\\?\\unix" + U16(target);
    for (auto& c : winTarget)
        if (c == u'/') c = u'\\';
    WriteWinFile(u"C:\\data\\m.txt", "moving");
    SetLastError(kPoison);
    EXPECT_FALSE(MoveFileExW(u"C:\\data\\m.txt", winTarget.c_str(), 0));
    EXPECT_LAST_ERROR(ERROR_NOT_SAME_DEVICE);
    // With the flag the move is done as a copy followed by the deletion of the source, so both the
    // missing source and the content of the target are checked.
    EXPECT_TRUE(MoveFileExW(u"C:\\data\\m.txt", winTarget.c_str(), MOVEFILE_COPY_ALLOWED));
    EXPECT_FALSE(WinFileExists(u"C:\\data\\m.txt"));
    EXPECT_EQ(ReadWinFile(winTarget.c_str()), "moving");
    // The file lies outside the test root, so it has to be removed by hand. The process number in
    // its name keeps runs at the same time apart.
    unlink(target.c_str());
}

TEST_F(FileTest, CopyFile) {
    WriteWinFile(u"C:\\data\\src.txt", "source");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\data\\src.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    WriteWinFile(u"C:\\data\\dst.txt", "old");
    SetLastError(kPoison);
    // TRUE as the last argument refuses an existing target, and the old content must be untouched.
    // FALSE in the next copy overwrites it.
    EXPECT_FALSE(CopyFileW(u"C:\\data\\src.txt", u"C:\\data\\dst.txt", TRUE));
    EXPECT_LAST_ERROR(ERROR_FILE_EXISTS);
    EXPECT_EQ(ReadWinFile(u"C:\\data\\dst.txt"), "old");
    EXPECT_TRUE(CopyFileW(u"C:\\data\\src.txt", u"C:\\data\\dst.txt", FALSE));
    EXPECT_EQ(ReadWinFile(u"C:\\data\\dst.txt"), "source");
    EXPECT_EQ(GetFileAttributesW(u"C:\\data\\dst.txt"), (DWORD)(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE))
        << "the copy takes the attributes";
    SetLastError(kPoison);
    // The same copy that just worked fails now, because the first one gave the target the source's
    // read-only attribute.
    EXPECT_FALSE(CopyFileW(u"C:\\data\\src.txt", u"C:\\data\\dst.txt", FALSE));
    EXPECT_LAST_ERROR(ERROR_ACCESS_DENIED) << "the target is read-only now";
    SetLastError(kPoison);
    EXPECT_FALSE(CopyFileW(u"C:\\data\\none.txt", u"C:\\data\\x.txt", FALSE));
    EXPECT_LAST_ERROR(ERROR_FILE_NOT_FOUND);
    WriteWinFile(u"C:\\data\\self.txt", "self");
    SetLastError(kPoison);
    // The two spellings name one file. The copy has to notice this before it empties the target,
    // or the content would be lost; the check after it proves that it is still there.
    EXPECT_FALSE(CopyFileW(u"C:\\data\\self.txt", u"C:\\DATA\\SELF.TXT", FALSE));
    EXPECT_LAST_ERROR(ERROR_SHARING_VIOLATION) << "onto itself";
    EXPECT_EQ(ReadWinFile(u"C:\\data\\self.txt"), "self");
}

// ---------------------------------------------------------------- attributes

TEST_F(FileTest, AttributesKeptAndReadBack) {
    WriteWinFile(u"C:\\data\\f.txt", "f");
    SetLastError(kPoison);
    EXPECT_EQ(GetFileAttributesW(u"C:\\data\\f.txt"), (DWORD)FILE_ATTRIBUTE_NORMAL) << "nothing else: NORMAL";
    EXPECT_EQ(GetFileAttributesW(u"C:\\data"), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
    // Each call replaces the whole set and adds nothing to the old one. The row that sets only
    // FILE_ATTRIBUTE_DIRECTORY shows it: that bit is dropped, the read-only and hidden bits of the
    // row before are gone as well, and NORMAL is left.
    struct Case {
        DWORD set, get;
    } cases[] = {
        {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
        {FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY, FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY},
        {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
        {FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_NORMAL}, // not a bit one can set on a file
        {FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "set " << c.set);
        SetLastError(kPoison);
        EXPECT_TRUE(SetFileAttributesW(u"C:\\data\\f.txt", c.set));
        EXPECT_EQ(GetFileAttributesW(u"C:\\data\\f.txt"), c.get);
    }
    ASSERT_TRUE(SetFileAttributesW(u"C:\\data\\f.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    char value[16] = {};
    // Hidden is 2 and system is 4, together 6, written as eight digits. The attribute is stored
    // without a terminator, so its size is exactly 8; the zeroed buffer supplies the end that the
    // string comparison needs.
    EXPECT_EQ(getxattr(HostOf(u"C:\\data\\f.txt").c_str(), "user.mrl.attributes", value, sizeof value), 8);
    EXPECT_STREQ(value, "00000006") << "kept beside the file as hexadecimal";

    // For a folder the directory bit is always reported, though it is not among the bits set.
    // Read-only on a folder does not protect its contents, so the file created below has to
    // succeed.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\data", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributesW(u"C:\\data"),
              (DWORD)(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    HANDLE h = Open(u"C:\\data\\new.txt", W, 0, CREATE_NEW);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << "a read-only folder still takes new files";
    CloseHandle(h);

    struct Missing {
        const char16_t* path;
        DWORD error;
    } missing[] = {{u"C:\\data\\none", ERROR_FILE_NOT_FOUND}, {u"C:\\none\\none", ERROR_PATH_NOT_FOUND}};
    // Setting tells a missing file from a missing folder in the same way as getting does.
    for (const Missing& m : missing) {
        SetLastError(kPoison);
        EXPECT_EQ(GetFileAttributesW(m.path), INVALID_FILE_ATTRIBUTES);
        EXPECT_LAST_ERROR(m.error);
        SetLastError(kPoison);
        EXPECT_FALSE(SetFileAttributesW(m.path, FILE_ATTRIBUTE_HIDDEN));
        EXPECT_LAST_ERROR(m.error);
    }
}

TEST_F(FileTest, AttributesWithoutExtendedAttributesStayInTheProcess) {
    // The host takes no user extended attribute on a pipe: the bits are kept by the process.
    std::string fifo = HostOf(u"C:\\data\\pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    // This checks the assumption behind the test: if the host stored the attribute on a pipe, the
    // calls below would never need the bits kept by the process.
    ASSERT_NE(setxattr(fifo.c_str(), "user.mrl.attributes", "00000002", 8, 0), 0) << "the host took it after all";
    SetLastError(kPoison);
    EXPECT_TRUE(SetFileAttributesW(u"C:\\data\\pipe", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    EXPECT_EQ(GetFileAttributesW(u"C:\\data\\pipe"), (DWORD)(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    // Setting NORMAL has to clear the bits held in the process as well, or the old ones would show
    // again in the next query.
    EXPECT_TRUE(SetFileAttributesW(u"C:\\data\\pipe", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(u"C:\\data\\pipe"), (DWORD)FILE_ATTRIBUTE_NORMAL);
}

// ---------------------------------------------------------------- denied folders

TEST_F(FileTest, DeniedFolderRefusesCreatingAndWriting) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\locked", nullptr));
    WriteWinFile(u"C:\\locked\\old.txt", "old");
    WriteWinFile(u"C:\\data\\src.txt", "src");
    // The denial comes after the folder and its file were made, since it would refuse those calls
    // too. The error given here is the one that every refused call has to report.
    plat_DenyPath(u"C:\\locked", ERROR_WRITE_PROTECT);
    // Each row changes something in the folder or below it by another route, and all must meet the
    // same denial. The handles are closed if a call succeeds after all, so one failing row does
    // not disturb the next with an open file.
    struct Case {
        const char* what;
        std::function<bool()> call; // true when the call succeeded
    } cases[] = {
        {"create", [] {
             HANDLE h = Open(u"C:\\locked\\new.txt", W, 0, CREATE_NEW);
             if (h == INVALID_HANDLE_VALUE) return false;
             CloseHandle(h);
             return true;
         }},
        {"open for writing", [] {
             HANDLE h = Open(u"C:\\locked\\old.txt", W, 0, OPEN_EXISTING);
             if (h == INVALID_HANDLE_VALUE) return false;
             CloseHandle(h);
             return true;
         }},
        {"folder below", [] { return CreateDirectoryW(u"C:\\locked\\sub", nullptr) != FALSE; }},
        {"delete", [] { return DeleteFileW(u"C:\\locked\\old.txt") != FALSE; }},
        {"copy into", [] { return CopyFileW(u"C:\\data\\src.txt", u"C:\\locked\\c.txt", FALSE) != FALSE; }},
        {"move into", [] { return MoveFileW(u"C:\\data\\src.txt", u"C:\\locked\\m.txt") != FALSE; }},
        {"temporary name", [] {
             WCHAR name[MAX_PATH];
             return GetTempFileNameW(u"C:\\locked", u"tst", 0, name) != 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(kPoison);
        EXPECT_FALSE(c.call());
        EXPECT_LAST_ERROR(ERROR_WRITE_PROTECT);
    }
    HANDLE h = Open(u"C:\\locked\\old.txt", R, SR, OPEN_EXISTING);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << "reading is still allowed";
    EXPECT_EQ(ReadAll(h), "old");
    CloseHandle(h);
}

// ---------------------------------------------------------------- folders

TEST_F(FileTest, CreateAndRemoveDirectory) {
    WriteWinFile(u"C:\\data\\file.txt", "f");
    ASSERT_TRUE(CreateDirectoryW(u"C:\\data\\full", nullptr));
    WriteWinFile(u"C:\\data\\full\\x.txt", "x");
    // A folder that is not there is ERROR_FILE_NOT_FOUND when only the last part is missing, and
    // ERROR_PATH_NOT_FOUND when its parent is missing too. Creating refuses any existing name, be
    // it a file or a folder, with the same error.
    struct Case {
        const char* what;
        bool create; // else remove
        const char16_t* path;
        DWORD error;
    } cases[] = {
        {"existing folder", true, u"C:\\data", ERROR_ALREADY_EXISTS},
        {"existing file", true, u"C:\\data\\file.txt", ERROR_ALREADY_EXISTS},
        {"missing parent", true, u"C:\\nope\\sub", ERROR_PATH_NOT_FOUND},
        {"not empty", false, u"C:\\data\\full", ERROR_DIR_NOT_EMPTY},
        {"missing", false, u"C:\\data\\none", ERROR_FILE_NOT_FOUND},
        {"missing parent", false, u"C:\\nope\\sub", ERROR_PATH_NOT_FOUND},
        {"a file", false, u"C:\\data\\file.txt", ERROR_DIRECTORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.create ? "create " : "remove ") << c.what);
        SetLastError(kPoison);
        EXPECT_FALSE(c.create ? CreateDirectoryW(c.path, nullptr) : RemoveDirectoryW(c.path));
        EXPECT_LAST_ERROR(c.error);
    }
    // Made with forward slashes and in lower case, queried in upper case and removed in mixed
    // case: all three spellings have to reach the same folder.
    EXPECT_TRUE(CreateDirectoryW(u"c:/data/new", nullptr));
    EXPECT_EQ(GetFileAttributesW(u"C:\\DATA\\NEW"), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(RemoveDirectoryW(u"C:\\data\\New"));
    EXPECT_EQ(GetFileAttributesW(u"C:\\data\\new"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileTest, CurrentDirectory) {
    WriteWinFile(u"C:\\data\\file.txt", "f");
    struct Case {
        const char16_t* path;
        DWORD error;
    } cases[] = {
        {u"C:\\data\\none", ERROR_FILE_NOT_FOUND},
        {u"C:\\nope\\none", ERROR_PATH_NOT_FOUND},
        {u"C:\\data\\file.txt", ERROR_DIRECTORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.path));
        SetLastError(kPoison);
        EXPECT_FALSE(SetCurrentDirectoryW(c.path));
        EXPECT_LAST_ERROR(c.error);
    }
    // The separator at the end is not kept: the query returns C:\data, whose 7 units leave out the
    // terminator.
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\data\\"));
    WCHAR buf[MAX_PATH];
    EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, buf), 7u);
    EXPECT_EQ(std::u16string(buf), u"C:\\data");
    HANDLE h = Open(u"rel.txt", W, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(WinFileExists(u"C:\\data\\rel.txt")) << "relative names start at the current directory";
}

// ---------------------------------------------------------------- finding files

TEST_F(FileTest, FindFirstFilePatterns) {
    WriteWinFile(u"C:\\data\\a.txt", "12345");
    WriteWinFile(u"C:\\data\\B.TXT", "");
    WriteWinFile(u"C:\\data\\c.doc", "");
    WriteWinFile(u"C:\\data\\noext", "");
    ASSERT_TRUE(CreateDirectoryW(u"C:\\data\\sub", nullptr));
    struct Case {
        const char16_t* pattern;
        const char* names; // in order, separated by '|'; NULL: the error
        DWORD error;
    } cases[] = {
        {u"C:\\data\\*", ".|..|a.txt|B.TXT|c.doc|noext|sub", 0},
        {u"C:\\data\\*.*", ".|..|a.txt|B.TXT|c.doc|noext|sub", 0}, // every name, with an extension or not
        {u"C:\\data\\*.txt", "a.txt|B.TXT", 0},
        {u"c:\\DATA\\?.TXT", "a.txt|B.TXT", 0},
        {u"C:\\data\\??.txt", nullptr, ERROR_FILE_NOT_FOUND},
        {u"C:\\data\\noext.*", "noext", 0},
        {u"C:\\data\\*o*", "c.doc|noext", 0},
        {u"C:\\data\\SUB", "sub", 0},
        {u"C:\\data", "data", 0},
        {u"C:/data/c.doc", "c.doc", 0},
        {u"C:\\data\\*.xyz", nullptr, ERROR_FILE_NOT_FOUND},
        {u"C:\\data\\", nullptr, ERROR_FILE_NOT_FOUND}, // no pattern after the separator
        {u"C:\\nope\\*", nullptr, ERROR_PATH_NOT_FOUND},
        {u"C:\\data\\a.txt\\*", nullptr, ERROR_PATH_NOT_FOUND},
        {u"C:\\*", "data|Documents and Settings|Program Files|WINDOWS", 0}, // a drive's root lists no "." or ".."
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.pattern));
        WIN32_FIND_DATAW fd;
        // A filled structure shows up a call that reports success without writing the name, as
        // zeroes would read like an empty one.
        memset(&fd, 0xBE, sizeof fd);
        SetLastError(kPoison);
        HANDLE h = FindFirstFileW(c.pattern, &fd);
        if (!c.names) {
            EXPECT_EQ(h, INVALID_HANDLE_VALUE);
            EXPECT_LAST_ERROR(c.error);
            continue;
        }
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << plat_ErrorName(GetLastError());
        std::string got = Utf8(fd.cFileName);
        while (FindNextFileW(h, &fd)) got += "|" + Utf8(fd.cFileName);
        // Running out of names is reported as a failure of its own kind. It is checked before
        // FindClose, which could change the last error.
        EXPECT_LAST_ERROR(ERROR_NO_MORE_FILES);
        EXPECT_EQ(got, c.names);
        EXPECT_TRUE(FindClose(h));
    }
}

TEST_F(FileTest, FindDataAndHandles) {
    WriteWinFile(u"C:\\data\\a.txt", "12345");
    SetFileAttributesW(u"C:\\data\\a.txt", FILE_ATTRIBUTE_HIDDEN);
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(u"C:\\data\\a.*", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(fd.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(fd.nFileSizeLow, 5u);
    EXPECT_EQ(fd.nFileSizeHigh, 0u);
    EXPECT_EQ(fd.cAlternateFileName[0], 0) << "no 8.3 names";
    EXPECT_NE(fd.ftLastWriteTime.dwHighDateTime, 0u);
    // A second search while the first is still open: it reuses the structure, so all checks on
    // a.txt have to come before it. Each search keeps its own handle and place.
    HANDLE dots = FindFirstFileW(u"C:\\data\\*", &fd);
    ASSERT_NE(dots, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(fd.cFileName), u".");
    EXPECT_EQ(fd.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_DIRECTORY);

    HANDLE file = Open(u"C:\\data\\a.txt", R, SR, OPEN_EXISTING);
    SetLastError(kPoison);
    // The refused call must not close the file, and the CloseHandle further down succeeds only if
    // the handle is still open. The rule is one-sided: FindClose takes only searches, while
    // CloseHandle ends a search too.
    EXPECT_FALSE(FindClose(file)) << "FindClose takes find handles only";
    EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);
    SetLastError(kPoison);
    EXPECT_FALSE(FindNextFileW(file, &fd));
    EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_TRUE(FindClose(h));
    SetLastError(kPoison);
    EXPECT_FALSE(FindClose(h));
    EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(dots)) << "CloseHandle closes every kind";
    SetLastError(kPoison);
    EXPECT_EQ(FindFirstFileW(u"C:\\data\\*", nullptr), INVALID_HANDLE_VALUE);
    EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
}

// ---------------------------------------------------------------- handles

TEST_F(FileTest, BadHandlesAreRefused) {
    HANDLE closed = Open(u"C:\\data\\c.txt", RW, 0, CREATE_NEW);
    ASSERT_NE(closed, INVALID_HANDLE_VALUE);
    // The search and the memory block below are made after this close. If either were given the
    // same handle value again, the "closed" row would name a live object and its CloseHandle would
    // succeed.
    CloseHandle(closed);
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(u"C:\\data\\*", &fd);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 8);
    struct Case {
        const char* what;
        HANDLE h;
    } cases[] = {
        {"NULL", nullptr},
        {"INVALID_HANDLE_VALUE", INVALID_HANDLE_VALUE},
        {"closed", closed},
        {"a find handle", find},
        {"a memory handle", memory},
        {"never handed out", reinterpret_cast<HANDLE>(0x7FFF0000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char buf[4];
        // The count must come back as 0 from the refused read, so that a caller who looks only at
        // the count does not use bytes that were never read.
        DWORD n = kPoison;
        SetLastError(kPoison);
        EXPECT_FALSE(ReadFile(c.h, buf, 4, &n, nullptr));
        EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);
        EXPECT_EQ(n, 0u);
        SetLastError(kPoison);
        EXPECT_FALSE(WriteFile(c.h, buf, 4, &n, nullptr));
        EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);
        SetLastError(kPoison);
        EXPECT_EQ(SetFilePointer(c.h, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
        EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);
        SetLastError(kPoison);
        EXPECT_EQ(GetFileSize(c.h, nullptr), INVALID_FILE_SIZE);
        EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);
        SetLastError(kPoison);
        EXPECT_EQ(CreateFileMappingW(c.h, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
        EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);
        // The search is left out because CloseHandle would really close it, and FindClose after
        // the loop would then fail. The memory handle stays in: CloseHandle must refuse it, and
        // GlobalFree releases it at the end.
        if (c.h != find) {
            SetLastError(kPoison);
            EXPECT_FALSE(CloseHandle(c.h));
            EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);
        }
    }
    FindClose(find);
    GlobalFree(memory);
}

TEST_F(FileTest, FileTimes) {
    time_t before = time(nullptr);
    HANDLE h = Open(u"C:\\data\\t.txt", W, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME created, accessed, written;
    ASSERT_TRUE(GetFileTime(h, &created, &accessed, &written));
    EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &written)) << "each time is optional";
    CloseHandle(h);
    // A FILETIME counts steps of 100 ns from 1601 in two 32-bit halves. Joined and divided by
    // 10000000 it gives seconds, and taking off the 11644473600 seconds between 1601 and 1970
    // makes it comparable with time().
    auto seconds = [](const FILETIME& ft) {
        ULONGLONG t = ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
        return (long long)(t / 10000000ULL) - 11644473600LL; // 1601 to the host's epoch
    };
    // One second is allowed on either side, since both clocks are cut to whole seconds and need
    // not be read from the same source.
    EXPECT_GE(seconds(written), (long long)before - 1);
    EXPECT_LE(seconds(written), (long long)time(nullptr) + 1);
    EXPECT_LE(seconds(created), seconds(written));
}

// ---------------------------------------------------------------- path queries

TEST_F(FileTest, PathQueriesFollowTheSizeRules) {
    WriteWinFile(u"C:\\data\\Exists.txt", "e");
    // The relative name in the table resolves against this folder. Its part sub does not exist, so
    // sub\..\f.txt has to be worked out from the text alone.
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\data"));
    // The functions do not agree on the order of buffer and size, so each lambda brings its call
    // into the same form. The expected text leaves out the terminator.
    struct Case {
        const char* what;
        std::function<DWORD(WCHAR*, DWORD)> call;
        const char16_t* expected;
    } cases[] = {
        {"GetTempPathW", [](WCHAR* b, DWORD n) { return GetTempPathW(n, b); }, u"C:\\WINDOWS\\Temp\\"},
        {"GetWindowsDirectoryW", [](WCHAR* b, DWORD n) { return GetWindowsDirectoryW(b, n); }, u"C:\\WINDOWS"},
        {"GetSystemDirectoryW", [](WCHAR* b, DWORD n) { return GetSystemDirectoryW(b, n); },
         u"C:\\WINDOWS\\system32"},
        {"GetCurrentDirectoryW", [](WCHAR* b, DWORD n) { return GetCurrentDirectoryW(n, b); }, u"C:\\data"},
        {"GetFullPathNameW", [](WCHAR* b, DWORD n) { return GetFullPathNameW(u"sub\\..\\f.txt", n, b, nullptr); },
         u"C:\\data\\f.txt"},
        {"GetFullPathNameW, trailing separator",
         [](WCHAR* b, DWORD n) { return GetFullPathNameW(u"C:/a/./b/", n, b, nullptr); }, u"C:\\a\\b\\"},
        {"GetShortPathNameW", [](WCHAR* b, DWORD n) { return GetShortPathNameW(u"C:\\data\\Exists.txt", b, n); },
         u"C:\\data\\Exists.txt"},
        {"GetLongPathNameW", [](WCHAR* b, DWORD n) { return GetLongPathNameW(u"c:/DATA/exists.TXT", b, n); },
         u"c:/DATA/exists.TXT"}, // as given: there are no short names to expand
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string expected(c.expected);
        // The size needed counts the terminator: C:\data has 7 characters, so the checker is told
        // 8 units of 2 bytes and has to give back 16 bytes. PathOutcome turns each return value
        // into the form the checker takes.
        std::vector<BYTE> bytes = CheckSizeQuery(
            [&](void* buf, DWORD units) { return PathOutcome(c.call(static_cast<WCHAR*>(buf), units), units); },
            (DWORD)expected.size() + 1, sizeof(WCHAR), ERROR_INSUFFICIENT_BUFFER);
        ASSERT_EQ(bytes.size(), (expected.size() + 1) * sizeof(WCHAR));
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(bytes.data())), expected);
    }
}

TEST_F(FileTest, PathQueryDetails) {
    WCHAR buf[MAX_PATH];
    LPWSTR part = reinterpret_cast<LPWSTR>(1);
    EXPECT_EQ(GetFullPathNameW(u"C:\\a\\b.txt", MAX_PATH, buf, &part), 10u);
    EXPECT_EQ(part, buf + 5) << "the file part points into the buffer";
    part = reinterpret_cast<LPWSTR>(1);
    EXPECT_EQ(GetFullPathNameW(u"C:\\a\\", MAX_PATH, buf, &part), 5u);
    EXPECT_EQ(part, nullptr) << "a trailing separator has no file part";
    struct Missing {
        const char16_t* path;
        DWORD error;
    } missing[] = {{u"C:\\data\\none.txt", ERROR_FILE_NOT_FOUND}, {u"C:\\nope\\none.txt", ERROR_PATH_NOT_FOUND}};
    for (const Missing& m : missing) {
        SCOPED_TRACE(Utf8(m.path));
        SetLastError(kPoison);
        EXPECT_EQ(GetShortPathNameW(m.path, buf, MAX_PATH), 0u) << "the file must exist";
        EXPECT_LAST_ERROR(m.error);
        SetLastError(kPoison);
        EXPECT_EQ(GetLongPathNameW(m.path, buf, MAX_PATH), 0u);
        EXPECT_LAST_ERROR(m.error);
    }
}

// ---------------------------------------------------------------- temporary names

TEST_F(FileTest, TempFileNames) {
    WCHAR name[MAX_PATH];
    SetLastError(kPoison);
    UINT n = GetTempFileNameW(u"C:\\WINDOWS\\Temp", u"VQPX", 0, name);
    ASSERT_NE(n, 0u) << plat_ErrorName(GetLastError());
    // The number is written into the name as up to four hexadecimal digits, so it has to fit in 16
    // bits. The prefix was given with four characters, of which the name takes three.
    ASSERT_LE(n, 0xFFFFu);
    EXPECT_EQ(std::u16string(name), u"C:\\WINDOWS\\Temp\\VQP" + Hex(n) + u".TMP") << "three prefix characters";
    EXPECT_TRUE(WinFileExists(name));
    EXPECT_EQ(ReadWinFile(name), "") << "created empty";

    // The next two numbers are taken (in lower case): the search goes past them.
    auto after = [](UINT number, UINT k) { return (number - 1 + k) % 0xFFFF + 1; };
    for (UINT k : {1u, 2u}) {
        std::u16string taken = u"C:\\WINDOWS\\Temp\\vqp" + Hex(after(n, k)) + u".tmp";
        // Only the letters A to F are turned, which covers the digits of the number. It also
        // changes the C of the drive and the D in WINDOWS, but the path still leads to the same
        // folder because names have no case.
        for (auto& c : taken) c = (c >= u'A' && c <= u'F') ? (char16_t)(c + 0x20) : c;
        WriteWinFile(taken.c_str(), "taken");
    }
    UINT m = GetTempFileNameW(u"C:\\WINDOWS\\Temp\\", u"VQP", 0, name);
    // The search goes on from the last number: with n + 1 and n + 2 taken, the third one after n
    // is the first that is free. Finding them taken needs a comparison without case, since they
    // were written in lower case.
    EXPECT_EQ(m, after(n, 3));
    EXPECT_EQ(std::u16string(name), u"C:\\WINDOWS\\Temp\\VQP" + Hex(m) + u".TMP") << "one separator";

    SetLastError(kPoison);
    // With a number given, the function only builds the name. 0x1234A comes back whole, while the
    // name holds 0x1234A & 0xFFFF, which is 234A.
    EXPECT_EQ(GetTempFileNameW(u"C:\\data", u"ab", 0x1234A, name), 0x1234Au) << "a given number comes back";
    EXPECT_EQ(std::u16string(name), u"C:\\data\\ab234A.TMP") << "its low 16 bits in the name";
    EXPECT_FALSE(WinFileExists(name)) << "and no file is made";

    WriteWinFile(u"C:\\data\\file.txt", "f");
    struct Case {
        const char16_t* folder;
        DWORD error;
    } cases[] = {
        {u"C:\\nope", ERROR_DIRECTORY},
        {u"C:\\data\\file.txt", ERROR_DIRECTORY},
        {nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.folder));
        SetLastError(kPoison);
        EXPECT_EQ(GetTempFileNameW(c.folder, u"tmp", 0, name), 0u);
        EXPECT_LAST_ERROR(c.error);
    }
}

TEST_F(FileTest, TempFileNameFailsAfterAFullRound) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\full", nullptr));
    std::string host = HostOf(u"C:\\full");
    // Every number the function could choose gets its file, so that its search has to come round
    // to the start and give up rather than go on for ever. The files are made directly on the
    // host.
    for (unsigned i = 1; i <= 0xFFFF; ++i) {
        char name[32];
        snprintf(name, sizeof name, "/X%X.TMP", i);
        int fd = open((host + name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // Closed inside the loop, or the process would run out of descriptors long before 65535
        // files.
        close(fd);
    }
    WCHAR name[MAX_PATH];
    SetLastError(kPoison);
    EXPECT_EQ(GetTempFileNameW(u"C:\\full", u"X", 0, name), 0u);
    EXPECT_LAST_ERROR(ERROR_FILE_EXISTS);
}

// ---------------------------------------------------------------- mappings

TEST_F(FileTest, ReadOnlyViewOutlivesItsHandles) {
    // 10000 bytes reach past two pages of 4096, and the last byte differs from the rest, so a view
    // that stops early or shows the wrong end fails the comparison.
    std::string content(10000, 'q');
    content[9999] = 'z';
    WriteWinFile(u"C:\\data\\m.bin", content);
    HANDLE file = Open(u"C:\\data\\m.bin", R, SR, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetLastError(kPoison);
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr) << plat_ErrorName(GetLastError());
    SetLastError(kPoison);
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr) << "a read-only mapping";
    EXPECT_LAST_ERROR(ERROR_ACCESS_DENIED);
    const char* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    // The view alone has to keep the content reachable once the mapping and the file are closed,
    // in this order. Only UnmapViewOfFile lets it go, and the deletion at the end works because of
    // that.
    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(std::string(view, 10000), content) << "the view is valid after its handles are closed";

    SetLastError(kPoison);
    // Only the address that MapViewOfFile returned ends a view. One byte further on is refused and
    // leaves the view in place, and a second unmap of the right address is refused as well.
    EXPECT_FALSE(UnmapViewOfFile(view + 1));
    EXPECT_LAST_ERROR(ERROR_INVALID_ADDRESS);
    EXPECT_TRUE(UnmapViewOfFile(view));
    SetLastError(kPoison);
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_LAST_ERROR(ERROR_INVALID_ADDRESS);
    EXPECT_TRUE(DeleteFileW(u"C:\\data\\m.bin")) << "unmapping let the file go";
}

TEST_F(FileTest, ReadWriteViewAndMappingErrors) {
    WriteWinFile(u"C:\\data\\m.bin", "abcdef");
    WriteWinFile(u"C:\\data\\empty.bin", "");
    HANDLE file = Open(u"C:\\data\\m.bin", RW, 0, OPEN_EXISTING);
    HANDLE reader = Open(u"C:\\data\\empty.bin", R, SR, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // A size of 0 means the size of the file, which an empty file cannot supply. A read-only
    // mapping cannot lengthen its file, so 100 bytes over a file of 6 are refused. A mapping that
    // writes needs a file handle that may write.
    struct Case {
        const char* what;
        HANDLE file;
        DWORD protect, sizeLow, error;
    } cases[] = {
        {"an empty file, size 0", reader, PAGE_READONLY, 0, ERROR_FILE_INVALID},
        {"read-write on a read handle", reader, PAGE_READWRITE, 16, ERROR_ACCESS_DENIED},
        {"read-only beyond the file", file, PAGE_READONLY, 100, ERROR_NOT_ENOUGH_MEMORY},
        {"no access", file, 0x01, 0, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(kPoison);
        EXPECT_EQ(CreateFileMappingW(c.file, nullptr, c.protect, 0, c.sizeLow, nullptr), nullptr);
        EXPECT_LAST_ERROR(c.error);
    }

    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    SetLastError(kPoison);
    // The mapping covers the 6 bytes of the file, so 7 is the smallest size that is too large.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 7), nullptr) << "larger than the mapping";
    EXPECT_LAST_ERROR(ERROR_ACCESS_DENIED);
    SetLastError(kPoison);
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 4096, 0), nullptr) << "views start at the beginning";
    EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
    SetLastError(kPoison);
    EXPECT_EQ(MapViewOfFile(file, FILE_MAP_READ, 0, 0, 0), nullptr) << "a file handle is not a mapping";
    EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);

    char* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    view[0] = 'X';
    // The position is set first because SetEndOfFile cuts where the handle stands. At 2 it would
    // take away bytes that the view still shows, so it has to fail for as long as the view exists.
    SetFilePointer(file, 2, nullptr, FILE_BEGIN);
    SetLastError(kPoison);
    EXPECT_FALSE(SetEndOfFile(file)) << "a mapped file may not be cut";
    EXPECT_LAST_ERROR(ERROR_USER_MAPPED_FILE);
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_EQ(ReadAll(file), "Xbcdef") << "the view wrote through to the file";
    CloseHandle(mapping);
    // ReadAll left the handle at the end of the file, so without this seek SetEndOfFile would cut
    // nothing.
    SetFilePointer(file, 2, nullptr, FILE_BEGIN);
    EXPECT_TRUE(SetEndOfFile(file)) << "unmapped, it may";

    // The file is 2 bytes long after the cut. Creating the mapping lengthens it to 8192 at once,
    // before any view exists.
    HANDLE grow = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 8192, nullptr);
    ASSERT_NE(grow, nullptr);
    EXPECT_EQ(GetFileSize(file, nullptr), 8192u) << "a larger read-write mapping lengthens the file";
    CloseHandle(grow);
    CloseHandle(file);
    CloseHandle(reader);
}

TEST_F(FileTest, AnOwnerOnlyDescriptorMakesAFileOfTheOwnerOnly) {
    struct Case {
        const char16_t* sddl;
        BOOL made;
        mode_t others; // permission bits of group and others on a new file
    };
    // The mask can be read only by setting it, so it is set to some value and put back on the next
    // line. It belongs to the whole process, and the expected permissions below are worked out
    // from it.
    const mode_t umaskNow = umask(022);
    umask(umaskNow);
    // Only a protected list that names nobody but the owner closes the file to others. Without the
    // P, or with WD, which is everyone, the usual permissions stay: 0066 less the mask, so 0044
    // with a mask of 022. The last two rows are refused, one for an entry that is a field short
    // and one for having no D: part.
    const Case cases[] = {
        {u"D:P(A;;FA;;;OW)", TRUE, 0},
        {u"D:PAI(A;;FA;;;OW)(A;;FR;;;CO)", TRUE, 0},
        {u"D:(A;;FA;;;OW)", TRUE, static_cast<mode_t>(0066 & ~umaskNow)},
        {u"D:P(A;;FA;;;WD)", TRUE, static_cast<mode_t>(0066 & ~umaskNow)},
        {u"D:P(A;;FA;;OW)", FALSE, 0},
        {u"O:BA", FALSE, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        PSECURITY_DESCRIPTOR sd = nullptr;
        SetLastError(kPoison);
        BOOL made = ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl, SDDL_REVISION_1, &sd, nullptr);
        EXPECT_EQ(made, c.made) << std::string(c.sddl, c.sddl + 6);
        if (!made) {
            EXPECT_ERROR(ERROR_INVALID_PARAMETER);
            continue;
        }
        // The number goes up only for descriptors that were converted, so each of them creates a
        // new file, as CREATE_NEW requires.
        std::u16string path = u"C:\\sd" + std::u16string(1, static_cast<char16_t>(u'0' + n++)) + u".bin";
        SECURITY_ATTRIBUTES sa = {sizeof sa, sd, FALSE};
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, &sa, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
        // The descriptor belongs to the caller and is released once CreateFileW has used it. The
        // permissions are read from the host's file afterwards, so they have to be stored there.
        LocalFree(sd);
        char host[1024];
        ASSERT_GT(plat_HostPathOf(path.c_str(), host, sizeof host), 0u);
        struct stat st;
        ASSERT_EQ(stat(host, &st), 0);
        EXPECT_EQ(st.st_mode & 0077, c.others) << std::string(c.sddl, c.sddl + 6);
        // Closing the file to others must not take anything from its owner, who keeps reading and
        // writing.
        EXPECT_EQ(st.st_mode & 0600, 0600u);
    }
}
