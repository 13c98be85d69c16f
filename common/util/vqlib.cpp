// User-defined paper slots, the user name, Letter-or-A4 and default folders.
// The Letter/A4 flag is decided once and cached: the user's country does not
// change while a driver library is loaded.
#include "vqlib.h"

#include "mrlres_ids.h"
#include "resource_lib.h"

#include <atomic>

namespace {

// The paper ids form two separate runs: slot 4 is id 266, slot 5 is id 287. Both conversions below
// split at kSlotsLow and must stay inverse to each other.
constexpr WORD kSlotIdsLow = 262;  // slots 0-4
constexpr WORD kSlotIdsHigh = 287; // slots 5-19
constexpr WORD kSlotsLow = 5;
constexpr WORD kFirstSizeDdm = 5889; // widths 5889-5908, lengths 5909-5928
constexpr WORD kLastSizeDdm = 5928;

constexpr int kMaxPath = MAX_PATH;

// 0 means undecided; otherwise one of the LETTER_FLAG values.
std::atomic<int> g_letterFlag{0};

} // namespace

int vqLib_IsUsrDefPaper(WORD paperId) { return vqLib_GetUsrDefPapIndex(paperId) != USRDEF_PAPER_INVALID; }

int vqLib_IsUsrDefPapSizeDdmId(WORD ddmId) { return ddmId >= kFirstSizeDdm && ddmId <= kLastSizeDdm; }

WORD vqLib_GetUsrDefPapIndex(WORD paperId) {
    if (paperId >= kSlotIdsLow && paperId < kSlotIdsLow + kSlotsLow) return (WORD)(paperId - kSlotIdsLow);
    // This run holds 20 - 5 = 15 ids. Id 290 gives slot 290 - 287 + 5 = 8.
    if (paperId >= kSlotIdsHigh && paperId < kSlotIdsHigh + (USRDEF_PAPER_SLOTS - kSlotsLow))
        return (WORD)(paperId - kSlotIdsHigh + kSlotsLow);
    return USRDEF_PAPER_INVALID;
}

WORD vqLib_GetUsrDefPapID(WORD slot) {
    if (slot < kSlotsLow) return (WORD)(kSlotIdsLow + slot);
    if (slot < USRDEF_PAPER_SLOTS) return (WORD)(kSlotIdsHigh + slot - kSlotsLow);
    return USRDEF_PAPER_INVALID;
}

int vqLib_GetUsrDefPap_DefaultName(WORD slot, LPWSTR buffer, int cchBuffer) {
    if (!buffer || cchBuffer <= 0) return 0;
    WCHAR base[32];
    if (LoadStringW(resource_get_hInstance(), IDS_USRDEF_PAPER_NAME, base, 32) <= 0)
        lstrcpynW(base, u"User Defined", 32);
    // Digits at the end of the string give way to the slot's own number: "Paper1" becomes "Paper3"
    // for slot 2.
    int len = lstrlenW(base);
    while (len > 0 && base[len - 1] >= u'0' && base[len - 1] <= u'9') base[--len] = 0;
    WCHAR number[12];
    wsprintfW(number, u"%d", slot + 1);
    // The number is kept whole: the base name gives way when the buffer is short.
    int numLen = lstrlenW(number);
    // One character is set aside for the NUL. With cchBuffer 8 and slot 11, the number "12" leaves
    // room for 5 characters, so "User Defined" ends up as "User 12".
    int room = cchBuffer - 1 - numLen;
    if (room < 0) {
        buffer[0] = 0;
        return 0;
    }
    if (len > room) len = room;
    // The count given to lstrcpynW includes the NUL, hence len + 1.
    lstrcpynW(buffer, base, len + 1);
    lstrcatW(buffer, number);
    return 1;
}

int vqLib_GetUserName(LPWSTR buffer, DWORD* size) {
    if (!buffer || !size || *size == 0) return 0;
    // cch keeps the capacity of the buffer: GetUserNameW overwrites got, and the fallbacks below
    // still need the original size.
    DWORD cch = *size;
    DWORD got = cch;
    if (GetUserNameW(buffer, &got) && lstrcmpW(buffer, u"System") != 0 && lstrcmpW(buffer, u"SYSTEM") != 0) {
        *size = (DWORD)lstrlenW(buffer) + 1;
        return 1;
    }
    HKEY key;
    bool found = false;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\", 0,
                      KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0;
        DWORD bytes = (cch - 1) * sizeof(WCHAR); // room for the NUL the value may lack
        buffer[0] = 0;
        if (RegQueryValueExW(key, u"DefaultUserName", nullptr, &type, (LPBYTE)buffer, &bytes) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ)) {
            // bytes now holds the size of the data read, at most (cch - 1) * 2, so this index
            // stays inside the buffer. With cch 10 a full read of 18 bytes puts the NUL at index
            // 9.
            buffer[bytes / sizeof(WCHAR)] = 0;
            found = buffer[0] != 0;
        }
        RegCloseKey(key);
    }
    // Reached for a missing key or value, another registry type, an empty name or one too long for
    // the buffer. A short buffer cuts this text as well.
    if (!found) lstrcpynW(buffer, u"UnknownUser", (int)cch);
    *size = (DWORD)lstrlenW(buffer) + 1;
    return 1;
}

int vqLib_IsSupportFuncWithVersion(DWORD version, DWORD required) { return version >= required ? 1 : 0; }

int vqLib_atoi(LPCWSTR text) { return text ? _wtoi(text) : 0; }

namespace {
// Codes between the ranges, such as 55 and 593, count as A4 countries.
bool LetterCountry(int code) {
    return code == 1 || code == 2 || (code >= 50 && code <= 54) || (code >= 56 && code <= 59) ||
           (code >= 500 && code <= 592) || (code >= 594 && code <= 599);
}
} // namespace

int driver_get_letter_flag(int use) {
    // This answer neither reads nor fills the cache.
    if (use == 0) return LETTER_FLAG_A4;
    int flag = g_letterFlag.load();
    if (flag == 0) {
        WCHAR country[16];
        // A4 also stands when the locale query fails, and is then cached like a real answer.
        flag = LETTER_FLAG_A4;
        if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, country, 16) > 0 && LetterCountry(_wtoi(country)))
            flag = LETTER_FLAG_LETTER;
        int expected = 0;
        // The exchange succeeds only while the flag is still 0. If another thread or
        // driver_put_letter_flag has set it meanwhile, that value wins: expected receives it and
        // it is returned.
        if (!g_letterFlag.compare_exchange_strong(expected, flag)) flag = expected;
    }
    return flag;
}

int driver_put_letter_flag(int flag) {
    if (flag != LETTER_FLAG_LETTER && flag != LETTER_FLAG_A4) return 0;
    // Replaces a flag already decided by country; once set, the country is not consulted again.
    g_letterFlag.store(flag);
    return 1;
}

int vqLib_GetDefaultDirectory(int kind, LPWSTR buffer, int cchBuffer) {
    // Indexed by kind. The 0 for the driver's own folder ends the loop below after the first name.
    static const UINT kSubFolder[] = {0, IDS_DEFAULT_FOLDER_FORMS, IDS_DEFAULT_FOLDER_FAVORITES,
                                      IDS_DEFAULT_FOLDER_PHONEBOOK};
    if (kind < DEFDIR_DRIVER || kind > DEFDIR_PHONEBOOK || !buffer || cchBuffer <= 0) return 0;
    WCHAR path[kMaxPath + 1];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, path)))
        lstrcpyW(path, u"C:");
    HINSTANCE res = resource_get_hInstance();
    UINT ids[2] = {IDS_DEFAULT_FOLDER, kSubFolder[kind]};
    for (UINT id : ids) {
        if (!id) break;
        WCHAR name[kMaxPath];
        if (LoadStringW(res, id, name, kMaxPath) <= 0) return 0;
        // The 1 is the backslash. A path of exactly 260 characters is accepted and fills path
        // together with its NUL.
        if (lstrlenW(path) + 1 + lstrlenW(name) > kMaxPath) return 0;
        lstrcatW(path, u"\\");
        lstrcatW(path, name);
    }
    if (lstrlenW(path) >= cchBuffer) return 0;
    lstrcpyW(buffer, path);
    return 1;
}

LPWSTR vqLib_GetFormDirDefault(void) {
    // Room for 260 characters of folder, the backslash added below and the NUL.
    WCHAR path[kMaxPath + 2];
    if (!vqLib_GetDefaultDirectory(DEFDIR_FORMS, path, kMaxPath + 1)) return nullptr;
    lstrcatW(path, u"\\");
    int len = lstrlenW(path);
    LPWSTR block = (LPWSTR)GlobalAlloc(GPTR, (len + 1) * sizeof(WCHAR));
    if (block) lstrcpyW(block, path);
    return block;
}
