// Consistency checks of a DDD pair.
#include "dddt_check.h"

#include <map>

namespace dddt {

namespace {

// Looks for contradictions in a parsed or decoded pair and collects them as a list instead of
// stopping at the first. Checker first indexes the records by category and id, then tests the file
// headers, the ids and each record's fields against that index. Which fields refer to what comes
// from the CategorySpec tables, while rules for single categories sit in a switch.
// ParseVersionText stands apart from the index and also serves callers that want the packed
// version.
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Holds a reference to the pair, which must outlive the checker and keep its records unchanged,
// since the index stores positions in Pair::records.
class Checker {
public:
    // Records above category 23 are left out because the index arrays have 24 slots. emplace keeps
    // the first record of an id, in line with lookups that find the first only.
    explicit Checker(const Pair& p) : p_(p) {
        for (size_t i = 0; i < p.records.size(); ++i) {
            const Record& r = p.records[i];
            if (r.category > 23) continue;
            byCategory_[r.category].push_back(i);
            firstById_[r.category].emplace(r.id, i);
        }
    }

    // Call it once: the problem list is moved out at the end. Problems come in the order of the
    // passes, not sorted by line.
    std::vector<Problem> Run() {
        Files();
        for (int line : p_.stringIdZeroLines)
            Add(kNoRecord, line, "string id 0 names no string (allowed with `unchecked`)");
        // Ids in categories 0 to 2 are not compared, so repeats there bring no problem.
        for (uint16_t cat = 3; cat <= 23; ++cat) Duplicates(cat);
        for (size_t i = 0; i < p_.records.size(); ++i) CheckRecord(i);
        return std::move(out_);
    }

private:
    // kNoRecord is no index, so it is tested before the record is looked up for its name.
    void Add(size_t record, int line, const std::string& message) {
        out_.push_back({record, line, record == kNoRecord ? message : RecordName(p_.records[record]) + ": " + message});
    }
    // The range test on id is needed because the cast cuts it to 16 bits: 65545 would become 9 and
    // match record 9.
    bool Has(uint16_t category, uint32_t id) const {
        return category <= 23 && firstById_[category].count((uint16_t)id) && id <= 0xFFFF;
    }
    // Counts duplicates too. Positions are numbered from 1, so this is also the highest valid
    // position.
    size_t Count(uint16_t category) const { return category <= 23 ? byCategory_[category].size() : 0; }

    void Files() {
        const FileModel* files[2] = {&p_.main, &p_.companion};
        const char* names[2] = {"main file", "companion file"};
        for (int w = 0; w < 2; ++w) {
            if (!files[w]->present) continue;
            std::string why;
            if (!ParseVersionText(files[w]->header.version, nullptr, &why))
                Add(kNoRecord, files[w]->line, std::string(names[w]) + ": the version text " + why +
                                                   ": the reader refuses the file");
        }
        const FileModel& m = p_.main;
        // Item 1 counts as an image reference only when it holds exactly one number and that is
        // not 0.
        if (m.info[1].nums.size() == 1 && m.info[1].nums[0] && !Has(12, m.info[1].nums[0]))
            Add(kNoRecord, m.info[1].line,
                "printer-information item 1 names image " + std::to_string(m.info[1].nums[0]) + ", which is not there");
        // Unlike item 1, a 0 in this list is looked up like any other id.
        for (uint32_t id : m.info[30].nums)
            if (!Has(11, id))
                Add(kNoRecord, m.info[30].line, "printer-information item 30 names font " + std::to_string(id) +
                                                    ", which is not there");
        for (uint32_t id : m.info[37].nums)
            if (!Has(10, id))
                Add(kNoRecord, m.info[37].line, "printer-information item 37 names paper " + std::to_string(id) +
                                                    ", which is not there");
    }

    void Duplicates(uint16_t cat) {
        // Maps each id to its first record and is not updated by repeats. Three records with id 5
        // give two problems, both pointing to the first.
        std::map<uint16_t, size_t> seen;
        for (size_t i : byCategory_[cat]) {
            const Record& r = p_.records[i];
            auto it = seen.find(r.id);
            if (it == seen.end()) {
                seen.emplace(r.id, i);
                continue;
            }
            int first = p_.records[it->second].line;
            Add(i, r.line, "the id is given twice" + (first ? " (first at line " + std::to_string(first) + ")" : std::string()) +
                               ": lookups by id find the first only");
        }
        // For these two categories the id must equal the 1-based position. Ids 1 and 3 in a row
        // give a problem for the second, whose position is 2.
        if (cat == 13 || cat == 14) {
            const std::vector<size_t>& list = byCategory_[cat];
            for (size_t pos = 0; pos < list.size(); ++pos) {
                const Record& r = p_.records[list[pos]];
                if (r.id != pos + 1)
                    Add(list[pos], r.line, "its id differs from its position " + std::to_string(pos + 1) +
                                               ": lookups by id and by position disagree");
            }
        }
    }

    // Tests the length of one value's data and, for type 128, the group it points to. `where` is
    // the field's key for the message.
    void CheckValue(size_t rec, int line, const Value& v, const std::string& where) {
        // Types 1 and 10 keep their 1 and 4 data bytes whatever the size field
        // says; other types read `size` bytes: data of another length is damage.
        size_t holds = ValueDataSize(v.type, v.size);
        if (holds != v.data.size()) {
            // Without this note the message could claim that size 2 does not match 2 data bytes,
            // when the type itself fixes another length.
            std::string kept = holds != v.size ? " (a type " + std::to_string(v.type) + " value keeps " +
                                                     std::to_string(holds) + ")"
                                               : "";
            // Named by its line: the decoder reads what the size field says, so
            // only a source can hold this.
            Add(kNoRecord, line, "the size field " + std::to_string(v.size) + " does not match the " +
                               std::to_string(v.data.size()) + " data bytes" + kept + " (allowed with `unchecked`)");
            // Data of the wrong length is not read any further as a group position.
            return;
        }
        // A type 128 value of size 0 names no group and passes.
        if (v.type != 128 || v.size == 0) return;
        if (v.data.size() < 2) {
            Add(rec, line, where + ": a grouped value needs the 2-byte position of its group");
            return;
        }
        // The position is stored low byte first and counts from 1: bytes 02 00 mean group 2 and
        // need at least two records of category 20.
        uint32_t pos = v.data[0] | v.data[1] << 8;
        if (pos == 0 || pos > Count(20))
            Add(rec, line, where + ": group " + std::to_string(pos) + " is beyond the " + std::to_string(Count(20)) +
                               " grouped records");
    }

    // fs.ref says how a reference is to be understood, and fs.kind says which member of the Field
    // holds it.
    void Reference(size_t rec, const FieldSpec& fs, const Field& f) {
        const Record& r = p_.records[rec];
        // A field without a line of its own is reported at its record's line.
        int line = f.line ? f.line : r.line;
        std::string key = fs.key;
        // With zeroNone an id of 0 means "no reference" and passes; without it 0 must exist like
        // any other id.
        auto id = [&](uint32_t v, bool zeroNone) {
            if (zeroNone && v == 0) return;
            if (!Has(fs.refCategory, v))
                Add(rec, line, key + " names " + CategoryName(fs.refCategory) + " " + std::to_string(v) +
                                   ", which is not there");
        };
        switch (fs.ref) {
        case Ref::None: break;
        case Ref::Id:
        case Ref::IdAlways:
            if (fs.kind == Kind::IdList) {
                for (uint16_t v : f.ids) id(v, fs.ref == Ref::Id);
            } else if (fs.kind == Kind::ImStruct) {
                // This kind keeps its id in f.c, and 0 means none even under IdAlways.
                id((uint32_t)f.c, true);
            } else if (fs.kind == Kind::RefCat) {
                // The field carries its own target: category in f.a, id in f.b. Category 0 means
                // no reference. The category is tested before the id so that the message can tell
                // an unknown category from a missing record.
                if (f.a == 0) break;
                if (!CategoryOf((uint16_t)f.a))
                    Add(rec, line, "ref names category " + std::to_string(f.a) + ", which does not exist");
                else if (!Has((uint16_t)f.a, (uint32_t)f.b))
                    Add(rec, line, "ref names " + CategoryName((uint16_t)f.a) + " " + std::to_string(f.b) +
                                       ", which is not there");
            } else {
                id(f.num, fs.ref == Ref::Id);
            }
            break;
        case Ref::Position:
            // Positions count from 1, so 0 is wrong here: with three records 1 to 3 pass, and 0
            // and 4 are reported.
            for (uint16_t v : f.ids)
                if (v == 0 || v > Count(fs.refCategory))
                    Add(rec, line, key + " names " + CategoryName(fs.refCategory) + " " + std::to_string(v) +
                                       ", beyond the " + std::to_string(Count(fs.refCategory)) + " there are");
            break;
        case Ref::ItemIds: {
            // The target category depends on the record's own category, so it is asked for here
            // instead of being taken from fs.refCategory.
            uint16_t cat = ItemCategoryOf(r.category);
            for (uint16_t v : f.ids)
                if (!Has(cat, v))
                    Add(rec, line, "its items name option item " + std::to_string(v) + " of category " +
                                       std::to_string(cat) + ", which is not there");
            break;
        }
        }
    }

    // Falls back in steps from the category's own word to a shared name for options and their
    // items, then to the bare number.
    static std::string CategoryName(uint16_t cat) {
        const char* w = CategoryWord(cat);
        if (w) return w;
        if (cat == 13 || cat == 14) return "option item";
        if (cat == 3 || cat == 4) return "option";
        return "category " + std::to_string(cat);
    }

    void CheckRecord(size_t rec) {
        const Record& r = p_.records[rec];
        const CategorySpec* shape = CategoryOf(r.category);
        // Without a shape there is no table to read the fields by, so the record is passed over.
        if (!shape) return;
        for (size_t i = 0; i < shape->fieldCount; ++i) {
            const FieldSpec& fs = shape->fields[i];
            // Fields and specs run in parallel: entry i of r.fields belongs to entry i of the
            // shape, so the record needs at least fieldCount fields.
            const Field& f = r.fields[i];
            if (!f.present) continue;
            int line = f.line ? f.line : r.line;
            Reference(rec, fs, f);
            std::string key = fs.key;
            // Values are tested wherever a Field can hold them, whatever its kind. A value the
            // kind does not use must therefore pass CheckValue in its default state.
            CheckValue(rec, line, f.value, key);
            CheckValue(rec, line, f.item.value, key);
            for (const Value& v : f.values) CheckValue(rec, line, v, key);
            for (const Item& it : f.items) CheckValue(rec, line, it.value, key);
            for (const Cond& c : f.conds) CheckValue(rec, line, c.item.value, key);
            for (const Setting& s : f.settings) CheckValue(rec, line, s.value, key);
            if (fs.kind == Kind::FaceList)
                for (const Bytes& s : f.strs)
                    if (s.empty()) Add(rec, line, key + " holds an empty face: the reader refuses the font");
        }
        switch (r.category) {
        case 3:
        case 4: {
            size_t n = r.fields[FieldIndex(*shape, "items")].ids.size();
            const Field& d = r.fields[FieldIndex(*shape, "default")];
            // Both 0 and n pass: with 4 items a default of 0 to 4 is accepted and 5 is reported.
            if (d.num > n)
                Add(rec, d.line ? d.line : r.line,
                    "default item " + std::to_string(d.num) + " is beyond its " + std::to_string(n) + " items");
            break;
        }
        case 12: {
            // Fields are taken by fixed index here and in the cases below, so reordering a
            // category's field table means changing these numbers too.
            uint32_t kind = r.fields[0].num;
            const Field& bmp = r.fields[3];
            if (kind != 1 && kind != 2)
                Add(rec, r.line, "an image of kind " + std::to_string(kind) +
                                     " is refused by the reader when it loads the bitmap (kinds 1 and 2)");
            else if (bmp.bytes.size() < 14)
                Add(rec, bmp.line ? bmp.line : r.line, "the bitmap needs at least its 14-byte file header");
            break;
        }
        case 18:
            if (r.fields[0].bytes.empty()) Add(rec, r.line, "an icon without data is refused by the reader");
            break;
        case 19:
            if (FormatOf(p_, r.where) < 0x200)
                Add(rec, r.line, "paper types need format 0x0200 or later: the reader refuses this one");
            break;
        case 20: {
            // The product is taken in 64 bits. In 32 bits 65536 elements of 65536 bytes would come
            // out as 0 and match empty data.
            uint64_t need = (uint64_t)r.fields[4].num * r.fields[2].num;
            if (need != r.fields[5].bytes.size())
                Add(rec, r.line, std::to_string(r.fields[4].num) + " elements of " + std::to_string(r.fields[2].num) +
                                     " bytes need " + std::to_string(need) + " bytes of data, not " +
                                     std::to_string(r.fields[5].bytes.size()));
            break;
        }
        default: break;
        }
    }

    const Pair& p_;
    // Record positions per category, in the order of Pair::records; the place in a list plus 1 is
    // the position that references use.
    std::vector<size_t> byCategory_[24];
    std::map<uint16_t, size_t> firstById_[24];
    std::vector<Problem> out_;
};

} // namespace

std::string RecordName(const Record& r) {
    const CategorySpec* shape = CategoryOf(r.category);
    if (!shape) return "category " + std::to_string(r.category) + " record";
    // Items are named with their category number because the same item id can occur in both 13 and
    // 14.
    if (r.category == 13 || r.category == 14)
        return "item " + std::to_string(r.id) + " of category " + std::to_string(r.category);
    return std::string(shape->keyword) + " " + std::to_string(r.id);
}

std::vector<Problem> CheckPair(const Pair& pair) { return Checker(pair).Run(); }

// Skips to the first ':', then reads major, minor and build. In "v:1.2.300" the parts are 1, 2 and
// 300, packed as 0x0102012C. Either pointer may be null; `packed` is set only on success and `why`
// only on failure.
bool ParseVersionText(const Bytes& field, uint32_t* packed, std::string* why) {
    // The text ends at its NUL or at the end of the 24-byte field.
    size_t n = 0;
    while (n < field.size() && n < 24 && field[n]) ++n;
    size_t i = 0;
    while (i < n && field[i] != ':') ++i;
    auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (i == n) return fail("has no ':'");
    ++i;
    uint32_t part[3] = {0, 0, 0};
    static const uint32_t kLimit[3] = {255, 255, 65535};
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            // One separator, then (after the minor number) at least one more character.
            if (i >= n) return fail("ends before the minor and build numbers");
            // The separator may be any character, as it is skipped unread.
            ++i;
            if (k == 2 && i >= n) return fail("ends before the build number");
        }
        // A part without digits counts as 0, and text after the build number is ignored.
        while (i < n && IsDigit(field[i])) {
            part[k] = part[k] * 10 + (field[i++] - '0');
            // Testing after each digit also prevents overflow: a part is at most 65535 before the
            // next digit is added.
            if (part[k] > kLimit[k]) return fail(k == 2 ? "has a build number above 65535" : "has a number above 255");
        }
        if (k == 1 && i >= n) return fail("ends right after the minor number");
    }
    // Major and minor take a byte each and the build the low 16 bits; the limits above keep them
    // from overlapping.
    if (packed) *packed = (part[0] << 8 | part[1]) << 16 | part[2];
    return true;
}

} // namespace dddt
