// The sample document's pages: the vector page, the text page and the image
// page in turn, and the mixed page.
// The vector page shows what the driver makes of an application's lines and
// shapes: a registration square in the corner, cosmetic line styles,
// geometric lines with their caps and joins, a user style, Bezier shapes
// stroked and filled in colour, ellipse, pie, rounded rectangle and stars
// under both fill modes, the six hatches and two pattern brushes, a region
// clip, and raster operations over a coloured ground. The text page shows
// its text: the three DejaVu families in several sizes, bold and italic
// faces of their own and simulated ones, coloured text, an opaque box with
// a spacing array, text turned by 30, 45 and 60 degrees, and a line in each
// of the printer's device fonts, Japanese in a double-byte one. The image
// page shows images at every depth, a mask, a turned image, a tiny and a
// wide one, and red, green and blue swatches.
#include "sample_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Drawing in millimetres from the printable area's corner.
class Page {
public:
    Page(HDC hdc, int dpi) : hdc_(hdc), dpi_(dpi) {}
    LONG Px(double mm) const { return (LONG)(mm * dpi_ / 25.4 + 0.5); }
    POINT Pt(double x, double y) const { return POINT{Px(x), Px(y)}; }
    // Records the first failure.
    void Check(BOOL ok, const char* call) {
        if (!ok && !failed_) failed_ = call;
    }
    const char* failed() const { return failed_; }
    HDC dc() const { return hdc_; }

    // GDI objects made for the page, deleted with it.
    template <typename H> H Keep(H object, const char* call) {
        Check(object != nullptr, call);
        if (object) objects_.push_back(object);
        return object;
    }
    void Use(HGDIOBJ object) {
        if (object) SelectObject(hdc_, object);
    }
    ~Page() {
        SelectObject(hdc_, GetStockObject(BLACK_PEN));
        SelectObject(hdc_, GetStockObject(WHITE_BRUSH));
        SelectObject(hdc_, GetStockObject(SYSTEM_FONT));
        for (HGDIOBJ o : objects_) DeleteObject(o);
    }

    HPEN Cosmetic(int style, COLORREF colour) { return Keep(CreatePen(style, 0, colour), "CreatePen"); }
    HPEN Geometric(DWORD style, double widthMm, COLORREF colour, DWORD count = 0, const DWORD* dashes = nullptr) {
        LOGBRUSH brush = {BS_SOLID, colour, 0};
        return Keep(ExtCreatePen(PS_GEOMETRIC | style, (DWORD)Px(widthMm), &brush, count, dashes), "ExtCreatePen");
    }
    HBRUSH Solid(COLORREF colour) { return Keep(CreateSolidBrush(colour), "CreateSolidBrush"); }

    // Selects a font of `points` in `face`, turned counterclockwise by
    // `tenths` of a degree.
    void Font(const char16_t* face, double points, LONG weight = FW_NORMAL, bool italic = false, int tenths = 0,
              BYTE charset = DEFAULT_CHARSET) {
        LOGFONTW lf = {};
        lf.lfHeight = -(LONG)(points * dpi_ / 72 + 0.5);
        lf.lfWeight = weight;
        lf.lfItalic = italic ? 1 : 0;
        lf.lfEscapement = lf.lfOrientation = tenths;
        lf.lfCharSet = charset;
        std::u16string name = face;
        name.copy(reinterpret_cast<char16_t*>(lf.lfFaceName), LF_FACESIZE - 1);
        HFONT font = Keep(CreateFontIndirectW(&lf), "CreateFontIndirectW");
        if (font) Check(SelectObject(hdc_, font) != nullptr, "SelectObject");
    }
    // The selected font's line advance in millimetres.
    double LineMm() {
        TEXTMETRICW tm = {};
        BOOL ok = GetTextMetricsW(hdc_, &tm);
        Check(ok, "GetTextMetricsW");
        return ok ? (tm.tmHeight + tm.tmExternalLeading) * 25.4 / dpi_ : 5;
    }

private:
    HDC hdc_;
    int dpi_;
    const char* failed_ = nullptr;
    std::vector<HGDIOBJ> objects_;
};

void Line(Page& p, double x0, double y0, double x1, double y1) {
    POINT a = p.Pt(x0, y0), b = p.Pt(x1, y1);
    p.Check(MoveToEx(p.dc(), a.x, a.y, nullptr), "MoveToEx");
    p.Check(LineTo(p.dc(), b.x, b.y), "LineTo");
}

void Box(Page& p, double l, double t, double r, double b) {
    p.Check(Rectangle(p.dc(), p.Px(l), p.Px(t), p.Px(r), p.Px(b)), "Rectangle");
}

// The corner square that tests find the page by.
void Registration(Page& p) {
    p.Use(GetStockObject(NULL_PEN));
    p.Use(GetStockObject(BLACK_BRUSH));
    Box(p, 0, 0, 8, 8);
}

void LineStyles(Page& p) {
    const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
    for (int i = 0; i < 5; ++i) {
        p.Use(p.Cosmetic(styles[i], RGB(0, 0, 0)));
        Line(p, 12, 14 + 5.0 * i, 92, 14 + 5.0 * i);
    }
    const DWORD caps[] = {PS_ENDCAP_FLAT, PS_ENDCAP_SQUARE, PS_ENDCAP_ROUND};
    for (int i = 0; i < 3; ++i) {
        p.Use(p.Geometric(PS_SOLID | caps[i], 2.0, RGB(0, 0, 160)));
        Line(p, 110, 14 + 8.0 * i, 170, 14 + 8.0 * i);
    }
    const DWORD joins[] = {PS_JOIN_MITER, PS_JOIN_BEVEL, PS_JOIN_ROUND};
    const COLORREF colours[] = {RGB(200, 0, 0), RGB(0, 140, 0), RGB(0, 0, 200)};
    for (int i = 0; i < 3; ++i) {
        p.Use(p.Geometric(PS_SOLID | PS_ENDCAP_FLAT | joins[i], 2.5, colours[i]));
        double x = 12 + 55.0 * i;
        POINT zigzag[] = {p.Pt(x, 58), p.Pt(x + 12, 44), p.Pt(x + 24, 58), p.Pt(x + 36, 44), p.Pt(x + 48, 58)};
        p.Check(Polyline(p.dc(), zigzag, 5), "Polyline");
    }
    const DWORD dashes[] = {(DWORD)p.Px(6), (DWORD)p.Px(2), (DWORD)p.Px(1), (DWORD)p.Px(2)};
    p.Use(p.Geometric(PS_USERSTYLE | PS_ENDCAP_FLAT, 1.0, RGB(90, 0, 90), 4, dashes));
    Line(p, 12, 66, 170, 66);
}

void Shapes(Page& p) {
    HDC dc = p.dc();
    // A closed Bezier figure, filled and stroked.
    p.Use(p.Geometric(PS_SOLID | PS_JOIN_ROUND, 0.8, RGB(0, 0, 120)));
    p.Use(p.Solid(RGB(230, 40, 40)));
    p.Check(BeginPath(dc), "BeginPath");
    POINT start = p.Pt(12, 110);
    MoveToEx(dc, start.x, start.y, nullptr);
    POINT curve[] = {p.Pt(12, 70), p.Pt(52, 70), p.Pt(52, 95), p.Pt(52, 120), p.Pt(22, 125), p.Pt(12, 110)};
    p.Check(PolyBezierTo(dc, curve, 6), "PolyBezierTo");
    p.Check(CloseFigure(dc), "CloseFigure");
    p.Check(EndPath(dc), "EndPath");
    p.Check(StrokeAndFillPath(dc), "StrokeAndFillPath");

    p.Use(p.Cosmetic(PS_SOLID, RGB(0, 0, 0)));
    p.Use(p.Solid(RGB(0, 150, 0)));
    p.Check(Ellipse(dc, p.Px(60), p.Px(76), p.Px(100), p.Px(116)), "Ellipse");
    p.Use(p.Solid(RGB(250, 150, 0)));
    p.Check(Pie(dc, p.Px(106), p.Px(76), p.Px(146), p.Px(116), p.Px(146), p.Px(96), p.Px(126), p.Px(76)), "Pie");
    p.Use(p.Solid(RGB(0, 190, 220)));
    p.Check(RoundRect(dc, p.Px(150), p.Px(78), p.Px(180), p.Px(114), p.Px(8), p.Px(8)), "RoundRect");

    // Two five-pointed stars drawn as one crossing polygon each: even-odd
    // leaves the middle open, winding fills it.
    const double star[5][2] = {{0, -14}, {8.2, 11.3}, {-13.3, -4.3}, {13.3, -4.3}, {-8.2, 11.3}};
    const int modes[] = {ALTERNATE, WINDING};
    const COLORREF fills[] = {RGB(240, 220, 0), RGB(200, 0, 200)};
    for (int i = 0; i < 2; ++i) {
        POINT pts[5];
        for (int k = 0; k < 5; ++k) pts[k] = p.Pt(30 + 50.0 * i + star[k][0], 142 + star[k][1]);
        SetPolyFillMode(dc, modes[i]);
        p.Use(p.Solid(fills[i]));
        p.Check(Polygon(dc, pts, 5), "Polygon");
    }
    SetPolyFillMode(dc, ALTERNATE);
}

// An 8 x 8 pattern as a packed DIB: a 24-bit checker and a 1-bit diagonal.
std::vector<BYTE> PatternDib(WORD bits) {
    BITMAPINFOHEADER h = {};
    h.biSize = sizeof h;
    h.biWidth = 8;
    h.biHeight = 8;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = BI_RGB;
    const size_t header = sizeof h, palette = bits == 1 ? 2 * sizeof(RGBQUAD) : 0;
    const size_t row = bits == 24 ? 24 : 4; // 8 pixels, padded to 4 bytes
    std::vector<BYTE> dib(header + palette + row * 8, 0);
    memcpy(dib.data(), &h, header);
    BYTE* bitsAt = dib.data() + header + palette;
    if (bits == 24) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool on = ((x / 4) + (y / 4)) % 2 == 0;
                BYTE* px = bitsAt + row * y + 3 * x; // blue, green, red
                px[0] = on ? 200 : 255;
                px[1] = on ? 60 : 255;
                px[2] = on ? 0 : 255;
            }
    } else {
        BYTE* entries = dib.data() + header; // black, white
        entries[4] = entries[5] = entries[6] = 255;
        for (int y = 0; y < 8; ++y) bitsAt[row * y] = (BYTE)~(0x80 >> y); // one black pixel a row
    }
    return dib;
}

void Fills(Page& p) {
    p.Use(p.Cosmetic(PS_SOLID, RGB(0, 0, 0)));
    SetBkMode(p.dc(), OPAQUE);
    SetBkColor(p.dc(), RGB(255, 255, 255));
    const COLORREF colours[] = {RGB(0, 0, 0), RGB(200, 0, 0), RGB(0, 130, 0), RGB(0, 0, 200), RGB(120, 0, 120),
                                RGB(0, 120, 120)};
    for (int hatch = HS_HORIZONTAL; hatch <= HS_DIAGCROSS; ++hatch) {
        p.Use(p.Keep(CreateHatchBrush(hatch, colours[hatch]), "CreateHatchBrush"));
        double x = 12 + 27.0 * hatch;
        Box(p, x, 162, x + 22, 184);
    }
    std::vector<BYTE> checker = PatternDib(24), diagonal = PatternDib(1);
    p.Use(p.Keep(CreateDIBPatternBrushPt(checker.data(), DIB_RGB_COLORS), "CreateDIBPatternBrushPt"));
    Box(p, 12, 190, 60, 210);
    p.Use(p.Keep(CreateDIBPatternBrushPt(diagonal.data(), DIB_RGB_COLORS), "CreateDIBPatternBrushPt"));
    Box(p, 66, 190, 114, 210);
}

void ClipAndRops(Page& p) {
    HDC dc = p.dc();
    // A clip of two bars: the ellipse and the line show only inside them.
    HRGN bars = p.Keep(CreateRectRgn(p.Px(12), p.Px(218), p.Px(40), p.Px(250)), "CreateRectRgn");
    HRGN second = p.Keep(CreateRectRgn(p.Px(52), p.Px(218), p.Px(80), p.Px(250)), "CreateRectRgn");
    p.Check(CombineRgn(bars, bars, second, RGN_OR) == COMPLEXREGION, "CombineRgn");
    p.Check(SelectClipRgn(dc, bars) != ERROR, "SelectClipRgn");
    p.Use(GetStockObject(NULL_PEN));
    p.Use(p.Keep(CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 180)), "CreateHatchBrush"));
    p.Check(Ellipse(dc, p.Px(6), p.Px(214), p.Px(86), p.Px(254)), "Ellipse");
    p.Use(p.Geometric(PS_SOLID | PS_ENDCAP_FLAT, 3.0, RGB(220, 0, 0)));
    Line(p, 6, 234, 86, 234);
    p.Check(SelectClipRgn(dc, nullptr) != ERROR, "SelectClipRgn");

    // Raster operations over a ground of two colours.
    p.Use(GetStockObject(NULL_PEN));
    p.Use(p.Solid(RGB(0, 160, 255)));
    Box(p, 100, 218, 180, 234);
    p.Use(p.Solid(RGB(255, 220, 0)));
    Box(p, 100, 234, 180, 250);
    const int rops[] = {R2_COPYPEN, R2_MASKPEN, R2_MERGEPEN, R2_NOTXORPEN};
    p.Use(p.Solid(RGB(200, 0, 120)));
    for (int i = 0; i < 4; ++i) {
        SetROP2(dc, rops[i]);
        double x = 104 + 19.0 * i;
        Box(p, x, 222, x + 14, 246);
    }
    SetROP2(dc, R2_COPYPEN);
}

// ---------------------------------------------------------------- the text page
// Places in millimetres from the corner square, which tests look for: the
// families and sizes from 12 to 59, the styles from 62 to 88, colours at 92,
// the opaque box 100 to 112, the turned strings' baselines from (12, 175),
// (75, 175) and (140, 175), the device fonts from 184; below 225 the page is
// blank.

void Say(Page& p, double x, double y, const std::u16string& s) {
    p.Check(TextOutW(p.dc(), p.Px(x), p.Px(y), (LPCWSTR)s.c_str(), (int)s.size()), "TextOutW");
}

std::u16string Number(int n) {
    std::u16string s;
    do {
        s.insert(s.begin(), (char16_t)(u'0' + n % 10));
        n /= 10;
    } while (n);
    return s;
}

// Greek and Cyrillic letters lie beyond the ANSI code page: a printer that
// prints TrueType faces in its device fonts still has to take these lines
// in their own faces.
void FamiliesAndSizes(Page& p) {
    const char16_t* families[] = {u"DejaVu Sans", u"DejaVu Serif", u"DejaVu Sans Mono"};
    const int sizes[] = {8, 12, 18};
    double y = 12;
    for (const char16_t* family : families)
        for (int points : sizes) {
            p.Font(family, points);
            Say(p, 12, y,
                std::u16string(family) + u" " + Number(points) + u" pt: fox \u03B1\u03B2\u03B3 \u0430\u0431\u0432");
            y += p.LineMm();
        }
}

// Bold and italic faces of the families' own, and an italic the engine
// simulates: the bold face asked for by its full name has no italic beside it.
void Styles(Page& p) {
    struct Style {
        const char16_t* face;
        LONG weight;
        bool italic;
        const char16_t* text;
    } styles[] = {
        {u"DejaVu Sans", FW_BOLD, false, u"DejaVu Sans bold"},
        {u"DejaVu Serif", FW_NORMAL, true, u"DejaVu Serif italic"},
        {u"DejaVu Sans Mono", FW_BOLD, true, u"DejaVu Sans Mono bold italic"},
        {u"DejaVu Sans Bold", FW_BOLD, true, u"DejaVu Sans Bold with a simulated italic"},
    };
    double y = 62;
    for (const Style& s : styles) {
        p.Font(s.face, 14, s.weight, s.italic);
        Say(p, 12, y, s.text);
        y += p.LineMm();
    }
}

void ColoursAndBoxes(Page& p) {
    HDC dc = p.dc();
    p.Font(u"DejaVu Sans", 14, FW_BOLD);
    const struct {
        double x;
        COLORREF colour;
        const char16_t* text;
    } words[] = {{12, RGB(220, 0, 0), u"Red"}, {40, RGB(0, 150, 0), u"Green"}, {75, RGB(0, 0, 220), u"Blue"}};
    for (const auto& w : words) {
        p.Check(SetTextColor(dc, w.colour) != CLR_INVALID, "SetTextColor");
        Say(p, w.x, 92, w.text);
    }
    p.Check(SetTextColor(dc, RGB(0, 0, 0)) != CLR_INVALID, "SetTextColor");

    // An opaque box in the background colour behind letters set 5 mm apart.
    p.Font(u"DejaVu Serif", 14);
    SetBkColor(dc, RGB(120, 200, 255));
    const std::u16string spaced = u"Spaced by an array";
    std::vector<INT> dx(spaced.size(), (INT)p.Px(5));
    RECT box = {p.Px(12), p.Px(100), p.Px(110), p.Px(112)};
    p.Check(ExtTextOutW(dc, p.Px(14), p.Px(102), ETO_OPAQUE, &box, (LPCWSTR)spaced.c_str(), (UINT)spaced.size(),
                        dx.data()),
            "ExtTextOutW");
    // Text on an opaque background of its own.
    p.Check(SetBkMode(dc, OPAQUE) != 0, "SetBkMode");
    SetBkColor(dc, RGB(255, 200, 0));
    Say(p, 120, 102, u"Opaque background");
    p.Check(SetBkMode(dc, TRANSPARENT) != 0, "SetBkMode");
    SetBkColor(dc, RGB(255, 255, 255));
}

// Strings turned counterclockwise from their baselines' starts.
void Turned(Page& p) {
    HDC dc = p.dc();
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    const struct {
        double x;
        int tenths;
        const char16_t* text;
    } turns[] = {{12, 300, u"Turned 30 degrees"},
                 {75, 450, u"Turned 45 degrees \u03B1\u03B2\u03B3"}, // in its own face, as above
                 {140, 600, u"Turned 60 degrees"}};
    for (const auto& t : turns) {
        p.Font(u"DejaVu Sans", 16, FW_BOLD, false, t.tenths);
        Say(p, t.x, 175, t.text);
    }
    SetTextAlign(dc, TA_TOP | TA_LEFT);
}

// A line in each device font the printer lists (by name, in name order),
// Japanese in a double-byte one, and MRL Sans, when listed, in simulated
// bold italics: a device font has no bold or italic face of its own.
int CALLBACK DeviceFace(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM lParam) {
    if (type & DEVICE_FONTTYPE) {
        std::u16string name;
        for (int i = 0; i < LF_FACESIZE; ++i) {
            WCHAR c;
            memcpy(&c, reinterpret_cast<const BYTE*>(lf->lfFaceName) + i * sizeof c, sizeof c); // a packed record
            if (!c) break;
            name.push_back(c);
        }
        reinterpret_cast<std::vector<std::pair<std::u16string, BYTE>>*>(lParam)->emplace_back(name, lf->lfCharSet);
    }
    return 1;
}

void DeviceFonts(Page& p) {
    std::vector<std::pair<std::u16string, BYTE>> faces;
    EnumFontFamiliesW(p.dc(), nullptr, DeviceFace, (LPARAM)&faces);
    std::sort(faces.begin(), faces.end());
    double y = 184;
    bool sans = false;
    for (const auto& face : faces) {
        bool japanese = face.second == SHIFTJIS_CHARSET;
        p.Font(face.first.c_str(), 14, FW_NORMAL, false, 0, face.second);
        // "Nihongo no tekisuto", Japanese text, in Shift-JIS characters.
        Say(p, 12, y,
            face.first + (japanese ? u": \u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8" : u": a device font"));
        y += p.LineMm();
        sans = sans || face.first == u"MRL Sans";
    }
    if (sans) {
        p.Font(u"MRL Sans", 14, FW_BOLD, true);
        Say(p, 12, y, u"MRL Sans: simulated bold italics");
    }
}

void TextPage(Page& p) {
    p.Check(SetBkMode(p.dc(), TRANSPARENT) != 0, "SetBkMode");
    FamiliesAndSizes(p);
    Styles(p);
    ColoursAndBoxes(p);
    Turned(p);
    DeviceFonts(p);
}

// The image page: the same scene, a gradient with noise or flat bands of
// colour, at each depth from 1 to 32 bits per pixel, through the palette or
// masks the depth has; a mask, a turned image, a tiny and a wide image, and
// red, green and blue swatches.
struct Rgb {
    int r, g, b;
};

// Packs `w` x `h` pixels of `pixel(x, y)` into a bottom-up DIB of `bits`
// per pixel: 1, 4 and 8 bits through their palettes (nearest colour), 16
// bits as 5-6-5 bit fields, 24 and 32 bits as they are.
class Dib {
public:
    template <typename F> Dib(int bits, int w, int h, F pixel) : w_(w), h_(h) {
        BITMAPINFOHEADER header = {};
        header.biSize = sizeof header;
        header.biWidth = w;
        header.biHeight = h;
        header.biPlanes = 1;
        header.biBitCount = (WORD)bits;
        header.biCompression = bits == 16 ? BI_BITFIELDS : BI_RGB;
        std::vector<Rgb> palette;
        if (bits == 1) {
            palette.push_back({0, 0, 0});
            palette.push_back({255, 255, 255});
        }
        if (bits == 4)
            for (int i = 0; i < 16; ++i) {
                const int level = i < 8 ? 255 : 128;
                palette.push_back({i & 1 ? level : 0, i & 2 ? level : 0, i & 4 ? level : 0});
            }
        if (bits == 8) {
            for (int i = 0; i < 216; ++i) palette.push_back({i / 36 * 51, i / 6 % 6 * 51, i % 6 * 51});
            for (int i = 0; i < 40; ++i) palette.push_back({i * 255 / 39, i * 255 / 39, i * 255 / 39});
        }
        head_.resize(sizeof(BITMAPINFOHEADER) + 4 * (bits == 16 ? 3 : palette.size()));
        memcpy(head_.data(), &header, sizeof header);
        DWORD* colours = reinterpret_cast<DWORD*>(head_.data() + sizeof(BITMAPINFOHEADER));
        if (bits == 16) {
            colours[0] = 0xF800;
            colours[1] = 0x07E0;
            colours[2] = 0x001F;
        }
        for (size_t i = 0; i < palette.size(); ++i)
            colours[i] = (DWORD)(palette[i].b | palette[i].g << 8 | palette[i].r << 16);
        stride_ = (w * bits + 31) / 32 * 4;
        bits_.assign((size_t)stride_ * h, 0);
        for (int y = 0; y < h; ++y) {
            BYTE* row = bits_.data() + (size_t)(h - 1 - y) * stride_;
            for (int x = 0; x < w; ++x) {
                const Rgb c = pixel(x, y);
                if (bits <= 8) {
                    int best = 0, bestDistance = 1 << 30;
                    for (size_t i = 0; i < palette.size(); ++i) {
                        const int dr = c.r - palette[i].r, dg = c.g - palette[i].g, db = c.b - palette[i].b;
                        const int d = dr * dr + dg * dg + db * db;
                        if (d < bestDistance) best = (int)i, bestDistance = d;
                    }
                    const int shift = 8 - bits - (x * bits) % 8;
                    row[x * bits / 8] |= (BYTE)(best << shift);
                } else if (bits == 16) {
                    const unsigned v = (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3;
                    row[2 * x] = (BYTE)v;
                    row[2 * x + 1] = (BYTE)(v >> 8);
                } else {
                    BYTE* at = row + x * (bits / 8);
                    at[0] = (BYTE)c.b;
                    at[1] = (BYTE)c.g;
                    at[2] = (BYTE)c.r;
                }
            }
        }
    }
    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(head_.data()); }
    const BYTE* bits() const { return bits_.data(); }
    int width() const { return w_; }
    int height() const { return h_; }

private:
    std::vector<BYTE> head_;
    std::vector<BYTE> bits_;
    int w_, h_, stride_ = 0;
};

// Draws `dib` stretched into the box of millimetres.
void Stretch(Page& p, const Dib& dib, double l, double t, double r, double b, DWORD rop = SRCCOPY) {
    p.Check(StretchDIBits(p.dc(), p.Px(l), p.Px(t), p.Px(r) - p.Px(l), p.Px(b) - p.Px(t), 0, 0, dib.width(),
                          dib.height(), dib.bits(), dib.info(), DIB_RGB_COLORS, rop) != 0,
            "StretchDIBits");
}

// A gradient with noise, red across, green down, blue falling along the
// diagonal.
Rgb Photo(int x, int y, int w, int h, unsigned& seed) {
    seed = seed * 1103515245u + 12345u;
    const int noise = (int)((seed >> 16) % 25) - 12;
    auto level = [&](int v) { return std::clamp(v + noise, 0, 255); };
    return {level(255 * x / w), level(255 * y / h), level(255 - 255 * (x + y) / (w + h))};
}

// Flat bands of colour: a black frame round white, cyan, magenta and yellow
// bands.
Rgb Flat(int x, int y, int w, int h) {
    if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) return {0, 0, 0};
    static const Rgb bands[] = {{255, 255, 255}, {0, 255, 255}, {255, 0, 255}, {255, 255, 0}};
    return bands[4 * x / w];
}

void Depths(Page& p) {
    int column = 0;
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        unsigned seed = 77u + (unsigned)bits;
        const int w = 64, h = 48;
        const double l = 12 + 30 * column++;
        Stretch(p, Dib(bits, w, h, [&](int x, int y) { return Photo(x, y, w, h, seed); }), l, 12, l + 26, 32);
        Stretch(p, Dib(bits, w, h, [&](int x, int y) { return Flat(x, y, w, h); }), l, 36, l + 26, 56);
    }
}

// A ring by a one-bit mask: where the mask is black the brush's colour goes
// down, where it is white the page stays as it was (ROP3 0xB8, over a grey
// bar through the ring's middle).
void Mask(Page& p) {
    p.Use(p.Solid(RGB(160, 160, 160)));
    p.Use(GetStockObject(NULL_PEN));
    p.Check(Rectangle(p.dc(), p.Px(12), p.Px(78), p.Px(72), p.Px(82)), "Rectangle");
    const int n = 64;
    Dib ring(1, n, n, [&](int x, int y) {
        const int dx = 2 * x - n + 1, dy = 2 * y - n + 1, d = dx * dx + dy * dy;
        const bool on = d < n * n && d > n * n / 4;
        return on ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
    });
    p.Use(p.Solid(RGB(200, 0, 160)));
    Stretch(p, ring, 20, 64, 50, 94, 0x00B8074A);
    p.Use(GetStockObject(WHITE_BRUSH));
}

// A 96 x 72 image turned by 90 degrees through a memory context: the
// source's top edge runs down the right side of its box.
void TurnedImage(Page& p, double l, double t) {
    const int w = 96, h = 72;
    unsigned seed = 9672;
    Dib photo(24, w, h, [&](int x, int y) { return Photo(x, y, w, h, seed); });
    HDC memory = CreateCompatibleDC(p.dc());
    p.Check(memory != nullptr, "CreateCompatibleDC");
    if (!memory) return;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(memory, photo.info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    p.Check(section != nullptr && bits != nullptr, "CreateDIBSection");
    if (section && bits) {
        memcpy(bits, photo.bits(), (size_t)(w * 3 + 3) / 4 * 4 * h);
        HGDIOBJ old = SelectObject(memory, section);
        // The source's top left, top right and bottom left corners.
        const double size = 30, across = size * h / w;
        POINT corners[3] = {p.Pt(l + across, t), p.Pt(l + across, t + size), p.Pt(l, t)};
        p.Check(PlgBlt(p.dc(), corners, memory, 0, 0, w, h, nullptr, 0, 0), "PlgBlt");
        SelectObject(memory, old);
        DeleteObject(section);
    }
    DeleteDC(memory);
}

// A 3 x 2 image stretched large, and a 4,000 x 8 strip set pixel for pixel.
void TinyAndWide(Page& p) {
    Dib tiny(24, 3, 2, [](int x, int y) { return Rgb{x == 0 ? 255 : 0, y == 0 ? 200 : 0, x == 2 ? 255 : 0}; });
    Stretch(p, tiny, 130, 64, 160, 84);
    const int w = 4000, h = 8;
    Dib wide(24, w, h, [&](int x, int) { return Rgb{255 * x / w, 0, 255 - 255 * x / w}; });
    p.Check(SetDIBitsToDevice(p.dc(), p.Px(12), p.Px(104), (DWORD)w, (DWORD)h, 0, 0, 0, (UINT)h, wide.bits(),
                              wide.info(), DIB_RGB_COLORS) != 0,
            "SetDIBitsToDevice");
}

// Red, green and blue squares of 20 mm side by side, a 3 x 1 image.
void Swatches(Page& p) {
    Dib rgb(24, 3, 1, [](int x, int) { return x == 0 ? Rgb{255, 0, 0} : x == 1 ? Rgb{0, 255, 0} : Rgb{0, 0, 255}; });
    Stretch(p, rgb, 12, 120, 72, 140);
}

void ImagePage(Page& p) {
    Depths(p);
    Mask(p);
    TurnedImage(p, 90, 64);
    TinyAndWide(p);
    Swatches(p);
}

// The mixed page, placed in points on the sheet (y up from its bottom edge)
// and drawn in device pixels from the printable area's corner.
class Sheet {
public:
    Sheet(Page& p, int dpi, const MixedPageFrame& frame) : p_(p), dpi_(dpi), frame_(frame) {}
    LONG Len(double pt) const { return (LONG)(pt * dpi_ / 72 + 0.5); }
    POINT At(double x, double yUp) const {
        return POINT{Len(x) - frame_.offsetX, frame_.sheetHeight - Len(yUp) - frame_.offsetY};
    }
    Page& page() { return p_; }

private:
    Page& p_;
    int dpi_;
    MixedPageFrame frame_;
};

// A small generator of its own, so that every run draws the same page.
class Lcg {
public:
    explicit Lcg(unsigned seed) : state_(seed) {}
    unsigned Next() { return state_ = state_ * 1103515245u + 12345u, (state_ >> 8) & 0xFFFFFF; }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Next() / 16777216.0; }

private:
    unsigned state_;
};

// Forty lines of 9-point text, one every 11 points from 800 points up.
void MixedText(Sheet& s) {
    Page& p = s.page();
    p.Check(SetBkMode(p.dc(), TRANSPARENT) != 0, "SetBkMode");
    p.Check(SetTextAlign(p.dc(), TA_LEFT | TA_BASELINE) != GDI_ERROR, "SetTextAlign");
    p.Font(u"DejaVu Sans", 9);
    p.Check(SetTextColor(p.dc(), RGB(0, 0, 0)) != CLR_INVALID, "SetTextColor");
    for (int i = 0; i < 40; ++i) {
        char line[128];
        snprintf(line, sizeof line,
                 "Line %02d: The quick brown fox jumps over the lazy dog 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                 i + 1);
        std::u16string text(line, line + strlen(line));
        POINT at = s.At(40, 800 - 11.0 * i);
        p.Check(TextOutW(p.dc(), at.x, at.y, text.c_str(), (int)text.size()), "TextOutW");
    }
    p.Check(SetTextAlign(p.dc(), TA_LEFT | TA_TOP) != GDI_ERROR, "SetTextAlign");
}

// Two hundred closed shapes, each a Bezier curve closed by a line, in random
// colours, the even ones filled and the odd ones stroked with a 0.5-point
// pen, in the band 40 to 540 points across and 60 to 320 points up.
void MixedShapes(Sheet& s) {
    Page& p = s.page();
    HDC dc = p.dc();
    Lcg random(20261219);
    LOGBRUSH ink = {BS_SOLID, 0, 0};
    p.Use(GetStockObject(NULL_PEN));
    for (int i = 0; i < 200; ++i) {
        const COLORREF colour = RGB(random.Next() & 0xFF, random.Next() & 0xFF, random.Next() & 0xFF);
        const double cx = random.Uniform(70, 510), cy = random.Uniform(90, 290);
        POINT pts[4];
        for (POINT& pt : pts) pt = s.At(cx + random.Uniform(-30, 30), cy + random.Uniform(-30, 30));
        const bool filled = i % 2 == 0;
        HGDIOBJ tool = nullptr;
        if (filled) {
            tool = CreateSolidBrush(colour);
        } else {
            ink.lbColor = colour;
            tool = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, (DWORD)s.Len(0.5), &ink, 0,
                                nullptr);
        }
        p.Check(tool != nullptr, filled ? "CreateSolidBrush" : "ExtCreatePen");
        if (!tool) return;
        HGDIOBJ old = SelectObject(dc, tool);
        p.Check(BeginPath(dc), "BeginPath");
        p.Check(MoveToEx(dc, pts[0].x, pts[0].y, nullptr), "MoveToEx");
        p.Check(PolyBezierTo(dc, pts + 1, 3), "PolyBezierTo");
        p.Check(CloseFigure(dc), "CloseFigure");
        p.Check(EndPath(dc), "EndPath");
        p.Check(filled ? FillPath(dc) : StrokePath(dc), filled ? "FillPath" : "StrokePath");
        SelectObject(dc, old);
        DeleteObject(tool);
    }
}

// The 1,200 x 900 photo-like image, smooth gradients with noise, scaled into
// 250 x 187.5 points with its lower left corner at (300, 330) points.
void MixedImage(Sheet& s) {
    Page& p = s.page();
    const int w = 1200, h = 900, stride = (w * 3 + 3) & ~3;
    std::vector<BYTE> bits((size_t)stride * h);
    Lcg random(1200900);
    for (int y = 0; y < h; ++y) {
        BYTE* row = bits.data() + (size_t)y * stride;
        for (int x = 0; x < w; ++x) {
            const int noise = (int)(random.Next() % 17) - 8;
            const int r = 255 * x / w, g = 255 * y / h, b = 255 - 127 * (x + y) / (w + h);
            row[3 * x + 0] = (BYTE)std::clamp(b + noise, 0, 255);
            row[3 * x + 1] = (BYTE)std::clamp(g + noise, 0, 255);
            row[3 * x + 2] = (BYTE)std::clamp(r + noise, 0, 255);
        }
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h; // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const POINT topLeft = s.At(300, 330 + 187.5), bottomRight = s.At(300 + 250, 330);
    p.Check(StretchDIBits(p.dc(), topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y, 0, 0, w,
                          h, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY) != 0,
            "StretchDIBits");
}

} // namespace

const char* DrawMixedPage(HDC hdc, int dpi, const MixedPageFrame& frame) {
    if (dpi <= 0) return "the device's resolution";
    Page p(hdc, dpi);
    Sheet s(p, dpi, frame);
    MixedText(s);
    MixedShapes(s);
    MixedImage(s);
    return p.failed();
}

const char* DrawSamplePage(HDC hdc, int page, int dpi) {
    if (dpi <= 0) return "the device's resolution";
    Page p(hdc, dpi);
    Registration(p);
    if (page % 3 == 2) {
        ImagePage(p);
        return p.failed();
    }
    if (page % 3 == 1) {
        TextPage(p);
        return p.failed();
    }
    LineStyles(p);
    Shapes(p);
    Fills(p);
    ClipAndRops(p);
    return p.failed();
}
