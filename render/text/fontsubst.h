// Font substitution: the device font that prints a TrueType face when the
// job asks for device fonts in place of TrueType. Two ways: the printer's
// TrueType substitution table (the pair the user chose), and an automatic
// choice that scores every device font against the face by character set,
// face name and its aliases, pitch and family, weight and italics. The
// alias set is process-wide. Nothing here writes output or looks at the
// run's characters: whether the chosen font has them is the text output's
// question.
//
// Scores: one byte per device font (the PDEV's DEVFONTINFO array, in its
// order), all 0 at the start, and the best score so far. A scoring step adds
// to the fonts whose score equals the best at the start of the step (the
// name step adds to every font) and raises the best as it goes; the chosen font is the
// first (lowest index) whose score equals the best at the end.
//
// Results: the SUBST_* codes below; the building blocks a score or 0/1.
#pragma once

#include "win32.h"

struct DEVFONTINFO;
struct FontSubTable;

#define SUBST_RESULT_LIST(X)                                                     \
    X(SUBST_NONE, 1)           /* no substitute (index untouched) */              \
    X(SUBST_CHOSEN, 2)         /* a device font was chosen (index set) */        \
    X(SUBST_NO_MEMORY, 3)      /* no memory for the scores */                     \
    X(SUBST_NO_IFIMETRICS, 4)  /* the face's metrics are missing */               \
    X(SUBST_FAILED, 5)         /* bad arguments, no table, a font without a name */

enum : int {
#define SUBST_RESULT_ENUM(name, value) name = value,
    SUBST_RESULT_LIST(SUBST_RESULT_ENUM)
#undef SUBST_RESULT_ENUM
};
// "SUBST_CHOSEN" for 2; "SUBST_?" for a value not in the list.
const char* common_SubstResultName(int result);

// The alias set the job pipeline selects at every job start.
#define ALIAS_SET_PCL 2

// Makes set 2 (ALIAS_SET_PCL: three groups, the Arial, Courier and Times
// names) the current alias set: 1. Any other set: 0, the current set kept.
// Until a set is selected there are no alias groups.
int common_set_Fontset(int set);

// The current alias set. ALIAS_REQ_GROUPS: *count = the number of groups.
// ALIAS_REQ_NAME: *copy = a copy of name `index` (from 0) of group `group`
// (from 0) in a global block the caller frees, NULL after the group's last
// name. 1 done; 0 for a group beyond the set, a negative index, another
// request, a missing output or no memory.
#define ALIAS_REQ_GROUPS 1
#define ALIAS_REQ_NAME 2
int aliasTableFuncs(int request, int* count, int group, int index, LPWSTR* copy);

// The device font the substitution table pairs with the TrueType face of
// the font object, and the automatic choice: the two choices below with the
// object's metrics (FONTOBJ_pifi) and font type. SUBST_FAILED also for a
// missing font object.
int common_selectSubstFont(FontSubTable** slot, FONTOBJ* pfo, LPCWSTR face, HANDLE hPrinter, HDEV hdev, ULONG count,
                           const DEVFONTINFO* fonts, ULONG* index);
int common_selectDevFont(FontSubTable** slot, FONTOBJ* pfo, LPCWSTR face, HANDLE hPrinter, HDEV hdev, ULONG count,
                         const DEVFONTINFO* fonts, ULONG* index);

// ---------------------------------------------------------------- building blocks
// The device font the substitution table pairs with the TrueType face, for
// a face of these metrics (ifi; NULL when it has none) and font-type flags
// (FO_SIM_ITALIC counts as italic wanted). *slot is the table; when it is
// NULL, the printer's current table (ttsb_CurrentTrueTypeSubstTable) is read
// into it for the rest of the job. Among the fonts whose face name is
// exactly the table's device font name (2 each), those of a character set
// near the face's (16 more) are scored for italics and weight.
// SUBST_FAILED for a missing slot, face, printer, device or index, or when
// the printer has no table; SUBST_NONE without device fonts, for an empty
// face, a face without a pair, no font of the pair's name, or none of them
// of a near character set; SUBST_NO_IFIMETRICS when the face has a pair but
// no metrics.
int common_selectSubstFontByIfi(FontSubTable** slot, const IFIMETRICS* ifi, FLONG flFontType, LPCWSTR face,
                                HANDLE hPrinter, HDEV hdev, ULONG count, const DEVFONTINFO* fonts, ULONG* index);
// The table's choice when it makes one, else the automatic choice: 16 for
// the face's character set; with a face name, the names scored against the
// face and its alias group (all fonts), and when that raised the best by
// less than 2 (no alias or equal name won) pitch and family; then italics
// and weight. SUBST_FAILED for a missing argument (no device fonts
// included) or a device font without a face name.
int common_selectDevFontByIfi(FontSubTable** slot, const IFIMETRICS* ifi, FLONG flFontType, LPCWSTR face,
                              HANDLE hPrinter, HDEV hdev, ULONG count, const DEVFONTINFO* fonts, ULONG* index);

// 0 when the first min(length a, length b) characters agree ignoring case,
// so that a name matches any name it begins ("Arial" and "Arial Black");
// 1 when they differ; -1 when either is NULL.
int compareLimitStringL(LPCWSTR a, LPCWSTR b);
// 16 for the same character set, else 0.
BYTE scoreCharset(BYTE deviceSet, BYTE faceSet);
// 16 when both sets are below 3 (ANSI, default, symbol), or both 3 or above
// and equal; else 0.
BYTE scoreNearCharset(BYTE deviceSet, BYTE faceSet);
// 1 when the device face matches a name of alias group `group` of the
// current set (compareLimitStringL); 0 otherwise, also for a group below 0
// (none) or beyond the set.
int aliasFace(LPCWSTR deviceFace, int group);
// A device face against the TrueType face and its alias group (-1: none):
// 0 when either is empty or only one begins with "@" (vertical writing); 2
// when the device face is of the group; 4 when the two are equal ignoring
// case; else 1.
BYTE scoreNames(LPCWSTR deviceFace, LPCWSTR face, int group);
// 16 when the pitches agree (device bit 0 set with face pitch 2, variable;
// bit 0 clear with face pitch 1, fixed); 8 more for equal family nibbles;
// for a Swiss face 4 more when the device family is Roman and the face one
// of the Roman list, or Modern and the face one of the Arial list.
BYTE scorePAndF(LPCWSTR face, BYTE devicePitchAndFamily, BYTE facePitchAndFamily);
// The italic part (57 when device and wish agree, 45 for an upright device
// font where italic is wanted, 0 for an italic one where it is not) + 10,
// 30 more when the face weight is at least the device weight, less
// |device weight - face weight| / 100; kept within 0..255, so that a weight
// far outside 0..1000 cannot wrap round to a winning score.
BYTE scoreIAndB(WORD deviceWeight, WORD faceWeight, BOOL deviceItalic, BOOL italicWanted);
