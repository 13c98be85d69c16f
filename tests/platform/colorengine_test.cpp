// The colour engine stand-in MRLCOLOR.so as the driver binds it: loaded from
// the driver directory by name, its entry points looked up, a batch of images
// analysed and converted, with the calling order read back from its log and
// its failures steered through the environment.
#include "mrltest.h"
#include "mrltest_printers.h"

#include <cstdlib>
#include <fstream>

using namespace mrltest;

namespace {

typedef DWORD_PTR (*LoadFn)(LPCWSTR);
typedef int (*HandleFn)(DWORD_PTR);
typedef int (*BeginFn)(DWORD_PTR, BYTE);
typedef int (*CreateFn)(DWORD_PTR, const BYTE*, DWORD, DWORD);
typedef int (*ConvertFn)(DWORD_PTR, const BYTE*, BYTE*, DWORD, DWORD);

typedef std::vector<std::string> Lines;
typedef std::vector<BYTE> Pixels; // blue, green, red per pixel

const std::u16string kDataFile = PLAT_DRIVER_DIRECTORY u"\\MRLCOLOR.DAT";

constexpr const char* kExports[] = {"Zaf_LoadZaf32",      "Zaf_FreeZaf32",         "Zaf_CreateParam_Begin32",
                                    "Zaf_CreateParam32",  "Zaf_CreateParam_End32", "Zaf_DeleteParam32",
                                    "Zaf_ColorConvert32"};

struct Engine {
    LoadFn load = nullptr;
    HandleFn free = nullptr;
    BeginFn begin = nullptr;
    CreateFn create = nullptr;
    HandleFn end = nullptr;
    HandleFn remove = nullptr; // Zaf_DeleteParam32
    ConvertFn convert = nullptr;
};

template <typename Fn>
Fn Proc(HMODULE h, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(GetProcAddress(h, name)));
}

class ColorEngineTest : public RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        log_ = Root() + "/mrlcolor.log";
        setenv("MRLCOLOR_LOG", log_.c_str(), 1);
        unsetenv("MRLCOLOR_FAIL");
        unsetenv("MRLCOLOR_NOTHING");
    }
    void TearDown() override {
        if (module_) FreeLibrary(module_);
        unsetenv("MRLCOLOR_LOG");
        unsetenv("MRLCOLOR_FAIL");
        unsetenv("MRLCOLOR_NOTHING");
        RootTest::TearDown();
    }

    // MRLCOLOR.DLL from the driver directory, as the description names it.
    Engine Bind() {
        Engine e;
        if (!LinkDriverDirectory()) return e;
        module_ = LoadLibraryW(u"MRLCOLOR.DLL");
        EXPECT_NE(module_, nullptr) << plat_ErrorName(GetLastError());
        if (!module_) return e;
        e.load = Proc<LoadFn>(module_, "Zaf_LoadZaf32");
        e.free = Proc<HandleFn>(module_, "Zaf_FreeZaf32");
        e.begin = Proc<BeginFn>(module_, "Zaf_CreateParam_Begin32");
        e.create = Proc<CreateFn>(module_, "Zaf_CreateParam32");
        e.end = Proc<HandleFn>(module_, "Zaf_CreateParam_End32");
        e.remove = Proc<HandleFn>(module_, "Zaf_DeleteParam32");
        e.convert = Proc<ConvertFn>(module_, "Zaf_ColorConvert32");
        return e;
    }

    // The lines the engine logged since the last call.
    Lines TakeLog() {
        Lines lines;
        std::ifstream f(log_);
        for (std::string line; std::getline(f, line);) lines.push_back(line);
        std::ofstream(log_, std::ios::trunc);
        return lines;
    }

    HMODULE module_ = nullptr;
    std::string log_;
};

DWORD Width(const Pixels& p) { return (DWORD)(p.size() / 3); }

// One batch of one-row images through the whole sequence; the images are
// converted in place. The results of begin, every create, end, every convert.
std::vector<int> RunBatch(const Engine& e, DWORD_PTR h, BYTE mode, std::vector<Pixels>* images) {
    std::vector<int> results{e.begin(h, mode)};
    for (const Pixels& p : *images) results.push_back(e.create(h, p.data(), Width(p), 1));
    results.push_back(e.end(h));
    for (Pixels& p : *images) results.push_back(e.convert(h, p.data(), p.data(), Width(p), 1));
    return results;
}

TEST_F(ColorEngineTest, OneBatchIsAnalysedThenConvertedWithOneStretchPerChannel) {
    Engine e = Bind();
    ASSERT_TRUE(e.load && e.free && e.begin && e.create && e.end && e.remove && e.convert) << "all seven entries";
    // Blue spans 50..150 and red 100..200 over the two images; green already
    // spans 0..255 and stays.
    const std::vector<Pixels> batch = {{50, 0, 100, 150, 255, 100}, {100, 128, 200}};
    WriteWinFile(u"C:\\engine\\weak.dat", "MRLCOLOR 1\nstrength 50\n");
    struct Case {
        const char16_t* dataFile;
        BYTE mode;
        std::vector<Pixels> expected;
    } cases[] = {
        {kDataFile.c_str(), 1, {{0, 0, 0, 255, 255, 0}, {128, 128, 255}}},        // the full stretch
        {kDataFile.c_str(), 2, {{25, 0, 50, 203, 255, 50}, {114, 128, 228}}},     // half of it
        {u"C:\\engine\\weak.dat", 1, {{25, 0, 50, 203, 255, 50}, {114, 128, 228}}}, // the data file's half
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.dataFile) + " mode " + std::to_string(c.mode));
        TakeLog();
        DWORD_PTR h = e.load(c.dataFile);
        ASSERT_NE(h, 0u);
        std::vector<Pixels> images = batch;
        EXPECT_EQ(RunBatch(e, h, c.mode, &images), std::vector<int>(6, 0));
        EXPECT_EQ(images, c.expected);
        // Into another buffer: the same bytes, the source untouched.
        Pixels source = batch[1], out(3, 0xEE);
        EXPECT_EQ(e.convert(h, source.data(), out.data(), 1, 1), 0);
        EXPECT_EQ(out, c.expected[1]);
        EXPECT_EQ(source, batch[1]);
        EXPECT_EQ(e.remove(h), 0);
        EXPECT_EQ(e.free(h), 0);
        EXPECT_EQ(TakeLog(), (Lines{"load", "begin " + std::to_string(c.mode), "create 2x1", "create 1x1", "end",
                                    "convert 2x1", "convert 1x1", "convert 1x1", "delete", "free"}));
    }
}

TEST_F(ColorEngineTest, EndAnswersNothingWhenTheStretchChangesNoLevel) {
    Engine e = Bind();
    ASSERT_TRUE(e.load);
    DWORD_PTR h = e.load(kDataFile.c_str());
    ASSERT_NE(h, 0u);
    struct Case {
        const char* name;
        std::vector<Pixels> images;
        bool nothingAsked; // MRLCOLOR_NOTHING=1
        int end;
    } cases[] = {
        {"empty batch", {}, false, 1},
        {"every level of each channel", {{0, 255, 0}, {255, 0, 255}}, false, 1},
        {"one colour", {{10, 20, 30, 10, 20, 30}}, false, 1},
        {"a stretch", {{10, 20, 30, 200, 210, 220}}, false, 0},
        {"a stretch, nothing asked", {{10, 20, 30, 200, 210, 220}}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.nothingAsked) setenv("MRLCOLOR_NOTHING", "1", 1);
        ASSERT_EQ(e.begin(h, 1), 0);
        for (const Pixels& p : c.images) EXPECT_EQ(e.create(h, p.data(), Width(p), 1), 0);
        EXPECT_EQ(e.end(h), c.end);
        if (c.end == 1) {
            // Nothing to convert: a convert is out of order; the batch is still deleted.
            Pixels p{1, 2, 3};
            EXPECT_NE(e.convert(h, p.data(), p.data(), 1, 1), 0);
            EXPECT_EQ(p, (Pixels{1, 2, 3}));
        }
        EXPECT_EQ(e.remove(h), 0);
        unsetenv("MRLCOLOR_NOTHING");
    }
    EXPECT_EQ(e.free(h), 0);
}

TEST_F(ColorEngineTest, EachNamedExportFailsAndChangesNothing) {
    Engine e = Bind();
    ASSERT_TRUE(e.load);
    setenv("MRLCOLOR_FAIL", "Zaf_LoadZaf32", 1);
    EXPECT_EQ(e.load(kDataFile.c_str()), 0u) << "a refused load gives no engine";
    EXPECT_EQ(TakeLog(), Lines{"load"});

    // The sequence up to the refused call, which must then succeed once the
    // refusal is lifted: a refused call leaves the batch as it was.
    const Pixels image{10, 20, 30, 200, 210, 220};
    Pixels out(6);
    struct Step {
        const char* name;
        std::function<int(DWORD_PTR)> call;
    } steps[] = {
        {"Zaf_CreateParam_Begin32", [&](DWORD_PTR h) { return e.begin(h, 1); }},
        {"Zaf_CreateParam32", [&](DWORD_PTR h) { return e.create(h, image.data(), 2, 1); }},
        {"Zaf_CreateParam_End32", [&](DWORD_PTR h) { return e.end(h); }},
        {"Zaf_ColorConvert32", [&](DWORD_PTR h) { return e.convert(h, image.data(), out.data(), 2, 1); }},
        {"Zaf_DeleteParam32", [&](DWORD_PTR h) { return e.remove(h); }},
        {"Zaf_FreeZaf32", [&](DWORD_PTR h) { return e.free(h); }},
    };
    for (const Step& refused : steps) {
        SCOPED_TRACE(refused.name);
        unsetenv("MRLCOLOR_FAIL");
        DWORD_PTR h = e.load(kDataFile.c_str());
        ASSERT_NE(h, 0u);
        // Another name in the list is not this call's.
        setenv("MRLCOLOR_FAIL", ("Zaf_None," + std::string(refused.name)).c_str(), 1);
        for (const Step& step : steps) {
            if (&step == &refused) {
                int result = step.call(h);
                EXPECT_NE(result, 0);
                EXPECT_NE(result, 1) << "an error, not the end's \"nothing to convert\"";
                unsetenv("MRLCOLOR_FAIL");
            }
            EXPECT_EQ(step.call(h), 0) << step.name;
        }
    }
}

TEST_F(ColorEngineTest, CallsOutOfOrderOrWithBadArgumentsAreRefused) {
    Engine e = Bind();
    ASSERT_TRUE(e.load);
    DWORD_PTR h = e.load(kDataFile.c_str());
    ASSERT_NE(h, 0u);
    DWORD_PTR freed = e.load(kDataFile.c_str());
    ASSERT_NE(freed, 0u);
    ASSERT_NE(freed, h);
    ASSERT_EQ(e.free(freed), 0);
    Pixels p{10, 20, 30, 200, 210, 220};

    // A handle the engine did not give, or has freed: every entry refuses it.
    for (DWORD_PTR bad : {(DWORD_PTR)0, freed, (DWORD_PTR)&p, ~(DWORD_PTR)0}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(e.begin(bad, 1), 0);
        EXPECT_NE(e.create(bad, p.data(), 2, 1), 0);
        EXPECT_NE(e.end(bad), 0);
        EXPECT_NE(e.convert(bad, p.data(), p.data(), 2, 1), 0);
        EXPECT_NE(e.remove(bad), 0);
        EXPECT_NE(e.free(bad), 0);
    }

    // Before a batch is begun.
    EXPECT_NE(e.create(h, p.data(), 2, 1), 0);
    EXPECT_NE(e.end(h), 0);
    EXPECT_NE(e.convert(h, p.data(), p.data(), 2, 1), 0);
    EXPECT_EQ(e.remove(h), 0) << "deleting without a batch is allowed";
    // Unknown modes.
    EXPECT_NE(e.begin(h, 0), 0);
    EXPECT_NE(e.begin(h, 3), 0);
    EXPECT_NE(e.create(h, p.data(), 2, 1), 0) << "no batch was begun";
    // While the batch is collected: no pixels, sizes above 65,535, a convert.
    ASSERT_EQ(e.begin(h, 1), 0);
    EXPECT_NE(e.create(h, nullptr, 2, 1), 0);
    EXPECT_NE(e.create(h, p.data(), 65536, 1), 0);
    EXPECT_NE(e.create(h, p.data(), 1, 65536), 0);
    EXPECT_EQ(e.create(h, nullptr, 0, 1), 0) << "an empty image";
    EXPECT_NE(e.convert(h, p.data(), p.data(), 2, 1), 0);
    EXPECT_EQ(e.create(h, p.data(), 2, 1), 0);
    ASSERT_EQ(e.end(h), 0);
    // After the end: no more images, no second end, convert needs pixels.
    EXPECT_NE(e.create(h, p.data(), 2, 1), 0);
    EXPECT_NE(e.end(h), 0);
    EXPECT_NE(e.convert(h, nullptr, p.data(), 2, 1), 0);
    EXPECT_NE(e.convert(h, p.data(), nullptr, 2, 1), 0);
    EXPECT_NE(e.convert(h, p.data(), p.data(), 65536, 1), 0);
    EXPECT_EQ(p, (Pixels{10, 20, 30, 200, 210, 220})) << "refused calls leave the pixels";
    EXPECT_EQ(e.convert(h, p.data(), p.data(), 2, 1), 0);
    EXPECT_EQ(p, (Pixels{0, 0, 0, 255, 255, 255}));
    // Deleted: converting is over; a new batch may begin.
    EXPECT_EQ(e.remove(h), 0);
    EXPECT_NE(e.convert(h, p.data(), p.data(), 2, 1), 0);
    // A batch left open is dropped by the next begin.
    ASSERT_EQ(e.begin(h, 1), 0);
    EXPECT_EQ(e.create(h, p.data(), 2, 1), 0);
    ASSERT_EQ(e.begin(h, 1), 0);
    EXPECT_EQ(e.end(h), 1) << "an empty batch";
    EXPECT_EQ(e.free(h), 0);
    EXPECT_NE(e.free(h), 0) << "freed once";
}

TEST_F(ColorEngineTest, AMissingOrMalformedDataFileGivesNoEngine) {
    Engine e = Bind();
    ASSERT_TRUE(e.load);
    struct Case {
        const char* name;
        std::string text;
        bool loads;
    } cases[] = {
        {"comments, blank lines, CR LF", "MRLCOLOR 1\r\n# a note\r\n\r\nstrength 7\r\n", true},
        {"without a last line end", "MRLCOLOR 1\nstrength 100", true},
        {"empty", "", false},
        {"another magic", "MRLCOLOR 2\nstrength 100\n", false},
        {"magic not first", "# note\nMRLCOLOR 1\nstrength 100\n", false},
        {"no strength", "MRLCOLOR 1\n", false},
        {"strength 0", "MRLCOLOR 1\nstrength 0\n", false},
        {"strength 101", "MRLCOLOR 1\nstrength 101\n", false},
        {"strength not a number", "MRLCOLOR 1\nstrength 5x\n", false},
        {"strength twice", "MRLCOLOR 1\nstrength 5\nstrength 5\n", false},
        {"an unknown line", "MRLCOLOR 1\nstrength 5\nlevels 3\n", false},
        {"too large", "MRLCOLOR 1\nstrength 5\n" + std::string(5000, '#') + "\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWinFile(u"C:\\engine\\case.dat", c.text);
        DWORD_PTR h = e.load(u"C:\\engine\\case.dat");
        EXPECT_EQ(h != 0, c.loads);
        if (h) {
            EXPECT_EQ(e.free(h), 0);
        }
    }
    EXPECT_EQ(e.load(u"C:\\engine\\missing.dat"), 0u);
    EXPECT_EQ(e.load(nullptr), 0u);
}

TEST_F(ColorEngineTest, TheDoubleWithoutConvertLacksOnlyThatEntry) {
    // Linked in under the engine's name, it is what the description's
    // MRLCOLOR.DLL loads.
    ASSERT_TRUE(LinkDriverFileAs(MRLTEST_COLOR_ENGINE_NOCONV, "MRLCOLOR.so"));
    ASSERT_TRUE(LinkDriverDirectory());
    HMODULE h = LoadLibraryW(u"MRLCOLOR.DLL");
    ASSERT_NE(h, nullptr) << plat_ErrorName(GetLastError());
    for (const char* name : kExports)
        EXPECT_EQ(GetProcAddress(h, name) != nullptr, std::string(name) != "Zaf_ColorConvert32") << name;
    EXPECT_TRUE(FreeLibrary(h));
}

} // namespace
