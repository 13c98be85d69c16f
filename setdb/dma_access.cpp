// Reads and writes one setting of a caller's TRVDEVMODE, its non-device data
// or a printer-data record by DDM id, driven by the item catalogue: the type
// and size checks, the special items (print quality with resolution, font
// angle, byte lanes, bit items and the inverted bit) and the edge items kept
// in step with the binding, staple and punch positions.
// It keeps no state, allocates nothing, and knows nothing of what a setting
// means beyond these rules; records are as long as their types say.
#include "dma_access.h"

#include "ddm_ids.h"
#include "dma_catalog.h"
#include "transedge.h"

#include <cstring>

namespace {

// The font-angle items stand at the escapement; the orientation follows it.
constexpr DWORD kOrientationAfterEscapement = offsetof(LOGFONTW, lfOrientation) - offsetof(LOGFONTW, lfEscapement);

// The bytes of a stored text with its NUL, counted within the field: an
// application's DEVMODE may hold a field without NUL, which then reports the
// field's size and is never read past.
DWORD StoredStringBytes(const BYTE* at, DWORD max) {
    DWORD bytes = 2 * rec_TextChars(at, max / 2) + 2;
    return bytes < max ? bytes : max;
}

// The pointer a string or LOGFONT value points to (pointer-wide).
const BYTE* PointerIn(const void* value) {
    const BYTE* p;
    memcpy(&p, value, sizeof p);
    return p;
}

// Byte lanes 392-403: bytes 0, 1 and 2 of the DWORDs at 356-368, three ids a
// word, handed over unshifted.
bool IsByteLane(WORD id) { return id >= DDM_SCALE_LANE_FIRST && id <= DDM_SCALE_LANE_LAST; }
DWORD LaneMask(WORD id) { return (DWORD)0xFF << (8 * ((id - DDM_SCALE_LANE_FIRST) % 3)); }

// Print quality in the high word, Y resolution in the low word, each as its
// own 16 bits: a negative resolution (DMRES_DRAFT and the other codes) does
// not borrow from the quality, so writing back what was read keeps both.
DWORD PackQualityAndYRes(const TRVDEVMODE* dm) {
    return (DWORD)(WORD)dm->dmPublic.dmPrintQuality << 16 | (WORD)dm->dmPublic.dmYResolution;
}

// The edge item kept in step with a position item, 0 for the others.
WORD EdgeItemOf(WORD id) {
    switch (id) {
    case DDM_BINDING_POSITION: return DDM_BINDING_EDGE;
    case DDM_STAPLE_POSITION: return DDM_STAPLE_EDGE;
    case DDM_PUNCH_POSITION: return DDM_PUNCH_EDGE;
    default: return 0;
    }
}

// A WORD-sized item's value (orientation, pages per sheet), read as callers read it.
WORD ReadWord(WORD id, TRVDEVMODE* dm, PrinterData* pd, WORD* out) {
    WORD type, block;
    DWORD size, value = 0;
    WORD r = dma_GetValue(id, dm, pd, &type, &size, &value, &block);
    if (r == DMA_OK) *out = (WORD)value;
    return r;
}

// Writes the edge item of a position just written. The edge follows the
// position as stored (a BYTE item written with a WORD keeps only its low
// byte), not the caller's wider value.
WORD WriteEdge(WORD id, WORD stored, TRVDEVMODE* dm, PrinterData* pd) {
    WORD edge;
    if (id == DDM_BINDING_POSITION) {
        if (TransEdge_TranslateMarginToEdge(stored, &edge)) return DMA_ERR_FAIL;
    } else {
        TransEdgeKey key = {0, 0, stored};
        if (ReadWord(DDM_PAGES_PER_SHEET, dm, pd, &key.wPagesPerSheet) != DMA_OK) return DMA_ERR_FAIL;
        WORD r = ReadWord(DDM_ORIENTATION, dm, pd, &key.wOrientation);
        if (r != DMA_OK) return r;
        if (TransEdge_TranslatePosToEdge(id, &key, &edge)) return DMA_ERR_FAIL;
    }
    return dma_SetValue(EdgeItemOf(id), dm, pd, DDMTYPE_WORD, sizeof edge, &edge);
}

} // namespace

WORD dma_GetInfo(WORD id, WORD* type, WORD* presented, DWORD* typeSize, DWORD* max, TRVDEVMODE* dm,
                 PrinterData* pd, BYTE** address, DWORD* offset, WORD* block) {
    WORD itemBlock;
    const DMA_ITEM* item;
    WORD r = dma_LookupItem(id, &itemBlock, &item);
    if (r != DMA_OK) return r;
    BYTE* base = dma_BlockBase(dm, pd, itemBlock);
    DWORD size;
    if (!base || !dma_GetDataSize(id, item->wType, &size)) return DMA_ERR_FAIL;
    if (type) *type = item->wType;
    if (presented) *presented = item->wPresentedType;
    if (typeSize) *typeSize = size;
    if (max) *max = item->dwMax;
    if (address) *address = base + item->dwOffset;
    if (offset) *offset = item->dwOffset;
    if (block) *block = itemBlock;
    return DMA_OK;
}

WORD dma_CheckTypeAndSize(WORD id, const void* value, WORD type, DWORD size, WORD storedType, WORD presentedType,
                          DWORD storedSize, DWORD max) {
    DWORD expected;
    if (type == storedType) {
        expected = storedSize;
    } else if (presentedType != DDMTYPE_ASSTORED && type == presentedType) {
        if (!dma_GetDataSize(id, presentedType, &expected)) return DMA_ERR_FAIL;
    } else {
        return DMA_ERR_TYPE;
    }
    if (!value) return DMA_ERR_FAIL;
    // Strings and LOGFONTs are never presented under another type (the
    // catalogue checks it), so their field limits always apply.
    if (type == DDMTYPE_STRING) {
        const BYTE* text = PointerIn(value);
        if (!text) return DMA_ERR_FAIL;
        if (size > max) return DMA_ERR_LENGTH;
        // Measured within the caller's size: a text whose NUL lies beyond it is
        // too long for it, and nothing past the caller's buffer is read.
        DWORD units = size / 2;
        return rec_TextChars(text, units) < units ? DMA_OK : DMA_ERR_LENGTH;
    }
    if (type == DDMTYPE_LOGFONT) {
        if (!PointerIn(value)) return DMA_ERR_FAIL;
        return size > max ? DMA_ERR_LENGTH : DMA_OK;
    }
    return size == expected ? DMA_OK : DMA_ERR_SIZE;
}

DMA_EXPORT WORD WINAPI dma_GetValue(WORD id, TRVDEVMODE* dm, PrinterData* pd, WORD* type, DWORD* size, void* value,
                                    WORD* block) {
    // The block is written on every success, so a NULL one fails like the other outputs.
    if (!type || !size || !value || !block) return DMA_ERR_FAIL;
    WORD stored, presented, itemBlock;
    DWORD storedSize, max, offset;
    BYTE* at;
    WORD r = dma_GetInfo(id, &stored, &presented, &storedSize, &max, dm, pd, &at, &offset, &itemBlock);
    if (r != DMA_OK) return r;
    // One angle stands for both fields: unequal ones have none.
    if ((id == DDM_STAMP_FONT_ANGLE) && rec_GetDword(at) != rec_GetDword(at + kOrientationAfterEscapement))
        return DMA_ERR_FAIL;

    bool special = true;
    DWORD specialValue = 0;
    if (id == DDM_QUALITY_AND_YRES) {
        specialValue = PackQualityAndYRes(dm);
    } else if (IsByteLane(id)) {
        specialValue = rec_GetDword(at) & LaneMask(id);
    } else if (dma_IsBitFlagItem(id)) {
        DWORD mask;
        if (!dma_GetBitFlagValue(id, &mask)) return DMA_ERR_FAIL;
        bool set = (rec_GetDword(at) & mask) != 0;
        specialValue = (id == DDM_INVERTED_BIT) ? !set : set;
    } else {
        special = false;
    }

    WORD outType = presented != DDMTYPE_ASSTORED ? presented : stored;
    DWORD outSize;
    if (!dma_GetDataSize(id, outType, &outSize)) return DMA_ERR_FAIL;
    // The buffer holds at least 4 bytes: special values fill 4 whatever type
    // they are handed out as.
    memset(value, 0, outSize);
    if (special)
        memcpy(value, &specialValue, sizeof specialValue);
    else if (stored == DDMTYPE_STRING || stored == DDMTYPE_LOGFONT)
        memcpy(value, &offset, sizeof offset);
    else
        memcpy(value, at, storedSize);

    *type = outType;
    if (stored == DDMTYPE_STRING)
        *size = StoredStringBytes(at, max);
    else if (stored == DDMTYPE_LOGFONT)
        *size = sizeof(LOGFONTW);
    else
        *size = outSize;
    *block = itemBlock;
    return DMA_OK;
}

DMA_EXPORT WORD WINAPI dma_SetValue(WORD id, TRVDEVMODE* dm, PrinterData* pd, WORD type, DWORD size,
                                    const void* value) {
    if (!value) return DMA_ERR_FAIL;
    WORD stored, presented;
    DWORD storedSize, max;
    BYTE* at;
    WORD r = dma_GetInfo(id, &stored, &presented, &storedSize, &max, dm, pd, &at, nullptr, nullptr);
    if (r != DMA_OK) return r;
    bool bit = dma_IsBitFlagItem(id);
    // A bit item written under its own type takes any size: only the value's
    // first byte is read.
    DWORD checkedSize = (bit && presented == DDMTYPE_ASSTORED) ? 4 : size;
    r = dma_CheckTypeAndSize(id, value, type, checkedSize, stored, presented, storedSize, max);
    if (r != DMA_OK) return r;

    if (id == DDM_QUALITY_AND_YRES) {
        DWORD v;
        memcpy(&v, value, sizeof v);
        dm->dmPublic.dmPrintQuality = (SHORT)(WORD)(v >> 16);
        dm->dmPublic.dmYResolution = (SHORT)(WORD)v;
    } else if (IsByteLane(id)) {
        DWORD v, mask = LaneMask(id);
        memcpy(&v, value, sizeof v);
        rec_SetDword(at, (rec_GetDword(at) & ~mask) | (v & mask));
    } else if (bit) {
        DWORD mask;
        if (!dma_GetBitFlagValue(id, &mask)) return DMA_ERR_FAIL;
        BYTE first = *(const BYTE*)value;
        // The inverted bit is cleared by an odd value, set by an even one.
        bool set = (id == DDM_INVERTED_BIT) ? (first & 1) == 0 : first != 0;
        DWORD word = rec_GetDword(at);
        rec_SetDword(at, set ? (word | mask) : (word & ~mask));
    } else if (stored == DDMTYPE_STRING) {
        const BYTE* text = PointerIn(value);
        memcpy(at, text, 2 * rec_TextChars(text, size / 2) + 2); // within size and field: checked above
    } else if (stored == DDMTYPE_LOGFONT) {
        // A shorter LOGFONT is accepted and copied as far as it was given; the
        // rest of the stored one stays.
        memcpy(at, PointerIn(value), size < max ? size : max);
    } else {
        memcpy(at, value, storedSize); // a BYTE item written as a WORD takes the low byte
        if (id == DDM_STAMP_FONT_ANGLE || id == DDM_HF_FONT_ANGLE) memcpy(at + kOrientationAfterEscapement, at, 4);
    }

    if (EdgeItemOf(id)) return WriteEdge(id, (WORD)(storedSize == 1 ? at[0] : rec_GetWord(at)), dm, pd);
    return DMA_OK;
}
