// The application's image calls on a printer context as the driver sees
// them: the fixture rendering library (gdifix.h) logs each blit entry with
// its source surface (format, size, row order, a checksum of its rows), the
// translation, the source's pixels through it as device colours, the
// rectangles and the ROP4. Tables pin the same picture at every depth and
// layout through StretchDIBits, SetDIBitsToDevice and a DIB section, the
// entry each call and set of hooks reaches (the engine breaking down what
// the driver does not hook), clipping, the cut of a source reaching outside
// its bitmap, drawing into memory contexts, and the refusals.
#include "gdifix_test.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace mrltest;

namespace {

const char16_t kPrinter[] = u"GDI Blit Printer";
constexpr FLONG kHooks = 0x24EB; // the renderer's: BitBlt, StretchBlt, CopyBits, StretchBltROP among them

// The value of " key=" in a logged line, up to the next space.
std::string Field(const std::string& line, const std::string& key) {
    size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return "(missing)";
    at += key.size() + 2;
    return line.substr(at, line.find(' ', at) - at);
}
std::string Entry(const std::string& line) { return line.substr(0, line.find('#')); }

const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255),
               kBlack = RGB(0, 0, 0), kYellow = RGB(255, 255, 0), kCyan = RGB(0, 255, 255),
               kMagenta = RGB(255, 0, 255);

// A device colour of the blue-green-red device as the fixture logs it.
std::string Device(COLORREF c) {
    char text[8];
    snprintf(text, sizeof text, "%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

// A picture of rows of colours as the fixture's " px=" field.
using Picture = std::vector<std::vector<COLORREF>>;
std::string Pixels(const Picture& p) {
    std::string text;
    for (size_t y = 0; y < p.size(); ++y) {
        if (y) text += ";";
        for (size_t x = 0; x < p[y].size(); ++x) text += (x ? "," : "") + Device(p[y][x]);
    }
    return text;
}

// A DIB of a picture: its BITMAPINFO (header, then colours or masks) and
// its rows, bottom up unless told otherwise.
struct Dib {
    std::vector<BYTE> info;
    std::vector<BYTE> bits;
    unsigned fnv = 0; // FNV-1a of the rows' bytes, top row first, without padding
    const BITMAPINFO* bmi() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

struct Format {
    const char* name;
    WORD bits;
    DWORD compression;
    std::vector<COLORREF> palette; // 1, 4 and 8 bits
    DWORD masks[3];                // BI_BITFIELDS: red, green, blue
};

DWORD Channel(unsigned value, DWORD mask) {
    if (!mask) return 0;
    int shift = 0, width = 0;
    while (!((mask >> shift) & 1)) ++shift;
    while ((mask >> (shift + width)) & 1) ++width;
    return ((DWORD)(value >> (8 - width)) << shift) & mask;
}

Dib MakeDib(const Format& f, const Picture& p, bool topDown) {
    LONG w = (LONG)p[0].size(), h = (LONG)p.size();
    Dib d;
    size_t extra = f.bits <= 8 ? f.palette.size() * 4 : f.compression == BI_BITFIELDS ? 12 : 0;
    d.info.assign(sizeof(BITMAPINFOHEADER) + extra, 0);
    auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(d.info.data());
    hdr->biSize = sizeof(BITMAPINFOHEADER);
    hdr->biWidth = w;
    hdr->biHeight = topDown ? -h : h;
    hdr->biPlanes = 1;
    hdr->biBitCount = f.bits;
    hdr->biCompression = f.compression;
    hdr->biClrUsed = f.bits <= 8 ? (DWORD)f.palette.size() : 0;
    BYTE* after = d.info.data() + sizeof(BITMAPINFOHEADER);
    for (size_t i = 0; f.bits <= 8 && i < f.palette.size(); ++i) {
        after[4 * i] = GetBValue(f.palette[i]);
        after[4 * i + 1] = GetGValue(f.palette[i]);
        after[4 * i + 2] = GetRValue(f.palette[i]);
    }
    if (f.compression == BI_BITFIELDS) memcpy(after, f.masks, 12);
    size_t stride = ((size_t)w * f.bits + 31) / 32 * 4, rowBytes = ((size_t)w * f.bits + 7) / 8;
    std::vector<std::vector<BYTE>> rows;
    for (const auto& line : p) {
        std::vector<BYTE> row(stride, 0);
        for (LONG x = 0; x < w; ++x) {
            COLORREF c = line[x];
            DWORD v = 0;
            if (f.bits <= 8) {
                v = (DWORD)(std::find(f.palette.begin(), f.palette.end(), c) - f.palette.begin());
            } else {
                DWORD r = f.masks[0], g = f.masks[1], b = f.masks[2];
                if (f.compression != BI_BITFIELDS) {
                    r = f.bits == 16 ? 0x7C00 : 0xFF0000;
                    g = f.bits == 16 ? 0x03E0 : 0x00FF00;
                    b = f.bits == 16 ? 0x001F : 0x0000FF;
                }
                v = Channel(GetRValue(c), r) | Channel(GetGValue(c), g) | Channel(GetBValue(c), b);
            }
            switch (f.bits) {
            case 1: row[x / 8] |= (BYTE)(v << (7 - x % 8)); break;
            case 4: row[x / 2] |= (BYTE)(x % 2 ? v : v << 4); break;
            case 8: row[x] = (BYTE)v; break;
            default:
                for (int i = 0; i < f.bits / 8; ++i) row[(size_t)x * (f.bits / 8) + i] = (BYTE)(v >> (8 * i));
            }
        }
        rows.push_back(row);
    }
    d.fnv = 2166136261u;
    for (const auto& row : rows)
        for (size_t i = 0; i < rowBytes; ++i) d.fnv = (d.fnv ^ row[i]) * 16777619u;
    for (LONG y = 0; y < h; ++y) {
        const auto& row = rows[topDown ? y : h - 1 - y];
        d.bits.insert(d.bits.end(), row.begin(), row.end());
    }
    return d;
}

const Picture kPicture = {{kRed, kGreen, kBlue, kWhite}, {kBlack, kYellow, kCyan, kMagenta}};
const Picture kTwoColours = {{kRed, kCyan, kCyan, kRed}, {kCyan, kRed, kRed, kCyan}};

// Every depth and layout of a source; the palettes in an order of their own.
const std::vector<Format>& Formats() {
    static const std::vector<Format> formats = {
        {"1", 1, BI_RGB, {kCyan, kRed}, {}},
        {"4", 4, BI_RGB, {kMagenta, kWhite, kBlack, kRed, kCyan, kGreen, kYellow, kBlue}, {}},
        {"8", 8, BI_RGB, {kWhite, kBlue, kYellow, kRed, kMagenta, kGreen, kCyan, kBlack}, {}},
        {"16 5-5-5", 16, BI_RGB, {}, {}},
        {"16 5-6-5", 16, BI_BITFIELDS, {}, {0xF800, 0x07E0, 0x001F}},
        {"24", 24, BI_RGB, {}, {}},
        {"32", 32, BI_RGB, {}, {}},
        {"32 red low", 32, BI_BITFIELDS, {}, {0x000000FF, 0x0000FF00, 0x00FF0000}},
    };
    return formats;
}

// The translation each layout gives: flags, source type, device type, entries.
std::string XlateOf(const Format& f) {
    if (f.bits <= 8) return "2,1,8," + std::to_string(f.palette.size());
    if (f.bits == 16 || f.bits == 32) return "0,2,8,0"; // 32 bits: through the masks, the top byte dropped
    return "1,8,8,0"; // 24-bit blue-green-red on a blue-green-red device: trivial
}

// BMF_* of a depth, as the fixture logs the source format.
std::string FormatOf(WORD bits) {
    return std::to_string(bits == 1 ? 1 : bits == 4 ? 2 : bits == 8 ? 3 : bits == 16 ? 4 : bits == 24 ? 5 : 6);
}

class BlitTest : public FixtureDriverTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        control_.drawing = TRUE;
        control_.hooks = kHooks;
    }
    void Start(FLONG hooks = kHooks) {
        control_.hooks = hooks;
        InstallFixturePrinter(kPrinter, u"C:\\blit.prn");
        OpenPage(kPrinter, u"blits", true);
    }
    template <typename H>
    H Keep(H h) {
        EXPECT_NE(h, nullptr) << plat_ErrorName(GetLastError());
        if (h) objects_.push_back(h);
        return h;
    }
    // A memory context deleted at the end, with a DIB section of the DIB's
    // picture selected; its bits in *bits.
    HDC Memory(const Dib& d, void** bits = nullptr) {
        HDC mem = CreateCompatibleDC(hdc_);
        EXPECT_NE(mem, nullptr);
        memories_.push_back(mem);
        void* pv = nullptr;
        HBITMAP hbm = Keep(CreateDIBSection(hdc_, d.bmi(), DIB_RGB_COLORS, &pv, nullptr, 0));
        EXPECT_NE(pv, nullptr);
        if (pv) memcpy(pv, d.bits.data(), d.bits.size());
        EXPECT_EQ(SelectObject(mem, hbm), nullptr) << "a new memory context has no bitmap";
        if (bits) *bits = pv;
        return mem;
    }
    void TearDown() override {
        for (HDC m : memories_) EXPECT_TRUE(DeleteDC(m));
        FixtureDriverTest::TearDown();
    }
    // The blit entries called since the last call.
    Log Blits() {
        Log lines;
        for (const std::string& l : log_)
            for (const char* e : {"DrvBitBlt", "DrvCopyBits", "DrvStretchBlt", "DrvStretchBltROP", "DrvPlgBlt"})
                if (Entry(l) == e) lines.push_back(l);
        log_.clear();
        return lines;
    }
    std::string One(const std::function<BOOL()>& draw) {
        SetLastError(kPoison);
        EXPECT_TRUE(draw()) << plat_ErrorName(GetLastError());
        Log lines = Blits();
        EXPECT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        return lines.empty() ? std::string() : lines.front();
    }
    std::vector<HDC> memories_;
};

} // namespace

// The same picture at every depth and layout reaches DrvCopyBits as the
// caller's own rows at their own depth, top row first whatever the layout,
// with a translation that gives the device colours, through each of the
// three ways in.
TEST_F(BlitTest, EveryDepthReachesDrvCopyBitsWithItsTranslation) {
    Start();
    for (const Format& f : Formats()) {
        for (bool topDown : {false, true}) {
            const Picture& picture = f.bits == 1 ? kTwoColours : kPicture;
            Dib d = MakeDib(f, picture, topDown);
            HDC mem = Memory(d);
            struct Way {
                const char* name;
                std::function<BOOL()> call;
            } ways[] = {
                {"StretchDIBits",
                 [&] {
                     return StretchDIBits(hdc_, 10, 20, 4, 2, 0, 0, 4, 2, d.bits.data(), d.bmi(), DIB_RGB_COLORS,
                                          SRCCOPY) == 2;
                 }},
                {"SetDIBitsToDevice",
                 [&] { return SetDIBitsToDevice(hdc_, 10, 20, 4, 2, 0, 0, 0, 2, d.bits.data(), d.bmi(), DIB_RGB_COLORS) == 2; }},
                {"BitBlt from a DIB section", [&] { return BitBlt(hdc_, 10, 20, 4, 2, mem, 0, 0, SRCCOPY); }},
            };
            for (const Way& way : ways) {
                SCOPED_TRACE(std::string(f.name) + (topDown ? " top-down " : " bottom-up ") + way.name);
                std::string line = One(way.call);
                EXPECT_EQ(Entry(line), "DrvCopyBits");
                EXPECT_EQ(Field(line, "rect"), "(10,20,14,22)");
                char fnv[16];
                snprintf(fnv, sizeof fnv, "%08x", d.fnv);
                EXPECT_EQ(Field(line, "src"), FormatOf(f.bits) + ",4x2," + (topDown ? "td" : "bu") + ",fnv=" + fnv);
                EXPECT_EQ(Field(line, "xlate"), XlateOf(f));
                EXPECT_EQ(Field(line, "px"), Pixels(picture));
                // What a driver probes: 24 bits the identity, 32 bits the top byte dropped, red low swapped.
                const char* probe = f.bits == 24                                   ? "0000ff/00ff00/ff0000/ff000000"
                                    : f.bits == 32 && f.compression == BI_RGB      ? "0000ff/00ff00/ff0000/00000000"
                                    : f.bits == 32 && f.compression == BI_BITFIELDS ? "ff0000/00ff00/0000ff/00000000"
                                                                                   : nullptr;
                if (probe) {
                    EXPECT_EQ(Field(line, "probe"), probe);
                }
            }
        }
    }
}

// MaskBlt hands the source through with its mask; PlgBlt's quarter turn is
// drawn by the engine at the source's own depth: at every depth the
// driver sees the picture masked, and turned.
TEST_F(BlitTest, MaskBltAndPlgBltKeepEveryDepth) {
    Start();
    Format one = {"1", 1, BI_RGB, {kBlack, kWhite}, {}};
    Dib m = MakeDib(one, {{kWhite, kBlack, kWhite, kBlack}, {kBlack, kWhite, kBlack, kWhite}}, true);
    void* pv = nullptr;
    HBITMAP mask = Keep(CreateDIBSection(hdc_, m.bmi(), DIB_RGB_COLORS, &pv, nullptr, 0));
    ASSERT_NE(pv, nullptr);
    memcpy(pv, m.bits.data(), m.bits.size());
    const POINT turned[3] = {{12, 10}, {12, 14}, {10, 10}}; // the top row down the right
    for (const Format& f : Formats()) {
        SCOPED_TRACE(f.name);
        const Picture& p = f.bits == 1 ? kTwoColours : kPicture;
        HDC mem = Memory(MakeDib(f, p, false));
        std::string line =
            One([&] { return MaskBlt(hdc_, 1, 2, 4, 2, mem, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)); });
        EXPECT_EQ(Field(line, "rop4"), "0xaacc");
        EXPECT_EQ(Field(line, "px"), Device(p[0][0]) + ",/," + Device(p[0][2]) + ",/;/," + Device(p[1][1]) + ",/," +
                                         Device(p[1][3]));
        line = One([&] { return PlgBlt(hdc_, turned, mem, 0, 0, 4, 2, nullptr, 0, 0); });
        EXPECT_EQ(Field(line, "src").substr(0, 9), FormatOf(f.bits) + ",2x4,td,");
        EXPECT_EQ(Field(line, "xlate"), XlateOf(f));
        Picture turnedPicture;
        for (int y = 0; y < 4; ++y) turnedPicture.push_back({p[1][y], p[0][y]});
        EXPECT_EQ(Field(line, "px"), Pixels(turnedPicture));
    }
}

// SetDIBitsToDevice of a band of one row: StartScan counts from the bottom
// of a bottom-up DIB and from the top of a top-down one, so the same band
// number lands on the other row.
TEST_F(BlitTest, SetDIBitsToDeviceCountsBandsAsTheDibLiesInMemory) {
    Start();
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        Dib d = MakeDib(Formats()[5], kPicture, topDown);
        const BYTE* second = d.bits.data() + 12; // the band: the second row in memory
        std::string line = One([&] {
            return SetDIBitsToDevice(hdc_, 10, 20, 4, 2, 0, 0, 1, 1, second, d.bmi(), DIB_RGB_COLORS) == 1;
        });
        EXPECT_EQ(Field(line, "rect"), topDown ? "(10,21,14,22)" : "(10,20,14,21)");
        EXPECT_EQ(Field(line, "px"), Pixels({kPicture[topDown ? 1 : 0]})) << "the picture's row of that band";
    }
}

// Which entry each call reaches, by the hooks the driver gave: plain copies
// of equal size DrvCopyBits, other operations DrvBitBlt, other sizes and
// mirroring DrvStretchBlt or DrvStretchBltROP; what is not hooked the
// engine breaks down into what is.
TEST_F(BlitTest, EachCallReachesTheEntryItsHooksGive) {
    Start(kHooks | HOOK_PLGBLT);
    Dib d = MakeDib(Formats()[5], kPicture, false); // 24 bits
    HDC mem = Memory(d);
    HBITMAP mask = nullptr;
    {
        // A 1-bit DIB section as the mask: 1010 over 0101.
        Format one = {"1", 1, BI_RGB, {kBlack, kWhite}, {}};
        Dib m = MakeDib(one, {{kWhite, kBlack, kWhite, kBlack}, {kBlack, kWhite, kBlack, kWhite}}, true);
        void* pv = nullptr;
        mask = Keep(CreateDIBSection(hdc_, m.bmi(), DIB_RGB_COLORS, &pv, nullptr, 0));
        memcpy(pv, m.bits.data(), m.bits.size());
    }
    HBRUSH red = Keep(CreateSolidBrush(kRed));
    SelectObject(hdc_, red);
    const POINT turned[3] = {{20, 10}, {20, 14}, {18, 10}}; // a quarter turn
    struct Case {
        const char* name;
        std::function<BOOL()> call;
        const char* entry;
        std::vector<std::pair<const char*, const char*>> fields;
    } cases[] = {
        {"BitBlt SRCCOPY", [&] { return BitBlt(hdc_, 1, 2, 4, 2, mem, 0, 0, SRCCOPY); }, "DrvCopyBits",
         {{"rect", "(1,2,5,4)"}, {"at", "(0,0)"}}},
        {"BitBlt SRCINVERT", [&] { return BitBlt(hdc_, 1, 2, 2, 2, mem, 2, 0, SRCINVERT); }, "DrvBitBlt",
         {{"rect", "(1,2,3,4)"}, {"rop4", "0x6666"}, {"brush", "none"}, {"at", "(2,0)"},
          {"px", "0000ff,ffffff;00ffff,ff00ff"}}},
        {"BitBlt MERGECOPY takes the brush", [&] { return BitBlt(hdc_, 1, 2, 4, 2, mem, 0, 0, MERGECOPY); },
         "DrvBitBlt", {{"rop4", "0xc0c0"}, {"brush", "sff0000"}}},
        {"BitBlt PATCOPY reads no source", [&] { return BitBlt(hdc_, 1, 2, 4, 2, nullptr, 0, 0, PATCOPY); },
         "DrvBitBlt", {{"rop4", "0xf0f0"}, {"src", "(missing)"}}},
        {"StretchBlt twice as large", [&] { return StretchBlt(hdc_, 0, 0, 8, 4, mem, 0, 0, 4, 2, SRCCOPY); },
         "DrvStretchBlt", {{"dst", "(0,0,8,4)"}, {"srcrect", "(0,0,4,2)"}, {"mode", "1"}}},
        {"StretchBlt mirrored at equal size", [&] { return StretchBlt(hdc_, 4, 0, -4, 2, mem, 0, 0, 4, 2, SRCCOPY); },
         "DrvStretchBlt", {{"dst", "(4,0,0,2)"}, {"srcrect", "(0,0,4,2)"}}},
        {"StretchBlt SRCAND", [&] { return StretchBlt(hdc_, 0, 0, 8, 4, mem, 0, 0, 4, 2, SRCAND); },
         "DrvStretchBltROP", {{"rop4", "0x8888"}, {"brush", "none"}}},
        {"MaskBlt", [&] { return MaskBlt(hdc_, 1, 2, 4, 2, mem, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)); },
         "DrvBitBlt", {{"rop4", "0xaacc"}, {"px", "ff0000,/,0000ff,/;/,ffff00,/,ff00ff"}}},
        {"MaskBlt without a mask", [&] { return MaskBlt(hdc_, 1, 2, 4, 2, mem, 0, 0, nullptr, 0, 0, MAKEROP4(SRCCOPY, 0)); },
         "DrvCopyBits", {{"rect", "(1,2,5,4)"}}},
        {"PlgBlt", [&] { return PlgBlt(hdc_, turned, mem, 0, 0, 4, 2, nullptr, 0, 0); }, "DrvPlgBlt",
         {{"pts", "20,10;20,14;18,10"}, {"srcrect", "(0,0,4,2)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string line = One(c.call);
        EXPECT_EQ(Entry(line), c.entry) << line;
        for (const auto& f : c.fields) EXPECT_EQ(Field(line, f.first), f.second) << f.first << " of " << line;
    }
}

// Without DrvPlgBlt a parallelogram along the axes is a stretch and any
// other the engine draws into a bitmap of its bounds, reaching DrvBitBlt
// through a mask of the pixels it covers.
TEST_F(BlitTest, PlgBltWithoutItsEntryIsAStretchOrAMaskedBlit) {
    Start();
    Dib d = MakeDib(Formats()[5], kPicture, false);
    HDC mem = Memory(d);
    const POINT axis[3] = {{10, 10}, {18, 10}, {10, 14}};
    std::string line = One([&] { return PlgBlt(hdc_, axis, mem, 0, 0, 4, 2, nullptr, 0, 0); });
    EXPECT_EQ(Entry(line), "DrvStretchBlt");
    EXPECT_EQ(Field(line, "dst"), "(10,10,18,14)");
    // A quarter turn clockwise: the source's top row runs down the right.
    const POINT turned[3] = {{12, 10}, {12, 14}, {10, 10}};
    line = One([&] { return PlgBlt(hdc_, turned, mem, 0, 0, 4, 2, nullptr, 0, 0); });
    EXPECT_EQ(Entry(line), "DrvBitBlt");
    EXPECT_EQ(Field(line, "rect"), "(10,10,12,14)");
    EXPECT_EQ(Field(line, "rop4"), "0xaacc");
    EXPECT_EQ(Field(line, "px"), "000000,ff0000;ffff00,00ff00;00ffff,0000ff;ff00ff,ffffff");
}

// What the driver does not hook the engine breaks down: a stretch into a
// bitmap of the target's size handed to DrvCopyBits; an operation without
// DrvBitBlt composed in a bitmap read back through DrvCopyBits (which the
// fixture erases to white) and written through it; without either, the
// call fails.
TEST_F(BlitTest, TheEngineBreaksDownWhatTheDriverDoesNotHook) {
    Start(HOOK_COPYBITS);
    Dib d = MakeDib(Formats()[5], kPicture, false);
    HDC mem = Memory(d);
    std::string line = One([&] { return StretchBlt(hdc_, 0, 0, 8, 2, mem, 0, 0, 4, 2, SRCCOPY); });
    EXPECT_EQ(Entry(line), "DrvCopyBits");
    EXPECT_EQ(Field(line, "rect"), "(0,0,8,2)");
    EXPECT_EQ(Field(line, "src").substr(0, 13), "5,8x2,td,fnv=") << "a bitmap of the target's size";
    EXPECT_EQ(Field(line, "px"), "ff0000,ff0000,00ff00,00ff00,0000ff,0000ff,ffffff,ffffff;"
                                 "000000,000000,ffff00,ffff00,00ffff,00ffff,ff00ff,ff00ff");

    SetLastError(kPoison);
    ASSERT_TRUE(BitBlt(hdc_, 5, 6, 2, 1, mem, 0, 1, SRCINVERT)) << plat_ErrorName(GetLastError());
    Log lines = Blits();
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(Field(lines[0], "to").substr(0, 13), "5,2x1,td,fnv=");
    EXPECT_EQ(Field(lines[0], "at"), "(5,6)") << "the destination read first";
    EXPECT_EQ(Field(lines[1], "rect"), "(5,6,7,7)");
    EXPECT_EQ(Field(lines[1], "px"), "ffffff,0000ff") << "white XOR black, white XOR yellow";
}

// The engine's stretch for a driver without stretch entries keeps the
// source's depth and translation at every depth: the picture doubled.
TEST_F(BlitTest, TheEnginesStretchKeepsTheSourcesDepth) {
    Start(HOOK_COPYBITS);
    for (const Format& f : Formats()) {
        SCOPED_TRACE(f.name);
        const Picture& picture = f.bits == 1 ? kTwoColours : kPicture;
        Dib d = MakeDib(f, picture, false);
        HDC mem = Memory(d);
        std::string line = One([&] { return StretchBlt(hdc_, 0, 0, 8, 2, mem, 0, 0, 4, 2, SRCCOPY); });
        EXPECT_EQ(Entry(line), "DrvCopyBits");
        EXPECT_EQ(Field(line, "src").substr(0, 9), FormatOf(f.bits) + ",8x2,td,");
        EXPECT_EQ(Field(line, "xlate"), XlateOf(f));
        Picture doubled;
        for (const auto& row : picture) {
            doubled.emplace_back();
            for (COLORREF c : row) doubled.back().insert(doubled.back().end(), {c, c});
        }
        EXPECT_EQ(Field(line, "px"), Pixels(doubled));
    }
}

// The context's stretch mode reaches the driver; SaveDC keeps it.
TEST_F(BlitTest, TheStretchModeReachesTheDriverAndIsSaved) {
    Start();
    Dib d = MakeDib(Formats()[5], kPicture, false);
    HDC mem = Memory(d);
    auto mode = [&] { return Field(One([&] { return StretchBlt(hdc_, 0, 0, 8, 4, mem, 0, 0, 4, 2, SRCCOPY); }), "mode"); };
    EXPECT_EQ(mode(), "1") << "BLACKONWHITE at first";
    EXPECT_EQ(SetStretchBltMode(hdc_, HALFTONE), BLACKONWHITE);
    int level = SaveDC(hdc_);
    EXPECT_EQ(SetStretchBltMode(hdc_, COLORONCOLOR), HALFTONE);
    EXPECT_EQ(mode(), "3");
    ASSERT_TRUE(RestoreDC(hdc_, level));
    EXPECT_EQ(GetStretchBltMode(hdc_), HALFTONE);
    EXPECT_EQ(mode(), "4");
    SetLastError(kPoison);
    EXPECT_EQ(SetStretchBltMode(hdc_, 5), 0);
    EXPECT_ERROR(ERROR_INVALID_PARAMETER);
}

TEST_F(BlitTest, WithoutBlitHooksTheCallFails) {
    Start(0);
    Dib d = MakeDib(Formats()[5], kPicture, false);
    HDC mem = Memory(d);
    SetLastError(kPoison);
    EXPECT_FALSE(BitBlt(hdc_, 0, 0, 4, 2, mem, 0, 0, SRCCOPY));
    EXPECT_ERROR(ERROR_NOT_SUPPORTED);
    SetLastError(kPoison);
    EXPECT_FALSE(StretchBlt(hdc_, 0, 0, 8, 4, mem, 0, 0, 4, 2, SRCCOPY));
    EXPECT_ERROR(ERROR_NOT_SUPPORTED);
    EXPECT_TRUE(Blits().empty());
}

// The context's clip reaches the driver; a source rectangle reaching out of
// its bitmap is cut and the target edge moves with it; a stretch's source
// must lie on the bitmap.
TEST_F(BlitTest, ClipsAndSourceCuts) {
    Start();
    Dib d = MakeDib(Formats()[5], kPicture, false);
    HDC mem = Memory(d);
    ASSERT_NE(IntersectClipRect(hdc_, 0, 0, 12, 50), ERROR);
    std::string line = One([&] { return BitBlt(hdc_, 10, 20, 4, 2, mem, 0, 0, SRCCOPY); });
    EXPECT_EQ(Field(line, "clip"), "R(0,0,12,50)");
    ASSERT_NE(SelectClipRgn(hdc_, nullptr), ERROR);

    struct Case {
        int x, y, sx, sy;
        const char* rect;
        const char* at;
        const char* px;
    } cases[] = {
        {10, 20, -2, 0, "(12,20,14,22)", "(0,0)", "ff0000,00ff00;000000,ffff00"},
        {10, 20, 2, 1, "(10,20,12,21)", "(2,1)", "00ffff,ff00ff"},
        {10, 20, -1, -1, "(11,21,14,22)", "(0,0)", "ff0000,00ff00,0000ff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sx) + "," + std::to_string(c.sy));
        line = One([&] { return BitBlt(hdc_, c.x, c.y, 4, 2, mem, c.sx, c.sy, SRCCOPY); });
        EXPECT_EQ(Field(line, "rect"), c.rect);
        EXPECT_EQ(Field(line, "at"), c.at);
        EXPECT_EQ(Field(line, "px"), c.px);
    }
    SetLastError(kPoison);
    EXPECT_FALSE(StretchBlt(hdc_, 0, 0, 8, 4, mem, -1, 0, 4, 2, SRCCOPY));
    EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(Blits().empty());
}

// Onto a memory context the engine draws into its DIB section: its bits
// change where the operation says; from the printer's context its driver's
// DrvCopyBits reads the device, which the fixture gives as white.
TEST_F(BlitTest, MemoryContextsAreDrawnByTheEngine) {
    Start();
    Format f24 = Formats()[5];
    Dib source = MakeDib(f24, kPicture, true);
    Dib target = MakeDib(f24, {{kBlack, kBlack, kBlack, kBlack}, {kWhite, kWhite, kWhite, kWhite}}, true);
    HDC src = Memory(source);
    void* bits = nullptr;
    HDC dst = Memory(target, &bits);
    ASSERT_TRUE(BitBlt(dst, 1, 0, 2, 2, src, 0, 0, SRCINVERT));
    auto pixel = [&](int x, int y) {
        const BYTE* p = (const BYTE*)bits + y * 12 + x * 3;
        return RGB(p[2], p[1], p[0]);
    };
    const Picture expected = {{kBlack, kRed, kGreen, kBlack}, {kWhite, kWhite, kBlue, kWhite}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel(x, y), expected[y][x]) << x << "," << y;
    ASSERT_TRUE(StretchBlt(dst, 0, 0, 4, 2, src, 3, 0, -2, 1, SRCCOPY)) << "mirrored, twice as wide, twice as high";
    const Picture stretched = {{kBlue, kBlue, kGreen, kGreen}, {kBlue, kBlue, kGreen, kGreen}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel(x, y), stretched[y][x]) << x << "," << y;
    EXPECT_TRUE(Blits().empty()) << "the driver sees none of it";

    ASSERT_TRUE(BitBlt(dst, 0, 0, 2, 1, hdc_, 30, 40, SRCCOPY));
    Log lines = Blits();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Field(lines[0], "at"), "(30,40)");
    EXPECT_EQ(pixel(0, 0), kWhite);
    EXPECT_EQ(pixel(1, 0), kWhite);
    EXPECT_EQ(pixel(2, 0), kGreen) << "outside the rectangle";
}

TEST_F(BlitTest, BadSourcesAndHeadersAreRefused) {
    Start();
    Dib d = MakeDib(Formats()[5], kPicture, false);
    HDC empty = CreateCompatibleDC(hdc_);
    ASSERT_NE(empty, nullptr);
    memories_.push_back(empty);
    Dib eight = MakeDib(Formats()[2], kPicture, false);
    HDC mem = Memory(eight);
    HBITMAP notOneBit = nullptr;
    {
        void* pv = nullptr;
        notOneBit = Keep(CreateDIBSection(hdc_, eight.bmi(), DIB_RGB_COLORS, &pv, nullptr, 0));
    }
    Dib bad = d;
    reinterpret_cast<BITMAPINFOHEADER*>(bad.info.data())->biBitCount = 12;
    struct Case {
        const char* name;
        std::function<bool()> call;
        DWORD error;
    } cases[] = {
        {"a memory context without a bitmap", [&] { return BitBlt(hdc_, 0, 0, 4, 2, empty, 0, 0, SRCCOPY) != FALSE; },
         ERROR_INVALID_PARAMETER},
        {"no source context", [&] { return BitBlt(hdc_, 0, 0, 4, 2, nullptr, 0, 0, SRCCOPY) != FALSE; },
         ERROR_INVALID_HANDLE},
        {"a mask of 8 bits",
         [&] { return MaskBlt(hdc_, 0, 0, 4, 2, mem, 0, 0, notOneBit, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)) != FALSE; },
         ERROR_INVALID_PARAMETER},
        {"StretchDIBits without bits",
         [&] { return StretchDIBits(hdc_, 0, 0, 4, 2, 0, 0, 4, 2, nullptr, d.bmi(), DIB_RGB_COLORS, SRCCOPY) != 0; },
         ERROR_INVALID_PARAMETER},
        {"StretchDIBits of 12 bits",
         [&] { return StretchDIBits(hdc_, 0, 0, 4, 2, 0, 0, 4, 2, bad.bits.data(), bad.bmi(), DIB_RGB_COLORS, SRCCOPY) != 0; },
         ERROR_INVALID_PARAMETER},
        {"StretchDIBits of palette indexes",
         [&] { return StretchDIBits(hdc_, 0, 0, 4, 2, 0, 0, 4, 2, d.bits.data(), d.bmi(), DIB_PAL_COLORS, SRCCOPY) != 0; },
         ERROR_INVALID_PARAMETER},
        {"SetDIBitsToDevice of more rows than the DIB",
         [&] { return SetDIBitsToDevice(hdc_, 0, 0, 4, 2, 0, 0, 1, 2, d.bits.data(), d.bmi(), DIB_RGB_COLORS) != 0; },
         ERROR_INVALID_PARAMETER},
        {"a DIB section of a file mapping",
         [&] {
             void* pv = nullptr;
             return CreateDIBSection(hdc_, d.bmi(), DIB_RGB_COLORS, &pv, (HANDLE)1, 0) != nullptr;
         },
         ERROR_INVALID_PARAMETER},
        {"PlgBlt without points", [&] { return PlgBlt(hdc_, nullptr, mem, 0, 0, 4, 2, nullptr, 0, 0) != FALSE; },
         ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetLastError(kPoison);
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_ERROR(c.error) << c.name;
    }
    EXPECT_TRUE(Blits().empty());
}
