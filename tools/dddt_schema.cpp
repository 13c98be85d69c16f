// The record schema of the DDD tools: every category's fields in file order
// with their source keywords, the printer-information schema, and the model
// helpers that only need the schema. The tables are the single statement of
// the file layout that the parser, printer, encoder and decoder all walk.
#include "dddt_model.h"

#include <cstring>

namespace dddt {

namespace {

// Field rows: key, kind, from format, reference, referenced category, style, repeated.
constexpr FieldSpec kOption[] = {
    {"name", Kind::Str, 0, Ref::None, 0, Style::Plain, false},
    {"method", Kind::U8, 0, Ref::None, 0, Style::Method, false},        // 1 check .. 6 input
    {"default", Kind::U16, 0, Ref::None, 0, Style::Plain, false},       // 1-based item number
    {"size", Kind::U16, 0, Ref::Id, 17, Style::Plain, false},           // SizeData, 0 none
    {"items", Kind::IdList, 0, Ref::ItemIds, 0, Style::Plain, false},   // option-item ids
    {"constraints-a", Kind::IdList, 0, Ref::Position, 7, Style::Plain, false},
    {"constraints-b", Kind::IdList, 0, Ref::Position, 8, Style::Plain, false},
    {"icon", Kind::U16, 0, Ref::Id, 18, Style::Plain, false},
    {"second-name", Kind::Str, 1024, Ref::None, 0, Style::Plain, false},
};
// Shared by categories 13 and 14. No row has a from format, so NewRecord marks all seven fields
// present in any format. "ref" names no category in its row because the record itself stores one
// next to the id.
constexpr FieldSpec kOptionItem[] = {
    {"name", Kind::Str, 0, Ref::None, 0, Style::Plain, false},
    {"ref", Kind::RefCat, 0, Ref::Id, 0, Style::Plain, false},          // category and id of a record
    {"size", Kind::U16, 0, Ref::Id, 17, Style::Plain, false},
    {"constraints-a", Kind::IdList, 0, Ref::Position, 7, Style::Plain, false},
    {"constraints-b", Kind::IdList, 0, Ref::Position, 8, Style::Plain, false},
    {"value", Kind::Value, 0, Ref::None, 0, Style::Plain, false},
    {"icon", Kind::U16, 0, Ref::Id, 18, Style::Plain, false},
};
// Shared by categories 5 and 6. With format 512 a record has six of the seven fields;
// "second-name" joins at 1024.
constexpr FieldSpec kTray[] = {
    {"name", Kind::Str, 0, Ref::None, 0, Style::Plain, false},
    {"size", Kind::U16, 0, Ref::IdAlways, 17, Style::Plain, false},     // paper-size limits
    {"trv-arg", Kind::U16, 0, Ref::None, 0, Style::Plain, false}, // the tray's code in the job stream
    {"papers", Kind::IdList, 0, Ref::IdAlways, 10, Style::Plain, false},
    {"feeds", Kind::IdList, 0, Ref::None, 0, Style::Plain, false},
    {"duplex", Kind::U8, 512, Ref::None, 0, Style::Plain, false},
    {"second-name", Kind::Str, 1024, Ref::None, 0, Style::Plain, false},
};
// Shared by categories 7 and 8. The "constraints-a" and "constraints-b" rows of options and items
// point here with Ref::Position, where other references use an id.
constexpr FieldSpec kConstraints[] = {
    {"guard", Kind::Item, 0, Ref::None, 0, Style::Plain, false},
    {"flags", Kind::U16, 0, Ref::None, 0, Style::Hex, false},
    {"message", Kind::Str, 0, Ref::None, 0, Style::Plain, false},
    {"when", Kind::CondList, 0, Ref::None, 0, Style::Plain, true},
    {"solve", Kind::ItemList, 0, Ref::None, 0, Style::Plain, true},
};
constexpr FieldSpec kImCondition[] = {
    {"when", Kind::CondList, 0, Ref::None, 0, Style::Plain, true},
    {"place", Kind::ImStruct, 0, Ref::Id, 12, Style::Plain, false},     // x, y, Image id
};
// Seven fields are there in any format, two more from 512 and the last from 1280, so a record of
// format 1024 has nine of the ten.
constexpr FieldSpec kPaper[] = {
    {"name", Kind::Str, 0, Ref::None, 0, Style::Plain, false},
    {"flag", Kind::U8, 0, Ref::None, 0, Style::Plain, false},
    {"size", Kind::U16, 0, Ref::IdAlways, 17, Style::Plain, false},
    {"imageable", Kind::U16, 0, Ref::IdAlways, 17, Style::Plain, false},
    {"margins", Kind::U16, 0, Ref::IdAlways, 17, Style::Plain, false},
    {"portrait", Kind::U16, 0, Ref::None, 0, Style::Plain, false},
    {"reserved", Kind::U16, 0, Ref::None, 0, Style::Plain, false},
    {"duplex", Kind::U8, 512, Ref::None, 0, Style::Plain, false},
    {"duplex-size", Kind::U16, 512, Ref::Id, 17, Style::Plain, false},
    {"additional-flag", Kind::U16, 1280, Ref::None, 0, Style::Hex, false},
};
// "second-name" and "additional-flag" have no from format here, although the same keys start at
// 1024 in options and trays and at 1280 in papers and tolm records. Copying a row from one of
// those tables would drop the field from older formats.
constexpr FieldSpec kFont[] = {
    {"name", Kind::Str, 0, Ref::None, 0, Style::Plain, false},
    {"second-name", Kind::Str, 0, Ref::None, 0, Style::Plain, false},
    {"faces", Kind::FaceList, 0, Ref::None, 0, Style::Plain, false},
    {"faces2", Kind::FaceList, 0, Ref::None, 0, Style::Plain, false},
    {"skipped", Kind::Blob16, 0, Ref::None, 0, Style::Plain, false},
    {"metrics", Kind::Blob32, 0, Ref::None, 0, Style::Qfm, false},
    {"additional-flag", Kind::U16, 0, Ref::None, 0, Style::Hex, false},
    {"typed", Kind::CountedValues, 1024, Ref::None, 0, Style::Plain, true},
};
constexpr FieldSpec kImage[] = {
    {"kind", Kind::U8, 0, Ref::None, 0, Style::Plain, false},
    {"words", Kind::U16Pair, 0, Ref::None, 0, Style::Plain, false},
    {"skipped", Kind::Blob16, 0, Ref::None, 0, Style::Plain, false},
    {"bitmap", Kind::Blob32, 0, Ref::None, 0, Style::BitmapFile, false},
};
constexpr FieldSpec kTolm[] = {
    {"hint", Kind::U16, 0, Ref::None, 0, Style::Plain, false},
    {"when", Kind::CondList, 0, Ref::None, 0, Style::Plain, true},
    {"command", Kind::Str, 0, Ref::None, 0, Style::Plain, false},
    {"argument", Kind::Str, 0, Ref::None, 0, Style::Plain, false},
    {"additional-flag", Kind::U16, 1280, Ref::None, 0, Style::Hex, false},
};
constexpr FieldSpec kTrv[] = {
    {"when", Kind::CondList, 0, Ref::None, 0, Style::Plain, true},
    {"values", Kind::U8Pair, 0, Ref::None, 0, Style::Plain, false},
    {"data", Kind::Blob16, 0, Ref::None, 0, Style::Plain, false},
};
// Target of the "size" rows in options, items, trays and papers, and of the other paper rows that
// name category 17. It is the only shape marked compact in kCategories.
constexpr FieldSpec kSizeData[] = {
    {"lower", Kind::Point, 0, Ref::None, 0, Style::Plain, false},
    {"upper", Kind::Point, 0, Ref::None, 0, Style::Plain, false},
};
constexpr FieldSpec kIcon[] = {
    {"data", Kind::Blob16, 0, Ref::None, 0, Style::IconDib, false},
};
// "duplex" is present from the start here, while trays and papers have it only from format 512.
constexpr FieldSpec kPaperType[] = {
    {"name", Kind::Str, 0, Ref::None, 0, Style::Plain, false},
    {"duplex", Kind::U8, 0, Ref::None, 0, Style::Plain, false},
    {"second-name", Kind::Str, 1024, Ref::None, 0, Style::Plain, false},
};
// The element fields of a grouped record: its "elements" form sets them all.
constexpr FieldSpec kGrouped[] = {
    {"spare", Kind::U16, 0, Ref::None, 0, Style::Plain, false},         // kept, never used
    {"element-type", Kind::U8, 0, Ref::None, 0, Style::Plain, false},
    {"element-size", Kind::U16, 0, Ref::None, 0, Style::Plain, false},
    {"ignored", Kind::U32, 0, Ref::None, 0, Style::Plain, false},
    {"count", Kind::U16, 0, Ref::None, 0, Style::Plain, false},
    {"data", Kind::Tail, 0, Ref::None, 0, Style::Plain, false},
};
constexpr FieldSpec kFavorite[] = {
    {"name", Kind::Str, 0, Ref::None, 0, Style::Plain, false},
    {"set", Kind::Settings, 0, Ref::None, 0, Style::Plain, true},
};
constexpr FieldSpec kQuery[] = {
    {"class", Kind::U16, 0, Ref::None, 0, Style::Plain, false},
    {"ddm", Kind::U16, 0, Ref::None, 0, Style::Plain, false},
    {"ddm-type", Kind::U8, 0, Ref::None, 0, Style::Plain, false},
    {"size", Kind::U16, 0, Ref::None, 0, Style::Plain, false},
    {"query-type", Kind::U8, 0, Ref::None, 0, Style::Plain, false},
    {"flags", Kind::U16, 0, Ref::None, 0, Style::Hex, false},
    {"index", Kind::U16, 0, Ref::None, 0, Style::Plain, false},
    {"attribute", Kind::StrList, 0, Ref::None, 0, Style::Plain, true},
    {"typed", Kind::ValueList, 0, Ref::None, 0, Style::Plain, true},
};
constexpr FieldSpec kTrayIndex[] = {
    {"when", Kind::CondList, 0, Ref::None, 0, Style::Plain, true},
    {"entry", Kind::TrayList, 0, Ref::None, 0, Style::Plain, true},
};

// Expands to the two last members of a CategorySpec, the table and its row count, so a row added
// to a table is counted by itself. It needs the array itself; with a pointer the sizeof division
// would give a wrong count.
#define ROWS(t) t, sizeof(t) / sizeof(t[0])
// Categories 3-23 by number: category, keyword, named, compact, fields.
constexpr CategorySpec kCategories[] = {
    {3, "option", true, false, ROWS(kOption)},
    {4, "option", true, false, ROWS(kOption)},
    {5, "input-tray", true, false, ROWS(kTray)},
    {6, "output-tray", true, false, ROWS(kTray)},
    {7, "constraint-a", false, false, ROWS(kConstraints)},
    {8, "constraint-b", false, false, ROWS(kConstraints)},
    {9, "imcondition", false, false, ROWS(kImCondition)},
    {10, "paper", true, false, ROWS(kPaper)},
    {11, "font", true, false, ROWS(kFont)},
    {12, "image", false, false, ROWS(kImage)},
    {13, "item", true, false, ROWS(kOptionItem)},
    {14, "item", true, false, ROWS(kOptionItem)},
    {15, "tolm", false, false, ROWS(kTolm)},
    {16, "trv", false, false, ROWS(kTrv)},
    {17, "sizedata", false, true, ROWS(kSizeData)},
    {18, "icondata", false, false, ROWS(kIcon)},
    {19, "papertype", true, false, ROWS(kPaperType)},
    {20, "grouped", false, false, ROWS(kGrouped)},
    {21, "favorite", true, false, ROWS(kFavorite)},
    {22, "query", false, false, ROWS(kQuery)},
    {23, "trayindex", false, false, ROWS(kTrayIndex)},
};
#undef ROWS
// Checks only the number of rows. They must also stay in ascending order without gaps, because
// CategoryOf finds a row by its position.
static_assert(sizeof(kCategories) / sizeof(kCategories[0]) == 21, "one row per category 3-23");

} // namespace

// Printer-information rows 0-42: {count (0 stored), element size (0 string), hex}.
const InfoSpec kInfoSchema[43] = {
    {1, 4, false}, // 0 length of items 1-41
    {1, 2, false}, // 1 Image id of the printer picture
    {1, 4, false}, // 2 job-control header base size
    {0, 2, false}, // 3
    {1, 2, false}, // 4 maximum copies
    {1, 1, false}, // 5 colour capability
    {1, 4, false}, // 6
    {1, 1, false}, // 7 ICM version
    {1, 4, false}, // 8
    {1, 4, false}, // 9
    {1, 2, false}, // 10 paper-width limit
    {1, 4, false}, // 11
    {1, 4, true},  // 12 standard-equipment bits
    {1, 0, false}, // 13 colour profile
    {0, 1, false}, // 14
    {1, 4, false}, // 15
    {1, 2, false}, // 16 print rate
    {1, 0, false}, // 17 library kind 0
    {1, 0, false}, // 18 library kind 1
    {1, 0, false}, // 19 library kind 2
    {1, 0, false}, // 20 library kind 3
    {1, 0, false}, // 21 library kind 4
    {1, 0, false}, // 22 library kind 5
    {1, 1, false}, // 23 device kind
    {1, 2, false}, // 24 fax header part
    {1, 2, false}, // 25 fax header part
    {1, 4, true},  // 26 capability flags
    {1, 4, true},  // 27 flag word
    {1, 4, true},  // 28 flag word
    {1, 4, true},  // 29 flag word
    {0, 2, false}, // 30 fax send-sheet font ids
    {0, 0, false}, // 31 fax form file
    {1, 0, false}, // 32 document for the shell
    {1, 0, false}, // 33 template registry key
    {1, 0, false}, // 34 version text
    {1, 0, false}, // 35 version text
    {1, 0, false}, // 36 per-user key prefix
    {0, 2, false}, // 37 papers of the paper lists
    {0, 0, false}, // 38 string libraries
    {0, 0, false}, // 39 library kinds 6, 7, 8, 9, 12
    {1, 0, false}, // 40 device-configuration query
    {1, 0, false}, // 41 product text
    {0, 0, false}, // 42 ends the schema; never stored
};

// Ascending except that 17 stands between 6 and 7. A position here is therefore not a position in
// kCategories: index 4 is category 17 here and category 7 there.
const uint16_t kDirectoryOrder[21] = {3, 4, 5, 6, 17, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23};

// Category 17 is found at index 14. The range test has to come first, since a category below 3
// would give a negative index. The result points into a static table and stays valid for the whole
// run.
const CategorySpec* CategoryOf(uint16_t category) {
    if (category < 3 || category > 23) return nullptr;
    return &kCategories[category - 3];
}

// "option" and "item" each stand for two categories. The first two tests settle them as 4 and 14;
// the loop would stop at the earlier rows and give 3 and 13. The other keywords occur once, and
// the match is exact, case included.
const CategorySpec* CategoryOfKeyword(const std::string& word) {
    if (word == "option") return CategoryOf(4);
    if (word == "item") return CategoryOf(14);
    for (const CategorySpec& c : kCategories)
        if (word == c.keyword) return &c;
    return nullptr;
}

// Null has two meanings here: a number outside 3-23, or one of the four categories whose keyword
// is shared and so does not identify it. Any word returned leads back to the same category through
// CategoryOfKeyword.
const char* CategoryWord(uint16_t category) {
    if (category == 3 || category == 4 || category == 13 || category == 14) return nullptr;
    const CategorySpec* c = CategoryOf(category);
    return c ? c->keyword : nullptr;
}

// The index returned fits both `shape.fields` and the `fields` of a record made by NewRecord,
// since these run in parallel. -1 means that the category has no such key.
int FieldIndex(const CategorySpec& shape, const std::string& key) {
    for (size_t i = 0; i < shape.fieldCount; ++i)
        if (key == shape.fields[i].key) return (int)i;
    return -1;
}

// Takes the four bytes, highest first, as signed base-256 digits. 0x00000500 gives 5 * 256 = 1280,
// but 0x000004F0 gives 4 * 256 - 16 = 1008, which is below the 1024 that some fields need. The
// result can be negative and can fall below the 32-bit range, hence int64_t.
int64_t EffectiveFormat(uint32_t stored) {
    int64_t v = 0;
    for (int shift = 24; shift >= 0; shift -= 8) v = v * 256 + (int8_t)(uint8_t)(stored >> shift);
    return v;
}

// Makes one Field per schema row, also for rows the format does not have; those are only marked as
// not present, so field indexes are the same in every format. An unknown category gives a record
// without fields.
Record NewRecord(uint16_t category, int64_t format) {
    Record r;
    r.category = category;
    const CategorySpec* shape = CategoryOf(category);
    if (!shape) return r;
    r.fields.resize(shape->fieldCount);
    // A from format of 0 is tested by itself because the effective format can be negative, and
    // `format >= 0` would then drop fields that belong to every format. The limit is inclusive: a
    // 512 row is present at 512.
    for (size_t i = 0; i < shape->fieldCount; ++i)
        r.fields[i].present = shape->fields[i].minFormat == 0 || format >= shape->fields[i].minFormat;
    return r;
}

// Main and companion each have their own header, so the same category can have different fields
// present depending on which file holds the record.
int64_t FormatOf(const Pair& pair, Where where) {
    return EffectiveFormat(where == Where::Main ? pair.main.header.format : pair.companion.header.format);
}

// The order of the tests matters: size 0 means no data for any type, even the two with a fixed
// length. Otherwise type 1 with size 4 gives 1 byte, type 10 with size 2 gives 4, and type 5 with
// size 8 gives 8.
size_t ValueDataSize(uint8_t type, uint16_t size) {
    if (size == 0) return 0;
    if (type == 1) return 1;
    if (type == 10) return 4;
    return size;
}

namespace {

// Value types by source word: type, data size of the number form, signed.
constexpr TypeWord kTypeWords[] = {
    {"bool", 1, 1, false},   // one data byte whatever the size field says
    {"short", 2, 2, true},
    {"word", 3, 2, false},
    {"long", 4, 4, true},
    {"dword", 5, 4, false},
    {"string", 6, 0, false}, // a stored string
    {"byte", 8, 1, false},
    {"logfont", 9, 0, false},
    {"int32", 10, 4, true},  // four data bytes whatever the size field says
    {"group", 128, 2, false}, // position of a grouped record
};

// Selection methods by source word.
constexpr std::pair<const char*, uint8_t> kMethods[] = {
    {"check", 1}, {"list", 2}, {"single", 3}, {"range", 4}, {"input", 6},
};

} // namespace

// Null for a code without a word, such as 7, so a caller needs another way to write that type.
const TypeWord* TypeWordOf(uint8_t type) {
    for (const TypeWord& t : kTypeWords)
        if (t.type == type) return &t;
    return nullptr;
}

const TypeWord* TypeWordOf(const std::string& word) {
    for (const TypeWord& t : kTypeWords)
        if (word == t.word) return &t;
    return nullptr;
}

// Code 5 is not in the table and gives null, like any other unknown code.
const char* MethodWord(uint8_t method) {
    for (const auto& m : kMethods)
        if (m.second == method) return m.first;
    return nullptr;
}

// Returns int rather than uint8_t so that -1 can stand for an unknown word.
int MethodOf(const std::string& word) {
    for (const auto& m : kMethods)
        if (word == m.first) return m.second;
    return -1;
}

const char* ConnectorWord(uint8_t connector) {
    switch (connector) {
    case 1: return "and";
    case 2: return "or";
    case 3: return "close";
    default: return nullptr;
    }
}

// Asks ConnectorWord for each word, so the words are stated once. The loop must cover just the
// codes that have a word: for any other, the string would be compared with a null pointer.
int ConnectorOf(const std::string& word) {
    for (int c = 1; c <= 3; ++c)
        if (word == ConnectorWord((uint8_t)c)) return c;
    return -1;
}

// Compares these members whatever the field's kind and even when neither field is present, so a
// value left in an absent field counts as a difference. A member added to Field has to be added
// here too, or SamePair will not notice it.
bool Field::SameAs(const Field& o) const {
    return present == o.present && num == o.num && a == o.a && b == o.b && c == o.c && bytes == o.bytes &&
           ids == o.ids && strs == o.strs && values == o.values && value == o.value && item == o.item &&
           items == o.items && conds == o.conds && trays == o.trays && settings == o.settings;
}

namespace {

bool SameHeader(const Header& a, const Header& b) {
    return a.base == b.base && a.version == b.version && a.reserved == b.reserved && a.format == b.format &&
           a.model == b.model && a.companion == b.companion;
}

// `why` must not be null; SamePair sees to that. `which` is the label that starts the message.
bool SameFile(const FileModel& a, const FileModel& b, const char* which, std::string* why) {
    if (a.present != b.present) {
        *why = std::string(which) + ": present in one pair only";
        return false;
    }
    // Both flags are equal at this point, so the file is absent from both pairs and its remaining
    // contents do not count.
    if (!a.present) return true;
    if (!SameHeader(a.header, b.header)) {
        *why = std::string(which) + ": headers differ";
        return false;
    }
    // Starts at 1 because item 0 is the length of the other items, which follows from them.
    for (int i = 1; i < kInfoItems; ++i)
        if (a.info[i].nums != b.info[i].nums || a.info[i].strs != b.info[i].strs) {
            *why = std::string(which) + ": printer-information item " + std::to_string(i) + " differs";
            return false;
        }
    return true;
}

} // namespace

// Checks the files first, then the table layout, then the records, and stops at the first
// difference. `difference` may be null, and it is left as it was when the pairs are equal.
bool SamePair(const Pair& a, const Pair& b, std::string* difference) {
    std::string local;
    // Binds to the caller's string or to the local one, so the code below can write a reason
    // without testing the pointer.
    std::string& why = difference ? *difference : local;
    if (!SameFile(a.main, b.main, "main", &why) || !SameFile(a.companion, b.companion, "companion", &why))
        return false;
    // Looking at `a` alone is enough: SameFile has already made sure that the companion is present
    // in both or in neither.
    if (a.companion.present && a.companionOwnTables != b.companionOwnTables) {
        why = "companion table layouts differ";
        return false;
    }
    // Records are compared category by category, so how categories are mixed in `records` does not
    // matter, but the order inside one does. Paper, font equals font, paper; two different papers
    // swapped are a difference.
    for (uint16_t cat = 3; cat <= 23; ++cat) {
        std::vector<const Record*> ra, rb;
        for (const Record& r : a.records)
            if (r.category == cat) ra.push_back(&r);
        for (const Record& r : b.records)
            if (r.category == cat) rb.push_back(&r);
        // Equal counts are needed before the loop below, which indexes `rb` by the size of `ra`.
        if (ra.size() != rb.size()) {
            why = "category " + std::to_string(cat) + ": " + std::to_string(ra.size()) + " records against " +
                  std::to_string(rb.size());
            return false;
        }
        for (size_t i = 0; i < ra.size(); ++i) {
            const Record& x = *ra[i];
            const Record& y = *rb[i];
            std::string at = "category " + std::to_string(cat) + " record " + std::to_string(i + 1);
            // The field counts are compared here so that the next loop can index `y.fields` by the
            // size of `x.fields`.
            if (x.id != y.id || x.where != y.where || x.fields.size() != y.fields.size()) {
                why = at + ": id or file differs";
                return false;
            }
            for (size_t f = 0; f < x.fields.size(); ++f)
                if (!x.fields[f].SameAs(y.fields[f])) {
                    // The key comes from the schema row with the same index, so a record must not
                    // have more fields than its category has rows. NewRecord keeps to that.
                    why = at + ": field " + CategoryOf(cat)->fields[f].key + " differs";
                    return false;
                }
        }
    }
    return true;
}

} // namespace dddt
