// Papers of a DEVMODE: the searches over the spooler's forms and the
// device description, the paper fields written from what they find, and the
// handlers of the paper items.
#include "cdm_paper.h"

#include "cddd_handle.h"
#include "cdm_values.h"
#include "ddm_access.h"
#include "ddm_ids.h"
#include "form_papers.h"
#include "prn_info.h"
#include "vqlib.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr DWORD kPaperFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME;
constexpr DWORD kSizeFields = DM_PAPERLENGTH | DM_PAPERWIDTH;
// The largest length a DEVMODE's paper fields (shorts) hold, 0.1 mm.
constexpr LONG kMaxLength = 0x7FFF;
// Spooler lengths are thousandths of a millimetre.
constexpr LONG kFormUnitsPerTenth = 100;
// The slots' display names: a field of 64 bytes in the printer data.
constexpr int kSlotNameChars = 32;
// The default names of the user-defined slots, bytes with the NUL.
constexpr DWORD kSlotNameBytes = 30;
// dmFormName, bytes.
constexpr DWORD kFormNameField = CCHFORMNAME * sizeof(WCHAR);
// The paper whose size the user-defined slots start with: A4, an item of
// the paper-size setting.
constexpr WORD kSlotDefaultPaper = 9;

// Copies a text of a record into `out` (cchOut characters with the NUL),
// reading no more than `fieldBytes` bytes: a text of an application's
// DEVMODE need not end in its field. Read by bytes: a field may lie at an
// odd offset.
void CopyFieldText(const void* at, DWORD fieldBytes, LPWSTR out, int cchOut) {
    if (cchOut <= 0) return;
    if (!at) {
        out[0] = 0;
        return;
    }
    rec_CopyText(out, (DWORD)cchOut, at, fieldBytes / 2);
}

// A string item copied into `out`; false when it cannot be read.
bool ReadText(WORD id, TRVDEVMODE* dm, PrinterData* pd, LPWSTR out, int cchOut) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR value = 0;
    if (ddm_GetValue(id, dm, pd, &type, &size, &value) != DMA_OK || type != DDMTYPE_STRING) return false;
    CopyFieldText(reinterpret_cast<const void*>(value), size, out, cchOut);
    return true;
}

bool WriteText(WORD id, TRVDEVMODE* dm, PrinterData* pd, LPCWSTR text) {
    DWORD size = (DWORD)(lstrlenW(text) + 1) * sizeof(WCHAR);
    return ddm_SetValue(id, dm, pd, DDMTYPE_STRING, size, &text) == DMA_OK;
}

bool SameText(LPCWSTR a, LPCWSTR b) {
    for (;; ++a, ++b) {
        if (*a != *b) return false;
        if (!*a) return true;
    }
}

// ---------------------------------------------------------------- forms
// A form as a DEVMODE can hold it: its size in tenths of a millimetre and a
// name that fits dmFormName.
struct FormPaper {
    DWORD id;
    WORD width, length;
    LPCWSTR name;
};

bool FormSize(const FORM_INFO_1W& form, WORD* width, WORD* length) {
    LONG w = form.Size.cx / kFormUnitsPerTenth, l = form.Size.cy / kFormUnitsPerTenth;
    if (w <= 0 || l <= 0 || w > kMaxLength || l > kMaxLength) return false;
    *width = (WORD)w;
    *length = (WORD)l;
    return true;
}

// Form k (1-based) when a DEVMODE can hold it.
bool FormAt(const CdmPaperSearch* s, DWORD id, FormPaper* out) {
    if (id == 0 || id > s->count) return false;
    const FORM_INFO_1W& form = s->forms[id - 1];
    if (!form.pName || lstrlenW(form.pName) >= CCHFORMNAME) return false;
    if (!FormSize(form, &out->width, &out->length)) return false;
    out->id = id;
    out->name = form.pName;
    return true;
}

// The first form of the name (0 when none, or for an empty name).
DWORD FormIdByName(const CdmPaperSearch* s, LPCWSTR name) {
    if (!name || !*name) return 0;
    for (DWORD i = 0; i < s->count; ++i)
        if (s->forms[i].pName && SameText(s->forms[i].pName, name)) return i + 1;
    return 0;
}

// A form as the paper found. False without memory for its name.
bool Take(const FormPaper& form, CdmPaperDesc* found) {
    LPWSTR name = ddma_CopyText(form.name);
    if (!name) return false;
    *found = {(WORD)form.id, form.width, form.length, name};
    return true;
}

// Whether the description has a paper of the name among the paper-size
// setting's items.
bool DddKnowsName(CdddHandle* cddd, LPCWSTR name) {
    CdddPaper in = {0, 0, 0, const_cast<LPWSTR>(name)}, out = {};
    if (!cdddSamePaper(cddd, DDM_PAPERSIZE, CDDD_SAME_PAPER_NAME, &in, &out, nullptr)) return false;
    cdddSamePaperFree(&out);
    return true;
}

// Whether a size lies in the custom-size range, bounds included.
bool InCustomRange(CdddHandle* cddd, WORD width, WORD length) {
    WORD minW = 0, minL = 0, maxW = 0, maxL = 0;
    CdmPaperSizeQuery q = {cddd, CDM_PAPER_CUSTOM_RANGE, &minW, &minL, &maxW, &maxL};
    if (!cdmGetPaperSize(&q)) return false;
    return width >= minW && width <= maxW && length >= minL && length <= maxL;
}

// A custom size as the paper found: no form name.
bool TakeCustom(WORD width, WORD length, CdmPaperDesc* found) {
    *found = {CDM_PAPER_CUSTOM, width, length, nullptr};
    return true;
}

// Whether the wanted name begins with a slot's display name.
bool IsSlotName(const CdmPaperSearch* s, LPCWSTR name) {
    CdmDefineNameRequest r = {nullptr, s->pd, name, CDM_DEFINE_NAMES_STORED};
    return s->pd && cdmSearchDefineFormName(&r);
}

// ---------------------------------------------------------------- the search of a DEVMODE's paper
// Which kinds the DEVMODE's fields ask for, and the search. A custom size
// that gives its size is searched by size only.
int local_SearchSamePaper_NT(CdddHandle* cddd, HANDLE hPrinter, PrinterData* pd, const CdmPaperDesc* wanted,
                             DWORD fields, CdmPaperDesc* found) {
    if (!(fields & kPaperFields)) return 0;
    DWORD kinds = 0;
    if (cdmCheckDmPaperUser(wanted)) {
        kinds = CDM_SEARCH_SIZE;
    } else {
        if (fields & kSizeFields) kinds |= CDM_SEARCH_SIZE;
        if (fields & DM_PAPERSIZE) kinds |= CDM_SEARCH_ID;
        if (fields & DM_FORMNAME) kinds |= CDM_SEARCH_NAME;
    }
    return cdmFormSearchFromPaperInfo(cddd, hPrinter, pd, wanted, kinds, found);
}

// One item of the printer's DEVMODE (a scratch TRVDEVMODE) written to `dm`.
bool local_SetPrtIconRegData(TRVDEVMODE* scratch, TRVDEVMODE* dm, PrinterData* pd, WORD id) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR value = 0;
    if (ddm_GetValue(id, scratch, pd, &type, &size, &value) != DMA_OK) return false;
    // A string is handed over as its pointer, which the write takes by address.
    return ddm_SetValue(id, dm, pd, type, size, &value) == DMA_OK;
}

// The paper fields of a source DEVMODE. An application's is read within
// what it declares: a field beyond is read as 0, a form name as empty.
struct SourcePaper {
    LONG paper = 0, length = 0, width = 0, dimensions = 0;
    WCHAR name[CCHFORMNAME] = {};
};

bool ReadSourceNumber(DEVMODEW* source, bool bounded, WORD id, LONG* value) {
    *value = 0;
    if (bounded && !cdm_DevmodeHolds(source, id)) return true;
    return cdm_GetNumber(id, reinterpret_cast<TRVDEVMODE*>(source), nullptr, value) != 0;
}

bool ReadSource(DEVMODEW* source, bool bounded, SourcePaper* out) {
    if (!ReadSourceNumber(source, bounded, DDM_PAPERLENGTH, &out->length) ||
        !ReadSourceNumber(source, bounded, DDM_PAPERWIDTH, &out->width) ||
        !ReadSourceNumber(source, bounded, DDM_PAPERSIZE, &out->paper))
        return false;
    if (!bounded || cdm_DevmodeHolds(source, DDM_FORMNAME)) {
        if (!ReadText(DDM_FORMNAME, reinterpret_cast<TRVDEVMODE*>(source), nullptr, out->name, CCHFORMNAME))
            return false;
    }
    return ReadSourceNumber(source, bounded, DDM_PAPER_DIMENSIONS, &out->dimensions);
}

// The paper found written to the target with the fields it brings.
int WriteFound(TRVDEVMODE* target, PrinterData* pd, const CdmPaperDesc& found, DWORD fields, bool dimensions) {
    if (!cdm_SetNumber(DDM_PAPERLENGTH, target, pd, found.length) ||
        !cdm_SetNumber(DDM_PAPERWIDTH, target, pd, found.width) ||
        !cdm_SetNumber(DDM_PAPERSIZE, target, pd, found.id))
        return 0;
    if (found.formName && !WriteText(DDM_FORMNAME, target, pd, found.formName)) return 0;
    DWORD set = fields & (DM_FORMNAME | DM_PAPERSIZE), clear = 0;
    if (dimensions) set |= kSizeFields;
    if (found.id == CDM_PAPER_CUSTOM) {
        set = (set | kSizeFields) & ~(DWORD)DM_FORMNAME;
        clear = DM_FORMNAME;
    }
    return cdm_ChangeFields(target, set, clear);
}

// ---------------------------------------------------------------- defaults of the paper items
// Size of the model's default paper (item 8), or of A4.
int DefaultPaperSide(CdddHandle* cddd, WORD op, void* block, bool length) {
    if (op != CDM_OP_DEFAULT) return 0;
    WORD width = 0, len = 0;
    if (!cdddGetDefaultPaperSize(cddd, DDM_PAPERSIZE, &width, &len, nullptr)) return 0;
    return cdm_HandlerDefault(op, block, (WORD)(length ? len : width), DDMTYPE_SHORT);
}

// Size of A4, the slots' first paper.
int SlotPaperSide(CdddHandle* cddd, WORD op, void* block, bool length) {
    if (op != CDM_OP_DEFAULT) return 0;
    WORD width = 0, len = 0;
    if (!cdddGetPaperSize(cddd, DDM_PAPERSIZE, kSlotDefaultPaper, &width, &len, nullptr, nullptr, nullptr))
        return 0;
    return cdm_HandlerDefault(op, block, length ? len : width, DDMTYPE_WORD);
}

} // namespace

void cdmPaperDescFree(CdmPaperDesc* paper) {
    if (!paper || !paper->formName) return;
    GlobalFree(paper->formName);
    paper->formName = nullptr;
}

// ---------------------------------------------------------------- user-defined slots
int cdmGetMaxDefineNum(void) { return USRDEF_PAPER_SLOTS; }

int cdmSearchDefineId(const void* paperValue, WORD type, WORD* widthId, WORD* lengthId, WORD* nameId, LPWSTR name,
                      int cchName) {
    if (!paperValue) return 0;
    WORD slot = vqLib_GetUsrDefPapIndex(cdmDmConvertWORD(type, paperValue));
    if (slot == USRDEF_PAPER_INVALID) return 0;
    if (widthId) *widthId = (WORD)(DDM_USERPAPER_WIDTH + slot);
    if (lengthId) *lengthId = (WORD)(DDM_USERPAPER_LENGTH + slot);
    if (nameId) *nameId = (WORD)(DDM_USERPAPER_NAME + slot);
    if (name && cchName > 0) vqLib_GetUsrDefPap_DefaultName(slot, name, cchName);
    return 1;
}

int cdmSearchDefineInfo(const CdmDefineInfoRequest* request) {
    if (!request || !request->paper || !request->name || request->cchName <= 0) return 0;
    WORD widthId = 0, lengthId = 0, nameId = 0;
    if (!cdmSearchDefineId(request->paperValue, request->type, &widthId, &lengthId, &nameId, nullptr, 0)) return 0;
    LONG width = 0, length = 0;
    if (!cdm_GetNumber(widthId, request->dm, request->pd, &width) ||
        !cdm_GetNumber(lengthId, request->dm, request->pd, &length) ||
        !ReadText(nameId, request->dm, request->pd, request->name, request->cchName))
        return 0;
    *request->paper = {cdmDmConvertWORD(request->type, request->paperValue), (WORD)width, (WORD)length,
                       request->name};
    return 1;
}

int cdmSearchDefineFormName(const CdmDefineNameRequest* request) {
    if (!request || !request->name) return 0;
    if (request->mode != CDM_DEFINE_NAMES_STORED && request->mode != CDM_DEFINE_NAMES_DEFAULT) return 0;
    for (WORD slot = 0; slot < USRDEF_PAPER_SLOTS; ++slot) {
        WCHAR slotName[kSlotNameChars];
        bool have = request->mode == CDM_DEFINE_NAMES_STORED
                        ? ReadText((WORD)(DDM_USERPAPER_NAME + slot), request->dm, request->pd, slotName,
                                   kSlotNameChars)
                        : vqLib_GetUsrDefPap_DefaultName(slot, slotName, kSlotNameChars) != 0;
        // An empty name is a prefix of every name: it names no slot.
        if (!have || !slotName[0]) continue;
        int len = lstrlenW(slotName);
        if (lstrlenW(request->name) >= len && memcmp(request->name, slotName, len * sizeof(WCHAR)) == 0) return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- sizes
int cdmCheckDmPaperUser(const CdmPaperDesc* paper) {
    return paper && paper->id == CDM_PAPER_CUSTOM && paper->width && paper->length;
}

int cdmGetPaperSize(const CdmPaperSizeQuery* query) {
    if (!query || !query->cddd || !query->cddd->main || !query->cddd->companion) return 0;
    DWORD_PTR id = query->paperId; // a whole value buffer: the lookup reads 16 bits of it
    void* record = nullptr;
    if (ddma_GetDataX(DDD_LOAD_BRIEF, query->cddd->main, query->cddd->companion, DDM_DDD_PAPER, &id, nullptr,
                      &record) != DDD_OK)
        return 0;
    const POINT* lower = ddd_GetImageableSizeLower(record);
    const POINT* upper = ddd_GetImageableSizeUpper(record);
    const POINT *first = nullptr, *second = nullptr;
    bool ok = lower && upper && ddd_GetMarginDefault(record, &first, &second) == DDD_OK && first && second;
    LONG v[4] = {};
    if (ok) {
        LONG marginX = first->x + second->x, marginY = first->y + second->y;
        v[0] = lower->x + marginX;
        v[1] = lower->y + marginY;
        v[2] = upper->x + marginX;
        v[3] = upper->y + marginY;
        for (LONG x : v) ok = ok && x >= 0 && x <= 0xFFFF;
    }
    ddd_Free(&record, DDD_FREE_OWN_TYPE);
    if (!ok) return 0;
    if (query->minWidth) *query->minWidth = (WORD)v[0];
    if (query->minLength) *query->minLength = (WORD)v[1];
    if (query->maxWidth) *query->maxWidth = (WORD)v[2];
    if (query->maxLength) *query->maxLength = (WORD)v[3];
    return 1;
}

// ---------------------------------------------------------------- searches
int cdmFormSearchBySize(const CdmPaperSearch* search, const CdmPaperDesc* wanted, DWORD kinds,
                        CdmPaperDesc* found) {
    if (!search || !wanted || !found) return 0;
    auto candidate = [&](DWORD id, FormPaper* form) {
        return FormAt(search, id, form) &&
               cdddIsSamePaperSize(form->width, form->length, wanted->width, wanted->length);
    };
    FormPaper form;
    if ((kinds & CDM_SEARCH_ID) && candidate(wanted->id, &form) && DddKnowsName(search->cddd, form.name))
        return Take(form, found);
    LPCWSTR name = wanted->formName;
    if ((kinds & CDM_SEARCH_NAME) && name && *name && !IsSlotName(search, name)) {
        DWORD id = FormIdByName(search, name);
        if (id && candidate(id, &form) && DddKnowsName(search->cddd, form.name)) return Take(form, found);
    }
    for (DWORD id = 1; id <= search->count; ++id)
        if (candidate(id, &form) && DddKnowsName(search->cddd, form.name)) return Take(form, found);
    if (InCustomRange(search->cddd, wanted->width, wanted->length))
        return TakeCustom(wanted->width, wanted->length, found);
    return 0;
}

int cdmFormSearch(const CdmPaperSearch* search, const CdmPaperDesc* wanted, DWORD kind, CdmPaperDesc* found) {
    if (!search || !wanted || !found) return 0;
    DWORD id = kind == CDM_SEARCH_ID     ? wanted->id
               : kind == CDM_SEARCH_NAME ? FormIdByName(search, wanted->formName)
                                         : 0;
    if (id == 0 || id > search->count) return 0;
    if (cdmIsFormDataInDDD(search, id, found)) return 1;
    WORD width = 0, length = 0;
    if (FormSize(search->forms[id - 1], &width, &length) && InCustomRange(search->cddd, width, length))
        return TakeCustom(width, length, found);
    return 0;
}

int cdmIsFormDataInDDD(const CdmPaperSearch* search, DWORD formId, CdmPaperDesc* found) {
    FormPaper form;
    if (!search || !found || !FormAt(search, formId, &form)) return 0;
    // The flag of the list at hand is IsSystemBuiltinPaperID's answer.
    if ((search->forms[formId - 1].Flags & FORM_BUILTIN) || DddKnowsName(search->cddd, form.name))
        return Take(form, found);
    CdddPaper in = {0, form.width, form.length, nullptr}, same = {};
    if (!cdddSamePaper(search->cddd, DDM_PAPERSIZE, CDDD_SAME_PAPER_SIZE, &in, &same, nullptr)) return 0;
    FormPaper named;
    bool ok = FormAt(search, FormIdByName(search, same.name), &named) && Take(named, found);
    cdddSamePaperFree(&same);
    return ok;
}

int cdmFormSearchFromPaperInfo(CdddHandle* cddd, HANDLE hPrinter, PrinterData* pd, const CdmPaperDesc* wanted,
                               DWORD kinds, CdmPaperDesc* found) {
    if (!wanted || !found) return 0;
    *found = {};
    FORM_INFO_1W* forms = nullptr;
    DWORD needed = 0, count = 0;
    if (MyEnumForms(hPrinter, &forms, &needed, &count) != FORM_FOUND) return 0;
    CdmPaperSearch search = {cddd, pd, forms, count};
    int result = 0;
    if (kinds & CDM_SEARCH_SIZE)
        result = cdmFormSearchBySize(&search, wanted, kinds, found);
    else
        result = ((kinds & CDM_SEARCH_ID) && cdmFormSearch(&search, wanted, CDM_SEARCH_ID, found)) ||
                 ((kinds & CDM_SEARCH_NAME) && cdmFormSearch(&search, wanted, CDM_SEARCH_NAME, found));
    GlobalFree(forms);
    return result;
}

// ---------------------------------------------------------------- writing the paper fields
int cdmCheckAndModifyPaper(const CdmPaperFixRequest* request) {
    if (!request || !request->source) return 0;
    const bool inPlace = !request->target;
    TRVDEVMODE* target = inPlace ? reinterpret_cast<TRVDEVMODE*>(request->source) : request->target;
    SourcePaper src;
    if (!ReadSource(request->source, !inPlace, &src)) return 0;
    CdmPaperDesc wanted = {(WORD)src.paper, (WORD)src.width, (WORD)src.length, src.name[0] ? src.name : nullptr};
    CdmPaperDesc found = {};
    if (local_SearchSamePaper_NT(request->cddd, request->hPrinter, request->pd, &wanted, request->fields, &found)) {
        int result = WriteFound(target, request->pd, found, request->fields, src.dimensions == 1);
        cdmPaperDescFree(&found);
        return result;
    }
    if (inPlace) return cdmPaperInfoDefaultSet(request->cddd, target, request->pd, request->hPrinter);
    return 1;
}

int cdmPaperInfoDefaultSet(CdddHandle*, TRVDEVMODE* dm, PrinterData* pd, HANDLE hPrinter) {
    if (!dm) return 0;
    auto* info = static_cast<PRINTER_INFO_2W*>(MyGetPrinter(hPrinter, 2));
    if (!info) return 0;
    const DEVMODEW* own = info->pDevMode;
    int result = 0;
    if (own) {
        // The public part only, within what the printer's DEVMODE declares;
        // its form name ends in its field.
        auto* scratch = static_cast<TRVDEVMODE*>(GlobalAlloc(GPTR, sizeof(TRVDEVMODE)));
        if (scratch) {
            DWORD bytes = own->dmSize < TRV_PUBLIC_SIZE ? own->dmSize : TRV_PUBLIC_SIZE;
            memcpy(scratch, own, bytes);
            scratch->dmPublic.dmFormName[CCHFORMNAME - 1] = 0;
            result = 1;
            for (WORD id : {DDM_PAPERSIZE, DDM_PAPERLENGTH, DDM_PAPERWIDTH, DDM_FORMNAME})
                if (result && !local_SetPrtIconRegData(scratch, dm, pd, id)) result = 0;
            GlobalFree(scratch);
        }
    }
    GlobalFree(info);
    return result;
}

int cdmConvertPaperSize_NT(const CdmConvertPaperRequest* request) {
    if (!request || !request->cddd || !request->dm) return 0;
    TRVDEVMODE* dm = request->dm;
    LONG paper = 0;
    WCHAR name[CCHFORMNAME] = {};
    if (!cdm_GetNumber(DDM_PAPERSIZE, dm, request->pd, &paper) ||
        !ReadText(DDM_FORMNAME, dm, request->pd, name, CCHFORMNAME))
        return 0;
    DWORD fields = DM_FORMNAME;
    bool named = true;
    WORD id = (WORD)paper;
    if (vqLib_IsUsrDefPaper(id)) {
        vqLib_GetUsrDefPap_DefaultName(vqLib_GetUsrDefPapIndex(id), name, CCHFORMNAME);
    } else if (IsSystemBuiltinPaperID(request->hPrinter, id)) {
        fields = DM_PAPERSIZE; // the search by id writes the form's own name
        named = false;
    } else {
        void* record = cdddGetPaperSizeInfo(request->cddd, DDM_PAPERSIZE, id, nullptr, nullptr);
        LPCWSTR own = ddd_GetNameFromData(record);
        if (own) lstrcpynW(name, own, CCHFORMNAME);
        if (record) cdddGetPaperSizeInfoFree(record);
        if (!own) return 0;
    }
    if (named && !WriteText(DDM_FORMNAME, dm, request->pd, name)) return 0;
    CdmPaperFixRequest fix = {request->cddd, nullptr, reinterpret_cast<DEVMODEW*>(dm), request->pd,
                              request->hPrinter, fields};
    return cdmCheckAndModifyPaper(&fix);
}

// ---------------------------------------------------------------- item handlers
int cdmPaperLength(CdddHandle* cddd, WORD op, WORD, void* block) { return DefaultPaperSide(cddd, op, block, true); }

int cdmPaperWidth(CdddHandle* cddd, WORD op, WORD, void* block) { return DefaultPaperSide(cddd, op, block, false); }

int cdmFormName(CdddHandle* cddd, WORD op, WORD, void* block) {
    if (op != CDM_OP_DEFAULT) return 0;
    LPWSTR name = cdddGetDefaultPaperName(cddd, DDM_PAPERSIZE, nullptr);
    return cdm_HandlerOwnedTextDefault(op, block, name, kFormNameField);
}

int cdmDefineWidth(CdddHandle* cddd, WORD op, WORD, void* block) { return SlotPaperSide(cddd, op, block, false); }

int cdmDefineLength(CdddHandle* cddd, WORD op, WORD, void* block) { return SlotPaperSide(cddd, op, block, true); }

int cdmDefineName(CdddHandle*, WORD op, WORD id, void* block) {
    if (op != CDM_OP_DEFAULT || id < DDM_USERPAPER_NAME || id >= DDM_USERPAPER_NAME + DDM_USERPAPER_SLOTS) return 0;
    WCHAR name[kSlotNameBytes / sizeof(WCHAR)];
    if (!vqLib_GetUsrDefPap_DefaultName((WORD)(id - DDM_USERPAPER_NAME), name, (int)(sizeof name / sizeof name[0])))
        return 0;
    return cdm_HandlerTextDefault(op, block, name, kSlotNameBytes);
}
