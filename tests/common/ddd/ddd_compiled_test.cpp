// DDD files made by the compiler: the two sample models of the build's
// driver folder opened and read whole, and files the compiler damages on
// purpose refused cleanly. (Every record type compiled and read back is in
// ddd_records_test.)
#include "fixtures/ddd/ddd_testing.h"

#include <cstring>

using namespace dddfix;
using mrltest::kPoison;

namespace {

class DddCompiledTest : public DddTest {
protected:
    std::string Name(WORD category, WORD id, WORD item = 0) {
        LPWSTR name = nullptr;
        DddError status = ddd_GetNameFromDDD(&main_, &companion_, category, id, item, &name);
        std::string text = status == DDD_OK ? Text(name) : std::string(ddd_StatusName(status));
        if (name) GlobalFree(name);
        return text;
    }
};

TEST_F(DddCompiledTest, TheSampleModelsOpenAndReadWhole) {
    MountBuildDriverDirectory();
    // The build's resource library stands in as the driver module: the
    // driver directory is then the folder that holds the models' string library.
    HMODULE module = LoadLibraryExW(PLAT_DRIVER_DIRECTORY u"\\mrlres.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << plat_ErrorName(GetLastError());
    resource_startToUse(module, PLAT_DRIVER_DIRECTORY u"\\mrlres.dll");
    driver_ = module;

    struct Sample {
        const char16_t* path;
        const char* model;
        DWORD format, companionFormat;
        BYTE major, minor;
        WORD build;
    } samples[] = {
        {PLAT_DRIVER_DIRECTORY u"\\MRLCMFP.DDD", "MRL Colour Multifunction 30", 0x1000, 0x500, 2, 10, 5},
        {PLAT_DRIVER_DIRECTORY u"\\MRLMONO.DDD", "MRL Mono Printer 25", 0x500, 0x400, 1, 4, 2},
    };
    for (const Sample& s : samples) {
        ASSERT_EQ(ddd_OpenFile(s.path, 0, &main_, &companion_), DDD_OK) << mrltest::Utf8(s.path);
        EXPECT_EQ(companion_.isOpen, 1);
        EXPECT_EQ(main_.formatVersion, s.format);
        EXPECT_EQ(companion_.formatVersion, s.companionFormat);
        FileInfo* info = nullptr;
        ASSERT_EQ(ddd_GetFileInfo(&main_, &info), DDD_OK);
        EXPECT_EQ(Text(info->modelName), s.model);
        EXPECT_EQ(info->major, s.major);
        EXPECT_EQ(info->minor, s.minor);
        EXPECT_EQ(info->build, s.build);
        void* r = info;
        ddd_Free(&r, DDD_FREE_OWN_TYPE);

        int failures = 0;
        EXPECT_GT(ReadEverything(&failures), 100) << s.model;
        EXPECT_EQ(failures, 0) << s.model << ": every record of a sample reads";

        LPWSTR renderer = nullptr;
        ASSERT_EQ(ddd_GetDLLName(&main_, DDD_DLL_RENDERER, &renderer), DDD_OK);
        EXPECT_EQ(Text(renderer), "mrlrender.dll");
        GlobalFree(renderer);
        EXPECT_EQ(Name(10, 9), "A4");
        EXPECT_EQ(Name(4, 8), "Paper size");
        void* paper = nullptr;
        ASSERT_EQ(ddd_GetDataByIDX(DDD_LOAD_BRIEF, &main_, &companion_, 10, 9, 0, &paper), DDD_OK);
        EXPECT_EQ(ddd_GetPaperLower(paper)->x, 2100) << "A4 is 210 mm wide";
        EXPECT_EQ(ddd_GetPaperUpper(paper)->y, 2970);
        ddd_Free(&paper, DDD_FREE_OWN_TYPE);
        ASSERT_EQ(ddd_CloseFile(&main_, &companion_), DDD_OK) << "main and companion";
    }

    // The colour model's own details: its companion's options and fonts, the
    // second string library of the companion, and its picture.
    ASSERT_EQ(ddd_OpenFile(samples[0].path, 0, &main_, &companion_), DDD_OK);
    void* option = nullptr;
    ASSERT_EQ(ddd_GetDataByIDX(DDD_LOAD_ALL, &main_, &companion_, 3, 4103, 0, &option), DDD_OK);
    EXPECT_EQ(static_cast<Option*>(option)->head.selector, DFILE_COMPANION);
    EXPECT_EQ(Text(static_cast<Option*>(option)->name), "Duplex unit");
    void* item = nullptr;
    WORD type = 0;
    ASSERT_EQ(ddd_GetItemDataByIndexX(DDD_LOAD_ALL, 1, &main_, &companion_, option, 0, &type, &item), DDD_OK);
    EXPECT_EQ(type, 13);
    EXPECT_EQ(Text(ddd_GetNameFromData(item)), "Installed") << "its default item, the second";
    ddd_Free(&item, DDD_FREE_OWN_TYPE);
    ddd_Free(&option, DDD_FREE_OWN_TYPE);
    EXPECT_EQ(Name(11, 4), "MRL Gothic");
    EXPECT_EQ(Name(5, 7), "Automatic tray selection");
    void* tray = nullptr;
    ASSERT_EQ(ddd_GetDataByIDX(DDD_LOAD_ALL, &main_, &companion_, 5, 7, 0, &tray), DDD_OK);
    const WORD* paperId = nullptr;
    EXPECT_EQ(ddd_GetAcceptablePaperID(tray, 9, &paperId), DDD_OK);
    EXPECT_EQ(*paperId, 262) << "the custom size, last of its nine papers";
    ddd_Free(&tray, DDD_FREE_OWN_TYPE);
    WORD w1 = 0, w2 = 0;
    BYTE* logo = ddd_GetPrinterLogoBitmap(&main_, &companion_, &w1, &w2);
    EXPECT_NE(logo, nullptr);
    if (logo) GlobalFree(logo);
    EXPECT_GT(ddd_GetNumOfData(&main_, 15), 10) << "the Tolm command list";
    // Two-sided printing is guarded by a group of values: "elements short 2 3".
    void* constraint = nullptr;
    ASSERT_EQ(ddd_GetDataByIDX(DDD_LOAD_ALL, &main_, &companion_, 7, 1, 0, &constraint), DDD_OK);
    DevmodeValue& guarded = static_cast<Constraints*>(constraint)->guarded.value;
    EXPECT_EQ(guarded.type, DDD_VALUE_GROUPED);
    ASSERT_EQ(DFILE_ExpandGroupedDevmodeValues(&main_, &guarded), DDD_OK);
    EXPECT_EQ(guarded.type, 2);
    ASSERT_EQ(guarded.count, 2);
    SHORT values[2];
    memcpy(values, guarded.data, sizeof values);
    EXPECT_EQ(values[0], 2);
    EXPECT_EQ(values[1], 3);
    ddd_Free(&constraint, DDD_FREE_OWN_TYPE);
    EXPECT_EQ(ddd_GetPrinterInfo_orderedItem_Indirect(&main_, 5, 1, 0), 2u) << "colour";
    ddd_CloseFile(&main_, &companion_);

    // The samples' texts equal their fallbacks; a reference with another
    // fallback shows that the colour model's string library is the one read.
    const std::string probe = "file main\n  version \"DDD:1.0.0\"\n  format 0x1000\n"
                              "  info 38 \"MRLCMFPR.DLL\"\n  info 41 res 1 1004 \"fallback\"\n";
    ASSERT_EQ(OpenCompiled(probe), DDD_OK);
    LPWSTR text = ddd_GetPrinterInfo_orderedString_Indirect(&main_, 41, 0);
    EXPECT_EQ(Text(text), "Colour mode");
    GlobalFree(text);
}

// Files the compiler damages after computing every length and offset: each
// is refused where the damage lies, and every other read stays clean.
TEST_F(DddCompiledTest, BrokenFilesFromTheCompilerAreRefusedCleanly) {
    const std::string source = FullModelSource(0x1000);
    struct Case {
        const char* damage;
        WORD category, id; // the read that shows the damage; category 0: the opening
        DddError status;
    } cases[] = {
        {"main truncate 200", 0, 0, DDD_ERR_FAILURE},           // no whole header
        {"main poke 75 x\"20\"", 0, 0, DDD_ERR_FAILURE},         // the version text loses its colon
        {"main truncate -1", 23, 1, DDD_ERR_FAILURE},           // the last record is cut
        {"main directory 10 offset 4000000000", 10, 9, DDD_ERR_FAILURE},
        {"main table 10 count +5000", 10, 9, DDD_ERR_FAILURE},  // the table runs past the file
        {"paper 9 selector 1", 10, 9, DDD_ERR_FAILURE},         // in a companion that is not there
        {"paper 9 entry-id 77", 10, 9, DDD_ERR_NOT_FOUND},
        {"paper 9 prefix 5", 10, 9, DDD_OK},                    // the reader skips those bytes
        {"sizedata 1 offset +100000", 10, 9, DDD_ERR_FAILURE},  // its size reference points past the file
        {"icondata 1 length data +60000", 18, 1, DDD_ERR_FAILURE},
        {"option 8 length items -2", 4, 8, DDD_ERR_FAILURE},    // elements past the list's own length
        {"font 1 count faces +1", 11, 1, DDD_ERR_FAILURE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        std::string option = std::string("-d '") + c.damage + "'";
        ASSERT_EQ(Compile(source, u"broken.ddd", option), 0) << "the compiler takes the damage";
        DddError opened = ddd_OpenFile(u"C:\\ddd\\broken.ddd", 0, &main_, &companion_);
        if (c.category == 0) {
            EXPECT_EQ(opened, c.status);
            EXPECT_EQ(main_.isOpen, 0);
            continue;
        }
        ASSERT_EQ(opened, DDD_OK);
        void* record = reinterpret_cast<void*>(kPoison);
        DddError status = ddd_GetDataByIDX(DDD_LOAD_ALL, &main_, &companion_, c.category, c.id, 0, &record);
        EXPECT_EQ(status, c.status) << "expected " << ddd_StatusName(c.status) << ", got " << ddd_StatusName(status);
        if (status == DDD_OK)
            ddd_Free(&record, DDD_FREE_OWN_TYPE);
        else
            EXPECT_EQ(record, nullptr);
        int failures = 0;
        ReadEverything(&failures);
        ddd_CloseFile(&main_, &companion_);
    }

    // An item list whose count does not fit its length is refused by the
    // lookup by item number too, as when the Option is read whole.
    ASSERT_EQ(Compile(source, u"broken.ddd", "-d 'option 8 length items -2'"), 0);
    ASSERT_EQ(ddd_OpenFile(u"C:\\ddd\\broken.ddd", 0, &main_, &companion_), DDD_OK);
    void* item = reinterpret_cast<void*>(kPoison);
    EXPECT_EQ(ddd_GetDataByIDX(DDD_LOAD_ALL, &main_, &companion_, 4, 8, 1, &item), DDD_ERR_FAILURE);
    EXPECT_EQ(item, nullptr);
    ddd_CloseFile(&main_, &companion_);

    // A companion the compiler leaves out: the main file is closed again.
    const std::string paired = "file main\n  version \"DDD:1.0.0\"\n  format 0x1000\n  companion \"pair.cmp\"\n"
                               "file companion\n  version \"DDD:1.0.0\"\n  format 0x500\n"
                               "sizedata 1 lower 1 2 upper 3 4\n  in companion\n";
    ASSERT_EQ(Compile(paired, u"pair.ddd"), 0);
    ASSERT_EQ(ddd_OpenFile(u"C:\\ddd\\pair.ddd", 0, &main_, &companion_), DDD_OK);
    ddd_CloseFile(&main_, &companion_);
    ASSERT_TRUE(DeleteFileW(u"C:\\ddd\\pair.cmp"));
    ASSERT_EQ(Compile(paired, u"pair.ddd", "-d 'companion omit'"), 0);
    ASSERT_FALSE(WinFileExists(u"C:\\ddd\\pair.cmp"));
    EXPECT_EQ(ddd_OpenFile(u"C:\\ddd\\pair.ddd", 0, &main_, &companion_), DDD_ERR_FAILURE);
    EXPECT_EQ(main_.isOpen, 0);
    EXPECT_EQ(companion_.isOpen, 0);
}

} // namespace
