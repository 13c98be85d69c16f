// The non-device data store: the blob as stored in each place (chunks, the
// user's two values, the file), round trips with and without a fax list,
// data sizes other than 3,800, damaged blobs refused whole, files outside
// the temporary-file register refused, fax lists too long for 16-bit sizes,
// the fax address list of the printer data, the model's defaults, and the
// register itself: entries made, duplicates, cleaning.
#include "cdm_testbed.h"

#include "fax_address.h"
#include "nondev.h"
#include "pd_chunks.h"
#include "usr_key.h"

#include <cstring>
#include <string>
#include <vector>

using mrltest::kPoison;

namespace {

using Bytes = std::vector<BYTE>;

Bytes Data(BYTE seed) {
    Bytes d(NONDEV_DATA_BYTES);
    for (size_t i = 0; i < d.size(); ++i) d[i] = (BYTE)(seed + i * 13 + i / 251);
    return d;
}

void PutU16(Bytes& b, size_t at, WORD v) { memcpy(&b[at], &v, 2); }
void PutU32(Bytes& b, size_t at, DWORD v) { memcpy(&b[at], &v, 4); }
DWORD GetU32(const Bytes& b, size_t at) {
    DWORD v;
    memcpy(&v, &b[at], 4);
    return v;
}
void PutText(Bytes& b, size_t at, const char16_t* text) {
    memcpy(&b[at], text, (std::char_traits<char16_t>::length(text) + 1) * 2);
}

// A fax address blob of `count` recipients, each entry marked by its index.
Bytes FaxBlob(WORD count, BYTE seed = 1) {
    Bytes b(FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * (size_t)count);
    PutText(b, FAXH_MAGIC, u"TLVN001");
    PutU16(b, FAXH_COUNT, count);
    PutText(b, FAXH_TEXT1, u"From the office");
    PutText(b, FAXH_TEXT2, u"Page header");
    for (WORD i = 0; i < count; ++i) {
        size_t at = FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * (size_t)i;
        for (size_t k = 0; k < FAX_ADDRESS_ENTRY_BYTES; ++k) b[at + k] = (BYTE)(seed + i + k);
        PutU16(b, at + FAXE_KIND, 0);
        PutText(b, at + FAXE_DESTINATION, u"0123456789");
    }
    return b;
}

// A blob as the store writes it, with a data size of `dataSize` and the
// bytes `data` (dataSize of them) and a tail.
Bytes Blob(DWORD dataSize, BYTE seed, const Bytes& tail = {}) {
    Bytes b(NONDEV_HEAD_BYTES + (size_t)dataSize);
    PutText(b, 0, u"NDEV001");
    PutU32(b, 16, NONDEV_VERSION);
    PutU32(b, 20, dataSize);
    for (DWORD i = 0; i < dataSize; ++i) b[NONDEV_HEAD_BYTES + i] = (BYTE)(seed + i * 13 + i / 251);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

enum Place { kFile, kPrinterData, kUser };
const char* PlaceName(Place p) { return p == kFile ? "file" : p == kPrinterData ? "printer data" : "user"; }

constexpr char16_t kTempFile[] = u"C:\\WINDOWS\\Temp\\VQF1A.tmp";

class NonDevTest : public cdmtest::CdmTest {
protected:
    void SetUp() override {
        CdmTest::SetUp();
        mrltest::TestPrinter p = ModelPrinter(MRLTEST_COLOR_MODEL, {});
        p.name = u"MRL NonDev Printer";
        printer_ = Install(p);
        ASSERT_NE(printer_, nullptr);
        window_ = CreateWindowExW(0, u"MrlTest", u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                  reinterpret_cast<HINSTANCE>((ULONG_PTR)0x7f0010000000), nullptr);
        ASSERT_NE(window_, nullptr);
        WriteWinFile(kTempFile, "");
        ASSERT_EQ(RegFile_SetTmpFile(window_, kTempFile, 2), 1);
    }

    // The arguments of one place: the file, or where 2 or 3.
    LPCWSTR PathOf(Place p) const { return p == kFile ? kTempFile : nullptr; }
    static int WhereOf(Place p) { return p == kUser ? NONDEV_WHERE_USER : NONDEV_WHERE_PRINTERDATA; }

    int Save(Place p, const Bytes& data, const Bytes* fax) {
        return nonDev_SaveNonDevDat(printer_, PathOf(p), WhereOf(p), fax ? fax->data() : nullptr,
                                    fax ? (DWORD)fax->size() : 0, data.data());
    }
    // Loads into a poisoned buffer; *out gets it, *fax the fax blob when asked.
    int Load(Place p, Bytes* out, Bytes* fax) {
        out->assign(NONDEV_DATA_BYTES, 0xAB);
        BYTE* blob = reinterpret_cast<BYTE*>(kPoison);
        int r = nonDev_LoadNonDevDat(printer_, PathOf(p), WhereOf(p), fax ? &blob : nullptr, out->data());
        if (fax) {
            fax->clear();
            if (r == 1 && blob) fax->assign(blob, blob + GlobalSize(blob));
            if (r != 1) {
                EXPECT_EQ(blob, nullptr) << "a failed load hands out no fax blob";
            }
            DeleteFaxAddressInfo(blob);
        }
        return r;
    }
    // Stores raw blob bytes in a place, past the store.
    void Store(Place p, const Bytes& blob) {
        if (p == kFile) {
            WriteWinFile(kTempFile, std::string(blob.begin(), blob.end()));
        } else if (p == kPrinterData) {
            ASSERT_EQ(pd_SaveChunked(printer_, u"N_DevSize", u"N_Dev", blob.data(), (DWORD)blob.size()), 1);
        } else {
            DWORD size = (DWORD)blob.size();
            ASSERT_EQ(SaveCurrentUserData(printer_, &size, 4, REG_DWORD, nullptr, u"N_DevSize"), 1);
            ASSERT_EQ(SaveCurrentUserData(printer_, blob.data(), size, REG_BINARY, nullptr, u"N_Dev"), 1);
        }
    }
    Bytes PrinterValue(const char16_t* name, DWORD* type = nullptr) {
        DWORD t = 0, needed = 0;
        if (GetPrinterDataW(printer_, (LPWSTR)name, &t, nullptr, 0, &needed) != ERROR_MORE_DATA) return {};
        Bytes b(needed);
        if (GetPrinterDataW(printer_, (LPWSTR)name, &t, b.data(), needed, &needed) != ERROR_SUCCESS) return {};
        if (type) *type = t;
        return b;
    }
    Bytes UserValue(const char16_t* name, DWORD* type = nullptr) {
        Bytes b(100000);
        DWORD size = (DWORD)b.size();
        if (LoadCurrentUserData(printer_, b.data(), &size, type, nullptr, name) != USR_DATA_READ) return {};
        b.resize(size);
        return b;
    }
    static bool Untouched(const Bytes& out) {
        for (BYTE b : out)
            if (b != 0xAB) return false;
        return true;
    }

    HANDLE printer_ = nullptr;
    HWND window_ = nullptr;
};

TEST_F(NonDevTest, ABlobWithoutFaxListIsStoredInFiveChunks) {
    Bytes data = Data(3);
    ASSERT_EQ(Save(kPrinterData, data, nullptr), 1);
    DWORD type = 0;
    Bytes size = PrinterValue(u"N_DevSize", &type);
    ASSERT_EQ(size.size(), 4u);
    EXPECT_EQ(type, (DWORD)REG_DWORD);
    EXPECT_EQ(GetU32(size, 0), 3824u);
    Bytes joined;
    for (int n = 1; n <= 5; ++n) {
        std::u16string name = u"N_Dev" + mrltest::U16(std::to_string(n));
        Bytes chunk = PrinterValue(name.c_str(), &type);
        EXPECT_EQ(chunk.size(), n < 5 ? 768u : 752u) << "chunk " << n;
        EXPECT_EQ(type, (DWORD)REG_BINARY);
        joined.insert(joined.end(), chunk.begin(), chunk.end());
    }
    EXPECT_TRUE(PrinterValue(u"N_Dev6").empty());
    EXPECT_EQ(joined, Blob(NONDEV_DATA_BYTES, 3)) << "head (magic, version 0x5011, 3,800) and the data";

    // The user's copy is one value, the file the blob itself.
    ASSERT_EQ(Save(kUser, data, nullptr), 1);
    EXPECT_EQ(GetU32(UserValue(u"N_DevSize", &type), 0), 3824u);
    EXPECT_EQ(type, (DWORD)REG_DWORD);
    EXPECT_EQ(UserValue(u"N_Dev", &type), joined);
    EXPECT_EQ(type, (DWORD)REG_BINARY);
    ASSERT_EQ(Save(kFile, data, nullptr), 1);
    std::string file = ReadWinFile(kTempFile);
    EXPECT_EQ(Bytes(file.begin(), file.end()), joined);
}

TEST_F(NonDevTest, RoundTripsInEveryPlaceWithAndWithoutFaxList) {
    Bytes fax = FaxBlob(3);
    for (Place p : {kFile, kPrinterData, kUser}) {
        for (bool withFax : {false, true}) {
            SCOPED_TRACE(std::string(PlaceName(p)) + (withFax ? " with a fax list" : " without"));
            Bytes data = Data(withFax ? 7 : 9);
            ASSERT_EQ(Save(p, data, withFax ? &fax : nullptr), 1);
            Bytes out, back;
            ASSERT_EQ(Load(p, &out, withFax ? &back : nullptr), 1);
            EXPECT_EQ(out, data);
            if (withFax) {
                EXPECT_EQ(back, fax);
            }
            // Asking for the other shape fails: a blob with a list loaded
            // without asking for one, or a list asked for where none is.
            EXPECT_EQ(Load(p, &out, withFax ? nullptr : &back), 0);
            EXPECT_TRUE(Untouched(out));
        }
    }
    Bytes out;
    EXPECT_EQ(nonDev_LoadNonDevDat(printer_, nullptr, 4, nullptr, Bytes(NONDEV_DATA_BYTES).data()), 0)
        << "no such place";
    EXPECT_EQ(nonDev_SaveNonDevDat(printer_, nullptr, 1, nullptr, 0, Data(1).data()), 0);
    EXPECT_EQ(nonDev_SaveNonDevDat(nullptr, nullptr, NONDEV_WHERE_PRINTERDATA, nullptr, 0, Data(1).data()), 0);
    EXPECT_EQ(nonDev_SaveNonDevDat(printer_, nullptr, NONDEV_WHERE_PRINTERDATA, nullptr, 0, nullptr), 0);
    // A file needs no printer.
    ASSERT_EQ(nonDev_SaveNonDevDat(nullptr, kTempFile, 0, nullptr, 0, Data(5).data()), 1);
    out.assign(NONDEV_DATA_BYTES, 0);
    ASSERT_EQ(nonDev_LoadNonDevDat(nullptr, kTempFile, 0, nullptr, out.data()), 1);
    EXPECT_EQ(out, Data(5));
}

TEST_F(NonDevTest, DataSizesOtherThan3800) {
    // A larger stored size gives its first 3,800 bytes; a smaller one only
    // its own, the rest of out as it was.
    for (Place p : {kFile, kPrinterData, kUser}) {
        SCOPED_TRACE(PlaceName(p));
        Bytes longer = Blob(4000, 11);
        Store(p, longer);
        Bytes out;
        ASSERT_EQ(Load(p, &out, nullptr), 1);
        EXPECT_EQ(out, Bytes(longer.begin() + 24, longer.begin() + 24 + 3800));
        Bytes fax = FaxBlob(1), back;
        Store(p, Blob(100, 12, fax));
        ASSERT_EQ(Load(p, &out, &back), 1);
        Bytes expected = Blob(100, 12);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + 100, expected.begin() + 24));
        EXPECT_TRUE(Untouched(Bytes(out.begin() + 100, out.end())));
        EXPECT_EQ(back, fax);
    }
}

TEST_F(NonDevTest, DamagedBlobsAreRefusedWhole) {
    Bytes fax = FaxBlob(2);
    Bytes badMagic = fax;
    badMagic[2] = 'X';
    Bytes longFax = fax;
    longFax.push_back(0);
    Bytes wrongCount = fax;
    PutU16(wrongCount, FAXH_COUNT, 3);
    Bytes otherMagic = Blob(NONDEV_DATA_BYTES, 1);
    otherMagic[0] = 'M';
    Bytes oversize = Blob(NONDEV_DATA_BYTES, 1);
    PutU32(oversize, 20, NONDEV_DATA_BYTES + 1);
    Bytes huge = Blob(NONDEV_DATA_BYTES, 1);
    PutU32(huge, 20, 0xFFFFFFFF);
    Bytes cut = Blob(NONDEV_DATA_BYTES, 1);
    cut.resize(20);
    struct Case {
        const char* what;
        Bytes blob;
        bool askFax;
    } cases[] = {
        {"no NDEV001 magic", otherMagic, false},
        {"a data size past the blob", oversize, false},
        {"a data size near 4 GB", huge, false},
        {"a head cut short", cut, false},
        {"bytes after the data, no list asked for", Blob(NONDEV_DATA_BYTES, 1, {1, 2, 3}), false},
        {"a fax list without TLVN001", Blob(NONDEV_DATA_BYTES, 1, badMagic), true},
        {"a fax list a byte too long", Blob(NONDEV_DATA_BYTES, 1, longFax), true},
        {"a fax count past its entries", Blob(NONDEV_DATA_BYTES, 1, wrongCount), true},
        {"a fax list cut in its header", Blob(NONDEV_DATA_BYTES, 1, Bytes(fax.begin(), fax.begin() + 100)), true},
    };
    for (Place p : {kFile, kPrinterData, kUser}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(PlaceName(p)) + ": " + c.what);
            Store(p, c.blob);
            Bytes out, back;
            EXPECT_EQ(Load(p, &out, c.askFax ? &back : nullptr), 0);
            EXPECT_TRUE(Untouched(out)) << "nothing of a refused blob is handed out";
        }
    }
    // The user's size value and its blob must agree.
    Bytes good = Blob(NONDEV_DATA_BYTES, 1);
    Store(kUser, good);
    for (DWORD size : {3823u, 3825u, 0u}) {
        ASSERT_EQ(SaveCurrentUserData(printer_, &size, 4, REG_DWORD, nullptr, u"N_DevSize"), 1);
        Bytes out;
        EXPECT_EQ(Load(kUser, &out, nullptr), 0) << "N_DevSize " << size;
    }
    WORD word = 3824;
    ASSERT_EQ(SaveCurrentUserData(printer_, &word, 2, REG_BINARY, nullptr, u"N_DevSize"), 1);
    Bytes out;
    EXPECT_EQ(Load(kUser, &out, nullptr), 0) << "a size value that is no 4-byte number";
}

// The file a DEVMODE names is outside input: only a file of the driver's
// own temporary-file register is read or written.
TEST_F(NonDevTest, OnlyRegisteredTemporaryFilesAreReadOrWritten) {
    constexpr char16_t kOther[] = u"C:\\Documents\\settings.ini";
    const std::string before = "[keep]\r\nthis=file\r\n";
    WriteWinFile(kOther, before);
    EXPECT_EQ(nonDev_IsDriverTempFile(kOther), 0);
    EXPECT_EQ(nonDev_SaveNonDevDat(printer_, kOther, NONDEV_WHERE_PRINTERDATA, nullptr, 0, Data(1).data()), 0);
    EXPECT_EQ(ReadWinFile(kOther), before) << "not truncated, not written";
    WriteWinFile(kOther, std::string((const char*)Blob(NONDEV_DATA_BYTES, 2).data(), 3824));
    Bytes out(NONDEV_DATA_BYTES, 0xAB);
    EXPECT_EQ(nonDev_LoadNonDevDat(printer_, kOther, NONDEV_WHERE_PRINTERDATA, nullptr, out.data()), 0);
    EXPECT_TRUE(Untouched(out)) << "a valid blob in another file is not read either";

    // The register's paths compare without case; an empty path is none
    // and the place decides.
    EXPECT_EQ(nonDev_IsDriverTempFile(u"c:\\windows\\temp\\vqf1a.TMP"), 1);
    EXPECT_EQ(nonDev_SaveNonDevDat(printer_, u"c:\\windows\\temp\\vqf1a.TMP", 0, nullptr, 0, Data(4).data()), 1);
    ASSERT_EQ(Load(kFile, &out, nullptr), 1);
    EXPECT_EQ(out, Data(4));
    EXPECT_EQ(nonDev_IsDriverTempFile(u""), 0);
    EXPECT_EQ(nonDev_IsDriverTempFile(nullptr), 0);
    ASSERT_EQ(nonDev_SaveNonDevDat(printer_, u"", NONDEV_WHERE_PRINTERDATA, nullptr, 0, Data(6).data()), 1);
    ASSERT_EQ(Load(kPrinterData, &out, nullptr), 1);
    EXPECT_EQ(out, Data(6));

    // A registered file is never made here: it must exist.
    ASSERT_TRUE(DeleteFileW(kTempFile));
    EXPECT_EQ(nonDev_IsDriverTempFile(kTempFile), 1);
    EXPECT_EQ(Save(kFile, Data(1), nullptr), 0);
    EXPECT_FALSE(WinFileExists(kTempFile));
}

// Fax blob sizes travel in 16 bits: 86 recipients are the most.
TEST_F(NonDevTest, FaxListsOfMoreThan86RecipientsAreRefused) {
    Bytes most = FaxBlob(86), tooMany = FaxBlob(87);
    EXPECT_EQ(most.size(), 65254u);
    for (Place p : {kFile, kPrinterData, kUser}) {
        SCOPED_TRACE(PlaceName(p));
        ASSERT_EQ(Save(p, Data(2), &most), 1);
        Bytes out, back;
        ASSERT_EQ(Load(p, &out, &back), 1);
        EXPECT_EQ(back, most);
        EXPECT_EQ(Save(p, Data(3), &tooMany), 0);
        // Stored past the store, it is not loaded either.
        Store(p, Blob(NONDEV_DATA_BYTES, 1, tooMany));
        EXPECT_EQ(Load(p, &out, &back), 0);
    }
    WORD count = kPoison & 0xFFFF;
    EXPECT_EQ(CreateFaxAddressInfoFromMem(printer_, 0, (DWORD)tooMany.size(), tooMany.data(), &count), nullptr);
    EXPECT_EQ(count, 0);
    BYTE* copy = CreateFaxAddressInfoFromMem(printer_, 0, (DWORD)most.size(), most.data(), &count);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(count, 86);
    DeleteFaxAddressInfo(copy);
    // An invalid fax blob is not saved.
    Bytes bad = FaxBlob(2);
    bad.pop_back();
    EXPECT_EQ(Save(kPrinterData, Data(1), &bad), 0);
}

TEST_F(NonDevTest, FaxAddressInfoFromMemoryOrThePrinterData) {
    DWORD blocks = plat_GetGlobalBlockCount();
    Bytes fax = FaxBlob(4, 9);
    WORD count = 0;
    BYTE* copy = CreateFaxAddressInfoFromMem(printer_, 0, (DWORD)fax.size(), fax.data(), &count);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, fax.data());
    EXPECT_EQ(count, 4);
    EXPECT_EQ(Bytes(copy, copy + fax.size()), fax);
    EXPECT_EQ(DeleteFaxAddressInfo(copy), 1);
    EXPECT_EQ(DeleteFaxAddressInfo(nullptr), 1);

    Bytes badMagic = fax;
    badMagic[0] = 'X';
    struct Case {
        const char* what;
        Bytes blob;
        DWORD size;
    } refused[] = {
        {"no TLVN001 magic", badMagic, (DWORD)fax.size()},
        {"a size one short", fax, (DWORD)fax.size() - 1},
        {"a size of the header alone", fax, FAX_ADDRESS_HEADER_BYTES},
        {"a size of 0", fax, 0},
    };
    for (const Case& c : refused) {
        count = 77;
        EXPECT_EQ(CreateFaxAddressInfoFromMem(printer_, 0, c.size, c.blob.data(), &count), nullptr) << c.what;
        EXPECT_EQ(count, 0) << c.what;
    }

    // Without memory: the list stored in the printer data.
    EXPECT_EQ(CreateFaxAddressInfoFromMem(printer_, 0, 0, nullptr, &count), nullptr) << "none stored";
    ASSERT_EQ(pd_SaveChunked(printer_, u"FaxSendListSize", u"FaxSendList", fax.data(), (DWORD)fax.size()), 1);
    EXPECT_EQ(GetU32(PrinterValue(u"FaxSendListSize"), 0), fax.size());
    EXPECT_EQ(PrinterValue(u"FaxSendList6").size(), fax.size() - 5 * 768);
    copy = CreateFaxAddressInfoFromMem(printer_, 0, 0, nullptr, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Bytes(copy, copy + fax.size()), fax);
    DeleteFaxAddressInfo(copy);
    ASSERT_EQ(pd_SaveChunked(printer_, u"FaxSendListSize", u"FaxSendList", badMagic.data(), (DWORD)fax.size()), 1);
    EXPECT_EQ(CreateFaxAddressInfoFromMem(printer_, 0, 0, nullptr, &count), nullptr) << "a stored blob is checked too";
    EXPECT_EQ(CreateFaxAddressInfoFromMem(nullptr, 0, 0, nullptr, &count), nullptr);
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocks) << "no block left behind";
}

// The printer-data save goes through the chunk store: a write that fails
// part of the way leaves the blob stored before readable, never a size
// value over chunks of two blobs.
TEST_F(NonDevTest, AFailedSaveLeavesTheStoredBlob) {
    ASSERT_EQ(Save(kPrinterData, Data(1), nullptr), 1);
    Bytes fax = FaxBlob(5);
    for (LONG skip : {0, 2, 5, 9}) {
        plat_InjectFailureAfter("SetPrinterDataW", skip, ERROR_NOT_ENOUGH_MEMORY, 1);
        EXPECT_EQ(Save(kPrinterData, Data(2), &fax), 0) << "write " << skip;
        plat_ClearFaults();
        Bytes out;
        ASSERT_EQ(Load(kPrinterData, &out, nullptr), 1) << "write " << skip;
        EXPECT_EQ(out, Data(1));
    }
    // The user's two values: a failed second write leaves a size that does
    // not match, which no load takes.
    ASSERT_EQ(Save(kUser, Data(1), nullptr), 1);
    plat_InjectFailureAfter("RegSetValueExW", 1, ERROR_ACCESS_DENIED, 1);
    EXPECT_EQ(Save(kUser, Data(2), &fax), 0);
    plat_ClearFaults();
    Bytes out, back;
    EXPECT_EQ(Load(kUser, &out, nullptr), 0);
    EXPECT_EQ(Load(kUser, &out, &back), 0);
}

TEST_F(NonDevTest, DefaultsAreTheNonDevicePartOfTheDefaultDevmode) {
    CdddHandle* cddd = cddd_Open(printer_);
    ASSERT_NE(cddd, nullptr);
    std::unique_ptr<TRVDEVMODE> dm(new TRVDEVMODE());
    ASSERT_EQ(cdm_SetDefaultDevmode(cddd, dm.get(), nullptr, u"DummyName"), 1);
    cddd_Close(cddd);
    Bytes out(NONDEV_DATA_BYTES, 0xAB);
    ASSERT_EQ(nonDev_SetDefaultData(printer_, out.data()), 1);
    EXPECT_EQ(out, Bytes(dm->nonDevData, dm->nonDevData + NONDEV_DATA_BYTES));

    HANDLE bare = InstallModel(u"");
    ASSERT_NE(bare, nullptr);
    out.assign(NONDEV_DATA_BYTES, 0xAB);
    EXPECT_EQ(nonDev_SetDefaultData(bare, out.data()), 0) << "a printer without a description";
    EXPECT_TRUE(Untouched(out));
    EXPECT_EQ(nonDev_SetDefaultData(nullptr, out.data()), 0);
}

// ---------------------------------------------------------------- the register
class TempRegisterTest : public mrltest::RootTest {
protected:
    static HWND Window(DWORD style, HWND parent, ULONG_PTR instance) {
        return CreateWindowExW(0, u"MrlTest", u"", style, 0, 0, 1, 1, parent, nullptr,
                               reinterpret_cast<HINSTANCE>(instance), nullptr);
    }
    struct Entry {
        std::u16string name, path;
        DWORD window = 0, instance = 0;
    };
    // The values of a register key, in their order; raw ones too.
    static std::vector<Entry> Entries(const char16_t* key = NONDEV_TEMP_REGISTER_KEY) {
        std::vector<Entry> all;
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return all;
        for (DWORD i = 0;; ++i) {
            WCHAR name[100];
            DWORD units = 100, type = 0, size = 1000;
            BYTE bytes[1000] = {};
            if (RegEnumValueW(k, i, name, &units, nullptr, &type, bytes, &size) != ERROR_SUCCESS) break;
            Entry e;
            e.name = name;
            if (size == NONDEV_TEMP_ENTRY_BYTES) {
                e.path = reinterpret_cast<const char16_t*>(bytes);
                memcpy(&e.window, bytes + NONDEV_TEMP_WINDOW_AT, 4);
                memcpy(&e.instance, bytes + NONDEV_TEMP_INSTANCE_AT, 4);
            }
            all.push_back(e);
        }
        RegCloseKey(k);
        return all;
    }
    static void PutValue(const char16_t* key, const char16_t* name, const Bytes& bytes, DWORD type = REG_BINARY) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(k, name, 0, type, bytes.data(), (DWORD)bytes.size()), ERROR_SUCCESS);
        RegCloseKey(k);
    }
    static Bytes EntryBytes(const char16_t* path, HWND window, DWORD instance) {
        Bytes b(NONDEV_TEMP_ENTRY_BYTES);
        PutText(b, 0, path);
        PutU32(b, NONDEV_TEMP_WINDOW_AT, (DWORD)(ULONG_PTR)window);
        PutU32(b, NONDEV_TEMP_INSTANCE_AT, instance);
        return b;
    }
};

TEST_F(TempRegisterTest, EntriesNameTheTopLevelWindowAndItsInstance) {
    // The instance is pointer-wide here: the register keeps its low 32 bits.
    HWND top = Window(WS_OVERLAPPED, nullptr, 0x7f0012345678);
    HWND child = Window(WS_CHILD, top, 0x7f00aaaa0000);
    HWND grandchild = Window(WS_CHILD, child, 0x7f00bbbb0000);
    ASSERT_TRUE(top && child && grandchild);
    WriteWinFile(u"C:\\WINDOWS\\Temp\\VQF1.tmp", "x");
    WriteWinFile(u"C:\\WINDOWS\\Temp\\VQF2.tmp", "x");
    ASSERT_EQ(RegFile_SetTmpFile(grandchild, u"C:\\WINDOWS\\Temp\\VQF1.tmp", 2), 1);
    std::vector<Entry> e = Entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].name, u"TlvnInfo_1");
    EXPECT_EQ(e[0].path, u"C:\\WINDOWS\\Temp\\VQF1.tmp");
    EXPECT_EQ(e[0].window, (DWORD)(ULONG_PTR)top);
    EXPECT_EQ(e[0].instance, 0x12345678u);

    // The same path (without case), window and instance: nothing new.
    ASSERT_EQ(RegFile_SetTmpFile(child, u"c:\\windows\\TEMP\\vqf1.tmp", 2), 1);
    EXPECT_EQ(Entries().size(), 1u);
    // Another window or another file: an entry of its own, the next number.
    HWND other = Window(WS_OVERLAPPED, nullptr, 0x5000);
    ASSERT_EQ(RegFile_SetTmpFile(other, u"C:\\WINDOWS\\Temp\\VQF1.tmp", 2), 1);
    ASSERT_EQ(RegFile_SetTmpFile(top, u"C:\\WINDOWS\\Temp\\VQF2.tmp", 2), 1);
    e = Entries();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[1].name, u"TlvnInfo_2");
    EXPECT_EQ(e[1].window, (DWORD)(ULONG_PTR)other);
    EXPECT_EQ(e[2].name, u"TlvnInfo_3");

    // Paths that do not fit the field, or none, are not entered.
    std::u16string longPath = u"C:\\" + std::u16string(258, u'a');
    EXPECT_EQ(longPath.size(), 261u);
    EXPECT_EQ(RegFile_SetTmpFile(top, (longPath + u"b").c_str(), 2), 0);
    EXPECT_EQ(RegFile_SetTmpFile(top, u"", 2), 0);
    EXPECT_EQ(RegFile_SetTmpFile(top, nullptr, 2), 0);
    EXPECT_EQ(Entries().size(), 3u);
    WriteWinFile(longPath.c_str(), "x");
    EXPECT_EQ(RegFile_SetTmpFile(top, longPath.c_str(), 2), 1) << "261 characters fit";
    EXPECT_EQ(nonDev_IsDriverTempFile(longPath.c_str()), 1);
}

TEST_F(TempRegisterTest, CleaningRemovesEntriesWhoseWindowOrFileIsGone) {
    HWND live = Window(WS_OVERLAPPED, nullptr, 0x1000);
    HWND doomed = Window(WS_OVERLAPPED, nullptr, 0x2000);
    HWND reused = Window(WS_OVERLAPPED, nullptr, 0x3000);
    const char16_t* files[] = {u"C:\\WINDOWS\\Temp\\A.tmp", u"C:\\WINDOWS\\Temp\\B.tmp", u"C:\\WINDOWS\\Temp\\C.tmp",
                               u"C:\\WINDOWS\\Temp\\D.tmp", u"C:\\WINDOWS\\Temp\\E.tmp"};
    for (const char16_t* f : files) WriteWinFile(f, "x");
    ASSERT_EQ(RegFile_SetTmpFile(live, files[0], 0), 1);   // TlvnInfo_1: stays
    ASSERT_EQ(RegFile_SetTmpFile(doomed, files[1], 0), 1); // TlvnInfo_2: its window goes
    ASSERT_EQ(RegFile_SetTmpFile(live, files[2], 0), 1);   // TlvnInfo_3: its file goes
    // TlvnInfo_4: a window that lives, but with another instance than recorded.
    PutValue(NONDEV_TEMP_REGISTER_KEY, u"TlvnInfo_4", EntryBytes(files[3], reused, 0x9999));
    // Values of other names and shapes are left alone, also when their path
    // names a file whose window is gone.
    PutValue(NONDEV_TEMP_REGISTER_KEY, u"Other_1", EntryBytes(files[4], nullptr, 0));
    Bytes shortEntry = EntryBytes(files[4], nullptr, 0);
    shortEntry.pop_back();
    PutValue(NONDEV_TEMP_REGISTER_KEY, u"TlvnInfo_9", shortEntry);
    PutValue(NONDEV_TEMP_REGISTER_KEY, u"TlvnInfo_8", EntryBytes(files[4], nullptr, 0), REG_SZ);
    Bytes unterminated(NONDEV_TEMP_ENTRY_BYTES, 'a');
    PutValue(NONDEV_TEMP_REGISTER_KEY, u"TlvnInfo_7", unterminated);
    // The older register is cleaned too.
    PutValue(NONDEV_OLD_TEMP_REGISTER_KEY, u"TlvnInfo_1", EntryBytes(files[4], nullptr, 0));

    ASSERT_TRUE(DestroyWindow(doomed));
    ASSERT_TRUE(DeleteFileW(files[2]));
    RegFile_DeleteTmpFile();

    std::vector<std::u16string> names;
    for (const Entry& e : Entries()) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"TlvnInfo_1", u"Other_1", u"TlvnInfo_9", u"TlvnInfo_8",
                                                  u"TlvnInfo_7"}));
    EXPECT_TRUE(WinFileExists(files[0]));
    EXPECT_FALSE(WinFileExists(files[1])) << "the file of a gone window is deleted";
    EXPECT_FALSE(WinFileExists(files[3])) << "another instance is another window";
    EXPECT_FALSE(WinFileExists(files[4])) << "the older register's entry went with its file";
    EXPECT_TRUE(Entries(NONDEV_OLD_TEMP_REGISTER_KEY).empty());
    EXPECT_EQ(nonDev_IsDriverTempFile(files[1]), 0);
    EXPECT_EQ(nonDev_IsDriverTempFile(files[0]), 1);

    // The lowest free number is taken again.
    WriteWinFile(files[1], "x");
    ASSERT_EQ(RegFile_SetTmpFile(live, files[1], 0), 1);
    bool found = false;
    for (const Entry& e : Entries())
        if (e.name == u"TlvnInfo_2") found = e.path == files[1];
    EXPECT_TRUE(found);

    // Setting cleans first: an entry whose window went is gone before the
    // new one is made.
    HWND brief = Window(WS_OVERLAPPED, nullptr, 0x4000);
    WriteWinFile(files[3], "x");
    ASSERT_EQ(RegFile_SetTmpFile(brief, files[3], 0), 1);
    ASSERT_TRUE(DestroyWindow(brief));
    ASSERT_EQ(RegFile_SetTmpFile(live, files[2], 0), 1);
    EXPECT_FALSE(WinFileExists(files[3]));
    EXPECT_EQ(nonDev_IsDriverTempFile(files[3]), 0);
}

} // namespace
