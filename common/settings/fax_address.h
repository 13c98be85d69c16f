// The fax address blob of a PC-fax job ("TLVN001": a header and one entry
// per recipient), its accessors, the renderer's recipient record, and the
// "@FANU=" destination line built from one recipient for the job-control
// head.
//
// Layouts are little-endian with the offsets given below; the blob is
// exactly FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES x count long.
#pragma once

#include "win32.h"

constexpr DWORD FAX_ADDRESS_HEADER_BYTES = 1442;
constexpr DWORD FAX_ADDRESS_ENTRY_BYTES = 742;
constexpr DWORD FAX_ADDRESS_INFO_BYTES = 906; // the renderer's recipient record
constexpr DWORD FAX_PREFIX_BYTES = 36;         // the fax prefix settings

// Header offsets.
constexpr DWORD FAXH_MAGIC = 0;    // u"TLVN001" with its NUL, 16 bytes
constexpr DWORD FAXH_COUNT = 16;   // u16
constexpr DWORD FAXH_TEXT1 = 18;   // 41 UTF-16 units
constexpr DWORD FAXH_TEXT2 = 100;  // 41 UTF-16 units
// Entry offsets.
constexpr DWORD FAXE_KIND = 0;           // u16: 1 speed-dial destination
constexpr DWORD FAXE_DESTINATION = 2;    // 129 UTF-16 units
constexpr DWORD FAXE_PREFIX = 260;       // u16: 2 first prefix, 1 second prefix
constexpr DWORD FAXE_NAME = 262;         // 41 units
constexpr DWORD FAXE_NAME2 = 344;        // 83 units
constexpr DWORD FAXE_MODE = 510;         // u16: communication mode 0, 1, 2
constexpr DWORD FAXE_SERVICE = 512;      // u16: 2 relay broadcast, 1 secure mailbox
constexpr DWORD FAXE_MAILBOX = 514;      // u16
constexpr DWORD FAXE_MAILBOX_PASSWORD = 516; // 9 units
constexpr DWORD FAXE_RELAY_STATION = 534;    // u16
constexpr DWORD FAXE_RELAY_PRINT = 536;      // u16: 1 print at the relay station
constexpr DWORD FAXE_RELAY_LIST = 538;       // 60 units: comma-separated short numbers
constexpr DWORD FAXE_FCODE = 658;            // 21 units
constexpr DWORD FAXE_FCODE_PASSWORD = 700;   // 21 units
// Recipient record: the entry, then the two header texts.
constexpr DWORD FAXI_TEXT1 = 742;
constexpr DWORD FAXI_TEXT2 = 824;

// The fax prefix settings handed to GetFANUString.
#pragma pack(push, 1)
struct FaxPrefixInfo {
    DWORD option;          // DDM 4111
    WCHAR prefix1[6];      // DDM 5141
    WORD prefix1Flag;      // DDM 5142
    WCHAR prefix2[6];      // DDM 5143
    WORD prefix2Flag;      // DDM 5144
    WORD noPrefixFlag;     // DDM 5145
    WORD reserved;         // pads the record to its 36 bytes
};
#pragma pack(pop)
static_assert(sizeof(FaxPrefixInfo) == FAX_PREFIX_BYTES, "fax prefix settings");

// 1 when blob holds a whole fax address blob of `size` bytes: the magic,
// and exactly the header and count entries.
int IsFaxAddressInfo(const BYTE* blob, DWORD size);
// The entry count of a blob (0 for NULL).
WORD GetFaxAddressCount(const BYTE* blob);
// The accessors below read a blob as far as its count says: hand them one
// that IsFaxAddressInfo accepted. An index at or above the count is refused.
// Copy the header (1,442 bytes) or entry `index` (742 bytes). 1; 0 for a
// NULL blob or output or an index past the entries.
int GetFaxAddressHeaderInfo(const BYTE* blob, BYTE* out);
int GetFaxAddressData(const BYTE* blob, WORD index, BYTE* out);
// The header (index < 0) or entry `index` in place; NULL for a NULL blob or
// an index past the entries.
const BYTE* GetAddressDataPointer(const BYTE* blob, int index);
// The renderer's recipient record (906 bytes): the entry and both header
// texts. 1; 0 for a NULL blob or output or an index past the entries.
int GetFaxAddressInfo(const BYTE* blob, WORD index, BYTE* out);

// The destination line of one entry (742 bytes; every text read within its
// field): "@FANU=" and its groups, CR LF, NUL, in the active ANSI code page.
// 1 when written. 0 with *needed = the line's bytes without its NUL when the
// buffer is NULL or too small; 0 with *needed = -1 when the 128-byte limit of
// the groups was passed; 0 with *needed = 0 for any other failure (a
// communication mode outside 0-2, a bad relay list, an F-code too long, and
// a text with a control character or a job-control delimiter in it).
int GetFANUString(const BYTE* entry, const FaxPrefixInfo* prefix, DWORD bufferSize, LPSTR buffer, int* needed);
// The relay code of a relay list: every short number (one or two
// characters) as four digits with leading zeros, at most 80 digits, into out
// (room bytes, the NUL included), in the active ANSI code page. A trailing
// comma is ignored. 1; 0 for a bad list or a code that does not fit.
int GetRelayShortNumberCode(LPCWSTR relay, LPSTR out, size_t room);
