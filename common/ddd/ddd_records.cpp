// Reading record bodies field by field at a file's cursor, the element kinds
// they are built from, grouped values, and freeing by type. One table gives
// per record type its object size, its body reader and its freeing routine.
// Does not find records (ddd_file positions the cursor) and gives no
// accessors (ddd_api).
#include "ddd_records.h"

#include <cstring>
#include <iterator>

namespace {

// Null is accepted so that the release routines can run over a half-read record, whose unread
// pointer fields are still zero, without testing each field first.
void FreeBlock(void* block) {
    if (block) GlobalFree(block);
}

// A length of 0 still allocates one byte, so a null result always means out of memory, not an
// empty source. The source is not touched when n is 0. The caller owns the block and frees it with
// GlobalFree.
void* CopyBlock(const void* source, DWORD n) {
    void* copy = GlobalAlloc(GMEM_FIXED, n ? n : 1);
    if (copy && n) memcpy(copy, source, n);
    return copy;
}

// Built from single bytes, so the address need not be even: the bytes 34 12 give 0x1234.
WORD Le16(const BYTE* p) { return (WORD)(p[0] | (p[1] << 8)); }

// ---------------------------------------------------------------- list kinds
// The element kinds a list may hold: their size in memory and the fewest
// bytes one takes in the file (so that a count can be checked against the
// list's own length before anything is allocated).
struct ListKind {
    WORD kind;
    WORD memoryBytes;
    // The lower bound that BeginList multiplies by the count. A kind whose stored form gets
    // shorter must lower it here, or valid lists are refused.
    WORD minStoredBytes;
};
static constexpr ListKind kListKinds[] = {
    {DDD_KIND_ID, sizeof(WORD), 2},                     // u16
    {DDD_KIND_ITEM, sizeof(ITEM), 8},                   // u16, u8, u16, value type u8 and size u16
    {DDD_KIND_IMSTRUCT, sizeof(ImStruct), 6},           // i16, i16, u16
    {DDD_KIND_STRDATA, sizeof(StrData), 3},             // u16 length, at least one byte
    {DDD_KIND_CONDITION, sizeof(DddCondition), 9},      // ITEM, u8
    {DDD_KIND_INDEXEDTRAY, sizeof(IndexedTray), 6},     // three u16
    {DDD_KIND_TYPESIZEVALUE, sizeof(TypeSizeValue), 3}, // type u8, size u16
};

// A null answer makes Ctx::List fail. A kind added to the table also needs a case in the switch of
// Ctx::List, and one in ReleaseList if its elements own memory.
const ListKind* FindListKind(WORD kind) {
    for (const ListKind& k : kListKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

// ---------------------------------------------------------------- releasing owned parts
void ReleaseValue(DevmodeValue& v) {
    // A value held in place has owned 0 and points into the middle of the file image, which must
    // not go to GlobalFree.
    if (v.owned) FreeBlock(v.data);
    // Resetting the value clears both pointer and owned flag, so releasing it again does nothing.
    v = DevmodeValue{};
}

void ReleaseTsv(TypeSizeValue& v) {
    // The type decides which pointer member holds the allocation: text for a string, block for
    // anything longer than the inline slot. Inline values have owned 0 and skip the call.
    if (v.owned) FreeBlock(v.type == DDD_VALUE_STRING ? (void*)v.value.text : (void*)v.value.block);
    v = TypeSizeValue{};
}

void ReleaseList(DddList& list) {
    // The count covers the elements that were begun, including one whose read failed halfway.
    // Their memory was zeroed at allocation, so its unread parts release as nothing.
    for (WORD i = 0; list.e.any && i < list.count; ++i) {
        switch (list.kind) {
        case DDD_KIND_ITEM:
            ReleaseValue(list.e.items[i].value);
            break;
        case DDD_KIND_CONDITION:
            ReleaseValue(list.e.conditions[i].item.value);
            break;
        case DDD_KIND_STRDATA:
            FreeBlock(list.e.strings[i].text);
            break;
        case DDD_KIND_TYPESIZEVALUE:
            ReleaseTsv(list.e.values[i]);
            break;
        default: // ids, placements and trays own nothing
            break;
        }
    }
    // The array goes last because the loop above still reads the element pointers out of it.
    FreeBlock(list.e.any);
    list = DddList{};
}

// Takes the array and its strings together. The count may include a last entry that was not
// decoded; it is still null and is passed over.
void ReleaseStrings(LPWSTR* strings, WORD count) {
    for (WORD i = 0; strings && i < count; ++i) FreeBlock(strings[i]);
    FreeBlock(strings);
}

// ---------------------------------------------------------------- reading context
// Reads fields in order at the cursor of one file. The first failure sticks:
// later reads do nothing, so a body reader is a plain list of fields and the
// caller frees the partial record.
struct Ctx {
    // The file whose cursor all the field reads move. It may be the main file or the companion,
    // and its format version decides the gates.
    DFILE* f;
    // Together with the companion, used only by Resolve to look up SizeData records. A caller that
    // reads no size references may pass null for both.
    DFILE* main;
    DFILE* companion;
    // DDD_LOAD_ALL also takes the bulky or secondary parts of a Font, Image or OptionItem; any
    // other value passes over them or stops before them.
    int load;
    DddError status = DDD_OK;

    bool ok() const { return status == DDD_OK; }
    bool Format(DWORD gate) const { return f->formatVersion >= gate; }
    void Fail(DddError s) {
        // Only the first status is kept, and passing DDD_OK changes nothing. Check and Resolve can
        // therefore hand in any result without testing it.
        if (ok()) status = s;
    }
    void Check(DddError s) { Fail(s); }

    // After an earlier failure the variable keeps the value it had. Locals passed to these readers
    // therefore start at 0, so later code does not work on an unset number.
    void U8(BYTE& v) {
        if (ok()) Check(dfile_ReadU8(f, &v));
    }
    void U16(WORD& v) {
        if (ok()) Check(dfile_ReadU16(f, &v));
    }
    void I16(SHORT& v) {
        if (ok()) Check(dfile_ReadI16(f, &v));
    }
    void U32(DWORD& v) {
        if (ok()) Check(dfile_ReadU32(f, &v));
    }
    void Skip(DWORD n) {
        if (ok()) Check(dfile_Skip(f, n));
    }
    // The pointer goes straight into the file image: nothing is copied, and it must not be used
    // after the file is closed. After an earlier failure it is left as it was.
    void Take(DWORD n, const BYTE*& p) {
        if (ok()) Check(dfile_Take(f, n, &p));
    }
    // A stored string; NULL when its length is 0.
    void Str(LPWSTR& s, WORD* size = nullptr) {
        // The size is reported through a local so that it is 0, not stale, when an earlier failure
        // kept the string from being read.
        WORD bytes = 0;
        if (ok()) Check(dfile_ReadStoredString(f, &s, &bytes));
        if (size) *size = bytes;
    }
    // Stored as two signed 16-bit numbers, 4 bytes in all, and widened to the fields of POINT, so
    // negative coordinates keep their sign.
    void Point(POINT& p) {
        SHORT x = 0, y = 0;
        I16(x);
        I16(y);
        p.x = x;
        p.y = y;
    }
    // u16 length, then that many bytes that nothing interprets.
    void SkipBlock16() {
        WORD n = 0;
        U16(n);
        Skip(n);
    }
    // u16 length, then an owned copy of that many bytes (NULL for 0).
    void CopyBlock16(WORD& size, BYTE*& data) {
        const BYTE* p = nullptr;
        U16(size);
        Take(size, p);
        // A length of 0 is valid and leaves the pointer null. A caller that needs data has to test
        // for that itself, as ReadIcon does.
        if (!ok() || !size) return;
        data = (BYTE*)CopyBlock(p, size);
        if (!data) Fail(DDD_ERR_NO_MEMORY);
    }
    DWORD* NewDword(DWORD v) {
        auto* d = (DWORD*)GlobalAlloc(GMEM_FIXED, sizeof(DWORD));
        if (d)
            *d = v;
        else
            Fail(DDD_ERR_NO_MEMORY);
        return d;
    }
    // The length has already been read by the caller and must be above 0; the callers deal with 0
    // first. The size handed back is that of the UTF-16 text with its terminator, not the stored
    // length, and the text is owned by whoever receives it.
    void DecodeString(WORD n, LPWSTR& text, WORD& size) {
        const BYTE* p = nullptr;
        Take(n, p);
        if (ok()) Check(dfile_DecodeStoredString(f, p, n, &text, &size));
    }

    void Value(DevmodeValue& v, bool copyInPlace = false);
    void Tsv(TypeSizeValue& v);
    void Item(ITEM& item);
    bool BeginList(WORD minStoredBytes, WORD& count, DWORD& end);
    bool WithinList(DWORD end) {
        // Each element is already bounded by the image, but could still run into the field after
        // the list. Comparing the cursor with the list's own end catches that.
        if (ok() && f->cursor > end) Fail(DDD_ERR_FAILURE); // elements ran past the list's own length
        return ok();
    }
    void List(DddList& list, WORD kind);
    // The leading length covers the count and all elements, so one skip passes the list without
    // knowing its element kind.
    void SkipList() {
        DWORD n = 0;
        U32(n);
        Skip(n);
    }
    void Faces(WORD& count, LPWSTR*& faces);
    void Resolve(WORD sizeRef, POINT& lower, POINT& upper);
};

// A DevmodeValue: types 1, 6 and 10 are converted into owned data; other
// types are held in place (or copied with copyInPlace).
void Ctx::Value(DevmodeValue& v, bool copyInPlace) {
    BYTE type = 0;
    WORD size = 0;
    U8(type);
    U16(size);
    // The value is overwritten only once its type and size have been read.
    if (!ok()) return;
    v = DevmodeValue{};
    v.type = type;
    // The type is kept, while data stays null and count 0. Item relies on this to report an absent
    // value.
    if (size == 0) return; // absent: no data follows
    const BYTE* p = nullptr;
    switch (type) {
    // The cursor moves one byte, but the value in memory is a 4-byte 0 or 1, hence the size of 4
    // set below.
    case DDD_VALUE_BOOL: { // one byte whatever the size says
        BYTE b = 0;
        U8(b);
        if (ok()) v.data = NewDword(b ? 1 : 0);
        v.size = 4;
        break;
    }
    case DDD_VALUE_STRING: {
        LPWSTR text = nullptr;
        // The stored length goes in, and v.size comes back as the byte size of the UTF-16 text
        // with its terminator.
        DecodeString(size, text, v.size);
        v.data = text;
        break;
    }
    case DDD_VALUE_DWORD: // four bytes whatever the size says
        Take(4, p);
        if (ok() && !(v.data = CopyBlock(p, 4))) Fail(DDD_ERR_NO_MEMORY);
        v.size = 4;
        break;
    default:
        Take(size, p);
        v.size = size;
        if (!ok()) break;
        // Without copyInPlace the data stays a pointer into the image with owned left at 0, so
        // such a value is valid only while the file is open. Returning here keeps the lines after
        // the switch from marking it as owned.
        if (!copyInPlace) {
            v.data = const_cast<BYTE*>(p);
            v.count = 1;
            return;
        }
        if (!(v.data = CopyBlock(p, size))) Fail(DDD_ERR_NO_MEMORY);
        break;
    }
    // Both flags follow from the pointer: a failed conversion leaves it null, so ReleaseValue
    // frees nothing and no element is counted.
    v.owned = v.data ? 1 : 0;
    v.count = v.data ? 1 : 0;
}

// Reads the same stored form as Value, but keeps short values inside the structure instead of
// allocating for them, and copies longer ones, so the result does not point into the image.
void Ctx::Tsv(TypeSizeValue& v) {
    BYTE type = 0;
    WORD size = 0;
    U8(type);
    U16(size);
    if (!ok()) return;
    v = TypeSizeValue{};
    v.type = type;
    if (size == 0) return;
    const BYTE* p = nullptr;
    switch (type) {
    case DDD_VALUE_BOOL: {
        BYTE b = 0;
        U8(b);
        DWORD one = b ? 1 : 0;
        // All four bytes are written although the file holds one, so the slot reads as a DWORD of
        // 0 or 1.
        memcpy(v.value.bytes, &one, 4);
        v.size = 4;
        break;
    }
    case DDD_VALUE_STRING:
        DecodeString(size, v.value.text, v.size);
        v.owned = v.value.text ? 1 : 0;
        break;
    case DDD_VALUE_DWORD:
        Take(4, p);
        if (ok()) memcpy(v.value.bytes, p, 4);
        v.size = 4;
        break;
    default:
        Take(size, p);
        if (!ok()) break;
        // Set only after Take has succeeded, so the size matches bytes that were present in the
        // file.
        v.size = size;
        // A value of 3 bytes is stored inline with owned 0; one of 5 bytes gets its own block and
        // owned 1. Readers must use the size to tell which member is in use.
        if (size <= 4) {
            memcpy(v.value.bytes, p, size);
        } else if ((v.value.block = (BYTE*)CopyBlock(p, size)) != nullptr) {
            v.owned = 1; // longer than the inline slot: held in a block of its own
        } else {
            Fail(DDD_ERR_NO_MEMORY);
        }
        break;
    }
}

void Ctx::Item(ITEM& item) {
    U16(item.first);
    U8(item.op);
    U16(item.ddmId);
    // Read without copying, so a value of another type than BOOL, string or DWORD points into the
    // image and ties the ITEM to the open file.
    Value(item.value);
    // An ITEM whose stored value has size 0 is valid and ends with a valueCount of 0.
    item.valueCount = item.value.data ? 1 : 0;
}

// The head of a list: u32 byte length of the rest, u16 count. The count must
// fit in that length at minStoredBytes per element; `end` is where the list's
// own length ends.
bool Ctx::BeginList(WORD minStoredBytes, WORD& count, DWORD& end) {
    DWORD length = 0;
    U32(length);
    if (!ok()) return false;
    // Comparing with the bytes left, rather than adding length to the cursor, avoids a sum that
    // could wrap past 32 bits. The cursor is at most the size, so the subtraction cannot go below
    // 0. Fewer than 2 bytes cannot hold the count.
    if (length > f->size - f->cursor || length < 2) {
        Fail(DDD_ERR_FAILURE);
        return false;
    }
    // Taken before the count is read, because the length includes the count's own two bytes.
    end = f->cursor + length;
    U16(count);
    // With a length of 20, 18 bytes remain for elements: two ITEMs at 8 bytes fit, since 16 is not
    // above 18, but a count of 3 needs 24 and fails. The product of two 16-bit numbers fits in a
    // DWORD.
    if (ok() && (DWORD)count * minStoredBytes > length - 2) Fail(DDD_ERR_FAILURE);
    return ok();
}

void Ctx::List(DddList& list, WORD kind) {
    // Overwrites the list without releasing it, so it must be empty on entry, as it is in a new
    // record. The kind is set before any read because ReleaseList uses it to choose how to free
    // the elements.
    list = DddList{};
    list.kind = kind;
    const ListKind* k = FindListKind(kind);
    if (!k) {
        Fail(DDD_ERR_FAILURE);
        return;
    }
    WORD count = 0;
    DWORD end = 0;
    // An empty list is valid: the array stays null, the count 0 and the status DDD_OK.
    if (!BeginList(k->minStoredBytes, count, end) || count == 0) return;
    // Zeroed memory is required: ReleaseList may visit an element before all its pointers have
    // been filled.
    list.e.any = GlobalAlloc(GPTR, (SIZE_T)count * k->memoryBytes);
    if (!list.e.any) {
        Fail(DDD_ERR_NO_MEMORY);
        return;
    }
    for (WORD i = 0; i < count; ++i) {
        list.count = (WORD)(i + 1); // zeroed elements free as nothing, so a partial one is released too
        switch (kind) {
        case DDD_KIND_ID:
            U16(list.e.ids[i]);
            break;
        case DDD_KIND_ITEM:
            Item(list.e.items[i]);
            break;
        case DDD_KIND_IMSTRUCT:
            I16(list.e.placements[i].x);
            I16(list.e.placements[i].y);
            U16(list.e.placements[i].imageId);
            break;
        case DDD_KIND_STRDATA:
            Str(list.e.strings[i].text, &list.e.strings[i].size);
            if (ok() && !list.e.strings[i].text) Fail(DDD_ERR_FAILURE); // list strings are never empty
            break;
        case DDD_KIND_CONDITION:
            Item(list.e.conditions[i].item);
            U8(list.e.conditions[i].connector);
            break;
        case DDD_KIND_INDEXEDTRAY:
            U16(list.e.trays[i].first);
            U16(list.e.trays[i].second);
            U16(list.e.trays[i].third);
            break;
        case DDD_KIND_TYPESIZEVALUE:
            Tsv(list.e.values[i]);
            break;
        }
        // Also ends the loop when a field read has failed, so no element after the bad one is
        // begun.
        if (!WithinList(end)) return;
    }
}

// A face list: u16 count n, n u16 lengths, then the n stored strings.
void Ctx::Faces(WORD& count, LPWSTR*& faces) {
    WORD n = 0;
    const BYTE* lengths = nullptr;
    U16(n);
    // The whole length table is taken first, which leaves the cursor at the first string. With two
    // faces of 5 and 7 bytes, 4 bytes of lengths are followed by 12 bytes of text.
    Take(2u * n, lengths);
    // A face count of 0 is accepted and leaves the array null.
    if (!ok() || n == 0) return;
    faces = (LPWSTR*)GlobalAlloc(GPTR, (SIZE_T)n * sizeof(LPWSTR));
    if (!faces) {
        Fail(DDD_ERR_NO_MEMORY);
        return;
    }
    for (WORD i = 0; i < n && ok(); ++i) {
        // Raised before the string is decoded, so the count stays within the allocated array and
        // covers each entry that may hold a string when the record is freed.
        count = (WORD)(i + 1);
        WORD length = Le16(lengths + 2u * i);
        if (length == 0) {
            Fail(DDD_ERR_FAILURE); // a face name is never empty
            return;
        }
        WORD size = 0;
        DecodeString(length, faces[i], size);
    }
}

// A size reference: the SizeData record with that id in the main file's
// table gives the two POINTs. DDD_ERR_NOT_FOUND when there is none.
void Ctx::Resolve(WORD sizeRef, POINT& lower, POINT& upper) {
    // Does nothing after a failure, so a reference that was not read is not looked up.
    if (!ok()) return;
    DFILE* at = nullptr;
    // This moves the cursor of the file holding the SizeData record, which can be the very file
    // being read, and the old position is not restored. Readers must therefore resolve references
    // only after they have read all their own fields.
    DddError s = DFILE_GotoDataByID(main, companion, DDD_CAT_SIZEDATA, sizeRef, 0, &at, nullptr);
    if (s != DDD_OK) {
        Fail(s);
        return;
    }
    // A separate context is needed because the SizeData record may lie in the other file of the
    // pair.
    Ctx sizes{at, main, companion, load};
    WORD id = 0;
    // Passes the same 4 bytes and id that DFILE_GetData takes off ahead of a body; the id is read
    // only to move past it.
    sizes.Skip(4);
    sizes.U16(id);
    sizes.Point(lower);
    sizes.Point(upper);
    // Carries over a failed read of the points; DDD_OK leaves the outer status alone.
    Fail(sizes.status);
}

// ---------------------------------------------------------------- record bodies
// Each reads the fields after the skipped 4 bytes and the id.

DddError ReadOption(Ctx& c, Option* r) {
    // The fields are read in stored order with no markers between them, so moving, adding or
    // dropping one shifts everything after it. The same holds for the other body readers.
    c.Str(r->name);
    c.U8(r->selectionMethod);
    c.U16(r->defaultItem);
    // Kept as an id only; unlike Tray and Paper, an Option does not have its size looked up here.
    c.U16(r->sizeRef);
    c.List(r->items, DDD_KIND_ID);
    c.List(r->constraintsA, DDD_KIND_ID);
    c.List(r->constraintsB, DDD_KIND_ID);
    c.U16(r->iconId);
    // In a file of an older format the field does not exist, and secondName stays null from the
    // zeroed allocation.
    if (c.Format(DDD_FORMAT_SECOND_NAME)) c.Str(r->secondName);
    return c.status;
}

DddError ReadTray(Ctx& c, Tray* r) {
    c.Str(r->name);
    c.U16(r->sizeRef);
    c.U16(r->trvArg);
    c.List(r->papers, DDD_KIND_ID);
    c.List(r->feeds, DDD_KIND_ID);
    if (c.Format(DDD_FORMAT_DUPLEX)) c.U8(r->duplex);
    if (c.Format(DDD_FORMAT_SECOND_NAME)) c.Str(r->secondName);
    // Comes after the last field because it may move this file's cursor. A size id that cannot be
    // found fails the whole Tray, not just its two points.
    c.Resolve(r->sizeRef, r->lower, r->upper);
    return c.status;
}

DddError ReadConstraints(Ctx& c, Constraints* r) {
    c.Item(r->guarded);
    c.U16(r->flags);
    c.Str(r->message);
    c.List(r->conditions, DDD_KIND_CONDITION);
    c.List(r->solutions, DDD_KIND_ITEM);
    return c.status;
}

DddError ReadImCondition(Ctx& c, ImCondition* r) {
    c.List(r->conditions, DDD_KIND_CONDITION);
    c.I16(r->placement.x);
    c.I16(r->placement.y);
    c.U16(r->placement.imageId);
    return c.status;
}

DddError ReadPaper(Ctx& c, Paper* r) {
    c.Str(r->name);
    c.U8(r->flagByte);
    c.U16(r->sizeRef);
    c.U16(r->imageableRef);
    c.U16(r->marginRef);
    c.U16(r->portraitArg);
    c.U16(r->reserved);
    // Remembered because the same gate decides twice: whether the two fields are stored, and later
    // whether there is a reference to resolve.
    bool duplex = c.Format(DDD_FORMAT_DUPLEX);
    if (duplex) {
        c.U8(r->duplex);
        c.U16(r->duplexRef);
    }
    if (c.Format(DDD_FORMAT_ADDITIONAL_FLAG)) c.U16(r->additionalFlag);
    // The references are resolved only now, after the last stored field. Each of these three must
    // lead to a SizeData record, or the Paper fails.
    c.Resolve(r->sizeRef, r->lower, r->upper);
    c.Resolve(r->marginRef, r->marginFirst, r->marginSecond);
    c.Resolve(r->imageableRef, r->imageableLower, r->imageableUpper);
    // A duplexRef of 0 stands for no reference and leaves the duplex points at zero; this
    // exception is made for no other reference of the Paper.
    if (duplex && r->duplexRef) c.Resolve(r->duplexRef, r->duplexLower, r->duplexUpper);
    return c.status;
}

DddError ReadFont(Ctx& c, Font* r) {
    c.Str(r->name);
    c.Str(r->secondName);
    c.Faces(r->faceCount, r->faces);
    c.Faces(r->secondFaceCount, r->secondFaces);
    c.SkipBlock16();
    DWORD size = 0;
    const BYTE* qfm = nullptr;
    c.U32(size);
    // The block is taken whatever the load mode, because the cursor has to pass it to reach the
    // additional flag.
    c.Take(size, qfm);
    // In the other load mode, or for a size of 0, qfm stays null and qfmSize 0 without an error.
    if (c.ok() && c.load == DDD_LOAD_ALL && size) {
        r->qfm = (BYTE*)CopyBlock(qfm, size);
        r->qfmSize = r->qfm ? size : 0;
        if (!r->qfm) c.Fail(DDD_ERR_NO_MEMORY);
    }
    // Read without a gate: the additional flag is stored in each Font record, while only the typed
    // values after it depend on the format.
    c.U16(r->additionalFlag);
    if (c.Format(DDD_FORMAT_SECOND_NAME)) {
        WORD n = 0;
        c.U16(n);
        // Each value takes at least its type and size (3 bytes): a count the
        // file cannot hold is refused before anything is allocated for it.
        if (c.ok() && (DWORD)n * 3 > c.f->size - c.f->cursor) c.Fail(DDD_ERR_FAILURE);
        if (c.ok() && n) {
            r->values = (TypeSizeValue*)GlobalAlloc(GPTR, (SIZE_T)n * sizeof(TypeSizeValue));
            if (!r->values) c.Fail(DDD_ERR_NO_MEMORY);
        }
        for (WORD i = 0; i < n && c.ok(); ++i) {
            // Counted before it is read, so ReleaseFont also visits a value that failed partway.
            r->valueCount = (WORD)(i + 1);
            c.Tsv(r->values[i]);
        }
    }
    return c.status;
}

DddError ReadImage(Ctx& c, Image* r) {
    c.U8(r->kind);
    c.U16(r->word1);
    c.U16(r->word2);
    c.SkipBlock16();
    // A brief load ends here, before the kind is checked and the bitmap read, so it also succeeds
    // for a kind that a full load refuses.
    if (!c.ok() || c.load != DDD_LOAD_ALL) return c.status;
    if (r->kind != 1 && r->kind != 2) return DDD_ERR_FAILURE;
    DWORD size = 0;
    const BYTE* file = nullptr;
    c.U32(size);
    if (c.ok() && size < 14) return DDD_ERR_FAILURE; // shorter than a bitmap file header
    c.Take(size, file);
    // A file of exactly 14 bytes holds nothing after its header. It is accepted, with bitmap null
    // and bitmapSize 0.
    if (!c.ok() || size == 14) return c.status;
    // Drops the 14-byte bitmap file header, so the copy starts at the information header. A stored
    // size of 100 gives 86 bytes.
    r->bitmap = (BYTE*)CopyBlock(file + 14, size - 14);
    if (!r->bitmap) return DDD_ERR_NO_MEMORY;
    r->bitmapSize = size - 14;
    return DDD_OK;
}

DddError ReadOptionItem(Ctx& c, OptionItem* r) {
    c.Str(r->name);
    c.U16(r->refCategory);
    c.U16(r->refId);
    if (c.load == DDD_LOAD_ALL) {
        c.U16(r->sizeRef);
        c.List(r->constraintsA, DDD_KIND_ID);
        c.List(r->constraintsB, DDD_KIND_ID);
    } else {
        // The brief path must pass the same fields as the full one, a u16 and two lists, or the
        // value below would be read from the wrong place.
        c.Skip(2);
        c.SkipList();
        c.SkipList();
    }
    // Read in both load modes. A value of a type that is not converted points into the image, so
    // the OptionItem depends on the file staying open.
    c.Value(r->value);
    c.U16(r->iconId);
    return c.status;
}

DddError ReadTolm(Ctx& c, TolmRecord* r) {
    c.U16(r->hint);
    c.List(r->conditions, DDD_KIND_CONDITION);
    c.Str(r->command);
    c.Str(r->argument);
    if (c.Format(DDD_FORMAT_ADDITIONAL_FLAG)) c.U16(r->additionalFlag);
    return c.status;
}

DddError ReadTrv(Ctx& c, TrvRecord* r) {
    c.List(r->conditions, DDD_KIND_CONDITION);
    c.U8(r->value1);
    c.U8(r->value2);
    // The data is copied, unlike the elements of a grouped record, so the TRV record owns it and
    // ReleaseTrv frees it.
    c.CopyBlock16(r->dataSize, r->data);
    return c.status;
}

DddError ReadSizeData(Ctx& c, SizeData* r) {
    c.Point(r->lower);
    c.Point(r->upper);
    return c.status;
}

DddError ReadIcon(Ctx& c, Icon* r) {
    c.CopyBlock16(r->icon.size, r->icon.data);
    // CopyBlock16 accepts a length of 0, so the test has to be made here.
    if (c.ok() && r->icon.size == 0) return DDD_ERR_FAILURE; // an icon without data
    return c.status;
}

DddError ReadPaperType(Ctx& c, PaperType* r) {
    if (!c.Format(DDD_FORMAT_DUPLEX)) return DDD_ERR_FAILURE; // the category starts with that format
    c.Str(r->name);
    c.U8(r->duplex);
    if (c.Format(DDD_FORMAT_SECOND_NAME)) c.Str(r->secondName);
    return c.status;
}

DddError ReadGrouped(Ctx& c, GroupedDevmodeValues* r) {
    c.U16(r->kept);
    c.U8(r->elementType);
    c.U16(r->elementSize);
    c.Skip(4);
    c.U16(r->count);
    // The elements stay in the image and the record only points at them, so they are valid while
    // the file is open. A count of 3 with an element size of 2 takes 6 bytes; the largest product
    // of two 16-bit numbers still fits in a DWORD.
    c.Take((DWORD)r->count * r->elementSize, r->elements);
    return c.status;
}

DddError ReadFavorite(Ctx& c, Favorite* r) {
    c.Str(r->name);
    WORD count = 0;
    DWORD end = 0;
    // A setting takes at least 5 bytes, so a count that the list's length cannot hold is refused
    // before the allocation. A Favorite without settings is valid and returns DDD_OK here.
    if (!c.BeginList(2 + 3, count, end) || count == 0) return c.status; // u16 id, value type and size
    r->settings = (FavoriteSetting*)GlobalAlloc(GPTR, (SIZE_T)count * sizeof(FavoriteSetting));
    if (!r->settings) return DDD_ERR_NO_MEMORY;
    for (WORD i = 0; i < count; ++i) {
        // The count runs ahead of the read so that ReleaseFavorite covers a setting that failed
        // halfway; the zeroed array makes that possible.
        r->settingCount = (WORD)(i + 1);
        c.U16(r->settings[i].ddmId);
        c.Tsv(r->settings[i].value);
        // The settings follow the list rules although they are no list kind: they must not run
        // past the length given at the head.
        if (!c.WithinList(end)) break;
    }
    return c.status;
}

DddError ReadOmbqQuery(Ctx& c, OmbqQuery* r) {
    c.U16(r->queryClass);
    c.U16(r->ddmId);
    c.U8(r->ddmType);
    c.U16(r->size);
    // A BOOL takes one byte in the file but four in memory, as Tsv widens it, so the stored size
    // is replaced by the size a reader of the values will meet.
    if (r->ddmType == DDD_VALUE_BOOL) r->size = 4;
    c.U8(r->queryType);
    c.U16(r->flags);
    c.U16(r->index);
    c.List(r->names, DDD_KIND_STRDATA);
    c.List(r->values, DDD_KIND_TYPESIZEVALUE);
    return c.status;
}

DddError ReadTrayIndex(Ctx& c, TrayIndex* r) {
    c.List(r->conditions, DDD_KIND_CONDITION);
    c.List(r->trays, DDD_KIND_INDEXEDTRAY);
    return c.status;
}

// The header, the printer information and the elements handed out on their
// own have no body in a category.
DddError ReadRefused(Ctx&, void*) { return DDD_ERR_FAILURE; }

// ---------------------------------------------------------------- releasing records
void ReleaseFileInfo(FileInfo* r) {
    FreeBlock(r->baseName);
    FreeBlock(r->modelName);
    FreeBlock(r->companionName);
}
// The release routines free what a record owns but not the record itself, which FreeRecord does
// afterwards. A reader that gains an owned field needs a matching line in its release routine.
void ReleaseOption(Option* r) {
    FreeBlock(r->name);
    ReleaseList(r->items);
    ReleaseList(r->constraintsA);
    ReleaseList(r->constraintsB);
    FreeBlock(r->secondName);
}
void ReleaseTray(Tray* r) {
    FreeBlock(r->name);
    ReleaseList(r->papers);
    ReleaseList(r->feeds);
    FreeBlock(r->secondName);
}
void ReleaseConstraints(Constraints* r) {
    // The guarded ITEM is embedded in the record, so only its value may own memory. The same
    // applies to an ItemRecord.
    ReleaseValue(r->guarded.value);
    FreeBlock(r->message);
    ReleaseList(r->conditions);
    ReleaseList(r->solutions);
}
void ReleaseImCondition(ImCondition* r) { ReleaseList(r->conditions); }
void ReleasePaper(Paper* r) { FreeBlock(r->name); }
void ReleaseFont(Font* r) {
    FreeBlock(r->name);
    FreeBlock(r->secondName);
    ReleaseStrings(r->faces, r->faceCount);
    ReleaseStrings(r->secondFaces, r->secondFaceCount);
    FreeBlock(r->qfm);
    for (WORD i = 0; r->values && i < r->valueCount; ++i) ReleaseTsv(r->values[i]);
    FreeBlock(r->values);
}
void ReleaseImage(Image* r) { FreeBlock(r->bitmap); }
void ReleaseOptionItem(OptionItem* r) {
    FreeBlock(r->name);
    ReleaseList(r->constraintsA);
    ReleaseList(r->constraintsB);
    ReleaseValue(r->value);
}
void ReleaseTolm(TolmRecord* r) {
    ReleaseList(r->conditions);
    FreeBlock(r->command);
    FreeBlock(r->argument);
}
void ReleaseTrv(TrvRecord* r) {
    ReleaseList(r->conditions);
    FreeBlock(r->data);
}
void ReleaseSizeData(SizeData*) {}
void ReleaseIcon(Icon* r) { FreeBlock(r->icon.data); }
void ReleasePaperType(PaperType* r) {
    FreeBlock(r->name);
    FreeBlock(r->secondName);
}
void ReleaseGrouped(GroupedDevmodeValues*) {} // the elements lie in the image
void ReleaseFavorite(Favorite* r) {
    FreeBlock(r->name);
    for (WORD i = 0; r->settings && i < r->settingCount; ++i) ReleaseTsv(r->settings[i].value);
    FreeBlock(r->settings);
}
void ReleaseOmbqQuery(OmbqQuery* r) {
    ReleaseList(r->names);
    ReleaseList(r->values);
}
void ReleaseTrayIndex(TrayIndex* r) {
    ReleaseList(r->conditions);
    ReleaseList(r->trays);
}
void ReleaseItemRecord(ItemRecord* r) { ReleaseValue(r->item.value); }
void ReleaseIconRawData(IconRawDataRecord* r) { FreeBlock(r->icon.data); }
void ReleaseGUIData(GUIData* r) {
    FreeBlock(r->name);
    FreeBlock(r->value);
    // The icon is a record of its own with a head, so it goes through its free routine, which
    // checks the type and frees both its data and the object.
    if (r->icon) DFREE_FreeIconRawData(r->icon);
}

// ---------------------------------------------------------------- the type table
typedef DddError (*ReadFn)(Ctx& c, void* record);
typedef int (*FreeFn)(void* record);

// Wraps a typed reader so that the table can hold one function type. The cast happens inside the
// wrapper, so no function is called through a pointer of the wrong type.
template <typename T, DddError (*F)(Ctx&, T*)>
DddError ReadAs(Ctx& c, void* record) {
    return F(c, static_cast<T*>(record));
}
template <typename T, int (*F)(T*)>
int FreeAs(void* record) {
    return F(static_cast<T*>(record));
}

struct RecordType {
    WORD type;
    // DALLOC_AllocData allocates this many bytes and treats their start as a DddRecordHead, so
    // each record type must have its head as the first member.
    DWORD size; // bytes of the record object
    ReadFn read;
    FreeFn free;
};

#define DDD_ROW(type, T, reader, routine) {type, sizeof(T), reader, FreeAs<T, routine>}
#define DDD_READ(T, fn) ReadAs<T, fn>
// Categories that share a layout share a reader and a free routine but have a row each, because
// lookup is by exact type. Rows with ReadRefused exist for allocation and freeing only.
static constexpr RecordType kRecordTypes[] = {
    DDD_ROW(DDD_CAT_FILEINFO, FileInfo, ReadRefused, DFREE_FreeFileInfo),
    DDD_ROW(DDD_CAT_PRINTER_OPTION, Option, DDD_READ(Option, ReadOption), DFREE_FreeOption),
    DDD_ROW(DDD_CAT_OPTION, Option, DDD_READ(Option, ReadOption), DFREE_FreeOption),
    DDD_ROW(DDD_CAT_INPUT_TRAY, Tray, DDD_READ(Tray, ReadTray), DFREE_FreeTray),
    DDD_ROW(DDD_CAT_OUTPUT_TRAY, Tray, DDD_READ(Tray, ReadTray), DFREE_FreeTray),
    DDD_ROW(DDD_CAT_CONSTRAINTS_A, Constraints, DDD_READ(Constraints, ReadConstraints), DFREE_FreeConstraints),
    DDD_ROW(DDD_CAT_CONSTRAINTS_B, Constraints, DDD_READ(Constraints, ReadConstraints), DFREE_FreeConstraints),
    DDD_ROW(DDD_CAT_IMCONDITION, ImCondition, DDD_READ(ImCondition, ReadImCondition), DFREE_FreeImCondition),
    DDD_ROW(DDD_CAT_PAPER, Paper, DDD_READ(Paper, ReadPaper), DFREE_FreePaper),
    DDD_ROW(DDD_CAT_FONT, Font, DDD_READ(Font, ReadFont), DFREE_FreeFont),
    DDD_ROW(DDD_CAT_IMAGE, Image, DDD_READ(Image, ReadImage), DFREE_FreeImage),
    DDD_ROW(DDD_CAT_PRINTER_OPTIONITEM, OptionItem, DDD_READ(OptionItem, ReadOptionItem), DFREE_FreeOptionItem),
    DDD_ROW(DDD_CAT_OPTIONITEM, OptionItem, DDD_READ(OptionItem, ReadOptionItem), DFREE_FreeOptionItem),
    DDD_ROW(DDD_CAT_TOLM, TolmRecord, DDD_READ(TolmRecord, ReadTolm), DFREE_FreeTOLM),
    DDD_ROW(DDD_CAT_TRV, TrvRecord, DDD_READ(TrvRecord, ReadTrv), DFREE_FreeTRV),
    DDD_ROW(DDD_CAT_SIZEDATA, SizeData, DDD_READ(SizeData, ReadSizeData), DFREE_FreeSizeData),
    DDD_ROW(DDD_CAT_ICON, Icon, DDD_READ(Icon, ReadIcon), DFREE_FreeIcon),
    DDD_ROW(DDD_CAT_PAPERTYPE, PaperType, DDD_READ(PaperType, ReadPaperType), DFREE_FreePaperType),
    DDD_ROW(DDD_CAT_GROUPED, GroupedDevmodeValues, DDD_READ(GroupedDevmodeValues, ReadGrouped),
            DFREE_FreeGroupedDevmodeValues),
    DDD_ROW(DDD_CAT_FAVORITE, Favorite, DDD_READ(Favorite, ReadFavorite), DFREE_FreeFavorite),
    DDD_ROW(DDD_CAT_OMBQQUERY, OmbqQuery, DDD_READ(OmbqQuery, ReadOmbqQuery), DFREE_FreeOmbqQuery),
    DDD_ROW(DDD_CAT_TRAYINDEX, TrayIndex, DDD_READ(TrayIndex, ReadTrayIndex), DFREE_FreeTrayIndex),
    DDD_ROW(DDD_KIND_ITEM, ItemRecord, ReadRefused, DFREE_FreeITEM),
    DDD_ROW(DDD_KIND_ICONRAWDATA, IconRawDataRecord, ReadRefused, DFREE_FreeIconRawData),
    DDD_ROW(DDD_KIND_GUIDATA, GUIData, ReadRefused, DFREE_FreeGUIData),
};
#undef DDD_ROW
#undef DDD_READ
// The header, categories 3-23 and the three elements handed out on their own.
static_assert(std::size(kRecordTypes) == 1 + (DDD_CAT_LAST - DDD_CAT_FIRST_RECORD + 1) + 3, "one row per record type");

// Null for a type without a row, such as DDD_CAT_PRINTERINFO or a plain id. DALLOC_AllocData then
// allocates nothing, while ddd_Free takes the pointer for a plain block.
const RecordType* FindType(WORD type) {
    for (const RecordType& row : kRecordTypes)
        if (row.type == type) return &row;
    return nullptr;
}

// Frees a record whose type is one of the two given (equal for most
// routines) after releasing what it owns.
template <typename T>
int FreeRecord(T* record, WORD type, WORD otherType, void (*release)(T*)) {
    // A record of another type is left untouched and 0 is returned, since releasing it through the
    // wrong structure would free arbitrary fields as pointers.
    if (!record || (record->head.type != type && record->head.type != otherType)) return 0;
    release(record);
    GlobalFree(record);
    return 1;
}

} // namespace

// ---------------------------------------------------------------- freeing
int DFREE_FreeFileInfo(FileInfo* r) { return FreeRecord(r, DDD_CAT_FILEINFO, DDD_CAT_FILEINFO, ReleaseFileInfo); }
// Both option categories use the same structure, so either type is accepted; trays, constraints
// and option items are paired the same way.
int DFREE_FreeOption(Option* r) { return FreeRecord(r, DDD_CAT_PRINTER_OPTION, DDD_CAT_OPTION, ReleaseOption); }
int DFREE_FreeTray(Tray* r) { return FreeRecord(r, DDD_CAT_INPUT_TRAY, DDD_CAT_OUTPUT_TRAY, ReleaseTray); }
int DFREE_FreeConstraints(Constraints* r) {
    return FreeRecord(r, DDD_CAT_CONSTRAINTS_A, DDD_CAT_CONSTRAINTS_B, ReleaseConstraints);
}
int DFREE_FreeImCondition(ImCondition* r) {
    return FreeRecord(r, DDD_CAT_IMCONDITION, DDD_CAT_IMCONDITION, ReleaseImCondition);
}
int DFREE_FreePaper(Paper* r) { return FreeRecord(r, DDD_CAT_PAPER, DDD_CAT_PAPER, ReleasePaper); }
int DFREE_FreeFont(Font* r) { return FreeRecord(r, DDD_CAT_FONT, DDD_CAT_FONT, ReleaseFont); }
int DFREE_FreeImage(Image* r) { return FreeRecord(r, DDD_CAT_IMAGE, DDD_CAT_IMAGE, ReleaseImage); }
int DFREE_FreeOptionItem(OptionItem* r) {
    return FreeRecord(r, DDD_CAT_PRINTER_OPTIONITEM, DDD_CAT_OPTIONITEM, ReleaseOptionItem);
}
int DFREE_FreeTOLM(TolmRecord* r) { return FreeRecord(r, DDD_CAT_TOLM, DDD_CAT_TOLM, ReleaseTolm); }
int DFREE_FreeTRV(TrvRecord* r) { return FreeRecord(r, DDD_CAT_TRV, DDD_CAT_TRV, ReleaseTrv); }
int DFREE_FreeSizeData(SizeData* r) { return FreeRecord(r, DDD_CAT_SIZEDATA, DDD_CAT_SIZEDATA, ReleaseSizeData); }
int DFREE_FreeIcon(Icon* r) { return FreeRecord(r, DDD_CAT_ICON, DDD_CAT_ICON, ReleaseIcon); }
int DFREE_FreePaperType(PaperType* r) {
    return FreeRecord(r, DDD_CAT_PAPERTYPE, DDD_CAT_PAPERTYPE, ReleasePaperType);
}
int DFREE_FreeGroupedDevmodeValues(GroupedDevmodeValues* r) {
    return FreeRecord(r, DDD_CAT_GROUPED, DDD_CAT_GROUPED, ReleaseGrouped);
}
int DFREE_FreeFavorite(Favorite* r) { return FreeRecord(r, DDD_CAT_FAVORITE, DDD_CAT_FAVORITE, ReleaseFavorite); }
int DFREE_FreeOmbqQuery(OmbqQuery* r) {
    return FreeRecord(r, DDD_CAT_OMBQQUERY, DDD_CAT_OMBQQUERY, ReleaseOmbqQuery);
}
int DFREE_FreeTrayIndex(TrayIndex* r) {
    return FreeRecord(r, DDD_CAT_TRAYINDEX, DDD_CAT_TRAYINDEX, ReleaseTrayIndex);
}
int DFREE_FreeITEM(ItemRecord* r) { return FreeRecord(r, DDD_KIND_ITEM, DDD_KIND_ITEM, ReleaseItemRecord); }
int DFREE_FreeIconRawData(IconRawDataRecord* r) {
    return FreeRecord(r, DDD_KIND_ICONRAWDATA, DDD_KIND_ICONRAWDATA, ReleaseIconRawData);
}
int DFREE_FreeGUIData(GUIData* r) { return FreeRecord(r, DDD_KIND_GUIDATA, DDD_KIND_GUIDATA, ReleaseGUIData); }

int DFREE_FreeDevmodeValue(DevmodeValue* value) {
    if (!value) return 0;
    // Frees only the data. The structure belongs to the caller and is left empty, so it can be
    // filled again.
    ReleaseValue(*value);
    return 1;
}

DddError ddd_Free(void** record, WORD type) {
    if (!record) return DDD_ERR_FAILURE;
    // The pointer is taken over before the caller's copy is cleared. The caller is left with null
    // whatever the result, and a second call with the same variable answers DDD_ERR_FAILURE.
    void* r = *record;
    *record = nullptr;
    if (!r) return DDD_ERR_FAILURE;
    // DDD_FREE_OWN_TYPE reads the type from the head and so may be used only for records; for a
    // plain block the caller must pass a type that has no row.
    WORD t = type == DDD_FREE_OWN_TYPE ? static_cast<DddRecordHead*>(r)->type : type;
    const RecordType* row = FindType(t);
    if (!row) {
        GlobalFree(r); // a plain block
        return DDD_OK;
    }
    return row->free(r) ? DDD_OK : DDD_ERR_FAILURE;
}

// ---------------------------------------------------------------- reading
void* DALLOC_AllocData(DFILE* file, WORD type) {
    const RecordType* row = FindType(type);
    if (!row) return nullptr;
    // The zeroed allocation is what the body readers and release routines build on: gated fields
    // that are not stored stay 0, and unread pointers stay null.
    auto* head = (DddRecordHead*)GlobalAlloc(GPTR, row->size);
    if (!head) return nullptr;
    head->type = type;
    head->file = file;
    // Copied into the head so that the format the record came from can be tested without going
    // back to the file.
    head->formatVersion = file ? file->formatVersion : 0;
    return head;
}

// The cursor of `file` must already be at the start of the record, as DFILE_GotoData or
// DFILE_GotoDataByID leaves it. On success the caller owns the record; on failure it gets null,
// and the cursor may have moved.
DddError DFILE_GetData(int load, DFILE* file, DFILE* main, DFILE* companion, WORD category, void** record) {
    if (!record) return DDD_ERR_FAILURE;
    *record = nullptr;
    if (!file || !file->isOpen || category < DDD_CAT_FIRST_RECORD || category > DDD_CAT_LAST)
        return DDD_ERR_FAILURE;
    // Cannot be null: the check above limits the category to 3 through 23, and each of these has a
    // row.
    const RecordType* row = FindType(category);
    auto* head = (DddRecordHead*)DALLOC_AllocData(file, category);
    if (!head) return DDD_ERR_NO_MEMORY;
    Ctx c{file, main, companion, load};
    c.Skip(4);
    c.U16(head->id);
    // The reader's return value is used instead of c.status because some readers return an error
    // of their own that the context does not hold.
    DddError status = c.ok() ? row->read(c, head) : c.status;
    if (status != DDD_OK) {
        // Works on a partial record because the type is set at allocation and each count covers
        // only elements that were begun.
        row->free(head);
        return status;
    }
    // Reduced to one of the two selector values: any kind other than DFILE_MAIN is recorded as the
    // companion.
    head->selector = file->kind == DFILE_MAIN ? DFILE_MAIN : DFILE_COMPANION;
    *record = head;
    return DDD_OK;
}

DddError DFILE_GetDataByIDX(int load, DFILE* main, DFILE* companion, WORD category, WORD id, WORD itemNumber,
                            void** record) {
    if (!record) return DDD_ERR_FAILURE;
    *record = nullptr;
    DFILE* at = nullptr;
    // With an item number the lookup changes this to the item's category: category 3 becomes 13
    // and 4 becomes 14. The record found must then be read as an OptionItem, not as an Option.
    WORD categoryAt = category;
    DddError status = DFILE_GotoDataByID(main, companion, category, id, itemNumber, &at, &categoryAt);
    if (status != DDD_OK) return status;
    return DFILE_GetData(load, at, main, companion, categoryAt, record);
}

DddError DFILE_GetNameFromDDD(DFILE* file, WORD category, LPWSTR* name) {
    if (!name) return DDD_ERR_FAILURE;
    *name = nullptr;
    // Only these categories are answered. Their bodies begin with the name, so it can be read
    // without loading the record.
    switch (category) {
    case DDD_CAT_PRINTER_OPTION:
    case DDD_CAT_OPTION:
    case DDD_CAT_INPUT_TRAY:
    case DDD_CAT_OUTPUT_TRAY:
    case DDD_CAT_PAPER:
    case DDD_CAT_FONT:
    case DDD_CAT_PRINTER_OPTIONITEM:
    case DDD_CAT_OPTIONITEM:
        break;
    default:
        return DDD_ERR_FAILURE;
    }
    if (!file || !file->isOpen) return DDD_ERR_FAILURE;
    // No size reference is resolved for a name, so neither the main file nor the companion is
    // needed.
    Ctx c{file, nullptr, nullptr, DDD_LOAD_BRIEF};
    c.Skip(6); // reserved 4 and the id
    c.Str(*name);
    // A stored length of 0 leaves the name null without a read error, and is reported as not
    // found. A name that is returned belongs to the caller.
    if (c.ok() && !*name) return DDD_ERR_NOT_FOUND;
    return c.status;
}

DddError DFILE_ReadDEVValue(DFILE* file, WORD* type, WORD* size, void** data) {
    if (!file || !file->isOpen || !type || !size || !data) return DDD_ERR_FAILURE;
    Ctx c{file, nullptr, nullptr, DDD_LOAD_ALL};
    DevmodeValue v{};
    // Copying in place is asked for because the outputs have no owned flag: whatever the type, the
    // caller gets a block of its own to free, or null for a value of size 0.
    c.Value(v, true);
    if (!c.ok()) {
        // Drops anything already allocated; the outputs are left unwritten on this path.
        ReleaseValue(v);
        return c.status;
    }
    *type = v.type;
    *size = v.size;
    *data = v.data;
    return DDD_OK;
}

DddError DFILE_ExpandGroupedDevmodeValues(DFILE* file, DevmodeValue* value) {
    if (!value) return DDD_ERR_FAILURE;
    // Values of other types, and grouped ones without data, count as already expanded and are left
    // alone.
    if (value->type != DDD_VALUE_GROUPED || !value->data) return DDD_OK;
    if (value->size < 2) return DDD_ERR_FAILURE;
    // The value holds no elements itself, only the 1-based position of the record that does, in
    // the table of category 20.
    WORD position = Le16((const BYTE*)value->data);
    // The record is read from this file whatever its entry's selector says.
    DddTableEntry entry{};
    DddError status = dfile_GetEntry(file, DDD_CAT_GROUPED, position, &entry);
    if (status == DDD_OK) status = dfile_SeekTo(file, entry.offset);
    void* record = nullptr;
    // A grouped record has no size references, so passing the same file as main and null as
    // companion is enough.
    if (status == DDD_OK) status = DFILE_GetData(DDD_LOAD_ALL, file, file, nullptr, DDD_CAT_GROUPED, &record);
    if (status != DDD_OK) return status;
    auto* g = static_cast<GroupedDevmodeValues*>(record);
    DevmodeValue expanded{};
    expanded.type = g->elementType;
    expanded.count = g->count;
    if (g->elementType == DDD_VALUE_BOOL || g->elementType == DDD_VALUE_DWORD) {
        // Each element becomes a 4-byte value: BOOLs from their first byte,
        // 32-bit values from their first four.
        WORD needed = g->elementType == DDD_VALUE_BOOL ? 1 : 4;
        // Checked once for all elements, because the loop reads 1 or 4 bytes from the start of
        // each whatever its size. A count of 0 passes and gives an empty value.
        if (g->count && g->elementSize < needed) status = DDD_ERR_FAILURE;
        DWORD* values = nullptr;
        if (status == DDD_OK && g->count) {
            values = (DWORD*)GlobalAlloc(GMEM_FIXED, (SIZE_T)g->count * 4);
            if (!values) status = DDD_ERR_NO_MEMORY;
        }
        for (WORD i = 0; status == DDD_OK && i < g->count; ++i) {
            // The step is the stored element size, not the bytes used: with BOOLs of size 2,
            // elements 0, 1 and 2 are read at offsets 0, 2 and 4.
            const BYTE* e = g->elements + (DWORD)i * g->elementSize;
            if (g->elementType == DDD_VALUE_BOOL)
                values[i] = e[0] ? 1 : 0;
            else
                memcpy(&values[i], e, 4);
        }
        // The size is that of one element; the number of elements is in count.
        expanded.size = 4;
        expanded.data = values;
        expanded.owned = values ? 1 : 0;
    } else {
        expanded.size = g->elementSize;
        // Points into the image and stays not owned, so it outlives the record freed below but not
        // the open file.
        expanded.data = g->count ? const_cast<BYTE*>(g->elements) : nullptr;
    }
    // Freed before the status is tested, so both outcomes pass here. The expanded value no longer
    // needs the record: its data is a new array or lies in the image.
    DFREE_FreeGroupedDevmodeValues(g);
    if (status != DDD_OK) {
        ReleaseValue(expanded);
        return status;
    }
    // The old value is released only after everything has succeeded, so a failed expansion leaves
    // the caller's value as it was.
    ReleaseValue(*value);
    *value = expanded;
    return DDD_OK;
}
