// The fax command text from recipient records of any bytes (a record of
// the import result file or of a damaged phonebook): the input is up to 50
// records of 236 bytes after an options byte and a delay byte pair. A text
// made has two summary lines of at most 31 bytes without control bytes or
// quotes, then one "@FAEN=" line per recipient whose value holds no control
// byte, quote or unbalanced brace, and fits the caller's buffer with its
// NUL; a refused text writes nothing.
#include "faxcmd.h"
#include "fuzz_support.h"
#include "oruenc.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The machine's scramble key, as the package's installation writes it, so
// that passwords are scrambled.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mrlfuzz::SetUpRoot();
    static const BYTE key[4] = {0x5A, 0xC3, 0x1F, 0x96};
    HKEY k = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, ORU_KEY_REGISTRY_PATH, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) !=
            ERROR_SUCCESS ||
        RegSetValueExW(k, ORU_KEY_REGISTRY_VALUE, 0, REG_BINARY, key, sizeof key) != ERROR_SUCCESS)
        abort();
    RegCloseKey(k);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    ListInfo list = {};
    size_t n = (size - 3) / sizeof(FaxRecipient);
    if (n > FAX_MAX_RECIPIENTS) n = FAX_MAX_RECIPIENTS;
    list.count = static_cast<int32_t>(n);
    memcpy(list.entries, data + 3, n * sizeof(FaxRecipient));
    FaxDelaySend delay = {data[1] & 1, data[1] >> 1, data[2]};
    std::vector<char> buf(FAX_COMMAND_BUFFER_BYTES, '\x55');
    int bad = 0;
    int rc = FormatFaxCommands(&list, data[0], &delay, buf.data(), FAX_COMMAND_BUFFER_BYTES, &bad);
    if (rc < 0) {
        if (rc < FAXCMD_BAD_ARGUMENT || buf[0] != '\x55') abort();
        return 0;
    }
    if (rc >= FAX_COMMAND_BUFFER_BYTES || buf[static_cast<size_t>(rc)] != '\0') abort();
    std::string text(buf.data(), static_cast<size_t>(rc));
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    if (from != text.size() || lines.size() < 2 + n) abort();
    for (int i = 0; i < 2; ++i) {
        if (lines[i].size() > 31) abort();
        for (char c : lines[i])
            if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == 0x7F) abort();
    }
    const std::string prefix = "@PJL SET JOBATTR=\"@FAEN=";
    for (size_t i = 0; i < n; ++i) {
        const std::string& line = lines[2 + i];
        if (line.compare(0, prefix.size(), prefix) || line.back() != '"') abort();
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        int depth = 0;
        for (char c : value) {
            if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == 0x7F) abort();
            depth += c == '{' ? 1 : c == '}' ? -1 : 0;
            if (depth < 0 || depth > 1) abort();
        }
        if (depth) abort();
    }
    return 0;
}
