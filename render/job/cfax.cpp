// The send sheet: layout tables, wrapping and the byte-coded command stream.
// Operators are two ASCII letters; numbers are big-endian, floats IEEE
// single precision in big-endian byte order.
#include "cfax.h"

#include "ddd_api.h"
#include "ddm_ids.h"
#include "jobinfo.h"
#include "pdev.h"
#include "pdev_util.h"
#include "qfm.h"
#include "render_util.h"
#include "resource_lib.h"

#include <cstring>
#include <string>

namespace {

// ---------------------------------------------------------------- layout tables
// Rows: kind, string, font, x mode, y mode, size, x, y, bytes, lines, step.
// The first table of each group is used with layout 0, the second otherwise.
constexpr FAXSHEETROW kEnd = {FAXROW_END, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Positions are in tenths of a millimetre and sizes in tenths of a point, as the scaling in
// cfax_getSendSheetString shows. With x mode 1, x is where the text ends, not where it starts.
static constexpr FAXSHEETROW drawSendNumInfoJ[] = {
    {FAXROW_LABEL, 1774, 1, 1, 0, 100, 1750, 518, 0, 1, 0},
    {FAXROW_SENDNUMBER, 0, 1, 1, 0, 100, 1397, 518, 0, 1, 0},
    kEnd,
};
static constexpr FAXSHEETROW drawSendNumInfoE[] = {
    {FAXROW_LABEL, 1775, 1, 1, 0, 100, 1750, 518, 0, 1, 0},
    {FAXROW_SENDNUMBER, 0, 1, 1, 0, 100, 1715, 518, 0, 1, 0},
    kEnd,
};
// The bytes column takes effect only in rows of more than one line: the name row is not wrapped at
// 40, while the two-line row is, its second line at y 762 + 40 = 802.
static constexpr FAXSHEETROW drawAdrInfoJ[] = {
    {FAXROW_LABEL, 1776, 1, 0, 0, 110, 350, 680, 0, 1, 0},
    {FAXROW_NAME, 0, 1, 0, 0, 145, 680, 669, 40, 1, 0},
    {FAXROW_TITLE, 0, 1, 0, 0, 120, 1708, 676, 0, 1, 0},
    {FAXROW_TEXT2, 0, 1, 0, 0, 90, 680, 762, 40, 2, 40},
    {FAXROW_SECOND_TITLE, 0, 1, 1, 0, 90, 1750, 762, 0, 1, 0},
    {FAXROW_NUMBER_LABEL, 1778, 1, 0, 0, 90, 350, 870, 0, 1, 0},
    {FAXROW_NUMBER, 0, 1, 0, 0, 120, 680, 864, 100, 1, 0},
    kEnd,
};
// This layout has no title rows, so the two title settings of the cover have no effect with it.
static constexpr FAXSHEETROW drawAdrInfoE[] = {
    {FAXROW_LABEL, 1777, 1, 0, 0, 110, 350, 680, 0, 1, 0},
    {FAXROW_NAME, 0, 1, 0, 0, 145, 680, 669, 40, 1, 0},
    {FAXROW_TEXT2, 0, 1, 0, 0, 90, 680, 762, 40, 2, 40},
    {FAXROW_NUMBER_LABEL, 1779, 1, 0, 0, 90, 350, 870, 0, 1, 0},
    {FAXROW_NUMBER, 0, 1, 0, 0, 120, 680, 864, 100, 1, 0},
    kEnd,
};
// The five wrapped lines end with one at 1101 + 4 x 40 = 1261, which leaves room before the next
// label at 1335. Check this when changing a step or a line count.
static constexpr FAXSHEETROW drawSenderInfoJ[] = {
    {FAXROW_LABEL, 1780, 1, 0, 0, 110, 350, 1021, 0, 1, 0},
    {FAXROW_NAME, 0, 1, 0, 0, 145, 680, 1010, 40, 1, 0},
    {FAXROW_TEXT2, 0, 1, 0, 0, 90, 680, 1101, 40, 5, 40},
    {FAXROW_LABEL, 1782, 1, 0, 0, 90, 350, 1335, 0, 1, 0},
    {FAXROW_SENDER_TEXT3, 0, 1, 0, 0, 140, 680, 1323, 30, 1, 0},
    {FAXROW_LABEL, 1784, 1, 0, 0, 90, 350, 1418, 0, 1, 0},
    {FAXROW_NUMBER, 0, 1, 0, 0, 140, 680, 1406, 30, 1, 0},
    kEnd,
};
static constexpr FAXSHEETROW drawSenderInfoE[] = {
    {FAXROW_LABEL, 1781, 1, 0, 0, 110, 350, 1021, 0, 1, 0},
    {FAXROW_NAME, 0, 1, 0, 0, 145, 680, 1010, 40, 1, 0},
    {FAXROW_TEXT2, 0, 1, 0, 0, 90, 680, 1101, 40, 5, 40},
    {FAXROW_LABEL, 1783, 1, 0, 0, 90, 350, 1335, 0, 1, 0},
    {FAXROW_SENDER_TEXT3, 0, 1, 0, 0, 140, 680, 1323, 30, 1, 0},
    {FAXROW_LABEL, 1785, 1, 0, 0, 90, 350, 1418, 0, 1, 0},
    {FAXROW_NUMBER, 0, 1, 0, 0, 140, 680, 1406, 30, 1, 0},
    kEnd,
};
static constexpr FAXSHEETROW drawCommentInfoJ[] = {
    {FAXROW_LABEL, 1786, 1, 0, 0, 100, 350, 1650, 0, 1, 0},
    {FAXROW_HEADER1, 0, 1, 0, 0, 130, 680, 1640, 40, 1, 0},
    {FAXROW_LABEL, 1788, 1, 0, 0, 90, 350, 1744, 0, 1, 0},
    {FAXROW_HEADER2, 0, 1, 0, 0, 110, 680, 1744, 40, 16, 49},
    kEnd,
};
static constexpr FAXSHEETROW drawCommentInfoE[] = {
    {FAXROW_LABEL, 1787, 1, 0, 0, 100, 350, 1650, 0, 1, 0},
    {FAXROW_HEADER1, 0, 1, 0, 0, 130, 680, 1640, 40, 1, 0},
    {FAXROW_LABEL, 1789, 1, 0, 0, 90, 350, 1744, 0, 1, 0},
    {FAXROW_HEADER2, 0, 1, 0, 0, 110, 680, 1744, 40, 16, 49},
    kEnd,
};

// The groups in the order they are laid out.
enum Group { GROUP_SENDNUMBER, GROUP_ADDRESSEE, GROUP_SENDER, GROUP_COMMENT };
// Pairs the two layouts of one group. The group is kept beside them because the same row kind,
// such as FAXROW_NAME, draws on different data in different groups.
struct GroupTables {
    Group group;
    const FAXSHEETROW* j;
    const FAXSHEETROW* e;
};
// This order is also the order of the lines in the stream. The size calculation and the writer
// both get it through GetCoverSheetInfo, so they see the same font and size changes.
static constexpr GroupTables kGroups[] = {
    {GROUP_SENDNUMBER, drawSendNumInfoJ, drawSendNumInfoE},
    {GROUP_ADDRESSEE, drawAdrInfoJ, drawAdrInfoE},
    {GROUP_SENDER, drawSenderInfoJ, drawSenderInfoE},
    {GROUP_COMMENT, drawCommentInfoJ, drawCommentInfoE},
};

// Title strings of DDM 1807 and DDM 1808, by value 1 and 2.
constexpr UINT kTitleStrings[2] = {1770, 1771};
// Indexed by value - 1. RowText checks for 1 or 2 before it looks up either table.
constexpr UINT kSecondTitleStrings[2] = {1772, 1773};

// Commands of the stream.
constexpr WORD kOpClip = 0x4152;       // "AR"
// _cfax_putword writes the high byte first, so the letters reach the stream in reading order.
constexpr WORD kOpDrawMode = 0x414B;   // "AK"
constexpr WORD kOpRop = 0x414C;        // "AL"
constexpr WORD kOpColor = 0x414D;      // "AM"
constexpr WORD kOpFont = 0x4441;       // "DA"
constexpr WORD kOpMatrix = 0x4462;     // "Db"
constexpr WORD kOpText = 0x4464;       // "Dd"
constexpr WORD kOpFormOverlay = 0x4567; // "Eg"
// The stream's opening commands: clip, draw mode 2, raster operation 13,
// solid colour of type 4 with value 0.
constexpr int kStreamOpening = 19;
// ANSI bytes of a line's text in the stream at most.
constexpr int kLineAnsiBytes = 258;
// A user's form name in ANSI bytes at most.
constexpr int kFormNameBytes = 256;
// Characters of a path with its NUL.
constexpr int kPathChars = 261;

// ---------------------------------------------------------------- text helpers
// A text of at most `chars` units at p (a field that may be unterminated).
std::u16string Field(const BYTE* p, int chars) {
    // Units are copied out bytewise because p may point into a packed record at an odd address.
    // The scan stops at a NUL or after `chars` units, whichever comes first.
    std::u16string out;
    for (int i = 0; i < chars; ++i) {
        WCHAR c;
        memcpy(&c, p + i * sizeof(WCHAR), sizeof c);
        if (!c) break;
        out.push_back(c);
    }
    return out;
}
std::u16string Field(const WCHAR* p, int chars) { return Field(reinterpret_cast<const BYTE*>(p), chars); }

// Converts in two passes, first to learn the length and then to fill. The explicit length keeps a
// NUL out of the count, and empty text returns early because the conversion treats a length of 0
// as an error.
std::string Ansi(const std::u16string& text) {
    if (text.empty()) return std::string();
    int n = WideCharToMultiByte(CP_ACP, 0, (LPCWSTR)text.c_str(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out((size_t)n, '\0');
    WideCharToMultiByte(CP_ACP, 0, (LPCWSTR)text.c_str(), (int)text.size(), &out[0], n, nullptr, nullptr);
    return out;
}

// Bytes of the character at s[i] (two for a double-byte lead byte with its
// trail byte present).
int CharBytes(const std::string& s, size_t i) {
    // A lead byte at the very end counts as one byte, so callers that step by this result never
    // pass the end of the string.
    return IsDBCSLeadByte((BYTE)s[i]) && i + 1 < s.size() ? 2 : 1;
}

// The longest prefix of s of at most `limit` bytes that ends between
// characters.
size_t WholePrefix(const std::string& s, size_t limit) {
    // With a limit of 3 and two double-byte characters, the result is 2: the second character
    // would end at byte 4.
    size_t i = 0;
    while (i < s.size()) {
        size_t n = (size_t)CharBytes(s, i);
        if (i + n > limit) break;
        i += n;
    }
    return i;
}

// A string that cannot be loaded gives empty text, and GetCoverSheetInfo then leaves the row out
// instead of failing.
std::u16string Label(UINT id) {
    WCHAR text[FAX_SHEET_LABEL_CHARS + 1] = {};
    int n = LoadStringW(resource_get_hInstance(), id, text, FAX_SHEET_LABEL_CHARS + 1);
    return n > 0 ? Field(text, FAX_SHEET_LABEL_CHARS) : std::u16string();
}

// The text of one row, or empty when the row shows nothing.
std::u16string RowText(Group group, const FAXSHEETROW& row, const BYTE* recipient, const FAXCOVERSHEETINFO& cover,
                       const FaxPrefixInfo& lineKit) {
    // With one job for all recipients, the sheet cannot name a single destination: the addressee
    // comes from the cover settings, and the titles, second text and number stay empty.
    const bool perDestination = cover.oneJob == 0;
    WORD kind = 0, prefix = 0;
    // The recipient is a raw byte record, so its fields are copied out rather than read through a
    // cast pointer.
    memcpy(&kind, recipient + FAXE_KIND, sizeof kind);
    memcpy(&prefix, recipient + FAXE_PREFIX, sizeof prefix);
    const bool speedDial = kind == 1;
    switch (row.kind) {
    case FAXROW_SENDNUMBER: return Field(cover.sendNumber, 5);
    case FAXROW_LABEL: return Label((UINT)row.stringId);
    default: break;
    }
    switch (group) {
    case GROUP_ADDRESSEE:
        switch (row.kind) {
        case FAXROW_NAME:
            return perDestination ? Field(recipient + FAXE_NAME, 41) : Field(cover.addressee, 29);
        case FAXROW_TITLE:
            if (!perDestination || cover.addresseeTitle < 1 || cover.addresseeTitle > 2) return std::u16string();
            return Label(kTitleStrings[cover.addresseeTitle - 1]);
        case FAXROW_SECOND_TITLE:
            if (!perDestination || cover.secondTitle < 1 || cover.secondTitle > 2) return std::u16string();
            return Label(kSecondTitleStrings[cover.secondTitle - 1]);
        case FAXROW_TEXT2: return perDestination ? Field(recipient + FAXE_NAME2, 83) : std::u16string();
        case FAXROW_NUMBER_LABEL:
            // The label follows the same conditions as the number below it, so a speed-dial
            // recipient does not get a label with nothing beside it.
            return perDestination && !speedDial ? Label((UINT)row.stringId) : std::u16string();
        case FAXROW_NUMBER: {
            if (!perDestination || speedDial) return std::u16string();
            std::u16string number = Field(recipient + FAXE_DESTINATION, 129);
            // An empty number gets no prefix. Otherwise the row would no longer count as empty and
            // would print the prefix alone.
            if (cover.prefixedNumber == 1 && !number.empty()) {
                if (prefix == 2) number = Field(lineKit.prefix1, 6) + number;
                if (prefix == 1) number = Field(lineKit.prefix2, 6) + number;
            }
            return number;
        }
        default: return std::u16string();
        }
    case GROUP_SENDER:
        switch (row.kind) {
        case FAXROW_NAME: return Field(cover.senderName, 41);
        case FAXROW_TEXT2: return Field(cover.senderAddress, 209);
        case FAXROW_SENDER_TEXT3: return Field(cover.senderText3, 31);
        case FAXROW_NUMBER: return Field(cover.senderText4, 31);
        default: return std::u16string();
        }
    case GROUP_COMMENT:
        if (row.kind == FAXROW_HEADER1) return Field(recipient + FAXI_TEXT1, 41);
        if (row.kind == FAXROW_HEADER2) return Field(recipient + FAXI_TEXT2, 41);
        return std::u16string();
    default: return std::u16string();
    }
}

// ---------------------------------------------------------------- writers
int _cfax_putbyte(BYTE* at, BYTE value) {
    // The writers return the bytes they wrote, and callers add that to their offset. They do not
    // know the buffer's size, so the caller must have reserved enough beforehand.
    at[0] = value;
    return 1;
}
int _cfax_putword(BYTE* at, WORD value) {
    // Shifting gives big-endian order whatever the byte order of the machine.
    at[0] = (BYTE)(value >> 8);
    at[1] = (BYTE)value;
    return 2;
}
int _cfax_putdword(BYTE* at, DWORD value) {
    _cfax_putword(at, (WORD)(value >> 16));
    _cfax_putword(at + 2, (WORD)value);
    return 4;
}
int _cfax_putfloat(BYTE* at, FLOAT value) {
    DWORD bits;
    // Copies the bit pattern. A cast would convert the number to an integer instead.
    memcpy(&bits, &value, sizeof bits);
    return _cfax_putdword(at, bits);
}
int _cfax_putstringbytes(BYTE* at, const char* bytes, int count) {
    // No NUL is written; readers of the stream rely on the count placed before the bytes.
    memcpy(at, bytes, (size_t)count);
    return count;
}

int _cfax_InitClip(BYTE* at) { return _cfax_putword(at, kOpClip); }
int _cfax_SetDrawMode(BYTE* at, BYTE mode) {
    int n = _cfax_putword(at, kOpDrawMode);
    return n + _cfax_putbyte(at + n, mode);
}
int _cfax_SendRopMode(BYTE* at, DWORD rop) {
    int n = _cfax_putword(at, kOpRop);
    n += _cfax_putbyte(at + n, 1);
    return n + _cfax_putdword(at + n, rop);
}
int _cfax_SetSolidColor(BYTE* at, BYTE type, BYTE value) {
    // Another type writes nothing and returns -1, which must not be added to an offset. Type 4
    // carries an extra zero word, making 7 bytes against 5 for type 3.
    if (type != 3 && type != 4) return -1;
    int n = _cfax_putword(at, kOpColor);
    n += _cfax_putbyte(at + n, 2);
    n += _cfax_putbyte(at + n, type);
    if (type == 4) n += _cfax_putword(at + n, 0);
    return n + _cfax_putbyte(at + n, value);
}
int _cfax_SetFontID(BYTE* at, WORD id) {
    int n = _cfax_putword(at, kOpFont);
    return n + _cfax_putword(at + n, id);
}
// Writes 2 + 6 x 4 = 26 bytes, the amount cfax_SendSheetStringSize adds for a change of size.
int _cfax_SetMatrix(BYTE* at, const FLOAT matrix[6]) {
    int n = _cfax_putword(at, kOpMatrix);
    for (int i = 0; i < 6; ++i) n += _cfax_putfloat(at + n, matrix[i]);
    return n;
}
// Writes 15 + 4 x count + bytes. As count is at most bytes, this fits the 15 + 5 x bytes that
// cfax_SendSheetStringSize reserves. Any change to the operands must be made there too.
int _cfax_SetFontStringB(BYTE* at, FLOAT x, FLOAT y, const FLOAT* widths, int count, const char* text, int bytes) {
    int n = _cfax_putword(at, kOpText);
    n += _cfax_putfloat(at + n, x);
    n += _cfax_putfloat(at + n, y);
    n += _cfax_putbyte(at + n, 2);
    n += _cfax_putword(at + n, (WORD)count);
    for (int i = 0; i < count; ++i) n += _cfax_putfloat(at + n, widths[i]);
    n += _cfax_putword(at + n, (WORD)bytes);
    return n + _cfax_putstringbytes(at + n, text, bytes);
}
// Writes 2 + 2 + bytes + 24 + 1, the 29 plus name length that cfax_FaxFormSize announces.
int _cfax_formoverlayF(BYTE* at, const char* name, int bytes) {
    static constexpr FLOAT identity[6] = {1, 0, 0, 1, 0, 0};
    int n = _cfax_putword(at, kOpFormOverlay);
    n += _cfax_putword(at + n, (WORD)bytes);
    n += _cfax_putstringbytes(at + n, name, bytes);
    for (FLOAT v : identity) n += _cfax_putfloat(at + n, v);
    return n + _cfax_putbyte(at + n, 0);
}

// ---------------------------------------------------------------- fonts
// The metrics of the sheet's two fonts, bound for width look-ups.
struct SheetFont {
    // Owned by this struct's SheetFonts and loaded on first use; null means the font has not been
    // bound.
    void* record = nullptr;
    TrvFontInfo info = {};
    WORD id = 0; // device-font id
};
struct SheetFonts {
    SheetFont font[2];
    // Frees the loaded records on every way out of cfax_getSendSheetString, including a bind that
    // failed after its record was loaded.
    ~SheetFonts() {
        for (SheetFont& f : font)
            if (f.record) ddd_Free(&f.record, DDD_FREE_OWN_TYPE);
    }
};

bool BindFont(PDEV* pdev, WORD index, SheetFont* out) {
    // `index` is the position in the printer description's ordered list; an id of 0 means there is
    // no such font.
    WORD id = (WORD)ddd_GetPrinterInfo_orderedItem_Indirect(pdev->mainDdd, 30, 2, index);
    if (!id) return false;
    if (ddd_GetDataByIDX(DDD_LOAD_ALL, pdev->mainDdd, pdev->companionDdd, DDD_CAT_FONT, id, 0, &out->record) !=
        DDD_OK)
        return false;
    const BYTE* data = ddd_GetQFMData(out->record);
    DWORD size = ddd_GetQFMSize(out->record);
    out->id = id;
    // The size test comes first so that the unsigned subtraction leaves at least one byte and
    // cannot wrap.
    return data && size > QFM_HEADER_START &&
           setTrvFontInfo(data + QFM_HEADER_START, &out->info, size - QFM_HEADER_START) == 0;
}

// The font of a line (font 2 the second of the model's send-sheet fonts).
SheetFont* _cfax_bGetFontInfo(PDEV* pdev, SheetFonts* fonts, SHORT font) {
    // Binds a font only when a line needs it and reuses it afterwards. A set record is taken as
    // bound, so callers must stop at a null result, as cfax_getSendSheetString does.
    SheetFont* f = &fonts->font[font == 2 ? 1 : 0];
    if (!f->record && !BindFont(pdev, font == 2 ? 1 : 0, f)) return nullptr;
    return f;
}

void _cfax_GetMatrix(SHORT size, DWORD resX, DWORD resY, FLOAT matrix[6]) {
    // The factor is 1/720, tenths of a point to inches: size 100 at 600 dpi gives 100 x 600 / 720
    // = 83.33 pixels. The vertical scale is negative, which flips the glyphs' y direction.
    matrix[0] = (FLOAT)(size * (double)resX * 0.0013888889);
    matrix[1] = 0;
    matrix[2] = 0;
    matrix[3] = (FLOAT)(-(size * (double)resY * 0.0013888889));
    matrix[4] = 0;
    matrix[5] = 0;
}

// The advance width of every character of text in device pixels; the count
// of characters, or -1 when one has no width.
int _cfax_GetAvgWidth(TrvFontInfo* info, const std::string& text, SHORT size, DWORD res, FLOAT* widths) {
    // `widths` needs an entry for every character; the caller ensures this by cutting the text to
    // the array's length in bytes beforehand.
    int count = 0;
    for (size_t i = 0; i < text.size();) {
        int n = CharBytes(text, i);
        // The lead byte becomes the high byte of the code for a double-byte character.
        WORD code = n == 2 ? (WORD)(((BYTE)text[i] << 8) | (BYTE)text[i + 1]) : (BYTE)text[i];
        int width = qfm_getCharWidth(info, code);
        if (width < 0) return -1;
        // Widths are in thousandths of the font size: width 500 at size 100 and 600 dpi gives
        // 41.67 pixels. The last two factors turn tenths of a point into inches.
        widths[count++] = (FLOAT)(width * (double)size * 0.001 * res * 0.013888889 * 0.1);
        i += (size_t)n;
    }
    return count;
}

DWORD Resolution(PDEV* pdev, bool vertical) {
    SHORT x = DDMS_GetShort(pdev, DDM_PRINTQUALITY);
    SHORT y = vertical ? DDMS_GetShort(pdev, DDM_YRESOLUTION) : 0;
    // The vertical value counts only when it is positive, else the horizontal one serves both
    // directions. A value of 0 or below, such as a quality level instead of a dpi figure, ends as
    // 600.
    SHORT r = vertical && y > 0 ? y : x;
    return r > 0 ? (DWORD)r : 600;
}

// The base name of the user's form file: no folder, no extension.
std::u16string _cfax_GetFaxFormname(PDEV* pdev) {
    LPCWSTR value = DDMS_GetPStr(pdev, DDM_FAX_FORM_FILE);
    std::u16string name = value ? Field(value, kPathChars - 1) : std::u16string();
    // The folder goes first, so that a dot in a folder name is not taken for the extension. Only
    // the last extension is cut: "a.b\form.v2.frm" becomes "form.v2".
    size_t slash = name.find_last_of(u"\\/:");
    if (slash != std::u16string::npos) name = name.substr(slash + 1);
    size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos) name = name.substr(0, dot);
    return name;
}

// The form name in the ANSI code page; empty when none or too long.
std::string _cfax_GetFormname(PDEV* pdev) {
    std::string name = Ansi(_cfax_GetFaxFormname(pdev));
    // A name that is too long is dropped rather than cut, since a shortened name would refer to a
    // different form.
    return name.size() <= (size_t)kFormNameBytes ? name : std::string();
}

} // namespace

// ---------------------------------------------------------------- lines
int SetLineString(const char* piece, int bytes, FAXSHEETPIECES* pieces) {
    if (!piece || !pieces || bytes < 0 || bytes > FAX_SHEET_PIECE_BYTES) return 0;
    // A full list is an error here, so callers limit their pieces beforehand.
    if (pieces->count < 0 || pieces->count >= (int)(sizeof pieces->text / sizeof pieces->text[0])) return 0;
    WCHAR* out = pieces->text[pieces->count];
    // One unit is held back for the NUL. An empty piece skips the conversion, which would report a
    // length of 0 as failure, and is still counted, so blank lines survive.
    int n = bytes ? MultiByteToWideChar(CP_ACP, 0, piece, bytes, out, FAX_SHEET_TEXT_CHARS - 1) : 0;
    if (n < 0 || (bytes && n == 0)) return 0;
    out[n] = 0;
    ++pieces->count;
    return 1;
}

// Wraps by bytes, not words: "abcdef" at 4 bytes per line becomes "abcd" and "ef". Text beyond the
// last permitted line is dropped and the result is still 1.
int MakeStringList(LPCWSTR text, int bytesPerLine, int linesMax, FAXSHEETPIECES* pieces) {
    if (!text || !pieces || bytesPerLine < 1 || linesMax < 1) return 0;
    pieces->count = 0;
    const int maxPieces = (int)(sizeof pieces->text / sizeof pieces->text[0]);
    const int lines = linesMax < maxPieces ? linesMax : maxPieces;
    // A piece never passes a line's field, whatever the row asks.
    const size_t limit = bytesPerLine < FAX_SHEET_PIECE_BYTES ? (size_t)bytesPerLine : FAX_SHEET_PIECE_BYTES;
    std::string s = Ansi(std::u16string((const char16_t*)text));
    size_t start = 0, i = 0;
    while (i < s.size() && pieces->count < lines) {
        // Tested before the width, so a break right after a full line adds no blank one: "abcd" CR
        // LF "ef" at 4 bytes gives two pieces. Two breaks in a row give an empty piece; a lone CR
        // or LF is treated as text.
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            if (!SetLineString(s.data() + start, (int)(i - start), pieces)) return 0;
            i += 2;
            start = i;
            continue;
        }
        size_t n = (size_t)CharBytes(s, i);
        // A character that does not fit starts the next piece; one wider
        // than a whole line goes alone, so that every piece holds something.
        if (i + n - start > limit && i > start) {
            // `i` is not advanced, so the same character is looked at again as the first of the
            // next piece. The `i > start` test keeps this from repeating forever.
            if (!SetLineString(s.data() + start, (int)(i - start), pieces)) return 0;
            start = i;
            continue;
        }
        i += n;
    }
    // The rest is within the limit, or a single character wider than it.
    if (start < s.size() && pieces->count < lines &&
        !SetLineString(s.data() + start, (int)(s.size() - start), pieces))
        return 0;
    return 1;
}

// Appends at *count and leaves earlier lines alone, so one array collects all rows. On 0 the lines
// already added stay counted, and the caller has to discard the whole set.
int MakeStringTable(LPCWSTR text, const FAXSHEETROW* row, FAXSHEETLINE* lines, int* count) {
    if (!text || !row || !lines || !count || *count < 0) return 0;
    FAXSHEETPIECES pieces = {};
    std::string whole = Ansi(std::u16string((const char16_t*)text));
    if (row->lines <= 1) {
        // One line: the whole text, cut between characters at the line's
        // field.
        if (!SetLineString(whole.data(), (int)WholePrefix(whole, FAX_SHEET_PIECE_BYTES), &pieces)) return 0;
    } else if (!MakeStringList(text, row->bytes, row->lines, &pieces)) {
        return 0;
    }
    SHORT size = row->size;
    // Taking a byte as half the font size wide, this shrinks a long number to a width of 107 mm:
    // 60 bytes give 107 / 60 x 2 x 28.35, cut to size 101.
    if (row->kind == FAXROW_NUMBER && whole.size() >= 52)
        size = (SHORT)(int)(107.0 / (double)whole.size() * 2 * 28.34645669291339);
    for (int p = 0; p < pieces.count; ++p) {
        // Too many lines fail the layout instead of printing an incomplete sheet.
        if (*count >= FAX_SHEET_LINES) return 0;
        FAXSHEETLINE& line = lines[*count];
        std::string bytes = Ansi(std::u16string((const char16_t*)pieces.text[p]));
        int x = row->x;
        // Moves the start left by the estimated text width, half the font size per byte: 5 bytes
        // at size 100 take 88 tenths of a millimetre, so an end at 1397 starts at 1309. Wrapped
        // pieces are shifted by their own lengths.
        if (row->xMode == 1) x -= (int)(row->size * 0.1 * 0.35277777777777775 * (bytes.size() * 0.5) * 10);
        int y = row->y + p * row->step;
        if (row->yMode == 2) y -= (int)(row->size * 0.1 * 0.3033888888888889 * 10);
        line.x = (SHORT)x;
        line.y = (SHORT)y;
        line.size = size;
        line.font = row->font;
        memcpy(line.text, pieces.text[p], sizeof line.text);
        line.text[FAX_SHEET_TEXT_CHARS - 1] = 0;
        ++*count;
    }
    return 1;
}

int GetCoverSheetInfo(const BYTE* recipient, const FAXCOVERSHEETINFO* cover, const FaxPrefixInfo* lineKit,
                      FAXSHEETLINE* lines, int* count) {
    if (!recipient || !cover || !lineKit || !lines || !count) return 0;
    *count = 0;
    // Both public functions for the sheet build their lines here, which keeps the announced size
    // and the written stream in step.
    for (const GroupTables& g : kGroups) {
        for (const FAXSHEETROW* row = cover->layout == 0 ? g.j : g.e; row->kind != FAXROW_END; ++row) {
            std::u16string text = RowText(g.group, *row, recipient, *cover, *lineKit);
            // A row without text takes no line and moves nothing else, because rows have fixed
            // positions.
            if (text.empty()) continue;
            if (!MakeStringTable((LPCWSTR)text.c_str(), row, lines, count)) return 0;
        }
    }
    return 1;
}

// ---------------------------------------------------------------- the stream
int cfax_SendSheetStringSize(const BYTE* recipient, const FAXCOVERSHEETINFO* cover, const FaxPrefixInfo* lineKit) {
    // Gives an upper bound, not the exact length: double-byte text needs fewer widths than
    // reserved. Allocate by this result and use the length returned by cfax_getSendSheetString,
    // called with the same recipient, cover and prefixes.
    FAXSHEETLINE lines[FAX_SHEET_LINES];
    int count = 0;
    if (!GetCoverSheetInfo(recipient, cover, lineKit, lines, &count)) return -1;
    // The opening is 2 + 3 + 7 + 7 = 19 bytes. A first line of 5 bytes adds 4 for the font, 26 for
    // the matrix and 15 + 25 for the text, 89 in all.
    int size = kStreamOpening;
    SHORT font = -1, fontSize = 0;
    for (int i = 0; i < count; ++i) {
        if (lines[i].font != font) size += 4;
        if (lines[i].size != fontSize) size += 26;
        font = lines[i].font;
        fontSize = lines[i].size;
        size += 15 + 5 * (int)Ansi(Field(lines[i].text, FAX_SHEET_TEXT_CHARS - 1)).size();
    }
    return size;
}

int cfax_getSendSheetString(const BYTE* recipient, const FAXCOVERSHEETINFO* cover, const FaxPrefixInfo* lineKit,
                            PDEV* pdev, const PAPERINFO* sheetPaper, BYTE* out) {
    // `out` must hold at least what cfax_SendSheetStringSize returned. On -1 it may already
    // contain part of a stream, which must not be sent.
    if (!pdev || !pdev->mainDdd || !sheetPaper || !out) return -1;
    FAXSHEETLINE lines[FAX_SHEET_LINES];
    int count = 0;
    if (!GetCoverSheetInfo(recipient, cover, lineKit, lines, &count)) return -1;
    const DWORD resX = Resolution(pdev, false), resY = Resolution(pdev, true);
    int n = _cfax_InitClip(out);
    n += _cfax_SetDrawMode(out + n, 2);
    n += _cfax_SendRopMode(out + n, 13);
    n += _cfax_SetSolidColor(out + n, 4, 0);
    SheetFonts fonts;
    // -1 lies outside the range of a WORD id, so the first line always selects its font.
    LONG lastFont = -1;
    SHORT lastSize = 0;
    FLOAT widths[kLineAnsiBytes];
    for (int i = 0; i < count; ++i) {
        const FAXSHEETLINE& line = lines[i];
        SheetFont* font = _cfax_bGetFontInfo(pdev, &fonts, line.font);
        if (!font) return -1;
        std::string text = Ansi(Field(line.text, FAX_SHEET_TEXT_CHARS - 1));
        // Keeps the number of characters within `widths`; the cut falls between characters, so no
        // half of a double-byte one is sent.
        if (text.size() > (size_t)kLineAnsiBytes) text.resize(WholePrefix(text, kLineAnsiBytes));
        int chars = _cfax_GetAvgWidth(&font->info, text, line.size, resX, widths);
        if (chars < 0) return -1;
        const WORD id = (WORD)(font->id | 2);
        if ((LONG)id != lastFont) n += _cfax_SetFontID(out + n, id);
        // Font and matrix stay in force in the stream until changed, so they are sent only when
        // they differ from the previous line's.
        if (line.size != lastSize) {
            FLOAT matrix[6];
            _cfax_GetMatrix(line.size, resX, resY, matrix);
            n += _cfax_SetMatrix(out + n, matrix);
        }
        lastFont = id;
        lastSize = line.size;
        // The factor is 1/254, tenths of a millimetre to inches: x 1750 at 600 dpi becomes 4133.9
        // pixels.
        FLOAT x = (FLOAT)(line.x * (double)resX * 0.003937008);
        FLOAT y = (FLOAT)(line.y * (double)resY * 0.003937008);
        n += _cfax_SetFontStringB(out + n, x, y, widths, chars, text.data(), (int)text.size());
    }
    return n;
}

// ---------------------------------------------------------------- forms
int cfax_FaxFormSize(PDEV* pdev) {
    if (!pdev) return -1;
    std::string name = _cfax_GetFormname(pdev);
    // -1 covers both no form and a name that is too long; a 4-byte name needs 33 bytes.
    return name.empty() ? -1 : 29 + (int)name.size();
}

int cfax_getFaxForm(PDEV* pdev, BYTE* out) {
    if (!pdev || !out) return -1;
    std::string name = _cfax_GetFormname(pdev);
    if (name.empty()) return -1;
    // Reads the name again instead of taking it from the caller, so the form setting must not
    // change between the size call and this one.
    return _cfax_formoverlayF(out, name.data(), (int)name.size());
}

// The caller owns the returned handle and passes it to cfax_getDefaultFaxForm, which closes it in
// some cases only. Every failure here gives INVALID_HANDLE_VALUE, not null.
HANDLE cfax_DefaultFaxFormHandle(PDEV* pdev) {
    if (!pdev || !pdev->mainDdd) return INVALID_HANDLE_VALUE;
    LPWSTR name = ddd_GetPrinterInfo_orderedString_Indirect(pdev->mainDdd, 31, 0);
    if (!name) return INVALID_HANDLE_VALUE;
    std::u16string file = Field(name, kPathChars - 1);
    // The name is copied before its global block is freed; the folder below is handled the same
    // way.
    GlobalFree(name);
    // Only a file of the driver folder: a name from the description never
    // reaches elsewhere.
    if (file.empty() || file.find_first_of(u"\\/:") != std::u16string::npos || file == u"." || file == u"..")
        return INVALID_HANDLE_VALUE;
    LPWSTR folder = MyGetDriverDirectory(pdev->printer);
    if (!folder) return INVALID_HANDLE_VALUE;
    std::u16string path = Field(folder, kPathChars - 1);
    GlobalFree(folder);
    // Adds the separator only when missing, as the folder may or may not end with one.
    if (!path.empty() && path.back() != u'\\') path.push_back(u'\\');
    path += file;
    return CreateFileW((LPCWSTR)path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Closes the file on a missing buffer, a read error or when nothing was read. After a positive
// result the handle is still open and the caller must close it; after 0 or -1 it must not be
// closed again.
int cfax_getDefaultFaxForm(HANDLE file, DWORD count, BYTE* out) {
    if (file == INVALID_HANDLE_VALUE || !file) return -1;
    if (!out) {
        CloseHandle(file);
        return -1;
    }
    constexpr DWORD kPiece = 512;
    DWORD total = 0;
    while (total < count) {
        // Reads at most 512 bytes at a time and never beyond `count`: 1,300 bytes are asked for as
        // 512, 512 and 276.
        DWORD want = count - total < kPiece ? count - total : kPiece;
        DWORD got = 0;
        if (!ReadFile(file, out + total, want, &got, nullptr)) {
            CloseHandle(file);
            return -1;
        }
        total += got;
        // A short read means the end of the file, so a file smaller than `count` is no error and
        // the result tells how much arrived.
        if (got < want) break;
    }
    if (total == 0) CloseHandle(file);
    return (int)total;
}
