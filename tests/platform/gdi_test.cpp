// The application's side of printing: device contexts of printers, escapes,
// the document events of the user-interface library and the rendering
// library's entries, pinned as call sequences.
#include "mrltest.h"

#include <string>
#include <vector>

using namespace mrltest;

namespace {

#define EXPECT_ERROR(expected)                                                                          \
    EXPECT_EQ(GetLastError(), (DWORD)(expected))                                                        \
        << "expected " << plat_ErrorName(expected) << ", got " << plat_ErrorName(GetLastError())

using GdiTest = RootTest;

// ---------------------------------------------------------------- escape device contexts

struct EscapeCall {
    int code, cbIn, cbOut;
    std::string in;
};

int RecordEscape(void* context, int code, int cbIn, const void* in, int cbOut, void* out) {
    auto* calls = static_cast<std::vector<EscapeCall>*>(context);
    calls->push_back({code, cbIn, cbOut, std::string(static_cast<const char*>(in), (size_t)cbIn)});
    if (cbOut >= 4) memcpy(out, "ANSW", 4);
    return code == 0x5002 ? -3 : 1;
}

TEST_F(GdiTest, AnEscapeContextHandsEscapesToItsCallback) {
    std::vector<EscapeCall> calls;
    HDC hdc = plat_GdiCreateEscapeDC(RecordEscape, &calls);
    ASSERT_NE(hdc, nullptr) << plat_ErrorName(GetLastError());
    char out[4] = {};
    EXPECT_EQ(ExtEscape(hdc, 0x5020, 4, "\1\0\0\0", 0, nullptr), 1);
    EXPECT_EQ(ExtEscape(hdc, 0x5002, 0, nullptr, sizeof out, out), -3) << "the callback's answer as it is";
    EXPECT_EQ(std::string(out, 4), "ANSW");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].code, 0x5020);
    EXPECT_EQ(calls[0].in, std::string("\1\0\0\0", 4));
    EXPECT_EQ(calls[1].cbOut, 4);
    EXPECT_EQ(plat_GdiGetEventLog(hdc, nullptr, 0), 0u) << "an escape context sends no events";

    // Sizes that do not match their buffers never reach the callback.
    SetLastError(kPoison);
    EXPECT_LT(ExtEscape(hdc, 1, -1, nullptr, 0, nullptr), 0);
    EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    EXPECT_LT(ExtEscape(hdc, 1, 4, nullptr, 0, nullptr), 0);
    EXPECT_LT(ExtEscape(hdc, 1, 0, nullptr, 4, nullptr), 0);
    EXPECT_EQ(calls.size(), 2u);

    EXPECT_TRUE(DeleteDC(hdc));
    SetLastError(kPoison);
    EXPECT_LT(ExtEscape(hdc, 0x5020, 0, nullptr, 0, nullptr), 0) << "a deleted context stays invalid";
    EXPECT_ERROR(ERROR_INVALID_HANDLE);
    SetLastError(kPoison);
    EXPECT_FALSE(DeleteDC(hdc));
    EXPECT_ERROR(ERROR_INVALID_HANDLE);
    EXPECT_EQ(plat_GdiCreateEscapeDC(nullptr, nullptr), nullptr) << "no callback, no context";
}

} // namespace
