// The merge of an application's DEVMODE, by the item model's checks, and
// the adjustments that follow it.
#include "cdm_merge.h"

#include "cddd_handle.h"
#include "cdm_check.h"
#include "cdm_paper.h"
#include "cdm_public.h"
#include "cdm_values.h"
#include "ddm_access.h"
#include "ddm_ids.h"
#include "dma_catalog.h"
#include "preconfig_seam.h"

#include <cstring>

namespace {

// Enforced values only: what the application chose stays otherwise.
constexpr int kEnforcedOnly = 1;

// The public fields an application may set, in merge order.
struct PublicField {
    DWORD field; // DM_* bit
    WORD id;
};
static constexpr PublicField kMergedFields[] = {
    {DM_ORIENTATION, DDM_ORIENTATION}, {DM_SCALE, DDM_SCALE},          {DM_COPIES, DDM_COPIES},
    {DM_DEFAULTSOURCE, DDM_DEFAULTSOURCE}, {DM_DUPLEX, DDM_DUPLEX},    {DM_TTOPTION, DDM_TTOPTION},
    {DM_COLLATE, DDM_COLLATE},         {DM_ICMINTENT, DDM_ICMINTENT},  {DM_MEDIATYPE, DDM_MEDIATYPE},
    {DM_DITHERTYPE, DDM_DITHERTYPE},
};

// The file paths a DEVMODE carries into later steps: the non-device data
// file (loaded at the start of a document) and the fax command file (read
// into the job header, then deleted).
static constexpr WORD kPathItems[] = {DDM_NONDEV_FILE, DDM_FAX_COMMAND_FILE_DM};

// The register in which the user-interface library enters the temporary
// files it names in DEVMODEs: values "TlvnInfo_<n>" of 532 bytes under this
// key of the user, each holding the file's path (NUL-terminated) in its
// first 262 UTF-16 units.
const WCHAR kTempRegisterKey[] = u"Software\\Vesk Quelm\\VQ Printer Driver Data\\TempFile";
const WCHAR kTempValuePrefix[] = u"TlvnInfo_";
constexpr DWORD kTempEntryBytes = 532;
constexpr DWORD kTempPathUnits = 262;

// Whether the path (compared without case) is entered in the register.
bool IsRegisteredTempFile(LPCWSTR path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kTempRegisterKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    const int prefixUnits = lstrlenW(kTempValuePrefix);
    bool found = false;
    for (DWORD index = 0; !found; ++index) {
        WCHAR name[64];
        DWORD nameUnits = sizeof name / sizeof name[0];
        BYTE entry[kTempEntryBytes];
        DWORD type = 0, bytes = sizeof entry;
        LONG e = RegEnumValueW(key, index, name, &nameUnits, nullptr, &type, entry, &bytes);
        if (e == ERROR_NO_MORE_ITEMS) break;
        if (e != ERROR_SUCCESS) continue; // a value of another shape: not an entry
        if (type != REG_BINARY || bytes != kTempEntryBytes) continue;
        if ((int)nameUnits < prefixUnits || memcmp(name, kTempValuePrefix, prefixUnits * sizeof(WCHAR)) != 0)
            continue;
        // Register values are outside input too: the path must end in its field.
        if (rec_TextChars(entry, kTempPathUnits) == kTempPathUnits) continue;
        WCHAR registered[kTempPathUnits];
        memcpy(registered, entry, sizeof registered);
        found = lstrcmpiW(registered, path) == 0;
    }
    RegCloseKey(key);
    return found;
}

// Whether an own DEVMODE's path item may be taken: empty, or a registered
// temporary file. A text that fills its field without a NUL names nothing.
bool PathAcceptable(const DEVMODEW* incoming, const DMA_ITEM& item) {
    const BYTE* text = reinterpret_cast<const BYTE*>(incoming) + item.dwOffset;
    DWORD units = item.dwMax / 2;
    DWORD len = rec_TextChars(text, units);
    if (len == 0) return true;
    if (len == units) return false;
    WCHAR path[MAX_PATH + 1];
    if (len >= sizeof path / sizeof path[0]) return false;
    memcpy(path, text, (len + 1) * sizeof(WCHAR));
    return IsRegisteredTempFile(path);
}

// The private part of an own DEVMODE over the target's, keeping the
// target's value of every path item the application may not bring in.
void TakePrivatePart(TRVDEVMODE* target, const DEVMODEW* incoming) {
    BYTE kept[TRV_PRIVATE_SIZE];
    memcpy(kept, target->dmPrivate, sizeof kept);
    memcpy(target->dmPrivate, reinterpret_cast<const BYTE*>(incoming) + TRV_PUBLIC_SIZE, TRV_PRIVATE_SIZE);
    for (WORD id : kPathItems) {
        const DMA_ITEM* item = nullptr;
        if (dma_LookupItem(id, nullptr, &item) != DMA_OK) continue;
        if (PathAcceptable(incoming, *item)) continue;
        DWORD at = item->dwOffset - TRV_PUBLIC_SIZE;
        memcpy(target->dmPrivate + at, kept + at, item->dwMax);
    }
}

// A bit item of an own DEVMODE; false when it cannot be read.
bool ReadBit(const DEVMODEW* dm, WORD id, bool* set) {
    WORD type;
    DWORD size;
    DWORD_PTR value = 0;
    if (ddm_GetValue(id, cdm_RecordOf(dm), nullptr, &type, &size, &value) != DMA_OK) return false;
    *set = (value & 0xFF) != 0;
    return true;
}

// Copies one public item from the application's DEVMODE into the target.
bool CopyItem(WORD id, const DEVMODEW* incoming, TRVDEVMODE* target, PrinterData* pd) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR value = 0;
    if (ddm_GetValue(id, cdm_RecordOf(incoming), pd, &type, &size, &value) != DMA_OK) return false;
    return ddm_SetValue(id, target, pd, type, size, &value) == DMA_OK;
}

} // namespace

int cdm_ModifyDevmode(const CdmModifyRequest* request) {
    if (!request || !request->target || !request->pd) return 0;
    const DEVMODEW* incoming = request->incoming;
    if (!incoming) return 1;
    TRVDEVMODE* target = request->target;
    PrinterData* pd = request->pd;

    const bool own = cdm_IsDevmode(request->cddd, incoming, pd) != 0;
    if (own) TakePrivatePart(target, incoming);

    // A DEVMODE too short to hold dmFields declares no field.
    DWORD incomingFields = cdm_DevmodeExtent(incoming) ? incoming->dmFields : 0;
    DWORD targetFields = target->dmPublic.dmFields;
    DWORD accepted = 0;
    if (!cdmGetFields(request->cddd, &accepted, CDM_FIELD_ACCEPTED)) return 0;
    bool appZoom = false;
    if (own && ReadBit(incoming, DDM_APP_ZOOM, &appZoom) && !appZoom) accepted &= ~(DWORD)DM_SCALE;

    for (const PublicField& f : kMergedFields) {
        if (!(accepted & f.field) || !(incomingFields & f.field)) continue;
        if (!cdm_DevmodeHolds(incoming, f.id)) continue;
        if (!cdmPublicDataCheck(request->cddd, incoming, pd, f.id, request->op)) continue;
        if (!CopyItem(f.id, incoming, target, pd)) return 0;
        targetFields |= f.field;
    }

    DWORD_PTR fields = targetFields;
    if (ddm_SetValue(DDM_FIELDS, target, pd, DDMTYPE_DWORD, sizeof(DWORD), &fields) != DMA_OK) return 0;
    int result = cdmAdjustMergedDevmode(request->cddd, target, incoming, pd, request->hPrinter, accepted,
                                        incomingFields, request->op);
    PreConfig_SetAllDataToDDM(request->cddd ? request->cddd->preConfig : nullptr, target, pd, kEnforcedOnly);
    return result;
}

// ---------------------------------------------------------------- after a merge
namespace {

constexpr DWORD kPaperFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME;
constexpr DWORD kResolutionFields = DM_PRINTQUALITY | DM_YRESOLUTION;

int local_CheckAndModifyDefaultSource(TRVDEVMODE* dm) {
    LONG source = 0, bin = 0;
    if (!cdm_GetNumber(DDM_DEFAULTSOURCE, dm, nullptr, &source)) return 0;
    if (source > 0) return 1;
    if (!cdm_GetNumber(DDM_INPUTBIN, dm, nullptr, &bin)) return 0;
    return cdm_SetNumber(DDM_DEFAULTSOURCE, dm, nullptr, bin == CDM_INPUTBIN_BY_SOURCE ? DMBIN_AUTO : DMBIN_FORMSOURCE);
}

int local_CheckAndModifyPaper(CdddHandle* cddd, TRVDEVMODE* target, const DEVMODEW* incoming, PrinterData* pd,
                              HANDLE hPrinter, DWORD incomingFields) {
    // The paper search only reads its source.
    CdmPaperFixRequest request = {cddd, target, const_cast<DEVMODEW*>(incoming), pd, hPrinter, incomingFields};
    return cdmCheckAndModifyPaper(&request);
}

struct ResolutionRequest {
    CdddHandle* cddd;
    TRVDEVMODE* target;
    const DEVMODEW* incoming;
    PrinterData* pd;
    WORD op;
};

int local_CheckAndModifyResolution(const ResolutionRequest* r) {
    if (r->op != CDM_OP_CHECK && r->op != CDM_OP_PUBLIC_CHECK) return 0;
    // Both fields must lie within what the application's DEVMODE declares.
    if (!cdm_DevmodeHolds(r->incoming, DDM_PRINTQUALITY) || !cdm_DevmodeHolds(r->incoming, DDM_YRESOLUTION))
        return 1;
    bool taken = false;
    if (r->op == CDM_OP_CHECK) {
        LONG resolution = 0;
        if (!cdm_GetNumber(DDM_QUALITY_AND_YRES, cdm_RecordOf(r->incoming), nullptr, &resolution)) return 0;
        DWORD_PTR value = (DWORD)resolution;
        if (cdddSearchItemData(r->cddd, DDM_QUALITY_AND_YRES, &value)) {
            if (!cdm_SetNumber(DDM_QUALITY_AND_YRES, r->target, r->pd, resolution)) return 0;
            taken = true;
        }
    } else {
        LONG quality = 0;
        if (!cdm_GetNumber(DDM_PRINTQUALITY, cdm_RecordOf(r->incoming), nullptr, &quality)) return 0;
        if (quality > 0) {
            if (!cdm_SetNumber(DDM_PRINTQUALITY, r->target, r->pd, quality) ||
                !cdm_SetNumber(DDM_YRESOLUTION, r->target, r->pd, quality))
                return 0;
            taken = true;
        }
    }
    return taken ? cdm_ChangeFields(r->target, kResolutionFields, 0) : 1;
}

int local_AdjustDevmode(CdddHandle* cddd, TRVDEVMODE* target, const DEVMODEW* incoming, PrinterData* pd,
                        HANDLE hPrinter, DWORD acceptedFields, DWORD incomingFields, WORD op) {
    DWORD shared = acceptedFields & incomingFields;
    if (!local_CheckAndModifyDefaultSource(target)) return 0;
    if ((shared & kPaperFields) && !local_CheckAndModifyPaper(cddd, target, incoming, pd, hPrinter, incomingFields))
        return 0;
    ResolutionRequest resolution = {cddd, target, incoming, pd, op};
    if ((shared & kResolutionFields) && !local_CheckAndModifyResolution(&resolution)) return 0;
    return cdmConvertTTOptionAndFontType(target, pd, DDM_TTOPTION) && cdmColorCapabilityTodmColor(target, pd) &&
           cdmApplicationZoomToDmScale(target) && cdmDefaultSourceToInputBin(target, pd) &&
           cdmResolutionToFontThreshold(target, pd) && cdmIcmModeToIcmMethod(target, pd);
}

} // namespace

int cdmAdjustMergedDevmode(CdddHandle* cddd, TRVDEVMODE* target, const DEVMODEW* incoming, PrinterData* pd,
                           HANDLE hPrinter, DWORD acceptedFields, DWORD incomingFields, WORD op) {
    if (!target || !incoming) return 0;
    return local_AdjustDevmode(cddd, target, incoming, pd, hPrinter, acceptedFields, incomingFields, op);
}
