// The fax address blob's accessors and the "@FANU=" destination line of one
// recipient. The entries come from phonebooks and imported lists, so every
// text is read only within its field and a text that could end the group,
// the quoted job-control value or the line itself is refused. Not here: the
// non-device data store, the stored recipient list and its conversion to
// the property sheets' list, the temporary-file register.
#include "fax_address.h"

#include "cp_convert.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr WCHAR kMagic[8] = u"TLVN001";

// String fields in UTF-16 units, their NUL included when they have one.
constexpr DWORD kDestinationUnits = 129;
constexpr DWORD kMailboxPasswordUnits = 9;
constexpr DWORD kRelayListUnits = 60;
constexpr DWORD kFCodeUnits = 21;
constexpr DWORD kPrefixUnits = 6;
constexpr DWORD kHeaderTextBytes = 82;

static_assert(FAXE_DESTINATION + 2 * kDestinationUnits == FAXE_PREFIX, "destination field");
static_assert(FAXE_MAILBOX_PASSWORD + 2 * kMailboxPasswordUnits == FAXE_RELAY_STATION, "mailbox password field");
static_assert(FAXE_RELAY_LIST + 2 * kRelayListUnits == FAXE_FCODE, "relay list field");
static_assert(FAXE_FCODE + 2 * kFCodeUnits == FAXE_FCODE_PASSWORD, "F-code field");
static_assert(FAXE_FCODE_PASSWORD + 2 * kFCodeUnits == FAX_ADDRESS_ENTRY_BYTES, "F-code password field");
static_assert(FAXI_TEXT2 + kHeaderTextBytes == FAX_ADDRESS_INFO_BYTES, "recipient record");

constexpr int kGroupLimit = 128;     // the groups so far plus a new group 0-4, braces not counted
constexpr int kCodeGroupLimit = 21;  // the formatted text of group 5 or 6
constexpr int kRelayCodeLimit = 80;  // characters of the relay code
constexpr int kLineFrame = 8;        // "@FANU=" and CR LF
// The groups of a line: 128 bytes through group 4, its braces, and groups 5
// and 6 with theirs.
constexpr int kGroupsRoom = kGroupLimit + 2 + 2 * (kCodeGroupLimit + 2) + 1;
// A group's text before its length is judged: every field's bytes fit in it
// (129 units of at most three bytes each and the prefix).
constexpr int kGroupTextRoom = 512;

WORD ReadU16(const BYTE* p) {
    WORD v;
    memcpy(&v, p, sizeof v);
    return v;
}

// The text of a string field of `units` units at p, into text[units + 1]:
// up to its NUL or the field's end (a field filled to its end has none).
void ReadField(const BYTE* p, DWORD units, WCHAR* text) {
    DWORD n = 0;
    for (; n < units; ++n) {
        WCHAR c = ReadU16(p + 2 * n);
        if (!c) break;
        text[n] = c;
    }
    text[n] = 0;
}

// A new 8-bit copy of text in the active ANSI code page (a global block the
// caller frees), its bytes without the NUL in *length; NULL when no memory.
LPSTR faxLibWideCharToMultiByte(LPCWSTR text, int* length) {
    LPSTR out = allocAndCopyWC2MB(0, text);
    if (length) *length = out ? (int)strlen(out) : 0;
    return out;
}

// One field converted for the line, freed with the holder.
struct AnsiText {
    LPSTR text = nullptr;
    int length = 0;
    ~AnsiText() {
        if (text) GlobalFree(text);
    }
    bool Convert(LPCWSTR wide) {
        text = faxLibWideCharToMultiByte(wide, &length);
        return text != nullptr;
    }
};

enum FanuStatus {
    kFanuOk,
    kFanuTooLong, // the 128-byte limit of groups 0-4 (needed -1)
    kFanuFailed,  // any other failure (needed 0)
};

bool IsLineBreaking(BYTE b) { return b < 0x20 || b == 0x7F || b == '"'; }

// Whether the 8-bit text may stand in a group: no control character, no
// double quote (the line may travel inside a quoted job-control value) and
// no brace (they delimit the groups). A double-byte character is one
// character: its second byte may equal a brace; a lead byte without its
// second byte would take the closing brace after it.
bool IsGroupText(const char* text, int length) {
    UINT cp = GetACP();
    for (int i = 0; i < length; ++i) {
        BYTE b = (BYTE)text[i];
        if (IsDBCSLeadByteEx(cp, b)) {
            if (i + 1 >= length || IsLineBreaking((BYTE)text[i + 1])) return false;
            ++i;
            continue;
        }
        if (IsLineBreaking(b) || b == '{' || b == '}') return false;
    }
    return true;
}

// Adds group `group` (its 8-bit text) to the groups in line (*length bytes,
// room kGroupsRoom): group 0 replaces them, the others are appended in
// braces. Groups 0-4 may bring the groups to at most 128 bytes before their
// braces; the text of group 5 or 6 may hold at most 21 bytes.
FanuStatus SetFANUCode(int group, const char* text, int textLength, char* line, int* length) {
    if (textLength < 0 || !IsGroupText(text, textLength)) return kFanuFailed;
    int start = group == 0 ? 0 : *length;
    if (group <= 4) {
        if (start + textLength > kGroupLimit) return kFanuTooLong;
    } else if (textLength > kCodeGroupLimit) {
        return kFanuFailed;
    }
    int framed = group == 0 ? textLength : textLength + 2;
    if (start + framed >= kGroupsRoom) return kFanuFailed; // not reached within the limits above
    char* at = line + start;
    if (group != 0) *at++ = '{';
    memcpy(at, text, (size_t)textLength);
    at += textLength;
    if (group != 0) *at++ = '}';
    *length = start + framed;
    line[*length] = 0;
    return kFanuOk;
}

// Formats a group's text and adds it; a text too long for the formatting
// room is past every limit.
FanuStatus AddGroup(int group, char* line, int* length, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
FanuStatus AddGroup(int group, char* line, int* length, const char* format, ...) {
    char text[kGroupTextRoom];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return kFanuFailed;
    if (n >= (int)sizeof text) return group <= 4 ? kFanuTooLong : kFanuFailed;
    return SetFANUCode(group, text, n, line, length);
}

// The texts of an entry and the prefix settings that a line may carry.
struct EntryTexts {
    WCHAR destination[kDestinationUnits + 1];
    WCHAR mailboxPassword[kMailboxPasswordUnits + 1];
    WCHAR relayList[kRelayListUnits + 1];
    WCHAR fCode[kFCodeUnits + 1];
    WCHAR fCodePassword[kFCodeUnits + 1];
    WCHAR prefix[kPrefixUnits + 1]; // the prefix the entry chose, or empty
    bool prefixFlag;                // the flag of that prefix, or the no-prefix flag
};

void ReadEntryTexts(const BYTE* entry, const FaxPrefixInfo* prefix, EntryTexts* t) {
    ReadField(entry + FAXE_DESTINATION, kDestinationUnits, t->destination);
    ReadField(entry + FAXE_MAILBOX_PASSWORD, kMailboxPasswordUnits, t->mailboxPassword);
    ReadField(entry + FAXE_RELAY_LIST, kRelayListUnits, t->relayList);
    ReadField(entry + FAXE_FCODE, kFCodeUnits, t->fCode);
    ReadField(entry + FAXE_FCODE_PASSWORD, kFCodeUnits, t->fCodePassword);
    // A speed-dial destination takes no prefix, so its flag is the no-prefix flag.
    WORD choice = ReadU16(entry + FAXE_KIND) == 1 ? 0 : ReadU16(entry + FAXE_PREFIX);
    const BYTE* settings = reinterpret_cast<const BYTE*>(prefix);
    if (choice == 2) {
        ReadField(settings + offsetof(FaxPrefixInfo, prefix1), kPrefixUnits, t->prefix);
        t->prefixFlag = prefix->prefix1Flag != 0;
    } else if (choice == 1) {
        ReadField(settings + offsetof(FaxPrefixInfo, prefix2), kPrefixUnits, t->prefix);
        t->prefixFlag = prefix->prefix2Flag != 0;
    } else {
        t->prefix[0] = 0;
        t->prefixFlag = prefix->noPrefixFlag != 0;
    }
}

// The groups of an entry into line, in their order 0, 1, 4, 2, 3, 5, 6.
FanuStatus BuildGroups(const BYTE* entry, const EntryTexts& t, char* line, int* length) {
    AnsiText destination, prefix, mailboxPassword, fCode, fCodePassword;
    if (!destination.Convert(t.destination) || !prefix.Convert(t.prefix) ||
        !mailboxPassword.Convert(t.mailboxPassword) || !fCode.Convert(t.fCode) ||
        !fCodePassword.Convert(t.fCodePassword))
        return kFanuFailed;

    FanuStatus s;
    if (ReadU16(entry + FAXE_KIND) == 1) {
        // The speed-dial text stands between apostrophes: one inside would end it.
        if (strchr(destination.text, '\'')) return kFanuFailed;
        s = AddGroup(0, line, length, "'%s'", destination.text);
        if (s == kFanuTooLong) return kFanuFailed; // a speed-dial text too long is no line at all
    } else {
        s = AddGroup(0, line, length, "%s%s", prefix.text, destination.text);
    }
    if (s != kFanuOk) return s;

    WORD service = ReadU16(entry + FAXE_SERVICE);
    if (service == 2) {
        char code[kRelayCodeLimit * 3 + 1];
        if (!GetRelayShortNumberCode(t.relayList, code, sizeof code)) return kFanuFailed;
        int print = ReadU16(entry + FAXE_RELAY_PRINT) == 1 ? 1 : 0;
        s = AddGroup(1, line, length, "%d%04d%d%s", 1, ReadU16(entry + FAXE_RELAY_STATION), print, code);
        if (s != kFanuOk) return s;
    }
    if (service == 1) {
        s = AddGroup(4, line, length, "%d%04d%s", 4, ReadU16(entry + FAXE_MAILBOX), mailboxPassword.text);
        if (s != kFanuOk) return s;
    }
    s = AddGroup(2, line, length, "%d%d", 2, t.prefixFlag ? 1 : 0);
    if (s != kFanuOk) return s;
    WORD mode = ReadU16(entry + FAXE_MODE);
    if (mode > 2) return kFanuFailed;
    s = AddGroup(3, line, length, "%d%d", 3, mode * 2);
    if (s != kFanuOk) return s;
    if (fCode.length) {
        s = AddGroup(5, line, length, "%d%s", 5, fCode.text);
        if (s != kFanuOk) return s;
    }
    if (fCodePassword.length) {
        s = AddGroup(6, line, length, "%d%s", 6, fCodePassword.text);
        if (s != kFanuOk) return s;
    }
    return kFanuOk;
}

} // namespace

int IsFaxAddressInfo(const BYTE* blob, DWORD size) {
    if (!blob || size < FAX_ADDRESS_HEADER_BYTES) return 0;
    if (memcmp(blob + FAXH_MAGIC, kMagic, sizeof kMagic) != 0) return 0;
    return size == FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * (DWORD)GetFaxAddressCount(blob);
}

WORD GetFaxAddressCount(const BYTE* blob) { return blob ? ReadU16(blob + FAXH_COUNT) : 0; }

const BYTE* GetAddressDataPointer(const BYTE* blob, int index) {
    if (!blob) return nullptr;
    if (index < 0) return blob;
    if (index >= GetFaxAddressCount(blob)) return nullptr;
    return blob + FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * (DWORD)index;
}

int GetFaxAddressHeaderInfo(const BYTE* blob, BYTE* out) {
    if (!blob || !out) return 0;
    memcpy(out, blob, FAX_ADDRESS_HEADER_BYTES);
    return 1;
}

int GetFaxAddressData(const BYTE* blob, WORD index, BYTE* out) {
    const BYTE* entry = GetAddressDataPointer(blob, index);
    if (!entry || !out) return 0;
    memcpy(out, entry, FAX_ADDRESS_ENTRY_BYTES);
    return 1;
}

int GetFaxAddressInfo(const BYTE* blob, WORD index, BYTE* out) {
    const BYTE* entry = GetAddressDataPointer(blob, index);
    if (!entry || !out) return 0;
    memcpy(out, entry, FAX_ADDRESS_ENTRY_BYTES);
    memcpy(out + FAXI_TEXT1, blob + FAXH_TEXT1, kHeaderTextBytes);
    memcpy(out + FAXI_TEXT2, blob + FAXH_TEXT2, kHeaderTextBytes);
    return 1;
}

int GetRelayShortNumberCode(LPCWSTR relay, LPSTR out, size_t room) {
    if (!relay || !out || room == 0) return 0;
    out[0] = 0;
    WCHAR code[kRelayCodeLimit + 1];
    int n = 0;
    for (LPCWSTR piece = relay;;) {
        LPCWSTR end = piece;
        while (*end && *end != u',') ++end;
        int pieceLength = (int)(end - piece);
        bool last = *end == 0;
        if (last && pieceLength == 0) break; // after a trailing comma, or an empty list
        if (pieceLength < 1 || pieceLength > 2) return 0;
        if (n + 4 > kRelayCodeLimit) return 0;
        for (int z = pieceLength; z < 4; ++z) code[n++] = u'0';
        for (int i = 0; i < pieceLength; ++i) code[n++] = piece[i];
        if (last) break;
        piece = end + 1;
    }
    code[n] = 0;
    int size = copyWideCharStr2MultiByteStr(0, code, nullptr, 0); // bytes and the NUL
    if (size <= 0 || (size_t)size > room) return 0;
    copyWideCharStr2MultiByteStr(0, code, out, size);
    return 1;
}

int GetFANUString(const BYTE* entry, const FaxPrefixInfo* prefix, DWORD bufferSize, LPSTR buffer, int* needed) {
    if (!needed) return 0;
    *needed = 0;
    if (!entry || !prefix) return 0;
    EntryTexts texts;
    ReadEntryTexts(entry, prefix, &texts);
    char groups[kGroupsRoom];
    int length = 0;
    groups[0] = 0;
    FanuStatus s = BuildGroups(entry, texts, groups, &length);
    if (s != kFanuOk) {
        *needed = s == kFanuTooLong ? -1 : 0;
        return 0;
    }
    *needed = length + kLineFrame;
    if (!buffer || bufferSize < (DWORD)*needed + 1) return 0;
    memcpy(buffer, "@FANU=", 6);
    memcpy(buffer + 6, groups, (size_t)length);
    memcpy(buffer + 6 + length, "\r\n", 3);
    return 1;
}
