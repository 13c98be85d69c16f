// Font substitution: the alias set, the scores of the device fonts against a
// TrueType face and the two ways of choosing one.
#include "fontsubst.h"

#include "devfont.h"
#include "ttsb.h"

#include <atomic>
#include <cstring>

namespace {

// ---------------------------------------------------------------- the alias set
// Names of one typeface under its several makers' names: a group each,
// ended by NULL, the set by a second NULL.
static const WCHAR* const szAliasTblPCL[] = {
    // group 0: sans serif
    u"Arial", u"CS Triumvirate", u"Helv", u"Helvetica", u"Swiss", nullptr,
    // group 1: fixed pitch
    u"Courier New", u"CS Courier", u"Courier", nullptr,
    // group 2: serif
    u"Times New Roman", u"CS Times Roman", u"Tms Rmn", u"Times Roman", u"TimesRoman", u"Times", u"TmsRmn",
    u"Varitimes", u"Dutch", u"TimesNewRomanPS", nullptr,
    nullptr,
};
constexpr int kPclGroups = 3;

// The current set and its group count: written at every job start, read by
// any job's text. Atomic, as the jobs of two PDEVs may run on two threads.
std::atomic<const WCHAR* const*> szAliasTbl{nullptr};
std::atomic<int> ALIAS_GROUP_NUM{0};

// The first name of group `group` of the current set; NULL for none.
const WCHAR* const* GroupNames(int group) {
    const WCHAR* const* names = szAliasTbl.load();
    if (!names || group < 0 || group >= ALIAS_GROUP_NUM.load()) return nullptr;
    for (int g = 0; g < group; ++g) {
        while (*names) ++names;
        ++names; // past the group's NULL
    }
    return names;
}

// ---------------------------------------------------------------- names
WCHAR Folded(WCHAR c) {
    CharUpperBuffW(&c, 1);
    return c;
}

bool EqualIgnoringCase(LPCWSTR a, LPCWSTR b) {
    while (*a && Folded(*a) == Folded(*b)) ++a, ++b;
    return *a == 0 && *b == 0;
}

bool InList(LPCWSTR face, const WCHAR* const* list, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (EqualIgnoringCase(face, list[i])) return true;
    return false;
}

// Faces of the pitch-and-family score's two lists.
static const WCHAR* const kRomanList[] = {u"Century", u"Century Gothic", u"Colonna MT", u"Footlight MT Light",
                                          u"Garamond"};
static const WCHAR* const kArialList[] = {u"Arial", u"Arial Black", u"Arial Narrow", u"Arial Rounded MT Bold",
                                          u"Kino MT"};

// The alias group of a face: the first group with a name that matches it.
int AliasGroupOf(LPCWSTR face) {
    int groups = ALIAS_GROUP_NUM.load();
    for (int g = 0; g < groups; ++g)
        for (const WCHAR* const* n = GroupNames(g); n && *n; ++n)
            if (compareLimitStringL(*n, face) == 0) return g;
    return -1;
}

// ---------------------------------------------------------------- families and weights
constexpr BYTE kFamilyMask = 0xF0;
constexpr BYTE kPitchMask = 0x03;
constexpr BYTE kDeviceVariable = 0x01; // of a device font: set for variable pitch
constexpr BYTE kFamilyRoman = 0x10;
constexpr BYTE kFamilySwiss = 0x20;
constexpr BYTE kFamilyModern = 0x30;
constexpr BYTE kPitchFixed = 1;
constexpr BYTE kPitchVariable = 2;

// ---------------------------------------------------------------- scores
// Up to this many device fonts are scored on the stack, more in global memory.
constexpr ULONG kStackFonts = 80;

class Scores {
public:
    explicit Scores(ULONG count) : count_(count) {
        score_ = count <= kStackFonts ? onStack_ : static_cast<BYTE*>(GlobalAlloc(GPTR, count));
        if (score_ == onStack_) memset(onStack_, 0, sizeof onStack_);
    }
    ~Scores() {
        if (score_ && score_ != onStack_) GlobalFree(score_);
    }
    Scores(const Scores&) = delete;
    Scores& operator=(const Scores&) = delete;

    bool made() const { return score_ != nullptr; }
    BYTE best() const { return best_; }
    // Adds perFont(i) to each font at the best score of the step's start,
    // raising the best as it goes.
    template <typename F>
    void addAtBest(F perFont) {
        BYTE start = best_;
        for (ULONG i = 0; i < count_; ++i)
            if (score_[i] == start) raise(i, perFont(i));
    }
    // Adds perFont(i) to every font; false as soon as perFont fails (-1).
    template <typename F>
    bool addToAll(F perFont) {
        for (ULONG i = 0; i < count_; ++i) {
            int s = perFont(i);
            if (s < 0) return false;
            raise(i, (BYTE)s);
        }
        return true;
    }
    ULONG first() const {
        ULONG i = 0;
        while (i + 1 < count_ && score_[i] != best_) ++i;
        return i;
    }

private:
    void raise(ULONG i, BYTE by) {
        unsigned sum = score_[i] + by;
        score_[i] = (BYTE)(sum > 0xFF ? 0xFF : sum);
        if (score_[i] > best_) best_ = score_[i];
    }

    ULONG count_;
    BYTE* score_;
    BYTE best_ = 0;
    BYTE onStack_[kStackFonts];
};

bool Same(LPCWSTR a, LPCWSTR b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// The fonts named exactly as the table's device font: 2 each.
void scoreSubstFonts(Scores& s, const DEVFONTINFO* fonts, LPCWSTR name) {
    s.addAtBest([&](ULONG i) { return (BYTE)(fonts[i].faceName && Same(fonts[i].faceName, name) ? 2 : 0); });
}
void scoreSameCharsetFonts(Scores& s, const DEVFONTINFO* fonts, BYTE faceSet) {
    s.addAtBest([&](ULONG i) { return scoreCharset(fonts[i].charSet, faceSet); });
}
void scoreNearCharsetFonts(Scores& s, const DEVFONTINFO* fonts, BYTE faceSet) {
    s.addAtBest([&](ULONG i) { return scoreNearCharset(fonts[i].charSet, faceSet); });
}
// Every font, whatever its score; false for a font without a face name.
bool scoreFaceName(Scores& s, const DEVFONTINFO* fonts, LPCWSTR face) {
    int group = AliasGroupOf(face);
    return s.addToAll([&](ULONG i) { return fonts[i].faceName ? (int)scoreNames(fonts[i].faceName, face, group) : -1; });
}
void scorePitchAndFamily(Scores& s, const DEVFONTINFO* fonts, LPCWSTR face, BYTE facePitchAndFamily) {
    s.addAtBest([&](ULONG i) { return scorePAndF(face, fonts[i].pitchAndFamily, facePitchAndFamily); });
}
void scoreItalicsAndBold(Scores& s, const DEVFONTINFO* fonts, const IFIMETRICS* ifi, FLONG flFontType) {
    BOOL wanted = (flFontType & FO_SIM_ITALIC) || (ifi->fsSelection & FM_SEL_ITALIC);
    s.addAtBest([&](ULONG i) { return scoreIAndB(fonts[i].weight, ifi->usWinWeight, fonts[i].italic != 0, wanted); });
}

} // namespace

const char* common_SubstResultName(int result) {
    switch (result) {
#define SUBST_RESULT_CASE(name, value) \
    case value:                        \
        return #name;
        SUBST_RESULT_LIST(SUBST_RESULT_CASE)
#undef SUBST_RESULT_CASE
    default:
        return "SUBST_?";
    }
}

int common_set_Fontset(int set) {
    if (set != ALIAS_SET_PCL) return 0;
    ALIAS_GROUP_NUM.store(kPclGroups);
    szAliasTbl.store(szAliasTblPCL);
    return 1;
}

int aliasTableFuncs(int request, int* count, int group, int index, LPWSTR* copy) {
    if (request == ALIAS_REQ_GROUPS) {
        if (!count) return 0;
        *count = ALIAS_GROUP_NUM.load();
        return 1;
    }
    if (request != ALIAS_REQ_NAME || !copy || index < 0) return 0;
    const WCHAR* const* names = GroupNames(group);
    if (!names) return 0;
    for (int i = 0; i < index && *names; ++i) ++names;
    *copy = nullptr;
    if (!*names) return 1; // past the group's last name
    size_t bytes = ((size_t)lstrlenW(*names) + 1) * sizeof(WCHAR);
    *copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, bytes));
    if (!*copy) return 0;
    memcpy(*copy, *names, bytes);
    return 1;
}

int compareLimitStringL(LPCWSTR a, LPCWSTR b) {
    if (!a || !b) return -1;
    for (; *a && *b; ++a, ++b)
        if (Folded(*a) != Folded(*b)) return 1;
    return 0;
}

BYTE scoreCharset(BYTE deviceSet, BYTE faceSet) { return deviceSet == faceSet ? 16 : 0; }

BYTE scoreNearCharset(BYTE deviceSet, BYTE faceSet) {
    if (deviceSet < 3 && faceSet < 3) return 16;
    return deviceSet >= 3 && deviceSet == faceSet ? 16 : 0;
}

int aliasFace(LPCWSTR deviceFace, int group) {
    for (const WCHAR* const* n = GroupNames(group); n && *n; ++n)
        if (compareLimitStringL(deviceFace, *n) == 0) return 1;
    return 0;
}

BYTE scoreNames(LPCWSTR deviceFace, LPCWSTR face, int group) {
    if (!deviceFace || !face || !*deviceFace || !*face) return 0;
    if ((deviceFace[0] == u'@') != (face[0] == u'@')) return 0;
    if (aliasFace(deviceFace, group)) return 2;
    return EqualIgnoringCase(deviceFace, face) ? 4 : 1;
}

BYTE scorePAndF(LPCWSTR face, BYTE devicePitchAndFamily, BYTE facePitchAndFamily) {
    BYTE score = 0;
    BYTE facePitch = facePitchAndFamily & kPitchMask;
    bool deviceVariable = (devicePitchAndFamily & kDeviceVariable) != 0;
    if ((deviceVariable && facePitch == kPitchVariable) || (!deviceVariable && facePitch == kPitchFixed)) score += 16;
    BYTE deviceFamily = devicePitchAndFamily & kFamilyMask;
    if (deviceFamily == (facePitchAndFamily & kFamilyMask)) score += 8;
    if ((facePitchAndFamily & kFamilyMask) == kFamilySwiss && face) {
        if ((deviceFamily == kFamilyRoman && InList(face, kRomanList, sizeof kRomanList / sizeof kRomanList[0])) ||
            (deviceFamily == kFamilyModern && InList(face, kArialList, sizeof kArialList / sizeof kArialList[0])))
            score += 4;
    }
    return score;
}

BYTE scoreIAndB(WORD deviceWeight, WORD faceWeight, BOOL deviceItalic, BOOL italicWanted) {
    int italic = (deviceItalic != 0) == (italicWanted != 0) ? 57 : italicWanted ? 45 : 0;
    int score = italic + 10 + (faceWeight >= deviceWeight ? 30 : 0);
    score -= (deviceWeight > faceWeight ? deviceWeight - faceWeight : faceWeight - deviceWeight) / 100;
    return (BYTE)(score < 0 ? 0 : score > 0xFF ? 0xFF : score);
}

int common_selectSubstFontByIfi(FontSubTable** slot, const IFIMETRICS* ifi, FLONG flFontType, LPCWSTR face,
                                HANDLE hPrinter, HDEV hdev, ULONG count, const DEVFONTINFO* fonts, ULONG* index) {
    if (!slot || !face || !hPrinter || !hdev || !index) return SUBST_FAILED;
    if (count == 0 || !fonts || !*face) return SUBST_NONE;
    if (!*slot) *slot = ttsb_CurrentTrueTypeSubstTable(hPrinter, 0);
    if (!*slot) return SUBST_FAILED;
    LPCWSTR device = ttsb_FindTrueTypeSubstTable(*slot, face);
    if (!device) return SUBST_NONE;
    if (!ifi) return SUBST_NO_IFIMETRICS;
    Scores s(count);
    if (!s.made()) return SUBST_NO_MEMORY;
    scoreSubstFonts(s, fonts, device);
    if (s.best() == 0) return SUBST_NONE;
    BYTE named = s.best();
    scoreNearCharsetFonts(s, fonts, ifi->jWinCharSet);
    if (s.best() == named) return SUBST_NONE;
    scoreItalicsAndBold(s, fonts, ifi, flFontType);
    *index = s.first();
    return SUBST_CHOSEN;
}

int common_selectDevFontByIfi(FontSubTable** slot, const IFIMETRICS* ifi, FLONG flFontType, LPCWSTR face,
                              HANDLE hPrinter, HDEV hdev, ULONG count, const DEVFONTINFO* fonts, ULONG* index) {
    if (!slot || !face || !hPrinter || !hdev || !index || count == 0 || !fonts) return SUBST_FAILED;
    if (common_selectSubstFontByIfi(slot, ifi, flFontType, face, hPrinter, hdev, count, fonts, index) == SUBST_CHOSEN)
        return SUBST_CHOSEN;
    if (!ifi) return SUBST_NO_IFIMETRICS;
    Scores s(count);
    if (!s.made()) return SUBST_NO_MEMORY;
    scoreSameCharsetFonts(s, fonts, ifi->jWinCharSet);
    bool nameWon = false;
    if (*face) {
        BYTE before = s.best();
        if (!scoreFaceName(s, fonts, face)) return SUBST_FAILED;
        nameWon = s.best() - before >= 2; // an alias or an equal name
    }
    if (!nameWon) scorePitchAndFamily(s, fonts, face, ifi->jWinPitchAndFamily);
    scoreItalicsAndBold(s, fonts, ifi, flFontType);
    *index = s.first();
    return SUBST_CHOSEN;
}

// The font object's metrics are asked for once: the choices need them only
// where a step reads the face, and answer SUBST_NO_IFIMETRICS there.
int common_selectSubstFont(FontSubTable** slot, FONTOBJ* pfo, LPCWSTR face, HANDLE hPrinter, HDEV hdev, ULONG count,
                           const DEVFONTINFO* fonts, ULONG* index) {
    if (!pfo) return SUBST_FAILED;
    return common_selectSubstFontByIfi(slot, FONTOBJ_pifi(pfo), pfo->flFontType, face, hPrinter, hdev, count, fonts,
                                       index);
}

int common_selectDevFont(FontSubTable** slot, FONTOBJ* pfo, LPCWSTR face, HANDLE hPrinter, HDEV hdev, ULONG count,
                         const DEVFONTINFO* fonts, ULONG* index) {
    if (!pfo) return SUBST_FAILED;
    return common_selectDevFontByIfi(slot, FONTOBJ_pifi(pfo), pfo->flFontType, face, hPrinter, hdev, count, fonts,
                                     index);
}
