// The pieces the job-control command writer and its formatters share: text
// writers bounded by the caller's room, value reads by DDM id, the condition
// walk of a command record, the generic formatter and the character checks.
// It writes no command line of its own: the head writer and the formatters
// decide what goes out.
#include "tolm_util.h"

#include "cnstutil_compare.h"
#include "cp_convert.h"
#include "ddd_api.h"
#include "ddm_access.h"

#include <climits>
#include <cstdio>
#include <cstring>

const char kTolmUniversalExit[] = "\x1B%-12345X";
const WCHAR kTolmJobAttr[] = u"@PJL SET JOBATTR=";
static_assert(sizeof kTolmUniversalExit == TOLM_UEL_BYTES + 1, "ESC and \"%-12345X\"");

namespace {

// Printer-information item of the capability flag word.
constexpr int kInfoFlags = 26;

// Connectors of a condition: 2 joins the next one by "or", 3 and 4 close
// an "and" group, anything else joins the next one by "and".
constexpr BYTE kConnectorOr = 2;
bool ClosesGroup(BYTE connector) { return connector == 3 || connector == 4; }

// Comparison operators of a condition. 7, 8, 10, 11 and 12 also compare for
// equality; 0, 9 and codes above 12 are no operator.
enum : BYTE {
    kOpEqual = 1,
    kOpNotEqual = 2,
    kOpLess = 3,
    kOpLessEqual = 4,
    kOpGreater = 5,
    kOpGreaterEqual = 6,
};
bool IsOperator(BYTE op) { return op != 0 && op != 9 && op <= 12; }

// The bytes a value of the type must have; 0 for types without a fixed size.
DWORD FixedSize(WORD type) { return type == DDMTYPE_STRING ? 0 : cnstUtil_ValueBytes(type); }


template <class T> T ReadAs(const void* p) {
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

// A result of the settings access as a writer's code.
int AccessError(WORD result) { return result == DMA_ERR_NORANGE ? TOLM_ERR_RANGE : TOLM_ERR_ACCESS; }

// A text of the settings ends within the size the access reported (which
// never passes its field): an application's DEVMODE may hold one without NUL.
bool TerminatedWithin(DWORD_PTR text, DWORD size) {
    const BYTE* p = reinterpret_cast<const BYTE*>(text);
    if (!p) return false;
    for (DWORD i = 0; i + 1 < size; i += 2)
        if (!p[i] && !p[i + 1]) return true;
    return false;
}

// Reads an item into a zeroed value buffer; a text must end within its size.
WORD ReadItem(WORD id, const TolmParam* param, WORD* type, DWORD* size, DWORD_PTR* value) {
    *type = 0;
    *size = 0;
    *value = 0;
    if (!param || !param->settings) return DMA_ERR_FAIL;
    WORD r = ddm_GetValue(id, param->settings, param->printerData, type, size, value);
    if (r == DMA_OK && *type == DDMTYPE_STRING && !TerminatedWithin(*value, *size)) return DMA_ERR_FAIL;
    return r;
}

template <class T> bool Compare(BYTE op, T current, T reference) {
    switch (op) {
    case kOpNotEqual: return current != reference;
    case kOpLess: return current < reference;
    case kOpLessEqual: return current <= reference;
    case kOpGreater: return current > reference;
    case kOpGreaterEqual: return current >= reference;
    default: return current == reference; // 1 and the other equality codes
    }
}

// One condition: 1 true, 0 false, or a negative code.
int EvaluateCondition(const DddCondition& condition, const TolmParam* param) {
    const ITEM& item = condition.item;
    const DevmodeValue& reference = item.value;
    if (!item.valueCount || !reference.data) return 0;
    WORD type;
    DWORD size;
    DWORD_PTR current;
    WORD r = ReadItem(item.ddmId, param, &type, &size, &current);
    if (r != DMA_OK) return AccessError(r);
    if (reference.type != type) return TOLM_ERR_COND_TYPE;
    DWORD fixed = FixedSize(type);
    // The reference is read by the width of its type: a shorter one in the
    // description is refused like a setting of the wrong size.
    if (fixed && (size != fixed || reference.size < fixed)) return TOLM_ERR_SIZE;
    if (!IsOperator(item.op)) return TOLM_ERR_OPERATOR;
    switch (type) {
    case DDMTYPE_BOOL:
    case DDMTYPE_STRING: {
        if (item.op != kOpEqual && item.op != kOpNotEqual) return TOLM_ERR_OPERATOR_TYPE;
        bool equal = type == DDMTYPE_BOOL
                         ? (DWORD)current == ReadAs<DWORD>(reference.data)
                         : cnstUtil_SameText(reinterpret_cast<LPCWSTR>(current), static_cast<LPCWSTR>(reference.data));
        return (item.op == kOpEqual) == equal ? 1 : 0;
    }
    case DDMTYPE_SHORT: return Compare<LONG>(item.op, (SHORT)current, ReadAs<SHORT>(reference.data));
    case DDMTYPE_LONG:
    case DDMTYPE_FONTFIELD: return Compare<LONG>(item.op, (LONG)(DWORD)current, ReadAs<LONG>(reference.data));
    case DDMTYPE_WORD: return Compare<DWORD>(item.op, (WORD)current, ReadAs<WORD>(reference.data));
    case DDMTYPE_DWORD: return Compare<DWORD>(item.op, (DWORD)current, ReadAs<DWORD>(reference.data));
    case DDMTYPE_BYTE: return Compare<DWORD>(item.op, (BYTE)current, ReadAs<BYTE>(reference.data));
    default: return TOLM_ERR_TYPE;
    }
}

// Writes text (length bytes and a NUL) when it fits.
int PutBytes(const char* text, size_t length, char* dst, size_t room) {
    if (length > (size_t)INT_MAX) return TOLM_ERR_LENGTH;
    if (length + 1 > room) return TOLM_ERR_OVERFLOW;
    memcpy(dst, text, length);
    dst[length] = 0;
    return (int)length;
}

// The ANSI form of a wide text, freed with the holder.
struct AnsiText {
    LPSTR text;
    explicit AnsiText(LPCWSTR wide) : text(wide ? allocAndCopyWC2MB(0, wide) : nullptr) {}
    ~AnsiText() {
        if (text) GlobalFree(text);
    }
    AnsiText(const AnsiText&) = delete;
    AnsiText& operator=(const AnsiText&) = delete;
};

bool IsBlankByte(BYTE b) { return b == ' ' || (b >= 0x09 && b <= 0x0D); }

// Is the byte within one of the {low, high} pairs (the list ends at a 0 low byte)?
bool InByteRanges(const BYTE* ranges, BYTE b) {
    for (const BYTE* p = ranges; p[0]; p += 2)
        if (b >= p[0] && b <= p[1]) return true;
    return false;
}
// Is the double-byte character within one of the quadruples?
bool InWordRanges(const BYTE* ranges, WORD c) {
    for (const BYTE* p = ranges; p[0]; p += 4) {
        WORD low = (WORD)(p[0] << 8 | p[1]), high = (WORD)(p[2] << 8 | p[3]);
        if (c >= low && c <= high) return true;
    }
    return false;
}
bool InByteList(const BYTE* list, BYTE b) {
    for (const BYTE* p = list; *p; ++p)
        if (*p == b) return true;
    return false;
}
bool InPairList(const BYTE* list, BYTE lead, BYTE trail) {
    for (const BYTE* p = list; p[0]; p += 2)
        if (p[0] == lead && p[1] == trail) return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- writers

int tolmUtil_WriteStringToBufferMB(LPCSTR text, char* dst, size_t room) {
    if (!text || !dst) return TOLM_ERR_COPY;
    return PutBytes(text, strlen(text), dst, room);
}

int tolmUtil_WriteStringToBuffer(LPCWSTR text, char* dst, size_t room) {
    if (!text || !dst) return TOLM_ERR_COPY;
    AnsiText ansi(text);
    if (!ansi.text) return TOLM_ERR_CONVERT;
    return tolmUtil_WriteStringToBufferMB(ansi.text, dst, room);
}

int tolmUtil_WriteCommandDirect(LPCWSTR command, LPCWSTR value, char* dst, size_t room) {
    int first = tolmUtil_WriteStringToBuffer(command, dst, room);
    if (first < 0) return first;
    int second = tolmUtil_WriteStringToBuffer(value, dst + first, room - first);
    if (second < 0) {
        dst[0] = 0; // the text ends where it ended before the command
        return second;
    }
    return first + second;
}

int tolmUtil_WriteUniversalExit(char* dst, size_t room) {
    return tolmUtil_WriteStringToBufferMB(kTolmUniversalExit, dst, room);
}

int tolmUtil_GetCommandDelimiter(DFILE* /*ddd*/, DFILE* /*ddd2*/, LPWSTR out) {
    if (!out) return TOLM_ERR_COPY;
    out[0] = (WCHAR)TOLM_DELIMITER;
    out[1] = 0;
    return 1;
}

void tolmUtil_StripLineBreakers(LPSTR text) {
    if (!text) return;
    char* to = text;
    for (const char* from = text; *from; ++from) {
        BYTE b = (BYTE)*from;
        if (b < 0x20 || b == 0x7F || b == '"') continue;
        *to++ = *from;
    }
    *to = 0;
}

int tolmUtil_WriteValueToBuffer(LPCWSTR value, char* dst, size_t room) {
    if (!value || !dst) return TOLM_ERR_COPY;
    AnsiText ansi(value);
    if (!ansi.text) return TOLM_ERR_CONVERT;
    tolmUtil_StripLineBreakers(ansi.text);
    return tolmUtil_WriteStringToBufferMB(ansi.text, dst, room);
}

// ---------------------------------------------------------------- values

int tolmUtil_GetValue(WORD id, const TolmParam* param, WORD type, void* out) {
    if (!out) return TOLM_ERR_ACCESS;
    WORD itemType;
    DWORD size;
    DWORD_PTR value;
    WORD r = ReadItem(id, param, &itemType, &size, &value);
    if (r != DMA_OK) return AccessError(r);
    // A text handed out as a number, or a number as a text's pointer, would
    // be read as what it is not.
    if (itemType == DDMTYPE_LOGFONT || (itemType == DDMTYPE_STRING) != (type == DDMTYPE_STRING))
        return TOLM_ERR_ACCESS;
    switch (type) {
    case DDMTYPE_BOOL:
    case DDMTYPE_LONG:
    case DDMTYPE_DWORD:
    case DDMTYPE_FONTFIELD: {
        DWORD v = (DWORD)value;
        memcpy(out, &v, sizeof v);
        return 1;
    }
    case DDMTYPE_STRING: {
        LPCWSTR text = reinterpret_cast<LPCWSTR>(value);
        memcpy(out, &text, sizeof text);
        return 1;
    }
    case DDMTYPE_SHORT:
    case DDMTYPE_WORD: {
        WORD v = (WORD)value;
        memcpy(out, &v, sizeof v);
        return 1;
    }
    case DDMTYPE_BYTE: {
        BYTE v = (BYTE)value;
        memcpy(out, &v, sizeof v);
        return 1;
    }
    default: return TOLM_ERR_ACCESS;
    }
}

int tolmUtil_CheckNULLStr(WORD id, const TolmParam* param) {
    WORD type;
    DWORD size;
    DWORD_PTR value;
    WORD r = ReadItem(id, param, &type, &size, &value);
    if (r != DMA_OK) return AccessError(r);
    if (type != DDMTYPE_STRING) return 103;
    return ReadAs<WORD>(reinterpret_cast<const void*>(value)) == 0 ? 101 : 102;
}

int tolmUtil_WriteCommandRefID(LPCWSTR command, WORD id, const TolmParam* param, char* dst, size_t room) {
    WORD type;
    DWORD size;
    DWORD_PTR value;
    WORD r = ReadItem(id, param, &type, &size, &value);
    if (r != DMA_OK) return AccessError(r);
    if (type == DDMTYPE_INVALID) return TOLM_ERR_TYPE;
    if (type == DDMTYPE_LOGFONT || type > DDMTYPE_FONTFIELD || type == DDMTYPE_ASSTORED) return TOLM_ERR_HINT_TYPE;
    DWORD fixed = FixedSize(type);
    if (fixed && size != fixed) return TOLM_ERR_SIZE;

    char number[16];
    switch (type) {
    case DDMTYPE_BOOL: snprintf(number, sizeof number, "%s", (DWORD)value == 1 ? "ON" : "OFF"); break;
    case DDMTYPE_SHORT: snprintf(number, sizeof number, "%d", (int)(SHORT)value); break;
    case DDMTYPE_WORD: snprintf(number, sizeof number, "%u", (unsigned)(WORD)value); break;
    case DDMTYPE_LONG:
    case DDMTYPE_FONTFIELD: snprintf(number, sizeof number, "%ld", (long)(LONG)(DWORD)value); break;
    case DDMTYPE_DWORD: snprintf(number, sizeof number, "%lu", (unsigned long)(DWORD)value); break;
    case DDMTYPE_BYTE: snprintf(number, sizeof number, "%u", (unsigned)(BYTE)value); break;
    default: break; // the string
    }

    int first = tolmUtil_WriteStringToBuffer(command, dst, room);
    if (first < 0) return first;
    int second = type == DDMTYPE_STRING
                     ? tolmUtil_WriteValueToBuffer(reinterpret_cast<LPCWSTR>(value), dst + first, room - first)
                     : tolmUtil_WriteStringToBufferMB(number, dst + first, room - first);
    if (second < 0) {
        dst[0] = 0;
        return second;
    }
    return first + second;
}

// ---------------------------------------------------------------- conditions

int tolmUtil_CheckConditionsOf(const TolmRecord* record, const TolmParam* param) {
    if (!record) return TOLM_ERR_RECORD;
    const DddList& list = record->conditions;
    if (list.count == 0) return 1;
    if (list.kind != DDD_KIND_CONDITION || !list.e.conditions) return TOLM_ERR_RECORD;
    const DddCondition* c = list.e.conditions;
    const int n = list.count;

    int count = 0;          // true conditions since the last reset
    bool lastTrue = false;  // the last evaluated condition
    for (int i = 0; i < n;) {
        int r = EvaluateCondition(c[i], param);
        if (r < 0) return r;
        lastTrue = r > 0;
        BYTE connector = c[i].connector;
        if (lastTrue) {
            ++count;
            if (ClosesGroup(connector)) return count;
            if (connector != kConnectorOr) {
                ++i;
                continue;
            }
            // The rest of the or-chain is not needed: up to and including its
            // first member that does not join by "or".
            int last = i + 1;
            while (last < n && c[last].connector == kConnectorOr) ++last;
            if (last >= n) break;
            if (ClosesGroup(c[last].connector)) return count;
            i = last + 1;
            continue;
        }
        if (connector == kConnectorOr) {
            ++i;
            continue;
        }
        // A false "and" member fails its group: start again after the
        // condition that closes it, or with the next one when none does.
        count = 0;
        int close = i;
        while (close < n && !ClosesGroup(c[close].connector)) ++close;
        i = close < n ? close + 1 : i + 1;
    }
    if (count == 0 && lastTrue) return 1;
    return count;
}

// ---------------------------------------------------------------- names

int tolmUtil_IsStr(LPCWSTR text, const BYTE* sbRanges, const BYTE* dbRanges, const BYTE* sbExclusions,
                   const BYTE* dbExclusions, DWORD* flags) {
    if (flags) *flags = 0;
    AnsiText ansi(text ? text : u"");
    if (!ansi.text) return 0;
    const bool sbLimited = sbRanges && sbRanges[0], dbLimited = dbRanges && dbRanges[0];
    size_t bytes = 0, blanks = 0;
    for (const BYTE* p = reinterpret_cast<const BYTE*>(ansi.text); *p;) {
        if (IsDBCSLeadByte(p[0]) && p[1]) {
            BYTE lead = p[0], trail = p[1];
            if (dbLimited && !InWordRanges(dbRanges, (WORD)(lead << 8 | trail))) return 0;
            if (dbExclusions && InPairList(dbExclusions, lead, trail)) return 0;
            if (lead == 0x81 && trail == 0x40) blanks += 2; // the double-byte blank
            bytes += 2;
            p += 2;
            continue;
        }
        if (sbLimited && !InByteRanges(sbRanges, p[0])) return 0;
        if (sbExclusions && InByteList(sbExclusions, p[0])) return 0;
        if (IsBlankByte(p[0])) ++blanks;
        ++bytes;
        ++p;
    }
    if (blanks == bytes) {
        if (flags) *flags = TOLM_ISSTR_BLANK;
        return 0;
    }
    return 1;
}

int tolmUtil_CutStr(LPCWSTR source, LPWSTR destination, size_t chars, int maxBytes) {
    if (!source || !destination || chars == 0) return 0;
    size_t n = 0;
    for (; n + 1 < chars && source[n]; ++n) destination[n] = source[n];
    destination[n] = 0;
    int count = 0;
    for (size_t i = 0; destination[i]; ++i) {
        WCHAR one[2] = {destination[i], 0};
        char ansi[4] = {};
        copyWideCharStr2MultiByteStr(0, one, ansi, sizeof ansi);
        count += ansi[0] && IsDBCSLeadByte((BYTE)ansi[0]) ? 2 : 1;
        if (count > maxBytes) {
            destination[i] = 0;
            break;
        }
    }
    return 1;
}

int tolmUtil_IsHardCodeCommand(const TolmRecord* record) {
    return record && record->command && record->command[0] == u'%' ? 1 : 0;
}

DWORD tolmUtil_GetFlags(DFILE* ddd) {
    if (!ddd) return 0;
    return ddd_GetPrinterInfo_orderedItem_Indirect(ddd, kInfoFlags, sizeof(DWORD), 0);
}
