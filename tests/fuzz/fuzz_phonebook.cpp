// The fax library's phonebook reader on files from outside: the input is
// the file after a magic line the first byte chooses (the current one, an
// older one, or none at all). The file is listed, every listed individual
// read, the first listed entry deleted and an individual appended; an older
// file is converted. Only documented results come back, a deleted entry is
// no longer listed, a converted file reads as a current one, and no global
// block is left behind.
#include "faxrec.h"
#include "faxui_state.h"
#include "fuzz_support.h"
#include "phonebook.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace mrlfuzz;

namespace {

const char16_t kBook[] = u"C:\\fz\\BOOK.OPK";
const char16_t kOld[] = u"C:\\fz\\OLD.OPK";

void Check(int rc) {
    if (rc < PB_OK || rc > PB_OLD_1000) abort();
}

std::vector<PhonebookRow> List() {
    std::vector<PhonebookRow> rows;
    int rc = dbListEntries(&rows);
    Check(rc);
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpRoot();
    plat_SetAnsiCodePage(950);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 18)) return 0;
    DWORD blocks = plat_GetGlobalBlockCount();
    const char* magics[] = {PB_MAGIC, PB_MAGIC_0000, PB_MAGIC_1000, ""};
    int kind = data[0] & 3;
    std::string file = magics[kind];
    if (kind < 3) file += (data[0] & 4) ? "\r\n" : "\n";
    file.append(reinterpret_cast<const char*>(data + 1), size - 1);
    setFiles(kBook);
    if (kind == 1 || kind == 2) {
        if (!WriteWinFile(kOld, reinterpret_cast<const uint8_t*>(file.data()), file.size())) abort();
        int rc = dbImportOldFmt(nullptr, kOld, kBook, kind == 1 ? PB_OLD_0000 : PB_OLD_1000);
        Check(rc);
        // A converted book is a current one that lists.
        if (rc == PB_OK) {
            std::vector<PhonebookRow> converted;
            if (dbValidate(kBook, nullptr) != PB_OK || dbListEntries(&converted) != PB_OK) abort();
        }
    } else if (!WriteWinFile(kBook, reinterpret_cast<const uint8_t*>(file.data()), file.size())) {
        abort();
    }
    std::vector<PhonebookRow> rows = List();
    for (const PhonebookRow& row : rows) {
        FaxRecipient r;
        ExtraInfo e;
        if (row.type == PB_INDIVIDUAL) Check(dbReadIndividual(row.text.c_str(), &r, &e));
    }
    if (!rows.empty()) {
        int rc = dbDeleteEntry(rows[0].text.c_str(), rows[0].type);
        Check(rc);
        // An individual is removed wherever it stands (a group only at its
        // first record).
        if (rc == PB_OK && rows[0].type == PB_INDIVIDUAL)
            for (const PhonebookRow& row : List())
                if (row.type == PB_INDIVIDUAL && row.text == rows[0].text) abort();
    }
    FaxRecipient add = defRecipient();
    strcpy(add.name, "Fuzz");
    strcpy(add.faxNumber, "123");
    ExtraInfo none = {};
    Check(dbWriteIndividual(nullptr, add, none, 0));
    if (plat_GetGlobalBlockCount() != blocks) abort();
    return 0;
}
