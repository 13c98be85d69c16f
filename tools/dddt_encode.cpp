// The DDD encoder.
#include "dddt_encode.h"

#include "dddt_bytes.h"

#include <algorithm>

namespace dddt {

namespace {

// Builds the bytes of both files in memory, in two passes. The first writes headers, printer
// information and record bodies and leaves zeroed room for directory and tables; the second fills
// that room, since the main file's tables also hold offsets into the companion and both files must
// be laid out by then. RecordWriter makes the bodies beforehand, with the damage asked for inside
// a record already in them. Overwritten bytes and the cut of a whole file come after its tables.
constexpr uint32_t kDirectorySize = 4 + 2 + 21 * 7;

// A growing buffer. The Set methods overwrite bytes already there, for lengths known only
// afterwards; they need the dddt:: because the members hide the free functions of the same name.
struct Out {
    Bytes b;
    void U8(uint32_t v) { b.push_back((uint8_t)v); }
    void U16(uint32_t v) { Append16(b, v); }
    void U32(uint32_t v) { Append32(b, v); }
    void Raw(const Bytes& x) { b.insert(b.end(), x.begin(), x.end()); }
    // Pads with zeros, 59 of them for 5 bytes in a field of 64. x must not be longer than size, as
    // the subtraction is unsigned.
    void Fixed(const Bytes& x, size_t size) {
        Raw(x);
        b.resize(b.size() + (size - x.size()), 0);
    }
    void Set16(size_t at, uint32_t v) { dddt::Set16(b, at, v); }
    void Set32(size_t at, uint32_t v) { dddt::Set32(b, at, v); }
};

// The damage one field asks for.
struct Damage {
    int64_t length = 0;
    int64_t count = 0;
};

// The sum is signed so that a delta can lead below zero, and the mask wraps it to the field's
// width: 3 with delta -4 and mask 0xFFFF is stored as 65535.
uint32_t Adjust(uint64_t v, int64_t delta, uint32_t mask) { return (uint32_t)((int64_t)v + delta) & mask; }

// sizeDelta alters the size word alone; the data is written in full, so the two can be made to
// disagree.
void PutValue(Out& o, const Value& v, int64_t sizeDelta = 0) {
    o.U8(v.type);
    o.U16(Adjust(v.size, sizeDelta, 0xFFFF));
    o.Raw(v.data);
}

void PutItem(Out& o, const Item& it) {
    o.U16(it.first);
    o.U8(it.op);
    o.U16(it.ddm);
    PutValue(o, it.value);
}

class RecordWriter {
public:
    RecordWriter(const Record& r, int line) : r_(r), line_(line) {}

    Bytes Body() {
        const CategorySpec& shape = *CategoryOf(r_.category);
        Out o;
        o.U32(0); // the prefix, set below
        o.U16(r_.id);
        for (size_t i = 0; i < shape.fieldCount; ++i) {
            const Field& f = r_.fields[i];
            if (!f.present) continue;
            Damage d;
            // Several damages to one field add up; fd.count tells whether its count or its length
            // is meant.
            for (const FieldDamage& fd : r_.damage.fields)
                if (fd.field == (int)i) (fd.count ? d.count : d.length) += fd.delta;
            PutField(o, shape.fields[i], f, d);
        }
        o.Set32(0, r_.damage.prefix ? *r_.damage.prefix : (uint32_t)(o.b.size() - 4));
        // The cut comes after the prefix is set, so the prefix still gives the full length: 20
        // bytes cut to 10 keep a prefix of 16. A cut beyond the end changes nothing.
        if (r_.damage.cut && *r_.damage.cut < o.b.size()) o.b.resize(*r_.damage.cut);
        return o.b;
    }

private:
    // Tests the true size, before damage, so a text too long for its u16 length is an error.
    void Check(size_t n, size_t max, const FieldSpec& fs) {
        if (n > max)
            throw SourceError(line_, std::string("'") + fs.key + "' is " + std::to_string(n) + " bytes; it holds " +
                                         std::to_string(max));
    }

    // A list: u32 byte length of the count and elements, u16 count, elements.
    template <class F>
    void List(Out& o, size_t count, const Damage& d, F elements) {
        // An index and not a pointer, as the buffer may move while elements() appends. The length
        // filled in afterwards covers the count word: two ids give 2 + 4 = 6.
        size_t at = o.b.size();
        o.U32(0);
        o.U16(Adjust(count, d.count, 0xFFFF));
        elements();
        o.Set32(at, Adjust(o.b.size() - at - 4, d.length, 0xFFFFFFFF));
    }

    // The counterpart of the decoder's ReadField: a change of layout in one must be made in the
    // other.
    void PutField(Out& o, const FieldSpec& fs, const Field& f, const Damage& d) {
        switch (fs.kind) {
        case Kind::U8: o.U8(f.num); break;
        case Kind::U16: o.U16(f.num); break;
        case Kind::U32: o.U32(f.num); break;
        case Kind::U8Pair:
            o.U8(f.a);
            o.U8(f.b);
            break;
        case Kind::U16Pair:
        case Kind::Point:
        case Kind::RefCat:
            o.U16((uint32_t)f.a);
            o.U16((uint32_t)f.b);
            break;
        case Kind::ImStruct:
            o.U16((uint32_t)f.a);
            o.U16((uint32_t)f.b);
            o.U16((uint32_t)f.c);
            break;
        case Kind::Str:
            Check(f.bytes.size(), 0xFFFF, fs);
            o.U16(Adjust(f.bytes.size(), d.length, 0xFFFF));
            o.Raw(f.bytes);
            break;
        case Kind::IdList:
            List(o, f.ids.size(), d, [&] {
                for (uint16_t id : f.ids) o.U16(id);
            });
            break;
        case Kind::StrList:
            List(o, f.strs.size(), d, [&] {
                for (const Bytes& s : f.strs) {
                    Check(s.size(), 0xFFFF, fs);
                    // Length damage on this field lands on the list's length word, not on those of
                    // its texts.
                    o.U16((uint32_t)s.size());
                    o.Raw(s);
                }
            });
            break;
        case Kind::ValueList:
            List(o, f.values.size(), d, [&] {
                for (const Value& v : f.values) PutValue(o, v);
            });
            break;
        case Kind::CountedValues:
            o.U16(Adjust(f.values.size(), d.count, 0xFFFF));
            for (const Value& v : f.values) PutValue(o, v);
            break;
        // There is no list around a single value, so length damage goes to its size word.
        case Kind::Value: PutValue(o, f.value, d.length); break;
        case Kind::Item: PutItem(o, f.item); break;
        case Kind::ItemList:
            List(o, f.items.size(), d, [&] {
                for (const Item& it : f.items) PutItem(o, it);
            });
            break;
        case Kind::CondList:
            List(o, f.conds.size(), d, [&] {
                for (const Cond& c : f.conds) {
                    PutItem(o, c.item);
                    o.U8(c.conn);
                }
            });
            break;
        case Kind::TrayList:
            List(o, f.trays.size(), d, [&] {
                for (const Tray3& t : f.trays)
                    for (uint16_t w : t) o.U16(w);
            });
            break;
        case Kind::Settings:
            List(o, f.settings.size(), d, [&] {
                for (const Setting& s : f.settings) {
                    o.U16(s.ddm);
                    PutValue(o, s.value);
                }
            });
            break;
        case Kind::FaceList:
            o.U16(Adjust(f.strs.size(), d.count, 0xFFFF));
            for (size_t i = 0; i < f.strs.size(); ++i) {
                Check(f.strs[i].size(), 0xFFFF, fs);
                // Length damage touches the first text only; the other lengths stay true.
                o.U16(Adjust(f.strs[i].size(), i == 0 ? d.length : 0, 0xFFFF));
            }
            for (const Bytes& s : f.strs) o.Raw(s);
            break;
        case Kind::Blob16:
            Check(f.bytes.size(), 0xFFFF, fs);
            o.U16(Adjust(f.bytes.size(), d.length, 0xFFFF));
            o.Raw(f.bytes);
            break;
        case Kind::Blob32:
            o.U32(Adjust(f.bytes.size(), d.length, 0xFFFFFFFF));
            o.Raw(f.bytes);
            break;
        // No length is written, since the decoder works it out from two earlier fields.
        case Kind::Tail: o.Raw(f.bytes); break;
        }
    }

    const Record& r_;
    int line_;
};

// Header, printer information and the directory's fixed part of one file.
void PutHeader(Out& o, const Header& h) {
    o.Fixed(h.base, 64);
    o.Fixed(h.version, 24);
    o.U32(h.reserved);
    // The format version alone is stored most significant byte first.
    o.U8(h.format >> 24);
    o.U8(h.format >> 16);
    o.U8(h.format >> 8);
    o.U8(h.format);
    o.Fixed(h.model, 64);
    o.Fixed(h.companion, 64);
}

// Returns the true length, while the word in the file takes the damage.
uint32_t PutInfo(Out& o, const FileModel& f, int line) {
    size_t at = o.b.size();
    o.U32(0);
    for (int n = 1; n < kInfoItems; ++n) {
        const InfoSpec& s = kInfoSchema[n];
        const InfoItem& item = f.info[n];
        size_t count = s.size ? item.nums.size() : item.strs.size();
        // The number of elements varies here, so it is written in front; the decoder reads it
        // under the same test.
        if (s.count == 0) {
            o.U16((uint32_t)count);
        } else if (count != s.count) {
            // An item the source did not give: its default elements.
            count = s.count;
        }
        // For a fixed item the schema's number decides: with 4 expected and 1 given, three
        // elements of 0 or empty text follow, and surplus ones are left out.
        for (size_t e = 0; e < count; ++e) {
            if (s.size) {
                uint32_t v = e < item.nums.size() ? item.nums[e] : 0;
                if (s.size == 1) o.U8(v);
                else if (s.size == 2) o.U16(v);
                else o.U32(v);
            } else {
                static const Bytes kNone;
                const Bytes& str = e < item.strs.size() ? item.strs[e] : kNone;
                if (str.size() > 0xFFFF) throw SourceError(item.line ? item.line : line, "a text holds at most 65535 bytes");
                o.U16((uint32_t)str.size());
                o.Raw(str);
            }
        }
    }
    uint32_t length = (uint32_t)(o.b.size() - at - 4);
    o.Set32(at, Adjust(length, f.damage.infoLengthDelta, 0xFFFFFFFF));
    return length;
}

struct Entry {
    uint8_t selector;
    uint16_t id;
    uint32_t offset;
};

} // namespace

// All records are encoded first, so a field that does not fit throws before either file is begun.
// places keeps the order of pair.records, whatever order the bodies take in the files.
Encoded Encode(const Pair& pair) {
    Encoded e;
    std::vector<Bytes> bodies;
    bodies.reserve(pair.records.size());
    for (const Record& r : pair.records) bodies.push_back(RecordWriter(r, r.line).Body());
    e.places.resize(pair.records.size());

    const FileModel* files[2] = {&pair.main, &pair.companion};
    FileImage* images[2] = {&e.main, &e.companion};
    Out outs[2];

    // Header, information block and the space for directory and tables, then
    // the bodies of the records each file holds.
    for (int w = 0; w < 2; ++w) {
        const FileModel& f = *files[w];
        if (!f.present) continue;
        Out& o = outs[w];
        FileImage& img = *images[w];
        PutHeader(o, f.header);
        img.infoLength = PutInfo(o, f, f.line);
        img.directory = (uint32_t)o.b.size();
        o.b.resize(o.b.size() + kDirectorySize, 0);
        // Tables: their sizes are known once the entries are counted.
        for (uint16_t cat : kDirectoryOrder) {
            size_t n = 0;
            // This test must pick the same records as the loop that fills the table further down,
            // or the table would not match its room and could run into what follows.
            for (const Record& r : pair.records)
                if (r.category == cat && (w == 0 || !pair.companionOwnTables || r.where == Where::Companion)) ++n;
            img.table[cat] = (uint32_t)o.b.size();
            // 4 bytes of length, 2 of count and 7 per entry: three entries take 27.
            o.b.resize(o.b.size() + 6 + 7 * n, 0);
        }
        for (uint16_t cat : kDirectoryOrder)
            for (size_t i = 0; i < pair.records.size(); ++i) {
                const Record& r = pair.records[i];
                // Relies on Where::Main being 0 and Where::Companion 1, the indexes of files and
                // outs.
                if (r.category != cat || (int)r.where != w) continue;
                e.places[i] = {i, (uint32_t)o.b.size(), (uint32_t)bodies[i].size()};
                o.Raw(bodies[i]);
            }
    }

    // Directory and tables.
    for (int w = 0; w < 2; ++w) {
        const FileModel& f = *files[w];
        if (!f.present) continue;
        Out& o = outs[w];
        FileImage& img = *images[w];
        size_t d = img.directory;
        o.Set32(d, kDirectorySize - 4);
        o.Set16(d + 4, 21);
        for (int k = 0; k < 21; ++k) {
            uint16_t cat = kDirectoryOrder[k];
            size_t at = d + 6 + 7 * k;
            uint32_t offset = img.table[cat];
            // A given offset replaces the true one, and the last one for a category wins.
            for (const auto& dd : f.damage.directory)
                if (dd.first == cat) offset = dd.second;
            o.b[at] = 2;
            o.Set16(at + 1, cat);
            o.Set32(at + 3, offset);
        }
        for (uint16_t cat : kDirectoryOrder) {
            std::vector<Entry> entries;
            for (size_t i = 0; i < pair.records.size(); ++i) {
                const Record& r = pair.records[i];
                if (r.category != cat) continue;
                if (w == 1 && pair.companionOwnTables && r.where != Where::Companion) continue;
                Entry en;
                en.selector = r.where == Where::Main ? 2 : 1;
                // A selector override goes into the main file's table only; the id and offset
                // damage below reaches the companion's table too.
                if (w == 0 && r.damage.selector) en.selector = *r.damage.selector;
                en.id = r.damage.entryId ? *r.damage.entryId : r.id;
                en.offset = Adjust(e.places[i].offset, r.damage.offsetDelta, 0xFFFFFFFF);
                entries.push_back(en);
            }
            size_t at = img.table[cat];
            int64_t countDelta = 0;
            for (const auto& tc : f.damage.tableCount)
                if (tc.first == cat) countDelta += tc.second;
            // Length and room follow the true number of entries and only the count takes the
            // damage: three entries give 23, and with a delta of 1 the count says 4.
            o.Set32(at, (uint32_t)(2 + 7 * entries.size()));
            o.Set16(at + 4, Adjust(entries.size(), countDelta, 0xFFFF));
            for (size_t n = 0; n < entries.size(); ++n) {
                size_t p = at + 6 + 7 * n;
                o.b[p] = entries[n].selector;
                o.Set16(p + 1, entries[n].id);
                o.Set32(p + 3, entries[n].offset);
            }
        }
        // File damage: bytes written over, then the cut.
        for (const auto& poke : f.damage.pokes) {
            // Bytes placed past the end make the file grow, with zeros in the gap: 2 bytes at 110
            // in a 100-byte file give 112.
            if (poke.first + poke.second.size() > o.b.size()) o.b.resize(poke.first + poke.second.size(), 0);
            std::copy(poke.second.begin(), poke.second.end(), o.b.begin() + poke.first);
        }
        if (f.damage.truncate) {
            int64_t t = *f.damage.truncate;
            // A negative number counts from the end: of 100 bytes, -10 keeps 90 and -200 keeps
            // none. A limit beyond the size changes nothing.
            size_t keep = t >= 0 ? (size_t)t : (size_t)std::max<int64_t>(0, (int64_t)o.b.size() + t);
            if (keep < o.b.size()) o.b.resize(keep);
        }
        img.bytes = std::move(o.b);
        // An omitted file still gets its bytes; write alone tells the caller to leave it out.
        img.write = !f.damage.omit;
    }
    return e;
}

} // namespace dddt
