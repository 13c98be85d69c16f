// PC-fax helpers of the rendering tests: recipient blobs, and a reader of
// the send sheet's byte-coded command stream that finds it inside a job's
// page data, reads it back and cuts it out, so that the rest of the page
// decodes as PCL XL.
#pragma once

#include "fax_address.h"
#include "win32.h"

#include <cstring>
#include <string>
#include <vector>

namespace faxtest {

struct Recipient {
    std::u16string number;
    std::u16string name;
    std::u16string name2;
    WORD kind = 0;   // 1 speed dial
    WORD prefix = 0; // 2 the first prefix, 1 the second
};

inline void PutText(BYTE* at, const std::u16string& text) {
    memcpy(at, text.data(), text.size() * sizeof(char16_t));
}

// A whole fax address blob of the recipients, with the two header texts.
inline std::vector<BYTE> Blob(const std::vector<Recipient>& recipients, const std::u16string& text1 = u"",
                              const std::u16string& text2 = u"") {
    WORD count = (WORD)recipients.size();
    std::vector<BYTE> blob(FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * count, 0);
    memcpy(blob.data() + FAXH_MAGIC, u"TLVN001", 16);
    memcpy(blob.data() + FAXH_COUNT, &count, 2);
    PutText(blob.data() + FAXH_TEXT1, text1);
    PutText(blob.data() + FAXH_TEXT2, text2);
    for (WORD i = 0; i < count; ++i) {
        BYTE* entry = blob.data() + FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * i;
        const Recipient& r = recipients[i];
        memcpy(entry + FAXE_KIND, &r.kind, 2);
        memcpy(entry + FAXE_PREFIX, &r.prefix, 2);
        PutText(entry + FAXE_DESTINATION, r.number);
        PutText(entry + FAXE_NAME, r.name);
        PutText(entry + FAXE_NAME2, r.name2);
    }
    return blob;
}

// One text command of a sheet stream.
struct SheetText {
    float x = 0, y = 0;
    int font = -1;        // the font id in force
    float size = 0;       // the font matrix's first value in force
    std::vector<float> widths;
    std::string text;
};

// One stream: from its opening (clip, draw mode, raster operation, colour)
// to the last command that belongs to it.
struct SheetStream {
    size_t offset = 0, bytes = 0;
    int fontCommands = 0, matrixCommands = 0;
    std::vector<SheetText> texts;
};

inline unsigned Be16(const std::string& s, size_t at) { return ((BYTE)s[at] << 8) | (BYTE)s[at + 1]; }
inline float BeFloat(const std::string& s, size_t at) {
    DWORD bits = ((DWORD)Be16(s, at) << 16) | Be16(s, at + 2);
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

// The stream's opening, as the writer always sends it.
inline std::string Opening() {
    return std::string("AR" "AK\x02" "AL\x01\x00\x00\x00\x0d" "AM\x02\x04\x00\x00\x00", 19);
}

// Reads every sheet stream of `bytes` and cuts it out of *rest.
inline std::vector<SheetStream> CutSheets(const std::string& bytes, std::string* rest) {
    std::vector<SheetStream> out;
    const std::string open = Opening();
    std::string kept;
    size_t from = 0;
    for (size_t at = bytes.find(open); at != std::string::npos; at = bytes.find(open, from)) {
        kept.append(bytes, from, at - from);
        SheetStream s;
        s.offset = at;
        size_t p = at + open.size();
        int font = -1;
        float size = 0;
        for (;;) {
            if (p + 2 > bytes.size()) break;
            std::string op = bytes.substr(p, 2);
            if (op == "DA" && p + 4 <= bytes.size()) {
                font = (int)Be16(bytes, p + 2);
                ++s.fontCommands;
                p += 4;
            } else if (op == "Db" && p + 26 <= bytes.size()) {
                size = BeFloat(bytes, p + 2);
                ++s.matrixCommands;
                p += 26;
            } else if (op == "Dd" && p + 13 <= bytes.size() && (BYTE)bytes[p + 10] == 2) {
                SheetText t;
                t.x = BeFloat(bytes, p + 2);
                t.y = BeFloat(bytes, p + 6);
                size_t n = Be16(bytes, p + 11), q = p + 13;
                if (q + 4 * n + 2 > bytes.size()) break;
                for (size_t i = 0; i < n; ++i) t.widths.push_back(BeFloat(bytes, q + 4 * i));
                q += 4 * n;
                size_t m = Be16(bytes, q);
                if (q + 2 + m > bytes.size()) break;
                t.text = bytes.substr(q + 2, m);
                t.font = font;
                t.size = size;
                s.texts.push_back(t);
                p = q + 2 + m;
            } else {
                break;
            }
        }
        s.bytes = p - at;
        out.push_back(s);
        from = p;
    }
    kept.append(bytes, from, std::string::npos);
    if (rest) *rest = kept;
    return out;
}

// The texts of a stream in order.
inline std::vector<std::string> Texts(const SheetStream& s) {
    std::vector<std::string> out;
    for (const SheetText& t : s.texts) out.push_back(t.text);
    return out;
}

} // namespace faxtest
