// Record bodies read back field by field for every category, in the oldest
// and the newest format; the load flags; values and grouped values; broken
// records; freeing by type.
#include "fixtures/ddd/ddd_testing.h"

#include <cstring>
#include <iterator>

using namespace dddfix;
using mrltest::kPoison;

namespace {

// Every record type in the oldest and the newest format.
class DddRecordsTest : public DddTest, public ::testing::WithParamInterface<uint32_t> {};

// Every mismatch is reported at these two lines whoever called, so the label in what is the only
// clue to the point that failed.
void ExpectPoint(const POINT& p, LONG x, LONG y, const char* what) {
    EXPECT_EQ(p.x, x) << what;
    EXPECT_EQ(p.y, y) << what;
}

// Values held in place in the image are not aligned: read them bytewise.
DWORD Dword(const void* p) {
    DWORD v;
    memcpy(&v, p, 4);
    return v;
}
// The two-byte counterpart of Dword. A WORD value such as a paper id has just two bytes of its
// own, so reading it with Dword would take in whatever follows it.
WORD Word(const void* p) {
    WORD v;
    memcpy(&v, p, 2);
    return v;
}

// Compiles one full model in the given format, then reads records by category and position. Each
// block is guarded by its own read, so a record that comes back null skips only its own checks. A
// failed ASSERT inside a block leaves the whole test, including the Free at the end of that block
// and all later blocks.
TEST_P(DddRecordsTest, EveryRecordTypeReadsBack) {
    const uint32_t format = GetParam();
    // Fields arrive with the format: duplex data from 0x200, second names from 0x400, the
    // additional flag of papers and TOLM records from 0x500. Format 0x100 makes all three false
    // and 0x1000 makes all three true. A field the format lacks must read back as zero or null,
    // not as bytes of its neighbour.
    const bool duplex = format >= 0x200, second = format >= 0x400, flag = format >= 0x500;
    ASSERT_EQ(OpenCompiled(FullModelSource(format)), DDD_OK);
    for (WORD category = 3; category <= 23; ++category) {
        // These counts mirror the model source: four SizeData, three groups of values, two papers
        // and two option items, and one record in each other category. A record added to the
        // source has to be added here as well.
        WORD expected = category == 17 ? 4 : category == 20 ? 3 : category == 10 || category == 14 ? 2 : 1;
        // Paper types do not exist before format 0x200, so the count is 0 there, and the block
        // that reads one further down is skipped for the same reason.
        if (category == 19 && !duplex) expected = 0;
        EXPECT_EQ(ddd_GetNumOfData(&main_, category), expected) << "category " << category;
    }

    // The second argument is a position within the category, not a record id: the first Option of
    // the model carries id 8.
    if (auto* o = Read<Option>(4, 1)) {
        EXPECT_EQ(o->head.id, 8);
        EXPECT_EQ(o->head.selector, DFILE_MAIN);
        EXPECT_EQ(o->head.formatVersion, format);
        EXPECT_EQ(Text(o->name), "Paper Size");
        EXPECT_EQ(o->selectionMethod, 2);
        EXPECT_EQ(o->defaultItem, 2);
        // An ASSERT, because the next line indexes the second id and a shorter list would be read
        // past its end. The other counts that guard an index or a memcmp are asserted for the same
        // reason.
        ASSERT_EQ(o->items.count, 2);
        EXPECT_EQ(o->items.e.ids[1], 2);
        EXPECT_EQ(o->constraintsA.count, 1);
        EXPECT_EQ(o->constraintsB.count, 0);
        EXPECT_EQ(o->iconId, 1);
        // Text turns a null string into "(null)", which lets one comparison serve both formats.
        EXPECT_EQ(Text(o->secondName), second ? "Paper Size 2" : "(null)");
        Free(o);
    }
    if (auto* i = Read<OptionItem>(14, 1)) {
        EXPECT_EQ(Text(i->name), "A4");
        // Category and id together name the record an item stands for, here the A4 paper. Neither
        // is enough alone, since ids are only looked up within a category.
        EXPECT_EQ(i->refCategory, 10);
        EXPECT_EQ(i->refId, kA4);
        EXPECT_EQ(i->sizeRef, 1);
        EXPECT_EQ(i->constraintsB.count, 2);
        EXPECT_EQ(i->constraintsB.e.ids[1], 3);
        EXPECT_EQ(i->value.type, 3);
        EXPECT_EQ(i->value.size, 2);
        EXPECT_EQ(i->value.owned, 0) << "a WORD value is held in place";
        EXPECT_EQ(Word(i->value.data), kA4);
        Free(i);
    }
    if (auto* i = Read<OptionItem>(14, 2)) {
        EXPECT_EQ(i->value.type, DDD_VALUE_STRING);
        EXPECT_EQ(Text(static_cast<LPWSTR>(i->value.data)), "Letter");
        // "Letter" is six characters plus the terminator, 7 units of 2 bytes, hence 14.
        EXPECT_EQ(i->value.size, 14) << "UTF-16 bytes with the terminator";
        EXPECT_EQ(i->iconId, 1);
        Free(i);
    }
    if (auto* t = Read<Tray>(5, 1)) {
        EXPECT_EQ(Text(t->name), "Tray 1");
        // A tray stores a reference to a size, and the reader fills in both corners from that
        // SizeData record, so a wrong lookup shows up here as wrong coordinates.
        ExpectPoint(t->lower, 1000, 1480, "tray lower (SizeData 4)");
        ExpectPoint(t->upper, 3000, 4200, "tray upper");
        EXPECT_EQ(t->trvArg, 7);
        ASSERT_EQ(t->papers.count, 2);
        EXPECT_EQ(t->papers.e.ids[0], kA4);
        EXPECT_EQ(t->feeds.e.ids[1], 2);
        EXPECT_EQ(t->duplex, duplex ? 1 : 0);
        EXPECT_EQ(Text(t->secondName), second ? "T1" : "(null)");
        Free(t);
    }
    if (auto* t = Read<Tray>(6, 1)) {
        // Input and output trays share the Tray structure; head.type keeps the category the record
        // was read from.
        EXPECT_EQ(t->head.type, 6);
        ExpectPoint(t->upper, 2100, 2970, "output tray");
        Free(t);
    }
    if (auto* c = Read<Constraints>(7, 1)) {
        EXPECT_EQ(c->guarded.first, 1);
        EXPECT_EQ(c->guarded.op, 2);
        EXPECT_EQ(c->guarded.ddmId, 8);
        EXPECT_EQ(c->guarded.valueCount, 1);
        EXPECT_EQ(c->flags, 0x11);
        EXPECT_EQ(Text(c->message), "No A4");
        ASSERT_EQ(c->conditions.count, 1);
        EXPECT_EQ(c->conditions.e.conditions[0].item.ddmId, 4097);
        // The connector belongs to the entry of the condition list and the setting to its nested
        // item, while a solution, checked below, is a bare item without a connector.
        EXPECT_EQ(c->conditions.e.conditions[0].connector, 1);
        EXPECT_EQ(Dword(c->conditions.e.conditions[0].item.value.data), 1u);
        ASSERT_EQ(c->solutions.count, 1);
        EXPECT_EQ(Word(c->solutions.e.items[0].value.data), kLetter);
        Free(c);
    }
    if (auto* c = Read<Constraints>(8, 1)) {
        EXPECT_EQ(c->message, nullptr) << "an empty message";
        // The type survives even when there is no value, so code that uses a guard has to look at
        // valueCount and not at the type.
        EXPECT_EQ(c->guarded.valueCount, 0) << "a value of size 0 is absent";
        EXPECT_EQ(c->guarded.value.type, DDD_VALUE_DWORD) << "its type is kept";
        Free(c);
    }
    if (auto* c = Read<ImCondition>(9, 1)) {
        EXPECT_EQ(c->conditions.count, 1);
        EXPECT_EQ(c->placement.x, 5);
        // A negative coordinate must keep its sign, so the placement has to be read as signed
        // numbers.
        EXPECT_EQ(c->placement.y, -6);
        EXPECT_EQ(c->placement.imageId, 1);
        Free(c);
    }
    if (auto* p = Read<Paper>(10, 1)) {
        EXPECT_EQ(p->head.id, kA4);
        EXPECT_EQ(Text(p->name), "A4");
        EXPECT_EQ(p->flagByte, 0x80);
        ExpectPoint(p->lower, 2100, 2970, "size");
        ExpectPoint(p->imageableUpper, 2010, 2880, "imageable (SizeData 2)");
        // One SizeData record supplies both margin points: its lower corner (50, 40) becomes the
        // first and its upper corner (30, 20) the second. The same four numbers are read directly
        // from category 17 further down.
        ExpectPoint(p->marginFirst, 50, 40, "margins (SizeData 3)");
        ExpectPoint(p->marginSecond, 30, 20, "margins");
        EXPECT_EQ(p->portraitArg, 26);
        EXPECT_EQ(p->reserved, 0xBEEF);
        EXPECT_EQ(p->duplex, duplex ? 2 : 0);
        ExpectPoint(p->duplexUpper, duplex ? 3000 : 0, duplex ? 4200 : 0, "duplex limits");
        EXPECT_EQ(p->additionalFlag, flag ? 0x0101 : 0);
        Free(p);
    }
    if (auto* f = Read<Font>(11, 1)) {
        EXPECT_EQ(Text(f->name), "Mincho");
        EXPECT_EQ(f->secondName, nullptr);
        ASSERT_EQ(f->faceCount, 2);
        EXPECT_EQ(Text(f->faces[1]), "Helvetica");
        ASSERT_EQ(f->secondFaceCount, 1);
        EXPECT_EQ(Text(f->secondFaces[0]), "Times");
        ASSERT_EQ(f->qfmSize, 6u);
        EXPECT_EQ(memcmp(f->qfm, "QFMQFM", 6), 0);
        EXPECT_EQ(f->additionalFlag, 3) << "stored in every format";
        // The typed values come with the same formats as the second names. A string is reached
        // through value.text, while a number such as 590 lies in the bytes of the slot itself.
        ASSERT_EQ(f->valueCount, second ? 2 : 0);
        if (second) {
            EXPECT_EQ(Text(f->values[0].value.text), "PclName");
            EXPECT_EQ(Dword(f->values[1].value.bytes), 590u);
        }
        Free(f);
    }
    if (auto* i = Read<Image>(12, 1)) {
        EXPECT_EQ(i->kind, 1);
        EXPECT_EQ(i->word1, 11);
        EXPECT_EQ(i->word2, 22);
        ASSERT_EQ(i->bitmapSize, 8u) << "the 14-byte file header is dropped";
        EXPECT_EQ(memcmp(i->bitmap, "INFOBITS", 8), 0);
        Free(i);
    }
    if (auto* t = Read<TolmRecord>(15, 1)) {
        EXPECT_EQ(t->hint, 1333);
        EXPECT_EQ(Text(t->command), "JOBATTR");
        // The argument comes back as stored, quotes included and with its %s not filled in.
        EXPECT_EQ(Text(t->argument), "\"%s\"");
        EXPECT_EQ(t->additionalFlag, flag ? 1 : 0);
        Free(t);
    }
    if (auto* t = Read<TrvRecord>(16, 1)) {
        EXPECT_EQ(t->conditions.count, 1);
        EXPECT_EQ(t->value1, 7);
        EXPECT_EQ(t->value2, 8);
        ASSERT_EQ(t->dataSize, 2);
        EXPECT_EQ(memcmp(t->data, "ab", 2), 0);
        Free(t);
    }
    if (auto* s = Read<SizeData>(17, 3)) {
        ExpectPoint(s->lower, 50, 40, "SizeData 3 lower");
        ExpectPoint(s->upper, 30, 20, "SizeData 3 upper");
        Free(s);
    }
    if (auto* i = Read<Icon>(18, 1)) {
        ASSERT_EQ(i->icon.size, 8);
        EXPECT_EQ(memcmp(i->icon.data, "ICONDATA", 8), 0);
        Free(i);
    }
    if (duplex) {
        if (auto* p = Read<PaperType>(19, 1)) {
            EXPECT_EQ(Text(p->name), "Plain");
            EXPECT_EQ(p->duplex, 1);
            EXPECT_EQ(Text(p->secondName), second ? "PLAIN" : "(null)");
            Free(p);
        }
    }
    if (auto* g = Read<GroupedDevmodeValues>(20, 1)) {
        EXPECT_EQ(g->kept, 0xAAAA);
        EXPECT_EQ(g->elementType, 1);
        EXPECT_EQ(g->elementSize, 1);
        ASSERT_EQ(g->count, 3);
        // The group is returned raw: the second BOOL byte is still 7. Only
        // DFILE_ExpandGroupedDevmodeValues turns such bytes into 4-byte 0 or 1, as
        // GroupedValuesExpand checks on this same record.
        EXPECT_EQ(g->elements[1], 7);
        Free(g);
    }
    if (auto* f = Read<Favorite>(21, 1)) {
        EXPECT_EQ(Text(f->name), "Fav");
        ASSERT_EQ(f->settingCount, 3);
        EXPECT_EQ(f->settings[0].ddmId, 8);
        EXPECT_EQ(f->settings[0].value.size, 2);
        EXPECT_EQ(Text(f->settings[1].value.value.text), "Hi");
        EXPECT_EQ(f->settings[2].value.type, 9);
        EXPECT_EQ(f->settings[2].value.size, 8);
        // A block that does not fit the slot is reached through a pointer, so it is compared by
        // content and by the size checked just before.
        EXPECT_EQ(memcmp(f->settings[2].value.value.block, "12345678", 8), 0) << "longer than the inline slot";
        Free(f);
    }
    if (auto* q = Read<OmbqQuery>(22, 1)) {
        EXPECT_EQ(q->queryClass, 2);
        EXPECT_EQ(q->ddmId, 15);
        EXPECT_EQ(q->size, 4) << "forced for DDM type 1";
        EXPECT_EQ(q->queryType, 3);
        EXPECT_EQ(q->flags, 0x55);
        EXPECT_EQ(q->index, 2);
        ASSERT_EQ(q->names.count, 2);
        EXPECT_EQ(Text(q->names.e.strings[1].text), "mode");
        ASSERT_EQ(q->values.count, 1);
        EXPECT_EQ(Dword(q->values.e.values[0].value.bytes), 42u);
        Free(q);
    }
    if (auto* t = Read<TrayIndex>(23, 1)) {
        ASSERT_EQ(t->trays.count, 2);
        EXPECT_EQ(t->trays.e.trays[1].first, 4);
        EXPECT_EQ(t->trays.e.trays[1].third, 6);
        Free(t);
    }
}

INSTANTIATE_TEST_SUITE_P(OldestAndNewestFormat, DddRecordsTest, ::testing::Values(0x100u, 0x1000u),
                         [](const ::testing::TestParamInfo<uint32_t>& p) {
                             // The number is printed in decimal, so the two runs are named
                             // Format256 and Format4096; a test filter has to use those names.
                             return "Format" + std::to_string(p.param);
                         });

// For tests that choose their own format or source and so take no parameter.
class DddRecordTest : public DddTest {};

// Loads the same item with both flags and compares them: what identifies the item must agree, and
// only the parts a brief load skips may differ.
TEST_F(DddRecordTest, TheBriefLoadLeavesOutTheBulkyParts) {
    ASSERT_EQ(OpenCompiled(FullModelSource(0x1000)), DDD_OK);
    auto* full = Read<OptionItem>(14, 1, DDD_LOAD_ALL);
    auto* brief = Read<OptionItem>(14, 1, DDD_LOAD_BRIEF);
    ASSERT_TRUE(full && brief);
    EXPECT_EQ(Text(brief->name), Text(full->name));
    EXPECT_EQ(brief->refCategory, full->refCategory);
    EXPECT_EQ(brief->refId, full->refId);
    EXPECT_EQ(Word(brief->value.data), Word(full->value.data));
    EXPECT_EQ(brief->iconId, full->iconId);
    // A full load of this item gives a size reference of 1 and two constraints, so the zeros here
    // and on the next line come from the load flag and not from the source.
    EXPECT_EQ(brief->sizeRef, 0);
    EXPECT_EQ(brief->constraintsB.count, 0);
    Free(full);
    Free(brief);

    auto* font = Read<Font>(11, 1, DDD_LOAD_BRIEF);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->qfm, nullptr);
    EXPECT_EQ(font->qfmSize, 0u);
    // The metrics are left out of the result but still lie in the file, so the reader has to step
    // over their bytes to find this flag. The image's word2 below is checked after a skipped
    // bitmap too.
    EXPECT_EQ(font->additionalFlag, 3) << "the fields after the metrics still read";
    Free(font);
    auto* image = Read<Image>(12, 1, DDD_LOAD_BRIEF);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bitmap, nullptr);
    EXPECT_EQ(image->word2, 22);
    Free(image);
}

// DevmodeValues as their file forms give them, read with DFILE_ReadDEVValue
// (an owned copy): each is the guarded value of a rule, whose flags follow it.
TEST_F(DddRecordTest, DevmodeValues) {
    struct Case {
        const char* value; // as the source writes it
        WORD type, size;
        std::string data;  // as held
        // Three bytes of size and type, then the stored data: a BOOL takes 3 + 1 = 4, an int32 3 +
        // 4 = 7, the LOGFONT block 3 + 8 = 11. The string "Hi" is stored as three single bytes, 3
        // + 3 = 6, yet held as six bytes of UTF-16, so the size held and the bytes consumed have
        // to be checked apart.
        DWORD next;        // bytes the value takes in the file
    } cases[] = {
        {"bool 5", 1, 4, std::string("\x01\0\0\0", 4), 4},               // BOOL: one byte, held as 4-byte 1
        {"sized 4 bool 0", 1, 4, std::string(4, '\0'), 4},               // one byte whatever the size says
        {"int32 none", 10, 0, "", 3},                                    // size 0: no data and no following bytes
        {"sized 2 int32 0x01020304", 10, 4, "\x04\x03\x02\x01", 7},      // always four bytes
        {"word 9", 3, 2, std::string("\x09\0", 2), 5},
        {"logfont x\"4c 4f 47 46 4f 4e 54 21\"", 9, 8, "LOGFONT!", 11},
        {"string \"Hi\"", 6, 6, std::string("H\0i\0\0\0", 6), 6},
    };
    std::string rules = MainFile(0x1000);
    for (size_t n = 1; n <= std::size(cases); ++n)
        rules += "constraint-b " + std::to_string(n) + "\n  guard 1 op 0 " + cases[n - 1].value + "\n  flags 0x1234\n";
    ASSERT_EQ(OpenCompiled(rules), DDD_OK);
    WORD n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The record's 4-byte prefix and id, then the guard's first word,
        // operator and DDM id before its value.
        DFILE* at = nullptr;
        // Besides moving to the record, the call sets at to the file that holds it, so all further
        // reads go through at and not through main_.
        ASSERT_EQ(DFILE_GotoData(&main_, &companion_, 8, ++n, &at), DDD_OK);
        // The last 5 are a word, a one-byte operator and a two-byte DDM id, which puts the cursor
        // 11 bytes into the record, on the first byte of the value.
        ASSERT_EQ(DFILE_Seek(at, DFILE_SEEK_RELATIVE, 4 + 2 + 5), DDD_OK);
        const DWORD start = at->cursor;
        // Start values that no case expects, so an output the call fails to write is noticed. For
        // the case without data, the null pointer must likewise have been written over the poison.
        WORD type = 0xEEEE, size = 0xEEEE;
        void* data = reinterpret_cast<void*>(kPoison);
        ASSERT_EQ(DFILE_ReadDEVValue(at, &type, &size, &data), DDD_OK);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.size);
        // Checked before the flags are read, since that read moves the cursor on.
        EXPECT_EQ(at->cursor, start + c.next);
        WORD flags = 0;
        EXPECT_EQ(dfile_ReadU16(at, &flags), DDD_OK);
        EXPECT_EQ(flags, 0x1234) << "the next field follows the value";
        if (c.data.empty()) {
            EXPECT_EQ(data, nullptr);
        } else {
            ASSERT_NE(data, nullptr);
            // Built with an explicit length because the data contains zero bytes, at which a plain
            // C string would end.
            EXPECT_EQ(std::string((const char*)data, c.data.size()), c.data);
        }
        // The caller owns the copy and has to release it; a value of size 0 brings none.
        if (data) GlobalFree(data);
    }
}

TEST_F(DddRecordTest, GroupedValuesExpand) {
    ASSERT_EQ(OpenCompiled(FullModelSource(0x1000)), DDD_OK);
    struct Case {
        // Position of the group within its category. It is stored as the two data bytes of a value
        // of type DDD_VALUE_GROUPED, and expansion replaces that value in place with the elements
        // of the group.
        WORD position;
        WORD type, size, count;
        std::vector<DWORD> values; // for types 1 and 10
        BYTE owned;
    } cases[] = {
        {1, 1, 4, 3, {0, 1, 1}, 1},              // three BOOL bytes become 4-byte 0/1
        {2, 10, 4, 2, {7, 0x12345678}, 1},
        {3, 3, 2, 2, {}, 0},                     // other types stay in the image
    };
    for (const Case& c : cases) {
        DevmodeValue v{DDD_VALUE_GROUPED, 2, nullptr, 1, 1};
        // The value starts out owning a heap block that holds only the position. After the call
        // the same structure describes the elements, and its owned field tells whether they are a
        // new block or a pointer into the image.
        v.data = GlobalAlloc(GMEM_FIXED, 2);
        memcpy(v.data, &c.position, 2);
        ASSERT_EQ(DFILE_ExpandGroupedDevmodeValues(&main_, &v), DDD_OK) << c.position;
        EXPECT_EQ(v.type, c.type);
        EXPECT_EQ(v.size, c.size);
        EXPECT_EQ(v.count, c.count);
        EXPECT_EQ(v.owned, c.owned);
        for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(static_cast<DWORD*>(v.data)[i], c.values[i]);
        if (c.values.empty()) {
            // WORD elements are two bytes wide, so the second one lies at byte offset 2. It is
            // read with Word because elements left in the image need not be aligned.
            EXPECT_EQ(Word(static_cast<BYTE*>(v.data) + 2), 6);
        }
        DFREE_FreeDevmodeValue(&v);
    }
    // The two bytes are 9 in little-endian order, a position beyond the three groups of the model.
    // Owned is 0 because the data is a string literal that must never be freed.
    DevmodeValue beyond{DDD_VALUE_GROUPED, 2, (void*)"\x09\x00", 1, 0};
    EXPECT_EQ(DFILE_ExpandGroupedDevmodeValues(&main_, &beyond), DDD_ERR_NOT_FOUND);
    EXPECT_EQ(beyond.type, DDD_VALUE_GROUPED) << "left as it was";
    // The bytes would name an existing group, but type 3 is not a grouped value, so the call
    // succeeds and changes nothing.
    DevmodeValue other{3, 2, (void*)"\x01\x00", 1, 0};
    EXPECT_EQ(DFILE_ExpandGroupedDevmodeValues(&main_, &other), DDD_OK);
    EXPECT_EQ(other.type, 3);
}

// Records whose bytes break a rule of their category (unchecked: the
// compiler would refuse most of them), each the one record of its file
// beside SizeData 1.
TEST_F(DddRecordTest, BrokenRecordsAreRefused) {
    struct Case {
        const char* what;
        uint32_t format;
        int category;
        const char* record;
        // The flag can decide the outcome: an image of kind 3 is refused when its bitmap is loaded
        // and accepted when it is skipped. Metrics that run past the end fail even in a brief
        // load, because they must still be stepped over.
        int load;
        DddError status;
    } cases[] = {
        {"icon without data", 0x1000, 18, "icondata 1\n", DDD_LOAD_ALL, DDD_ERR_FAILURE},
        {"empty face name", 0x1000, 11, "font 1 \"F\"\n  faces \"\"\n", DDD_LOAD_ALL, DDD_ERR_FAILURE},
        {"image kind 3, load 1", 0x1000, 12, "image 1\n  kind 3\n  bitmap x\"78 78 78 78 78 78 78 78 78 78 78 78 78 78\"\n",
         DDD_LOAD_ALL, DDD_ERR_FAILURE},
        {"image kind 3, load 0", 0x1000, 12, "image 1\n  kind 3\n  bitmap x\"78 78 78 78 78 78 78 78 78 78 78 78 78 78\"\n",
         DDD_LOAD_BRIEF, DDD_OK},
        {"bitmap shorter than its file header", 0x1000, 12,
         "image 1\n  kind 1\n  bitmap x\"78 78 78 78 78 78 78 78 78 78 78 78 78\"\n", DDD_LOAD_ALL, DDD_ERR_FAILURE},
        {"paper type in a format-256 file", 0x100, 19, "papertype 1 \"Plain\"\n  duplex 1\n", DDD_LOAD_ALL,
         DDD_ERR_FAILURE},
        // The list's length leaves room for a string's three bytes at the
        // least, so that the empty string itself is refused.
        {"empty string in a list", 0x1000, 22, "query 1\n  attribute \"\"\n  damage length attribute +1\n",
         DDD_LOAD_ALL, DDD_ERR_FAILURE},
        {"elements past the list's length", 0x1000, 22, "query 1\n  typed int32 42\n  damage length typed -4\n",
         DDD_LOAD_ALL, DDD_ERR_FAILURE},
        {"count beyond the list's length", 0x1000, 23, "trayindex 1\n  damage count entry +60000\n", DDD_LOAD_ALL,
         DDD_ERR_FAILURE},
        {"duplex size reference missing", 0x200, 10,
         "paper 1 \"P\"\n  size 1\n  imageable 1\n  margins 1\n  duplex 1\n  duplex-size 99\n", DDD_LOAD_ALL,
         DDD_ERR_NOT_FOUND},
        {"grouped elements past the end", 0x1000, 20, "grouped 1\n  element-type 3\n  element-size 2\n  count 100\n",
         DDD_LOAD_ALL, DDD_ERR_FAILURE},
        {"metrics past the end", 0x1000, 11, "font 1 \"F\"\n  metrics x\"51 46\"\n  damage length metrics +998\n",
         DDD_LOAD_BRIEF, DDD_ERR_FAILURE},
    };
    for (const Case& c : cases) {
        // SizeData 1 gives the paper case three valid references, so only its duplex size 99 is
        // missing and NOT_FOUND can come from nothing else.
        const std::string source =
            "unchecked\n" + MainFile(c.format) + "sizedata 1 lower 1 2 upper 3 4\n" + c.record;
        ASSERT_EQ(OpenCompiled(source), DDD_OK) << c.what;
        // Poisoned so that the null expected after a failure has to be written by the call itself.
        void* record = reinterpret_cast<void*>(kPoison);
        DddError status = ddd_GetDataByIDX(c.load, &main_, &companion_, (WORD)c.category, 1, 0, &record);
        EXPECT_EQ(status, c.status) << c.what << ": expected " << ddd_StatusName(c.status) << ", got "
                                    << ddd_StatusName(status);
        if (status == DDD_OK)
            ddd_Free(&record, DDD_FREE_OWN_TYPE);
        else
            EXPECT_EQ(record, nullptr) << c.what;
        // Every pass opens its file into the same main_ and companion_, so the previous one is
        // closed first, whether or not its record could be read.
        ddd_CloseFile(&main_, &companion_);
    }
}

// The paper is the file's last record: the duplex fields of newer formats
// would lie past its end, and their size reference would be looked up.
TEST_F(DddRecordTest, FormatOf256PaperLooksUpOnlyItsThreeReferences) {
    ASSERT_EQ(OpenCompiled(MainFile(0x100) + "sizedata 5 lower 1 2 upper 3 4\n"
                                             "paper 1 \"P\"\n  size 5\n  imageable 5\n  margins 5\n  portrait 3\n"),
              DDD_OK);
    auto* p = Read<Paper>(10, 1);
    ASSERT_TRUE(p);
    // The portrait argument is the last field of the source, so its value shows that the reader
    // got through the whole record.
    EXPECT_EQ(p->portraitArg, 3);
    EXPECT_EQ(p->duplexRef, 0);
    Free(p);
}

TEST_F(DddRecordTest, FreeingByType) {
    ASSERT_EQ(OpenCompiled(FullModelSource(0x1000)), DDD_OK);
    void* paper = nullptr;
    ASSERT_EQ(ddd_GetDataByIndexX(DDD_LOAD_ALL, &main_, &companion_, 10, 1, &paper), DDD_OK);
    // ddd_Free clears the caller's pointer even when it refuses the type. Without this copy the
    // paper could not be freed afterwards with the right one.
    void* keep = paper;
    EXPECT_EQ(ddd_Free(&paper, DDD_CAT_INPUT_TRAY), DDD_ERR_FAILURE) << "a Tray routine for a Paper";
    EXPECT_EQ(paper, nullptr) << "cleared in every case";
    paper = keep;
    EXPECT_EQ(ddd_Free(&paper, DDD_CAT_PAPER), DDD_OK);

    void* option = nullptr;
    ASSERT_EQ(ddd_GetDataByIndexX(DDD_LOAD_ALL, &main_, &companion_, 3, 1, &option), DDD_OK);
    // The record was read from category 3 and is freed under the constant of the other Option
    // category.
    EXPECT_EQ(ddd_Free(&option, DDD_CAT_OPTION), DDD_OK) << "the Option routine frees both Option categories";

    void* plain = GlobalAlloc(GMEM_FIXED, 10);
    EXPECT_EQ(ddd_Free(&plain, 0), DDD_OK) << "type 0 frees a plain block";
    EXPECT_EQ(plain, nullptr);
    void* none = nullptr;
    // A null record and a null address of the pointer are both answered with a failure status, so
    // a second free through a cleared pointer is reported and does no harm.
    EXPECT_EQ(ddd_Free(&none, DDD_FREE_OWN_TYPE), DDD_ERR_FAILURE);
    EXPECT_EQ(ddd_Free(nullptr, DDD_FREE_OWN_TYPE), DDD_ERR_FAILURE);

    EXPECT_EQ(DFREE_FreeFont(nullptr), 0);
    EXPECT_EQ(DALLOC_AllocData(&main_, DDD_CAT_PRINTERINFO), nullptr) << "no printer-information record";
    auto* gui = static_cast<GUIData*>(DALLOC_AllocData(&main_, DDD_KIND_GUIDATA));
    ASSERT_NE(gui, nullptr);
    // This record is allocated directly and not read from the file, yet its head takes the format
    // version of the open file.
    EXPECT_EQ(gui->head.formatVersion, 0x1000u);
    // GPTR returns zeroed memory, so these four bytes already form an empty, terminated wide
    // string.
    gui->name = (LPWSTR)GlobalAlloc(GPTR, 4);
    gui->icon = static_cast<IconRawDataRecord*>(DALLOC_AllocData(&main_, DDD_KIND_ICONRAWDATA));
    void* g = gui;
    // A single call has to release three allocations: the icon record, the name and the GUIData
    // that holds both. Afterwards gui still has the old address and must not be used; only g is
    // cleared.
    EXPECT_EQ(ddd_Free(&g, DDD_FREE_OWN_TYPE), DDD_OK) << "with its name and icon";
    void* refused = nullptr;
    EXPECT_EQ(DFILE_GetData(DDD_LOAD_ALL, &main_, &main_, &companion_, DDD_CAT_FILEINFO, &refused), DDD_ERR_FAILURE);
    EXPECT_EQ(DFILE_GetData(DDD_LOAD_ALL, &main_, &main_, &companion_, DDD_CAT_PRINTERINFO, &refused),
              DDD_ERR_FAILURE);
}

} // namespace
