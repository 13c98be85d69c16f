// Forms: EnumFormsW, GetFormW, AddFormW, DeleteFormW and SetFormW. The
// built-in forms are a constant table in the Windows order, form n being
// paper size n; the user forms follow, kept as one REG_BINARY value each
// under the "Forms" key. Forms belong to the spooler, not to a printer:
// any open handle reaches the same forms, and printer forms (FORM_PRINTER)
// do not exist here.
#include "spooler_internal.h"

#include <algorithm>

namespace plat {
namespace spl {
namespace {

// Sizes in thousandths of a millimetre; an inch is 25,400.
struct BuiltinForm {
    const char16_t* name;
    LONG cx;
    LONG cy;
};

// Row n-1 is paper size n (DMPAPER_*).
static constexpr BuiltinForm kBuiltinForms[] = {
    // 1-18: the first paper sizes of Windows 3.x.
    {u"Letter", 215900, 279400},       // 8 1/2 x 11 in
    {u"Letter Small", 215900, 279400}, // 8 1/2 x 11 in
    {u"Tabloid", 279400, 431800},      // 11 x 17 in
    {u"Ledger", 431800, 279400},       // 17 x 11 in
    {u"Legal", 215900, 355600},        // 8 1/2 x 14 in
    {u"Statement", 139700, 215900},    // 5 1/2 x 8 1/2 in
    {u"Executive", 184150, 266700},    // 7 1/4 x 10 1/2 in
    {u"A3", 297000, 420000},
    {u"A4", 210000, 297000},
    {u"A4 Small", 210000, 297000},
    {u"A5", 148000, 210000},
    {u"B4 (JIS)", 257000, 364000},
    {u"B5 (JIS)", 182000, 257000},
    {u"Folio", 215900, 330200},  // 8 1/2 x 13 in
    {u"Quarto", 215000, 275000}, // 215 x 275 mm
    {u"10x14", 254000, 355600},  // 10 x 14 in
    {u"11x17", 279400, 431800},  // 11 x 17 in
    {u"Note", 215900, 279400},   // 8 1/2 x 11 in
    // 19-26: US envelopes and sheets.
    {u"Envelope #9", 98425, 225425},   // 3 7/8 x 8 7/8 in
    {u"Envelope #10", 104775, 241300}, // 4 1/8 x 9 1/2 in
    {u"Envelope #11", 114300, 263525}, // 4 1/2 x 10 3/8 in
    {u"Envelope #12", 120650, 279400}, // 4 3/4 x 11 in
    {u"Envelope #14", 127000, 292100}, // 5 x 11 1/2 in
    {u"C size sheet", 431800, 558800}, // 17 x 22 in
    {u"D size sheet", 558800, 863600}, // 22 x 34 in
    {u"E size sheet", 863600, 1117600}, // 34 x 44 in
    // 27-47: ISO envelopes, fanfold, further sizes.
    {u"Envelope DL", 110000, 220000},
    {u"Envelope C5", 162000, 229000},
    {u"Envelope C3", 324000, 458000},
    {u"Envelope C4", 229000, 324000},
    {u"Envelope C6", 114000, 162000},
    {u"Envelope C65", 114000, 229000},
    {u"Envelope B4", 250000, 353000},
    {u"Envelope B5", 176000, 250000},
    {u"Envelope B6", 176000, 125000},
    {u"Envelope", 110000, 230000},              // Italy
    {u"Envelope Monarch", 98425, 190500},       // 3 7/8 x 7 1/2 in
    {u"6 3/4 Envelope", 92075, 165100},         // 3 5/8 x 6 1/2 in
    {u"US Std Fanfold", 377825, 279400},        // 14 7/8 x 11 in
    {u"German Std Fanfold", 215900, 304800},    // 8 1/2 x 12 in
    {u"German Legal Fanfold", 215900, 330200},  // 8 1/2 x 13 in
    {u"B4 (ISO)", 250000, 353000},
    {u"Japanese Postcard", 100000, 148000},
    {u"9x11", 228600, 279400},  // 9 x 11 in
    {u"10x11", 254000, 279400}, // 10 x 11 in
    {u"15x11", 381000, 279400}, // 15 x 11 in
    {u"Envelope Invite", 220000, 220000},
    // 48-49: numbers Windows reserves. Placeholders keep every later form at
    // the position of its paper size; they carry Letter's size so that no
    // caller meets an empty sheet.
    {u"Reserved48", 215900, 279400},
    {u"Reserved49", 215900, 279400},
    // 50-68: extra, transverse and plus sizes.
    {u"Letter Extra", 241300, 304800},            // 9 1/2 x 12 in
    {u"Legal Extra", 241300, 381000},             // 9 1/2 x 15 in
    {u"Tabloid Extra", 296926, 457200},           // 11.69 x 18 in
    {u"A4 Extra", 235458, 322326},                // 9.27 x 12.69 in
    {u"Letter Transverse", 215900, 279400},       // 8 1/2 x 11 in
    {u"A4 Transverse", 210000, 297000},
    {u"Letter Extra Transverse", 241300, 304800}, // 9 1/2 x 12 in
    {u"Super A", 227000, 356000},
    {u"Super B", 305000, 487000},
    {u"Letter Plus", 215900, 322326}, // 8 1/2 x 12.69 in
    {u"A4 Plus", 210000, 330000},
    {u"A5 Transverse", 148000, 210000},
    {u"B5 (JIS) Transverse", 182000, 257000},
    {u"A3 Extra", 322000, 445000},
    {u"A5 Extra", 174000, 235000},
    {u"B5 (ISO) Extra", 201000, 276000},
    {u"A2", 420000, 594000},
    {u"A3 Transverse", 297000, 420000},
    {u"A3 Extra Transverse", 322000, 445000},
    // 69-92: Japanese sizes, rotated sizes.
    {u"Japanese Double Postcard", 200000, 148000},
    {u"A6", 105000, 148000},
    {u"Japanese Envelope Kaku #2", 240000, 332000},
    {u"Japanese Envelope Kaku #3", 216000, 277000},
    {u"Japanese Envelope Chou #3", 120000, 235000},
    {u"Japanese Envelope Chou #4", 90000, 205000},
    {u"Letter Rotated", 279400, 215900}, // 11 x 8 1/2 in
    {u"A3 Rotated", 420000, 297000},
    {u"A4 Rotated", 297000, 210000},
    {u"A5 Rotated", 210000, 148000},
    {u"B4 (JIS) Rotated", 364000, 257000},
    {u"B5 (JIS) Rotated", 257000, 182000},
    {u"Japanese Postcard Rotated", 148000, 100000},
    {u"Double Japan Postcard Rotated", 148000, 200000},
    {u"A6 Rotated", 148000, 105000},
    {u"Japan Envelope Kaku #2 Rotated", 332000, 240000},
    {u"Japan Envelope Kaku #3 Rotated", 277000, 216000},
    {u"Japan Envelope Chou #3 Rotated", 235000, 120000},
    {u"Japan Envelope Chou #4 Rotated", 205000, 90000},
    {u"B6 (JIS)", 128000, 182000},
    {u"B6 (JIS) Rotated", 182000, 128000},
    {u"12x11", 304800, 279400}, // 12 x 11 in
    {u"Japan Envelope You #4", 105000, 235000},
    {u"Japan Envelope You #4 Rotated", 235000, 105000},
    // 93-118: Chinese sizes and their rotations.
    {u"PRC 16K", 146000, 215000},
    {u"PRC 32K", 97000, 151000},
    {u"PRC 32K(Big)", 97000, 151000},
    {u"PRC Envelope #1", 102000, 165000},
    {u"PRC Envelope #2", 102000, 176000},
    {u"PRC Envelope #3", 125000, 176000},
    {u"PRC Envelope #4", 110000, 208000},
    {u"PRC Envelope #5", 110000, 220000},
    {u"PRC Envelope #6", 120000, 230000},
    {u"PRC Envelope #7", 160000, 230000},
    {u"PRC Envelope #8", 120000, 309000},
    {u"PRC Envelope #9", 229000, 324000},
    {u"PRC Envelope #10", 324000, 458000},
    {u"PRC 16K Rotated", 215000, 146000},
    {u"PRC 32K Rotated", 151000, 97000},
    {u"PRC 32K(Big) Rotated", 151000, 97000},
    {u"PRC Envelope #1 Rotated", 165000, 102000},
    {u"PRC Envelope #2 Rotated", 176000, 102000},
    {u"PRC Envelope #3 Rotated", 176000, 125000},
    {u"PRC Envelope #4 Rotated", 208000, 110000},
    {u"PRC Envelope #5 Rotated", 220000, 110000},
    {u"PRC Envelope #6 Rotated", 230000, 120000},
    {u"PRC Envelope #7 Rotated", 230000, 160000},
    {u"PRC Envelope #8 Rotated", 309000, 120000},
    {u"PRC Envelope #9 Rotated", 324000, 229000},
    {u"PRC Envelope #10 Rotated", 458000, 324000},
};
static_assert(sizeof(kBuiltinForms) / sizeof(kBuiltinForms[0]) == DMPAPER_LAST, "one built-in form per paper size");

// The longest form name accepted, in characters.
constexpr size_t kMaxFormName = 63;

#pragma pack(push, 1)
// A user form as stored in its REG_BINARY value (little-endian).
struct StoredForm {
    LONG cx, cy;                     // sheet size, thousandths of a millimetre
    LONG left, top, right, bottom;   // imageable area on the sheet
    DWORD order;                     // adding order: user forms enumerate by it
};
#pragma pack(pop)
static_assert(sizeof(StoredForm) == 28, "StoredForm");

struct Form {
    DWORD flags;
    std::u16string name;
    SIZEL size;
    RECTL area;
    DWORD order;
};

const BuiltinForm* FindBuiltin(std::u16string_view name) {
    for (auto& f : kBuiltinForms)
        if (EqualNoCase(f.name, name)) return &f;
    return nullptr;
}

bool DecodeForm(const Value& v, Form& out) {
    if (v.type != REG_BINARY || v.data.size() != sizeof(StoredForm) || v.name.empty()) return false;
    StoredForm s;
    memcpy(&s, v.data.data(), sizeof s);
    out.flags = FORM_USER;
    out.name = v.name;
    out.size = SIZEL{s.cx, s.cy};
    out.area = RECTL{s.left, s.top, s.right, s.bottom};
    out.order = s.order;
    return true;
}

// The user forms in adding order; damaged values are passed over.
LONG UserForms(std::vector<Form>& out) {
    out.clear();
    Key k;
    LONG e = k.Open(HKEY_LOCAL_MACHINE, kFormsKey);
    if (e == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (e != ERROR_SUCCESS) return e;
    std::vector<Value> values;
    e = ReadValues(k.get(), values);
    if (e != ERROR_SUCCESS) return e;
    for (auto& v : values) {
        Form f;
        if (DecodeForm(v, f)) out.push_back(std::move(f));
    }
    std::stable_sort(out.begin(), out.end(), [](const Form& a, const Form& b) { return a.order < b.order; });
    return ERROR_SUCCESS;
}

// Every form in enumeration order: the built-in ones, then the user forms.
LONG AllForms(std::vector<Form>& out) {
    std::vector<Form> user;
    LONG e = UserForms(user);
    if (e != ERROR_SUCCESS) return e;
    out.clear();
    for (auto& b : kBuiltinForms)
        out.push_back(Form{FORM_BUILTIN, b.name, SIZEL{b.cx, b.cy}, RECTL{0, 0, b.cx, b.cy}, 0});
    for (auto& u : user) out.push_back(std::move(u));
    return ERROR_SUCCESS;
}

void PackForm(Packer& p, size_t index, const Form& f) {
    FORM_INFO_1W i{};
    i.Flags = f.flags;
    i.pName = p.String(f.name);
    i.Size = f.size;
    i.ImageableArea = f.area;
    p.Record(index, i);
}

bool ValidFormName(LPCWSTR name) {
    if (!name) return false;
    size_t n = WLen(name);
    return n > 0 && n <= kMaxFormName;
}

bool ValidFormSize(const FORM_INFO_1W& f) {
    const RECTL& a = f.ImageableArea;
    return f.Size.cx > 0 && f.Size.cy > 0 && a.left >= 0 && a.top >= 0 && a.right > a.left && a.bottom > a.top &&
           a.right <= f.Size.cx && a.bottom <= f.Size.cy;
}

LONG StoreForm(HKEY k, std::u16string_view name, const FORM_INFO_1W& f, DWORD order) {
    StoredForm s{f.Size.cx, f.Size.cy, f.ImageableArea.left, f.ImageableArea.top, f.ImageableArea.right,
                 f.ImageableArea.bottom, order};
    std::u16string n(name);
    return WriteBytes(k, n.c_str(), REG_BINARY, &s, sizeof s);
}

// The stored user form of that name (matched without case).
bool FindUserForm(const std::vector<Form>& user, std::u16string_view name, const Form** out) {
    for (auto& u : user)
        if (EqualNoCase(u.name, name)) {
            *out = &u;
            return true;
        }
    return false;
}

// The checks every changing call makes first; ERROR_SUCCESS when it may go on.
DWORD CheckChange(HANDLE hPrinter, DWORD level, const BYTE* form) {
    if (!FindHandle(hPrinter)) return ERROR_INVALID_HANDLE;
    if (level != 1) return ERROR_INVALID_LEVEL;
    if (!form) return ERROR_INVALID_PARAMETER;
    if (!Settings().administrator) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

} // namespace
} // namespace spl
} // namespace plat

using namespace plat;
using namespace plat::spl;

WINBASEAPI BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                                  LPDWORD pcReturned) {
    PLAT_FAULT_POINT(FALSE);
    if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (!FindHandle(hPrinter)) return Fail(ERROR_INVALID_HANDLE);
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    std::vector<Form> forms;
    LONG e = AllForms(forms);
    if (e != ERROR_SUCCESS) return Fail((DWORD)e);
    BOOL ok = Emit(
        forms.size() * sizeof(FORM_INFO_1W),
        [&](Packer& p) {
            for (size_t i = 0; i < forms.size(); ++i) PackForm(p, i, forms[i]);
        },
        pForm, cbBuf, pcbNeeded);
    if (ok) *pcReturned = (DWORD)forms.size();
    return ok;
}

WINBASEAPI BOOL WINAPI GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf,
                                LPDWORD pcbNeeded) {
    PLAT_FAULT_POINT(FALSE);
    if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (!FindHandle(hPrinter)) return Fail(ERROR_INVALID_HANDLE);
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (!pFormName) return Fail(ERROR_INVALID_FORM_NAME);
    std::vector<Form> forms;
    LONG e = AllForms(forms);
    if (e != ERROR_SUCCESS) return Fail((DWORD)e);
    for (auto& f : forms)
        if (EqualNoCase(f.name, pFormName))
            return Emit(
                sizeof(FORM_INFO_1W), [&](Packer& p) { PackForm(p, 0, f); }, pForm, cbBuf, pcbNeeded);
    return Fail(ERROR_INVALID_FORM_NAME);
}

// Adds a user form at the end of the list. The flags of the record are not
// read: a form added is a user form.
WINBASEAPI BOOL WINAPI AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm) {
    PLAT_FAULT_POINT(FALSE);
    std::lock_guard<std::recursive_mutex> g(Lock());
    DWORD err = CheckChange(hPrinter, Level, pForm);
    if (err != ERROR_SUCCESS) return Fail(err);
    const FORM_INFO_1W* f = (const FORM_INFO_1W*)pForm;
    if (!ValidFormName(f->pName)) return Fail(ERROR_INVALID_FORM_NAME);
    if (!ValidFormSize(*f)) return Fail(ERROR_INVALID_FORM_SIZE);
    std::vector<Form> user;
    LONG e = UserForms(user);
    if (e != ERROR_SUCCESS) return Fail((DWORD)e);
    const Form* same = nullptr;
    if (FindBuiltin(f->pName) || FindUserForm(user, f->pName, &same)) return Fail(ERROR_FILE_EXISTS);
    DWORD order = 1;
    for (auto& u : user) order = std::max(order, u.order + 1);
    Key k;
    e = k.Create(HKEY_LOCAL_MACHINE, kFormsKey);
    if (e == ERROR_SUCCESS) e = StoreForm(k.get(), f->pName, *f, order);
    if (e != ERROR_SUCCESS) return Fail((DWORD)e);
    return TRUE;
}

WINBASEAPI BOOL WINAPI DeleteFormW(HANDLE hPrinter, LPWSTR pFormName) {
    PLAT_FAULT_POINT(FALSE);
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (!FindHandle(hPrinter)) return Fail(ERROR_INVALID_HANDLE);
    if (!Settings().administrator) return Fail(ERROR_ACCESS_DENIED);
    if (!pFormName) return Fail(ERROR_INVALID_FORM_NAME);
    if (FindBuiltin(pFormName)) return Fail(ERROR_INVALID_PARAMETER);
    std::vector<Form> user;
    LONG e = UserForms(user);
    if (e != ERROR_SUCCESS) return Fail((DWORD)e);
    const Form* form = nullptr;
    if (!FindUserForm(user, pFormName, &form)) return Fail(ERROR_INVALID_FORM_NAME);
    Key k;
    e = k.Open(HKEY_LOCAL_MACHINE, kFormsKey, KEY_ALL_ACCESS);
    if (e == ERROR_SUCCESS) e = RegDeleteValueW(k.get(), form->name.c_str());
    if (e != ERROR_SUCCESS) return Fail((DWORD)e);
    return TRUE;
}

// Changes the size and imageable area of a user form; it keeps its name
// (the record's pName is not read) and its place in the list.
WINBASEAPI BOOL WINAPI SetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm) {
    PLAT_FAULT_POINT(FALSE);
    std::lock_guard<std::recursive_mutex> g(Lock());
    DWORD err = CheckChange(hPrinter, Level, pForm);
    if (err != ERROR_SUCCESS) return Fail(err);
    if (!pFormName) return Fail(ERROR_INVALID_FORM_NAME);
    if (FindBuiltin(pFormName)) return Fail(ERROR_INVALID_PARAMETER);
    const FORM_INFO_1W* f = (const FORM_INFO_1W*)pForm;
    std::vector<Form> user;
    LONG e = UserForms(user);
    if (e != ERROR_SUCCESS) return Fail((DWORD)e);
    const Form* form = nullptr;
    if (!FindUserForm(user, pFormName, &form)) return Fail(ERROR_INVALID_FORM_NAME);
    if (!ValidFormSize(*f)) return Fail(ERROR_INVALID_FORM_SIZE);
    Key k;
    e = k.Open(HKEY_LOCAL_MACHINE, kFormsKey, KEY_ALL_ACCESS);
    if (e == ERROR_SUCCESS) e = StoreForm(k.get(), form->name, *f, form->order);
    if (e != ERROR_SUCCESS) return Fail((DWORD)e);
    return TRUE;
}
