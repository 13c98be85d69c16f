// Paper and form lookup for the PDEV. Each form is built by a chain of
// rules tried in order; a rule either fills the form, fails, or passes to
// the next one. A rule that fails frees what it looked up, and the form it
// was filling is emptied, so that a failed lookup leaves no Paper record
// behind.
#include "pdevform.h"

#include "ddd_api.h"
#include "ddm_ids.h"
#include "ddma_access.h"
#include "form_papers.h"
#include "pdev.h"
#include "pdev_util.h"

#include <cstring>

namespace {

// What one rule of a chain did.
enum RuleResult {
    RULE_DONE,   // the form is filled
    RULE_FAILED, // an error: the chain fails
    RULE_NEXT,   // the rule does not apply: try the next one
};

// Printer-information item of the custom-size step (u16, 0.1 mm).
constexpr int kCustomStepItem = 10;

// Paper ids the user defines: never matched by size.
bool IsUserDefinedPaperId(WORD id) { return (id >= 262 && id <= 266) || (id >= 287 && id <= 301); }

// Tenths of a millimetre in PSReal units.
LONG DeciToPSReal(LONG tenths) { return MicronToPSReal(tenths * 100); }

BOOL EdgeToEdge(PDEV* pdev) { return DDMS_GetBool(pdev, DDM_EDGE_TO_EDGE) == 1; }

void FreePaper(Paper** paper) {
    if (*paper) ddd_Free((void**)paper, DDD_FREE_OWN_TYPE);
    *paper = nullptr;
}

// Empties a form, freeing the Paper record it held.
void ResetForm(FORMREC* form) {
    FreePaper(&form->paper);
    memset(form, 0, sizeof *form);
}

// The form takes `paper`, freeing a different record it held.
void KeepPaper(FORMREC* form, Paper* paper) {
    if (form->paper != paper) FreePaper(&form->paper);
    form->paper = paper;
}

// Bounded by the record's room: names from DDD papers and the spooler may
// be longer.
void CopyName(FORMREC* form, LPCWSTR name) {
    size_t n = 0;
    if (name)
        for (; n + 1 < sizeof form->name / sizeof form->name[0] && name[n]; ++n) form->name[n] = name[n];
    form->name[n] = 0;
}

// The form's geometry and flags copied from another, with `paper` as its
// record: the copy never shares the other form's record.
void CopyForm(FORMREC* to, const FORMREC* from, Paper* paper) {
    FreePaper(&to->paper);
    *to = *from;
    to->paper = paper;
}

// The DEVMODE's form name, bounded by its field (an application's DEVMODE
// may leave it unterminated); false when the item cannot be read.
bool DevmodeFormName(PDEV* pdev, WCHAR (&name)[CCHFORMNAME + 1]) {
    LPCWSTR text = DDMS_GetPStr(pdev, DDM_FORMNAME);
    if (!text) return false;
    size_t n = 0;
    for (; n < CCHFORMNAME && text[n]; ++n) name[n] = text[n];
    name[n] = 0;
    return true;
}

// A spooler form's size (0.1 mm): by name when one is given, else by number.
struct FormSize {
    WORD width, length;
};
int QueryForm(PDEV* pdev, LPCWSTR name, DWORD formId, FormSize* size) {
    WORD left, top, right, bottom;
    return form_GetPaperSize(pdev->printer, name, formId, &size->width, &size->length, &left, &top, &right, &bottom);
}

// The Paper record of a form name as the current form finds it: by the
// built-in form number when the name is a built-in spooler form, else by
// the name.
DddError PaperOfFormName(PDEV* pdev, const FORMREC* form, Paper** out) {
    DWORD builtin = GetSystemBuiltinPaperID(pdev->printer, form->name);
    if (builtin) return GetDddPaperByFormID(pdev->mainDdd, pdev->companionDdd, (WORD)builtin, out);
    return GetDddPaperByFormName(pdev->mainDdd, pdev->companionDdd, form, out);
}

// A fixed-size paper through SetPrinterForm and ReviseBuiltinFormName. The
// paper is freed when it could not be kept.
RuleResult FormFromFixedPaper(PDEV* pdev, Paper* paper, FORMREC* form) {
    if (!SetPrinterForm(paper, form, EdgeToEdge(pdev))) {
        FreePaper(&paper);
        return RULE_FAILED;
    }
    return ReviseBuiltinFormName(pdev, form) ? RULE_DONE : RULE_FAILED;
}

// A custom size (0.1 mm) through AdjustCustomPaper; on success the form
// keeps `paper` (which may be NULL), else it is freed.
RuleResult FormFromCustomSize(PDEV* pdev, LONG width, LONG length, Paper* paper, FORMREC* form) {
    if (!AdjustCustomPaper(pdev, width, length, form)) {
        FreePaper(&paper);
        return RULE_FAILED;
    }
    KeepPaper(form, paper);
    form->defaultPaper = 0;
    return RULE_DONE;
}

// The walk every Paper-record lookup makes: records of category 10 from the
// first, `match` deciding; the others are freed.
template <class Match> DddError WalkPapers(DFILE* main, DFILE* companion, Paper** out, Match match) {
    for (WORD n = 1; n != 0; ++n) {
        void* record = nullptr;
        DddError status = ddd_GetDataByIndexX(DDD_LOAD_BRIEF, main, companion, DDD_CAT_PAPER, n, &record);
        if (status != DDD_OK) return status;
        auto* paper = static_cast<Paper*>(record);
        if (paper->head.type == DDD_CAT_PAPER && match(paper)) {
            *out = paper;
            return DDD_OK;
        }
        ddd_Free(&record, DDD_FREE_OWN_TYPE);
    }
    return DDD_ERR_NOT_FOUND;
}

// ---------------------------------------------------------------- current form rules

// The spooler form the DEVMODE names.
RuleResult CurFormByName(PDEV* pdev, FORMREC* cur) {
    WCHAR name[CCHFORMNAME + 1];
    if (!DevmodeFormName(pdev, name)) return RULE_FAILED;
    FormSize size{};
    int found = QueryForm(pdev, name, 0, &size);
    if (found == FORM_NOT_FOUND) return RULE_NEXT;
    if (found != FORM_FOUND) return RULE_FAILED;

    CopyName(cur, name);
    cur->width = DeciToPSReal(size.width);
    cur->length = DeciToPSReal(size.length);
    Paper* paper = nullptr;
    DddError status = PaperOfFormName(pdev, cur, &paper);
    if (status == DDD_ERR_NOT_FOUND) return FormFromCustomSize(pdev, size.width, size.length, nullptr, cur);
    if (status != DDD_OK) return RULE_FAILED;
    if (IsCustomDddPaper(paper)) return FormFromCustomSize(pdev, size.width, size.length, paper, cur);
    if (!SetPrinterFormImageableArea(cur, paper, size.width, size.length, EdgeToEdge(pdev))) {
        FreePaper(&paper);
        return RULE_FAILED;
    }
    KeepPaper(cur, paper);
    cur->defaultPaper = 0;
    return RULE_DONE;
}

// The DEVMODE's paper width and length.
RuleResult CurFormBySize(PDEV* pdev, FORMREC* cur) {
    LONG width = DDMS_GetShort(pdev, DDM_PAPERWIDTH);
    LONG length = DDMS_GetShort(pdev, DDM_PAPERLENGTH);
    cur->width = DeciToPSReal(width);
    cur->length = DeciToPSReal(length);
    Paper* paper = nullptr;
    DddError status = GetSameDddPaper(pdev->mainDdd, pdev->companionDdd, cur->width, cur->length, &paper);
    if (status == DDD_ERR_NOT_FOUND) return FormFromCustomSize(pdev, width, length, nullptr, cur);
    if (status != DDD_OK) return RULE_FAILED;
    if (IsCustomDddPaper(paper)) return FormFromCustomSize(pdev, width, length, paper, cur);
    return FormFromFixedPaper(pdev, paper, cur);
}

// The DEVMODE's paper size: a fixed-size paper of that id, else the spooler
// form of that number as a custom size.
RuleResult CurFormByPaperSize(PDEV* pdev, FORMREC* cur) {
    WORD id = (WORD)DDMS_GetShort(pdev, DDM_PAPERSIZE);
    Paper* paper = nullptr;
    DddError status = GetDddPaperByFormID(pdev->mainDdd, pdev->companionDdd, id, &paper);
    if (status != DDD_OK && status != DDD_ERR_NOT_FOUND) return RULE_FAILED;
    if (paper && !IsCustomDddPaper(paper)) return FormFromFixedPaper(pdev, paper, cur);

    FormSize size{};
    int found = QueryForm(pdev, nullptr, id, &size);
    if (found != FORM_FOUND) {
        FreePaper(&paper);
        return found == FORM_NOT_FOUND ? RULE_NEXT : RULE_FAILED;
    }
    cur->name[0] = 0;
    cur->width = DeciToPSReal(size.width);
    cur->length = DeciToPSReal(size.length);
    return FormFromCustomSize(pdev, size.width, size.length, paper, cur);
}

// ---------------------------------------------------------------- output form rules

// The output paper the DEVMODE names (DDM 262). 0 names none: a model
// without an output-paper setting keeps 0 there.
RuleResult OutFormByOutputPaper(PDEV* pdev, FORMREC* out) {
    WORD id = (WORD)DDMS_GetShort(pdev, DDM_OUTPUT_PAPERSIZE);
    if (id == PDEVFORM_OUTPUT_AS_INPUT || id == 0) return RULE_NEXT;
    Paper* paper = nullptr;
    DddError status = GetDddPaperByFormID(pdev->mainDdd, pdev->companionDdd, id, &paper);
    if (status == DDD_ERR_NOT_FOUND) return RULE_NEXT;
    if (status != DDD_OK) return RULE_FAILED;

    LPCWSTR name = ddd_GetNameFromData(paper);
    FormSize size{};
    int found = FORM_NOT_FOUND;
    if (IsSystemBuiltinPaperID(pdev->printer, id))
        found = QueryForm(pdev, nullptr, id, &size);
    else if (name)
        found = QueryForm(pdev, name, 0, &size);
    if (found == FORM_FOUND) {
        out->width = DeciToPSReal(size.width);
        out->length = DeciToPSReal(size.length);
        if (!SetPrinterFormImageableArea(out, paper, size.width, size.length, EdgeToEdge(pdev))) {
            FreePaper(&paper);
            return RULE_FAILED;
        }
        CopyName(out, name);
        KeepPaper(out, paper);
        out->defaultPaper = 0;
        return ReviseBuiltinFormName(pdev, out) ? RULE_DONE : RULE_FAILED;
    }
    if (found != FORM_NOT_FOUND) {
        FreePaper(&paper);
        return RULE_FAILED;
    }
    if (!IsCustomDddPaper(paper)) return FormFromFixedPaper(pdev, paper, out);
    FreePaper(&paper);
    return RULE_NEXT;
}

// The current form's paper: printed as it is when the device has a command
// for it; else on the device's default paper.
RuleResult OutFormByCurrentPaper(PDEV* pdev, const FORMREC* cur, FORMREC* out) {
    Paper* paper = nullptr;
    DddError status = PaperOfFormName(pdev, cur, &paper);
    if (status == DDD_ERR_NOT_FOUND) return RULE_NEXT;
    if (status != DDD_OK) return RULE_FAILED;
    if (IsValidCommand(paper)) {
        if (IsCustomDddPaper(paper) && !IsValidSize(paper, cur->width, cur->length)) {
            FreePaper(&paper);
            return RULE_NEXT;
        }
        CopyForm(out, cur, paper);
        out->defaultPaper = 0;
        return RULE_DONE;
    }
    FreePaper(&paper);

    Paper* fallback = nullptr;
    if (GetDefaultDddPaper(pdev->mainDdd, pdev->companionDdd, &fallback) != DDD_OK) return RULE_FAILED;
    if (!IsCutSize(fallback, cur->width, cur->length)) {
        // The current page fits the default paper and is printed on it
        // uncut: the output form keeps the current page's size and
        // imageable area, which the layout reads, with the default paper's
        // record.
        CopyForm(out, cur, fallback);
        out->defaultPaper = 1;
        return RULE_DONE;
    }
    return FormFromFixedPaper(pdev, fallback, out);
}

// A custom size on the device's custom-size paper.
RuleResult OutFormByCustomSize(PDEV* pdev, const FORMREC* cur, FORMREC* out) {
    if ((WORD)DDMS_GetShort(pdev, DDM_PAPERSIZE) != PDEVFORM_DEVMODE_CUSTOM) return RULE_NEXT;
    Paper* paper = nullptr;
    DddError status = GetDddPaperByFormID(pdev->mainDdd, pdev->companionDdd, PDEVFORM_CUSTOM_PAPER, &paper);
    if (status == DDD_ERR_NOT_FOUND) return RULE_NEXT;
    if (status != DDD_OK) return RULE_FAILED;
    CopyForm(out, cur, paper);
    return RULE_DONE;
}

// The device's default paper.
RuleResult OutFormByDefaultPaper(PDEV* pdev, FORMREC* out) {
    Paper* paper = nullptr;
    if (GetDefaultDddPaper(pdev->mainDdd, pdev->companionDdd, &paper) != DDD_OK) return RULE_FAILED;
    RuleResult result = FormFromFixedPaper(pdev, paper, out);
    if (result == RULE_DONE) out->defaultPaper = 1;
    return result;
}

// The end of a chain: the form is kept only when a rule filled it.
int ChainResult(RuleResult result, FORMREC* form) {
    if (result == RULE_DONE) return 1;
    ResetForm(form);
    return 0;
}

// The 16-bit paper id in a default value block: its first one or two
// bytes, as long as the block is (a string is no paper id).
bool DefaultPaperId(const void* value, WORD type, WORD* id) {
    SIZE_T bytes = value ? GlobalSize((HGLOBAL)value) : 0;
    if (type == DDD_VALUE_STRING || bytes == 0) return false;
    if (bytes == 1) {
        *id = *static_cast<const BYTE*>(value);
        return true;
    }
    memcpy(id, value, sizeof *id);
    return true;
}

} // namespace

// ---------------------------------------------------------------- the two forms

int SetFormMetrics(PDEV* pdev) {
    if (!pdev || !pdev->mainDdd || !pdev->companionDdd) return 0;
    if (!GetCurForm(pdev, &pdev->currentForm)) {
        ResetForm(&pdev->outputForm);
        return 0;
    }
    if (!GetOutForm(pdev, &pdev->currentForm, &pdev->outputForm)) {
        ResetForm(&pdev->currentForm);
        return 0;
    }
    AdjustPrinterFormLandscape(pdev, &pdev->currentForm);
    return 1;
}

int GetCurForm(PDEV* pdev, FORMREC* cur) {
    if (!pdev || !cur) return 0;
    ResetForm(cur);
    DWORD fields = DDMS_GetBool(pdev, DDM_FIELDS);
    RuleResult result = RULE_NEXT;
    if (fields & DM_FORMNAME) result = CurFormByName(pdev, cur);
    if (result == RULE_NEXT && (fields & (DM_PAPERLENGTH | DM_PAPERWIDTH))) result = CurFormBySize(pdev, cur);
    if (result == RULE_NEXT && (fields & DM_PAPERSIZE)) result = CurFormByPaperSize(pdev, cur);
    if (result == RULE_NEXT) {
        ResetForm(cur); // a rule that passed on may have left a size behind
        result = GetDefaultPrinterForm(pdev, cur) ? RULE_DONE : RULE_FAILED;
    }
    return ChainResult(result, cur);
}

int GetOutForm(PDEV* pdev, const FORMREC* cur, FORMREC* out) {
    if (!pdev || !cur || !out || cur == out) return 0;
    ResetForm(out);
    RuleResult result = OutFormByOutputPaper(pdev, out);
    if (result == RULE_NEXT) result = OutFormByCurrentPaper(pdev, cur, out);
    if (result == RULE_NEXT) result = OutFormByCustomSize(pdev, cur, out);
    if (result == RULE_NEXT) result = OutFormByDefaultPaper(pdev, out);
    return ChainResult(result, out);
}

int GetDefaultPrinterForm(PDEV* pdev, FORMREC* form) {
    if (!pdev || !form) return 0;
    Paper* paper = nullptr;
    if (GetDefaultDddPaper(pdev->mainDdd, pdev->companionDdd, &paper) != DDD_OK) return 0;
    form->width = DeciToPSReal(paper->lower.x);
    form->length = DeciToPSReal(paper->lower.y);
    int ok = SetPrinterFormImageableArea(form, paper, paper->lower.x, paper->lower.y, EdgeToEdge(pdev));
    FreePaper(&paper);
    return ok;
}

// ---------------------------------------------------------------- one form from a paper

int SetPrinterForm(Paper* paper, FORMREC* form, BOOL edgeToEdge) {
    const POINT* lower = ddd_GetPaperLower(paper);
    if (!lower || !form) return 0;
    if (!SetPrinterFormImageableArea(form, paper, lower->x, lower->y, edgeToEdge)) return 0;
    CopyName(form, ddd_GetNameFromData(paper));
    form->width = DeciToPSReal(lower->x);
    form->length = DeciToPSReal(lower->y);
    form->landscape = 0;
    KeepPaper(form, paper);
    return 1;
}

int SetPrinterFormImageableArea(FORMREC* form, const Paper* paper, LONG width, LONG length, BOOL edgeToEdge) {
    POINT first, second;
    if (!form || !getMarginDefaultEx(paper, edgeToEdge, &first, &second)) return 0;
    LONG right = width - second.x, bottom = length - second.y;
    if (right <= first.x || bottom <= first.y) return 0; // margins as large as the sheet: a damaged description
    form->left = DeciToPSReal(first.x);
    form->top = DeciToPSReal(first.y);
    form->right = DeciToPSReal(right);
    form->bottom = DeciToPSReal(bottom);
    return 1;
}

int AdjustCustomPaper(PDEV* pdev, LONG width, LONG length, FORMREC* form) {
    if (!pdev || !form) return 0;
    Paper* paper = nullptr;
    if (GetDddPaperByFormID(pdev->mainDdd, pdev->companionDdd, PDEVFORM_CUSTOM_PAPER, &paper) != DDD_OK) return 0;
    POINT first, second, upper;
    const POINT* imageable = ddd_GetImageableSizeUpper(paper);
    int ok = imageable && getMarginDefaultEx(paper, EdgeToEdge(pdev), &first, &second);
    if (ok) upper = *imageable;
    FreePaper(&paper);
    if (!ok) return 0;

    LONG l = first.x, t = first.y, r = second.x, b = second.y;
    // Wider or longer than the largest printable size with its margins: the
    // printable size centred, the odd tenth going left or up.
    if (l + upper.x + r < width) {
        l = (width - upper.x + 1) >> 1;
        r = width - upper.x - l;
    }
    if (t + upper.y + b < length) {
        t = (length - upper.y + 1) >> 1;
        b = length - upper.y - t;
    }
    // The device takes custom sizes in steps: the remainder is not printed.
    WORD step = (WORD)ddd_GetPrinterInfo_orderedItem_Indirect(pdev->mainDdd, kCustomStepItem, sizeof(WORD), 0);
    if (step > 1) {
        r += width % step;
        b += length % step;
    }
    if (width - r <= l || length - b <= t) return 0; // no printable area left
    form->left = DeciToPSReal(l);
    form->top = DeciToPSReal(t);
    form->right = DeciToPSReal(width - r);
    form->bottom = DeciToPSReal(length - b);
    return 1;
}

int getMarginDefaultEx(const Paper* paper, BOOL edgeToEdge, POINT* first, POINT* second) {
    const POINT *a = nullptr, *b = nullptr;
    if (!paper || !first || !second || ddd_GetMarginDefault(paper, &a, &b) != DDD_OK || !a || !b) return 0;
    *first = edgeToEdge ? POINT{0, 0} : *a;
    *second = edgeToEdge ? POINT{0, 0} : *b;
    return 1;
}

int ReviseBuiltinFormName(PDEV* pdev, FORMREC* form) {
    if (!pdev || !form || !form->paper) return 0;
    WORD id = form->paper->head.id;
    if (!IsSystemBuiltinPaperID(pdev->printer, id)) return 1;
    LPWSTR name = GetFormNameByID(pdev->printer, id);
    if (!name) return 0;
    CopyName(form, name);
    GlobalFree(name);
    return 1;
}

void AdjustPrinterFormLandscape(PDEV* pdev, FORMREC* form) {
    if (!pdev || !form) return;
    bool landscape = (DDMS_GetBool(pdev, DDM_FIELDS) & DM_ORIENTATION) &&
                     DDMS_GetShort(pdev, DDM_ORIENTATION) == DMORIENT_LANDSCAPE;
    if (!landscape) return;
    FORMREC was = *form;
    form->left = was.top;
    form->top = was.width - was.right;
    form->right = was.bottom;
    form->bottom = was.width - was.left;
    form->width = was.length;
    form->length = was.width;
    form->landscape = 1;
}

// ---------------------------------------------------------------- Paper-record lookups

DddError GetDddPaperByFormName(DFILE* main, DFILE* companion, const FORMREC* form, Paper** out) {
    if (!main || !companion || !form || !out) return DDD_ERR_FAILURE;
    *out = nullptr;
    return WalkPapers(main, companion, out, [form](const Paper* paper) {
        LPCWSTR name = ddd_GetNameFromData(paper);
        return name && lstrcmpW(name, form->name) == 0;
    });
}

DddError GetDddPaperByFormID(DFILE* main, DFILE* companion, WORD id, Paper** out) {
    if (!main || !companion || !out || id == 0) {
        if (out) *out = nullptr;
        return DDD_ERR_FAILURE;
    }
    *out = nullptr;
    return WalkPapers(main, companion, out, [id](const Paper* paper) { return paper->head.id == id; });
}

DddError GetSameDddPaper(DFILE* main, DFILE* companion, LONG width, LONG length, Paper** out) {
    if (!main || !companion || !out) return DDD_ERR_FAILURE;
    *out = nullptr;
    LONG w = PSRealToDeciMM(width), l = PSRealToDeciMM(length);
    return WalkPapers(main, companion, out, [w, l](const Paper* paper) {
        if (IsUserDefinedPaperId(paper->head.id)) return false;
        LONG dw = paper->lower.x - w, dl = paper->lower.y - l;
        return dw >= -10 && dw <= 10 && dl >= -10 && dl <= 10;
    });
}

DddError GetDefaultDddPaper(DFILE* main, DFILE* companion, Paper** out) {
    if (!main || !companion || !out) return DDD_ERR_FAILURE;
    *out = nullptr;
    void* value = nullptr;
    WORD type = 0;
    DddError status = ddma_GetDefaultPDEV(main, companion, DDM_PAPERSIZE, &value, &type);
    if (status != DDD_OK) return status;
    WORD id = 0;
    bool ok = DefaultPaperId(value, type, &id);
    GlobalFree(value);
    if (!ok) return DDD_ERR_FAILURE;
    return GetDddPaperByFormID(main, companion, id, out);
}

// ---------------------------------------------------------------- Paper tests

BOOL IsCustomDddPaper(const Paper* paper) {
    return paper && (paper->lower.x != paper->upper.x || paper->lower.y != paper->upper.y);
}

BOOL IsValidSize(const Paper* paper, LONG width, LONG length) {
    return paper && DeciToPSReal(paper->lower.x) <= width && width <= DeciToPSReal(paper->upper.x) &&
           DeciToPSReal(paper->lower.y) <= length && length <= DeciToPSReal(paper->upper.y);
}

BOOL IsValidCommand(const Paper* paper) { return paper && ddd_GetPortraitArg(paper) != 0xFFFF; }

BOOL IsCutSize(const Paper* paper, LONG width, LONG length) {
    if (!paper) return 1;
    return DeciToPSReal(paper->lower.x) >= width && DeciToPSReal(paper->lower.y) >= length ? 0 : 1;
}
