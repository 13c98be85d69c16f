// The driver's DDD reader through its whole access API: a main file and a
// companion (and the string library the sample models reference, in the
// driver directory) opened with ddd_OpenFile, the file and printer
// information, every record of every category read with both load flags by
// position, by id and by item, every accessor of each record, the names
// and pictures, and everything freed and closed again. GlobalAlloc and
// LocalAlloc failures are injected part of the way through, so that the
// out-of-memory paths are fuzzed too; whatever fails, no global memory block
// may be left behind.
//
// Input: u16 allocation fault (0 none, else the failing call's number),
// u8 flags (bit 0: every later allocation fails too), then the main file
// and the companion as two parts (fuzz_support.h).
#include "ddd_api.h"
#include "ddd_file.h"
#include "fuzz_support.h"
#include "platctl.h"
#include "resource_lib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace mrlfuzz;

namespace {

const char16_t kFolder[] = u"C:\\fuzz\\";
const char16_t kMainName[] = u"FUZZMAIN.DDD";
constexpr WORD kMaxRecords = 64; // per category and load flag: enough for the samples, bounded per input
constexpr WORD kMaxElements = 64;

volatile DWORD gSink; // keeps the reads of accessors' results

void Touch(const void* p, size_t n) {
    const BYTE* b = static_cast<const BYTE*>(p);
    DWORD sum = 0;
    for (size_t i = 0; i < n; ++i) sum += b[i];
    gSink = gSink + sum;
}

void TouchText(LPCWSTR text) {
    if (text) Touch(text, (size_t)(lstrlenW(text) + 1) * sizeof(WCHAR));
}

void FreeText(LPWSTR text) {
    if (text) {
        TouchText(text);
        GlobalFree(text);
    }
}

void TouchPoint(const POINT* p) {
    if (p) Touch(p, sizeof *p);
}

// Every accessor of the record's type, and every element of its lists.
void Access(DFILE* main, DFILE* companion, const void* record) {
    const DddRecordHead* head = static_cast<const DddRecordHead*>(record);
    TouchText(ddd_GetNameFromData(record));
    WORD u16 = 0;
    BYTE u8 = 0;
    const POINT *p1 = nullptr, *p2 = nullptr;
    switch (head->type) {
    case DDD_CAT_INPUT_TRAY:
    case DDD_CAT_OUTPUT_TRAY: {
        TouchPoint(ddd_GetTrayLowerPaper(record));
        TouchPoint(ddd_GetTrayUpperPaper(record));
        for (WORD n = 1; n <= kMaxElements; ++n) {
            const WORD* entry = nullptr;
            if (ddd_GetAcceptablePaperID(record, n, &entry) != DDD_OK) break;
            Touch(entry, sizeof *entry);
        }
        for (WORD n = 1; n <= kMaxElements; ++n)
            if (ddd_GetAcceptableFeedID(record, n, &u16) != DDD_OK) break;
        ddd_GetTrayTRVArg(record, &u16);
        ddd_GetTrayDuplexAvailability(record, &u8);
        break;
    }
    case DDD_CAT_PAPER:
        TouchPoint(ddd_GetPaperLower(record));
        TouchPoint(ddd_GetPaperUpper(record));
        TouchPoint(ddd_GetImageableSizeLower(record));
        TouchPoint(ddd_GetImageableSizeUpper(record));
        if (ddd_GetMarginDefault(record, &p1, &p2) == DDD_OK) {
            TouchPoint(p1);
            TouchPoint(p2);
        }
        gSink = gSink + ddd_GetPortraitArg(record);
        if (ddd_GetPaperDuplexAvailability(record, &u8, &p1, &p2) == DDD_OK) {
            TouchPoint(p1);
            TouchPoint(p2);
        }
        ddd_GetAdditionalFlag(record, &u16);
        break;
    case DDD_CAT_FONT: {
        for (WORD n = 1; n <= kMaxElements; ++n) {
            LPCWSTR face = nullptr;
            if (ddd_GetSubstFontName(record, n, &face) != DDD_OK) break;
            TouchText(face);
        }
        const BYTE* qfm = ddd_GetQFMData(record);
        if (qfm) Touch(qfm, ddd_GetQFMSize(record));
        ddd_GetAdditionalFlag(record, &u16);
    }
        // fall through: the typed values
    case DDD_CAT_OMBQQUERY: {
        WORD count = 0;
        if (ddd_GetNumOfDataEx(record, &count) == DDD_OK)
            for (WORD n = 1; n <= count && n <= kMaxElements; ++n) {
                WORD size = 0, type = 0;
                const void* value = nullptr;
                if (ddd_GetDataEx(record, n, &size, &type, &value) != DDD_OK || !value) continue;
                if (type == DDD_VALUE_STRING) TouchText(static_cast<LPCWSTR>(value));
                else Touch(value, size);
            }
        if (head->type == DDD_CAT_OMBQQUERY) {
            for (WORD n = 1; n <= kMaxElements; ++n) {
                LPCWSTR text = nullptr;
                if (ddd_GetQueryString(record, n, &text) != DDD_OK) break;
                TouchText(text);
            }
            ddd_GetAdditionalFlag(record, &u16);
        }
        break;
    }
    case DDD_CAT_TOLM:
        TouchText(ddd_GetTOLMCommand(record));
        TouchText(ddd_GetTOLMArgument(record));
        ddd_GetAdditionalFlag(record, &u16);
        break;
    case DDD_CAT_PAPERTYPE:
        ddd_GetPaperTypeDuplexAvailability(record, &u8);
        break;
    case DDD_CAT_FAVORITE: {
        WORD count = 0;
        if (ddd_GetFavoriteSettingNum(record, &count) == DDD_OK)
            for (WORD n = 1; n <= count && n <= kMaxElements; ++n) {
                WORD ddm = 0, size = 0, type = 0;
                const void* value = nullptr;
                if (ddd_GetFavoriteSetting(record, n, &ddm, &size, &type, &value) != DDD_OK || !value) continue;
                if (type == DDD_VALUE_STRING) {
                    LPCWSTR text;
                    memcpy(&text, value, sizeof text);
                    TouchText(text);
                } else {
                    Touch(value, size);
                }
            }
        break;
    }
    case DDD_CAT_IMCONDITION: {
        SHORT x = 0, y = 0;
        BYTE* bitmap = nullptr;
        if (ddd_GetImageFromImageCondition(main, companion, record, &x, &y, &bitmap) == DDD_OK && bitmap) {
            Touch(bitmap, GlobalSize(bitmap));
            GlobalFree(bitmap);
        }
        break;
    }
    default:
        break;
    }
}

// The items of an Option: by number, the default one, and by id through the Option.
void AccessItems(int load, DFILE* main, DFILE* companion, WORD category, const Option* option) {
    for (WORD n = 0; n <= option->items.count && n <= kMaxElements; ++n) {
        for (int useDefault = 0; useDefault <= (n == 0 ? 1 : 0); ++useDefault) {
            WORD type = 0;
            void* item = nullptr;
            if (ddd_GetItemDataByIndexX(load, useDefault, main, companion, option, n, &type, &item) == DDD_OK && item) {
                Access(main, companion, item);
                ddd_Free(&item, DDD_FREE_OWN_TYPE);
            }
        }
        if (n == 0) continue;
        void* byId = nullptr;
        if (ddd_GetDataByIDX(load, main, companion, category, option->head.id, n, &byId) == DDD_OK && byId) {
            Access(main, companion, byId);
            ddd_Free(&byId, DDD_FREE_OWN_TYPE);
        }
        LPWSTR name = nullptr;
        if (ddd_GetNameFromDDD(main, companion, category, option->head.id, n, &name) == DDD_OK) FreeText(name);
    }
}

void ReadCategory(int load, DFILE* main, DFILE* companion, WORD category) {
    WORD count = ddd_GetNumOfData(main, category);
    gSink = gSink + ddd_GetNumOfData(companion, category);
    // One past the count: the not-found answer.
    for (WORD n = 0; n <= count && n <= kMaxRecords; ++n) {
        void* record = nullptr;
        if (ddd_GetDataByIndexX(load, main, companion, category, n, &record) != DDD_OK || !record) continue;
        Access(main, companion, record);
        WORD id = static_cast<DddRecordHead*>(record)->id;
        if ((category == DDD_CAT_PRINTER_OPTION || category == DDD_CAT_OPTION) &&
            static_cast<DddRecordHead*>(record)->type == category)
            AccessItems(load, main, companion, category, static_cast<Option*>(record));
        ddd_Free(&record, DDD_FREE_OWN_TYPE);

        void* byId = nullptr;
        if (ddd_GetDataByIDX(load, main, companion, category, id, 0, &byId) == DDD_OK && byId) {
            Access(main, companion, byId);
            ddd_Free(&byId, DDD_FREE_OWN_TYPE);
        }
        if (load == DDD_LOAD_ALL) {
            LPWSTR name = nullptr;
            if (ddd_GetNameFromDDD(main, companion, category, id, 0, &name) == DDD_OK) FreeText(name);
        }
    }
}

void ReadPrinterInfo(DFILE* file) {
    for (int item = 0; item <= kDddPrinterInfoItems; ++item) { // one past the last item
        WORD count = 0, elementSize = 0;
        const BYTE* first = nullptr;
        if (dfile_PrinterInfoItem(file, item, &count, &elementSize, &first) != DDD_OK) {
            elementSize = 4; // a refused item is asked for all the same
            count = 1;
        }
        if (elementSize) {
            BYTE element[8];
            for (WORD i = 0; i <= count && i < kMaxElements; ++i) {
                if (ddd_GetPrinterInfo_orderedItem(file, item, elementSize, i, element) == DDD_OK)
                    Touch(element, elementSize);
                gSink = gSink + ddd_GetPrinterInfo_orderedItem_Indirect(file, item, elementSize, i);
            }
            // A wrong element size is refused.
            gSink = gSink + ddd_GetPrinterInfo_orderedItem_Indirect(file, item, (WORD)(elementSize + 1), 0);
            WORD all = 0;
            void* array = nullptr;
            if (ddd_GetPrinterInfo_allItems(file, item, elementSize, &all, &array) == DDD_OK && array) {
                Touch(array, (size_t)all * elementSize);
                GlobalFree(array);
            }
        } else {
            for (WORD i = 0; i <= count && i < kMaxElements; ++i) {
                LPWSTR text = nullptr;
                if (ddd_GetPrinterInfo_orderedString(file, item, i, &text) == DDD_OK) FreeText(text);
                FreeText(ddd_GetPrinterInfo_orderedString_Indirect(file, item, i));
            }
        }
    }
}

void ReadPair(DFILE* main, DFILE* companion) {
    for (DFILE* f : {main, companion}) {
        if (!f->isOpen) continue;
        FileInfo* info = nullptr;
        if (ddd_GetFileInfo(f, &info) == DDD_OK && info) {
            TouchText(info->modelName);
            TouchText(info->companionName);
            void* record = info;
            ddd_Free(&record, DDD_FREE_OWN_TYPE);
        }
        ReadPrinterInfo(f);
    }
    for (int kind = -1; kind <= 13; ++kind) {
        LPWSTR name = nullptr;
        if (ddd_GetDLLName(main, kind, &name) == DDD_OK) FreeText(name);
    }
    for (int which = 0; which <= 2; ++which) {
        LPWSTR key = nullptr;
        if (ddd_GetRegistry(main, which, &key) == DDD_OK) FreeText(key);
    }
    WORD w1 = 0, w2 = 0;
    if (BYTE* logo = ddd_GetPrinterLogoBitmap(main, companion, &w1, &w2)) {
        Touch(logo, GlobalSize(logo));
        GlobalFree(logo);
    }
    for (int load : {DDD_LOAD_BRIEF, DDD_LOAD_ALL})
        for (WORD category = DDD_CAT_FIRST_RECORD; category <= DDD_CAT_LAST + 1; ++category)
            ReadCategory(load, main, companion, category);
}

// A companion name the harness can write: plain characters only, a bare
// file name as the reader takes one, and never the main file's own name.
bool WritableName(const char* name, size_t n) {
    if (n == 0 || n > 60) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            return false;
    }
    if (!dfile_IsBareFileName(std::u16string(name, name + n).c_str())) return false;
    return strncasecmp(name, "FUZZMAIN.DDD", n) != 0 || n != 12;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpRoot();
    // The resource library stands in as the driver module: the driver
    // directory is then the folder that holds the models' string library.
    HMODULE module = LoadLibraryExW(PLAT_DRIVER_DIRECTORY u"\\mrlres.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        fprintf(stderr, "fuzz_ddd_reader: cannot load mrlres: %s\n", plat_ErrorName(GetLastError()));
        abort();
    }
    resource_startToUse(module, PLAT_DRIVER_DIRECTORY u"\\mrlres.dll");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes control{data, size};
    uint16_t fault = control.U16();
    uint8_t flags = control.U8();
    std::vector<std::vector<uint8_t>> parts = SplitParts(control.p, control.n, 2);

    std::u16string mainPath = std::u16string(kFolder) + kMainName;
    WriteWinFile(mainPath, parts[0]);
    std::u16string companionPath;
    if (parts[0].size() >= sizeof(DddHeader)) {
        const char* name = reinterpret_cast<const char*>(parts[0].data()) + offsetof(DddHeader, companionName);
        size_t n = strnlen(name, sizeof(DddHeader::companionName));
        if (WritableName(name, n)) {
            companionPath = std::u16string(kFolder) + std::u16string(name, name + n);
            WriteWinFile(companionPath, parts[1]);
        }
    }

    DWORD blocksBefore = plat_GetGlobalBlockCount();
    InjectAllocationFault(fault, flags & 1);
    DFILE main = {}, companion = {};
    if (ddd_OpenFile(mainPath.c_str(), 0, &main, &companion) == DDD_OK) {
        ReadPair(&main, &companion);
        ddd_CloseFile(&main, &companion);
    }
    ClearFault();
    DWORD blocksAfter = plat_GetGlobalBlockCount();
    if (blocksAfter != blocksBefore) {
        fprintf(stderr, "fuzz_ddd_reader: %lu global memory blocks left behind (allocation fault %u%s)\n",
                (unsigned long)(blocksAfter - blocksBefore), fault, flags & 1 ? ", persistent" : "");
        abort();
    }

    RemoveWinFile(mainPath);
    if (!companionPath.empty()) RemoveWinFile(companionPath);
    return 0;
}
