// The records of a DDD file as the reader hands them out: the element kinds
// records are built from, one record object per category, reading a record
// body at a file's cursor (DFILE_GetData), grouped values, and freeing by
// type (DFREE_*, ddd_Free). Positioning by category, id and position is
// ddd_file; the operations the rest of the driver calls are ddd_api.
//
// Memory: every record object and everything it owns is global memory,
// owned by the caller and freed with ddd_Free or the record's DFREE_
// routine. Records survive the closing of their file, except the data they
// reference in place in the image (values of the "other" types, grouped
// elements), which is valid only while the file is open.
#pragma once

#include "ddd_file.h"

// ---------------------------------------------------------------- elements
// A setting's value (file form: u8 type, u16 size, then the data).
// Types: 1 BOOL (1 byte in the file, held as a 4-byte 0 or 1), 6 stored
// string (held decoded, size = UTF-16 bytes with the terminator), 10 32-bit
// (4 bytes), 128 the u16 position of a GroupedDevmodeValues record (expanded
// by DFILE_ExpandGroupedDevmodeValues); any other type: size bytes held in
// place in the image.
#define DDD_VALUE_BOOL 1
#define DDD_VALUE_STRING 6
#define DDD_VALUE_DWORD 10
#define DDD_VALUE_GROUPED 128
struct DevmodeValue {
    WORD type;  // the stored type, kept when the value is absent
    WORD size;  // bytes of one element; 0 when absent
    void* data; // NULL when absent; owned (global memory) or in the image, as `owned` says;
                // data in the image is not aligned: read it with memcpy
    WORD count; // elements at data: 1, a grouped record's count once expanded, 0 when absent
    BYTE owned; // 1: freeing the value frees data
};

// ITEM (517): a setting and value that a constraint or condition is about.
struct ITEM {
    WORD first;         // meaning belongs to the constraint engine
    BYTE op;            // operator
    WORD ddmId;         // the setting
    DevmodeValue value; // the value compared
    WORD valueCount;    // 1 when the value is present, else 0
};
// condition (521): an ITEM and how it joins the next one.
struct DddCondition {
    ITEM item;
    BYTE connector;
};
// ImStruct (518): a picture placed at a position.
struct ImStruct {
    SHORT x;
    SHORT y;
    WORD imageId; // id of an Image record
};
// StrData (520): a decoded stored string, never empty in a list.
struct StrData {
    LPWSTR text; // owned
    WORD size;   // bytes with the terminator
};
// IndexedTray (526): three words in stored order.
struct IndexedTray {
    WORD first;
    WORD second;
    WORD third;
};
// TypeSizeValue (527): a value held inline. Types 1 and 10 hold 4 bytes in
// `bytes`; a string is held by pointer; any other value of at most 4 bytes
// is copied into `bytes`, a longer one into an owned block.
struct TypeSizeValue {
    WORD type;
    WORD size; // bytes of the value (for strings, with the terminator)
    union {
        BYTE bytes[sizeof(void*)]; // values of at most 4 bytes
        LPWSTR text;               // type 6, owned
        BYTE* block;               // other values longer than 4 bytes, owned
    } value;
    BYTE owned; // 1 when text or block is held
};
// IconRawData (522): the bytes of an icon picture (colour and mask halves).
struct IconRawData {
    WORD size;
    BYTE* data; // owned copy
};

// A list read from the file: count elements of one kind. The kinds a list
// may hold are 515 (WORD ids), 517, 518, 520, 521, 526 and 527.
struct DddList {
    WORD kind;
    WORD count;
    union {
        void* any; // owned array, NULL when empty
        WORD* ids;
        ITEM* items;
        ImStruct* placements;
        StrData* strings;
        DddCondition* conditions;
        IndexedTray* trays;
        TypeSizeValue* values;
    } e;
};

// ---------------------------------------------------------------- records
// The head every record object begins with.
struct DddRecordHead {
    WORD id;             // record id from the file; 0 for the header record
    WORD type;           // category 1-23, or element kind 515-527
    WORD selector;       // DFILE_MAIN or DFILE_COMPANION: where the record was found
    DFILE* file;         // the file it was read from (may be closed since)
    DWORD formatVersion; // that file's format version, kept for the format gates
};

// Category 1: the header of a file (ddd_GetFileInfo).
struct FileInfo {
    DddRecordHead head;
    LPWSTR baseName;      // owned
    LPWSTR modelName;     // owned
    LPWSTR companionName; // owned; empty when none
    BYTE major;
    BYTE minor;
    WORD build;
    DWORD formatVersion;
};

// Categories 3 and 4: a setting; the record id is its DDM id.
struct Option {
    DddRecordHead head;
    LPWSTR name;          // display name; NULL when empty
    BYTE selectionMethod; // 1 check box, 2 list, 3 single value, 4 range, 6 input
    WORD defaultItem;     // 1-based number in `items`
    WORD sizeRef;         // SizeData id, 0 none; not resolved
    DddList items;        // ids of OptionItem records in category 13 (for 3) or 14 (for 4)
    DddList constraintsA; // positions in category 7
    DddList constraintsB; // positions in category 8
    WORD iconId;          // Icon id, 0 none
    LPWSTR secondName;    // format >= 0x400; NULL when empty or absent
};

// Categories 13 and 14: one selectable item; the id equals its table position.
struct OptionItem {
    DddRecordHead head;
    LPWSTR name;
    WORD refCategory;     // category of the record the item stands for, 0 none
    WORD refId;
    WORD sizeRef;         // load flag 1 only; SizeData id, 0 none
    DddList constraintsA; // load flag 1 only
    DddList constraintsB; // load flag 1 only
    DevmodeValue value;   // the setting's value when the item is chosen
    WORD iconId;
};

// Categories 5 (input) and 6 (output).
struct Tray {
    DddRecordHead head;
    LPWSTR name;
    WORD sizeRef; // resolved into lower and upper
    POINT lower;  // smallest paper, width and length in 0.1 mm
    POINT upper;  // largest paper
    WORD trvArg;  // the tray's code in the job stream (input trays)
    DddList papers; // acceptable paper ids
    DddList feeds;  // acceptable feed ids, parallel to papers
    BYTE duplex;    // format >= 0x200
    LPWSTR secondName; // format >= 0x400
};

// Categories 7 and 8, evaluated by the constraint engine.
struct Constraints {
    DddRecordHead head;
    ITEM guarded;       // the setting and value the record is about
    WORD flags;         // action and check-mode bits
    LPWSTR message;     // confirmation text; NULL when empty
    DddList conditions; // of DddCondition
    DddList solutions;  // of ITEM
};

// Category 9: a picture shown when conditions hold.
struct ImCondition {
    DddRecordHead head;
    DddList conditions;
    ImStruct placement;
};

// Category 10. Sizes in 0.1 mm, width and length.
struct Paper {
    DddRecordHead head;
    LPWSTR name;
    BYTE flagByte; // stored, never interpreted
    WORD sizeRef;
    POINT lower;
    POINT upper;
    WORD imageableRef;
    POINT imageableLower;
    POINT imageableUpper;
    WORD marginRef;
    POINT marginFirst;  // default margins, first POINT
    POINT marginSecond; // default margins, second POINT
    WORD portraitArg;   // the paper's code in the job stream
    WORD reserved;      // stored, never interpreted
    BYTE duplex;        // format >= 0x200
    WORD duplexRef;     // format >= 0x200; 0 none
    POINT duplexLower;  // zero when duplexRef is 0
    POINT duplexUpper;
    WORD additionalFlag; // format >= 0x500
};

// Category 11: a device font.
struct Font {
    DddRecordHead head;
    LPWSTR name;       // face name shown; NULL when empty
    LPWSTR secondName; // NULL when empty
    WORD faceCount;
    LPWSTR* faces;     // owned array of owned strings: TrueType faces this font substitutes
    WORD secondFaceCount;
    LPWSTR* secondFaces;
    DWORD qfmSize;       // load flag 1 only
    BYTE* qfm;           // the metrics block, owned; load flag 1 only
    WORD additionalFlag; // stored in every format, reported from 0x100
    WORD valueCount;     // format >= 0x400
    TypeSizeValue* values; // 1 = PCL XL font name, 2 = symbol set
};

// Category 12.
struct Image {
    DddRecordHead head;
    BYTE kind;  // 1 or 2 for a bitmap to be loaded
    WORD word1; // handed out with the picture
    WORD word2;
    DWORD bitmapSize; // load flag 1 only
    BYTE* bitmap;     // bitmap information and bits (the file header dropped), owned
};

// Category 15: a job-control command.
struct TolmRecord {
    DddRecordHead head;
    WORD hint; // a DDM id
    DddList conditions;
    LPWSTR command;      // NULL when empty
    LPWSTR argument;     // NULL when empty
    WORD additionalFlag; // format >= 0x500
};

// Category 16, read by nothing.
struct TrvRecord {
    DddRecordHead head;
    DddList conditions;
    BYTE value1;
    BYTE value2;
    WORD dataSize;
    BYTE* data; // owned, NULL when the size is 0
};

// Category 17.
struct SizeData {
    DddRecordHead head;
    POINT lower;
    POINT upper;
};

// Category 18.
struct Icon {
    DddRecordHead head;
    IconRawData icon;
};

// Category 19 (files of format >= 0x200 only).
struct PaperType {
    DddRecordHead head;
    LPWSTR name;
    BYTE duplex;
    LPWSTR secondName; // format >= 0x400
};

// Category 20: elements of one value type, referenced in place.
struct GroupedDevmodeValues {
    DddRecordHead head;
    WORD kept; // stored, never used
    BYTE elementType;
    WORD elementSize;
    WORD count;
    const BYTE* elements; // in the image, not aligned
};

// Category 21: a built-in favorite.
struct FavoriteSetting {
    WORD ddmId;
    TypeSizeValue value;
};
struct Favorite {
    DddRecordHead head;
    LPWSTR name; // NULL when empty
    WORD settingCount;
    FavoriteSetting* settings; // owned
};

// Category 22: an item of the device-configuration query.
struct OmbqQuery {
    DddRecordHead head;
    WORD queryClass;
    WORD ddmId;
    BYTE ddmType;
    WORD size; // 4 when ddmType is 1
    BYTE queryType;
    WORD flags; // reported as the additional flag from format 0x1000
    WORD index;
    DddList names;  // of StrData: attribute names
    DddList values; // of TypeSizeValue
};

// Category 23: device tray numbers under conditions.
struct TrayIndex {
    DddRecordHead head;
    DddList conditions;
    DddList trays; // of IndexedTray
};

// Element objects handed out on their own.
struct ItemRecord { // 517
    DddRecordHead head;
    ITEM item;
};
struct IconRawDataRecord { // 522
    DddRecordHead head;
    IconRawData icon;
};
struct GUIData { // 523: one entry of a user-interface list
    DddRecordHead head;
    LPWSTR name;    // display name, owned
    void* value;    // copy of the value data, owned; NULL for none
    WORD valueSize; // bytes at value
    WORD valueType;
    IconRawDataRecord* icon; // owned, NULL when none
};

// ---------------------------------------------------------------- reading
// Load flag: DDD_LOAD_ALL reads everything; DDD_LOAD_BRIEF leaves out a
// Font's metrics, an Image's bitmap and an OptionItem's size reference and
// constraint lists.
#define DDD_LOAD_BRIEF 0
#define DDD_LOAD_ALL 1

// A zeroed record object of the type with its type, file and the file's
// format set; NULL for types without a record object, or without memory.
void* DALLOC_AllocData(DFILE* file, WORD type);
// Reads the record body of a category (3-23) at the file's cursor and
// resolves its size references through the main file's tables. *record is
// NULL on failure: DDD_ERR_FAILURE (damaged, or categories 1 and 2),
// DDD_ERR_NOT_FOUND (a size reference names no SizeData), DDD_ERR_NO_MEMORY.
DddError DFILE_GetData(int load, DFILE* file, DFILE* main, DFILE* companion, WORD category, void** record);
// The record with that id in the main file's table (with an item number,
// that item of the Option: type 13 or 14).
DddError DFILE_GetDataByIDX(int load, DFILE* main, DFILE* companion, WORD category, WORD id, WORD itemNumber,
                            void** record);
// The display name of the record at the cursor (categories 3-6, 10, 11, 13,
// 14) as a new string; DDD_ERR_NOT_FOUND when it is empty.
DddError DFILE_GetNameFromDDD(DFILE* file, WORD category, LPWSTR* name);
// A DevmodeValue at the cursor with an owned copy of its data (NULL when
// the size is 0; the caller frees it with GlobalFree).
DddError DFILE_ReadDEVValue(DFILE* file, WORD* type, WORD* size, void** data);
// Expands a type-128 value in place from category 20 of `file` (callers pass
// the main file): types 1 and 10 become an owned array of 4-byte values,
// other types point at the grouped elements in the image. Other values are
// left as they are.
DddError DFILE_ExpandGroupedDevmodeValues(DFILE* file, DevmodeValue* value);

// ---------------------------------------------------------------- freeing
// Each frees everything the record owns and the record: 1 done, 0 when the
// record is NULL or of a type the routine does not free.
int DFREE_FreeFileInfo(FileInfo* record);
int DFREE_FreeOption(Option* record);
int DFREE_FreeTray(Tray* record);
int DFREE_FreeConstraints(Constraints* record);
int DFREE_FreeImCondition(ImCondition* record);
int DFREE_FreePaper(Paper* record);
int DFREE_FreeFont(Font* record);
int DFREE_FreeImage(Image* record);
int DFREE_FreeOptionItem(OptionItem* record);
int DFREE_FreeTOLM(TolmRecord* record);
int DFREE_FreeTRV(TrvRecord* record);
int DFREE_FreeSizeData(SizeData* record);
int DFREE_FreeIcon(Icon* record);
int DFREE_FreePaperType(PaperType* record);
int DFREE_FreeGroupedDevmodeValues(GroupedDevmodeValues* record);
int DFREE_FreeFavorite(Favorite* record);
int DFREE_FreeOmbqQuery(OmbqQuery* record);
int DFREE_FreeTrayIndex(TrayIndex* record);
int DFREE_FreeITEM(ItemRecord* record);
int DFREE_FreeIconRawData(IconRawDataRecord* record);
int DFREE_FreeGUIData(GUIData* record);
// A value is held inside its record: this frees its owned data and clears
// it (the DevmodeValue itself is not freed). 1 done, 0 for NULL.
int DFREE_FreeDevmodeValue(DevmodeValue* value);

// Frees *record with the routine of `type` (0xFFFF: the record's own type,
// for record objects only; a type without a routine, 0 included, frees a
// plain global block) and clears
// *record in every case. DDD_OK; DDD_ERR_FAILURE when record or *record is
// NULL or the type does not match the record (nothing is freed then).
#define DDD_FREE_OWN_TYPE 0xFFFF
DddError ddd_Free(void** record, WORD type);
