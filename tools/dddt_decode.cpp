// The dumper's reader of DDD files.
#include "dddt_decode.h"

#include "dddt_bytes.h"
#include "dddt_check.h"

#include <algorithm>
#include <map>

namespace dddt {

namespace {

// Turns the bytes of a main file and its companion into the model plus a list of diagnostics.
// Variable-length parts are read through a cursor that throws at the end of the bytes; the throw
// is caught around the information block, around each table and around each record, so decoding
// goes on after a damaged piece. The main file comes first, because its header names the companion
// and its tables alone locate the records of both files. Overlaps, the companion's tables and the
// finished pair are then checked on what was collected.
constexpr size_t kHeaderSize = 224;

// A read that would pass the end of the file.
struct Overrun {
    size_t at;
    std::string what;
};

// A cursor over borrowed bytes, which must outlive it. The readers call Need before they touch a
// byte, so a throw leaves pos_ where the failed read began.
class In {
public:
    In(const Bytes& b, size_t pos) : b_(b), pos_(pos) {}
    size_t Pos() const { return pos_; }
    void Need(size_t n, const std::string& what) const {
        // The position is tested first because the subtraction is unsigned: with 10 bytes and pos_
        // at 12, 10 - 12 would wrap to a huge number and let the read through.
        if (pos_ > b_.size() || n > b_.size() - pos_) throw Overrun{pos_, what};
    }
    uint32_t U8(const std::string& what) {
        Need(1, what);
        return b_[pos_++];
    }
    uint32_t U16(const std::string& what) {
        Need(2, what);
        uint32_t v = Get16(b_, pos_);
        pos_ += 2;
        return v;
    }
    uint32_t U32(const std::string& what) {
        Need(4, what);
        uint32_t v = Get32(b_, pos_);
        pos_ += 4;
        return v;
    }
    Bytes Raw(size_t n, const std::string& what) {
        Need(n, what);
        Bytes out(b_.begin() + pos_, b_.begin() + pos_ + n);
        pos_ += n;
        return out;
    }

private:
    const Bytes& b_;
    size_t pos_;
};

// Only trailing zeros go: 'A', 0, 'B', 0, 0 becomes three bytes. The range must lie within b; the
// callers make sure of that by testing for the 224-byte header first.
Bytes Trimmed(const Bytes& b, size_t at, size_t n) {
    Bytes out(b.begin() + at, b.begin() + at + n);
    while (!out.empty() && out.back() == 0) out.pop_back();
    return out;
}

struct Entry {
    uint8_t selector;
    uint16_t id;
    uint32_t offset;
    bool operator==(const Entry& o) const { return selector == o.selector && id == o.id && offset == o.offset; }
};

// What one file's tables yield, kept for Records and CompanionTables. entries is indexed by the
// category number itself, so the numbers in kDirectoryOrder must stay below 24.
struct View {
    const Bytes* bytes = nullptr;
    bool tables = false;             // header, information and directory could be read
    int64_t format = 0;
    std::vector<Entry> entries[24];
};

class Decoder {
public:
    // The order matters: ReadFile fills the views that Records follows, ReadRecord collects the
    // spans that Overlaps sorts, and CheckPair looks at the finished pair. Only a main file
    // shorter than its header ends the run early. A Decoder serves one run, since out_ is moved
    // away and views and spans are not reset.
    Decoded Run(const Bytes& main, const Bytes* companion) {
        const char* mainName = "main";
        if (!ReadFile(0, main)) return std::move(out_);
        bool named = !out_.pair.main.header.companion.empty();
        companionNamed_ = named;
        if (named && !companion) Diag(mainName, "the companion file it names cannot be read");
        // The result can be ignored: a companion shorter than its header leaves views_[1].tables
        // false, which the later steps test.
        if (named && companion) ReadFile(1, *companion);
        Records();
        Overlaps();
        // An unreadable table was emptied, so comparing it would report a difference that merely
        // follows from the damage.
        if (tablesSound_) CompanionTables();
        std::vector<Problem> problems = CheckPair(out_.pair);
        for (const Problem& p : problems) {
            // kNoRecord must be ruled out before the index is used; a problem tied to no record is
            // filed under the main file.
            bool inCompanion = p.record != kNoRecord && out_.pair.records[p.record].where == Where::Companion;
            Diag(inCompanion ? "companion" : "main", p.message);
        }
        // What the compiler's checks refuse can only be compiled again unchecked.
        if (!problems.empty()) out_.pair.unchecked = true;
        return std::move(out_);
    }

private:
    void Diag(const std::string& file, const std::string& message) { out_.diagnostics.push_back({file, message}); }

    bool ReadFile(int w, const Bytes& b);
    void Records();
    bool ReadRecord(int w, uint16_t category, const Entry& entry, size_t position, Record& r);
    void ReadField(In& in, const FieldSpec& fs, Field& f, const Record& r, std::vector<std::string>& notes);
    void CompanionTables();
    void Overlaps();

    Decoded out_;
    View views_[2];
    bool companionNamed_ = false;
    bool tablesSound_ = true; // every table of both files could be read
    // The bytes each decoded record took: file, first byte, end, name.
    struct Span {
        int file;
        size_t begin, end;
        std::string name;
    };
    std::vector<Span> spans_;
};

const char* FileName(int w) { return w == 0 ? "main" : "companion"; }

// Returns false only when the header does not fit. With a directory out of range it returns true,
// as the header stays usable, but leaves v.tables false.
bool Decoder::ReadFile(int w, const Bytes& b) {
    FileModel& f = w == 0 ? out_.pair.main : out_.pair.companion;
    View& v = views_[w];
    v.bytes = &b;
    if (b.size() < kHeaderSize) {
        Diag(FileName(w), "the file is " + std::to_string(b.size()) + " bytes, shorter than its 224-byte header");
        return false;
    }
    f.present = true;
    Header& h = f.header;
    h.base = Trimmed(b, 0, 64);
    h.version = Trimmed(b, 64, 24);
    h.reserved = Get32(b, 88);
    // The most significant byte comes first, so 00 00 01 02 gives 258. The cast keeps the shift by
    // 24 out of an int's sign bit.
    h.format = (uint32_t)b[92] << 24 | b[93] << 16 | b[94] << 8 | b[95];
    h.model = Trimmed(b, 96, 64);
    h.companion = Trimmed(b, 160, 64);
    v.format = EffectiveFormat(h.format);

    // Printer information: item 0 is its length; the directory follows it.
    In in(b, kHeaderSize);
    uint32_t length = 0;
    int item = 1;
    try {
        length = in.U32("the printer-information length");
        for (; item < kInfoItems; ++item) {
            const InfoSpec& s = kInfoSchema[item];
            std::string what = "printer-information item " + std::to_string(item);
            // A schema count of 0 means that the file states the number of elements itself in a
            // u16; otherwise the number is fixed and not stored.
            uint32_t count = s.count ? s.count : in.U16(what);
            InfoItem& it = f.info[item];
            for (uint32_t e = 0; e < count; ++e) {
                if (s.size == 0) it.strs.push_back(in.Raw(in.U16(what), what));
                else if (s.size == 1) it.nums.push_back(in.U8(what));
                else if (s.size == 2) it.nums.push_back(in.U16(what));
                else it.nums.push_back(in.U32(what));
            }
        }
        uint32_t walked = (uint32_t)(in.Pos() - kHeaderSize - 4);
        if (walked != length)
            Diag(FileName(w), "item 0 says the printer information is " + std::to_string(length) +
                                  " bytes; its items take " + std::to_string(walked));
    } catch (const Overrun& o) {
        Diag(FileName(w), o.what + " runs past the end of the file (at " + std::to_string(o.at) + ")");
        // The item that broke off may hold some elements already, so it is emptied along with
        // those after it.
        for (; item < kInfoItems; ++item) f.info[item] = InfoItem();
    }
    // Items 1-41 hold what the walk found; items it could not reach stay
    // empty, and the directory is looked for where item 0 says.
    for (int n = 1; n < kInfoItems; ++n) {
        const InfoSpec& s = kInfoSchema[n];
        // Items with a stored count may stay empty; fixed ones are filled up with zeros or empty
        // texts to the schema's number.
        if (s.count == 0) continue;
        if (s.size) f.info[n].nums.resize(s.count, 0);
        else f.info[n].strs.resize(s.count);
    }
    // In 32 bits a length near the maximum would wrap round to a small position and pass the check
    // below.
    uint64_t dir = kHeaderSize + 4 + (uint64_t)length;
    if (dir + 6 + 21 * 7 > b.size()) {
        Diag(FileName(w), "the category directory at " + std::to_string(dir) + " lies beyond the file's " +
                              std::to_string(b.size()) + " bytes");
        tablesSound_ = false;
        return true;
    }
    v.tables = true;
    for (int k = 0; k < 21; ++k) {
        uint16_t cat = kDirectoryOrder[k];
        // The position in the directory decides the category. An entry is one selector byte, two
        // of category and four of offset, so + 3 lands on the offset: with dir 1000 and k 2, 1000
        // + 6 + 14 + 3 = 1023.
        size_t at = (size_t)dir + 6 + 7 * k + 3;
        uint32_t table = Get32(b, at);
        try {
            // The count stands behind the table's 4-byte length word. Making the cursor reads
            // nothing, so the range test can follow it.
            In t(b, (size_t)table + 4);
            if ((uint64_t)table + 4 > b.size()) throw Overrun{table, "the table"};
            uint32_t n = t.U16("the table's count");
            for (uint32_t e = 0; e < n; ++e) {
                Entry en;
                en.selector = (uint8_t)t.U8("table entry " + std::to_string(e + 1));
                en.id = (uint16_t)t.U16("table entry " + std::to_string(e + 1));
                en.offset = t.U32("table entry " + std::to_string(e + 1));
                v.entries[cat].push_back(en);
            }
        } catch (const Overrun& o) {
            Diag(FileName(w), "the offset table of category " + std::to_string(cat) + " at " + std::to_string(table) +
                                  ": " + o.what + " runs past the end of the file");
            v.entries[cat].clear();
            tablesSound_ = false;
        }
    }
    return true;
}

// Reads one field in the layout that the encoder's PutField writes. An overrun passes through to
// ReadRecord, which gives up the whole record, so a half-filled f does not reach the model.
void Decoder::ReadField(In& in, const FieldSpec& fs, Field& f, const Record& r, std::vector<std::string>& notes) {
    const std::string key = fs.key;
    auto value = [&](Value& v) {
        v.type = (uint8_t)in.U8(key);
        v.size = (uint16_t)in.U16(key);
        v.data = in.Raw(ValueDataSize(v.type, v.size), key);
    };
    auto item = [&](Item& it) {
        it.first = (uint16_t)in.U16(key);
        it.op = (uint8_t)in.U8(key);
        it.ddm = (uint16_t)in.U16(key);
        value(it.value);
    };
    // A list: u32 length of what follows, u16 count, elements.
    auto list = [&](auto element) {
        // The count drives the reading; the length word is only compared afterwards. It covers the
        // count word too: three ids take 2 + 3 * 2 = 8 bytes.
        uint32_t length = in.U32(key);
        size_t start = in.Pos();
        uint32_t n = in.U16(key);
        for (uint32_t e = 0; e < n; ++e) element();
        size_t took = in.Pos() - start;
        if (took != length)
            notes.push_back(key + ": the list's length word says " + std::to_string(length) + " bytes; its " +
                            std::to_string(n) + " elements take " + std::to_string(took));
    };
    switch (fs.kind) {
    case Kind::U8: f.num = in.U8(key); break;
    case Kind::U16: f.num = in.U16(key); break;
    case Kind::U32: f.num = in.U32(key); break;
    case Kind::U8Pair:
        f.a = (int32_t)in.U8(key);
        f.b = (int32_t)in.U8(key);
        break;
    case Kind::U16Pair:
    case Kind::RefCat:
        f.a = (int32_t)in.U16(key);
        f.b = (int32_t)in.U16(key);
        break;
    case Kind::Point:
        // The cast to int16_t restores the sign: 0xFFFF is -1 here but 65535 in the pairs above.
        f.a = (int16_t)in.U16(key);
        f.b = (int16_t)in.U16(key);
        break;
    case Kind::ImStruct:
        f.a = (int16_t)in.U16(key);
        f.b = (int16_t)in.U16(key);
        f.c = (int32_t)in.U16(key);
        break;
    case Kind::Str: f.bytes = in.Raw(in.U16(key), key); break;
    case Kind::IdList:
        list([&] { f.ids.push_back((uint16_t)in.U16(key)); });
        break;
    case Kind::StrList:
        list([&] { f.strs.push_back(in.Raw(in.U16(key), key)); });
        break;
    case Kind::ValueList:
        list([&] {
            f.values.emplace_back();
            value(f.values.back());
        });
        break;
    case Kind::CountedValues: {
        uint32_t n = in.U16(key);
        for (uint32_t e = 0; e < n; ++e) {
            f.values.emplace_back();
            value(f.values.back());
        }
        break;
    }
    case Kind::Value: value(f.value); break;
    case Kind::Item: item(f.item); break;
    case Kind::ItemList:
        list([&] {
            f.items.emplace_back();
            item(f.items.back());
        });
        break;
    case Kind::CondList:
        list([&] {
            f.conds.emplace_back();
            item(f.conds.back().item);
            f.conds.back().conn = (uint8_t)in.U8(key);
        });
        break;
    case Kind::TrayList:
        list([&] {
            Tray3 t;
            for (uint16_t& w : t) w = (uint16_t)in.U16(key);
            f.trays.push_back(t);
        });
        break;
    case Kind::Settings:
        list([&] {
            Setting s;
            s.ddm = (uint16_t)in.U16(key);
            value(s.value);
            f.settings.push_back(s);
        });
        break;
    case Kind::FaceList: {
        // All lengths come before all texts, hence two loops: lengths 3 and 5 are followed by 8
        // bytes of text.
        uint32_t n = in.U16(key);
        std::vector<uint32_t> lengths;
        for (uint32_t e = 0; e < n; ++e) lengths.push_back(in.U16(key));
        for (uint32_t len : lengths) f.strs.push_back(in.Raw(len, key));
        break;
    }
    case Kind::Blob16: f.bytes = in.Raw(in.U16(key), key); break;
    case Kind::Blob32: f.bytes = in.Raw(in.U32(key), key); break;
    // No length is stored. It is the product of two fields that must have been read earlier in
    // this record: 10 and 4 give 40 bytes.
    case Kind::Tail: f.bytes = in.Raw((size_t)r.fields[4].num * r.fields[2].num, key); break;
    }
}

// Returns false when the record passes the end of the file. Notes are held back until the record
// is complete, so an overrun yields just its own message.
bool Decoder::ReadRecord(int w, uint16_t category, const Entry& entry, size_t position, Record& r) {
    const CategorySpec& shape = *CategoryOf(category);
    const View& v = views_[w];
    std::string at = std::string(shape.keyword) + " (category " + std::to_string(category) + ", entry " +
                     std::to_string(position) + ", id " + std::to_string(entry.id) + ") at offset " +
                     std::to_string(entry.offset) + " of the " + FileName(w) + " file";
    // The layout follows the format of the file that holds the record. Fields that are not present
    // take no bytes below.
    r = NewRecord(category, v.format);
    r.where = w == 0 ? Where::Main : Where::Companion;
    std::vector<std::string> notes;
    try {
        In in(*v.bytes, entry.offset);
        if (entry.offset > v.bytes->size()) throw Overrun{entry.offset, "the record"};
        uint32_t prefix = in.U32("the record's prefix");
        r.id = (uint16_t)in.U16("the record id");
        for (size_t i = 0; i < shape.fieldCount; ++i)
            if (r.fields[i].present) ReadField(in, shape.fields[i], r.fields[i], r, notes);
        // The prefix does not count its own 4 bytes: an id and one u16 field give 4, though the
        // span covers 8.
        size_t body = in.Pos() - entry.offset - 4;
        spans_.push_back({w, entry.offset, in.Pos(), at});
        if (prefix != body)
            notes.push_back("the length in front of the record says " + std::to_string(prefix) + " bytes; it is " +
                            std::to_string(body));
    } catch (const Overrun& o) {
        Diag(FileName(w), at + ": " + o.what + " runs past the end of the file");
        return false;
    }
    if (r.id != entry.id)
        notes.push_back("its table entry gives id " + std::to_string(entry.id) + ", the record " + std::to_string(r.id));
    for (const std::string& n : notes) Diag(FileName(w), at + ": " + n);
    return true;
}

// Follows the main file's tables for the records of both files. They enter the model by category
// in directory order, then in table order, which is also how Encode lays them out.
void Decoder::Records() {
    const View& m = views_[0];
    if (!m.tables) return;
    // Each record's bytes are decoded once: entries that share them would
    // otherwise multiply a large record (a file of a few bytes per entry could
    // ask for gigabytes).
    std::map<std::pair<int, uint32_t>, std::string> decoded;
    for (uint16_t cat : kDirectoryOrder) {
        const std::vector<Entry>& entries = m.entries[cat];
        for (size_t n = 0; n < entries.size(); ++n) {
            const Entry& e = entries[n];
            // Selector 2 means the main file, and any other value the companion.
            int w = e.selector == 2 ? 0 : 1;
            if (w == 1 && !views_[1].tables) {
                Diag("main", "category " + std::to_string(cat) + " entry " + std::to_string(n + 1) +
                                 " is in the companion file, which " +
                                 (companionNamed_ ? "cannot be read" : "the main file does not name"));
                continue;
            }
            std::string entryName = "category " + std::to_string(cat) + " entry " + std::to_string(n + 1);
            // The key includes the file, as equal offsets in two files are different records. The
            // entry is registered before the record is read, so a second pointer to an unreadable
            // record is reported as a repeat and not tried again.
            auto seen = decoded.emplace(std::make_pair(w, e.offset), entryName);
            if (!seen.second) {
                Diag(FileName(w), entryName + " points at the record of " + seen.first->second);
                continue;
            }
            Record r;
            if (ReadRecord(w, cat, e, n + 1, r)) out_.pair.records.push_back(std::move(r));
        }
    }
}

// Records laid back to back must not share bytes: a record cut short reads
// on into the one after it.
void Decoder::Overlaps() {
    std::sort(spans_.begin(), spans_.end(), [](const Span& a, const Span& b) {
        return a.file != b.file ? a.file < b.file : a.begin < b.begin;
    });
    for (size_t i = 1; i < spans_.size(); ++i) {
        const Span& a = spans_[i - 1];
        const Span& b = spans_[i];
        // The end is exclusive: a record ending at 120 and one beginning at 120 share nothing.
        if (a.file == b.file && b.begin < a.end)
            Diag(FileName(a.file), a.name + " runs into " + b.name + " (its bytes end at " + std::to_string(a.end) + ")");
    }
}

// The companion's tables either repeat the main file's or list only the
// companion's own records; anything else is named.
void Decoder::CompanionTables() {
    if (!views_[1].tables || !views_[0].tables) return;
    bool mirror = true, own = true;
    for (uint16_t cat : kDirectoryOrder) {
        const std::vector<Entry>& mainEntries = views_[0].entries[cat];
        const std::vector<Entry>& comp = views_[1].entries[cat];
        // If the main table lists A in the main file and B in the companion, a repeating table
        // holds A and B, an own table just B. Order counts as well.
        std::vector<Entry> mine;
        for (const Entry& e : mainEntries)
            if (e.selector != 2) mine.push_back(e);
        if (comp != mainEntries) mirror = false;
        if (comp != mine) own = false;
    }
    // When no entry points into the main file both forms are the same, and the repeating one is
    // assumed.
    if (mirror) return;
    if (own) {
        out_.pair.companionOwnTables = true;
        return;
    }
    Diag("companion", "its offset tables list neither every record of the main file's tables nor exactly its own");
}

} // namespace

// Cuts at the first zero, whereas the decoded header field keeps what follows it: 'A', 0, 'B'
// gives the name A.
std::string CompanionNameOf(const Bytes& main) {
    if (main.size() < kHeaderSize) return std::string();
    Bytes name = Trimmed(main, 160, 64);
    auto nul = std::find(name.begin(), name.end(), 0);
    return std::string(name.begin(), nul);
}

Decoded Decode(const Bytes& main, const Bytes* companion) { return Decoder().Run(main, companion); }

} // namespace dddt
