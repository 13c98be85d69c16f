// The summary lines of the fax command text.
#include "docevent_faxtext.h"

#include <cstring>

namespace {

// A byte that a summary does not carry: control bytes (the document
// monitor's texts are single lines) and double quotes.
bool IsDropped(BYTE b) { return b < 0x20 || b == 0x7F || b == '"'; }

// One summary from a line of `length` bytes: cut before the character that
// would not fit the field with its NUL, never inside a double-byte
// character; a lead byte without its second byte is dropped.
void TakeLine(const BYTE* line, size_t length, char* field) {
    size_t out = 0;
    for (size_t i = 0; i < length;) {
        size_t n = 1;
        if (IsDBCSLeadByte(line[i])) {
            if (i + 1 >= length) break;
            n = 2;
        } else if (IsDropped(line[i])) {
            ++i;
            continue;
        }
        if (out + n > FAX_SUMMARY_BYTES - 1) break;
        memcpy(field + out, line + i, n);
        out += n;
        i += n;
    }
    field[out] = 0;
}

} // namespace

int docevent_FaxTextEnds(const BYTE* buffer, DWORD size) {
    return buffer && memchr(buffer, 0, size) ? 1 : 0;
}

int docevent_FaxTakeSummaries(BYTE* buffer, DWORD size, nimb_FaxRecipient_Info* info) {
    if (!info || !docevent_FaxTextEnds(buffer, size)) return 0;
    const size_t text = (size_t)(static_cast<const BYTE*>(memchr(buffer, 0, size)) - buffer);
    memset(info, 0, sizeof *info);
    size_t at = 0;
    char* const fields[2] = {info->name, info->number};
    for (char* field : fields) {
        if (at >= text) break; // the line is missing
        const BYTE* lf = static_cast<const BYTE*>(memchr(buffer + at, '\n', text - at));
        size_t length = lf ? (size_t)(lf - (buffer + at)) : text - at;
        TakeLine(buffer + at, length, field);
        at += length + (lf ? 1 : 0);
    }
    memmove(buffer, buffer + at, size - at);
    memset(buffer + (size - at), 0, at);
    return 1;
}
