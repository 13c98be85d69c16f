// What the item model's tests share: printers of the sample models and of
// the item model's fixture with the settings access bound, items read and
// written by id, application DEVMODEs of exactly the size they declare (a
// read past one is a sanitizer error), and the defaults of a sample model
// built in a child process: the samples' paper default follows the user's
// country, which the driver decides once per process, and the tests of that
// rule need this process's decision still open.
#pragma once

#include "cddd_testbed.h"
#include "cdm_defaults.h"
#include "dma_catalog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace cdmtest {

using cdddtest::Fixture;
using cdddtest::Text;

// An application's DEVMODE in a buffer of exactly the bytes it declares.
class AppDevmode {
public:
    // `bytes` of zeroes with dmSize and dmDriverExtra as given (0 bytes:
    // dmSize + dmDriverExtra); the header fields are written only as far as
    // the buffer reaches.
    AppDevmode(WORD dmSize, WORD driverExtra, size_t bytes = 0)
        : bytes_(bytes ? bytes : (size_t)dmSize + driverExtra) {
        buf_ = static_cast<BYTE*>(calloc(1, bytes_));
        PutWord(offsetof(DEVMODEW, dmSize), dmSize);
        PutWord(offsetof(DEVMODEW, dmDriverExtra), driverExtra);
    }
    // The first `bytes` of a driver DEVMODE, with its own dmSize and dmDriverExtra.
    AppDevmode(const TRVDEVMODE& from, size_t bytes) : bytes_(bytes) {
        buf_ = static_cast<BYTE*>(calloc(1, bytes_));
        memcpy(buf_, &from, bytes < sizeof from ? bytes : sizeof from);
    }
    ~AppDevmode() { free(buf_); }
    AppDevmode(const AppDevmode&) = delete;
    AppDevmode& operator=(const AppDevmode&) = delete;

    DEVMODEW* get() { return reinterpret_cast<DEVMODEW*>(buf_); }
    TRVDEVMODE* record() { return reinterpret_cast<TRVDEVMODE*>(buf_); }
    BYTE* bytes() { return buf_; }
    size_t size() const { return bytes_; }
    void PutWord(size_t at, WORD v) {
        if (at + 2 <= bytes_) memcpy(buf_ + at, &v, 2);
    }
    void PutDword(size_t at, DWORD v) {
        if (at + 4 <= bytes_) memcpy(buf_ + at, &v, 4);
    }

private:
    size_t bytes_;
    BYTE* buf_;
};

// An item's value as ddm_GetValue hands it out (a string's pointer) and its
// type; 0 with a test failure when it cannot be read.
inline DWORD_PTR Get(WORD id, TRVDEVMODE* dm, PrinterData* pd, WORD* typeOut = nullptr) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR value = 0;
    WORD r = ddm_GetValue(id, dm, pd, &type, &size, &value);
    EXPECT_EQ(r, DMA_OK) << id << ": " << dma_ResultName(r);
    if (typeOut) *typeOut = type;
    return value;
}
// A number item sign-extended by its presented type.
inline LONG Number(WORD id, TRVDEVMODE* dm, PrinterData* pd) {
    WORD type = 0;
    DWORD_PTR value = Get(id, dm, pd, &type);
    return type == DDMTYPE_SHORT ? (LONG)(SHORT)value : (LONG)(DWORD)value;
}
inline std::string String(WORD id, TRVDEVMODE* dm, PrinterData* pd) {
    return Text(reinterpret_cast<LPCWSTR>(Get(id, dm, pd)));
}
// Writes a plain value under the item's stored type.
inline void Put(WORD id, DWORD value, TRVDEVMODE* dm, PrinterData* pd) {
    const DMA_ITEM* item = nullptr;
    ASSERT_EQ(dma_LookupItem(id, nullptr, &item), DMA_OK) << id;
    DWORD size = 0;
    ASSERT_TRUE(dma_GetDataSize(id, item->wType, &size)) << id;
    DWORD_PTR v = value;
    WORD r = ddm_SetValue(id, dm, pd, item->wType, size, &v);
    ASSERT_EQ(r, DMA_OK) << id << ": " << dma_ResultName(r);
}
inline void PutText(WORD id, const char16_t* text, TRVDEVMODE* dm, PrinterData* pd) {
    DWORD size = (DWORD)(std::char_traits<char16_t>::length(text) + 1) * 2;
    WORD r = ddm_SetValue(id, dm, pd, DDMTYPE_STRING, size, &text);
    ASSERT_EQ(r, DMA_OK) << id << ": " << dma_ResultName(r);
}

// Garbage DEVMODEs of random declared sizes, each in a buffer of exactly
// what it declares (at least the header that says so), its other bytes
// random; `each` sees every one.
template <class Each> void ForEachGarbageDevmode(unsigned seed, int count, Each each) {
    std::mt19937 random(seed);
    for (int i = 0; i < count; ++i) {
        WORD dmSize = (WORD)(random() % 2000), extra = (WORD)(random() % 3000);
        AppDevmode d(dmSize, extra, dmSize + extra < 72u ? 72u : (size_t)dmSize + extra);
        for (size_t b = 0; b < d.size(); ++b)
            if (b < offsetof(DEVMODEW, dmSize) || b >= offsetof(DEVMODEW, dmFields)) d.bytes()[b] = (BYTE)random();
        each(d, dmSize, extra);
    }
}

class CdmTest : public cdddtest::PrinterModelTest {
protected:
    void SetUp() override {
        PrinterModelTest::SetUp();
        StartDriver(true);
        dm_.reset(new TRVDEVMODE());
        pd_.reset(new PrinterData());
    }

    CdddHandle* OpenFixtureModel() { return OpenModel(u"CDMMODEL.DDD", {Fixture("CDMMODEL.DDD")}); }

    // cdm_SetDefaultDevmode run in a child process with the user in
    // `country`; its answer, and the records it filled copied back here.
    int DefaultsInChild(CdddHandle* h, TRVDEVMODE* dm, PrinterData* pd, LPCWSTR deviceName,
                        const char16_t* country = u"49") {
        std::string file = Root() + "/cdm-defaults.bin";
        GTEST_FLAG_SET(death_test_style, "fast");
        EXPECT_EXIT(
            {
                plat_SetLocaleInfo(LOCALE_ICOUNTRY, country);
                int answer = cdm_SetDefaultDevmode(h, dm, pd, deviceName);
                FILE* f = fopen(file.c_str(), "wb");
                bool written = f && fwrite(&answer, sizeof answer, 1, f) == 1 &&
                               (!dm || fwrite(dm, sizeof *dm, 1, f) == 1) &&
                               (!pd || fwrite(pd, sizeof *pd, 1, f) == 1);
                if (f) fclose(f);
                exit(written ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
        int answer = -99;
        FILE* f = fopen(file.c_str(), "rb");
        bool read = f && fread(&answer, sizeof answer, 1, f) == 1 && (!dm || fread(dm, sizeof *dm, 1, f) == 1) &&
                    (!pd || fread(pd, sizeof *pd, 1, f) == 1);
        if (f) fclose(f);
        EXPECT_TRUE(read) << "the child's records";
        return answer;
    }

    std::unique_ptr<TRVDEVMODE> dm_;
    std::unique_ptr<PrinterData> pd_;
};

} // namespace cdmtest
