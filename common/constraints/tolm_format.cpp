// The formatters of the job-control commands: the dispatcher by hint, the
// formatters with rules of their own (copies, job identifiers, insert sheets
// and papers, orientation, document names, accounting texts, login and
// computer names, the delayed print time), the fax-kind hints, the booklet
// surface count, the fixed group at the "%" record and the fax destination
// lines.
//
// Texts that come from the settings, an application, a phonebook or the
// system (names, numbers, job identifiers, the document-management library's
// answers) are written without control characters and double quotes, so that
// none can end its line or its quoted value and start a command of its own.
// The fax command file is the driver's own set-up output and keeps its line
// ends; a file with any other control character (the universal exit begins
// with ESC) is refused. It is read here only: its owner deletes it.
//
// Nothing here decides whether a record is written: the head writer does.
#include "tolm_format.h"

#include "cp_convert.h"
#include "ddd_api.h"
#include "ddm_access.h"
#include "ddm_core.h"
#include "ddm_ids.h"
#include "fax_address.h"
#include "tolm_qylib.h"
#include "vqlib.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- tables

// Insert paper keywords by paper id (`p2a`); every user-defined paper looks
// up 262, whose keyword takes its size in millimetres.
struct PaperKeyword {
    WORD paper;
    const char* keyword;
};
constexpr WORD kUserPaperRow = 262;
static constexpr PaperKeyword p2a[] = {
    {8, "A3"},         {9, "A4"},         {11, "A5"},           {70, "A6"},
    {12, "B4"},        {13, "B5"},        {1, "INCH85_11"},     {14, "INCH85_13"},
    {5, "INCH85_14"},  {3, "INCH11_17"},  {6, "INCH55_85"},     {259, "INCH8_10"},
    {260, "INCH12_18"}, {261, "SRA3"},    {257, "8KAI"},        {258, "16KAI"},
    {43, "HAGAKI"},    {kUserPaperRow, "UNFIXED:%hu:%hu"},
};

// N-up codes of the document-management library by pages per sheet.
struct NupRow {
    DWORD pages;
    WORD code;
};
static constexpr NupRow kNupByPages[] = {{1, 0}, {2, 1}, {4, 2}, {8, 4}, {16, 6}, {32, 12}};
// By poster size (sheets across in the high byte, down in the low byte).
static constexpr NupRow kNupByPoster[] = {{0x0202, 8}, {0x0303, 10}, {0x0404, 11}};
constexpr WORD kNupBooklet = 1;

// Input-bin codes of the job owner attribute by effective bin.
struct BinRow {
    DWORD bin;
    WORD code;
};
static constexpr BinRow kBinCodes[] = {
    {7, 0}, {1, 1}, {3, 2}, {265, 3}, {266, 4}, {267, 5}, {2, 6}, {257, 7},
};
constexpr WORD kBinCodeDefault = 11;
// The bypass tray (4, or 260) by its paper type: 3 gives 9; 1, 2, 7 and 8
// give 10; any other type 8.
constexpr WORD kBinBypassType3 = 9;
constexpr WORD kBinBypassPlain = 10;
constexpr WORD kBinBypassOther = 8;

// Character ranges of names: single-byte pairs {low, high}; double-byte
// quadruples {low lead, low trail, high lead, high trail}; both end at 0.
static constexpr BYTE lpByteMinMax1b[] = {0x20, 0x7E, 0xA1, 0xDF, 0};
static constexpr BYTE lpByteMinMax2b[] = {0x81, 0x40, 0xFC, 0xFC, 0};
// An empty range (high below low): no double-byte character passes.
static constexpr BYTE TOLM_CONST_NOT_INPUT_2B[] = {0xFC, 0xFC, 0x81, 0x40, 0};

// Document-name limits in ANSI bytes.
constexpr size_t kDocNameSingleByte = 12;
constexpr int kDocNameDoubleByte = 24;
// The login name: GetUserNameW's buffer, and the bytes kept.
constexpr DWORD kUserNameChars = 256;
constexpr size_t kLoginNameBytes = 255;
// The owner name after the owner attribute's prefix.
constexpr size_t kOwnerPrefixBytes = 6;
constexpr size_t kOwnerNameBytes = 40;
// The job identifier text of DDM 329: 8-bit, in a field of 49 bytes.
constexpr size_t kJobIdentifierBytes = 49;
// The document monitor's job id of the parameter record.
constexpr size_t kJobIdBytes = sizeof(TolmParam::jobId);
// Insert-sheet positions that count.
constexpr DWORD kInsertPositionLow = 2;
constexpr DWORD kInsertPositionHigh = 9998;
// The version of the device functions from which the copies may be forced to 1.
constexpr DWORD kForcedCopyVersion = 0x01010903;
// The fax command file: at most this many bytes are read.
constexpr DWORD kFaxCommandFileBytes = 9600;
// One destination line of GetFANUString.
constexpr DWORD kFanuLineBytes = 512;
// Placeholders of the booklet surface count.
constexpr size_t kBktpPlaceholderPjl = 38;
constexpr size_t kBktpPlaceholderBare = 20;
// Printer-information items of the fax part of the head's size.
constexpr int kInfoFaxDestinations = 24;
constexpr int kInfoFaxDestinationBytes = 25;

// Setting values.
constexpr DWORD kJobTypeFax = 5;
constexpr DWORD kLayoutPoster = 1;
constexpr DWORD kLayoutBooklet = 2;
constexpr DWORD kTrayBypass = 4;
constexpr DWORD kTrayBypassLarge = 260;
constexpr DWORD kTray264 = 264;
constexpr DWORD kSourceByDriverBin = 15;
constexpr DWORD kDriverBinBySource = 258;
constexpr DWORD kShortEdgeFirst = 2;

// ---------------------------------------------------------------- reads

// A number item of any width, zero-extended. 1, or a negative code.
int ReadNumber(const TolmParam* param, WORD id, DWORD* value) {
    *value = 0;
    return tolmUtil_GetValue(id, param, DDMTYPE_DWORD, value);
}

// A text item copied out of the records, read by bytes: a field of the
// private part may sit at an odd offset. 1, or a negative code.
int ReadText(const TolmParam* param, WORD id, std::u16string* text) {
    LPCWSTR at = nullptr;
    int r = tolmUtil_GetValue(id, param, DDMTYPE_STRING, &at);
    if (r < 0) return r;
    text->clear();
    // The settings access found the NUL within the field.
    for (const BYTE* p = reinterpret_cast<const BYTE*>(at);; p += 2) {
        WCHAR c;
        memcpy(&c, p, sizeof c);
        if (!c) break;
        text->push_back(c);
    }
    return 1;
}

// The parameter record without its printer data: an item read "from the
// settings alone".
TolmParam SettingsAlone(const TolmParam* param) {
    TolmParam alone = *param;
    alone.printerData = nullptr;
    return alone;
}

// Writes a text into a string item.
WORD WriteText(const TolmParam* param, WORD id, LPCWSTR text) {
    DWORD bytes = (DWORD)(lstrlenW(text) + 1) * sizeof(WCHAR);
    return ddm_SetValue(id, param->settings, param->printerData, DDMTYPE_STRING, bytes, &text);
}

// ---------------------------------------------------------------- texts

// The ANSI form of a wide text, or an empty text and false.
bool ToAnsi(LPCWSTR wide, std::string* ansi) {
    ansi->clear();
    LPSTR converted = allocAndCopyWC2MB(CP_ACP, wide);
    if (!converted) return false;
    *ansi = converted;
    GlobalFree(converted);
    return true;
}

void Strip(std::string* text) {
    std::vector<char> bytes(text->begin(), text->end());
    bytes.push_back(0);
    tolmUtil_StripLineBreakers(bytes.data());
    *text = bytes.data();
}

// The first bytes of an ANSI text, at most maxBytes, a double-byte character
// never split.
std::string CutBytes(const std::string& text, size_t maxBytes) {
    size_t at = 0;
    while (at < text.size()) {
        size_t width = IsDBCSLeadByte((BYTE)text[at]) && at + 1 < text.size() ? 2 : 1;
        if (at + width > maxBytes) break;
        at += width;
    }
    return text.substr(0, at);
}

// A text the library answered, bounded by its buffer and the length it
// reported, whatever it wrote.
std::string Bounded(const char* text, DWORD size, DWORD capacity) {
    size_t length = std::min<size_t>(LOWORD(size), capacity - 1);
    return std::string(text, strnlen(text, length));
}

// Pieces written one after another; the first failure stops the rest, and
// the text then ends where the line began.
class Line {
public:
    Line(char* dst, size_t room) : dst_(dst), room_(room) {}
    Line& Wide(LPCWSTR text) { return error_ ? *this : Add(tolmUtil_WriteStringToBuffer(text, Here(), Left())); }
    Line& Bytes(const char* text) {
        return error_ ? *this : Add(tolmUtil_WriteStringToBufferMB(text, Here(), Left()));
    }
    Line& Bytes(const std::string& text) { return Bytes(text.c_str()); }
    // A formatter's result: its bytes, or its failure.
    Line& Add(int written) {
        if (error_) return *this;
        if (written < 0)
            error_ = written;
        else
            length_ += written;
        return *this;
    }
    bool Failed() const { return error_ != 0; }
    char* Here() { return dst_ ? dst_ + length_ : nullptr; }
    size_t Left() const { return room_ - (size_t)length_; }
    int Result() {
        if (!error_) return length_;
        if (dst_ && room_) dst_[0] = 0;
        return error_;
    }

private:
    char* dst_;
    size_t room_;
    int length_ = 0;
    int error_ = 0;
};

// The command, then an 8-bit value.
int CommandAnd(LPCWSTR command, const std::string& value, char* dst, size_t room) {
    return Line(dst, room).Wide(command).Bytes(value).Result();
}
// The command, then a value from outside, stripped.
int CommandAndValue(LPCWSTR command, std::string value, char* dst, size_t room) {
    Strip(&value);
    return CommandAnd(command, value, dst, room);
}
int CommandAndValue(LPCWSTR command, LPCWSTR value, char* dst, size_t room) {
    Line line(dst, room);
    if (!line.Wide(command).Failed()) line.Add(tolmUtil_WriteValueToBuffer(value, line.Here(), line.Left()));
    return line.Result();
}

// An attribute text of the fixed group: "@PJL SET JOBATTR=" and the text in
// double quotes in the PJL dialect, the text alone in the bare dialect.
int WriteWrapped(DWORD flags, const std::string& text, char* dst, size_t room) {
    Line line(dst, room);
    if (flags & TOLM_FLAG_PJL)
        line.Wide(kTolmJobAttr).Bytes("\"").Bytes(text).Bytes("\"");
    else
        line.Bytes(text);
    return line.Result();
}

// "@PJL SET JOBATTR=" and "<key><value>" in double quotes: the fax
// attributes, in this form in both dialects.
int WriteFaxAttribute(const char* key, const char* value, char* dst, size_t room) {
    return Line(dst, room).Wide(kTolmJobAttr).Bytes("\"").Bytes(key).Bytes(value).Bytes("\"").Result();
}

// Does the name pass the character check of document names?
bool IsAcceptedName(LPCWSTR name, DWORD flags) {
    const BYTE* doubleByte = (flags & TOLM_FLAG_DBCS_DOCNAME) ? lpByteMinMax2b : TOLM_CONST_NOT_INPUT_2B;
    DWORD blank = 0;
    return tolmUtil_IsStr(name, lpByteMinMax1b, doubleByte, nullptr, nullptr, &blank) != 0;
}

// ---------------------------------------------------------------- the dispatcher's formatters

struct HintCall {
    DFILE* ddd;
    DFILE* ddd2;
    LPCWSTR command;
    WORD hint;
    TolmParam* param;
    TolmCommandContext* context;
    char* dst;
    size_t room;
};
typedef int (*HintFormatter)(const HintCall& call);

int Generic(const HintCall& c) { return tolmUtil_WriteCommandRefID(c.command, c.hint, c.param, c.dst, c.room); }

// Copies: "1" where the device collates and counts copies itself.
bool IsCopyForcedToOne(const HintCall& c) {
    if ((c.context->flags & TOLM_FLAG_COPIES_ONE) != TOLM_FLAG_COPIES_ONE) return false;
    DWORD disk, gate, version;
    if (ReadNumber(c.param, DDM_OPT_HARDDISK, &disk) < 0 || disk != 0) return false;
    if (ReadNumber(c.param, DDM_COLLATION_GATE, &gate) < 0 || gate != 0) return false;
    if (ReadNumber(c.param, DDM_PDL_VERSION, &version) < 0 ||
        !vqLib_IsSupportFuncWithVersion(version, kForcedCopyVersion))
        return false;
    TolmParam alone = SettingsAlone(c.param);
    SHORT collated = 0;
    if (tolmUtil_GetValue(DDM_COLLATE, &alone, DDMTYPE_SHORT, &collated) < 0) return false;
    return collated == 1;
}
int local_WriteCommandJOCO(const HintCall& c) {
    if (IsCopyForcedToOne(c)) return CommandAnd(c.command, "1", c.dst, c.room);
    return Generic(c);
}

// The job identifier text of DDM 329, once: the item is cleared after it went out.
int local_WriteCommandJCIDDirect(const HintCall& c) {
    DWORD handoff;
    int r = ReadNumber(c.param, DDM_DOCMON_HANDOFF, &handoff);
    if (r < 0) return r;
    if (handoff != 0) return 0;
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR value = 0;
    WORD access = ddm_GetValue(DDM_JOB_IDENTIFIER, c.param->settings, c.param->printerData, &type, &size, &value);
    if (access != DMA_OK) return access == DMA_ERR_NORANGE ? TOLM_ERR_RANGE : TOLM_ERR_ACCESS;
    if (type != DDMTYPE_STRING || !value) return TOLM_ERR_ACCESS;
    // 8-bit bytes in their field, which need not hold a NUL.
    const char* text = reinterpret_cast<const char*>(value);
    std::string id(text, strnlen(text, kJobIdentifierBytes));
    if (id.empty()) return 0;
    int written = CommandAndValue(c.command, id, c.dst, c.room);
    if (written > 0) {
        // The field's bytes are the text: an empty wide text clears its first two.
        static const WCHAR kEmpty[] = u"";
        LPCWSTR empty = kEmpty;
        ddm_SetValue(DDM_JOB_IDENTIFIER, c.param->settings, c.param->printerData, DDMTYPE_STRING, sizeof kEmpty,
                     &empty);
    }
    return written;
}

// The width and length of a user-defined paper's spooler form, 0.1 mm.
bool local_GetUserPaperSize(const TolmParam* param, WORD paper, DWORD* width, DWORD* length) {
    WCHAR name[64];
    if (!param->printer || !vqLib_GetUsrDefPap_DefaultName(vqLib_GetUsrDefPapIndex(paper), name, 64)) return false;
    DWORD needed = 0;
    GetFormW(param->printer, name, 1, nullptr, 0, &needed);
    if (needed < sizeof(FORM_INFO_1W)) return false;
    std::vector<FORM_INFO_1W> form((needed + sizeof(FORM_INFO_1W) - 1) / sizeof(FORM_INFO_1W));
    if (!GetFormW(param->printer, name, 1, reinterpret_cast<LPBYTE>(form.data()),
                  (DWORD)(form.size() * sizeof(FORM_INFO_1W)), &needed))
        return false;
    if (form[0].Size.cx <= 0 || form[0].Size.cy <= 0) return false;
    *width = (DWORD)form[0].Size.cx / 100;
    *length = (DWORD)form[0].Size.cy / 100;
    return true;
}
// The feed orientation of the third insert sheet's tray: the bypass (4) or tray 264.
bool local_GetInsertSheetOrient(const TolmParam* param, DWORD* orientation) {
    DWORD tray;
    if (ReadNumber(param, DDM_INSERT3_TRAY, &tray) < 0) return false;
    WORD id = tray == kTrayBypass ? DDM_BYPASS_FEED : tray == kTray264 ? DDM_TRAY_FEED : 0;
    return id && ReadNumber(param, id, orientation) > 0;
}
int local_WriteCommandInsertTrayPaper(const HintCall& c) {
    DWORD paper;
    int r = ReadNumber(c.param, c.hint, &paper);
    if (r < 0) return r;
    WORD row = vqLib_IsUsrDefPaper((WORD)paper) ? kUserPaperRow : (WORD)paper;
    const PaperKeyword* found = nullptr;
    for (const PaperKeyword& k : p2a)
        if (k.paper == row) found = &k;
    if (!found) return TOLM_ERR_UNRESOLVED;
    if (row != kUserPaperRow) return CommandAnd(c.command, found->keyword, c.dst, c.room);

    DWORD width, length, orientation;
    if (!local_GetUserPaperSize(c.param, (WORD)paper, &width, &length) ||
        !local_GetInsertSheetOrient(c.param, &orientation))
        return TOLM_ERR_UNRESOLVED;
    WORD w = (WORD)std::min<DWORD>((width + 5) / 10, 0xFFFF), l = (WORD)std::min<DWORD>((length + 5) / 10, 0xFFFF);
    char keyword[32];
    if (orientation == kShortEdgeFirst)
        snprintf(keyword, sizeof keyword, found->keyword, w, l);
    else
        snprintf(keyword, sizeof keyword, found->keyword, l, w);
    return CommandAnd(c.command, keyword, c.dst, c.room);
}

// Short or long edge first in the bypass tray.
int local_WriteCommandManualOrientation(const HintCall& c) {
    static constexpr WORD kInsertPairs[][2] = {
        {DDM_INSERT1, DDM_INSERT1_TRAY}, {DDM_INSERT2, DDM_INSERT2_TRAY}, {DDM_INSERT3, DDM_INSERT3_TRAY}};
    WORD source = DDM_FEED_ORIENTATION;
    int r;
    if (c.hint == DDM_BYPASS_FEED) {
        for (const auto& pair : kInsertPairs) {
            DWORD on, tray;
            if ((r = ReadNumber(c.param, pair[0], &on)) < 0) return r;
            if ((r = ReadNumber(c.param, pair[1], &tray)) < 0) return r;
            if (on == 1 && tray == kTrayBypass) {
                source = DDM_BYPASS_FEED;
                break;
            }
        }
    }
    DWORD orientation;
    if ((r = ReadNumber(c.param, source, &orientation)) < 0) return r;
    return CommandAnd(c.command, orientation == kShortEdgeFirst ? "SEF" : "LEF", c.dst, c.room);
}

// The job's document name: within the device's limit, or cut to 24 bytes
// where double-byte names are taken.
int local_WriteCommandSecurityDocNameAuto(const HintCall& c) {
    LPCWSTR name = c.param->documentName;
    const DWORD flags = c.context->flags;
    if (!name || !IsAcceptedName(name, flags)) return 0;
    std::string ansi;
    if (!ToAnsi(name, &ansi)) return TOLM_ERR_CONVERT;
    const bool doubleByte = (flags & TOLM_FLAG_DBCS_DOCNAME) != 0;
    const size_t limit = doubleByte ? (size_t)kDocNameDoubleByte : kDocNameSingleByte;
    if (ansi.size() <= limit) return CommandAndValue(c.command, ansi, c.dst, c.room);
    if (!doubleByte) return 0;
    std::u16string cut(lstrlenW(name) + 1, u'\0');
    tolmUtil_CutStr(name, &cut[0], cut.size(), kDocNameDoubleByte);
    return CommandAndValue(c.command, cut.c_str(), c.dst, c.room);
}

// The entered document name (335 = 0) or the job's own (335 = 1).
int WriteSecureDocName(const HintCall& c) {
    DWORD kind;
    int r = ReadNumber(c.param, DDM_SECURE_DOCNAME_KIND, &kind);
    if (r < 0) return r;
    if (kind == 1) return local_WriteCommandSecurityDocNameAuto(c);
    if (kind != 0) return TOLM_ERR_NO_VALUE;
    r = tolmUtil_CheckNULLStr(DDM_SECURE_DOCNAME, c.param);
    if (r < 0) return r;
    if (r == 101) return 0;
    if (r != 102) return TOLM_ERR_NO_VALUE;
    std::u16string name;
    if ((r = ReadText(c.param, DDM_SECURE_DOCNAME, &name)) < 0) return r;
    if (!IsAcceptedName(name.c_str(), c.context->flags)) return TOLM_ERR_UNRESOLVED;
    return Generic(c);
}

// Sheet numbers before which a sheet is inserted, ascending, each once: "3:10:25".
int local_WriteCommandInsertPaperPos(const HintCall& c) {
    std::vector<WORD> positions;
    for (WORD id = DDM_INSERT_SHEET_FIRST; id <= DDM_INSERT_SHEET_LAST; ++id) {
        DWORD v;
        int r = ReadNumber(c.param, id, &v);
        if (r < 0) return r;
        if (v >= kInsertPositionLow && v <= kInsertPositionHigh) positions.push_back((WORD)v);
    }
    if (positions.empty()) return 0;
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    std::string text;
    char piece[16];
    for (WORD p : positions) {
        snprintf(piece, sizeof piece, text.empty() ? "%hu" : ":%hu", p);
        text += piece;
    }
    return CommandAnd(c.command, text, c.dst, c.room);
}

// The accounting texts. JOAP: an empty text writes nothing for the first two
// items and the command alone for the others; JBA: the text, empty or not.
int WriteAccountingText(const HintCall& c, bool skipEmpty) {
    int r = tolmUtil_CheckNULLStr(c.hint, c.param);
    if (r < 0) return r;
    if (r == 103) return TOLM_ERR_NO_VALUE;
    std::u16string text;
    if (r == 101) {
        if (skipEmpty) return 0;
    } else if ((r = ReadText(c.param, c.hint, &text)) < 0) {
        return r;
    }
    return CommandAndValue(c.command, text.c_str(), c.dst, c.room);
}
int local_WriteCommandJOAP(const HintCall& c) {
    return WriteAccountingText(c, c.hint == DDM_JOAP_TEXT1 || c.hint == DDM_JOAP_TEXT2);
}
int local_WriteCommandJBA(const HintCall& c) { return WriteAccountingText(c, false); }

// Login-name bytes: single-byte 0x20-0x7E and 0xA1-0xDF; double-byte lead
// 0x81-0xFC with trail 0x40-0xFC.
bool IsLoginSingleByte(BYTE b) { return (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF); }
bool IsLoginDoubleByte(BYTE lead, BYTE trail) {
    return lead >= 0x81 && lead <= 0xFC && trail >= 0x40 && trail <= 0xFC;
}
// The name's ANSI form within 255 bytes (cut before the character that
// would pass them); false for a character outside the ranges or a name of
// blanks only.
bool local_DspChCodeIsValidJobOwnerString(LPCWSTR name, std::string* out) {
    std::string ansi;
    if (!ToAnsi(name, &ansi)) return false;
    out->clear();
    bool blank = true;
    for (size_t i = 0; i < ansi.size();) {
        BYTE b = (BYTE)ansi[i];
        size_t width = 1;
        if (IsDBCSLeadByte(b)) {
            if (i + 1 >= ansi.size() || !IsLoginDoubleByte(b, (BYTE)ansi[i + 1])) return false;
            width = 2;
            blank = blank && b == 0x81 && (BYTE)ansi[i + 1] == 0x40;
        } else {
            if (!IsLoginSingleByte(b)) return false;
            blank = blank && b == 0x20;
        }
        if (out->size() + width > kLoginNameBytes) break;
        out->append(ansi, i, width);
        i += width;
    }
    return !blank;
}
int local_WriteCommandLUNA(const HintCall& c) {
    WCHAR name[kUserNameChars];
    DWORD size = kUserNameChars;
    std::string login;
    if (!vqLib_GetUserName(name, &size) || !name[0] || !local_DspChCodeIsValidJobOwnerString(name, &login))
        login = "UnknownUser";
    return CommandAndValue(c.command, login, c.dst, c.room);
}

// The host part of the library's "<user>\<host>".
int local_WriteCommandCNAM(const HintCall& c) {
    FARPROC found = nullptr;
    if (!local_LoadQuilleryLibAndGetProcAddress(c.context, QY_OWNER_FROM_USER_HOST_EXPORT, &found))
        return TOLM_ERR_LIBRARY;
    auto call = reinterpret_cast<PFN_QYGetTOLMStringOfJobOwnerStringFromUserHostName>(found);
    char text[QY_OWNER_BYTES] = {};
    DWORD size = QY_OWNER_BYTES;
    WORD status = 0;
    if (!call(1, nullptr, 0, text, &size, &status)) return TOLM_ERR_LIBRARY;
    std::string name = Bounded(text, size, QY_OWNER_BYTES);
    size_t backslash = name.find('\\');
    if (backslash != std::string::npos) name.erase(0, backslash + 1);
    return CommandAndValue(c.command, name, c.dst, c.room);
}

// The document monitor's job id, when there is one.
int local_WriteCommandJCID(const HintCall& c) {
    if (c.param->jobIdValid != 1) return 0;
    std::string id(c.param->jobId, strnlen(c.param->jobId, kJobIdBytes));
    return CommandAndValue(c.command, id, c.dst, c.room);
}

// The day after a date; false when the date is none.
bool NextDay(SYSTEMTIME* day) {
    FILETIME at;
    if (!SystemTimeToFileTime(day, &at)) return false;
    ULONGLONG ticks = ((ULONGLONG)at.dwHighDateTime << 32 | at.dwLowDateTime) + 864000000000ull; // one day
    at.dwLowDateTime = (DWORD)ticks;
    at.dwHighDateTime = (DWORD)(ticks >> 32);
    return FileTimeToSystemTime(&at, day) != 0;
}
// The delayed print time: today at H:M, or tomorrow once that has passed.
int local_WriteCommandPRTM(const HintCall& c) {
    DWORD hour, minute;
    int r;
    if ((r = ReadNumber(c.param, DDM_DELAYED_HOUR, &hour)) < 0) return r;
    if ((r = ReadNumber(c.param, DDM_DELAYED_MINUTE, &minute)) < 0) return r;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    SYSTEMTIME day{};
    day.wYear = now.wYear;
    day.wMonth = now.wMonth;
    day.wDay = now.wDay;
    FILETIME check;
    if (!SystemTimeToFileTime(&day, &check)) return 0;
    if ((DWORD)now.wHour * 100 + now.wMinute > hour * 100 + minute && !NextDay(&day)) return 0;
    char text[32];
    snprintf(text, sizeof text, "%04d:%02d:%02d:%02d:%02d", (int)day.wYear, (int)day.wMonth, (int)day.wDay,
             (int)(BYTE)hour, (int)(BYTE)minute);
    return CommandAnd(c.command, text, c.dst, c.room);
}

// The dispatch of hints with rules of their own; any other goes to the
// generic formatter, on a fax-kind device after the fax hints.
struct HintRow {
    WORD hint;
    HintFormatter format;
};
static constexpr HintRow kHintFormatters[] = {
    {DDM_COPIES, local_WriteCommandJOCO},
    {DDM_JOB_IDENTIFIER, local_WriteCommandJCIDDirect},
    {DDM_INSERT_PAPER1, local_WriteCommandInsertTrayPaper},
    {DDM_INSERT_PAPER2, local_WriteCommandInsertTrayPaper},
    {DDM_BYPASS_FEED, local_WriteCommandManualOrientation},
    {DDM_FEED_ORIENTATION, local_WriteCommandManualOrientation},
    {DDM_SECURE_DOCNAME, WriteSecureDocName},
    {DDM_INSERT_SHEET_FIRST, local_WriteCommandInsertPaperPos},
    {DDM_JOAP_TEXT1, local_WriteCommandJOAP},
    {DDM_JOAP_TEXT2, local_WriteCommandJOAP},
    {DDM_PASSWORD2, local_WriteCommandJOAP},
    {DDM_PASSWORD3, local_WriteCommandJOAP},
    {DDM_PASSWORD4, local_WriteCommandJOAP},
    {DDM_PASSWORD6, local_WriteCommandJOAP},
    {DDM_PASSWORD7, local_WriteCommandJOAP},
    {DDM_PASSWORD8, local_WriteCommandJOAP},
    {DDM_ACCOUNT_MODE, local_WriteCommandSecurityDocNameAuto}, // hint 5163: the automatic document name
    {DDM_JBA_TEXT1, local_WriteCommandJBA},
    {DDM_JBA_TEXT2, local_WriteCommandJBA},
    {DDM_ACCOUNT_ID, local_WriteCommandJBA},
    {DDM_JBA_TEXT3, local_WriteCommandJBA},
    {DDM_JBA_TEXT4, local_WriteCommandJBA},
    {DDM_AUTH_USERID, local_WriteCommandJBA},
    {DDM_HINT_LOGIN_USER, local_WriteCommandLUNA},
    {DDM_HINT_COMPUTER_NAME, local_WriteCommandCNAM},
    {DDM_DOCMON_AVAILABLE, local_WriteCommandJCID}, // hint 8201: the document monitor's job id
    {DDM_HINT_DELAYED_TIME, local_WriteCommandPRTM},
    {0, nullptr},
};

// ---------------------------------------------------------------- the fixed group

// The fax commands apply to a fax job on a printer with its fax kit: 1, 0,
// or a negative code.
int FaxGate(const TolmParam* param) {
    DWORD jobType, kit;
    int r;
    if ((r = ReadNumber(param, DDM_JOB_TYPE, &jobType)) < 0) return r;
    if ((r = ReadNumber(param, DDM_OPT_FAX_KIT, &kit)) < 0) return r;
    return jobType == kJobTypeFax && kit == 1 ? 1 : 0;
}

// The N-up code: 1 and *code, 0 when the layout has none, or a negative code.
int NupCode(const TolmParam* param, WORD* code) {
    DWORD kind, poster, pages;
    int r;
    if ((r = ReadNumber(param, DDM_LAYOUT_KIND, &kind)) < 0) return r;
    if (kind == kLayoutBooklet) {
        *code = kNupBooklet;
        return 1;
    }
    if (kind == kLayoutPoster) {
        if ((r = ReadNumber(param, DDM_POSTER_GRID, &poster)) < 0) return r;
        for (const NupRow& row : kNupByPoster)
            if (row.pages == poster) {
                *code = row.code;
                return 1;
            }
    }
    if ((r = ReadNumber(param, DDM_PAGES_PER_SHEET, &pages)) < 0) return r;
    for (const NupRow& row : kNupByPages)
        if (row.pages == pages) {
            *code = row.code;
            return 1;
        }
    return 0;
}

int WriteNLPP(TolmCommandContext* context, char* dst, size_t room) {
    WORD code = 0;
    int r = NupCode(context->param, &code);
    if (r <= 0) return r;
    char text[QY_NUP_BYTES] = {};
    DWORD size = QY_NUP_BYTES;
    if (!local_QYGetTOLMStringOfNup(context, code, text, &size)) return TOLM_ERR_LIBRARY;
    std::string attribute = text;
    Strip(&attribute);
    return WriteWrapped(context->flags, attribute, dst, room);
}

int WriteHOAD(TolmCommandContext* context, char* dst, size_t room) {
    char text[QY_HOST_ADDRESS_BYTES] = {};
    DWORD size = QY_HOST_ADDRESS_BYTES;
    if (!local_QYGetTOLMStringOfHostAddress(context, text, &size)) return TOLM_ERR_LIBRARY;
    std::string attribute = text;
    Strip(&attribute);
    return WriteWrapped(context->flags, attribute, dst, room);
}

// The fax resolution as a print resolution and as the fax attribute.
int WritePRNRES(const TolmParam* param, char* dst, size_t room) {
    static constexpr const char* kResolutions[] = {"200", "200", "400", "600"}; // by DDM 1803
    DWORD v;
    int r = ReadNumber(param, DDM_FAX_RESOLUTION, &v);
    if (r < 0) return r;
    return CommandAnd(u"@PJL SET RESOLUTION=", v < 4 ? kResolutions[v] : kResolutions[0], dst, room);
}
int WriteFAXRES(const TolmParam* param, char* dst, size_t room) {
    static constexpr const char* kFineness[] = {"NORMAL", "FINE", "SUPERFINE", "ULTRAFINE"}; // by DDM 1803
    DWORD v;
    int r = ReadNumber(param, DDM_FAX_RESOLUTION, &v);
    if (r < 0) return r;
    return WriteFaxAttribute("@FARE=", v < 4 ? kFineness[v] : kFineness[0], dst, room);
}
int WriteFAXRPT(const TolmParam* param, char* dst, size_t room) {
    static constexpr const char* kReports[] = {"OFF", "ONERROR", "ON"}; // by DDM 1860
    DWORD v;
    int r = ReadNumber(param, DDM_FAX_TX_REPORT, &v);
    if (r < 0) return r;
    return WriteFaxAttribute("@TRRE=", v < 3 ? kReports[v] : kReports[0], dst, room);
}
int WriteFAXHEAD(const TolmParam* param, char* dst, size_t room) {
    static constexpr const char* kHeader[] = {"OFF", "ON"}; // by DDM 1859
    DWORD v;
    int r = ReadNumber(param, DDM_FAX_TX_HEADER, &v);
    if (r < 0) return r;
    return WriteFaxAttribute("@TXHE=", v < 2 ? kHeader[v] : kHeader[0], dst, room);
}

// The input-bin code of the job owner attribute.
WORD local_GetInputBinFlag(const TolmParam* param, DWORD flags) {
    DWORD driverBin, source, bin;
    if (ReadNumber(param, DDM_INPUTBIN, &driverBin) < 0 || ReadNumber(param, DDM_DEFAULTSOURCE, &source) < 0)
        return kBinCodeDefault;
    // local_GetCurrentInputBin: which of the two decides.
    if (flags & TOLM_FLAG_OWNER_BIN)
        bin = source == kSourceByDriverBin ? driverBin : source;
    else
        bin = driverBin == kDriverBinBySource ? source : driverBin;
    for (const BinRow& row : kBinCodes)
        if (row.bin == bin) return row.code;
    if (bin == kTrayBypass || bin == kTrayBypassLarge) {
        DWORD type;
        if (ReadNumber(param, DDM_BYPASS_PAPER_TYPE, &type) < 0) return kBinBypassOther;
        if (type == 3) return kBinBypassType3;
        if (type == 1 || type == 2 || type == 7 || type == 8) return kBinBypassPlain;
        return kBinBypassOther;
    }
    return kBinCodeDefault;
}

// The job owner attribute by the accounting mode's owner source.
int local_WriteCommandJOAU(TolmCommandContext* context, char* dst, size_t room) {
    const TolmParam* param = context->param;
    DWORD account, ask, mode;
    int r;
    if ((r = ReadNumber(param, DDM_ACCOUNT_MODE, &account)) < 0) return r;
    account &= 0xFF;
    if ((r = ReadNumber(param, account == 0 ? DDM_ASK_BILLING : DDM_ASK_AUTH, &ask)) < 0) return r;
    ask &= 0xFF;
    if (ask != 0) {
        mode = 5;
    } else if ((r = ReadNumber(param, account == 0 ? DDM_BILLING_USER_SOURCE : DDM_AUTH_USER_SOURCE, &mode)) < 0) {
        return r;
    }
    const bool fromHost = mode == 0 || mode == 3;
    const bool fromName = mode == 1 || mode == 4 || mode == 5 || mode == 6;
    if (!fromHost && !fromName) return 0;

    WORD kind = 1, layout = 0, bin = 0;
    if (!(context->flags & (TOLM_FLAG_NUP_LIBRARY | TOLM_FLAG_HOST_LIBRARY))) {
        DWORD pages, layoutKind;
        if ((r = ReadNumber(param, DDM_PAGES_PER_SHEET, &pages)) < 0) return r;
        if (pages == 1) {
            if ((r = ReadNumber(param, DDM_LAYOUT_KIND, &layoutKind)) < 0) return r;
            if (layoutKind == kLayoutPoster) pages = 100;
            if (layoutKind == kLayoutBooklet) pages = 2;
        }
        layout = (WORD)pages;
        bin = local_GetInputBinFlag(param, context->flags);
        kind = (mode == 0 || mode == 1 || mode == 5) ? 3 : 4;
    }

    char text[QY_OWNER_BYTES] = {};
    DWORD size = QY_OWNER_BYTES;
    std::string owner;
    if (fromHost) {
        if (!local_QYGetTOLMStringOfJobOwnerStringFromUserHostName(context, kind, layout, bin, text, &size))
            return TOLM_ERR_LIBRARY;
        owner = text;
        if (owner.size() > kOwnerPrefixBytes) owner.erase(kOwnerPrefixBytes, 1);
    } else {
        WORD nameId = ask == 1 ? DDM_ACCOUNT_OWNER : (mode == 5 || mode == 6) ? DDM_FIXED_USERNAME2 : DDM_FIXED_USERNAME;
        if (ask == 1) {
            DWORD tab;
            if ((r = ReadNumber(param, DDM_ACCT_LAST_TAB, &tab)) < 0) return r;
            if ((tab & 0xFF) == 1 && WriteText(param, nameId, u"UnknownUser") != DMA_OK) return TOLM_ERR_ACCESS;
        }
        std::u16string name;
        if ((r = ReadText(param, nameId, &name)) < 0) return r;
        if (!local_QYGetTOLMStringOfJobOwnerFromInput(context, kind, name.c_str(), layout, bin, text, &size))
            return TOLM_ERR_LIBRARY;
        owner = text;
        std::string ansi;
        if (ToAnsi(name.c_str(), &ansi)) {
            Strip(&ansi);
            owner = owner.substr(0, kOwnerPrefixBytes) + CutBytes(ansi, kOwnerNameBytes);
        } else if (owner.size() > kOwnerPrefixBytes) {
            owner.erase(kOwnerPrefixBytes, 1);
        }
    }
    Strip(&owner);
    return WriteWrapped(context->flags, owner, dst, room);
}

// A fax command file is the set-up's own "@PJL" lines: printable bytes, tabs
// and line ends only.
bool IsFaxCommandText(const std::string& text) {
    for (char ch : text) {
        BYTE b = (BYTE)ch;
        if ((b < 0x20 && b != '\r' && b != '\n' && b != '\t') || b == 0x7F) return false;
    }
    return true;
}
// The fax destination command text of the PC-fax set-up, read (never
// deleted) from the file of DDM 375 or else DDM 1799.
int WriteFAEN(const TolmParam* param, char* dst, size_t room) {
    std::u16string path;
    int r = ReadText(param, DDM_FAX_COMMAND_FILE_DM, &path);
    if (r < 0) return r;
    if (path.empty() && (r = ReadText(param, DDM_FAX_COMMAND_FILE, &path)) < 0) return r;
    if (path.empty()) return 0;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : TOLM_ERR_UNRESOLVED;
    }
    std::vector<char> bytes(kFaxCommandFileBytes + 1, 0);
    DWORD total = 0;
    bool ok = true;
    while (total < kFaxCommandFileBytes) {
        DWORD got = 0;
        if (!ReadFile(file, bytes.data() + total, kFaxCommandFileBytes - total, &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0) break;
        total += got;
    }
    CloseHandle(file);
    if (!ok) return TOLM_ERR_UNRESOLVED;
    std::string text(bytes.data(), strnlen(bytes.data(), total));
    if (!IsFaxCommandText(text)) return TOLM_ERR_UNRESOLVED;
    return tolmUtil_WriteStringToBufferMB(text.c_str(), dst, room);
}

// Fills the fax prefix settings; false when one cannot be read.
bool ReadFaxPrefix(const TolmParam* param, FaxPrefixInfo* prefix) {
    *prefix = FaxPrefixInfo{};
    TRVDEVMODE* dm = param->settings;
    PrinterData* pd = param->printerData;
    DWORD_PTR v[6];
    const WORD ids[6] = {DDM_OPT_FAX_LINE_KIT, DDM_FAX_PREFIX1, DDM_FAX_PREFIX1_FLAG,
                         DDM_FAX_PREFIX2,      DDM_FAX_PREFIX2_FLAG, DDM_FAX_NOPREFIX_FLAG};
    const WORD types[6] = {DDMTYPE_BOOL, DDMTYPE_STRING, DDMTYPE_WORD, DDMTYPE_STRING, DDMTYPE_WORD, DDMTYPE_WORD};
    for (int i = 0; i < 6; ++i) {
        v[i] = CoreDDM_GetValueEx(dm, pd, ids[i], types[i]);
        if (v[i] == CORE_DDM_NO_VALUE) return false;
        if (types[i] == DDMTYPE_STRING && !v[i]) return false;
    }
    // The prefixes: at most 5 characters each, read by bytes.
    WCHAR* targets[2] = {prefix->prefix1, prefix->prefix2};
    const DWORD_PTR sources[2] = {v[1], v[3]};
    for (int k = 0; k < 2; ++k) {
        const BYTE* p = reinterpret_cast<const BYTE*>(sources[k]);
        for (int i = 0; i < 5; ++i, p += 2) {
            WCHAR ch;
            memcpy(&ch, p, sizeof ch);
            if (!ch) break;
            targets[k][i] = ch;
        }
    }
    prefix->option = (DWORD)v[0];
    prefix->prefix1Flag = (WORD)v[2];
    prefix->prefix2Flag = (WORD)v[4];
    prefix->noPrefixFlag = (WORD)v[5];
    return true;
}

} // namespace

int local_WriteCommandWithHint(DFILE* ddd, DFILE* ddd2, LPCWSTR command, WORD hint, TolmParam* param,
                               TolmCommandContext* context, char* dst, size_t room) {
    if (!command || !param || !param->settings || !context || !dst) return TOLM_ERR_KEY;
    const HintCall call{ddd, ddd2, command, hint, param, context, dst, room};
    for (const HintRow* row = kHintFormatters; row->format; ++row)
        if (row->hint == hint) return row->format(call);
    if (vqLib_WhatDevice(ddd, ddd2) == VQ_DEVICE_FAX) {
        const TolmFaxContext fax{param, ddd, ddd2};
        int r = tolmFax_WriteCommandWithHint(&fax, command, hint, dst, room);
        if (r != 0) return r;
    }
    return Generic(call);
}

int local_WriteHardCodeCommand(TolmCommandContext* context, char* dst, size_t room, LPCWSTR delimiter) {
    if (!context || !context->param || !context->param->settings || !dst || !delimiter) return TOLM_ERR_KEY;
    const TolmParam* param = context->param;
    const DWORD flags = context->flags;
    Line group(dst, room);
    // A command, and the delimiter after it when it wrote anything; false
    // once the group failed.
    auto command = [&](int written) {
        group.Add(written);
        if (written > 0) group.Wide(delimiter);
        return !group.Failed();
    };

    if (flags & TOLM_FLAG_NUP_LIBRARY) {
        group.Add(WriteNLPP(context, group.Here(), group.Left()));
        group.Wide(delimiter); // also after an N-up that wrote nothing
        if (group.Failed()) return group.Result();
    }
    if (flags & TOLM_FLAG_HOST_LIBRARY) {
        int written = WriteHOAD(context, group.Here(), group.Left());
        // A failure writes nothing and stops nothing.
        if (written > 0 && !command(written)) return group.Result();
    }
    int gate = FaxGate(param);
    if (gate < 0) return group.Add(gate).Result();
    if (gate > 0 && !(command(WritePRNRES(param, group.Here(), group.Left())) &&
                      command(WriteFAXRES(param, group.Here(), group.Left())) &&
                      command(WriteFAXRPT(param, group.Here(), group.Left())) &&
                      command(WriteFAXHEAD(param, group.Here(), group.Left()))))
        return group.Result();
    if (!command(local_WriteCommandJOAU(context, group.Here(), group.Left()))) return group.Result();
    if (gate > 0) group.Add(WriteFAEN(param, group.Here(), group.Left())); // its lines carry their own ends
    return group.Result();
}

int tolm_FormatBKTP(DWORD flags, WORD surfaces, char* dst, size_t room) {
    if (!dst) return TOLM_ERR_COPY;
    char text[48];
    int length = (flags & TOLM_FLAG_PJL) ? snprintf(text, sizeof text, "@PJL SET JOBATTR=\"@BKTP=%d\"", (int)surfaces)
                                         : snprintf(text, sizeof text, "@BKTP=%d", (int)surfaces);
    if (length < 0) return TOLM_ERR_COPY;
    if ((size_t)length > room) return TOLM_ERR_OVERFLOW;
    memcpy(dst, text, (size_t)length);
    return length;
}

int local_WriteCommandBKTP(TolmCommandContext* context, char* dst, size_t room) {
    if (!context || !context->param || !dst) return TOLM_ERR_KEY;
    const DWORD flags = context->flags;
    const WORD surfaces = context->param->bookletSurfaces;
    if (surfaces > 0) {
        char text[48];
        int length = tolm_FormatBKTP(flags, surfaces, text, sizeof text - 1);
        if (length < 0) return length;
        text[length] = 0;
        return tolmUtil_WriteStringToBufferMB(text, dst, room);
    }
    // Blanks the renderer overwrites once the count is known.
    std::string placeholder((flags & TOLM_FLAG_PJL) ? kBktpPlaceholderPjl : kBktpPlaceholderBare, ' ');
    return tolmUtil_WriteStringToBufferMB(placeholder.c_str(), dst, room);
}

int tolmFax_WriteHardCodeCommand(const TolmFaxContext* context, char* dst, size_t room, LPCWSTR /*delimiter*/) {
    if (!context || !context->param || !context->param->settings || !dst) return TOLM_ERR_KEY;
    const TolmParam* param = context->param;
    const TolmFaxRange* range = param->faxRange;
    if (!range) return 0;
    DWORD count;
    int r = ReadNumber(param, DDM_FAX_DESTINATIONS, &count);
    if (r < 0) return r;
    if (range->first > range->last || range->last >= count) return TOLM_ERR_UNRESOLVED;
    // The blob is read only as far as it really reaches.
    if (!IsFaxAddressInfo(range->faxAddress, range->faxAddressSize)) return TOLM_ERR_UNRESOLVED;
    FaxPrefixInfo prefix;
    if (!ReadFaxPrefix(param, &prefix)) return TOLM_ERR_UNRESOLVED;
    std::vector<BYTE> header(FAX_ADDRESS_HEADER_BYTES);
    if (!GetFaxAddressHeaderInfo(range->faxAddress, header.data())) return TOLM_ERR_UNRESOLVED;
    WORD listed;
    memcpy(&listed, header.data() + FAXH_COUNT, sizeof listed);
    if (listed != count) return 0;

    Line lines(dst, room);
    std::vector<BYTE> entry(FAX_ADDRESS_ENTRY_BYTES);
    for (DWORD index = range->first; index <= range->last; ++index) {
        char line[kFanuLineBytes];
        int needed = 0;
        if (!GetFaxAddressData(range->faxAddress, (WORD)index, entry.data()) ||
            !GetFANUString(entry.data(), &prefix, kFanuLineBytes, line, &needed))
            lines.Add(TOLM_ERR_UNRESOLVED);
        else
            lines.Bytes(line); // each ends in CR LF
    }
    return lines.Result();
}

int tolmFax_WriteCommandWithHint(const TolmFaxContext* context, LPCWSTR command, WORD hint, char* dst,
                                 size_t room) {
    if (!context || !context->param || !command || !dst) return TOLM_ERR_KEY;
    const TolmParam* param = context->param;
    if (hint == DDM_FAXKIND_HINT) return tolmUtil_WriteCommandRefID(command, hint, param, dst, room);
    if (hint != DDM_FAX_DELAYED) return TOLM_ERR_NO_VALUE;
    TolmParam alone = SettingsAlone(param);
    DWORD delayed, hour, minute;
    int r;
    if ((r = ReadNumber(&alone, DDM_FAX_DELAYED, &delayed)) < 0) return r;
    if (delayed != 1) return 0; // the generic formatter writes the item's own value
    if ((r = ReadNumber(param, DDM_FAX_DELAYED_HOUR, &hour)) < 0) return r;
    if ((r = ReadNumber(param, DDM_FAX_DELAYED_MINUTE, &minute)) < 0) return r;
    char text[16];
    snprintf(text, sizeof text, "%02d:%02d", (int)(WORD)hour, (int)(WORD)minute);
    return CommandAnd(command, text, dst, room);
}

int tolmFax_bufferSizeHead(DFILE* ddd, DFILE* /*ddd2*/) {
    ULONGLONG destinations = ddd_GetPrinterInfo_orderedItem_Indirect(ddd, kInfoFaxDestinations, sizeof(WORD), 0);
    ULONGLONG bytes = ddd_GetPrinterInfo_orderedItem_Indirect(ddd, kInfoFaxDestinationBytes, sizeof(WORD), 0);
    ULONGLONG product = destinations * bytes;
    // Two 16-bit items can describe more than a head's size can say.
    return product > 0x7FFFFFFFull ? TOLM_ERR_OVERFLOW : (int)product;
}
