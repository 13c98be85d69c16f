// The canonical source text of a DDD pair.
#include "dddt_print.h"

#include "dddt_bitmap.h"
#include "dddt_qfm.h"
#include "dddt_text.h"

#include <algorithm>

namespace dddt {

namespace {

// Zero and positive values get an explicit plus, so 2 prints as +2 and 0 as +0. The damage lines
// use this for amounts that are added to a value, while absolute numbers are printed bare.
std::string Signed(int64_t v) { return (v >= 0 ? "+" : "") + std::to_string(v); }

// The separator is added only once the result holds something, so an empty list gives an empty
// string and no line starts with a stray space.
std::string Join(const std::vector<std::string>& parts) {
    std::string s;
    for (const std::string& p : parts) s += (s.empty() ? "" : " ") + p;
    return s;
}

// Reads from the last byte down, so the first byte ends up lowest. A signed value with its top bit
// set is then filled with ones above its own width: bytes FE FF give 0xFFFE and then -2. Signed
// input must be shorter than eight bytes, because a shift by 64 is undefined. Empty input gives 0.
int64_t LittleEndian(const Bytes& b, bool isSigned) {
    uint64_t v = 0;
    for (size_t i = b.size(); i-- > 0;) v = v << 8 | b[i];
    if (isSigned && !b.empty() && (b.back() & 0x80)) v |= ~uint64_t(0) << (8 * b.size());
    return (int64_t)v;
}

// Holds the pair by reference, so the pair must outlive the printer. Every block appends to the
// one output string and nothing clears it, so an instance serves a single Run.
class Printer {
public:
    Printer(const Pair& p, bool damage) : p_(p), damage_(damage) {}
    std::string Run();

private:
    void Line(int indent, const std::string& s) { out_ += std::string(indent, ' ') + s + "\n"; }

    // ---- elements
    std::string Text8(const Bytes& b) const {
        std::string utf8;
        // A zero byte or a failed decode sends the bytes to the hex form, so the exact content
        // survives even when it is not readable text.
        if (std::find(b.begin(), b.end(), 0) == b.end() && DecodeText(p_.codePage, b, utf8)) return QuoteText(utf8);
        return HexBlock(b, "");
    }
    std::string Stored(const Bytes& b, int indent) const {
        StoredForm f = ClassifyStored(b);
        std::string utf8;
        // Each readable form returns from inside the switch. A form whose text does not decode in
        // the pair's code page breaks out instead and is written as raw stored bytes at the end.
        switch (f.kind) {
        case StoredForm::Empty: return "\"\"";
        case StoredForm::Plain:
            // An empty plain text is stored bytes: "" would compile to no text.
            if (!f.text.empty() && DecodeText(p_.codePage, f.text, utf8)) return QuoteText(utf8);
            break;
        case StoredForm::Reference:
            // The reference keeps its library and string numbers next to the quoted text, so
            // library 1, string 20 starts with "res 1 20".
            if (DecodeText(p_.codePage, f.text, utf8))
                return "res " + std::to_string(f.library) + " " + std::to_string(f.stringId) + " " + QuoteText(utf8);
            break;
        case StoredForm::Raw: break;
        }
        return "stored " + HexBlock(b, std::string(indent, ' '));
    }
    std::string HeaderText(const Bytes& b, size_t size, bool full) const {
        std::string utf8;
        if (b.empty()) return "\"\"";
        // With full set the text may fill the whole field, otherwise at least one byte must stay
        // free. A 64-byte field that is not full therefore quotes up to 63 bytes, while the
        // 24-byte version field quotes all 24. Longer text goes out as hex.
        if (std::find(b.begin(), b.end(), 0) == b.end() && b.size() <= (full ? size : size - 1) &&
            DecodeText(p_.codePage, b, utf8))
            return QuoteText(utf8);
        return HexBlock(b, "  ");
    }
    // The tests run from the most specific form to the most general: nothing at all, a type
    // without data, a number, a string, then raw bytes. Declared size and actual data length are
    // compared separately because they can disagree, and the text must keep both.
    std::string ValueText(const Value& v, int indent) const {
        if (v.type == 0 && v.size == 0 && v.data.empty()) return "none";
        const TypeWord* tw = TypeWordOf(v.type);
        std::string type = tw ? tw->word : "type " + std::to_string(v.type);
        if (v.size == 0 && v.data.empty()) return type + " none";
        // Applies when the data is exactly as long as the type's natural size. If the declared
        // size differs, it goes in front: four data bytes of a four-byte type declared as 2 start
        // with "sized 2".
        if (tw && tw->size && v.data.size() == tw->size) {
            std::string sized = v.size != tw->size ? "sized " + std::to_string(v.size) + " " : "";
            int64_t n = LittleEndian(v.data, tw->isSigned);
            return sized + type + " " + (v.type == 5 ? HexNumber((uint64_t)n, 8) : std::to_string(n));
        }
        if (v.type == 6 && v.size == v.data.size()) return "string " + Stored(v.data, indent);
        // Type words that introduce a number or a string in the forms above are replaced here by
        // the numeric type code, which keeps a hex block apart from those forms. Other known words
        // stay.
        std::string raw = (tw && (tw->size || v.type == 6)) ? "type " + std::to_string(v.type) : type;
        // Without this prefix the declared size would be lost, since the hex block shows only the
        // bytes that are there.
        if (v.size != v.data.size()) raw = "sized " + std::to_string(v.size) + " " + raw;
        return raw + " " + HexBlock(v.data, std::string(indent, ' '));
    }
    // The first part is left out when zero, so ddm 9 with op 1, first 0 and an empty value of type
    // 0 prints "9 op 1 none".
    std::string ItemText(const Item& it, int indent) const {
        std::string s = std::to_string(it.ddm) + " op " + std::to_string(it.op);
        if (it.first) s += " first " + std::to_string(it.first);
        return s + " " + ValueText(it.value, indent);
    }
    std::string Number(const FieldSpec& fs, uint32_t v) const {
        // A method number without a word falls through to the plain number.
        if (fs.style == Style::Method && MethodWord((uint8_t)v)) return MethodWord((uint8_t)v);
        if (fs.style == Style::Hex) return HexNumber(v, fs.kind == Kind::U32 ? 8 : 4);
        return std::to_string(v);
    }

    // ---- blocks
    void Qfm(int indent, const std::string& key, const dddt::Qfm& q);
    void DibBlock(int indent, const std::string& key, const Dib& d);
    void Blob(int indent, const FieldSpec& fs, const Bytes& b);
    void FileBlock(const char* which, const FileModel& f);
    void Head(const Record& r, int indent, const std::string& head);
    void Fields(const Record& r, int indent, bool skipItems);
    void RecordDamageLines(const Record& r, int indent);

    const Pair& p_;
    bool damage_;
    std::string out_;
};

// Decides which fields Fields leaves out, looking only at the members that the field's kind uses.
// A present field with a default value is dropped just like an absent one. A new kind needs its
// own case here; without one it reaches the final return and is always printed when present.
bool IsDefault(const FieldSpec& fs, const Field& f) {
    switch (fs.kind) {
    case Kind::U8:
    case Kind::U16:
    case Kind::U32: return f.num == 0;
    case Kind::U8Pair:
    case Kind::U16Pair:
    case Kind::Point:
    case Kind::ImStruct:
    case Kind::RefCat: return f.a == 0 && f.b == 0 && f.c == 0;
    case Kind::Str:
    case Kind::Blob16:
    case Kind::Blob32:
    case Kind::Tail: return f.bytes.empty();
    case Kind::IdList: return f.ids.empty();
    case Kind::StrList:
    case Kind::FaceList: return f.strs.empty();
    case Kind::ValueList:
    case Kind::CountedValues: return f.values.empty();
    case Kind::Value: return f.value == Value();
    case Kind::Item: return f.item == Item();
    case Kind::ItemList: return f.items.empty();
    case Kind::CondList: return f.conds.empty();
    case Kind::TrayList: return f.trays.empty();
    case Kind::Settings: return f.settings.empty();
    }
    return false;
}

void Printer::Qfm(int indent, const std::string& key, const dddt::Qfm& q) {
    // A freshly built value supplies the defaults, and most lines below appear only where the font
    // differs from it. Whoever reads the text back must start from the same defaults. The dddt::
    // prefix is needed because the method of the same name hides the type inside this class.
    const dddt::Qfm d;
    Line(indent, key + " qfm");
    int in = indent + 2;
    if (q.resolutionV != d.resolutionV || q.resolutionH != d.resolutionH)
        Line(in, "resolution " + std::to_string(q.resolutionV) + " " + std::to_string(q.resolutionH));
    auto scalar = [&](const char* k, int64_t v, int64_t def) {
        if (v != def) Line(in, std::string(k) + " " + std::to_string(v));
    };
    scalar("ascent", q.ascent, d.ascent);
    scalar("internal-leading", q.internalLeading, d.internalLeading);
    scalar("external-leading", q.externalLeading, d.externalLeading);
    scalar("italic", q.italic, d.italic);
    scalar("underline", q.underline, d.underline);
    scalar("strikeout", q.strikeout, d.strikeout);
    scalar("weight", q.weight, d.weight);
    scalar("charset", q.charset, d.charset);
    if (q.pitchFamily != d.pitchFamily) Line(in, "pitch-family " + HexNumber(q.pitchFamily, 2));
    scalar("avg-width", q.avgWidth, d.avgWidth);
    scalar("max-width", q.maxWidth, d.maxWidth);
    // The four numbers share one line, so a change in one of them prints all four.
    if (q.first != d.first || q.last != d.last || q.defaultIndex != d.defaultIndex || q.breakIndex != d.breakIndex)
        Line(in, "chars " + HexNumber(q.first, 2) + " " + HexNumber(q.last, 2) + " " + std::to_string(q.defaultIndex) +
                     " " + std::to_string(q.breakIndex));
    if (!q.face.empty()) Line(in, "face " + Text8(q.face));
    if (!q.device.empty()) Line(in, "device " + Text8(q.device));
    if (!q.fontId.empty()) Line(in, "font-id " + Text8(q.fontId));
    if (q.extended != d.extended) {
        std::vector<std::string> parts;
        for (int16_t v : q.extended) parts.push_back(std::to_string(v));
        // The list is split after its 13th number, with the rest on a deeper indented line. The
        // iterator arithmetic relies on at least 13 entries.
        Line(in, "extended " + Join(std::vector<std::string>(parts.begin(), parts.begin() + 13)));
        Line(in + 2, Join(std::vector<std::string>(parts.begin() + 13, parts.end())));
    }
    // Writes the heading alone, then the numbers 16 to a line and two columns deeper: 40 widths
    // give lines of 16, 16 and 8. An empty list leaves just the heading.
    auto numbers = [&](const std::string& head, const std::vector<uint16_t>& v) {
        Line(in, head);
        for (size_t i = 0; i < v.size(); i += 16) {
            std::vector<std::string> parts;
            for (size_t j = i; j < v.size() && j < i + 16; ++j) parts.push_back(std::to_string(v[j]));
            Line(in + 2, Join(parts));
        }
    };
    if (!q.widths.empty()) numbers("widths", q.widths);
    for (const dddt::Qfm::Kern& k : q.kerns)
        Line(in, "kern " + HexNumber(k.a, 2) + " " + HexNumber(k.b, 2) + " " + std::to_string(k.amount));
    for (const dddt::Qfm::Range& r : q.defaultWidths)
        Line(in, "default-widths " + HexNumber(r.first, 4) + " " + HexNumber(r.last, 4) + " " + std::to_string(r.width));
    for (const dddt::Qfm::Area& a : q.areas)
        numbers("area " + HexNumber(a.first, 4) + " " + HexNumber(a.last, 4), a.widths);
    for (const dddt::Qfm::Single& s : q.singles)
        Line(in, "single " + HexNumber(s.code, 4) + " " + std::to_string(s.width));
    Line(indent, "end");
}

void Printer::DibBlock(int indent, const std::string& key, const Dib& d) {
    Line(indent, key + " dib " + std::to_string(d.width) + " " + std::to_string(d.height) + " " +
                     std::to_string(d.bitsPerPixel));
    int in = indent + 2;
    for (size_t i = 0; i < d.palette.size(); i += 8) {
        std::vector<std::string> parts;
        for (size_t j = i; j < d.palette.size() && j < i + 8; ++j) parts.push_back(HexNumber(d.palette[j], 6));
        // Colours go eight to a line and only the first line carries the keyword; later ones are
        // indented further as continuations. 16 colours take two lines, and an empty palette
        // writes none.
        Line(i == 0 ? in : in + 2, (i == 0 ? "palette " : "") + Join(parts));
    }
    Line(in, "pixels");
    for (const std::string& row : d.rows) Line(in + 2, QuoteText(row));
    // The mask is optional, so its heading appears only when there are rows to follow.
    if (!d.mask.empty()) {
        Line(in, "mask");
        for (const std::string& row : d.mask) Line(in + 2, QuoteText(row));
    }
    Line(indent, "end");
}

// The readable block is used only when the matching reader accepts the bytes. If it refuses, the
// half-filled result is dropped and the untouched bytes are written as hex, as they are for blobs
// of other styles.
void Printer::Blob(int indent, const FieldSpec& fs, const Bytes& b) {
    if (fs.style == Style::Qfm) {
        dddt::Qfm q;
        if (ReadQfm(b, q)) return Qfm(indent, fs.key, q);
    } else if (fs.style == Style::BitmapFile || fs.style == Style::IconDib) {
        Dib d;
        if (ReadDib(b, fs.style == Style::BitmapFile, fs.style == Style::IconDib, d)) return DibBlock(indent, fs.key, d);
    }
    Line(indent, std::string(fs.key) + " " + HexBlock(b, std::string(indent, ' ')));
}

// Base, version, format and model are written even when empty or zero; the other header lines and
// the info items appear only when they carry something.
void Printer::FileBlock(const char* which, const FileModel& f) {
    Line(0, std::string("file ") + which);
    const Header& h = f.header;
    Line(2, "base " + HeaderText(h.base, 64, false));
    Line(2, "version " + HeaderText(h.version, 24, true));
    if (h.reserved) Line(2, "reserved " + std::to_string(h.reserved));
    Line(2, "format " + HexNumber(h.format, 4));
    Line(2, "model " + HeaderText(h.model, 64, false));
    if (!h.companion.empty()) Line(2, "companion " + HeaderText(h.companion, 64, false));
    // Starts at 1, so info item 0 is never printed.
    for (int n = 1; n < kInfoItems; ++n) {
        const InfoSpec& s = kInfoSchema[n];
        const InfoItem& it = f.info[n];
        std::vector<std::string> parts;
        bool any = false;
        if (s.size) {
            for (uint32_t v : it.nums) {
                parts.push_back(s.hex ? HexNumber(v, 2 * s.size) : std::to_string(v));
                // An item of fixed count is left out when all its values are zero. With a schema
                // count of 0 the list length is itself information, so two zeros still print as "0
                // 0", and only an empty list is dropped. Strings follow the same rule below, with
                // empty strings in place of zeros.
                any = any || v || s.count == 0;
            }
        } else {
            for (const Bytes& str : it.strs) {
                parts.push_back(Stored(str, 2));
                any = any || !str.empty() || s.count == 0;
            }
        }
        if (any) Line(2, "info " + std::to_string(n) + " " + Join(parts));
    }
    if (!damage_) return;
    const FileDamage& d = f.damage;
    // Length and count changes are printed signed, as amounts to add. A change of zero means no
    // damage here.
    if (d.infoLengthDelta) Line(2, "damage info-length " + Signed(d.infoLengthDelta));
    for (const auto& x : d.directory)
        Line(2, "damage directory " + std::to_string(x.first) + " offset " + std::to_string(x.second));
    for (const auto& x : d.tableCount) Line(2, "damage table " + std::to_string(x.first) + " count " + Signed(x.second));
    // This tests whether a value was given, not whether it is zero, so "truncate 0" is printed.
    if (d.truncate) Line(2, "damage truncate " + std::to_string(*d.truncate));
    for (const auto& x : d.pokes) Line(2, "damage poke " + std::to_string(x.first) + " " + HexBlock(x.second, "  "));
    if (d.omit) Line(2, "damage omit");
}

// Must come last for each record, after its fields. The category has to be a known one, since its
// shape is dereferenced unchecked and supplies the field names.
void Printer::RecordDamageLines(const Record& r, int indent) {
    if (!damage_) return;
    const RecordDamage& d = r.damage;
    const CategorySpec& shape = *CategoryOf(r.category);
    // Prefix, cut, selector and entry id are printed whenever they are set, even to 0, while an
    // offset change of 0 is skipped.
    if (d.prefix) Line(indent, "damage prefix " + std::to_string(*d.prefix));
    if (d.cut) Line(indent, "damage cut " + std::to_string(*d.cut));
    if (d.offsetDelta) Line(indent, "damage offset " + Signed(d.offsetDelta));
    if (d.selector) Line(indent, "damage selector " + std::to_string(*d.selector));
    if (d.entryId) Line(indent, "damage entry-id " + std::to_string(*d.entryId));
    // The field number indexes the shape of the record's own category, so it must be below that
    // shape's field count.
    for (const FieldDamage& fd : d.fields)
        Line(indent, std::string("damage ") + (fd.count ? "count " : "length ") + shape.fields[fd.field].key + " " +
                         Signed(fd.delta));
}

void Printer::Fields(const Record& r, int indent, bool skipItems) {
    const CategorySpec& shape = *CategoryOf(r.category);
    // A grouped record of numbers reads as its elements.
    bool elements = false;
    if (r.category == 20) {
        const TypeWord* tw = TypeWordOf((uint8_t)r.fields[1].num);
        // The short form is used only if the omitted fields can be worked out again: field 2 must
        // equal the type's size, and field 4 times that size must equal the data length. The
        // 64-bit product matters, because a count of 0x80000001 with size 2 would wrap to 2 in 32
        // bits and wrongly match two bytes.
        elements = tw && tw->size && tw->type != 128 && r.fields[2].num == tw->size && r.fields[4].num > 0 &&
                   (uint64_t)r.fields[4].num * tw->size == r.fields[5].bytes.size();
        if (elements) {
            // Fields 0 and 3 do not follow from the elements, so they get their own lines when not
            // zero.
            if (r.fields[0].num) Line(indent, "spare " + std::to_string(r.fields[0].num));
            if (r.fields[3].num) Line(indent, "ignored " + std::to_string(r.fields[3].num));
            std::vector<std::string> parts{std::string("elements ") + tw->word};
            // The length check above guarantees whole elements, so the slice cannot run past the
            // end. Bytes 01 00 02 00 FF FF of a signed two-byte type print as 1 2 -1.
            for (size_t i = 0; i < r.fields[5].bytes.size(); i += tw->size) {
                Bytes one(r.fields[5].bytes.begin() + i, r.fields[5].bytes.begin() + i + tw->size);
                parts.push_back(std::to_string(LittleEndian(one, tw->isSigned)));
            }
            Line(indent, Join(parts));
            // Leaves before the general loop, which would print the same fields again, so the
            // damage lines have to be written here.
            return RecordDamageLines(r, indent);
        }
    }
    // For a named category field 0 is the name, which Head has already put on the heading line.
    for (size_t i = shape.named ? 1 : 0; i < shape.fieldCount; ++i) {
        const FieldSpec& fs = shape.fields[i];
        const Field& f = r.fields[i];
        if (!f.present || IsDefault(fs, f)) continue;
        // When the items are nested below the option, they stand for this list themselves, so the
        // numbers are not repeated.
        if (skipItems && fs.kind == Kind::IdList && fs.ref == Ref::ItemIds) continue;
        std::string key = fs.key;
        switch (fs.kind) {
        case Kind::U8:
        case Kind::U16:
        case Kind::U32: Line(indent, key + " " + Number(fs, f.num)); break;
        case Kind::U8Pair:
        case Kind::U16Pair:
        case Kind::Point: Line(indent, key + " " + std::to_string(f.a) + " " + std::to_string(f.b)); break;
        case Kind::ImStruct:
            Line(indent, key + " " + std::to_string(f.a) + " " + std::to_string(f.b) + " " + std::to_string(f.c));
            break;
        case Kind::RefCat: {
            // A category without a word is written as its number.
            const char* w = CategoryWord((uint16_t)f.a);
            Line(indent, key + " " + (w ? std::string(w) : std::to_string(f.a)) + " " + std::to_string(f.b));
            break;
        }
        case Kind::Str: Line(indent, key + " " + Stored(f.bytes, indent)); break;
        case Kind::IdList: {
            std::vector<std::string> parts{key};
            for (uint16_t v : f.ids) parts.push_back(std::to_string(v));
            Line(indent, Join(parts));
            break;
        }
        case Kind::StrList:
            // Each string gets a line with the key repeated, unlike a face list, which puts all
            // its strings on one line.
            for (const Bytes& s : f.strs) Line(indent, key + " " + Stored(s, indent));
            break;
        case Kind::FaceList: {
            std::vector<std::string> parts{key};
            for (const Bytes& s : f.strs) parts.push_back(Stored(s, indent));
            Line(indent, Join(parts));
            break;
        }
        case Kind::ValueList:
        case Kind::CountedValues:
            for (const Value& v : f.values) Line(indent, key + " " + ValueText(v, indent));
            break;
        case Kind::Value: Line(indent, key + " " + ValueText(f.value, indent)); break;
        case Kind::Item: Line(indent, key + " " + ItemText(f.item, indent)); break;
        case Kind::ItemList:
            for (const Item& it : f.items) Line(indent, key + " " + ItemText(it, indent));
            break;
        case Kind::CondList:
            for (const Cond& c : f.conds) {
                const char* w = ConnectorWord(c.conn);
                // The connector comes after the item it belongs to; one without a word prints as
                // "conn" and its number.
                Line(indent, key + " " + ItemText(c.item, indent) + " " +
                                 (w ? std::string(w) : "conn " + std::to_string(c.conn)));
            }
            break;
        case Kind::TrayList:
            for (const Tray3& t : f.trays)
                Line(indent, key + " " + std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]));
            break;
        case Kind::Settings:
            for (const Setting& s : f.settings)
                Line(indent, key + " " + std::to_string(s.ddm) + " " + ValueText(s.value, indent));
            break;
        case Kind::Blob16:
        case Kind::Blob32: Blob(indent, fs, f.bytes); break;
        case Kind::Tail: Line(indent, key + " " + HexBlock(f.bytes, std::string(indent, ' '))); break;
        }
    }
    RecordDamageLines(r, indent);
}

void Printer::Head(const Record& r, int indent, const std::string& head) {
    const CategorySpec& shape = *CategoryOf(r.category);
    std::string line = head;
    if (shape.named) line += " " + Stored(r.fields[0].bytes, indent);
    // A compact category has all its fields on the heading line, each as key and two numbers. Run
    // therefore does not call Fields for these records.
    if (shape.compact) {
        for (size_t i = 0; i < shape.fieldCount; ++i)
            line += std::string(" ") + shape.fields[i].key + " " + std::to_string(r.fields[i].a) + " " +
                    std::to_string(r.fields[i].b);
    }
    Line(indent, line);
}

// The order is preamble, file blocks, options with their items, leftover items, then the remaining
// categories in number order. Within a category, records keep their table order.
std::string Printer::Run() {
    bool preamble = false;
    // The comma joins both actions under the one if, so the flag is set only when a line was
    // written. Code page 1252 is the silent default.
    if (p_.codePage != 1252) Line(0, "codepage " + std::to_string(p_.codePage)), preamble = true;
    if (p_.unchecked) Line(0, "unchecked"), preamble = true;
    if (p_.companion.present && p_.companionOwnTables) Line(0, "companion-tables own"), preamble = true;
    if (preamble) Line(0, "");
    FileBlock("main", p_.main);
    if (p_.companion.present) {
        Line(0, "");
        FileBlock("companion", p_.companion);
    }

    // Items by category, in table order.
    std::vector<size_t> items[2];
    // Slot 0 collects the items of category 13 and slot 1 those of category 14, as indexes into
    // the record table.
    for (size_t i = 0; i < p_.records.size(); ++i)
        if (p_.records[i].category == 13 || p_.records[i].category == 14)
            items[p_.records[i].category - 13].push_back(i);
    // The next item of each category not yet printed. It only moves forward, so each item is
    // written once, either under an option or as a loose one.
    size_t cursor[2] = {0, 0};

    // Position is the item's one-based place within its category. The id line appears only when
    // the id differs from it: a third item with id 3 has none, one with id 7 gets "id 7". In the
    // same way, the file is named only when it differs from the parent's.
    auto item = [&](size_t index, size_t position, Where parent) {
        const Record& it = p_.records[index];
        Head(it, 2, "item");
        if (it.where != parent) Line(4, std::string("in ") + (it.where == Where::Main ? "main" : "companion"));
        if (it.id != position) Line(4, "id " + std::to_string(it.id));
        Fields(it, 4, false);
    };

    // Options, each with the items its list names when they are the next
    // ones of their category in table order; other lists stay numbers.
    for (uint16_t cat : {3, 4}) {
        // Option category 3 draws on items of category 13, and 4 on those of 14.
        int k = cat - 3;
        for (size_t i = 0; i < p_.records.size(); ++i) {
            const Record& r = p_.records[i];
            if (r.category != cat) continue;
            const std::vector<uint16_t>& list = r.fields[FieldIndex(*CategoryOf(cat), "items")].ids;
            // Nesting needs a list that is not empty, enough items left and the same ids in the
            // same order. With ids 1, 2, 3, 4 and two already used, the list 3, 4 nests but 4, 3
            // stays as numbers. A refused list does not move the cursor, so the next option is
            // tried against the same items.
            bool nest = !list.empty() && cursor[k] + list.size() <= items[k].size();
            for (size_t j = 0; nest && j < list.size(); ++j)
                nest = p_.records[items[k][cursor[k] + j]].id == list[j];
            Line(0, "");
            Head(r, 0, "option " + std::to_string(r.id));
            if (r.where == Where::Companion) Line(2, "in companion");
            // The category is written only when it is not the one that the option's id implies.
            if (OptionCategoryOf(r.id) != cat) Line(2, "category " + std::to_string(cat));
            // Passing nest on drops the list of numbers exactly when the items themselves follow.
            Fields(r, 2, nest);
            if (nest) {
                for (size_t j = 0; j < list.size(); ++j, ++cursor[k])
                    item(items[k][cursor[k]], cursor[k] + 1, r.where);
            }
        }
    }
    for (int k = 0; k < 2; ++k) {
        if (cursor[k] >= items[k].size()) continue;
        Line(0, "");
        // Items that no option took are grouped under their category number. They count as
        // belonging to the main file, so only those of the companion get an "in" line.
        Line(0, "loose-items " + std::to_string(13 + k));
        for (; cursor[k] < items[k].size(); ++cursor[k]) item(items[k][cursor[k]], cursor[k] + 1, Where::Main);
    }
    for (uint16_t cat = 5; cat <= 23; ++cat) {
        // Both item categories have been printed in full by now, nested or loose.
        if (cat == 13 || cat == 14) continue;
        for (const Record& r : p_.records) {
            if (r.category != cat) continue;
            Line(0, "");
            Head(r, 0, std::string(CategoryOf(cat)->keyword) + " " + std::to_string(r.id));
            if (r.where == Where::Companion) Line(2, "in companion");
            // Head has already written the fields of a compact record, so only its damage lines
            // remain.
            if (!CategoryOf(cat)->compact) Fields(r, 2, false);
            else RecordDamageLines(r, 2);
        }
    }
    return out_;
}

} // namespace

// Builds a new printer for each call, so no output carries over. Without withDamage the text
// describes the pair as if no damage had been set.
std::string PrintPair(const Pair& pair, bool withDamage) { return Printer(pair, withDamage).Run(); }

} // namespace dddt
