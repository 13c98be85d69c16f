// The PC-fax set-up at the document start, through the document events
// (docevent_testbed.h): the PC-fax library is a double of our own linked
// into the driver directory under the library's name (fixtures/faxfix.h),
// and what the step leaves is read back: the fax command file's bytes, DDM
// 1799 of the DEVMODE the renderer received, the phonebook key's value, the
// owner window's state. The summary lines' split is tested on its own.
#include "docevent_faxtext.h"
#include "docevent_testbed.h"
#include "faxfix.h"
#include "nondev.h"
#include "vqlib.h"

#include <functional>

using namespace doceventtest;

namespace {

// The answer of a confirmed prompt: the two summary lines, then the
// destination lines, with its zero. Longer than the key name it overwrites.
const char kSummaries[] = "Ann Archer and 1 other\n0311111,...\n";
const char kDestinations[] = "@PJL SET JOBATTR=\"@FAEN=0311111{20}{300}\"\n"
                             "@PJL SET JOBATTR=\"@FAEN=0322222{20}{300}{6SGlkZGVu}\"\n";
const char16_t kPhonebookKey[] = u"Software\\Vesk Quelm\\VQ Printer Driver Data\\PCFax";
const char16_t kPreparedFile[] = u"C:\\Fax\\prepared.txt";

std::string Answer() { return std::string(kSummaries) + kDestinations + std::string(1, '\0'); }

// The bytes of a command file holding `text`: the text, then zeros to the
// buffer's size.
std::string CommandBytes(const std::string& text) {
    return text + std::string(FAX_COMMAND_BUFFER_BYTES - text.size(), '\0');
}

class FaxJobTest : public DocEventTest {
protected:
    void SetUp() override {
        DocEventTest::SetUp();
        if (HasFatalFailure()) return;
        owner_ = CreateWindowExW(0, u"MrlApp", u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
        ASSERT_TRUE(SetForegroundWindow(owner_));
        ASSERT_TRUE(vqLib_GetDefaultDirectory(DEFDIR_PHONEBOOK, folder_, MAX_PATH + 1));
        DWORD length = GetTempPathW(MAX_PATH + 1, temp_);
        ASSERT_TRUE(length > 0 && length == (DWORD)lstrlenW(temp_));
        FaxJob(5, 1, 0);
        UseLibrary(kDouble);
        Steer(1, Answer());
        CreateDc();
    }
    void TearDown() override {
        plat_ClearFaults();
        if (fix_) FreeLibrary(fix_);
        DocEventTest::TearDown();
    }

    // The renderer's DEVMODE back at the printer's defaults with this job
    // type; the printer's stored fax kit and document-monitor items.
    void FaxJob(DWORD jobType, DWORD faxKit, DWORD monitor) {
        renderer_.dm = defaults_;
        SetItem(&renderer_.dm, DDM_JOB_TYPE, jobType);
        PrinterData pd{};
        CdddHandle* cddd = cddd_Open(printer_);
        ASSERT_NE(cddd, nullptr);
        ASSERT_EQ(pd_GetPrinterData(printer_, &pd, cddd), 1);
        cddd_Close(cddd);
        SetItem(&pd, DDM_OPT_FAX_KIT, faxKit);
        SetItem(&pd, DDM_DOCMON_AVAILABLE, monitor);
        ASSERT_EQ(pd_SetPrinterData(printer_, &pd, 1), 1);
    }
    void SetItem(TRVDEVMODE* dm, WORD id, DWORD value) { DocEventTest::SetItem(dm, id, value); }
    void SetItem(PrinterData* pd, WORD id, DWORD value) {
        BYTE buffer[DDM_VALUE_BYTES] = {};
        WORD type = 0;
        DWORD size = 0;
        ASSERT_EQ(ddm_GetValue(id, &defaults_, pd, &type, &size, buffer), DMA_OK) << id;
        DWORD_PTR v = value;
        ASSERT_EQ(ddm_SetValue(id, &defaults_, pd, type, size, &v), DMA_OK) << id;
    }
    void SetText(TRVDEVMODE* dm, WORD id, const char16_t* text) {
        LPCWSTR pointer = text;
        ASSERT_EQ(ddm_SetValue(id, dm, &printerData_, DDMTYPE_STRING,
                               (DWORD)(std::char_traits<char16_t>::length(text) + 1) * 2, &pointer),
                  DMA_OK)
            << id;
    }
    // A text item of a DEVMODE, read no further than its field.
    std::u16string Text(TRVDEVMODE* dm, WORD id) {
        BYTE value[DDM_VALUE_BYTES] = {};
        WORD type = 0;
        DWORD size = 0;
        EXPECT_EQ(ddm_GetValue(id, dm, &printerData_, &type, &size, value), DMA_OK) << id;
        const char16_t* text = nullptr;
        memcpy(&text, value, sizeof text);
        if (!text) return u"";
        std::u16string s;
        for (DWORD i = 0; i < size / 2; ++i) {
            char16_t c;
            memcpy(&c, text + i, sizeof c);
            if (!c) break;
            s += c;
        }
        return s;
    }

    // The PC-fax library in the driver directory: the double, the double
    // without its prompt, or none.
    enum Library { kDouble, kNoPrompt, kNone };
    void UseLibrary(Library which) {
        if (fix_) FreeLibrary(fix_);
        fix_ = nullptr;
        steer_ = nullptr;
        last_ = nullptr;
        DeleteFileW(PLAT_DRIVER_DIRECTORY u"\\mrlfaxui.so"); // the build's, or an earlier double
        if (which == kNone) return;
        ASSERT_TRUE(LinkDriverFileAs(which == kDouble ? MRL_TEST_FAXFIX : MRL_TEST_FAXFIX_NOPROMPT, "mrlfaxui.so"));
        fix_ = LoadLibraryW(PLAT_DRIVER_DIRECTORY u"\\MRLFAXUI.DLL");
        ASSERT_NE(fix_, nullptr) << plat_ErrorName(GetLastError());
        steer_ = reinterpret_cast<PFN_FaxFixSteer>(GetProcAddress(fix_, "FaxFixSteer"));
        last_ = reinterpret_cast<PFN_FaxFixLastCall>(GetProcAddress(fix_, "FaxFixLastCall"));
        ASSERT_TRUE(steer_ && last_);
    }
    void Steer(int answer, const std::string& text, const char* fault = nullptr) {
        if (steer_) steer_(answer, text.data(), (DWORD)text.size(), fault);
    }
    FaxFixCall LastCall() {
        FaxFixCall call{};
        if (last_) last_(&call);
        return call;
    }

    // The driver's command files in the temporary folder.
    std::vector<std::u16string> CommandFiles() {
        std::vector<std::u16string> names;
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((std::u16string(temp_) + u"VQF*.TMP").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE) return names;
        do names.push_back(std::u16string(temp_) + found.cFileName);
        while (FindNextFileW(find, &found));
        FindClose(find);
        return names;
    }

    HMODULE fix_ = nullptr;
    PFN_FaxFixSteer steer_ = nullptr;
    PFN_FaxFixLastCall last_ = nullptr;
    HWND owner_ = nullptr;
    WCHAR folder_[MAX_PATH + 1] = {};
    WCHAR temp_[MAX_PATH + 1] = {};
};

// A confirmed prompt: the key names the phonebook folder, the prompt gets
// the key's name and the disabled foreground window, and the renderer's
// DEVMODE names a new temporary file holding the answer, its summary lines
// taken out when the document monitor serves the printer.
TEST_F(FaxJobTest, AConfirmedPromptHandsTheCommandFileToTheRenderer) {
    struct Case {
        const char* what;
        DWORD monitor;
        std::string text; // of the command file
    };
    const Case cases[] = {
        {"no document monitor: the summaries stay", 0, Answer()},
        {"document monitor: the summaries go to it", 1, std::string(kDestinations) + '\0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaxJob(5, 1, c.monitor);
        for (const std::u16string& stale : CommandFiles()) DeleteFileW(stale.c_str());
        const int calls = LastCall().calls;
        ASSERT_EQ(StartDoc(u"Fax"), 1);

        FaxFixCall call = LastCall();
        EXPECT_EQ(call.calls, calls + 1);
        EXPECT_EQ(std::u16string(call.key), kPhonebookKey) << "the buffer holds the key's name";
        EXPECT_EQ(call.owner, owner_);
        EXPECT_FALSE(call.ownerEnabled) << "disabled during the prompt";
        EXPECT_EQ(call.options, 0);
        EXPECT_TRUE(IsWindowEnabled(owner_)) << "and enabled again";

        // The DEVMODE sent last names the one command file, a temporary file
        // of its own.
        ASSERT_EQ(renderer_.sent.back().code, ESC_SetDevMode);
        std::u16string path = Text(&renderer_.dm, DDM_FAX_COMMAND_FILE);
        EXPECT_EQ(CommandFiles(), std::vector<std::u16string>{path});
        EXPECT_EQ(path.find(std::u16string(temp_) + u"VQF"), 0u) << Utf8(path.c_str());
        EXPECT_EQ(ReadWinFile(path.c_str()), CommandBytes(c.text));
    }

    // The user's phonebook key names the phonebook folder, which now exists.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kPhonebookKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    WCHAR value[MAX_PATH + 1] = {};
    DWORD type = 0, bytes = sizeof value;
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, (DWORD)REG_SZ);
    EXPECT_EQ(bytes, 522u) << "the whole folder buffer";
    EXPECT_EQ(std::u16string(value), std::u16string(folder_));
    DWORD attributes = GetFileAttributesW(folder_);
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(StartDocPost(), 1);
}

// Where the job goes on without fresh destinations, and where it is
// cancelled; no case leaves a command file behind, and the owner window is
// enabled again after every one.
TEST_F(FaxJobTest, JobsThatGoOnWithoutAFileAndJobsCancelled) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int answer;
        bool prompted;
        bool keySet; // the phonebook key was pointed at the folder
    };
    const std::string unterminated(FAX_COMMAND_BUFFER_BYTES, 'x');
    const Case cases[] = {
        {"not a fax job", [&] { FaxJob(0, 1, 0); }, 1, false, false},
        {"a fax job without the fax kit", [&] { FaxJob(5, 0, 0); }, 1, false, false},
        {"no PC-fax library", [&] { UseLibrary(kNone); }, 1, false, true},
        {"a PC-fax library without its prompt", [&] { UseLibrary(kNoPrompt); }, 1, false, true},
        {"the prompt cancelled", [&] { Steer(0, ""); }, -1, true, true},
        {"an answer that does not end in the buffer", [&] { Steer(1, unterminated); }, -1, true, true},
        {"no temporary file name", [&] { Steer(1, Answer(), "GetTempFileNameW"); }, -1, true, true},
        {"the command file cannot be created", [&] { Steer(1, Answer(), "CreateFileW"); }, -1, true, true},
        {"the command file cannot be written", [&] { Steer(1, Answer(), "WriteFile"); }, -1, true, true},
        {"the renderer refuses the DEVMODE", [&] { renderer_.answered[ESC_SetDevMode] = 1; }, -1, true, true},
        // Without its strings the resource library gives no phonebook folder;
        // a job that is no fax does not need one.
        {"no phonebook folder", [&] { plat_InjectFailure("LoadStringW", ERROR_RESOURCE_NAME_NOT_FOUND, -1); }, -1,
         false, false},
        {"no phonebook folder, not a fax job",
         [&] {
             FaxJob(0, 1, 0);
             plat_InjectFailure("LoadStringW", ERROR_RESOURCE_NAME_NOT_FOUND, -1);
         },
         1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat_ClearFaults();
        renderer_.answered.clear();
        FaxJob(5, 1, 0);
        UseLibrary(kDouble);
        Steer(1, Answer());
        RegDeleteKeyW(HKEY_CURRENT_USER, kPhonebookKey);
        c.arrange();
        const int calls = LastCall().calls;
        EXPECT_EQ(StartDoc(u"Fax"), c.answer);
        plat_ClearFaults();
        EXPECT_EQ(LastCall().calls - calls, c.prompted ? 1 : 0);
        EXPECT_TRUE(IsWindowEnabled(owner_));
        EXPECT_TRUE(CommandFiles().empty());
        if (c.answer == 1) {
            EXPECT_EQ(Text(&renderer_.dm, DDM_FAX_COMMAND_FILE), u"") << "the job goes on without fresh destinations";
        }
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kPhonebookKey, 0, KEY_READ, &key) == ERROR_SUCCESS, c.keySet);
        if (key) RegCloseKey(key);
    }
}

// A fax command file that the application names in the DEVMODE is used as
// it is: no prompt, and the DEVMODE is not changed; one that is missing or
// empty cancels the job.
TEST_F(FaxJobTest, AnApplicationsCommandFileSkipsThePrompt) {
    struct Case {
        const char* what;
        const char* content; // NULL: no file
        bool fillField;      // the name fills the item's field without its NUL
        int answer;
    };
    const Case cases[] = {
        {"a prepared file", "@PJL SET JOBATTR=\"@FAEN=0399999{20}{300}\"\n", false, 1},
        {"a missing file", nullptr, false, -1},
        {"an empty file", "", false, -1},
        {"a name without its end", "x", true, -1},
    };
    // The job's non-device data, stored with the printer, names a command
    // file of an earlier job.
    TRVDEVMODE stored = defaults_;
    SetText(&stored, DDM_FAX_COMMAND_FILE, u"C:\\Temp\\VQF1.TMP");
    ASSERT_EQ(nonDev_SaveNonDevDat(printer_, nullptr, NONDEV_WHERE_PRINTERDATA, nullptr, 0, stored.nonDevData), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaxJob(5, 1, 0);
        DeleteFileW(kPreparedFile);
        if (c.content) WriteWinFile(kPreparedFile, c.content);
        SetText(&renderer_.dm, DDM_FAX_COMMAND_FILE_DM, kPreparedFile);
        if (c.fillField) {
            BYTE value[DDM_VALUE_BYTES] = {};
            WORD type = 0;
            DWORD size = 0;
            ASSERT_EQ(ddm_GetValue(DDM_FAX_COMMAND_FILE_DM, &renderer_.dm, &printerData_, &type, &size, value), DMA_OK);
            BYTE* field = nullptr;
            memcpy(&field, value, sizeof field);
            for (DWORD i = 0; i < size / 2; ++i) memcpy(field + 2 * i, u"x", 2);
        }
        const int calls = LastCall().calls;
        renderer_.sent.clear();
        EXPECT_EQ(StartDoc(u"Prepared fax"), c.answer);
        EXPECT_EQ(LastCall().calls, calls) << "no prompt";
        EXPECT_TRUE(IsWindowEnabled(owner_));
        EXPECT_EQ(renderer_.sent.back().code, ESC_GetDevMode) << "no DEVMODE sent after the fax step's read";
        EXPECT_EQ(Text(&renderer_.dm, DDM_FAX_COMMAND_FILE), u"C:\\Temp\\VQF1.TMP") << "DDM 1799 keeps its value";
        EXPECT_TRUE(CommandFiles().empty());
    }
}

// The owner is the foreground window, disabled for the step and given its
// own state back: enabled again after a cancelled prompt and after a missing
// library; a window that was disabled before stays so. Without a
// foreground window the prompt has no owner.
TEST_F(FaxJobTest, TheOwnerWindowGetsItsStateBack) {
    struct Case {
        const char* what;
        bool disabledBefore;
        bool foreground;
        Library library;
        int prompt; // the prompt's answer
        int answer;
    };
    const Case cases[] = {
        {"a cancelled prompt", false, true, kDouble, 0, -1},
        {"a missing library", false, true, kNone, 0, 1},
        {"a confirmed prompt", false, true, kDouble, 1, 1},
        {"an owner disabled before", true, true, kDouble, 1, 1},
        {"no foreground window", false, false, kDouble, 1, 1}, // the last window went with its case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaxJob(5, 1, 0);
        UseLibrary(c.library);
        Steer(c.prompt, Answer());
        HWND window = CreateWindowExW(0, u"MrlApp", u"", WS_OVERLAPPED | (c.disabledBefore ? WS_DISABLED : 0), 0, 0,
                                      10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        if (c.foreground)
            ASSERT_TRUE(SetForegroundWindow(window));
        else
            ASSERT_EQ(GetForegroundWindow(), nullptr);
        EXPECT_EQ(StartDoc(u"Fax"), c.answer);
        if (c.library == kDouble) {
            FaxFixCall call = LastCall();
            EXPECT_EQ(call.owner, c.foreground ? window : nullptr);
            EXPECT_FALSE(call.ownerEnabled);
        }
        EXPECT_EQ(IsWindowEnabled(window), c.disabledBefore ? FALSE : TRUE);
        DestroyWindow(window); // the foreground window goes with it
        for (const std::u16string& file : CommandFiles()) DeleteFileW(file.c_str());
    }
}

// ---------------------------------------------------------------- the summary lines

class FaxTextTest : public RootTest {};

TEST_F(FaxTextTest, TheSummaryLinesAreTakenOut) {
    const std::string longName(40, 'n');
    // 30 single bytes, then a double-byte character of code page 932 that
    // would end at byte 32.
    const std::string wide = std::string(30, 'w') + "\x82\xa0";
    struct Case {
        const char* what;
        std::string text; // without its zero
        std::string name, number, rest;
    };
    const Case cases[] = {
        {"two summaries and a destination", "Ann\n0311\n@PJL X\n", "Ann", "0311", "@PJL X\n"},
        {"a name cut to 31 bytes", longName + "\n0311\n", longName.substr(0, 31), "0311", ""},
        {"never inside a double-byte character", wide + "\n0311\n", std::string(30, 'w'), "0311", ""},
        {"control bytes and quotes left out", "A\"n\tn\r\n\"03\x1b" "11\"\r\n@PJL X\n", "Ann", "0311", "@PJL X\n"},
        {"no number line", "Ann\n", "Ann", "", ""},
        {"a last line without its line feed", "Ann", "Ann", "", ""},
        {"empty lines", "\n\n@PJL X\n", "", "", "@PJL X\n"},
        {"an empty text", "", "", "", ""},
    };
    ASSERT_TRUE(plat_SetAnsiCodePage(932));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string buffer = c.text + std::string(96 - c.text.size(), '\0');
        buffer[c.text.size() + 1] = '#'; // a byte after the text's zero moves with it
        nimb_FaxRecipient_Info info;
        memset(&info, 0x5A, sizeof info);
        ASSERT_EQ(docevent_FaxTakeSummaries(reinterpret_cast<BYTE*>(&buffer[0]), (DWORD)buffer.size(), &info), 1);
        EXPECT_EQ(std::string(info.name), c.name);
        EXPECT_EQ(std::string(info.number), c.number);
        std::string expected = c.rest + '\0' + '#';
        EXPECT_EQ(buffer, expected + std::string(96 - expected.size(), '\0')) << "the rest first, zeros at the end";
    }

    // A text that does not end within the buffer changes nothing.
    std::string full(64, 'x');
    nimb_FaxRecipient_Info info;
    memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(docevent_FaxTakeSummaries(reinterpret_cast<BYTE*>(&full[0]), (DWORD)full.size(), &info), 0);
    EXPECT_EQ(full, std::string(64, 'x'));
    EXPECT_EQ((BYTE)info.name[0], 0x5A);
    EXPECT_EQ(docevent_FaxTextEnds(reinterpret_cast<const BYTE*>(full.data()), (DWORD)full.size()), 0);
    EXPECT_EQ(docevent_FaxTakeSummaries(nullptr, 0, &info), 0);
}

} // namespace
