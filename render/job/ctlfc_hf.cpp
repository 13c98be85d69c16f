// The received header/footer texts: stored from the exchanged block, given
// back with the job's switch, positions and sheet number, and freed with the
// job.
#include "ctlfc_hf.h"

#include "pdev.h"

#include <cstring>
#include <iterator>

namespace {

// One text part: where it lies in the exchanged block, how many characters
// its field holds, the bytes of its stored block and how many characters
// the block keeps; the document name keeps the word after its field too.
struct HfPart {
    BYTE* CTLFC_HFPARTS::*block;
    size_t fieldOffset;
    size_t fieldChars;
    size_t blockBytes;
    size_t keptChars;
    int position;          // index into the positions
    bool withWord;         // the block ends with the word after the field
};

constexpr HfPart kParts[] = {
    {&CTLFC_HFPARTS::userName, offsetof(HeaderFooterData, userName), 64, 128, 63, 0, false},
    {&CTLFC_HFPARTS::accountName, offsetof(HeaderFooterData, accountName), 32, 64, 31, 1, false},
    {&CTLFC_HFPARTS::documentName, offsetof(HeaderFooterData, documentName), 260, 522, 259, 2, true},
    {&CTLFC_HFPARTS::date, offsetof(HeaderFooterData, date), 11, 22, 10, 4, false},
    // Six characters fill the time block: the field it goes back into ends
    // with a zero character.
    {&CTLFC_HFPARTS::time, offsetof(HeaderFooterData, time), 7, 12, 6, 5, false},
};
static_assert(std::size(kParts) == 5, "the five text parts");

// Copies at most `chars` characters of a field, stopping at a zero
// character, into `to` (zeroed first, `room` bytes).
void CopyText(BYTE* to, size_t room, const BYTE* field, size_t chars) {
    memset(to, 0, room);
    for (size_t i = 0; i < chars && (i + 1) * sizeof(WCHAR) <= room; ++i) {
        WCHAR c;
        memcpy(&c, field + i * sizeof(WCHAR), sizeof c);
        if (!c) break;
        memcpy(to + i * sizeof(WCHAR), &c, sizeof c);
    }
}

} // namespace

int ctlfc_StoreHeaderFooter(PDEV* pdev, const HeaderFooterData* data) {
    if (!pdev || !data) return -1;
    auto* parts = (CTLFC_HFPARTS*)pdev->headerFooter;
    if (!parts) {
        parts = (CTLFC_HFPARTS*)GlobalAlloc(GPTR, sizeof(CTLFC_HFPARTS));
        if (!parts) return -1;
        pdev->headerFooter = parts;
    }
    const BYTE* bytes = (const BYTE*)data;
    int result = 1;
    for (const HfPart& part : kParts) {
        const BYTE* field = bytes + part.fieldOffset;
        if (field[0] == 0 && field[1] == 0) continue; // not sent: what was stored stays
        BYTE*& block = parts->*part.block;
        if (!block) block = (BYTE*)GlobalAlloc(GPTR, part.blockBytes);
        if (!block) {
            result = -1;
            continue;
        }
        size_t textRoom = part.withWord ? part.blockBytes - sizeof(WORD) : part.blockBytes;
        CopyText(block, textRoom, field, part.keptChars);
        if (part.withWord) memcpy(block + textRoom, &data->documentWord, sizeof(WORD));
    }
    return result;
}

int ctlfc_FillHeaderFooter(PDEV* pdev, HeaderFooterData* data) {
    if (!pdev || !data) return -1;
    memset(data, 0, sizeof *data);
    const auto* parts = (const CTLFC_HFPARTS*)pdev->headerFooter;
    if (!parts) {
        data->pageNumber = (WORD)pdev->pageCtrl.physicalPages;
        return -1;
    }
    const JOBINFO& ji = pdev->jobInfo;
    data->on = ji.headerFooter;
    for (int i = 0; i < 6; ++i) data->positions[i] = (WORD)ji.headerFooterPos[i];
    BYTE* bytes = (BYTE*)data;
    for (const HfPart& part : kParts) {
        if (ji.headerFooterPos[part.position] == -1) continue; // not printed: empty
        BYTE* field = bytes + part.fieldOffset;
        if (part.block == &CTLFC_HFPARTS::documentName) {
            // The job's own name, as the job carries it; a name of 260
            // characters ends at the zero word after the field.
            CopyText(field, part.fieldChars * sizeof(WCHAR), (const BYTE*)ji.documentName, part.fieldChars);
        } else if (const BYTE* block = parts->*part.block) {
            size_t keep = part.keptChars < part.fieldChars - 1 ? part.keptChars : part.fieldChars - 1;
            CopyText(field, part.fieldChars * sizeof(WCHAR), block, keep);
        }
    }
    data->pageNumber = pdev->pageCtrl.printedSheet;
    return 1;
}

int ctlfc_FreeHeaderFooter(PDEV* pdev) {
    if (!pdev || !pdev->headerFooter) return 0;
    auto* parts = (CTLFC_HFPARTS*)pdev->headerFooter;
    for (const HfPart& part : kParts)
        if (BYTE* block = parts->*part.block) GlobalFree(block);
    GlobalFree(parts);
    pdev->headerFooter = nullptr;
    return 0;
}
