// A PC-fax job prepared as an application prepares one (see fax_job.h).
#include "fax_job.h"

#include "cdm_values.h"
#include "ddm_access.h"
#include "ddm_ids.h"
#include "fax_address.h"
#include "nondev.h"

#include <cstring>

namespace {

constexpr LONG kFaxJobType = 5;
// Destinations of one fax job, as the PC-fax library takes them.
constexpr size_t kMaxNumbers = 50;

bool Admitted(char c) { return (c >= '0' && c <= '9') || c == '*' || c == '#' || c == '-'; }

void PutWord(std::vector<BYTE>& b, DWORD at, WORD v) {
    b[at] = (BYTE)v;
    b[at + 1] = (BYTE)(v >> 8);
}

// A UTF-16 text into a field of `units` units, NUL included.
void PutText(std::vector<BYTE>& b, DWORD at, const std::u16string& text, size_t units) {
    size_t n = std::min(text.size(), units - 1);
    memcpy(&b[at], text.data(), n * sizeof(char16_t));
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string RecipientName(size_t i) { return "Recipient " + std::to_string(i + 1); }

// The fax address blob: its header, then one entry per number.
std::vector<BYTE> AddressBlob(const std::vector<std::string>& numbers) {
    std::vector<BYTE> b(FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * numbers.size(), 0);
    PutText(b, FAXH_MAGIC, u"TLVN001", 8);
    PutWord(b, FAXH_COUNT, (WORD)numbers.size());
    PutText(b, FAXH_TEXT1, u"mrlprint", 41);
    for (size_t i = 0; i < numbers.size(); ++i) {
        DWORD e = FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * (DWORD)i;
        PutText(b, e + FAXE_DESTINATION, Wide(numbers[i]), 129);
        PutText(b, e + FAXE_NAME, Wide(RecipientName(i)), 41);
    }
    return b;
}

bool SetNumbers(TRVDEVMODE* dm, const std::vector<std::pair<WORD, LONG>>& items, std::string* error) {
    for (const auto& it : items)
        if (!cdm_SetNumber(it.first, dm, nullptr, it.second)) {
            *error = "the fax setting DDM " + std::to_string(it.first) + " cannot be set on this model";
            return false;
        }
    return true;
}

// The prepared fax command file holds no destination of its own: the
// destinations travel in the address blob, one in each job's head, and a
// line of the file would go into every job's head, so that each job would
// name every destination.
constexpr char kCommandText[] = "@PJL COMMENT MRLPRINT PC-FAX\n";

} // namespace

bool ParseFaxNumbers(const std::string& list, std::vector<std::string>* numbers, std::string* error) {
    numbers->clear();
    size_t at = 0;
    for (;;) {
        size_t comma = list.find(',', at);
        std::string n = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        bool ok = !n.empty() && n.size() <= 30;
        for (char c : n) ok = ok && Admitted(c);
        if (!ok) {
            *error = "--fax takes fax numbers of 1 to 30 digits, '*', '#' or '-', separated by commas, not \"" + n +
                     "\"";
            return false;
        }
        numbers->push_back(n);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    if (numbers->size() > kMaxNumbers) {
        *error = "--fax takes at most " + std::to_string(kMaxNumbers) + " fax numbers";
        return false;
    }
    return true;
}

bool PrepareFaxJob(const std::vector<std::string>& numbers, bool oneJob, TRVDEVMODE* dm, FaxJob* job,
                   std::string* error) {
    const std::string text = kCommandText;
    if (!SetNumbers(dm,
                    {{DDM_JOB_TYPE, kFaxJobType},
                     {DDM_FAX_SENDSHEET, 1},
                     {DDM_FAX_SENDSHEET_KIND, 0},
                     {DDM_FAX_ONE_JOB, oneJob ? 1 : 0},
                     {DDM_FAX_MODE, 0},
                     {DDM_FAX_DESTINATIONS, (LONG)numbers.size()}},
                    error))
        return false;
    // The command file: a new temporary file of the user's, entered in the
    // register with a window of this program, as the settings' user
    // interface does with the files it names in a DEVMODE.
    WCHAR folder[MAX_PATH] = {}, path[MAX_PATH] = {};
    if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, u"VQF", 0, path)) {
        *error = "no temporary file can be named for the fax commands";
        return false;
    }
    job->commandFile = path;
    HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD done = 0;
    bool written = f != INVALID_HANDLE_VALUE && WriteFile(f, text.data(), (DWORD)text.size() + 1, &done, nullptr) &&
                   done == text.size() + 1;
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    if (!written) {
        *error = "the fax command file cannot be written";
        return false;
    }
    job->window = CreateWindowExW(0, u"STATIC", u"mrlprint", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (!job->window || RegFile_SetTmpFile(job->window, path, 0) != 1) {
        *error = "the fax command file cannot be registered";
        return false;
    }
    LPCWSTR p = path;
    DWORD size = (DWORD)((job->commandFile.size() + 1) * sizeof(WCHAR));
    if (ddm_SetValue(DDM_FAX_COMMAND_FILE_DM, dm, nullptr, DDMTYPE_STRING, size, &p) != DMA_OK) {
        *error = "the fax command file cannot be named in the DEVMODE";
        return false;
    }
    job->addresses = AddressBlob(numbers);
    return true;
}

void EndFaxJob(FaxJob* job) {
    if (!job->commandFile.empty()) DeleteFileW(job->commandFile.c_str());
    if (job->window) DestroyWindow(job->window);
    *job = FaxJob{};
}
