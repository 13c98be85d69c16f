// The job-control command writer: the head walks the model's command
// records (category 15) in order, drops repeats, tests each record's
// conditions and writes its line; the "%" record is the place of the booklet
// surface count, the fixed group and the fax destination lines. The trailer
// pieces are fixed texts. How a hinted record's value is spelt is the
// formatters' (tolm_format); this module only joins the pieces.
//
// Every write is bounded by the caller's capacity: a head that does not fit
// answers TOLM_ERR_OVERFLOW, the buffer's contents are then of no use.
#include "tolm_head.h"

#include "ddd_api.h"
#include "ddm_access.h"
#include "ddm_ids.h"
#include "tolm_format.h"
#include "tolm_qylib.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

// Printer-information items of the head's size.
constexpr int kInfoBaseSize = 2; // u32: bytes of the head beyond the fixed parts

// The end-of-job commands of the two dialects.
constexpr char kEndOfJobPjl[] = "@PJL EOJ";
constexpr char kEndOfJobBare[] = "@EOJO";

// A hinted string of this item goes out unquoted in the PJL dialect.
constexpr WORD kUnquotedStringHint = DDM_MAILBOX_TEXT;

// The booklet's layout kind.
constexpr WORD kLayoutBooklet = 2;

bool IsPjl(DWORD flags) { return (flags & TOLM_FLAG_PJL) != 0; }
const char* EndOfJob(DWORD flags) { return IsPjl(flags) ? kEndOfJobPjl : kEndOfJobBare; }

// The room left at `used` of a buffer of `capacity` bytes.
size_t RoomAt(size_t capacity, int used) { return capacity > (size_t)used ? capacity - used : 0; }

// ---------------------------------------------------------------- identity of a record
// What the repeat rule compares and remembers of a record.
struct Identity {
    bool argumentSlot; // the argument slot, else the command slot
    bool key;          // an attribute key: found as a part of the remembered text
    bool none;         // an attribute record whose argument has no "=": nothing to compare
    LPCWSTR text;
    size_t length; // characters of text
};

bool IsAttributeCommand(LPCWSTR command) {
    return command && std::char_traits<WCHAR>::compare(command, kTolmJobAttr,
                                                       std::char_traits<WCHAR>::length(kTolmJobAttr) + 1) == 0;
}

bool HasText(LPCWSTR text) { return text && text[0]; }

// The attribute record of the PJL dialect without hint whose argument names
// no attribute (no "="): such a record is refused.
bool IsKeylessAttribute(const TolmRecord* record, DWORD flags) {
    if (!IsPjl(flags) || record->hint || !HasText(record->argument) || !IsAttributeCommand(record->command))
        return false;
    for (LPCWSTR p = record->argument; *p; ++p)
        if (*p == u'=') return false;
    return true;
}

Identity IdentityOf(const TolmRecord* record, DWORD flags) {
    Identity id{false, false, false, record->command,
                record->command ? std::char_traits<WCHAR>::length(record->command) : 0};
    if (!IsPjl(flags) || !HasText(record->argument)) return id;
    LPCWSTR argument = record->argument;
    if (record->hint) {
        id.argumentSlot = true;
        id.text = argument;
        id.length = std::char_traits<WCHAR>::length(argument);
        return id;
    }
    if (!IsAttributeCommand(record->command)) return id;
    // The attribute key: the argument up to and including its first "=",
    // without a leading double quote.
    LPCWSTR start = argument[0] == u'"' ? argument + 1 : argument;
    LPCWSTR equal = start;
    while (*equal && *equal != u'=') ++equal;
    id.argumentSlot = true;
    id.key = true;
    id.none = *equal != u'=';
    id.text = start;
    id.length = id.none ? 0 : (size_t)(equal - start) + 1;
    return id;
}

WCHAR* SlotOf(const Identity& id, TolmRepeatState* state) {
    return id.argumentSlot ? state->argument : state->command;
}

bool Matches(const Identity& id, TolmRepeatState* state) {
    if (id.none || !id.text || id.length >= (size_t)TOLM_REPEAT_CHARS) return false;
    const WCHAR* slot = SlotOf(id, state);
    size_t slotLength = std::char_traits<WCHAR>::length(slot);
    if (!id.key) return slotLength == id.length && std::char_traits<WCHAR>::compare(slot, id.text, id.length) == 0;
    if (id.length == 0 || id.length > slotLength) return false;
    for (size_t at = 0; at + id.length <= slotLength; ++at)
        if (std::char_traits<WCHAR>::compare(slot + at, id.text, id.length) == 0) return true;
    return false;
}

void Remember(const Identity& id, TolmRepeatState* state, bool passed) {
    WCHAR* slot = SlotOf(id, state);
    if (id.none || !id.text || id.length >= (size_t)TOLM_REPEAT_CHARS) {
        slot[0] = 0;
        state->lastPassed = 0;
        return;
    }
    std::char_traits<WCHAR>::copy(slot, id.text, id.length);
    slot[id.length] = 0;
    state->lastPassed = passed ? 1 : 0;
}

// ---------------------------------------------------------------- the head
// The head being written: the caller's buffer and the bytes in it.
struct Head {
    DFILE* ddd;
    DFILE* ddd2;
    TolmParam* param;
    char* dst;
    size_t capacity;
    int total;
    int deviceKind;
    WCHAR delimiter[2];
    TolmCommandContext context;
    TolmRepeatState state;

    char* At() { return dst + total; }
    size_t Room() const { return RoomAt(capacity, total); }
    // Adds a piece's result: its bytes, or its error.
    int Add(int written) {
        if (written > 0) total += written;
        return written;
    }
    int Delimiter() { return Add(tolmUtil_WriteStringToBuffer(delimiter, At(), Room())); }
};

// The setting's value as a number; a failed read is the head's error.
int ReadNumber(Head& h, WORD id, WORD type, DWORD* value) {
    *value = 0;
    switch (type) {
    case DDMTYPE_WORD: {
        WORD v = 0;
        int r = tolmUtil_GetValue(id, h.param, type, &v);
        *value = v;
        return r;
    }
    case DDMTYPE_BYTE: {
        BYTE v = 0;
        int r = tolmUtil_GetValue(id, h.param, type, &v);
        *value = v;
        return r;
    }
    default: return tolmUtil_GetValue(id, h.param, type, value);
    }
}

// The booklet surface count goes out for a booklet whose header is sent at
// the job end, on a device that takes the count.
int WantsBookletCount(Head& h, bool* wanted) {
    *wanted = false;
    if (!(h.context.flags & TOLM_FLAG_BOOKLET_COUNT)) return 1;
    DWORD layout, kind, atEnd;
    int r = ReadNumber(h, DDM_LAYOUT_KIND, DDMTYPE_WORD, &layout);
    if (r < 0 || layout != kLayoutBooklet) return r;
    if ((r = ReadNumber(h, DDM_BOOKLET_KIND, DDMTYPE_BYTE, &kind)) < 0 || kind != 1) return r;
    if ((r = ReadNumber(h, DDM_BOOKLET1_HEADER_AT_END, DDMTYPE_BOOL, &atEnd)) < 0) return r;
    *wanted = atEnd == 1;
    return 1;
}

// The "%" record: the booklet surface count, the fixed group and the fax
// destination lines. The record's own texts are not written.
int WriteFixedPlace(Head& h) {
    bool booklet;
    int r = WantsBookletCount(h, &booklet);
    if (r < 0) return r;
    if (booklet) {
        int at = h.total;
        if ((r = h.Add(local_WriteCommandBKTP(&h.context, h.At(), h.Room()))) < 0) return r;
        if (r > 0) {
            // The renderer writes the count over the placeholder at this
            // offset once it knows it.
            h.param->bktpOffset = h.param->bookletSurfaces ? 0 : (DWORD)at;
            if ((r = h.Delimiter()) < 0) return r;
        }
    }
    if (h.param->fixedGroup) {
        if ((r = h.Add(local_WriteHardCodeCommand(&h.context, h.At(), h.Room(), h.delimiter))) < 0) return r;
    }
    if (h.deviceKind == VQ_DEVICE_FAX) {
        TolmFaxContext fax{h.param, h.ddd, h.ddd2};
        if ((r = h.Add(tolmFax_WriteHardCodeCommand(&fax, h.At(), h.Room(), h.delimiter))) < 0) return r;
    }
    return 0;
}

// Is the hint's item a string?
bool HintIsString(Head& h, WORD hint) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR value = 0;
    return ddm_GetValue(hint, h.param->settings, h.param->printerData, &type, &size, &value) == DMA_OK &&
           type == DDMTYPE_STRING;
}

// A hinted record of the PJL dialect: the formatter gets `command` (which
// may end in an opening double quote; then `quoted`). A formatter that
// writes nothing or fails leaves nothing behind and is no error; only a head
// that runs out of room is.
int WriteQuotedHint(Head& h, const TolmRecord* record, const std::u16string& command, bool quoted) {
    int r = local_WriteCommandWithHint(h.ddd, h.ddd2, command.c_str(), record->hint, h.param, &h.context, h.At(),
                                       h.Room());
    if (r == TOLM_ERR_OVERFLOW) return r;
    if (r <= 0) {
        if (h.Room()) h.At()[0] = 0;
        return 0;
    }
    h.Add(r);
    if (quoted) {
        int q = h.Add(tolmUtil_WriteStringToBufferMB("\"", h.At(), h.Room()));
        if (q < 0) return q;
        r += q;
    }
    return r;
}

// A record other than the "%" record; its bytes (0: nothing written, no
// delimiter) or a negative code.
int WriteCommand(Head& h, const TolmRecord* record) {
    if (!record->hint) {
        if (!HasText(record->argument)) return TOLM_ERR_NO_ARGUMENT;
        return h.Add(tolmUtil_WriteCommandDirect(record->command, record->argument, h.At(), h.Room()));
    }
    if (!IsPjl(h.context.flags))
        return h.Add(local_WriteCommandWithHint(h.ddd, h.ddd2, record->command, record->hint, h.param, &h.context,
                                                h.At(), h.Room()));
    std::u16string command = record->command;
    if (HasText(record->argument)) return WriteQuotedHint(h, record, command + u"\"" + record->argument, true);
    bool quoted = record->hint != kUnquotedStringHint && HintIsString(h, record->hint);
    return WriteQuotedHint(h, record, quoted ? command + u"\"" : command, quoted);
}

// One command record: skipped, or written with its delimiter.
int WriteRecord(Head& h, const TolmRecord* record) {
    if (!HasText(record->command)) return TOLM_ERR_NO_COMMAND;
    DWORD flags = h.context.flags;
    if (tolmUtil_IsCutCommand(record, flags, &h.state)) return 0;
    int held = tolmUtil_CheckConditionsOf(record, h.param);
    if (held < 0) return held;
    tolmUtil_RememberCommand(record, flags, &h.state, held > 0);
    if (IsKeylessAttribute(record, flags)) return TOLM_ERR_KEY;
    if (held == 0) return 0;
    if (tolmUtil_IsHardCodeCommand(record)) return WriteFixedPlace(h);
    int r = WriteCommand(h, record);
    if (r <= 0) return r;
    return h.Delimiter();
}

// Steps through the records after the universal exit; the head's result.
int WriteRecords(Head& h) {
    for (DWORD n = 1; n <= 0xFFFF; ++n) {
        void* record = nullptr;
        DddError status = ddd_GetDataByIndexX(DDD_LOAD_ALL, h.ddd, h.ddd2, DDD_CAT_TOLM, (WORD)n, &record);
        if (status == DDD_ERR_NOT_FOUND) break;
        if (status != DDD_OK || !record) return TOLM_ERR_RECORD;
        int r = static_cast<DddRecordHead*>(record)->type == DDD_CAT_TOLM
                    ? WriteRecord(h, static_cast<const TolmRecord*>(record))
                    : TOLM_ERR_RECORD;
        if (ddd_Free(&record, DDD_FREE_OWN_TYPE) != DDD_OK && r >= 0) r = TOLM_ERR_RECORD;
        if (r < 0) return r;
    }
    return h.total;
}

} // namespace

// ---------------------------------------------------------------- the repeat rule

int tolmUtil_IsCutCommand(const TolmRecord* record, DWORD flags, TolmRepeatState* state) {
    if (!record || !state) return 0;
    Identity id = IdentityOf(record, flags);
    if (state->lastPassed == 1 && Matches(id, state)) return 1;
    if (!(state->mode & TOLM_MODE_FORM_REGISTRATION)) return 0;
    // A form-registration job sends only the records marked for it.
    WORD additional = 0;
    if (ddd_GetAdditionalFlag(record, &additional) == DDD_OK && (additional & 0x1)) return 0;
    Remember(id, state, true);
    return 1;
}

void tolmUtil_RememberCommand(const TolmRecord* record, DWORD flags, TolmRepeatState* state, int passed) {
    if (!record || !state) return;
    Remember(IdentityOf(record, flags), state, passed != 0);
}

// ---------------------------------------------------------------- sizes

int tolm_bufferSizeHead(DFILE* ddd, DFILE* ddd2) {
    LONG base = (LONG)ddd_GetPrinterInfo_orderedItem_Indirect(ddd, kInfoBaseSize, sizeof(DWORD), 0);
    if (base <= 0) return TOLM_ERR_BASE_SIZE;
    DWORD flags = tolmUtil_GetFlags(ddd);
    const bool pjl = IsPjl(flags);
    long long size = (long long)base + TOLM_UEL_BYTES + (pjl ? 20 : 0) + 84;
    if (flags & TOLM_FLAG_BOOKLET_COUNT) size += pjl ? 41 : 23;
    if (flags & TOLM_FLAG_NUP_LIBRARY) size += pjl ? 37 : 18;
    if (flags & TOLM_FLAG_HOST_LIBRARY) size += pjl ? 47 : 28;
    size += (pjl ? 66 : 47) + 9783;
    if (vqLib_WhatDevice(ddd, ddd2) == VQ_DEVICE_FAX) {
        int fax = tolmFax_bufferSizeHead(ddd, ddd2);
        if (fax < 0) return fax;
        size += fax;
    }
    // A base size near the top of its range cannot be allocated anyway.
    return size > INT_MAX ? TOLM_ERR_BASE_SIZE : (int)size;
}

int tolm_bufferSizeTail(DFILE* ddd, DFILE* /*ddd2*/) {
    return 1 + TOLM_UEL_BYTES + (int)strlen(EndOfJob(tolmUtil_GetFlags(ddd))) + 5;
}

// The exit, its NUL and spare bytes.
int tolm_bufferSizeUniversalExit(void) { return 1 + TOLM_UEL_BYTES + 4; }

int tolm_bufferSizeEndOfJob(DFILE* ddd, DFILE* /*ddd2*/) {
    return 1 + (int)strlen(EndOfJob(tolmUtil_GetFlags(ddd))) + 5;
}

// ---------------------------------------------------------------- writers

int tolm_getTOLMCommandsHead(DFILE* ddd, DFILE* ddd2, TolmParam* param, char* dst, size_t capacity) {
    if (!dst) return TOLM_ERR_COPY;
    if (!param || !param->settings) return TOLM_ERR_ACCESS;
    if (!ddd) return TOLM_ERR_RECORD;
    if (capacity > (size_t)INT_MAX) capacity = INT_MAX;

    Head h{};
    h.ddd = ddd;
    h.ddd2 = ddd2;
    h.param = param;
    h.dst = dst;
    h.capacity = capacity;
    h.deviceKind = vqLib_WhatDevice(ddd, ddd2);
    h.context = TolmCommandContext{param, ddd, ddd2, nullptr, tolmUtil_GetFlags(ddd)};
    DWORD formRegistration;
    int r = ReadNumber(h, DDM_FORMREG_JOB, DDMTYPE_WORD, &formRegistration);
    if (r < 0) return r;
    if (formRegistration == 1) h.state.mode |= TOLM_MODE_FORM_REGISTRATION;
    tolmUtil_GetCommandDelimiter(ddd, ddd2, h.delimiter);

    r = h.Add(tolmUtil_WriteUniversalExit(h.At(), h.Room()));
    if (r >= 0) r = WriteRecords(h);
    local_FreeQuilleryLib(&h.context);
    return r;
}

int tolm_getTOLMCommandsTail(DFILE* ddd, DFILE* /*ddd2*/, char* dst, size_t capacity) {
    if (!dst) return TOLM_ERR_COPY;
    int uel = tolmUtil_WriteUniversalExit(dst, capacity);
    if (uel < 0) return uel;
    int end = tolmUtil_WriteStringToBufferMB(EndOfJob(tolmUtil_GetFlags(ddd)), dst + uel, capacity - uel);
    if (end < 0) return end;
    const char delimiter[] = {TOLM_DELIMITER, 0};
    int lf = tolmUtil_WriteStringToBufferMB(delimiter, dst + uel + end, capacity - uel - end);
    if (lf < 0) return lf;
    return uel + end + lf;
}

int tolm_getTOLMCommandsUniversalExit(char* dst, size_t capacity) { return tolmUtil_WriteUniversalExit(dst, capacity); }

int tolm_getTOLMCommandsEndOfJob(DFILE* ddd, DFILE* /*ddd2*/, char* dst, size_t capacity) {
    if (!dst) return TOLM_ERR_COPY;
    int end = tolmUtil_WriteStringToBufferMB(EndOfJob(tolmUtil_GetFlags(ddd)), dst, capacity);
    if (end < 0) return end;
    const char delimiter[] = {TOLM_DELIMITER, 0};
    int lf = tolmUtil_WriteStringToBufferMB(delimiter, dst + end, capacity - end);
    if (lf < 0) return lf;
    return end + lf;
}
