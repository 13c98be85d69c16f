// mrlprint as a user runs it: exit codes, messages, the printers' data and
// the capture file.
#include "fax_fixture.h"
#include "pjl_reader.h"
#include "platctl.h"
#include "pxl_interpreter.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status;
    std::string output; // stdout and stderr together
};

Outcome Mrlprint(const std::string& args) {
    std::string cmd = std::string(MRL_TEST_MRLPRINT) + " " + args + " 2>&1";
    Outcome r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 512> buf;
    while (fgets(buf.data(), (int)buf.size(), p)) r.output += buf.data();
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class MrlprintTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("mrlprint-" + std::to_string(::getpid()));
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string Root() const { return "--root " + root_.string(); }
    // Prints `pages` sample pages on `printer` with `options` into `file` of
    // the root; the job must come out whole as one session of `sides` pages.
    // Returns its bytes (empty after a failure).
    std::string PrintJob(const std::string& printer, int pages, const std::string& options, const std::string& file,
                         size_t sides, mrltest::pjl::Job* job) {
        fs::path out = root_ / file;
        Outcome r = Mrlprint(Root() + " print -n " + std::to_string(pages) + " -p \"" + printer + "\" " + options +
                             " -o " + out.string());
        EXPECT_EQ(r.status, 0) << r.output;
        if (r.status != 0) return std::string();
        std::string bytes = Contents(out);
        *job = mrltest::pjl::SplitJob(bytes);
        EXPECT_TRUE(job->ok) << job->error;
        EXPECT_EQ(job->xl.count("BeginSession"), 1u);
        EXPECT_EQ(job->xl.count("BeginPage"), sides);
        EXPECT_EQ(job->xl.count("EndPage"), sides);
        return bytes;
    }
    // The interpreter draws the job's `sides` pages, where it is present.
    static void ExpectDrawn(const std::string& bytes, size_t sides) {
        if (mrltest::pxl::CheckerPath().empty()) return;
        mrltest::pxl::Result drawn = mrltest::pxl::Check(bytes);
        EXPECT_TRUE(drawn.ok) << drawn.output;
        EXPECT_EQ(drawn.pages, (int)sides) << drawn.output;
    }
    fs::path root_;
};

TEST_F(MrlprintTest, InstallThenPrintWritesACaptureFile) {
    Outcome install = Mrlprint(Root() + " install");
    ASSERT_EQ(install.status, 0) << install.output;
    EXPECT_NE(install.output.find("installed"), std::string::npos) << install.output;
    EXPECT_TRUE(fs::exists(root_ / "drive_c/WINDOWS/system32/spool/DRIVERS/W32X86/3/mrlrender.so"));
    // The document-management stand-in goes with the driver files.
    EXPECT_TRUE(fs::exists(root_ / "drive_c/WINDOWS/system32/spool/DRIVERS/W32X86/3/MRLDOCMG.so"));

    Outcome print = Mrlprint(Root() + " print");
    ASSERT_EQ(print.status, 0) << print.output;
    // The engine's view of the colour model's default page at 600 dpi: A4, or
    // Letter where the user's country uses Letter.
    bool a4 = print.output.find("a 4762 x 6817 pixel surface") != std::string::npos;
    bool letter = print.output.find("a 4901 x 6401 pixel surface") != std::string::npos;
    EXPECT_TRUE(a4 || letter) << print.output;
    EXPECT_NE(print.output.find("at 600 dpi, 24 bits per pixel, 4 device fonts, 25 driver functions"), std::string::npos)
        << print.output;
    size_t at = print.output.find(" to ");
    ASSERT_NE(at, std::string::npos) << print.output;
    std::string file = print.output.substr(at + 4);
    file.erase(file.find_last_not_of("\n") + 1);
    ASSERT_TRUE(fs::exists(file)) << file;

    // A second install replaces the printer; job numbers keep growing.
    ASSERT_EQ(Mrlprint(Root() + " install").status, 0);
    Outcome again = Mrlprint(Root() + " print");
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output, print.output) << "each document has its own file";

    Outcome mono = Mrlprint(Root() + " print -p \"MRL Sample Mono\"");
    ASSERT_EQ(mono.status, 0) << mono.output;
    EXPECT_NE(mono.output.find("mono-"), std::string::npos) << mono.output;
    EXPECT_NE(mono.output.find("600 dpi, 1 bits per pixel, 3 device fonts"), std::string::npos) << mono.output;

    fs::path out = root_ / "out.prn";
    Outcome named = Mrlprint(Root() + " print -o " + out.string());
    ASSERT_EQ(named.status, 0) << named.output;
    EXPECT_TRUE(fs::exists(out)) << "the job goes to the file asked for";
}

// Documents of six pages on both models, in the layouts a user asks for:
// one session, the physical pages the layout makes, and a job the
// independent interpreter draws with that many pages.
TEST_F(MrlprintTest, PrintsSixPagesInEveryLayout) {
    ASSERT_EQ(Mrlprint(Root() + " install").status, 0);
    struct Case {
        const char* printer;
        const char* options;
        size_t sides;
    } cases[] = {
        {"MRL Sample Color MFP", "", 6},
        {"MRL Sample Color MFP", "--nup 2", 3},
        {"MRL Sample Color MFP", "--nup 4", 2},
        {"MRL Sample Color MFP", "--duplex 2 --paper 8", 6},
        {"MRL Sample Color MFP", "--orientation 2 --paper 9 --tray 4", 6},
        {"MRL Sample Mono", "", 6},
        {"MRL Sample Mono", "--nup 4 --duplex 3", 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + " " + c.options);
        mrltest::pjl::Job job;
        std::string bytes = PrintJob(c.printer, 6, c.options, "six-" + std::to_string(n++) + ".prn", c.sides, &job);
        if (bytes.empty()) continue;
        ExpectDrawn(bytes, c.sides);
    }
}

// A step of the application's road that fails is named with its own exit
// status: without its rendering library the printer's device context cannot
// be made.
TEST_F(MrlprintTest, AFailingPrintStepIsNamed) {
    ASSERT_EQ(Mrlprint(Root() + " install").status, 0);
    fs::remove(root_ / "drive_c/WINDOWS/system32/spool/DRIVERS/W32X86/3/mrlrender.so");
    Outcome r = Mrlprint(Root() + " print");
    EXPECT_EQ(r.status, 10) << r.output;
    EXPECT_NE(r.output.find("CreateDCW failed: ERROR_MOD_NOT_FOUND"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("printed"), std::string::npos) << r.output;
}

// A printer-data value of an installed printer; empty when absent.
std::vector<BYTE> PrinterValue(HANDLE printer, const char16_t* name) {
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer, (LPWSTR)name, &type, nullptr, 0, &needed) != ERROR_MORE_DATA) return {};
    std::vector<BYTE> bytes(needed);
    if (GetPrinterDataW(printer, (LPWSTR)name, &type, bytes.data(), needed, &needed) != ERROR_SUCCESS) return {};
    return bytes;
}

WORD WordAt(const std::vector<BYTE>& b, size_t at) { return (WORD)(b[at] | (b[at + 1] << 8)); }

// Each sample printer gets its printer-data record as the driver stores it:
// six pieces under "PrinterDataSize", the model's defaults, an identity and
// the rendering library's name.
TEST_F(MrlprintTest, InstallStoresEachPrintersData) {
    Outcome install = Mrlprint(Root() + " install");
    ASSERT_EQ(install.status, 0) << install.output;
    ASSERT_TRUE(plat_SetRoot(root_.string().c_str()));
    std::vector<BYTE> ids;
    for (const char16_t* name : {u"MRL Sample Color MFP", u"MRL Sample Mono"}) {
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW((LPWSTR)name, &printer, nullptr)) << plat_ErrorName(GetLastError());
        std::vector<BYTE> size = PrinterValue(printer, u"PrinterDataSize");
        ASSERT_EQ(size.size(), 4u);
        EXPECT_EQ(size[0] | (size[1] << 8), 4436);
        std::vector<BYTE> record;
        for (int n = 1; n <= 6; ++n) {
            std::vector<BYTE> piece = PrinterValue(printer, (u"PrinterData" + std::u16string(1, u'0' + n)).c_str());
            EXPECT_EQ(piece.size(), n < 6 ? 768u : 596u) << "piece " << n;
            record.insert(record.end(), piece.begin(), piece.end());
        }
        ASSERT_EQ(record.size(), 4436u);
        EXPECT_EQ(WordAt(record, 0), 4436) << "record size";
        EXPECT_EQ(WordAt(record, 2), 0x5011) << "structure version";
        EXPECT_EQ(WordAt(record, 4), 0x2103) << "driver version";
        EXPECT_EQ(WordAt(record, 1758), 2100) << "the first user paper's default width";
        std::vector<BYTE> id = PrinterValue(printer, u"PRNID");
        EXPECT_EQ(id.size(), 16u);
        ids.insert(ids.end(), id.begin(), id.end());
        std::vector<BYTE> dll = PrinterValue(printer, u"SPLUserModePrinterDriver");
        EXPECT_EQ(std::u16string((const char16_t*)dll.data(), dll.size() / 2), std::u16string(u"mrlrender.dll", 14));
        ClosePrinter(printer);
    }
    ASSERT_EQ(ids.size(), 32u);
    EXPECT_FALSE(std::equal(ids.begin(), ids.begin() + 16, ids.begin() + 16)) << "each printer its own identity";
}

TEST_F(MrlprintTest, FailuresAreReportedWithTheirExitCodes) {
    struct Case {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {" print", 1, "not installed"},
        {" frobnicate", 2, "unknown argument"},
        {"", 2, "usage"},
        {" install -o x", 2, "are options of print"},
        {" print -n x", 2, "-n takes a number"},
        {" print --nup 0", 2, "--nup takes a number"},
        {" print -p \"No Such Printer\"", 1, "not installed"},
        {" --help", 0, "usage"},
        // The page modes' values and combinations.
        {" print --poster 5", 2, "--poster takes 2, 3 or 4"},
        {" print --booklet 3", 2, "--booklet takes 0, 1 or 2"},
        {" print --booklet 2 --booklet-sheets 0", 2, "--booklet-sheets takes a number of sheets"},
        {" print --copies 0", 2, "--copies takes a number of copies"},
        {" print --color red", 2, "--color takes auto, mono or colour"},
        {" print --booklet 0 --binding top", 2, "--binding takes left or right"},
        {" print --poster 2 --booklet 0", 2, "--poster and --booklet exclude each other"},
        {" print --booklet 1 --nup 2", 2, "print one page per sheet"},
        {" print --crop-marks", 2, "--crop-marks is an option of --poster"},
        {" print --booklet 1 --booklet-sheets 4", 2, "--booklet-sheets is an option of --booklet 2"},
        {" print --binding left", 2, "--binding is an option of --booklet"},
        {" print --cover-tray 4 --blank-cover 4", 2, "one cover"},
        {" print --poster 2 --poster 3", 2, "--poster is given twice"},
        {" print --collate --no-collate", 2, "--collate and --no-collate exclude each other"},
        {" install --reverse", 2, "are options of print"},
    };
    for (auto& c : cases) {
        Outcome r = Mrlprint(Root() + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
    }
}

} // namespace

// A page mode the model does not offer is refused before anything prints:
// a value that is not among the model's choices, and sheets per sub-booklet
// above the printer's limit.
TEST_F(MrlprintTest, APageModeTheModelDoesNotOfferIsRefused) {
    ASSERT_EQ(Mrlprint(Root() + " install").status, 0);
    struct Case {
        const char* printer;
        const char* options;
        const char* says;
    } cases[] = {
        {"MRL Sample Mono", "--color auto", "--color auto is not a value of this model"},
        {"MRL Sample Mono", "--color colour", "--color colour is not a value of this model"},
        {"MRL Sample Mono", "--booklet 2 --booklet-sheets 11", "above this printer's 10 sheets per sub-booklet"},
        {"MRL Sample Mono", "--back-cover 265", "--back-cover 265 is not a value of this model"},
        {"MRL Sample Color MFP", "--booklet 2 --booklet-sheets 16", "above this printer's 15 sheets per sub-booklet"},
        {"MRL Sample Color MFP", "--cover-tray 7", "--cover-tray 7 is not a value of this model"},
        {"MRL Sample Color MFP", "--copies 1000", "--copies 1000 is not a value of this model"},
    };
    for (const Case& c : cases) {
        fs::path out = root_ / "refused.prn";
        Outcome r = Mrlprint(Root() + " print -p \"" + c.printer + "\" " + c.options + " -o " + out.string());
        EXPECT_EQ(r.status, 1) << c.options << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.options << "\n" << r.output;
        EXPECT_FALSE(fs::exists(out)) << c.options;
    }
    // At the limit the job prints.
    Outcome r = Mrlprint(Root() + " print -p \"MRL Sample Mono\" --booklet 2 --booklet-sheets 10 -o " +
                         (root_ / "ten.prn").string());
    EXPECT_EQ(r.status, 0) << r.output;
}

// The sample page: lines, shapes, fills, a clip and raster operations, on
// both models. The stream holds each kind of drawing, and the interpreter
// draws the shapes where the page put them (positions in millimetres from
// the corner square).
TEST_F(MrlprintTest, TheSamplePageShowsItsDrawing) {
    ASSERT_EQ(Mrlprint(Root() + " install").status, 0);
    for (const char* printer : {"MRL Sample Color MFP", "MRL Sample Mono"}) {
        SCOPED_TRACE(printer);
        fs::path out = root_ / "page.prn";
        Outcome r = Mrlprint(Root() + " print -p \"" + printer + "\" -o " + out.string());
        ASSERT_EQ(r.status, 0) << r.output;
        std::string bytes = Contents(out);
        mrltest::pjl::Job job = mrltest::pjl::SplitJob(bytes);
        ASSERT_TRUE(job.ok) << job.error;
        for (const char* op : {"Rectangle", "Ellipse", "PaintPath", "SetLineDash", "SetClipReplace",
                               "SetROP", "SetLineCap", "SetLineJoin"})
            EXPECT_GT(job.xl.count(op), 0u) << op;
        EXPECT_GE(job.xl.count("BeginRastPattern"), 8u) << "six hatches and two pattern brushes";
        EXPECT_GT(job.xl.count("BezierPath") + job.xl.count("BezierRelPath"), 0u) << "the curves";
        if (mrltest::pxl::CheckerPath().empty()) continue;
        mrltest::pxl::Result drawn = mrltest::pxl::Check(bytes, 100);
        ASSERT_TRUE(drawn.ok) << drawn.output;
        ASSERT_EQ(drawn.drawn.size(), 1u);
        const mrltest::pxl::Page& page = drawn.drawn[0];
        int ox = 0, oy = 0;
        ASSERT_TRUE(page.FirstDark(&ox, &oy)) << "the corner square";
        auto at = [&](double xmm, double ymm) {
            return page.At(ox + (int)(xmm * 100 / 25.4 + 0.5), oy + (int)(ymm * 100 / 25.4 + 0.5));
        };
        // Ink: any colour the page drew; paper: left white.
        auto ink = [&](double xmm, double ymm) { return at(xmm, ymm) < 200; };
        auto paper = [&](double xmm, double ymm) { return at(xmm, ymm) > 240; };
        EXPECT_TRUE(ink(4, 4)) << "the corner square";
        EXPECT_TRUE(ink(80, 96)) << "the green ellipse";
        EXPECT_TRUE(paper(56, 96)) << "between the Bezier shape and the ellipse";
        EXPECT_TRUE(paper(30, 142)) << "the middle of the even-odd star";
        EXPECT_TRUE(ink(80, 142)) << "the middle of the winding star";
        EXPECT_TRUE(ink(26, 234)) << "the thick line inside the clip";
        EXPECT_TRUE(paper(46, 234)) << "the line between the clip's bars";
        EXPECT_TRUE(ink(111, 240)) << "the copied rectangle";
    }
}

namespace {

// The operators of the nth page (0 first), from its BeginPage to its EndPage.
std::vector<const mrltest::xl::Op*> PageOps(const mrltest::xl::Stream& xl, int nth) {
    std::vector<const mrltest::xl::Op*> ops;
    int page = -1;
    for (const mrltest::xl::Op& op : xl.ops) {
        std::string name = op.name();
        if (name == "BeginPage") ++page;
        if (page == nth) ops.push_back(&op);
        if (page == nth && name == "EndPage") break;
    }
    return ops;
}

// The font names the operators set.
std::vector<std::string> FontNames(const std::vector<const mrltest::xl::Op*>& ops) {
    std::vector<std::string> out;
    for (const mrltest::xl::Op* op : ops)
        if (const mrltest::xl::Attribute* a = op->find("FontName")) out.push_back(a->value.bytes);
    return out;
}

template <typename T> bool Has(const std::vector<T>& values, const T& v) {
    return std::find(values.begin(), values.end(), v) != values.end();
}

// The character codes of the first Text after the font of that name is set.
std::vector<double> TextIn(const std::vector<const mrltest::xl::Op*>& ops, const std::string& font) {
    bool set = false;
    for (const mrltest::xl::Op* op : ops) {
        if (const mrltest::xl::Attribute* a = op->find("FontName")) set = a->value.bytes == font;
        if (set && std::string(op->name()) == "Text") return op->get("TextData").items;
    }
    return {};
}

// The operators of that name.
size_t CountOps(const std::vector<const mrltest::xl::Op*>& ops, const std::string& name) {
    return (size_t)std::count_if(ops.begin(), ops.end(), [&](const mrltest::xl::Op* op) { return op->name() == name; });
}

} // namespace

// The text page, the document's second page, on both models: each device
// font the model lists is set by its device name, the TrueType faces go as
// downloads, the turned strings carry their angles, and the interpreter
// draws the strings where the page put them (millimetres from the corner
// square; the page's own layout) and nothing below them.
TEST_F(MrlprintTest, TheTextPageShowsItsText) {
    Outcome install = Mrlprint(Root() + " install");
    ASSERT_EQ(install.status, 0) << install.output;
    for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf"})
        if (!fs::exists(root_ / "drive_c/WINDOWS/Fonts" / face))
            GTEST_SKIP() << "the page's faces are not on this machine (fonts-dejavu-core): no " << face;
    struct Model {
        const char* printer;
        std::vector<std::string> deviceNames; // the PCL XL names of the model's device fonts
    } models[] = {
        {"MRL Sample Color MFP", {"MRLSans         ", "MRLSerif        ", "MRLMono         ", "MRLGothic-W3    "}},
        {"MRL Sample Mono", {"MRLSans         ", "MRLMono         ", "MRLGothic-W3    "}},
    };
    for (const Model& m : models) {
        SCOPED_TRACE(m.printer);
        fs::path out = root_ / "text.prn";
        Outcome r = Mrlprint(Root() + " print -n 2 -p \"" + m.printer + "\" -o " + out.string());
        ASSERT_EQ(r.status, 0) << r.output;
        std::string bytes = Contents(out);
        mrltest::pjl::Job job = mrltest::pjl::SplitJob(bytes);
        ASSERT_TRUE(job.ok) << job.error;
        std::vector<const mrltest::xl::Op*> text = PageOps(job.xl, 1);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(job.xl.count("BeginPage"), 2u);

        std::vector<std::string> names = FontNames(text);
        for (const std::string& device : m.deviceNames) EXPECT_TRUE(Has(names, device)) << device;
        EXPECT_TRUE(Has(names, std::string("DejaVu Sans:OL"))) << "the Greek and Cyrillic lines in their own face";
        // The printer maps the double-byte font's text from its UTF-16 codes.
        std::vector<double> japanese = TextIn(text, "MRLGothic-W3    ");
        for (double code : {0x65E5, 0x672C, 0x8A9E}) EXPECT_TRUE(Has(japanese, code)) << std::hex << code;
        EXPECT_GT(CountOps(text, "BeginFontHeader"), 0u) << "downloaded TrueType headers";
        EXPECT_GT(CountOps(text, "BeginChar"), 0u);
        EXPECT_GE(CountOps(text, "Text"), 20u) << "a Text a line at least";
        std::vector<double> angles;
        for (const mrltest::xl::Op* op : text)
            if (const mrltest::xl::Attribute* a = op->find("CharAngle")) angles.push_back(a->value.num());
        for (double angle : {30.0, 45.0, 60.0}) EXPECT_TRUE(Has(angles, angle)) << "a string turned by " << angle;
        // Simulated italics go as a shear, a device font's simulated bold as a bold value.
        bool sheared = false, emboldened = false;
        for (const mrltest::xl::Op* op : text) {
            if (const mrltest::xl::Attribute* a = op->find("CharShear")) sheared = sheared || a->value.x() != 0;
            if (const mrltest::xl::Attribute* a = op->find("CharBoldValue"))
                emboldened = emboldened || a->value.num() > 0;
        }
        EXPECT_TRUE(sheared);
        EXPECT_TRUE(emboldened);

        if (mrltest::pxl::CheckerPath().empty()) continue;
        mrltest::pxl::Result drawn = mrltest::pxl::Check(bytes, 100);
        ASSERT_TRUE(drawn.ok) << drawn.output;
        ASSERT_EQ(drawn.drawn.size(), 2u);
        const mrltest::pxl::Page& page = drawn.drawn[1];
        int ox = 0, oy = 0;
        ASSERT_TRUE(page.FirstDark(&ox, &oy)) << "the corner square";
        auto px = [](double mm) { return (int)(mm * 100 / 25.4 + 0.5); };
        // Pixels of ink (any colour the page drew) in a box of millimetres.
        auto ink = [&](double l, double t, double right, double b) {
            int n = 0;
            for (int y = oy + px(t); y < oy + px(b); ++y)
                for (int x = ox + px(l); x < ox + px(right); ++x) n += page.At(x, y) < 200;
            return n;
        };
        struct Box {
            const char* what;
            double l, t, r, b;
            bool inked;
        } boxes[] = {
            {"the corner square", 1, 1, 7, 7, true},
            {"the first line, DejaVu Sans 8 pt", 12, 12, 40, 15, true},
            {"the DejaVu Sans Mono 18 pt line", 12, 52, 60, 58, true},
            {"the red word", 12, 92, 20, 97, true},
            {"the opaque box's corner past its letters", 104, 109, 109, 111, true},
            {"beside the opaque box", 111, 100, 118, 112, false},
            {"the double-byte device font's line (its name: the interpreter has no kanji)", 12, 184, 40, 190, true},
            {"below the page's text", 0, 226, 190, 250, false},
            {"the right margin", 192, 10, 200, 220, false},
        };
        for (const Box& b : boxes) EXPECT_EQ(ink(b.l, b.t, b.r, b.b) > 0, b.inked) << b.what;
        // The string turned by 45 degrees from (75, 175): ink along its
        // baseline just above it, none just below it.
        for (double d : {5.0, 16.0, 30.0}) { // in "Tu", "ne" and "5": letters without descenders
            double c = std::sqrt(0.5);
            double x = 75 + d * c, y = 175 - d * c;
            double ux = x - 1.5 * c, uy = y - 1.5 * c; // 1.5 mm above the baseline
            double dx = x + 3 * c, dy = y + 3 * c;     // 3 mm below it
            EXPECT_GT(ink(ux - 1.5, uy - 1.5, ux + 1.5, uy + 1.5), 0) << d << " mm along the turned string";
            EXPECT_EQ(ink(dx - 1, dy - 1, dx + 1, dy + 1), 0) << d << " mm along, below the turned string";
        }
    }
}

// The image page and the mixed page, the document's third and fourth, on
// both models: their images go as raster images, the mask as a one-bit
// indexed one, and the interpreter draws the swatches in their colours (in
// grey on the mono model) where the page put them and nothing below them.
TEST_F(MrlprintTest, TheImageAndMixedPagesShowTheirImages) {
    ASSERT_EQ(Mrlprint(Root() + " install").status, 0);
    struct Model {
        const char* printer;
        bool colour;
    } models[] = {{"MRL Sample Color MFP", true}, {"MRL Sample Mono", false}};
    for (const Model& m : models) {
        SCOPED_TRACE(m.printer);
        fs::path out = root_ / "images.prn";
        Outcome r = Mrlprint(Root() + " print -n 4 -p \"" + m.printer + "\" -o " + out.string());
        ASSERT_EQ(r.status, 0) << r.output;
        std::string bytes = Contents(out);
        mrltest::pjl::Job job = mrltest::pjl::SplitJob(bytes);
        ASSERT_TRUE(job.ok) << job.error;
        ASSERT_EQ(job.xl.count("BeginPage"), 4u);
        for (int nth : {2, 3}) {
            std::vector<const mrltest::xl::Op*> ops = PageOps(job.xl, nth);
            SCOPED_TRACE(nth == 2 ? "the image page" : "the mixed page");
            const size_t begun = CountOps(ops, "BeginImage");
            // Two at each of the six depths, the mask, the turned, tiny and
            // wide images and the swatches; the mixed page's photo.
            EXPECT_GE(begun, nth == 2 ? 17u : 1u);
            EXPECT_EQ(CountOps(ops, "EndImage"), begun);
            EXPECT_GE(CountOps(ops, "ReadImage"), begun);
            if (nth == 3) continue;
            bool oneBitIndexed = false;
            std::vector<std::pair<double, double>> sizes;
            for (const mrltest::xl::Op* op : ops) {
                if (std::string(op->name()) != "BeginImage") continue;
                const mrltest::xl::Attribute* w = op->find("SourceWidth");
                const mrltest::xl::Attribute* h = op->find("SourceHeight");
                if (w && h) sizes.emplace_back(w->value.num(), h->value.num());
                const mrltest::xl::Attribute* depth = op->find("ColorDepth");
                const mrltest::xl::Attribute* mapping = op->find("ColorMapping");
                // e1Bit and eIndexedPixel
                oneBitIndexed = oneBitIndexed || (depth && mapping && depth->value.num() == 0 && mapping->value.num() == 1);
            }
            EXPECT_TRUE(oneBitIndexed) << "the mask";
            EXPECT_TRUE(Has(sizes, std::make_pair(3.0, 2.0))) << "the tiny image";
            EXPECT_TRUE(Has(sizes, std::make_pair(4000.0, 8.0))) << "the wide image";
        }

        if (mrltest::pxl::CheckerPath().empty()) continue;
        mrltest::pxl::Result drawn = mrltest::pxl::Check(bytes, 100);
        ASSERT_TRUE(drawn.ok) << drawn.output;
        ASSERT_EQ(drawn.drawn.size(), 4u);
        const mrltest::pxl::Page& page = drawn.drawn[2];
        int ox = 0, oy = 0;
        ASSERT_TRUE(page.FirstDark(&ox, &oy)) << "the corner square";
        auto px = [](double mm) { return (int)(mm * 100 / 25.4 + 0.5); };
        // The colour model keeps the images' colours; the mono model sends
        // images as grey, the colours' luminance (0.299 R + 0.587 G + 0.114 B),
        // and the mask's brush as the colour it is.
        struct Spot {
            const char* what;
            double x, y;
            std::array<int, 3> colour; // on the colour model
            int grey;                  // on the mono model; -1: the colour, as on the colour model
        } spots[] = {
            {"the red swatch", 22, 130, {255, 0, 0}, 76},
            {"the green swatch", 42, 130, {0, 255, 0}, 150},
            {"the blue swatch", 62, 130, {0, 0, 255}, 29},
            {"the 24-bit flat image's magenta band", 12 + 4 * 30 + 16, 46, {255, 0, 255}, 105},
            // The turned image: the source's top left (blue) at the box's
            // top right, its bottom left (green) at the top left.
            {"the turned image's blue corner", 111.5, 65, {10, 10, 245}, 37},
            {"the turned image's green corner", 91.5, 66, {16, 237, 144}, 160},
            {"the mask's ring in the brush's colour", 35, 67, {200, 0, 160}, -1},
            {"the mask's middle: the grey bar under it", 35, 80, {160, 160, 160}, -1},
            {"between the swatches and the wide strip", 40, 112, {255, 255, 255}, 255},
            {"below the page's images", 100, 160, {255, 255, 255}, 255},
        };
        for (const Spot& s : spots) {
            const std::array<int, 3> c = page.Rgb(ox + px(s.x), oy + px(s.y));
            for (int i = 0; i < 3; ++i) {
                const int want = m.colour || s.grey < 0 ? s.colour[i] : s.grey;
                EXPECT_NEAR(c[i], want, m.colour ? 40 : 12) << s.what << ", channel " << i;
            }
        }
    }
}

// Documents in the page modes that store pages, on both models: the
// physical pages each mode makes of the document, the copies command where
// the copies are counted, and a job the independent interpreter draws with
// that many pages. The colour model lets the driver collate copies (it has
// no hard disk installed); the mono model leaves them to the device.
TEST_F(MrlprintTest, PrintsEveryStoredPageMode) {
    ASSERT_EQ(Mrlprint(Root() + " install").status, 0);
    const char* colour = "MRL Sample Color MFP";
    const char* mono = "MRL Sample Mono";
    struct Case {
        const char* printer;
        int pages;
        const char* options;
        size_t sides;
        const char* headLine; // a job-control line the head holds, or NULL
        int imagePageAt;      // the first physical page showing the image page (the third), -1 unchecked
    } cases[] = {
        {colour, 1, "--poster 2", 4, nullptr, -1},
        {colour, 1, "--poster 3 --crop-marks", 9, nullptr, -1},
        {colour, 2, "--poster 2 --reverse", 8, nullptr, -1},
        // Seven pages on four sides of two sheets, a blank half among them.
        {colour, 7, "--booklet 0", 4, nullptr, -1},
        {colour, 7, "--booklet 1 --binding right", 4, nullptr, -1},
        // Sub-booklets of one sheet: pages 1-4 and 5-7.
        {colour, 7, "--booklet 2 --booklet-sheets 1", 4, nullptr, -1},
        {colour, 3, "--reverse", 3, nullptr, 0},
        {colour, 3, "--copies 3 --collate", 9, "@PJL SET JOBATTR=\"@JOCO=1\"", 2},
        {colour, 3, "--copies 3 --no-collate", 3, "@PJL SET JOBATTR=\"@JOCO=3\"", 2},
        {colour, 3, "--copies 2 --collate --reverse", 6, "@PJL SET JOBATTR=\"@JOCO=1\"", 0},
        {colour, 4, "--color auto", 4, "@PJL SET RENDERMODE=COLOR", -1},
        {colour, 4, "--color mono", 4, "@PJL SET RENDERMODE=GRAYSCALE", -1},
        {colour, 2, "--cover-tray 4", 2, nullptr, -1},
        // A blank cover sheet before the pages, a blank back cover after them.
        {colour, 2, "--blank-cover 4 --back-cover 1", 4, nullptr, -1},
        {colour, 3, "--reverse --back-cover 4", 4, nullptr, 1},
        {mono, 1, "--poster 2", 4, nullptr, -1},
        {mono, 1, "--poster 4", 16, nullptr, -1},
        {mono, 7, "--booklet 0 --binding left", 4, nullptr, -1},
        {mono, 3, "--reverse", 3, nullptr, 0},
        {mono, 3, "--copies 3 --collate", 3, "@JOCO=3", 2},
        {mono, 2, "--blank-cover 4 --back-cover 4", 4, nullptr, -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + " -n " + std::to_string(c.pages) + " " + c.options);
        mrltest::pjl::Job job;
        std::string bytes =
            PrintJob(c.printer, c.pages, c.options, "mode-" + std::to_string(n++) + ".prn", c.sides, &job);
        if (bytes.empty()) continue;
        if (c.imagePageAt >= 0) {
            // The image page is the one with the images at every depth.
            int at = -1;
            for (int page = 0; page < (int)c.sides && at < 0; ++page)
                if (CountOps(PageOps(job.xl, page), "BeginImage") >= 17) at = page;
            EXPECT_EQ(at, c.imagePageAt) << "the order of the pages";
        }
        if (c.headLine) {
            std::vector<std::string> head = job.headTexts();
            EXPECT_NE(std::find(head.begin(), head.end(), c.headLine), head.end()) << c.headLine;
        }
        ExpectDrawn(bytes, c.sides);
    }
}

// A document sent as a PC-fax on the colour model: a spooler job per
// destination, each with its own destination line, a send sheet naming its
// recipient and the document's pages; with --fax-one-job one job for all.
// Every job decodes and the interpreter draws its pages and sheet.
TEST_F(MrlprintTest, AFaxGoesToEachDestinationWithItsSendSheet) {
    ASSERT_EQ(Mrlprint(Root() + " install").status, 0);
    struct Case {
        const char* options;
        std::vector<std::vector<std::string>> jobs; // the destination numbers of each job
    } cases[] = {
        {"--fax 0311112222,0322223333,0333334444", {{"0311112222"}, {"0322223333"}, {"0333334444"}}},
        {"--fax 0311112222,0322223333 --fax-one-job", {{"0311112222", "0322223333"}}},
        {"--fax 0311112222", {{"0311112222"}}},
    };
    constexpr int kPages = 2;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string base = "fax-" + std::to_string(n++);
        Outcome r = Mrlprint(Root() + " print -n " + std::to_string(kPages) + " " + c.options + " -o " +
                             (root_ / (base + ".prn")).string());
        ASSERT_EQ(r.status, 0) << r.output;
        for (size_t j = 0; j < c.jobs.size(); ++j) {
            SCOPED_TRACE("job " + std::to_string(j + 1));
            fs::path file = root_ / (j == 0 ? base + ".prn" : base + "-" + std::to_string(j + 1) + ".prn");
            ASSERT_TRUE(fs::exists(file)) << r.output;
            std::string rest;
            std::vector<faxtest::SheetStream> sheets = faxtest::CutSheets(Contents(file), &rest);
            size_t named = 0;
            for (const faxtest::SheetStream& s : sheets) {
                std::vector<std::string> texts = faxtest::Texts(s);
                for (size_t k = 0; k < c.jobs[j].size(); ++k) {
                    std::string who = c.jobs.size() > 1 ? "Recipient " + std::to_string(j + 1) : "";
                    if (!who.empty() && std::find(texts.begin(), texts.end(), who) != texts.end()) ++named;
                }
            }
            if (c.jobs.size() > 1) {
                EXPECT_EQ(named, 1u) << "the sheet names its own recipient";
            }
            mrltest::pjl::Job job = mrltest::pjl::SplitJob(rest);
            ASSERT_TRUE(job.ok) << job.error;
            std::vector<std::string> numbers;
            std::string drawable;
            for (size_t at = 0; at < rest.size();) {
                size_t end = rest.find('\n', at);
                end = end == std::string::npos ? rest.size() : end + 1;
                if (rest.compare(at, 6, "@FANU=") == 0)
                    numbers.push_back(rest.substr(at + 6, rest.find('{', at) - at - 6));
                else
                    drawable.append(rest, at, end - at);
                at = end;
            }
            EXPECT_EQ(numbers, c.jobs[j]) << "each job names its own destinations";
            EXPECT_EQ(job.xl.count("BeginPage"), (size_t)kPages + 1) << "the send sheet and the pages";
            ExpectDrawn(drawable, kPages + 1);
        }
        EXPECT_FALSE(fs::exists(root_ / (base + "-" + std::to_string(c.jobs.size() + 1) + ".prn")));
    }
    EXPECT_EQ(Mrlprint(Root() + " print --fax 03-1111,abc").status, 2);
    EXPECT_EQ(Mrlprint(Root() + " print --fax-one-job").status, 2);
}
