// The fax recipient record, the phonebook's extra texts, the recipient list
// of a fax job and the byte-string helpers that the whole fax library uses.
//
// FaxRecipient is also the record format of the import result file: its
// size and offsets are fixed (checked below).
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32.h"

#pragma pack(push, 1)
struct FaxRecipient {
    char name[31];            // code-page text, at most 30 bytes
    char faxNumber[31];       // at most 30 bytes, or a 3-character speed-dial number
    BYTE pad1[2];
    int32_t commMode;           // 0 G3 automatic, 1 international, 2 G4 automatic
    char kind;                // '0' plain, '1' relay broadcast, '4' secure (mailbox)
    char mailboxId[4];        // 1-200 as decimal text
    char mailboxPassword[5];  // four digits
    BYTE pad2[2];
    char relayStation[3];     // 1-99 as decimal text
    char relayPrint;          // '1' the relay station prints a copy, else '0'
    int32_t destCount;          // 0-20
    char destIds[100];        // 3 characters per ID, no terminators
    int32_t speedDial;          // 1: faxNumber is a speed-dial number
    char fCode[21];
    char fCodePassword[21];
    BYTE pad3[2];
};
#pragma pack(pop)
static_assert(sizeof(FaxRecipient) == 236, "FaxRecipient is 236 bytes");
static_assert(offsetof(FaxRecipient, commMode) == 64 && offsetof(FaxRecipient, kind) == 68 &&
                  offsetof(FaxRecipient, mailboxPassword) == 73 && offsetof(FaxRecipient, relayStation) == 80 &&
                  offsetof(FaxRecipient, destCount) == 84 && offsetof(FaxRecipient, destIds) == 88 &&
                  offsetof(FaxRecipient, speedDial) == 188 && offsetof(FaxRecipient, fCode) == 192 &&
                  offsetof(FaxRecipient, fCodePassword) == 213,
              "FaxRecipient offsets");

constexpr int FAX_MAX_DESTS = 20;
constexpr int FAX_DEST_ID_BYTES = 3;

struct ExtraInfo {
    WCHAR name[31];
    WCHAR faxNumber[31];
    WCHAR company[60];
    WCHAR phone[47];
    WCHAR email[60];
    WCHAR memo[255];
    int32_t fromPhonebook;
};
static_assert(sizeof(ExtraInfo) == 972, "ExtraInfo is 972 bytes");

constexpr int FAX_MAX_RECIPIENTS = 50;

struct ListInfo {
    int32_t count; // 0-50
    FaxRecipient entries[FAX_MAX_RECIPIENTS];
};
static_assert(sizeof(ListInfo) == 11804, "ListInfo is 11,804 bytes");

// The template of a new recipient: zero but kind '0' and relay print '0'.
FaxRecipient defRecipient();

// Copies exactly n bytes (nothing for n <= 0).
void memcpyn(void* dst, const void* src, int n);
// Copies the string with its NUL; the length without it.
int memcpys(char* dst, const char* src);
// Decimal value of leading digits, no sign, no check; "" is 0. Stops at the
// first non-digit so that no value overflows.
int myatoi(const char* digits);
int ASCIIstrlen(const char* s);
// 0 when equal (ASCII letters without case, a byte of 0x80 or above compared
// exactly with the byte after it); otherwise the difference of the first
// unequal bytes.
int ASCIIstrcmpi(const char* a, const char* b);
// At most size - 1 bytes, stops after the NUL, the rest of size zero-filled.
void CopyStringA(char* dst, const char* src, int size);
// When length < width: the digits shifted right and '0' put in front; the
// string terminated at the width. The buffers hold width + 1 units.
void padzeroA(char* s, int length, int width);
void padzeroU(WCHAR* s, int length, int width);
// Leading and trailing blanks removed in place.
void trimblankU(WCHAR* s);
// A fax number with its capital letters turned into telephone-keypad digits;
// dst holds the source's length + 1.
void DecodeFaxNum(const char* src, char* dst);

// The phonebook file's record markers: 0x01 individual, 0x02 group, 0x03
// field end, 0x04 record end.
inline bool isFaxMarker(unsigned char c) { return c >= 0x01 && c <= 0x04; }
// Removes the marker bytes from a NUL-terminated text (bounded by size) and
// from a wide text, in place.
void stripMarkersA(char* s, int size);
void stripMarkersU(WCHAR* s, int units);
// The same for every text field of a recipient and its extra texts (either
// may be null).
void stripRecipientMarkers(FaxRecipient* r, ExtraInfo* extra);

// Lead byte of a double-byte character in the library's walk: every byte of
// 0x80 or above.
inline bool isLeadByte(unsigned char c) { return c >= 0x80; }
