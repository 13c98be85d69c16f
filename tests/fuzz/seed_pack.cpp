// Makes seed inputs of the fuzz targets at build time (a host program of the
// fuzz build only).
//   seed_pack parts OUT PREFIX PART...   the control bytes PREFIX (hex, "-"
//       for none), then the files as parts (fuzz_support.h; "-" an empty part)
//   seed_pack dma FOLDER                 operations on every catalogued item:
//       reads of each, and writes of each under its stored type and size
//   seed_pack qfm FOLDER MAIN...         the metrics block of every font
//       record of each main file (with its companion beside it)
#include "dddt_decode.h"
#include "dddt_files.h"
#include "dma_api.h"
#include "dma_catalog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using dddt::Bytes;

using dddt::ReadHostFile;
using dddt::WriteHostFile;

void U8(Bytes& b, unsigned v) { b.push_back((unsigned char)v); }
void U16(Bytes& b, unsigned v) {
    U8(b, v & 0xFF);
    U8(b, (v >> 8) & 0xFF);
}
void U32(Bytes& b, uint32_t v) {
    U16(b, v & 0xFFFF);
    U16(b, v >> 16);
}

int Parts(int argc, char** argv) {
    Bytes out;
    std::string prefix = argv[3];
    if (prefix != "-")
        for (size_t i = 0; i + 1 < prefix.size(); i += 2) U8(out, (unsigned)strtoul(prefix.substr(i, 2).c_str(), nullptr, 16));
    for (int i = 4; i < argc; ++i) {
        Bytes part;
        if (strcmp(argv[i], "-") != 0 && !ReadHostFile(argv[i], part)) {
            fprintf(stderr, "seed_pack: cannot read %s\n", argv[i]);
            return 1;
        }
        if (i + 1 < argc) U32(out, (uint32_t)part.size());
        out.insert(out.end(), part.begin(), part.end());
    }
    return WriteHostFile(argv[2], out) ? 0 : 1;
}

// Every catalogued item, 32 operations an input (the target takes 64).
int Dma(const std::string& folder) {
    std::vector<const DMA_ITEM*> items;
    for (unsigned id = 0; id <= 0xFFFF; ++id) {
        WORD block = 0;
        const DMA_ITEM* item = nullptr;
        if (dma_LookupItem((WORD)id, &block, &item) == DMA_OK && item) items.push_back(item);
    }
    Bytes records(TRV_FULL_SIZE + PRINTERDATA_SIZE, 0);
    int file = 0;
    for (size_t first = 0; first < items.size(); first += 16) {
        Bytes ops;
        for (size_t i = first; i < items.size() && i < first + 16; ++i) {
            const DMA_ITEM* item = items[i];
            // A read, then a write of the stored type and size.
            U8(ops, 0);
            U16(ops, item->wDdmId);
            U8(ops, item->wType);
            U16(ops, 0);
            DWORD size = 4;
            if (item->wType == DDMTYPE_STRING || item->wType == DDMTYPE_LOGFONT) size = item->dwMax < 64 ? item->dwMax : 64;
            else if (item->wType == DDMTYPE_SHORT || item->wType == DDMTYPE_WORD) size = 2;
            else if (item->wType == DDMTYPE_BYTE) size = 1;
            U8(ops, 1);
            U16(ops, item->wDdmId);
            U8(ops, item->wType);
            U16(ops, size);
            for (DWORD b = 0; b < size; ++b) U8(ops, item->wType == DDMTYPE_STRING ? (b % 2 ? 0 : (b + 2 < size ? 'A' : 0)) : b + 1);
        }
        Bytes input;
        U32(input, (uint32_t)ops.size());
        input.insert(input.end(), ops.begin(), ops.end());
        input.insert(input.end(), records.begin(), records.end());
        if (!WriteHostFile(folder + "/dma-" + std::to_string(file++), input)) return 1;
    }
    return 0;
}

// Every font record's metrics block, one seed each.
int Qfm(int argc, char** argv) {
    const std::string folder = argv[2];
    const dddt::CategorySpec* font = dddt::CategoryOf(11);
    int metrics = font ? dddt::FieldIndex(*font, "metrics") : -1;
    if (metrics < 0) return 1;
    int file = 0;
    for (int i = 3; i < argc; ++i) {
        Bytes main, companion;
        if (!ReadHostFile(argv[i], main)) {
            fprintf(stderr, "seed_pack: cannot read %s\n", argv[i]);
            return 1;
        }
        std::string name = dddt::CompanionNameOf(main);
        bool hasCompanion =
            !name.empty() && ReadHostFile(dddt::FileInFolder(dddt::FolderOf(argv[i]), name), companion);
        dddt::Decoded d = dddt::Decode(main, hasCompanion ? &companion : nullptr);
        for (const dddt::Record& r : d.pair.records) {
            if (r.category != 11 || (size_t)metrics >= r.fields.size() || r.fields[metrics].bytes.empty())
                continue;
            if (!WriteHostFile(folder + "/qfm-" + std::to_string(file++), r.fields[metrics].bytes)) return 1;
        }
    }
    return file ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && strcmp(argv[1], "parts") == 0) return Parts(argc, argv);
    if (argc == 3 && strcmp(argv[1], "dma") == 0) return Dma(argv[2]);
    if (argc >= 4 && strcmp(argv[1], "qfm") == 0) return Qfm(argc, argv);
    fprintf(stderr,
            "usage: seed_pack parts OUT PREFIX PART... | seed_pack dma FOLDER | seed_pack qfm FOLDER MAIN...\n");
    return 1;
}
