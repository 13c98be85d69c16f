// Effective values of the settings that depend on a master item: a table of
// the dependent ranges with the condition that makes them available and the
// neutral value they read as otherwise, and the two substituted items.
#include "ddm_core.h"

#include "ddm_ids.h"

#include <cstring>

namespace {

// When a dependent item is available.
enum Condition : WORD {
    kWithColorMatching,         // DDM_COLORMATCHING is 2 or 4
    kInColorWithColorMatching,  // DDM_COLORMODE is not 1 (grey) and DDM_COLORMATCHING is 2 or 4
    kInColor,                   // DDM_COLORMODE is not 1
    kInGrey,                    // DDM_COLORMODE is 1
    kWithMode8,                 // DDM_MODE_271 is 8
};

// What an unavailable item reads as, by the bytes it is handed out in.
enum Neutral : WORD {
    kDword0,      // a DWORD 0
    kWord0,       // a WORD 0
    kByte0,       // a BYTE 0
    kBool0,       // a BOOL 0 (4 bytes)
    kNullString,  // a NULL string pointer
};

struct Dependent {
    WORD first, last; // DDM ids, inclusive
    Condition condition;
    Neutral neutral;
};

// Every id not listed here is always available.
static constexpr Dependent kDependents[] = {
    {273, 273, kWithColorMatching, kDword0},         // objects with a colour adjustment
    {274, 277, kWithColorMatching, kWord0},          // first colour adjustment
    {282, 288, kWithColorMatching, kWord0},          // third colour adjustment and its neighbours
    {278, 281, kInColorWithColorMatching, kWord0},   // second colour adjustment: colour only
    {291, 291, kInColorWithColorMatching, kWord0},   // colour-engine use
    {392, 400, kInColor, kDword0},                   // colour scale lanes
    {454, 454, kInGrey, kByte0},                     // black-and-white only
    {1303, 1304, kWithColorMatching, kBool0},
    {1307, 1307, kWithMode8, kBool0},
    {1308, 1308, kInGrey, kBool0},
    {1311, 1311, kInGrey, kBool0},
    {1318, 1318, kInGrey, kBool0},
    {1317, 1317, kInColor, kBool0},
    {1832, 1833, kWithColorMatching, kNullString},
};

// The substituted items.
constexpr WORD kResolutionOnlyAt600 = DDM_RESOLUTION_SETTING; // 0 unless the print quality is 600
constexpr WORD kFormRegPdlVersion = DDM_PDL_VERSION;          // fixed in a form-registration job
constexpr DWORD kFormRegPdlValue = 0x01010802;

// A master item's value, as a 32-bit number. False when it cannot be read.
bool ReadMaster(WORD id, TRVDEVMODE* dm, PrinterData* pd, DWORD* out) {
    WORD type;
    DWORD size;
    DWORD_PTR value = 0;
    if (ddm_GetValue(id, dm, pd, &type, &size, &value) != DMA_OK) return false;
    *out = (DWORD)value;
    return true;
}

enum Availability { kAvailable = 1, kUnavailable = 2, kUnreadable = 3 };

// Whether the item is available with the records as they stand.
Availability _CoreDDM_CheckCondition(const Dependent& d, TRVDEVMODE* dm, PrinterData* pd) {
    DWORD colorMode = 0, matching = 0, mode = 0;
    bool needMode = d.condition == kInColorWithColorMatching || d.condition == kInColor || d.condition == kInGrey;
    bool needMatching = d.condition == kWithColorMatching || d.condition == kInColorWithColorMatching;
    if (needMode && !ReadMaster(DDM_COLORMODE, dm, pd, &colorMode)) return kUnreadable;
    if (needMatching && !ReadMaster(DDM_COLORMATCHING, dm, pd, &matching)) return kUnreadable;
    if (d.condition == kWithMode8 && !ReadMaster(DDM_MODE_271, dm, pd, &mode)) return kUnreadable;
    bool grey = colorMode == 1, withMatching = matching == 2 || matching == 4;
    bool available = false;
    switch (d.condition) {
    case kWithColorMatching: available = withMatching; break;
    case kInColorWithColorMatching: available = !grey && withMatching; break;
    case kInColor: available = !grey; break;
    case kInGrey: available = grey; break;
    case kWithMode8: available = mode == 8; break;
    }
    return available ? kAvailable : kUnavailable;
}

void _CoreDDM_SetUnavailableValue(Neutral neutral, void* value) {
    switch (neutral) {
    case kDword0:
    case kBool0: memset(value, 0, sizeof(DWORD)); break;
    case kWord0: memset(value, 0, sizeof(WORD)); break;
    case kByte0: memset(value, 0, sizeof(BYTE)); break;
    case kNullString: memset(value, 0, sizeof(void*)); break;
    }
}

// The substitutes of 346 and 8205; whatever the master reads give, the value
// stands as read or as its substitute.
void _getValidValue(WORD id, TRVDEVMODE* dm, PrinterData* pd, void* value) {
    DWORD master = 0;
    if (id == kResolutionOnlyAt600) {
        if (!ReadMaster(DDM_PRINTQUALITY, dm, pd, &master) || (short)master != 600)
            memset(value, 0, sizeof(BYTE));
    } else if (ReadMaster(DDM_FORMREG_JOB, dm, pd, &master) && (WORD)master == 1) {
        memcpy(value, &kFormRegPdlValue, sizeof kFormRegPdlValue);
    }
}

const Dependent* DependentOf(WORD id) {
    for (const Dependent& d : kDependents)
        if (id >= d.first && id <= d.last) return &d;
    return nullptr;
}

} // namespace

WORD CoreDDM_GetValue(WORD id, TRVDEVMODE* dm, PrinterData* pd, WORD* type, DWORD* size, void* value) {
    if (!type || !size || !value) return CORE_DDM_FAILED;
    if (ddm_GetValue(id, dm, pd, type, size, value) != DMA_OK) return CORE_DDM_FAILED;
    if (id == kResolutionOnlyAt600 || id == kFormRegPdlVersion) {
        _getValidValue(id, dm, pd, value);
        return CORE_DDM_OK;
    }
    const Dependent* d = DependentOf(id);
    if (!d) return CORE_DDM_OK;
    switch (_CoreDDM_CheckCondition(*d, dm, pd)) {
    case kAvailable: return CORE_DDM_OK;
    case kUnavailable: _CoreDDM_SetUnavailableValue(d->neutral, value); return CORE_DDM_OK;
    case kUnreadable: break;
    }
    return CORE_DDM_FAILED;
}

DWORD_PTR CoreDDM_GetValueEx(TRVDEVMODE* dm, PrinterData* pd, WORD id, WORD /*type*/) {
    WORD type;
    DWORD size;
    DWORD_PTR value = 0;
    if (CoreDDM_GetValue(id, dm, pd, &type, &size, &value) != CORE_DDM_OK) return CORE_DDM_NO_VALUE;
    return value;
}

WORD CoreDDM_SetValue(TRVDEVMODE* dm, PrinterData* pd, WORD id, WORD type, DWORD_PTR value) {
    return ddm_SetValue(id, dm, pd, type, ddm_ValueSizeOfType(id, type, value), &value);
}
