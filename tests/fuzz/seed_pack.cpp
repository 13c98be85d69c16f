// Makes seed inputs of the fuzz targets at build time (a host program of the
// fuzz build only).
//   seed_pack parts OUT PREFIX PART...   the control bytes PREFIX (hex, "-"
//       for none), then the files as parts (fuzz_support.h; "-" an empty part)
//   seed_pack dma FOLDER                 operations on every catalogued item:
//       reads of each, and writes of each under its stored type and size
//   seed_pack qfm FOLDER MAIN...         the metrics block of every font
//       record of each main file (with its companion beside it)
//   seed_pack fanu FOLDER                fax address blobs of typical
//       recipients and one bare entry, in both code pages
//   seed_pack nondev FOLDER              non-device blobs without and with
//       a fax list, and with a longer data size
#include "dddt_decode.h"
#include "dddt_files.h"
#include "dma_api.h"
#include "dma_catalog.h"
#include "fax_address.h"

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

// A UTF-16 text into a field of `units` units (cut to the field).
void PutText(Bytes& b, size_t offset, size_t units, const char* text) {
    for (size_t i = 0; i < units && text[i]; ++i) {
        b[offset + 2 * i] = (unsigned char)text[i];
        b[offset + 2 * i + 1] = 0;
    }
}
void PutU16(Bytes& b, size_t offset, unsigned v) {
    b[offset] = (unsigned char)(v & 0xFF);
    b[offset + 1] = (unsigned char)(v >> 8);
}

// One entry: kind, destination, prefix choice, mode, service, mailbox and
// password, relay station, print flag and list, F-code and its password.
struct FanuEntry {
    unsigned kind;
    const char* destination;
    unsigned prefix, mode, service, mailbox;
    const char* mailboxPassword;
    unsigned station, print;
    const char* relay;
    const char* fCode;
    const char* fCodePassword;
};

Bytes FanuEntryBytes(const FanuEntry& e) {
    Bytes b(FAX_ADDRESS_ENTRY_BYTES, 0);
    PutU16(b, FAXE_KIND, e.kind);
    PutText(b, FAXE_DESTINATION, 129, e.destination);
    PutU16(b, FAXE_PREFIX, e.prefix);
    PutText(b, FAXE_NAME, 41, "Recipient");
    PutU16(b, FAXE_MODE, e.mode);
    PutU16(b, FAXE_SERVICE, e.service);
    PutU16(b, FAXE_MAILBOX, e.mailbox);
    PutText(b, FAXE_MAILBOX_PASSWORD, 9, e.mailboxPassword);
    PutU16(b, FAXE_RELAY_STATION, e.station);
    PutU16(b, FAXE_RELAY_PRINT, e.print);
    PutText(b, FAXE_RELAY_LIST, 60, e.relay);
    PutText(b, FAXE_FCODE, 21, e.fCode);
    PutText(b, FAXE_FCODE_PASSWORD, 21, e.fCodePassword);
    return b;
}

// A fax address blob of typical recipients.
Bytes FanuBlob() {
    static const FanuEntry kEntries[] = {
        {0, "0312345678", 0, 0, 0, 0, "", 0, 0, "", "", ""},
        {1, "012", 0, 0, 0, 0, "", 0, 0, "", "", ""},
        {0, "0312345678", 2, 1, 0, 0, "", 0, 0, "", "", ""},
        {0, "5551234", 1, 2, 2, 0, "", 12, 1, "5,12,", "", ""},
        {0, "5551234", 0, 0, 1, 7, "1234", 0, 0, "", "", ""},
        {0, "5551234", 0, 0, 0, 0, "", 0, 0, "", "1234#", "0000"},
    };
    Bytes blob(FAX_ADDRESS_HEADER_BYTES, 0);
    PutText(blob, FAXH_MAGIC, 8, "TLVN001");
    PutU16(blob, FAXH_COUNT, sizeof kEntries / sizeof kEntries[0]);
    PutText(blob, FAXH_TEXT1, 41, "From: sales");
    for (const FanuEntry& e : kEntries) {
        Bytes entry = FanuEntryBytes(e);
        blob.insert(blob.end(), entry.begin(), entry.end());
    }
    return blob;
}

// Inputs of fuzz_fanu: flags, a second buffer size, the prefix settings
// ("0" flagged, "81" not), then a blob of typical recipients or one entry.
int Fanu(const std::string& folder) {
    Bytes prefix(FAX_PREFIX_BYTES, 0);
    PutU16(prefix, 0, 1);
    PutText(prefix, 4, 6, "0");
    PutU16(prefix, 16, 1);
    PutText(prefix, 18, 6, "81");
    Bytes blob = FanuBlob();
    struct Seed {
        const char* name;
        unsigned flags, extra;
        bool bare;
    } seeds[] = {{"fanu-blob", 0, 64, false}, {"fanu-blob-932", 1, 512, false}, {"fanu-entry", 0, 0, true}};
    for (const Seed& s : seeds) {
        Bytes input;
        U8(input, s.flags);
        U16(input, s.extra);
        input.insert(input.end(), prefix.begin(), prefix.end());
        if (s.bare)
            input.insert(input.end(), blob.begin() + FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * 3,
                         blob.begin() + FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * 4);
        else
            input.insert(input.end(), blob.begin(), blob.end());
        if (!WriteHostFile(folder + "/" + s.name, input)) return 1;
    }
    return 0;
}

// Inputs of fuzz_nondev: flags (bit 0: ask for the fax list), then a
// non-device blob without fax list, with the typical recipients' list, and
// with a data size of 4,000.
int NonDev(const std::string& folder) {
    struct Seed {
        const char* name;
        unsigned flags;
        uint32_t dataSize;
        bool fax;
    } seeds[] = {{"nondev-plain", 0, 3800, false}, {"nondev-fax", 1, 3800, true}, {"nondev-long", 0, 4000, false}};
    for (const Seed& s : seeds) {
        Bytes input;
        U8(input, s.flags);
        Bytes head(16, 0);
        PutText(head, 0, 8, "NDEV001");
        input.insert(input.end(), head.begin(), head.end());
        U32(input, 0x5011);
        U32(input, s.dataSize);
        for (uint32_t i = 0; i < s.dataSize; ++i) U8(input, (i * 7) & 0xFF);
        if (s.fax) {
            Bytes blob = FanuBlob();
            input.insert(input.end(), blob.begin(), blob.end());
        }
        if (!WriteHostFile(folder + "/" + s.name, input)) return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && strcmp(argv[1], "parts") == 0) return Parts(argc, argv);
    if (argc == 3 && strcmp(argv[1], "dma") == 0) return Dma(argv[2]);
    if (argc >= 4 && strcmp(argv[1], "qfm") == 0) return Qfm(argc, argv);
    if (argc == 3 && strcmp(argv[1], "fanu") == 0) return Fanu(argv[2]);
    if (argc == 3 && strcmp(argv[1], "nondev") == 0) return NonDev(argv[2]);
    fprintf(stderr,
            "usage: seed_pack parts OUT PREFIX PART... | seed_pack dma FOLDER | seed_pack qfm FOLDER MAIN... | "
            "seed_pack fanu FOLDER | seed_pack nondev FOLDER\n");
    return 1;
}
