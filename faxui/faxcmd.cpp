// Builds the fax destination commands from the recipient list. Every field
// is checked against the characters it may hold before it goes between the
// quotes, so that no record from a file can end the value or add a line.
#include "faxcmd.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "oruenc.h"

namespace {

const char kFaenPrefix[] = "@PJL SET JOBATTR=\"@FAEN=";
const char kDesePrefix[] = "@PJL SET JOBATTR=\"@DESE=";
// Big5 texts of the summary lines.
const char kSpeedDialMark[] = "\xB5u\xC1Y\xBC\xB7\xB8\xB9#";                     // short-dial number mark
const char kFirstNameUnknown[] = "\xB2\xC4\xA4@\xAD\xD3\xA6W\xBA\xD9\xA4\xA3\xA9\xFA"; // first name unknown
const char kNameUnknown[] = "\xA6W\xBA\xD9\xA4\xA3\xA9\xFA";                     // name unknown
const char kOthersBefore[] = "\xA9M\xA8\xE4\xA5L";                                // "and" ... "others"
const char kOthersAfter[] = "\xA4H";

constexpr int kScrambledBytes = 51;

// The bounded length of a field that must be NUL-terminated within its width;
// -1 when it is not.
int fieldLength(const char* s, size_t width) {
    size_t n = strnlen(s, width);
    return n < width ? static_cast<int>(n) : -1;
}

bool allOf(const char* s, int n, const char* set) {
    for (int i = 0; i < n; ++i)
        if (!strchr(set, s[i]) || !s[i]) return false;
    return true;
}

const char kDigits[] = "0123456789";
const char kFCodeChars[] = "0123456789*# ";

// A dial string: the printable characters a fax number may hold, without
// the comma, the brackets, braces and the double quote.
bool dialCharOk(unsigned char c) {
    return c >= '!' && c <= 'z' && c != ',' && c != '[' && c != ']' && c != '"' && c != '{' && c != '}';
}

bool recipientOk(const FaxRecipient& r) {
    int fax = fieldLength(r.faxNumber, sizeof r.faxNumber);
    if (fax < 1) return false;
    if (r.speedDial == 1) return fax <= 3 && allOf(r.faxNumber, fax, "0123456789*");
    for (int i = 0; i < fax; ++i)
        if (!dialCharOk(static_cast<unsigned char>(r.faxNumber[i]))) return false;
    if (r.commMode < 0 || r.commMode > 2) return false;
    if (r.kind != '0' && r.kind != '1' && r.kind != '4') return false;
    if (r.kind == '1') {
        int station = fieldLength(r.relayStation, sizeof r.relayStation);
        if (station < 0 || !allOf(r.relayStation, station, kDigits)) return false;
        if (r.relayPrint != '0' && r.relayPrint != '1') return false;
        if (r.destCount < 0 || r.destCount > FAX_MAX_DESTS) return false;
        if (!allOf(r.destIds, r.destCount * FAX_DEST_ID_BYTES, "0123456789#*")) return false;
    }
    if (r.kind == '4') {
        int box = fieldLength(r.mailboxId, sizeof r.mailboxId);
        int pw = fieldLength(r.mailboxPassword, sizeof r.mailboxPassword);
        if (box < 0 || pw < 0 || !allOf(r.mailboxId, box, kDigits) || !allOf(r.mailboxPassword, pw, kDigits))
            return false;
    }
    int fc = fieldLength(r.fCode, sizeof r.fCode);
    int fcp = fieldLength(r.fCodePassword, sizeof r.fCodePassword);
    return fc >= 0 && fcp >= 0 && allOf(r.fCode, fc, kFCodeChars) && allOf(r.fCodePassword, fcp, kFCodeChars);
}

// The destination value with its closing quote and LF; a result below 0 on
// a refusal.
int destinationValue(const FaxRecipient& r, std::string* out) {
    if (!recipientOk(r)) return FAXCMD_BAD_RECIPIENT;
    std::string& v = *out;
    if (r.speedDial == 1) {
        v += '\'';
        v += r.faxNumber;
        v += '\'';
    } else {
        char dial[sizeof r.faxNumber];
        DecodeFaxNum(r.faxNumber, dial);
        v += dial;
        if (r.kind == '1') {
            char station[5] = {};
            memcpy(station, r.relayStation, strlen(r.relayStation));
            padzeroA(station, static_cast<int>(strlen(station)), 4);
            v += '{';
            v += r.kind;
            v += station;
            v += r.relayPrint;
            for (int i = 0; i < r.destCount; ++i) {
                v += '0';
                v.append(r.destIds + i * FAX_DEST_ID_BYTES, FAX_DEST_ID_BYTES);
            }
            v += '}';
        }
        v += "{20}";
        v += "{3";
        v += static_cast<char>('0' + 2 * r.commMode);
        v += '}';
        if (r.kind == '4' && r.mailboxId[0]) {
            char box[5] = {};
            memcpy(box, r.mailboxId, strlen(r.mailboxId));
            padzeroA(box, static_cast<int>(strlen(box)), 4);
            v += '{';
            v += r.kind;
            v += box;
            if (r.mailboxPassword[0]) {
                char scrambled[kScrambledBytes];
                if (OruEncryptAndBinToB64(r.mailboxPassword, scrambled, sizeof scrambled)) return FAXCMD_SCRAMBLE_FAILED;
                v += scrambled;
            }
            v += '}';
        }
        if (r.fCode[0]) {
            v += "{5";
            v += r.fCode;
            v += '}';
        }
        if (r.fCodePassword[0]) {
            char scrambled[kScrambledBytes];
            if (OruEncryptAndBinToB64(r.fCodePassword, scrambled, sizeof scrambled)) return FAXCMD_SCRAMBLE_FAILED;
            v += "{6";
            v += scrambled;
            v += '}';
        }
    }
    v += "\"\n";
    return 0;
}

// A summary text: control bytes and double quotes left out.
std::string summaryText(const char* s, size_t width) {
    std::string t;
    for (size_t i = 0; i < width && s[i]; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != 0x7F && c != '"') t += static_cast<char>(c);
    }
    return t;
}

// The first n bytes of s, one byte less when the cut falls inside a
// double-byte character.
std::string cutWhole(const std::string& s, size_t n) {
    size_t i = 0;
    while (i < s.size()) {
        size_t step = isLeadByte(static_cast<unsigned char>(s[i])) ? 2 : 1;
        if (i + step > n) break;
        i += step;
    }
    return s.substr(0, i);
}

} // namespace

int DoFaxNumParam(const FaxRecipient& r, char* out, int size) {
    std::string v;
    int rc = destinationValue(r, &v);
    if (rc) return rc;
    if (!out || static_cast<int>(v.size()) > size) return FAXCMD_TOO_LONG;
    memcpy(out, v.data(), v.size());
    return static_cast<int>(v.size());
}

int FormatFaxCommands(ListInfo* list, int options, const FaxDelaySend* delay, char* buffer, int size, int* bad) {
    if (bad) *bad = -1;
    if (!list || !buffer || size < 1 || list->count < 1 || list->count > FAX_MAX_RECIPIENTS) return FAXCMD_BAD_ARGUMENT;
    if (delay && delay->enabled &&
        (delay->hour < 0 || delay->hour > 23 || delay->minute < 0 || delay->minute > 59))
        return FAXCMD_BAD_ARGUMENT;
    const FaxRecipient& first = list->entries[0];

    // Numbers summary.
    std::string numbers;
    {
        // The number is taken within its field even when it is not terminated.
        char raw[sizeof first.faxNumber + 1] = {};
        char dial[sizeof raw];
        memcpy(raw, first.faxNumber, sizeof first.faxNumber);
        DecodeFaxNum(raw, dial);
        numbers = summaryText(dial, sizeof dial);
        if (first.speedDial == 1) numbers = kSpeedDialMark + numbers;
        numbers = numbers.substr(0, FAX_SUMMARY_BYTES);
    }
    // Names summary.
    std::string names = summaryText(first.name, sizeof first.name);
    if (names.empty()) names = list->count > 1 ? kFirstNameUnknown : kNameUnknown;
    names = cutWhole(names, FAX_SUMMARY_BYTES);
    if (list->count > 1) {
        if (numbers.size() <= 27)
            numbers += ",...";
        else
            numbers = numbers.substr(0, numbers.size() == 28 ? 27 : 28) + "...";
        std::string suffix = std::string(kOthersBefore) + std::to_string(list->count - 1) + kOthersAfter;
        size_t room = FAX_SUMMARY_BYTES - suffix.size();
        if (names.size() <= room)
            names += suffix;
        else
            names = cutWhole(names, room - 3) + "..." + suffix;
    }

    std::string text = names + "\n" + numbers + "\n";
    for (int i = 0; i < list->count; ++i) {
        FaxRecipient& r = list->entries[i];
        if (!(options & FAXOPT_G4) && r.commMode == 2) r.commMode = 0;
        text += kFaenPrefix;
        int rc = destinationValue(r, &text);
        if (rc) {
            if (bad) *bad = i;
            return rc;
        }
    }
    if (delay && delay->enabled) {
        char line[40];
        snprintf(line, sizeof line, "%s%02d:%02d\"\n", kDesePrefix, delay->hour, delay->minute);
        text += line;
    }
    // The text is measured whole: one that does not fit is refused, never cut.
    if (text.size() + 1 > static_cast<size_t>(size)) return FAXCMD_TOO_LONG;
    memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}
