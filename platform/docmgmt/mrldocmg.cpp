// The stand-in of the document-management library that spells four
// job-control attributes for the driver: N-up, host address, job owner and
// the user and host names. Its answers follow a state the test (or the user)
// sets in the environment, read again at every call:
//   MRLDOCMG_FAIL     export names, comma-separated, that answer failure
//   MRLDOCMG_HOST     the host name (default "MRLHOST")
//   MRLDOCMG_ADDRESS  the host address (default "192.0.2.1")
// Texts are 8-bit; a text never takes more than the capacity the caller
// hands in *size (its NUL included): one that does not fit answers failure.
// On success *size is the text's length. It keeps no state of its own.
#include "platenv.h"
#include "win32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define MRLDOCMG_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Whether the environment makes the export fail.
bool Fails(const char* exportName) { return plat_EnvListNames("MRLDOCMG_FAIL", exportName); }

std::string Setting(const char* name, const char* fallback) {
    const char* value = getenv(name);
    return value ? value : fallback;
}

// The process user's name in the ANSI code page.
std::string UserName() {
    WCHAR name[257];
    DWORD chars = 257;
    if (!GetUserNameW(name, &chars)) return std::string();
    char ansi[514];
    int bytes = WideCharToMultiByte(CP_ACP, 0, name, -1, ansi, sizeof ansi, nullptr, nullptr);
    return bytes > 0 ? std::string(ansi) : std::string();
}

// "<kind>,<layout>,<bin>:"
std::string Codes(WORD kind, WORD layout, WORD bin) {
    char codes[32];
    snprintf(codes, sizeof codes, "%u,%u,%u:", (unsigned)kind, (unsigned)layout, (unsigned)bin);
    return codes;
}

// The answer of one call: the text, cut to the capacity with its NUL, or failure.
BOOL Answer(const char* exportName, const std::string& value, LPSTR text, DWORD* size, WORD* status) {
    bool ok = text && size && *size > 0 && !Fails(exportName);
    if (ok) {
        size_t length = value.size() < *size - 1 ? value.size() : *size - 1;
        memcpy(text, value.data(), length);
        text[length] = 0;
        *size = (DWORD)length;
    }
    if (status) *status = ok ? 0 : 1;
    return ok ? TRUE : FALSE;
}

} // namespace

// "@NLPP=<code>"
MRLDOCMG_EXPORT BOOL WINAPI QYGetTOLMStringOfNup(WORD nup, LPSTR text, DWORD* size, WORD* status) {
    return Answer("QYGetTOLMStringOfNup", "@NLPP=" + std::to_string(nup), text, size, status);
}

// "@HOAD=<address>"
MRLDOCMG_EXPORT BOOL WINAPI QYGetTOLMStringOfHostAddress(LPSTR text, DWORD* size, WORD* status) {
    return Answer("QYGetTOLMStringOfHostAddress", "@HOAD=" + Setting("MRLDOCMG_ADDRESS", "192.0.2.1"), text, size,
                  status);
}

// "@JOAU=<kind>,<layout>,<bin>:<owner>"
MRLDOCMG_EXPORT BOOL WINAPI QYGetTOLMStringOfJobOwnerFromInputA(WORD kind, LPCSTR owner, WORD layout, WORD bin,
                                                               LPSTR text, DWORD* size, WORD* status) {
    if (!owner) return Answer("QYGetTOLMStringOfJobOwnerFromInputA", std::string(), nullptr, size, status);
    return Answer("QYGetTOLMStringOfJobOwnerFromInputA", "@JOAU=" + Codes(kind, layout, bin) + owner, text, size,
                  status);
}

// "@JOAU=;<kind>,<layout>,<bin>:<user>\<host>"
MRLDOCMG_EXPORT BOOL WINAPI QYGetTOLMStringOfJobOwnerStringFromUserHostNameEx(WORD kind, WORD layout, WORD bin,
                                                                             LPSTR text, DWORD* size, DWORD /*one*/,
                                                                             WORD* status) {
    return Answer("QYGetTOLMStringOfJobOwnerStringFromUserHostNameEx",
                  "@JOAU=;" + Codes(kind, layout, bin) + UserName() + "\\" + Setting("MRLDOCMG_HOST", "MRLHOST"),
                  text, size, status);
}

// "<user>\<host>"
MRLDOCMG_EXPORT BOOL WINAPI QYGetTOLMStringOfJobOwnerStringFromUserHostName(DWORD /*one*/, LPCSTR /*none*/,
                                                                           DWORD /*zero*/, LPSTR text, DWORD* size,
                                                                           WORD* status) {
    return Answer("QYGetTOLMStringOfJobOwnerStringFromUserHostName",
                  UserName() + "\\" + Setting("MRLDOCMG_HOST", "MRLHOST"), text, size, status);
}
