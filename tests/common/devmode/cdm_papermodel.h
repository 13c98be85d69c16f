// What the tests of the settings kept in step and of the papers share: a
// printer of the paper fixture (CDMPAPER.DDD) with the model's defaults, and
// application DEVMODEs of a public part with the values given.
#pragma once

#include "cdm_testbed.h"

#include <utility>
#include <vector>

namespace cdmtest {

// Items and their values, in the order written or checked.
using Items = std::vector<std::pair<WORD, LONG>>;

inline void PutAll(const Items& items, TRVDEVMODE* dm) {
    for (auto& i : items) Put(i.first, (DWORD)i.second, dm, nullptr);
}
inline void ExpectAll(const Items& items, TRVDEVMODE* dm, const std::string& what) {
    for (auto& i : items) EXPECT_EQ(Number(i.first, dm, nullptr), i.second) << what << ": item " << i.first;
}

// A foreign application's DEVMODE of `dmSize` public bytes and `extra`
// after, with dmFields and the public items as given (items the buffer
// holds only).
inline AppDevmode* Foreign(DWORD fields, const Items& values, WORD dmSize = 220, WORD extra = 0) {
    auto* d = new AppDevmode(dmSize, extra);
    d->PutWord(offsetof(DEVMODEW, dmSpecVersion), 0x0401);
    PutAll(values, d->record());
    d->PutDword(offsetof(DEVMODEW, dmFields), fields);
    return d;
}

class PaperModelTest : public CdmTest {
public: // the case tables' makers use the defaults
    void SetUp() override {
        CdmTest::SetUp();
        model_ = OpenPrinter(ModelPrinter(u"CDMPAPER.DDD", {Fixture("CDMPAPER.DDD")}), &printer_);
        ASSERT_NE(model_, nullptr);
        // The model has no Letter rule: its defaults do not depend on the user's country.
        ASSERT_EQ(cdm_SetDefaultDevmode(model_, &defaults_, pd_.get(), u"MRL"), 1);
    }

    CdddHandle* model_ = nullptr;
    HANDLE printer_ = nullptr;
    TRVDEVMODE defaults_ = {};
};

} // namespace cdmtest
