// The fax library as its caller binds it: loaded from the driver folder,
// its exports found by name, its own strings in its resources, and the
// recipient prompt answering as cancelled while its dialogs are absent.
#include "faxcmd.h"
#include "faxui_ids.h"
#include "mrltest.h"

#include <cstring>
#include <string>
#include <vector>

using namespace mrltest;

namespace {

// GetProcAddress returns an untyped pointer, so these types must agree with the exports in
// arguments and calling convention; the compiler cannot check it.
typedef int(WINAPI* StartDocFaxFn)(HINSTANCE, HWND, void*, int);
typedef int(WINAPI* UiPhonebookFn)(HWND, LPCWSTR);

// Each test loads the library from the mounted driver folder and frees it again before the root is
// taken down.
class FaxLibraryTest : public RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        MountBuildDriverDirectory();
        lib_ = LoadLibraryW(PLAT_DRIVER_DIRECTORY u"\\mrlfaxui.dll");
        ASSERT_NE(lib_, nullptr);
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped at a failed load, and the handle is then null.
        if (lib_) FreeLibrary(lib_);
        RootTest::TearDown();
    }
    HMODULE lib_ = nullptr;
};

TEST_F(FaxLibraryTest, ExportsAndStrings) {
    for (const char* name : {"StartDocFax", "uiPhonebook", "DllInitialize", "CommDlgProc", "EditDBGrpDlgProc",
                             "EditDBInfoDlgProc", "FaxPromptDlgProc", "NewEntryDlgProc", "PhonebookDlgProc",
                             "RecipientDlgProc", "ShowDBGrpDlgProc", "ShowDBInfoDlgProc"})
        EXPECT_NE(GetProcAddress(lib_, name), nullptr) << name;
    // The formatter is part of the library's code but cannot be reached by name from outside.
    EXPECT_EQ(GetProcAddress(lib_, "FormatFaxCommands"), nullptr) << "only the declared exports are visible";
    struct Case {
        UINT id;
        std::u16string text;
    };
    const Case cases[] = {{IDS_FAXUI_FILE_FILTER, u"傳真資料(*.OPK)|*.opk|"},
                          {IDS_FAXUI_MODE_G3, u"G3 - 自動"},
                          {IDS_FAXUI_MODE_INTL, u"國際通信"},
                          {IDS_FAXUI_MODE_G4, u"G4 - 自動"},
                          {IDS_FAXUI_MODE_INTL_BOOK, u"國外/國際通信"},
                          {IDS_FAXUI_HELP_FILE, u"MRL.HLP"}};
    for (const Case& c : cases) {
        WCHAR text[64] = {};
        ASSERT_GT(LoadStringW(lib_, c.id, text, 64), 0) << c.id;
        EXPECT_EQ(std::u16string(text), c.text) << c.id;
    }
}

TEST_F(FaxLibraryTest, ThePromptAnswersCancelledAndLeavesTheKey) {
    auto start = reinterpret_cast<StartDocFaxFn>(GetProcAddress(lib_, "StartDocFax"));
    auto book = reinterpret_cast<UiPhonebookFn>(GetProcAddress(lib_, "uiPhonebook"));
    ASSERT_TRUE(start && book);
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Fax", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // A null name sets the key's default value. The 18 bytes are the eight characters of the path
    // and the NUL, two bytes each.
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(u"C:\\Books"), 18);
    RegCloseKey(key);
    std::vector<char> buffer(FAX_COMMAND_BUFFER_BYTES, 0);
    // One block serves both ways: it goes in holding the registry key as UTF-16 text, here 12
    // characters and the NUL in 26 bytes, and has the size of the command buffer.
    memcpy(buffer.data(), u"Software\\Fax", 26);
    EXPECT_EQ(start(nullptr, nullptr, buffer.data(), 0), 0);
    // A cancelled prompt must leave the key text in the block, so the caller does not find half a
    // command there.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer.data())), u"Software\\Fax");
    // A key text that fills the block without a NUL is not read past it.
    std::vector<char> full(FAX_COMMAND_BUFFER_BYTES, 'a');
    EXPECT_EQ(start(nullptr, nullptr, full.data(), 0), 0);
    EXPECT_EQ(start(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(book(nullptr, u""), 0);
    // A key that does not exist gives the same answer as one that does.
    EXPECT_EQ(book(nullptr, u"Software\\Missing"), 0);
    EXPECT_EQ(book(nullptr, u"Software\\Fax"), 0);
}

} // namespace
