// mrlsetdb as the driver libraries use it: loaded from the driver directory,
// its two entry points bound by name. Every catalogued item is written and
// read back with no other byte of the three blocks changed; the special
// items, the derived edge items and the result codes as case tables; bad
// input (unterminated fields, short buffers, NULL records) answered without
// reading past a buffer.
#include "ddm_ids.h"
#include "dma_catalog.h"
#include "mrltest.h"
#include "transedge.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace mrltest;

namespace {

constexpr WORD S = DDMTYPE_SHORT, W = DDMTYPE_WORD, DW = DDMTYPE_DWORD, L = DDMTYPE_LONG, B = DDMTYPE_BYTE,
               BL = DDMTYPE_BOOL, STR = DDMTYPE_STRING, LF = DDMTYPE_LOGFONT, LFF = DDMTYPE_FONTFIELD;

// Where an item lies and how many bytes it spans, from the catalogue alone.
struct Place {
    WORD block;
    DWORD offset, width;
};

Place PlaceOf(WORD id) {
    WORD block = 0xFFFF;
    const DMA_ITEM* item = nullptr;
    EXPECT_EQ(dma_LookupItem(id, &block, &item), DMA_OK) << id;
    if (!item) return {0, 0, 0};
    DWORD width = 4;
    switch (item->wType) {
    case STR:
    case LF: width = item->dwMax; break;
    case S:
    case W: width = 2; break;
    case B: width = 1; break;
    }
    return {block, item->dwOffset, width};
}

const DMA_ITEM* ItemOf(WORD id) {
    const DMA_ITEM* item = nullptr;
    dma_LookupItem(id, nullptr, &item);
    return item;
}

// The bit of a bit item: bit n of its word is the n-th id of its run.
DWORD MaskOf(WORD id) {
    WORD start = id >= 4609 ? 4609 : id >= 4097 ? 4097 : id >= 1345 ? 1345 : id >= 1313 ? 1313 : 1281;
    return 1u << (id - start);
}

class SetdbTest : public RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        MountBuildDriverDirectory();
        lib_ = LoadLibraryW(PLAT_DRIVER_DIRECTORY u"\\mrlsetdb.dll");
        ASSERT_NE(lib_, nullptr) << plat_ErrorName(GetLastError());
        get_ = reinterpret_cast<PFN_dma_GetValue>(GetProcAddress(lib_, DMA_GETVALUE_EXPORT));
        set_ = reinterpret_cast<PFN_dma_SetValue>(GetProcAddress(lib_, DMA_SETVALUE_EXPORT));
        ASSERT_NE(get_, nullptr);
        ASSERT_NE(set_, nullptr);
        // Exactly sized records: a read past one is a sanitizer error.
        dm_.reset(new TRVDEVMODE());
        pd_.reset(new PrinterData());
        dm_->dmPublic.dmOrientation = DMORIENT_PORTRAIT;
        Byte(DDM_PAGES_PER_SHEET) = 1;
    }
    void TearDown() override {
        if (lib_) FreeLibrary(lib_);
        RootTest::TearDown();
    }

    BYTE* Base(WORD block) { return dma_BlockBase(dm_.get(), pd_.get(), block); }
    BYTE& Byte(WORD id) {
        Place p = PlaceOf(id);
        return Base(p.block)[p.offset];
    }

    // A read into a poisoned 4-byte buffer: raw as the buffer holds it, value
    // the bytes of the type handed out.
    struct Read {
        WORD result, type, block;
        DWORD size, raw, value;
    };
    Read Get(WORD id) {
        Read r = {0, (WORD)kPoison, (WORD)kPoison, kPoison, kPoison, kPoison};
        r.result = get_(id, dm_.get(), pd_.get(), &r.type, &r.size, &r.raw, &r.block);
        DWORD handed = 4;
        dma_GetDataSize(id, r.type, &handed);
        r.value = handed < 4 ? r.raw & ((1u << 8 * handed) - 1) : r.raw;
        return r;
    }
    DWORD Value(WORD id) {
        Read r = Get(id);
        EXPECT_EQ(r.result, DMA_OK) << id << ": " << dma_ResultName(r.result);
        return r.value;
    }
    WORD Set(WORD id, WORD type, DWORD size, DWORD value) {
        return set_(id, dm_.get(), pd_.get(), type, size, &value);
    }
    WORD SetPointer(WORD id, WORD type, DWORD size, const void* pointer) {
        return set_(id, dm_.get(), pd_.get(), type, size, &pointer);
    }

    HMODULE lib_ = nullptr;
    PFN_dma_GetValue get_ = nullptr;
    PFN_dma_SetValue set_ = nullptr;
    std::unique_ptr<TRVDEVMODE> dm_;
    std::unique_ptr<PrinterData> pd_;
};

#define EXPECT_RESULT(expected, actual) \
    EXPECT_EQ(actual, expected) << "want " << dma_ResultName(expected) << ", got " << dma_ResultName(actual)

TEST_F(SetdbTest, ExportsOnlyTheTwoEntryPoints) {
    std::string command = std::string(MRL_TEST_NM) + " -D --defined-only --format=posix " MRL_TEST_DRIVER_DIR
                          "/mrlsetdb.so";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::set<std::string> names;
    char line[512];
    while (fgets(line, sizeof line, out)) {
        std::string name(line, strcspn(line, " \n"));
        char kind = line[name.size() + 1];
        if (kind == 'T' || kind == 'D' || kind == 'R' || kind == 'B' || kind == 'W' || kind == 'V')
            names.insert(name);
    }
    EXPECT_EQ(pclose(out), 0) << command;
    EXPECT_EQ(names, (std::set<std::string>{"dma_GetValue", "dma_SetValue"}));
    for (const char* internal : {"dma_GetInfo", "dma_CheckTypeAndSize", "dma_LookupItem", "aId_FuncTbl",
                                 "TransEdge_TranslatePosToEdge", "DMA_GetValue"})
        EXPECT_EQ(GetProcAddress(lib_, internal), nullptr) << internal;
}

// Every catalogued item: a distinctive value written and read back, and no
// byte of the three blocks changed outside the item's own field and the
// fields a write also keeps in step (the other font angle field, the edge
// item of a position; for item 14 print quality and Y resolution, never
// dmColor, which its four stored bytes cover).
TEST_F(SetdbTest, EveryItemRoundTripsAndTouchesOnlyItsOwnBytes) {
    // A baseline of varied bytes in which the position items translate and
    // the font angles read.
    for (WORD block = 0; block < DMA_BLOCK_COUNT; ++block)
        for (DWORD i = 0; i < dma_BlockSize(block); ++i) Base(block)[i] = (BYTE)(i * 131 + block * 71 + 17);
    dm_->dmPublic.dmOrientation = DMORIENT_PORTRAIT;
    Byte(DDM_PAGES_PER_SHEET) = 1;
    memcpy(&Byte(DDM_STAMP_FONT_ORIENTATION), &Byte(DDM_STAMP_FONT_ESCAPEMENT), 4);
    memcpy(&Byte(DDM_HF_FONT_ORIENTATION), &Byte(DDM_HF_FONT_ESCAPEMENT), 4);
    Byte(DDM_BINDING_POSITION) = Byte(DDM_STAPLE_POSITION) = Byte(DDM_PUNCH_POSITION) = 0;
    std::vector<BYTE> baseline[DMA_BLOCK_COUNT];
    for (WORD block = 0; block < DMA_BLOCK_COUNT; ++block)
        baseline[block].assign(Base(block), Base(block) + dma_BlockSize(block));

    // Valid positions with their edges under portrait, one page per sheet.
    struct Derived {
        WORD id, position, edgeId, edge;
    } derived[] = {{DDM_BINDING_POSITION, 2, DDM_BINDING_EDGE, 4},
                   {DDM_STAPLE_POSITION, 3, DDM_STAPLE_EDGE, 0x0101},
                   {DDM_PUNCH_POSITION, 2, DDM_PUNCH_EDGE, 0x0101}};

    size_t items = 0;
    for (WORD row = 0; row < DMA_ROW_COUNT; ++row) {
        for (const DMA_ITEM* item = aId_FuncTbl[row].pItems; item->wDdmId; ++item, ++items) {
            const WORD id = item->wDdmId;
            SCOPED_TRACE("item " + std::to_string(id));
            for (WORD block = 0; block < DMA_BLOCK_COUNT; ++block)
                memcpy(Base(block), baseline[block].data(), baseline[block].size());
            Place own = PlaceOf(id);
            BYTE* at = Base(own.block) + own.offset;
            std::vector<Place> allowed = {own};
            const Derived* d = nullptr;
            for (const Derived& c : derived)
                if (c.id == id) d = &c;
            if (d) allowed.push_back(PlaceOf(d->edgeId));
            if (id == DDM_STAMP_FONT_ANGLE) allowed.push_back(PlaceOf(DDM_STAMP_FONT_ORIENTATION));
            if (id == DDM_HF_FONT_ANGLE) allowed.push_back(PlaceOf(DDM_HF_FONT_ORIENTATION));
            if (id == DDM_QUALITY_AND_YRES) allowed = {PlaceOf(DDM_PRINTQUALITY), PlaceOf(DDM_YRESOLUTION)};

            WORD writeType = item->wPresentedType ? item->wPresentedType : item->wType;
            DWORD typeSize = 0;
            ASSERT_TRUE(dma_GetDataSize(id, writeType, &typeSize));
            Read r;
            if (item->wType == STR) {
                std::u16string text;
                for (DWORD k = 0; k + 1 < item->dwMax / 2; ++k) text += (char16_t)(u'A' + (id + k) % 26);
                EXPECT_RESULT(DMA_OK, SetPointer(id, STR, item->dwMax, text.c_str()));
                r = Get(id);
                EXPECT_EQ(r.size, 2 * text.size() + 2);
                EXPECT_EQ(r.value, own.offset) << "a string reads as its offset";
                EXPECT_EQ(memcmp(at, text.c_str(), 2 * text.size() + 2), 0);
            } else if (item->wType == LF) {
                LOGFONTW font;
                for (size_t k = 0; k < sizeof font; ++k) ((BYTE*)&font)[k] = at[k] ^ 0xFF;
                EXPECT_RESULT(DMA_OK, SetPointer(id, LF, sizeof font, &font));
                r = Get(id);
                EXPECT_EQ(r.size, sizeof font);
                EXPECT_EQ(r.value, own.offset);
                EXPECT_EQ(memcmp(at, &font, sizeof font), 0);
            } else if (dma_IsBitFlagItem(id)) {
                DWORD before = Value(id);
                EXPECT_RESULT(DMA_OK, Set(id, writeType, typeSize, !before));
                r = Get(id);
                EXPECT_EQ(r.value, (DWORD)!before);
                EXPECT_EQ(rec_GetDword(at) ^ rec_GetDword(baseline[own.block].data() + own.offset), MaskOf(id))
                    << "exactly its own bit";
            } else if (id == DDM_QUALITY_AND_YRES) {
                WORD quality = (WORD)~dm_->dmPublic.dmPrintQuality, yres = (WORD)~dm_->dmPublic.dmYResolution;
                DWORD packed = (DWORD)quality << 16 | yres;
                EXPECT_RESULT(DMA_OK, Set(id, DW, 4, packed));
                r = Get(id);
                EXPECT_EQ(r.value, packed);
                EXPECT_EQ((WORD)dm_->dmPublic.dmPrintQuality, quality);
                EXPECT_EQ((WORD)dm_->dmPublic.dmYResolution, yres);
            } else if (id >= DDM_SCALE_LANE_FIRST && id <= DDM_SCALE_LANE_LAST) {
                DWORD old = rec_GetDword(at), mask = 0xFFu << (8 * ((id - DDM_SCALE_LANE_FIRST) % 3));
                EXPECT_RESULT(DMA_OK, Set(id, DW, 4, ~old));
                EXPECT_EQ(rec_GetDword(at), old ^ mask) << "only its own byte";
                r = Get(id);
                EXPECT_EQ(r.value, ~old & mask) << "unshifted";
            } else {
                // The stored bytes change, each of them; a BYTE written as a
                // WORD brings a high byte that must not be stored.
                DWORD stored = 0;
                memcpy(&stored, at, own.width);
                DWORD want = d ? d->position : stored ^ (0xA5A5A5A5u >> (32 - 8 * own.width));
                DWORD value = want | (typeSize > own.width ? 0x5A00u : 0);
                EXPECT_RESULT(DMA_OK, Set(id, writeType, typeSize, value));
                r = Get(id);
                EXPECT_EQ(r.value, want);
                if (typeSize < 4) {
                    EXPECT_EQ(r.raw >> (8 * typeSize), kPoison >> (8 * typeSize)) << "nothing past its size";
                }
                DWORD now = 0;
                memcpy(&now, at, own.width);
                EXPECT_EQ(now, want);
                if (d) {
                    EXPECT_EQ(Value(d->edgeId), d->edge) << "edge item " << d->edgeId;
                }
            }
            EXPECT_EQ(r.result, DMA_OK);
            EXPECT_EQ(r.block, own.block);
            EXPECT_EQ(r.type, writeType) << "handed out as its presented type";
            if (item->wType != STR && item->wType != LF) {
                EXPECT_EQ(r.size, typeSize);
            }

            for (WORD block = 0; block < DMA_BLOCK_COUNT; ++block)
                for (DWORD i = 0; i < dma_BlockSize(block); ++i) {
                    bool mayChange = false;
                    for (const Place& p : allowed)
                        mayChange |= p.block == block && i >= p.offset && i < p.offset + p.width;
                    if (!mayChange && Base(block)[i] != baseline[block][i]) {
                        ADD_FAILURE() << "block " << block << " byte " << i << " changed";
                        break;
                    }
                }
        }
    }
    EXPECT_EQ(items, 679u);
}

TEST_F(SetdbTest, ResultCodesOfWrites) {
    struct Case {
        WORD id, type;
        DWORD size, value;
        WORD result;
    } cases[] = {
        {DDM_ORIENTATION, S, 4, 1, DMA_ERR_SIZE},   // a short with a size of 4
        {DDM_ORIENTATION, W, 2, 1, DMA_ERR_TYPE},   // neither stored nor presented
        {DDM_ORIENTATION, S, 2, 1, DMA_OK},
        {DDM_NUP_ORDER, W, 2, 3, DMA_OK},           // BYTE presented as WORD: both types
        {DDM_NUP_ORDER, B, 1, 3, DMA_OK},
        {DDM_NUP_ORDER, B, 2, 3, DMA_ERR_SIZE},
        {DDM_NUP_ORDER, DW, 4, 3, DMA_ERR_TYPE},
        {DDM_ZOOM_ON, BL, 1, 1, DMA_OK},            // a bit item under its own type: any size
        {DDM_ZOOM_ON, BL, 77, 1, DMA_OK},
        {DDM_ZOOM_ON, B, 1, 1, DMA_ERR_TYPE},
        {DDM_HF_USERNAME_ON, B, 1, 1, DMA_OK},      // presented as BYTE: each type its size
        {DDM_HF_USERNAME_ON, BL, 4, 1, DMA_OK},
        {DDM_HF_USERNAME_ON, BL, 1, 1, DMA_ERR_SIZE},
        {DDM_HF_USERNAME_ON, B, 4, 1, DMA_ERR_SIZE},
        {DDM_INVERTED_BIT, DW, 4, 1, DMA_OK},
        {DDM_INVERTED_BIT, DW, 2, 1, DMA_ERR_SIZE},
        {5648, BL, 2, 1, DMA_ERR_SIZE},             // a whole BOOL, not a bit
        {DDM_QUALITY_AND_YRES, S, 2, 1, DMA_ERR_TYPE},
        {DDM_STAMP_FONT_HEIGHT, L, 4, 1, DMA_ERR_TYPE}, // a font field is type 10
        {DDM_STAMP_FONT_HEIGHT, LFF, 4, 1, DMA_OK},
        {DDM_STAMP_FONT, W, 2, 1, DMA_ERR_TYPE},
        {0, W, 2, 1, DMA_ERR_NORANGE},
        {26, W, 2, 1, DMA_ERR_NORANGE},
        {8212, W, 2, 1, DMA_ERR_NORANGE},
        {289, W, 2, 1, DMA_ERR_FAIL},               // in a range, not in its table
        {5655, W, 2, 1, DMA_ERR_FAIL},
        {DDM_BINDING_POSITION, W, 2, 9, DMA_ERR_FAIL}, // no edge for 9
        {DDM_PUNCH_POSITION, W, 2, 9, DMA_ERR_FAIL},
    };
    for (const Case& c : cases) EXPECT_RESULT(c.result, Set(c.id, c.type, c.size, c.value)) << "item " << c.id;

    DWORD one = 1;
    EXPECT_RESULT(DMA_ERR_FAIL, set_(DDM_COPIES, dm_.get(), pd_.get(), S, 2, nullptr));
    EXPECT_RESULT(DMA_ERR_FAIL, SetPointer(DDM_MODELNAME, STR, 64, nullptr));
    EXPECT_RESULT(DMA_ERR_FAIL, SetPointer(DDM_STAMP_FONT, LF, 92, nullptr));
    EXPECT_RESULT(DMA_ERR_FAIL, set_(DDM_COPIES, nullptr, pd_.get(), S, 2, &one)) << "no DEVMODE";
    EXPECT_RESULT(DMA_ERR_FAIL, set_(DDM_NONDEV_VERSION, nullptr, pd_.get(), W, 2, &one)) << "no non-device data";
    EXPECT_RESULT(DMA_ERR_FAIL, set_(DDM_MODEL_ID, dm_.get(), nullptr, W, 2, &one)) << "no printer data";
    EXPECT_RESULT(DMA_OK, set_(DDM_MODEL_ID, nullptr, pd_.get(), W, 2, &one)) << "printer data alone";
    EXPECT_EQ(rec_GetWord(&Byte(DDM_MODEL_ID)), 1);
    EXPECT_RESULT(DMA_OK, set_(DDM_COPIES, dm_.get(), nullptr, S, 2, &one)) << "DEVMODE alone";
}

TEST_F(SetdbTest, ResultCodesOfReads) {
    WORD type = (WORD)kPoison, block = (WORD)kPoison;
    DWORD size = kPoison, value = kPoison;
    EXPECT_RESULT(DMA_ERR_FAIL, get_(DDM_COPIES, dm_.get(), pd_.get(), nullptr, &size, &value, &block));
    EXPECT_RESULT(DMA_ERR_FAIL, get_(DDM_COPIES, dm_.get(), pd_.get(), &type, nullptr, &value, &block));
    EXPECT_RESULT(DMA_ERR_FAIL, get_(DDM_COPIES, dm_.get(), pd_.get(), &type, &size, nullptr, &block));
    EXPECT_RESULT(DMA_ERR_FAIL, get_(DDM_COPIES, dm_.get(), pd_.get(), &type, &size, &value, nullptr));
    EXPECT_RESULT(DMA_ERR_FAIL, get_(DDM_COPIES, nullptr, pd_.get(), &type, &size, &value, &block));
    EXPECT_RESULT(DMA_ERR_FAIL, get_(DDM_FAX_COMMAND_FILE, nullptr, pd_.get(), &type, &size, &value, &block));
    EXPECT_RESULT(DMA_ERR_FAIL, get_(DDM_MODEL_ID, dm_.get(), nullptr, &type, &size, &value, &block));
    EXPECT_RESULT(DMA_ERR_NORANGE, get_(1377, dm_.get(), pd_.get(), &type, &size, &value, &block));
    EXPECT_RESULT(DMA_ERR_FAIL, get_(378, dm_.get(), pd_.get(), &type, &size, &value, &block));
    EXPECT_EQ(type, (WORD)kPoison);
    EXPECT_EQ(size, kPoison);
    EXPECT_EQ(value, kPoison);
    EXPECT_EQ(block, (WORD)kPoison) << "failed reads leave the outputs";

    rec_SetWord(&Byte(DDM_MODEL_ID), 0x1234);
    EXPECT_RESULT(DMA_OK, get_(DDM_MODEL_ID, nullptr, pd_.get(), &type, &size, &value, &block));
    EXPECT_EQ(value, (kPoison & 0xFFFF0000) | 0x1234) << "a WORD fills two bytes of the buffer";
    EXPECT_EQ(block, DMA_BLOCK_PRINTERDATA);

    // A string of the non-device data reads as its offset in that block.
    Read r = Get(DDM_FAX_COMMAND_FILE);
    EXPECT_EQ(r.result, DMA_OK);
    EXPECT_EQ(r.block, DMA_BLOCK_NONDEV);
    EXPECT_EQ(r.value, 512u);
    EXPECT_EQ(r.type, STR);
    EXPECT_EQ(r.size, 2u) << "an empty text and its NUL";
}

TEST_F(SetdbTest, PrintQualityAndYResolutionTogether) {
    struct Case {
        SHORT quality, yres;
        DWORD packed;
    } cases[] = {
        {600, 600, 0x02580258},
        {DMRES_DRAFT, 600, 0xFFFF0258},
        {600, DMRES_MEDIUM, 0x0258FFFD}, // a negative resolution keeps the quality
        {DMRES_HIGH, DMRES_LOW, 0xFFFCFFFE},
        {0, 0, 0},
    };
    dm_->dmPublic.dmColor = DMCOLOR_COLOR;
    for (const Case& c : cases) {
        dm_->dmPublic.dmPrintQuality = c.quality;
        dm_->dmPublic.dmYResolution = c.yres;
        Read r = Get(DDM_QUALITY_AND_YRES);
        EXPECT_EQ(r.value, c.packed) << c.quality << " x " << c.yres;
        EXPECT_EQ(r.type, DW);
        // Written back from another state, both halves return.
        dm_->dmPublic.dmPrintQuality = 1;
        dm_->dmPublic.dmYResolution = 1;
        EXPECT_RESULT(DMA_OK, Set(DDM_QUALITY_AND_YRES, DW, 4, r.value));
        EXPECT_EQ(dm_->dmPublic.dmPrintQuality, c.quality);
        EXPECT_EQ(dm_->dmPublic.dmYResolution, c.yres);
        EXPECT_EQ(dm_->dmPublic.dmColor, DMCOLOR_COLOR) << "dmColor is no part of item 14";
    }
}

TEST_F(SetdbTest, ByteLanesBitItemsAndSharedFields) {
    // A lane is one byte of its word, unshifted.
    rec_SetDword(&Byte(392), 0xA1B2C3D4);
    EXPECT_RESULT(DMA_OK, Set(393, DW, 4, 0x1234));
    EXPECT_EQ(rec_GetDword(&Byte(392)), 0xA1B212D4u);
    EXPECT_EQ(Value(393), 0x1200u);
    EXPECT_EQ(Value(392), 0xD4u);
    EXPECT_EQ(Value(394), 0xB20000u);

    // The inverted bit reads 1 while clear; an odd value clears it.
    EXPECT_EQ(Value(DDM_INVERTED_BIT), 1u);
    EXPECT_RESULT(DMA_OK, Set(DDM_INVERTED_BIT, DW, 4, 0));
    EXPECT_EQ(Value(DDM_INVERTED_BIT), 0u);
    EXPECT_EQ(Value(DDM_BITFLAGS1), MaskOf(DDM_INVERTED_BIT));
    EXPECT_RESULT(DMA_OK, Set(DDM_INVERTED_BIT, DW, 4, 1));
    EXPECT_EQ(Value(DDM_BITFLAGS1), 0u);

    // A bit presented as BYTE reports type 8 and size 1; the buffer gets 4 bytes.
    EXPECT_RESULT(DMA_OK, Set(DDM_HF_USERNAME_ON, B, 1, 0x40)); // any nonzero first byte sets it
    Read r = Get(DDM_HF_USERNAME_ON);
    EXPECT_EQ(r.type, B);
    EXPECT_EQ(r.size, 1u);
    EXPECT_EQ(r.raw, 1u) << "all four bytes written";

    // The whole word replaces all 32 bits at once.
    EXPECT_RESULT(DMA_OK, Set(DDM_BITFLAGS1, DW, 4, 0x80000001));
    EXPECT_EQ(Value(DDM_ZOOM_ON), 1u);
    EXPECT_EQ(Value(1282), 0u);
    EXPECT_EQ(Value(DDM_REVERSE_ORDER), 1u);
    EXPECT_EQ(Value(DDM_INVERTED_BIT), 1u);
    EXPECT_RESULT(DMA_OK, Set(DDM_ZOOM_ON, BL, 4, 0));
    EXPECT_EQ(Value(DDM_BITFLAGS1), 0x80000000u);

    // One stamp-name field under two ids.
    EXPECT_RESULT(DMA_OK, SetPointer(DDM_STAMP_NAME_LIST, STR, 66, u"Draft"));
    r = Get(DDM_STAMP_NAME);
    EXPECT_EQ(r.size, 12u);
    EXPECT_EQ(std::u16string((const char16_t*)(Base(0) + r.value)), u"Draft");

    // The font angle stands for escapement and orientation together.
    EXPECT_RESULT(DMA_OK, Set(DDM_STAMP_FONT_ESCAPEMENT, LFF, 4, 900));
    EXPECT_RESULT(DMA_ERR_FAIL, Get(DDM_STAMP_FONT_ANGLE).result) << "900 and 0";
    EXPECT_RESULT(DMA_OK, Set(DDM_STAMP_FONT_ANGLE, LFF, 4, 900));
    EXPECT_EQ(Value(DDM_STAMP_FONT_ORIENTATION), 900u);
    EXPECT_EQ(Value(DDM_STAMP_FONT_ANGLE), 900u);
    EXPECT_RESULT(DMA_OK, Set(DDM_HF_FONT_ANGLE, LFF, 4, 2700));
    EXPECT_EQ(Value(DDM_HF_FONT_ESCAPEMENT), 2700u);
    EXPECT_EQ(Value(DDM_HF_FONT_ORIENTATION), 2700u);
}

TEST_F(SetdbTest, StringAndFontLengths) {
    auto text = [](size_t n) { return std::u16string(n, u'x'); };
    struct Case {
        WORD id;
        size_t chars;
        DWORD size;
        WORD result;
    } cases[] = {
        {DDM_MODELNAME, 31, 64, DMA_OK},         // 64 bytes with the NUL
        {DDM_MODELNAME, 32, 64, DMA_ERR_LENGTH}, // 66 bytes
        {DDM_MODELNAME, 25, 40, DMA_ERR_LENGTH}, // 52 bytes beyond the size
        {DDM_MODELNAME, 19, 40, DMA_OK},
        {DDM_MODELNAME, 3, 66, DMA_ERR_LENGTH},  // size beyond the field
        {DDM_MODELNAME, 0, 2, DMA_OK},
        {DDM_MODELNAME, 0, 1, DMA_ERR_LENGTH},
        {DDM_JOB_IDENTIFIER, 23, 49, DMA_OK},    // an odd field size
        {DDM_JOB_IDENTIFIER, 24, 49, DMA_ERR_LENGTH},
        {1854, 0, 2, DMA_OK},
    };
    for (const Case& c : cases) {
        std::u16string t = text(c.chars);
        EXPECT_RESULT(c.result, SetPointer(c.id, STR, c.size, t.c_str())) << c.id << ": " << c.chars << " chars";
    }

    // The caller's text is measured within its size: a buffer without NUL is
    // too long and never read past.
    std::unique_ptr<char16_t[]> unterminated(new char16_t[20]);
    for (int i = 0; i < 20; ++i) unterminated[i] = u'y';
    EXPECT_RESULT(DMA_ERR_LENGTH, SetPointer(DDM_MODELNAME, STR, 40, unterminated.get()));

    // A stored field without NUL reports the field's size, not a length past it.
    for (WORD block = 0; block < DMA_BLOCK_COUNT; ++block) memset(Base(block), 'A', dma_BlockSize(block));
    const WORD fields[] = {DDM_DEVICENAME, DDM_MODELNAME, DDM_JOB_IDENTIFIER, DDM_NONDEV_PASSWORD, DDM_PASSWORD8,
                           (WORD)(DDM_USERPAPER_NAME + 19)};
    for (WORD id : fields) {
        Read r = Get(id);
        EXPECT_EQ(r.result, DMA_OK) << id;
        EXPECT_EQ(r.size, ItemOf(id)->dwMax) << id;
    }

    // A LOGFONT shorter than 92 bytes is copied as far as it was given.
    for (WORD block = 0; block < DMA_BLOCK_COUNT; ++block) memset(Base(block), 0, dma_BlockSize(block));
    std::unique_ptr<BYTE[]> part(new BYTE[60]);
    memset(part.get(), 0x77, 60);
    EXPECT_RESULT(DMA_OK, SetPointer(DDM_STAMP_FONT, LF, 60, part.get()));
    BYTE* font = &Byte(DDM_STAMP_FONT);
    for (int i = 0; i < 92; ++i) EXPECT_EQ(font[i], i < 60 ? 0x77 : 0) << "byte " << i;
    EXPECT_RESULT(DMA_ERR_LENGTH, SetPointer(DDM_STAMP_FONT, LF, 93, part.get()));
    Read r = Get(DDM_HF_FONT);
    EXPECT_EQ(r.size, 92u);
    EXPECT_EQ(r.value, 816u);
}

TEST_F(SetdbTest, PositionsKeepTheirEdgeItems) {
    struct Case {
        SHORT orientation;
        BYTE pages;
        WORD id;
        DWORD position; // as written, WORD type
        WORD result;
        WORD stored;    // the position as stored
        WORD edge;      // the edge item afterwards (it starts at 0xEE)
    } cases[] = {
        {1, 1, DDM_BINDING_POSITION, 2, DMA_OK, 2, 4},
        {1, 1, DDM_BINDING_POSITION, 9, DMA_ERR_FAIL, 9, 0xEE}, // stored, no edge
        {1, 1, DDM_STAPLE_POSITION, 3, DMA_OK, 3, 0x0101},
        {1, 2, DDM_STAPLE_POSITION, 3, DMA_OK, 3, 0x0303},
        {1, 1, DDM_STAPLE_POSITION, 4, DMA_OK, 4, 0x0104},
        {2, 1, DDM_STAPLE_POSITION, 4, DMA_OK, 4, 0x0103},
        {0, 1, DDM_STAPLE_POSITION, 3, DMA_ERR_FAIL, 3, 0xEE},  // no sheet relation
        {0, 1, DDM_STAPLE_POSITION, 9, DMA_OK, 9, 0x0606},
        {1, 3, DDM_STAPLE_POSITION, 11, DMA_OK, 11, 0x0808},
        {1, 1, DDM_PUNCH_POSITION, 9, DMA_ERR_FAIL, 9, 0xEE},
        {2, 2, DDM_PUNCH_POSITION, 1, DMA_OK, 1, 0x0303},
        // The edge follows the stored byte, not the wider value written.
        {1, 1, DDM_BINDING_POSITION, 0x0102, DMA_OK, 2, 4},
        {1, 1, DDM_STAPLE_POSITION, 0x0103, DMA_OK, 3, 0x0101},
        {1, 1, DDM_PUNCH_POSITION, 0xFFFF, DMA_ERR_FAIL, 0xFF, 0xEE}, // never the empty cell as an edge
    };
    for (const Case& c : cases) {
        dm_->dmPublic.dmOrientation = c.orientation;
        Byte(DDM_PAGES_PER_SHEET) = c.pages;
        WORD edgeId = c.id == DDM_BINDING_POSITION ? DDM_BINDING_EDGE
                      : c.id == DDM_STAPLE_POSITION ? DDM_STAPLE_EDGE
                                                    : DDM_PUNCH_EDGE;
        Place edge = PlaceOf(edgeId);
        memset(Base(edge.block) + edge.offset, 0, edge.width);
        Byte(edgeId) = 0xEE;
        EXPECT_RESULT(c.result, Set(c.id, W, 2, c.position)) << c.id << " = " << c.position;
        EXPECT_EQ(Value(c.id), c.stored) << c.id << " = " << c.position;
        EXPECT_EQ(Value(edgeId), c.edge) << c.id << " = " << c.position;
    }
    // Landscape with two pages per sheet is the same relation as portrait
    // with one.
    Byte(DDM_PAGES_PER_SHEET) = 2;
    dm_->dmPublic.dmOrientation = 2;
    EXPECT_RESULT(DMA_OK, Set(DDM_STAPLE_POSITION, W, 2, 3));
    EXPECT_EQ(Value(DDM_STAPLE_EDGE), 0x0101u);
}

} // namespace
