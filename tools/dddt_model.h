// The DDD tools' model of a device description pair: the main file and its
// companion as their bytes say, one record per table entry, each field in its
// file form (numbers, stored-string bytes, value bytes). The source parser
// fills it, the encoder writes it, the decoder rebuilds it from bytes and the
// printer turns it back into source text. It also carries the schema that
// says which fields every record category has, in file order.
// Host-side only: nothing here is driver code, and it shares no code with the
// driver's own reader, so that each checks the other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dddt {

using Bytes = std::vector<uint8_t>;

// Format versions the system tells apart.
constexpr uint32_t kFormatOldest = 0x100;
constexpr uint32_t kFormatNewest = 0x1000;

// ---------------------------------------------------------------- file-form elements

// A DevmodeValue as it lies in the file: type, size field and the data bytes
// that follow it (1 byte for type 1 and 4 for type 10 whatever the size field
// says, none when the size field is 0, else `size` bytes).
struct Value {
    uint8_t type = 0;
    uint16_t size = 0;
    Bytes data;
    bool operator==(const Value& o) const { return type == o.type && size == o.size && data == o.data; }
};

// An ITEM: first word, operator, DDM id and its value.
struct Item {
    uint16_t first = 0;
    uint8_t op = 0;
    uint16_t ddm = 0;
    Value value;
    bool operator==(const Item& o) const {
        return first == o.first && op == o.op && ddm == o.ddm && value == o.value;
    }
};

// A condition: an ITEM and its connector byte.
struct Cond {
    Item item;
    uint8_t conn = 0;
    bool operator==(const Cond& o) const { return item == o.item && conn == o.conn; }
};

using Tray3 = std::array<uint16_t, 3>; // an IndexedTray

// One favorite setting: DDM id and its value.
struct Setting {
    uint16_t ddm = 0;
    Value value;
    bool operator==(const Setting& o) const { return ddm == o.ddm && value == o.value; }
};

// ---------------------------------------------------------------- schema

enum class Kind : uint8_t {
    U8,
    U16,
    U32,
    U8Pair,        // two u8 (a, b)
    U16Pair,       // two u16 (a, b)
    Point,         // i16 x, i16 y (a, b)
    ImStruct,      // i16 x, i16 y, u16 image id (a, b, c)
    RefCat,        // u16 category, u16 id (a, b)
    Str,           // u16 length, stored string
    IdList,        // list of ID
    StrList,       // list of StrData
    ValueList,     // list of TypeSizeValue
    CountedValues, // u16 count, then that many DevmodeValues
    Value,         // one DevmodeValue
    Item,          // one ITEM
    ItemList,      // list of ITEM
    CondList,      // list of conditions
    TrayList,      // list of IndexedTray
    Settings,      // u32 length, u16 count, {u16 DDM id, DevmodeValue}
    FaceList,      // u16 count n, n u16 lengths, n stored strings
    Blob16,        // u16 size, bytes
    Blob32,        // u32 size, bytes
    Tail,          // the rest of a grouped record: count x element size bytes
};

// What a numeric field refers to, for the reference checks.
enum class Ref : uint8_t {
    None,
    Id,         // a record id of `refCategory`; 0 means none
    IdAlways,   // a record id of `refCategory` that is always resolved (0 is an id too)
    Position,   // a 1-based position in the table of `refCategory`
    ItemIds,    // option-item ids of category 13 or 14 (by the option's category)
};

// How a field reads in the source beyond its kind.
enum class Style : uint8_t {
    Plain,
    Hex,        // numbers in hexadecimal
    Method,     // an Option's selection method, by word
    Qfm,        // a font metrics block, structured when it can be
    BitmapFile, // a bitmap file, structured when it can be
    IconDib,    // an icon bitmap (colour and mask), structured when it can be
};

struct FieldSpec {
    const char* key;      // source keyword; the head-line name of named records is "name"
    Kind kind;
    uint16_t minFormat;   // present only in files of this format or later (0: always)
    Ref ref;
    uint16_t refCategory;
    Style style;
    bool repeated;        // each occurrence of the key adds one list element
};

struct CategorySpec {
    uint16_t category;
    const char* keyword;      // source keyword of the record
    bool named;               // field 0 is the display name, given on the head line
    bool compact;             // every field goes on the head line
    const FieldSpec* fields;
    size_t fieldCount;
};

// The specs of the record categories 3-23; NULL for other numbers.
const CategorySpec* CategoryOf(uint16_t category);
// The shape of a record keyword ("paper", "input-tray", ...); NULL when none.
// "option" gives category 4 and "item" category 14: the parser picks 3 or 13
// by the option.
const CategorySpec* CategoryOfKeyword(const std::string& word);
// The source word of a category (for references such as "ref paper 9");
// NULL for numbers without one.
const char* CategoryWord(uint16_t category);
// The categories in the order of the file's category directory.
extern const uint16_t kDirectoryOrder[21];
// Index of a field by key in a category; -1 when the category has none.
int FieldIndex(const CategorySpec& shape, const std::string& key);

// Printer-information schema rows 0-42: count 0 = stored count, size 0 = a
// stored string.
struct InfoSpec {
    uint8_t count;
    uint8_t size;
    bool hex; // printed in hexadecimal (flag words)
};
extern const InfoSpec kInfoSchema[43];
constexpr int kInfoItems = 42; // items 0-41 are stored

// ---------------------------------------------------------------- records

// One field of a record in file form; which members are used depends on the
// field's kind.
struct Field {
    bool present = true;           // false: the file's format does not hold it
    int line = 0;                  // source line (0: defaulted or decoded)
    uint32_t num = 0;              // U8, U16, U32
    int32_t a = 0, b = 0, c = 0;   // pairs, Point, ImStruct, RefCat
    Bytes bytes;                   // Str (stored bytes), Blob16, Blob32, Tail
    std::vector<uint16_t> ids;     // IdList
    std::vector<Bytes> strs;       // StrList, FaceList (stored bytes)
    std::vector<Value> values;     // ValueList, CountedValues
    Value value;                   // Value
    Item item;                     // Item
    std::vector<Item> items;       // ItemList
    std::vector<Cond> conds;       // CondList
    std::vector<Tray3> trays;      // TrayList
    std::vector<Setting> settings; // Settings
    bool SameAs(const Field& o) const;
};

enum class Where : uint8_t { Main, Companion };

// Damage written into a record on purpose (test files only).
struct FieldDamage {
    int field = -1;     // schema index
    bool count = false; // false: the field's length word, true: its element count
    int64_t delta = 0;
    int line = 0;
};
struct RecordDamage {
    std::optional<uint32_t> prefix;    // the 4 bytes in front of the body (default: body length)
    std::optional<uint32_t> cut;       // write only the first N bytes of the record
    int64_t offsetDelta = 0;           // added to the offset in every table entry of the record
    std::optional<uint8_t> selector;   // the main table's file selector
    std::optional<uint16_t> entryId;   // the id in the table entries
    std::vector<FieldDamage> fields;
    bool any() const {
        return prefix || cut || offsetDelta || selector || entryId || !fields.empty();
    }
};

struct Record {
    uint16_t category = 0;
    uint16_t id = 0;
    Where where = Where::Main;
    int line = 0;
    bool explicitItems = false; // an Option whose item list the source gave as numbers
    bool explicitId = false;    // an option item whose id the source gave
    std::vector<Field> fields;  // one per schema field
    RecordDamage damage;
};

// ---------------------------------------------------------------- files

// Header name fields as their bytes lie (without the zero padding).
struct Header {
    Bytes base;       // 64-byte field
    Bytes version;    // 24-byte field
    uint32_t reserved = 0;
    uint32_t format = 0;
    Bytes model;      // 64-byte field
    Bytes companion;  // 64-byte field
    int formatLine = 0;
};

// One printer-information item: numbers or stored strings, one per element.
struct InfoItem {
    std::vector<uint32_t> nums;
    std::vector<Bytes> strs;
    int line = 0;
};

struct FileDamage {
    int64_t infoLengthDelta = 0;                              // added to item 0
    std::vector<std::pair<uint16_t, uint32_t>> directory;     // category, offset written
    std::vector<std::pair<uint16_t, int64_t>> tableCount;     // category, delta of the count
    std::optional<int64_t> truncate;                          // >= 0 keep that many bytes, < 0 drop that many
    std::vector<std::pair<uint32_t, Bytes>> pokes;            // bytes written over the result
    bool omit = false;                                        // the file is not written at all
    bool any() const {
        return infoLengthDelta || !directory.empty() || !tableCount.empty() || truncate || !pokes.empty() || omit;
    }
};

struct FileModel {
    bool present = false;
    Header header;
    InfoItem info[kInfoItems]; // index 0 unused: item 0 is computed
    FileDamage damage;
    int line = 0;
};

struct Pair {
    uint32_t codePage = 1252;
    bool unchecked = false;        // the source asked for no reference checks
    bool companionOwnTables = false; // companion tables list only its own records
    FileModel main, companion;
    std::vector<Record> records;   // table order within each category
    std::vector<int> stringIdZeroLines; // source lines of string references of id 0, which name no string
};

// The format version the reader takes from the header's four bytes (stored
// most significant first): each byte counts as a signed 8-bit number.
int64_t EffectiveFormat(uint32_t stored);
// A fresh record of a category with every field at its default and present
// as the given format says.
Record NewRecord(uint16_t category, int64_t format);
// The effective format version of the file that holds a record.
int64_t FormatOf(const Pair& pair, Where where);
// The category of the option items of an option category (13 for 3, 14 for 4).
inline uint16_t ItemCategoryOf(uint16_t optionCategory) { return optionCategory == 3 ? 13 : 14; }
// The category the source rule gives an option with that id.
inline uint16_t OptionCategoryOf(uint16_t id) { return id >= 4097 && id <= 4358 ? 3 : 4; }

// The size of a DevmodeValue's data as the file holds it for a type and size field.
size_t ValueDataSize(uint8_t type, uint16_t size);

// Source words of DevmodeValue types, with the data size of their number
// form (0: not a number).
struct TypeWord {
    const char* word;
    uint8_t type;
    uint8_t size;
    bool isSigned;
};
const TypeWord* TypeWordOf(uint8_t type);
const TypeWord* TypeWordOf(const std::string& word);
// Source words of an Option's selection method (1 check box, 2 list, 3
// single value, 4 range, 6 input); NULL / -1 for others.
const char* MethodWord(uint8_t method);
int MethodOf(const std::string& word);
// Source words of a condition's connector: "and" 1, "or" 2, "close" 3 (ends
// a group); NULL / -1 for other bytes, written as "conn N".
const char* ConnectorWord(uint8_t connector);
int ConnectorOf(const std::string& word);

// Whether two pairs describe the same files: same headers, printer
// information and, per category, the same records in the same order.
bool SamePair(const Pair& a, const Pair& b, std::string* difference);

} // namespace dddt
