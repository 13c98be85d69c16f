// The DDD source parser.
#include "dddt_parse.h"

#include "dddt_bitmap.h"
#include "dddt_bytes.h"
#include "dddt_qfm.h"
#include "dddt_text.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace dddt {

namespace {

// Keys of a metrics block, in the order the printer writes them.
bool IsQfmKey(const std::string& w) {
    // ParseQfm reads keys as long as this list knows them, and expects end at the first other
    // word. A key added here also needs its own branch there, because the last branch takes
    // whatever is left as single.
    static const char* const kKeys[] = {"resolution", "ascent", "internal-leading", "external-leading",
                                        "italic", "underline", "strikeout", "weight", "charset",
                                        "pitch-family", "avg-width", "max-width", "chars", "face",
                                        "device", "font-id", "extended", "widths", "kern",
                                        "default-widths", "area", "single"};
    for (const char* k : kKeys)
        if (w == k) return true;
    return false;
}

// Recursive descent over the finished token list, writing straight into the caller's Pair. Source
// reads a whole description: settings, then file blocks, then records, and closes with Finish,
// which resolves what depends on the complete source. Directive reads one damage instruction for a
// Pair that is already filled. The first fault throws SourceError, and whatever was stored before
// it stays in the Pair.
class Parser {
public:
    // The whole text becomes tokens before parsing starts, so a malformed token near the end is
    // reported before a grammar fault near the beginning.
    Parser(const std::string& text, Pair& pair, const ParseOptions* options, int firstLine)
        : t_(Tokenize(text, firstLine)), p_(pair), opt_(options) {}

    void Source();
    void Directive();

private:
    // ---- tokens
    const Token& Peek(size_t ahead = 0) const { return t_[std::min(i_ + ahead, t_.size() - 1)]; }
    // Stays on the End token, so reading on after the end gives End again and turns into an
    // "expected" message. The reference stays valid because t_ does not change after construction.
    const Token& Next() {
        const Token& t = t_[i_];
        if (t.type != Token::End) ++i_;
        return t;
    }
    bool AtWord(const char* w) const { return Peek().type == Token::Word && Peek().text == w; }
    bool AtNumber() const { return Peek().type == Token::Number; }
    [[noreturn]] void Fail(const Token& at, const std::string& message) const { throw SourceError(at.line, message); }
    std::string Word(const std::string& what) {
        const Token& t = Next();
        if (t.type != Token::Word) Fail(t, what + " expected, found " + Describe(t));
        return t.text;
    }
    void Expect(const char* word) {
        const Token& t = Next();
        if (t.type != Token::Word || t.text != word) Fail(t, std::string("'") + word + "' expected, found " + Describe(t));
    }
    // Both limits are included. Callers cast the result to the narrower type only after this test,
    // so the cast loses nothing. A plus sign is accepted and has no effect here.
    int64_t Num(int64_t lo, int64_t hi, const std::string& what) {
        const Token& t = Next();
        if (t.type != Token::Number) Fail(t, what + " expected, found " + Describe(t));
        if (t.number < lo || t.number > hi)
            Fail(t, what + " " + std::to_string(t.number) + " is outside " + std::to_string(lo) + ".." +
                        std::to_string(hi));
        return t.number;
    }
    // The sign is required, so that a change cannot be mistaken for a new absolute value: +4 and
    // -2 pass, 4 does not.
    int64_t Delta(const std::string& what) {
        const Token& t = Next();
        if (t.type != Token::Number || !t.sign) Fail(t, what + ": a signed change such as +4 or -2 expected");
        return t.number;
    }

    // ---- texts
    Bytes Encode8(const Token& t) {
        // Converts the token's UTF-8 text to the pair's code page at once. The code page must
        // therefore be settled before the first text is read, which Source ensures for its
        // codepage keyword.
        Bytes out;
        std::string why;
        if (!EncodeText(p_.codePage, t.text, out, why)) Fail(t, why);
        // The lexer accepts \x00 as a character, so the NUL has to be caught here, in the encoded
        // bytes.
        if (std::find(out.begin(), out.end(), 0) != out.end()) Fail(t, "a text cannot hold a NUL; use a hex block");
        return out;
    }
    // Tells whether Stored can start at the next token. The loops over face names and string items
    // stop when this turns false, so no count is written in the source.
    bool AtStored() const {
        return Peek().type == Token::Text || AtWord("res") || AtWord("stored");
    }
    // A stored string: "" (none), "text", res LIB ID "fallback" or stored x"...".
    Bytes Stored() {
        const Token& t = Next();
        // An empty text gives no bytes at all rather than the stored form of an empty string.
        if (t.type == Token::Text) return t.text.empty() ? Bytes() : StorePlain(Encode8(t));
        if (t.type == Token::Word && t.text == "res") {
            uint16_t lib = (uint16_t)Num(1, 65535, "library number");
            // String id 0 is written for test files (the reader takes such
            // bytes as no reference); the checks refuse it.
            int idLine = Peek().line;
            uint16_t id = (uint16_t)Num(0, 65535, "string id");
            if (id == 0) p_.stringIdZeroLines.push_back(idLine);
            const Token& fb = Next();
            if (fb.type != Token::Text) Fail(fb, "the fallback text of the reference expected");
            return StoreReference(Encode8(fb), lib, id);
        }
        if (t.type == Token::Word && t.text == "stored") {
            const Token& h = Next();
            if (h.type != Token::Hex) Fail(h, "the stored bytes as a hex block expected");
            // Taken as written, without encoding or a check of its form, so a source can hold
            // stored bytes that the other two forms cannot express.
            return h.hex;
        }
        Fail(t, "a text expected, found " + Describe(t));
    }
    // A header name field of `size` bytes: "text" (with room for its NUL
    // unless fullAllowed) or x"..." (zero padded).
    Bytes HeaderText(size_t size, bool fullAllowed, const char* what) {
        const Token& t = Next();
        Bytes out;
        if (t.type == Token::Text) {
            out = Encode8(t);
            // Without fullAllowed one byte is kept for the NUL: a 64-byte field takes 63 bytes of
            // text, while the 24-byte version field may be filled completely.
            if (out.size() > (fullAllowed ? size : size - 1))
                Fail(t, std::string(what) + " takes at most " + std::to_string(fullAllowed ? size : size - 1) +
                            " bytes");
        } else if (t.type == Token::Hex) {
            out = t.hex;
            // A hex block may use the whole field, and its zeros count towards the size. Trailing
            // zeros are dropped afterwards, because Header keeps its fields without padding: x"41
            // 00 00" becomes the single byte 41.
            if (out.size() > size) Fail(t, std::string(what) + " takes at most " + std::to_string(size) + " bytes");
            while (!out.empty() && out.back() == 0) out.pop_back();
        } else {
            Fail(t, std::string(what) + ": a text or a hex block expected");
        }
        return out;
    }
    // An 8-bit text of a metrics block: "text" or x"..." without a NUL.
    Bytes Text8() {
        const Token& t = Next();
        if (t.type == Token::Text) return Encode8(t);
        if (t.type == Token::Hex) {
            // Encode8 already refuses a NUL in a quoted text; this applies the same rule to the
            // hex form.
            if (std::find(t.hex.begin(), t.hex.end(), 0) != t.hex.end()) Fail(t, "the text ends at its NUL");
            return t.hex;
        }
        Fail(t, "a text expected, found " + Describe(t));
    }

    // ---- elements
    Value ParseValue();
    Item ParseItem();
    Cond ParseCond();
    Bytes ParseBlob(Style style, size_t maxSize, int line);
    Bytes ParseDib(bool fileHeader, bool withMask);
    Bytes ParseQfm();

    // ---- blocks
    void ParseFile();
    void ParseFileDamage(FileModel& file, bool isCompanion);
    size_t ParseRecord(const CategorySpec& shape, uint16_t category, Where where, bool nested);
    void ParseField(Record& r, const CategorySpec& shape, int index, std::vector<bool>& seen);
    void ParseGroupElements(Record& r, std::vector<bool>& seen);
    void ParseRecordDamage(Record& r, const CategorySpec& shape);
    void Finish();

    std::vector<Token> t_;
    size_t i_ = 0;
    Pair& p_;
    // Null while a damage directive is parsed; ParseBlob tests for that before it uses the folder.
    const ParseOptions* opt_;
    // Index 0 is the main file and 1 the companion, so the bool isCompanion serves as the index.
    bool fileSeen_[2] = {false, false};
    // Runs parallel to p_.records and gets one entry with each record pushed there. It holds
    // indexes, not pointers, because the record vector moves its elements when it grows.
    std::vector<std::vector<size_t>> nested_; // per record: the option items nested under it
};

// ---------------------------------------------------------------- elements

Value Parser::ParseValue() {
    // Reads an optional "sized N", then "none", "type N" with raw bytes, or a type word with data
    // in the form that type takes. The size field follows from the data unless sized sets it.
    Value v;
    std::optional<int64_t> sized;
    if (AtWord("sized")) {
        Next();
        sized = Num(0, 65535, "size field");
    }
    const Token& at = Peek();
    std::string w = Word("a value type");
    if (w == "none") {
        // A bare none is the default Value: type 0, size 0, no data. Even "sized 0 none" is
        // refused, as there is nothing to override.
        if (sized) Fail(at, "a value without data has size 0");
        return v;
    }
    if (w == "type") {
        v.type = (uint8_t)Num(0, 255, "value type");
        if (AtWord("none")) {
            // A type followed by none keeps its type but has no data, unlike the bare none above,
            // which also leaves the type at 0.
            Next();
        } else {
            const Token& h = Next();
            if (h.type != Token::Hex) Fail(h, "the value's data as a hex block expected");
            v.data = h.hex;
        }
    } else {
        const TypeWord* tw = TypeWordOf(w);
        if (!tw) Fail(at, "unknown value type '" + w + "'");
        v.type = tw->type;
        if (AtWord("none")) {
            Next();
        } else if (tw->size) {
            // The range follows from the width in bytes: two signed bytes allow -32768 to 32767,
            // two unsigned bytes 0 to 65535. The shift is done in int64_t because four unsigned
            // bytes need 1 << 32, which does not fit a 32-bit int.
            int64_t lo = tw->isSigned ? -(int64_t(1) << (8 * tw->size - 1)) : 0;
            int64_t hi = tw->isSigned ? (int64_t(1) << (8 * tw->size - 1)) - 1 : (int64_t(1) << (8 * tw->size)) - 1;
            int64_t n = Num(lo, hi, std::string(tw->word) + " value");
            // The cast gives a negative number its two's complement, so -2 ends in the bytes FE FF
            // when written low byte first.
            AppendLE(v.data, (uint64_t)n, tw->size);
        } else if (v.type == 6) {
            // Type 6 takes any form of stored string. An empty one yields no bytes and would look
            // the same as none, so the source has to say none.
            v.data = Stored();
            if (v.data.empty()) Fail(at, "an empty string value is written `string none`");
        } else {
            const Token& h = Next();
            if (h.type != Token::Hex) Fail(h, "the value's data as a hex block expected");
            v.data = h.hex;
        }
    }
    // Tested before the length is narrowed to the 16-bit size field, which would otherwise wrap.
    if (v.data.size() > 65535) Fail(at, "a value holds at most 65535 bytes");
    v.size = (uint16_t)v.data.size();
    if (sized) {
        if (*sized == 0 && !v.data.empty()) Fail(at, "a value of size 0 has no data; write `" + w + " none`");
        // Only the size field changes; the data stays as given. This allows sizes that differ from
        // the data length: sized 2 type 10 x"01 00 00 00" stores size 2 with four bytes. Size 0
        // with data is refused above, since a file holds no data for that size.
        v.size = (uint16_t)*sized;
    }
    return v;
}

// Reads the DDM id, "op N", an optional "first N" and the value, in that order. The first word
// comes first in the struct but is optional in the source and stays 0 when left out.
Item Parser::ParseItem() {
    Item it;
    it.ddm = (uint16_t)Num(0, 65535, "DDM id");
    Expect("op");
    it.op = (uint8_t)Num(0, 255, "operator");
    if (AtWord("first")) {
        Next();
        it.first = (uint16_t)Num(0, 65535, "first word");
    }
    it.value = ParseValue();
    return it;
}

// An item followed by its connector, which is required on the last condition too. The words cover
// the bytes 1 to 3, and "conn N" can give any byte.
Cond Parser::ParseCond() {
    Cond c;
    c.item = ParseItem();
    const Token& at = Peek();
    std::string w = Word("a connector (and, or, close, conn N)");
    if (w == "conn") {
        c.conn = (uint8_t)Num(0, 255, "connector");
    } else {
        int v = ConnectorOf(w);
        if (v < 0) Fail(at, "a connector (and, or, close, conn N) expected, found '" + w + "'");
        c.conn = (uint8_t)v;
    }
    return c;
}

// Reads the size, the bit depth, the palette, the pixel rows and possibly a mask up to end, then
// has BuildDib make the bytes. Palette and rows run to the first token of another type. Their
// number is not compared with the width and height here; a refusal by BuildDib is reported at the
// first line of the block.
Bytes Parser::ParseDib(bool fileHeader, bool withMask) {
    const Token& at = Peek();
    Dib d;
    d.width = (int)Num(1, 1024, "width");
    d.height = (int)Num(1, 1024, "height");
    d.bitsPerPixel = (int)Num(1, 8, "bits per pixel");
    Expect("palette");
    while (AtNumber()) d.palette.push_back((uint32_t)Num(0, 0xFFFFFF, "colour"));
    Expect("pixels");
    while (Peek().type == Token::Text) d.rows.push_back(Next().text);
    if (AtWord("mask")) {
        // The keyword is refused before its rows are read, so the message names the real cause and
        // not an unexpected word.
        if (!withMask) Fail(Peek(), "only icons have a mask");
        Next();
        while (Peek().type == Token::Text) d.mask.push_back(Next().text);
    }
    Expect("end");
    Bytes out;
    std::string why;
    if (!BuildDib(d, fileHeader, withMask, out, why)) Fail(at, why);
    return out;
}

// Collects the keys of a metrics block into a Qfm and has BuildQfm turn it into bytes. The keys
// may come in any order, and a key left out keeps the default of Qfm. A fault found by BuildQfm
// concerns the block as a whole and is reported at its start.
Bytes Parser::ParseQfm() {
    const Token& at = Peek();
    Qfm q;
    std::vector<std::string> seen;
    while (Peek().type == Token::Word && IsQfmKey(Peek().text)) {
        const Token& kt = Next();
        const std::string& k = kt.text;
        // These four add one list element at each use; the other keys set a value and may appear
        // once.
        bool repeated = k == "kern" || k == "default-widths" || k == "area" || k == "single";
        if (!repeated) {
            if (std::find(seen.begin(), seen.end(), k) != seen.end()) Fail(kt, "'" + k + "' given twice");
            seen.push_back(k);
        }
        // The three helpers check the range before they narrow, so each cast keeps the value.
        auto u16 = [&](const char* what) { return (uint16_t)Num(0, 65535, what); };
        auto i16 = [&](const char* what) { return (int16_t)Num(-32768, 32767, what); };
        auto u8 = [&](const char* what) { return (uint8_t)Num(0, 255, what); };
        if (k == "resolution") {
            q.resolutionV = u16("vertical resolution");
            q.resolutionH = u16("horizontal resolution");
        } else if (k == "ascent") {
            q.ascent = i16("ascent");
        } else if (k == "internal-leading") {
            q.internalLeading = i16("internal leading");
        } else if (k == "external-leading") {
            q.externalLeading = i16("external leading");
        } else if (k == "italic") {
            q.italic = u8("italic");
        } else if (k == "underline") {
            q.underline = u8("underline");
        } else if (k == "strikeout") {
            q.strikeout = u8("strike-out");
        } else if (k == "weight") {
            q.weight = u16("weight");
        } else if (k == "charset") {
            q.charset = u8("character set");
        } else if (k == "pitch-family") {
            q.pitchFamily = u8("pitch and family");
        } else if (k == "avg-width") {
            q.avgWidth = u16("average width");
        } else if (k == "max-width") {
            q.maxWidth = u16("maximum width");
        } else if (k == "chars") {
            q.first = u8("first character");
            q.last = u8("last character");
            q.defaultIndex = u8("default character index");
            q.breakIndex = u8("break character index");
        } else if (k == "face") {
            q.face = Text8();
        } else if (k == "device") {
            q.device = Text8();
        } else if (k == "font-id") {
            q.fontId = Text8();
        } else if (k == "extended") {
            // The array has a fixed length, so each value must be given. If one is missing, Num
            // fails on the token that follows.
            for (int16_t& v : q.extended) v = i16("extended metric (26 values)");
        } else if (k == "widths") {
            while (AtNumber()) q.widths.push_back(u16("width"));
            // The number loop accepts an empty list, so the bare keyword has to be refused
            // separately.
            if (q.widths.empty()) Fail(kt, "widths without numbers");
        } else if (k == "kern") {
            Qfm::Kern kp;
            kp.a = u8("first character");
            kp.b = u8("second character");
            kp.amount = i16("kerning amount");
            q.kerns.push_back(kp);
        } else if (k == "default-widths") {
            Qfm::Range r;
            r.first = u16("first code");
            r.last = u16("last code");
            r.width = u16("width");
            q.defaultWidths.push_back(r);
        } else if (k == "area") {
            Qfm::Area a;
            a.first = u16("first code");
            a.last = u16("last code");
            while (AtNumber()) a.widths.push_back(u16("width"));
            q.areas.push_back(std::move(a));
        } else { // single
            Qfm::Single s;
            s.code = u16("code");
            s.width = u16("width");
            q.singles.push_back(s);
        }
    }
    Expect("end");
    Bytes out;
    std::string why;
    if (!BuildQfm(q, out, why)) Fail(at, why);
    return out;
}

// x"...", file "name", or the structured form of the field's style.
Bytes Parser::ParseBlob(Style style, size_t maxSize, int line) {
    // Peeks first, because each form consumes its own tokens and the error at the end needs the
    // token that fitted none of them. The dib and qfm forms are taken only for fields of a
    // matching style, and the message lists just the forms this field accepts.
    const Token& t = Peek();
    Bytes out;
    if (t.type == Token::Hex) {
        out = Next().hex;
    } else if (AtWord("file")) {
        Next();
        const Token& name = Next();
        if (name.type != Token::Text) Fail(name, "a file name expected");
        std::string path = name.text;
        // A relative name is taken from the folder in the options; a name starting with "/" is
        // used as it stands. Without options or a folder, the name is relative to the working
        // directory.
        if (opt_ && !opt_->folder.empty() && !path.empty() && path[0] != '/') path = opt_->folder + "/" + path;
        // Binary mode keeps the bytes exact on hosts that would otherwise translate line ends.
        std::ifstream in(path, std::ios::binary);
        if (!in) Fail(name, "cannot read " + path);
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else if (AtWord("dib") && (style == Style::BitmapFile || style == Style::IconDib)) {
        Next();
        // The style decides the layout: a bitmap file gets the file header and no mask, an icon a
        // mask and no file header.
        out = ParseDib(style == Style::BitmapFile, style == Style::IconDib);
    } else if (AtWord("qfm") && style == Style::Qfm) {
        Next();
        out = ParseQfm();
    } else {
        std::string forms = "a hex block or file \"name\"";
        if (style == Style::Qfm) forms += " or qfm ... end";
        if (style == Style::BitmapFile || style == Style::IconDib) forms += " or dib ... end";
        Fail(t, forms + " expected, found " + Describe(t));
    }
    // Applies to all forms, files from disk included. The caller passes the largest size the
    // field's length word is to hold, 65535 for Blob16.
    if (out.size() > maxSize) throw SourceError(line, "the block holds at most " + std::to_string(maxSize) + " bytes");
    return out;
}

// ---------------------------------------------------------------- files

void Parser::ParseFileDamage(FileModel& f, bool isCompanion) {
    // Used both for a damage line in a file block and for a directive. It only notes the change in
    // the FileModel and alters no other data. Directory, table and poke entries add up, while a
    // repeated info-length or truncate replaces the earlier one.
    const Token& at = Peek();
    std::string w = Word("a damage kind");
    FileDamage& d = f.damage;
    if (w == "info-length") {
        d.infoLengthDelta = Delta("info-length");
    } else if (w == "directory") {
        uint16_t cat = (uint16_t)Num(3, 23, "category");
        Expect("offset");
        d.directory.push_back({cat, (uint32_t)Num(0, 0xFFFFFFFFLL, "offset")});
    } else if (w == "table") {
        uint16_t cat = (uint16_t)Num(3, 23, "category");
        Expect("count");
        d.tableCount.push_back({cat, Delta("count")});
    } else if (w == "truncate") {
        // The sign selects the meaning, so this is not read with Delta: 100 keeps the first 100
        // bytes, -4 drops the last four.
        const Token& n = Next();
        if (n.type != Token::Number) Fail(n, "truncate: a byte count (or -N to drop the last N bytes) expected");
        d.truncate = n.number;
    } else if (w == "poke") {
        uint32_t off = (uint32_t)Num(0, 0xFFFFFF, "offset");
        const Token& h = Next();
        if (h.type != Token::Hex) Fail(h, "poke: the bytes as a hex block expected");
        d.pokes.push_back({off, h.hex});
    } else if (w == "omit") {
        // FileDamage has the flag for both files, but it is accepted for the companion only.
        if (!isCompanion) Fail(at, "only the companion file can be left out");
        d.omit = true;
    } else {
        Fail(at, "unknown file damage '" + w + "' (info-length, directory, table, truncate, poke, omit)");
    }
}

// Reads one "file main" or "file companion" block. The block has no closing word: it ends at the
// first token that is not one of its keys, and that token is left for Source.
void Parser::ParseFile() {
    const Token& at = Next(); // "file"
    std::string which = Word("main or companion");
    if (which != "main" && which != "companion") Fail(at, "file main or file companion expected");
    bool isCompanion = which == "companion";
    if (fileSeen_[isCompanion]) Fail(at, "the " + which + " file is described twice");
    // ParseRecord looks up the format of its file to decide which fields are present, so a file
    // block after a record would come too late.
    if (!p_.records.empty()) Fail(at, "the file blocks come before the records");
    fileSeen_[isCompanion] = true;
    FileModel& f = isCompanion ? p_.companion : p_.main;
    f.present = true;
    f.line = at.line;
    // A separate flag, because 0 is an accepted format and the header value cannot show whether
    // the key was given.
    bool formatSeen = false;
    std::vector<std::string> seen;
    for (;;) {
        const Token& kt = Peek();
        if (kt.type != Token::Word) break;
        const std::string k = kt.text;
        bool single = k == "base" || k == "version" || k == "reserved" || k == "format" || k == "model" ||
                      k == "companion";
        // Tested before the word is consumed, so the keyword of the next block or record is still
        // there for Source.
        if (!single && k != "info" && k != "damage") break;
        Next();
        // Only the header keys are limited to one use here. The info key repeats with different
        // item numbers and has its own test, and damage may repeat freely.
        if (single) {
            if (std::find(seen.begin(), seen.end(), k) != seen.end()) Fail(kt, "'" + k + "' given twice");
            seen.push_back(k);
        }
        if (k == "base") {
            f.header.base = HeaderText(64, false, "the base name");
        } else if (k == "version") {
            f.header.version = HeaderText(24, true, "the version text");
        } else if (k == "reserved") {
            f.header.reserved = (uint32_t)Num(0, 0xFFFFFFFFLL, "reserved word");
        } else if (k == "format") {
            f.header.format = (uint32_t)Num(0, 0xFFFFFFFFLL, "format version");
            f.header.formatLine = kt.line;
            formatSeen = true;
        } else if (k == "model") {
            f.header.model = HeaderText(64, false, "the model name");
        } else if (k == "companion") {
            f.header.companion = HeaderText(64, false, "the companion file name");
        } else if (k == "damage") {
            ParseFileDamage(f, isCompanion);
        } else { // info
            // Item 0 is computed and cannot be given, so the range is 1 to 41.
            int n = (int)Num(1, kInfoItems - 1, "printer-information item");
            InfoItem& item = f.info[n];
            if (item.line) Fail(kt, "item " + std::to_string(n) + " given twice (first at line " +
                                        std::to_string(item.line) + ")");
            item.line = kt.line;
            const InfoSpec& s = kInfoSchema[n];
            // The largest value for the element size: 255 for one byte, 65535 for two, otherwise
            // the full 32 bits. Size 0 means strings and does not use it.
            int64_t hi = s.size == 1 ? 0xFF : s.size == 2 ? 0xFFFF : 0xFFFFFFFFLL;
            std::string what = "element of item " + std::to_string(n);
            // An item of one element must have its value. For other counts the elements are read
            // until a token of another type, which may be none at all; Finish later fills up the
            // items of a fixed count.
            if (s.count == 1) {
                if (s.size) {
                    item.nums.push_back((uint32_t)Num(0, hi, what));
                } else {
                    item.strs.push_back(Stored());
                }
            } else if (s.size) {
                while (AtNumber()) item.nums.push_back((uint32_t)Num(0, hi, what));
            } else {
                while (AtStored()) item.strs.push_back(Stored());
            }
            if (item.nums.size() > 65535 || item.strs.size() > 65535) Fail(kt, "too many elements");
        }
    }
    if (!formatSeen) Fail(at, "the " + which + " file needs its format version (format 0x1000, ...)");
}

// ---------------------------------------------------------------- records

void Parser::ParseRecordDamage(Record& r, const CategorySpec& shape) {
    // Notes one damage in the record for use when the file is written; the fields themselves keep
    // their values. The shape must belong to the record's category, as it translates field names
    // into indexes. The length and count damages collect in a list, the other kinds hold the last
    // value given.
    const Token& at = Peek();
    std::string w = Word("a damage kind");
    RecordDamage& d = r.damage;
    if (w == "prefix") {
        d.prefix = (uint32_t)Num(0, 0xFFFFFFFFLL, "prefix");
    } else if (w == "cut") {
        d.cut = (uint32_t)Num(0, 0xFFFFFFFFLL, "byte count");
    } else if (w == "offset") {
        d.offsetDelta = Delta("offset");
    } else if (w == "selector") {
        d.selector = (uint8_t)Num(0, 255, "selector");
    } else if (w == "entry-id") {
        d.entryId = (uint16_t)Num(0, 65535, "entry id");
    } else if (w == "length" || w == "count") {
        const Token& ft = Peek();
        std::string key = Word("a field name");
        int idx = FieldIndex(shape, key);
        if (idx < 0) Fail(ft, "a " + std::string(shape.keyword) + " has no field '" + key + "'");
        Kind k = shape.fields[idx].kind;
        // These two tests say which words a kind has in the file. A string or blob has a length
        // only, CountedValues a count only, and lists such as IdList have both. A new Kind has to
        // be entered here before its words can be damaged.
        bool hasLength = k == Kind::Str || k == Kind::IdList || k == Kind::StrList || k == Kind::ValueList ||
                         k == Kind::Value || k == Kind::ItemList || k == Kind::CondList || k == Kind::TrayList ||
                         k == Kind::Settings || k == Kind::FaceList || k == Kind::Blob16 || k == Kind::Blob32;
        bool hasCount = k == Kind::IdList || k == Kind::StrList || k == Kind::ValueList || k == Kind::ItemList ||
                        k == Kind::CondList || k == Kind::TrayList || k == Kind::Settings ||
                        k == Kind::CountedValues || k == Kind::FaceList;
        bool count = w == "count";
        // Picks the test by the word used, so "count" on a string field is refused and not noted
        // for a word that does not exist.
        if (count ? !hasCount : !hasLength) Fail(ft, "field '" + key + "' has no " + w + " to damage");
        FieldDamage fd;
        fd.field = idx;
        fd.count = count;
        fd.delta = Delta(w);
        fd.line = at.line;
        d.fields.push_back(fd);
    } else {
        Fail(at, "unknown record damage '" + w + "' (prefix, cut, offset, selector, entry-id, length, count)");
    }
}

// Shorthand for a group's typed numbers: it derives the element type, element size, count and data
// from one list. For a signed two-byte type, the numbers 1 and -2 give size 2, count 2 and the
// bytes 01 00 FE FF. An empty list is accepted and gives count 0.
void Parser::ParseGroupElements(Record& r, std::vector<bool>& seen) {
    const Token& at = Peek();
    std::string w = Word("an element type");
    const TypeWord* tw = TypeWordOf(w);
    if (!tw || !tw->size || tw->type == 128) Fail(at, "elements are numbers: bool, short, word, long, dword, byte or int32");
    for (const char* k : {"element-type", "element-size", "count", "data"}) {
        int idx = FieldIndex(*CategoryOf(20), k);
        if (seen[idx]) Fail(at, "elements and '" + std::string(k) + "' cannot be given together");
        // Marking the four fields as seen makes the conflict work in both orders: a later count or
        // data key then fails in ParseField as given twice.
        seen[idx] = true;
    }
    Bytes data;
    size_t count = 0;
    int64_t lo = tw->isSigned ? -(int64_t(1) << (8 * tw->size - 1)) : 0;
    int64_t hi = tw->isSigned ? (int64_t(1) << (8 * tw->size - 1)) - 1 : (int64_t(1) << (8 * tw->size)) - 1;
    while (AtNumber()) {
        AppendLE(data, (uint64_t)Num(lo, hi, std::string(tw->word) + " element"), tw->size);
        ++count;
    }
    if (count > 65535) Fail(at, "a group holds at most 65535 elements");
    // These indexes are fixed numbers, while the loop above finds the same fields by key. They
    // must stay in step with the field order of category 20.
    r.fields[1].num = tw->type;
    r.fields[2].num = tw->size;
    r.fields[4].num = (uint32_t)count;
    r.fields[5].bytes = data;
    // Gives the derived fields the line of the elements list, so that a later message about one of
    // them points there.
    for (int i : {1, 2, 4, 5}) r.fields[i].line = at.line;
}

// Reads the data behind one key into the field at that index; the field's Kind selects the form
// and the member to fill. ParseRecord has only peeked at the key, so it is consumed here. A
// repeated key comes through once for each element and appends to what is there.
void Parser::ParseField(Record& r, const CategorySpec& shape, int index, std::vector<bool>& seen) {
    const FieldSpec& fs = shape.fields[index];
    const Token& kt = Next(); // the key (or, for the name, its first token)
    Field& f = r.fields[index];
    // Only keys that are not repeated are entered in seen.
    if (!fs.repeated) {
        if (seen[index]) Fail(kt, "'" + std::string(fs.key) + "' given twice");
        seen[index] = true;
    }
    f.line = kt.line;
    std::string what = fs.key;
    switch (fs.kind) {
    case Kind::U8:
        // A selection method may be a word or a number; the number form reaches methods that have
        // no word.
        if (fs.style == Style::Method && Peek().type == Token::Word) {
            const Token& m = Next();
            int v = MethodOf(m.text);
            if (v < 0) Fail(m, "unknown selection method '" + m.text + "' (check, list, single, range, input)");
            f.num = (uint32_t)v;
        } else {
            f.num = (uint32_t)Num(0, 255, what);
        }
        break;
    case Kind::U16: f.num = (uint32_t)Num(0, 65535, what); break;
    case Kind::U32: f.num = (uint32_t)Num(0, 0xFFFFFFFFLL, what); break;
    case Kind::U8Pair:
        f.a = (int32_t)Num(0, 255, what);
        f.b = (int32_t)Num(0, 255, what);
        break;
    case Kind::U16Pair:
        f.a = (int32_t)Num(0, 65535, what);
        f.b = (int32_t)Num(0, 65535, what);
        break;
    case Kind::Point:
        f.a = (int32_t)Num(-32768, 32767, what + " x");
        f.b = (int32_t)Num(-32768, 32767, what + " y");
        break;
    case Kind::ImStruct:
        f.a = (int32_t)Num(-32768, 32767, "x");
        f.b = (int32_t)Num(-32768, 32767, "y");
        f.c = (int32_t)Num(0, 65535, "image id");
        break;
    case Kind::RefCat: {
        const Token& ct = Peek();
        // The category may be a word or a number: with "paper 9", a holds the category of paper
        // and b holds 9. The word option stands for category 4, so a reference to category 3 needs
        // the number.
        if (ct.type == Token::Word) {
            Next();
            const CategorySpec* c = CategoryOfKeyword(ct.text);
            if (!c || !CategoryWord(c->category)) Fail(ct, "unknown category '" + ct.text + "'");
            f.a = c->category;
        } else {
            f.a = (int32_t)Num(0, 65535, "category");
        }
        f.b = (int32_t)Num(0, 65535, "record id");
        break;
    }
    case Kind::Str: f.bytes = Stored(); break;
    case Kind::IdList:
        while (AtNumber()) f.ids.push_back((uint16_t)Num(0, 65535, what));
        // Set even when no number follows, so an empty items list stays empty and Finish does not
        // fill it from nested items.
        if (index == FieldIndex(shape, "items")) r.explicitItems = true;
        break;
    case Kind::StrList: f.strs.push_back(Stored()); break;
    case Kind::ValueList:
    case Kind::CountedValues: f.values.push_back(ParseValue()); break;
    case Kind::Value: f.value = ParseValue(); break;
    case Kind::Item: f.item = ParseItem(); break;
    case Kind::ItemList: f.items.push_back(ParseItem()); break;
    case Kind::CondList: f.conds.push_back(ParseCond()); break;
    case Kind::TrayList: {
        Tray3 t;
        for (uint16_t& v : t) v = (uint16_t)Num(0, 65535, "tray word");
        f.trays.push_back(t);
        break;
    }
    case Kind::Settings: {
        Setting s;
        s.ddm = (uint16_t)Num(0, 65535, "DDM id");
        s.value = ParseValue();
        f.settings.push_back(s);
        break;
    }
    case Kind::FaceList:
        while (AtStored()) f.strs.push_back(Stored());
        break;
    case Kind::Blob16: f.bytes = ParseBlob(fs.style, 65535, kt.line); break;
    case Kind::Blob32: f.bytes = ParseBlob(fs.style, 0x7FFFFFFF, kt.line); break;
    case Kind::Tail: {
        const Token& h = Next();
        if (h.type != Token::Hex) Fail(h, "the elements as a hex block expected");
        // Raw bytes, which are not compared here with the record's count and element size.
        f.bytes = h.hex;
        break;
    }
    }
    // A field fills only the list of its own kind and the others stay empty, so the sum is the
    // length of that one list. Testing after each key stops a repeated key at element 65536.
    size_t n = f.ids.size() + f.strs.size() + f.values.size() + f.items.size() + f.conds.size() + f.trays.size() +
               f.settings.size();
    if (n > 65535) Fail(kt, "a list holds at most 65535 elements");
}

// Reads one record (and, for an option, the items nested under it); returns
// its index.
size_t Parser::ParseRecord(const CategorySpec& specIn, uint16_t category, Where where, bool nested) {
    // Reads the head line, then keys in any order until a token that does not belong to the
    // record, which is left for the caller. The record is stored after its own keys and before its
    // nested items, so an option comes ahead of its items in p_.records.
    const Token& head = Next(); // the keyword
    const CategorySpec* shape = &specIn;
    // Format 0 is a placeholder: the file holding the record is known only after a possible "in"
    // key, and the loop further down sets the present flags from the real format.
    Record r = NewRecord(category, 0);
    r.line = head.line;
    r.where = where;
    bool isOption = category == 3 || category == 4;
    bool isItem = category == 13 || category == 14;
    if (!isItem) {
        r.id = (uint16_t)Num(0, 65535, std::string(shape->keyword) + " id");
        if (isOption) {
            // The id decides the option category unless a category key follows: 4097 to 4358 give
            // 3 and the rest 4, so option 4100 starts as category 3 and option 9 as 4.
            r.category = OptionCategoryOf(r.id);
            shape = CategoryOf(r.category);
        }
    }
    // Both seen and r.fields are sized once, while shape may still switch between categories 3 and
    // 4. This relies on the two having the same fields in the same order.
    std::vector<bool> seen(shape->fieldCount, false);
    if (shape->named) {
        if (!AtStored()) Fail(Peek(), std::string("the ") + shape->keyword + "'s name expected after its " +
                                           (isItem ? "keyword" : "id") + ", found " + Describe(Peek()));
        r.fields[0].line = head.line;
        r.fields[0].bytes = Stored();
        seen[0] = true;
    }
    bool whereSeen = false, categorySeen = false;
    for (;;) {
        const Token& kt = Peek();
        if (kt.type != Token::Word) break;
        const std::string& k = kt.text;
        // The special words are tested before the schema, so a schema field with the key in or
        // damage could not be reached.
        if (k == "in") {
            if (whereSeen) Fail(kt, "'in' given twice");
            whereSeen = true;
            Next();
            std::string w = Word("main or companion");
            if (w != "main" && w != "companion") Fail(kt, "in main or in companion expected");
            r.where = w == "main" ? Where::Main : Where::Companion;
        } else if (k == "category" && isOption) {
            if (categorySeen) Fail(kt, "'category' given twice");
            categorySeen = true;
            Next();
            r.category = (uint16_t)Num(3, 4, "option category");
            shape = CategoryOf(r.category);
        } else if (k == "id" && isItem) {
            if (r.explicitId) Fail(kt, "'id' given twice");
            Next();
            r.id = (uint16_t)Num(0, 65535, "item id");
            // Tells Finish to keep this id and not replace it with the item's position.
            r.explicitId = true;
        } else if (k == "damage") {
            Next();
            ParseRecordDamage(r, *shape);
        } else if (k == "elements" && category == 20) {
            Next();
            ParseGroupElements(r, seen);
        } else {
            int idx = FieldIndex(*shape, k);
            // The name stands on the head line, so its key is not accepted again down here. An
            // unknown word ends the record, and Source then reports it if it is no top-level
            // keyword either.
            if (idx < 0 || (shape->named && idx == 0)) break;
            ParseField(r, *shape, idx, seen);
        }
    }
    if (r.where == Where::Companion && !p_.companion.present)
        Fail(head, "the record is in the companion, but the source has no `file companion` block");
    // Fields the record's file format does not hold.
    int64_t format = FormatOf(p_, r.where);
    // Runs after all keys because "in" may stand behind the fields it affects. For a field with
    // minimum format 0x300, a file of format 0x200 clears present, and a value given for a key
    // marked in seen is a fault.
    for (size_t i = 0; i < shape->fieldCount; ++i) {
        r.fields[i].present = shape->fields[i].minFormat == 0 || format >= shape->fields[i].minFormat;
        if (!r.fields[i].present && seen[i])
            throw SourceError(r.fields[i].line, std::string("'") + shape->fields[i].key + "' needs format " +
                                                    HexNumber(shape->fields[i].minFormat, 4) +
                                                    " or later; this file is " + HexNumber((uint64_t)format, 4));
    }
    // The index is used from here on because reading nested items pushes more records, and a
    // reference into the vector could then dangle.
    size_t index = p_.records.size();
    p_.records.push_back(std::move(r));
    nested_.emplace_back();
    if (isOption) {
        if (nested) Fail(head, "an option cannot stand inside another");
        // Items start out in the file of their option, and an "in" key of their own can move them.
        // Their category is taken after a category key may have changed that of the option.
        Where optionWhere = p_.records[index].where;
        uint16_t itemCategory = ItemCategoryOf(p_.records[index].category);
        while (AtWord("item")) {
            size_t item = ParseRecord(*CategoryOf(itemCategory), itemCategory, optionWhere, true);
            nested_[index].push_back(item);
        }
        // Both forms would fill the same items field. An explicit list without nested items is
        // fine and is kept as given.
        if (!nested_[index].empty() && p_.records[index].explicitItems)
            Fail(head, "an option takes either nested items or an items list");
    }
    return index;
}

// Completes what needs the whole source. The order matters at the end: items get their ids first,
// then the options copy those ids into their items lists.
void Parser::Finish() {
    if (!p_.main.present) throw SourceError(0, "the source has no `file main` block");
    // The companion name in the main header and the companion block must come together. An empty
    // name means there is no companion, so either one without the other is refused.
    bool named = !p_.main.header.companion.empty();
    if (named && !p_.companion.present)
        throw SourceError(p_.main.line, "the main file names a companion, but the source has no `file companion` block");
    if (!named && p_.companion.present)
        throw SourceError(p_.companion.line, "the source describes a companion that the main file does not name");
    // Items of a fixed count that the source left out hold their defaults,
    // as a decoded file does.
    for (FileModel* f : {&p_.main, &p_.companion}) {
        if (!f->present) continue;
        for (int n = 1; n < kInfoItems; ++n) {
            const InfoSpec& s = kInfoSchema[n];
            // Count 0 means the file stores the count itself, so the number of elements the source
            // gave is the right one, even if it is zero.
            if (s.count == 0) continue;
            if (s.size) f->info[n].nums.resize(s.count, 0);
            else f->info[n].strs.resize(s.count);
        }
    }
    // Option items are numbered by their position in their category.
    uint16_t position[2] = {0, 0};
    for (Record& r : p_.records)
        if (r.category == 13 || r.category == 14) {
            // Items with an explicit id use up a position too: if the second of three has id 40,
            // the ids are 1, 40 and 3. Categories 13 and 14 are counted separately.
            uint16_t pos = ++position[r.category - 13];
            if (!r.explicitId) r.id = pos;
        }
    for (size_t i = 0; i < p_.records.size(); ++i) {
        Record& r = p_.records[i];
        if ((r.category != 3 && r.category != 4) || r.explicitItems) continue;
        // Nested items are listed in source order. Loose items are in no option's nested list, so
        // they get an id but no option refers to them through this step.
        Field& items = r.fields[FieldIndex(*CategoryOf(r.category), "items")];
        for (size_t item : nested_[i]) items.ids.push_back(p_.records[item].id);
    }
}

// ---------------------------------------------------------------- top level

void Parser::Source() {
    // Dispatches on one keyword per turn, and the called method consumes all that belongs to it.
    // The loop ends only at the End token, and Finish then runs once, even for an empty source,
    // which it refuses for want of a main file.
    for (;;) {
        const Token& t = Peek();
        if (t.type == Token::End) break;
        if (t.type != Token::Word) Fail(t, "a keyword expected, found " + Describe(t));
        const std::string& w = t.text;
        if (w == "codepage") {
            Next();
            // Texts are encoded while they are read, so a later code page would leave the earlier
            // texts in another encoding.
            if (fileSeen_[0] || fileSeen_[1]) Fail(t, "the code page comes before the file blocks");
            p_.codePage = (uint32_t)Num(0, 65535, "code page");
            if (!KnownCodePage(p_.codePage)) Fail(t, "code page " + std::to_string(p_.codePage) + " is not known");
        } else if (w == "unchecked") {
            Next();
            p_.unchecked = true;
        } else if (w == "companion-tables") {
            Next();
            std::string m = Word("own or mirror");
            if (m != "own" && m != "mirror") Fail(t, "companion-tables own or companion-tables mirror expected");
            p_.companionOwnTables = m == "own";
        } else if (w == "file") {
            ParseFile();
        } else if (w == "loose-items") {
            Next();
            uint16_t cat = (uint16_t)Num(13, 14, "item category");
            // At least one item is required, so that a bare loose-items is reported here. The
            // items start in the main file, and their returned indexes are not kept because no
            // option owns them.
            if (!AtWord("item")) Fail(Peek(), "loose-items is followed by its items");
            while (AtWord("item")) ParseRecord(*CategoryOf(cat), cat, Where::Main, true);
        } else if (w == "item") {
            // Has to come before the keyword lookup, which knows item as category 14 and would
            // accept it as a free-standing record.
            Fail(t, "an item stands under its option or in a loose-items block");
        } else if (const CategorySpec* shape = CategoryOfKeyword(w)) {
            // Only the main file is tested here, as each record starts out in it; ParseRecord
            // tests for the companion once it knows the record's place.
            if (!p_.main.present) Fail(t, "the file blocks come before the records");
            ParseRecord(*shape, shape->category, Where::Main, false);
        } else {
            Fail(t, "unknown keyword '" + w + "'");
        }
    }
    Finish();
}

// Reads one instruction such as "companion truncate -4" or "item 13 2 cut 5" and adds it to the
// pair. The pair must have been through Finish, since items are found by the ids given there.
void Parser::Directive() {
    const Token& t = Peek();
    std::string w = Word("main, companion or a record");
    if (w == "main" || w == "companion") {
        FileModel& f = w == "main" ? p_.main : p_.companion;
        if (!f.present) Fail(t, "the source has no " + w + " file");
        ParseFileDamage(f, w == "companion");
    } else {
        const CategorySpec* shape = CategoryOfKeyword(w);
        if (!shape) Fail(t, "unknown file or record '" + w + "'");
        uint16_t cat = shape->category;
        // Both item categories share one word and may use the same ids, so the category number has
        // to be given.
        if (w == "item") cat = (uint16_t)Num(13, 14, "item category");
        uint16_t id = (uint16_t)Num(0, 65535, "record id");
        Record* found = nullptr;
        // The first match in record order is taken. The word option maps to category 4 but is also
        // matched against category 3, so both kinds are found by id alone.
        for (Record& r : p_.records)
            if ((r.category == cat || (w == "option" && r.category == 3)) && r.id == id) {
                found = &r;
                break;
            }
        if (!found) Fail(t, "the source has no " + w + " " + std::to_string(id));
        // Uses the category of the record found and not that of the word, so field names are
        // looked up in the right schema.
        ParseRecordDamage(*found, *CategoryOf(found->category));
    }
    if (Peek().type != Token::End) Fail(Peek(), "one directive at a time");
}

} // namespace

// Finds out by trial: the page is known if EncodeText can turn "A" into exactly the byte 'A'.
// Pages that give another byte or several are refused, and 0 to 3 are ruled out before the trial.
bool KnownCodePage(uint32_t codePage) {
    Bytes b;
    std::string why;
    return codePage != 0 && codePage != 1 && codePage != 2 && codePage != 3 && EncodeText(codePage, "A", b, why) &&
           b == Bytes{'A'};
}

// Returns the pair only when the whole source was read and completed; after a fault the caller
// gets the exception and no partial pair.
Pair ParseSource(const std::string& source, const ParseOptions& options) {
    Pair pair;
    Parser(source, pair, &options, 1).Source();
    return pair;
}

void ApplyDamage(Pair& pair, const std::string& directive) {
    try {
        Parser(directive, pair, nullptr, 0).Directive();
    } catch (const SourceError& e) {
        throw SourceError(0, "damage \"" + directive + "\": " + e.what());
    }
}

} // namespace dddt
