// Message boxes without a display: scripted answers, the buttons of each box
// type, boxes that cannot be shown, and what a box asked.
#include "mrltest.h"

using namespace mrltest;

namespace {

// Queues button answers with plat_ScriptMessageBox, calls MessageBoxW and checks the result, the
// last error and how many boxes counted as shown. The answers, the count and the record of the
// last box are shared state that plat_ResetState clears.
class MessageBoxTest : public RootTest {};

TEST_F(MessageBoxTest, AnswersComeFromTheScriptInOrder) {
    // The order matters: the two refused answers are followed by the case with nothing scripted,
    // which gets ERROR_NOT_SUPPORTED only if a refused answer is used up. The unknown type comes
    // last because its answer stays queued.
    struct Case {
        const char* what;
        UINT type;
        int scripted; // 0: nothing scripted
        int result;
        DWORD error; // when result is 0
    } cases[] = {
        {"OK box", MB_OK, IDOK, IDOK, 0},
        {"OK and Cancel: OK", MB_OKCANCEL | MB_ICONINFORMATION, IDOK, IDOK, 0},
        {"OK and Cancel: Cancel", MB_OKCANCEL, IDCANCEL, IDCANCEL, 0},
        {"yes, no, cancel: no", MB_YESNOCANCEL | MB_ICONQUESTION, IDNO, IDNO, 0},
        {"retry and cancel: retry", MB_RETRYCANCEL, IDRETRY, IDRETRY, 0},
        {"abort, retry, ignore: ignore", MB_ABORTRETRYIGNORE, IDIGNORE, IDIGNORE, 0},
        {"an answer that is no button of the box", MB_YESNO, IDOK, 0, ERROR_INVALID_PARAMETER},
        {"Cancel on an OK box", MB_OK, IDCANCEL, 0, ERROR_INVALID_PARAMETER},
        {"nothing scripted: no box", MB_OKCANCEL, 0, 0, ERROR_NOT_SUPPORTED},
        {"an unknown box type", 0x0000000A, IDOK, 0, ERROR_INVALID_PARAMETER},
    };
    DWORD shown = 0;
    for (const Case& c : cases) {
        if (c.scripted) plat_ScriptMessageBox(c.scripted);
        SetLastError(kPoison);
        EXPECT_EQ(MessageBoxW(nullptr, u"Text", u"Caption", c.type), c.result) << c.what;
        // A refused box returns 0 and must not raise the count, so shown moves only with a real
        // answer.
        if (c.result) {
            ++shown;
        } else {
            EXPECT_EQ(GetLastError(), c.error) << c.what;
        }
        EXPECT_EQ(plat_GetMessageBoxCount(), shown) << c.what;
    }
    // The unknown type left its answer unused; a reset forgets it.
    plat_ResetState();
    EXPECT_EQ(plat_GetMessageBoxCount(), 0u);
    EXPECT_FALSE(plat_GetLastMessageBox(nullptr, 0, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(MessageBoxW(nullptr, u"Text", u"Caption", MB_OK), 0) << "the script was emptied";

    plat_InjectFailure("MessageBoxW", ERROR_NOT_ENOUGH_MEMORY, 1);
    // An answer is ready, so the 0 below is due to the injected failure and not to an empty
    // script.
    plat_ScriptMessageBox(IDOK);
    EXPECT_EQ(MessageBoxW(nullptr, u"Text", nullptr, MB_OK), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
}

TEST_F(MessageBoxTest, TheLastBoxIsRecorded) {
    HWND owner = GetActiveWindow();
    EXPECT_EQ(owner, nullptr) << "no windows: no active window";
    // Both answers are queued before the first box opens, and each box takes the older one.
    plat_ScriptMessageBox(IDOK);
    plat_ScriptMessageBox(IDCANCEL);
    EXPECT_EQ(MessageBoxW(owner, u"First", u"One", MB_OK), IDOK);
    EXPECT_EQ(MessageBoxW(owner, u"A longer second text", nullptr, MB_OKCANCEL | MB_SETFOREGROUND), IDCANCEL);
    WCHAR text[8], caption[16];
    UINT type = 0;
    // Starts as a non-null value, so the null found later must have been written by the call.
    HWND from = (HWND)&type;
    ASSERT_TRUE(plat_GetLastMessageBox(text, 8, caption, 16, &type, &from));
    // Eight units hold seven characters and the NUL.
    EXPECT_EQ(Utf8(text), "A longe") << "cut to the buffer";
    EXPECT_EQ(Utf8(caption), "Error") << "a box without caption is captioned as Windows does";
    EXPECT_EQ(type, (UINT)(MB_OKCANCEL | MB_SETFOREGROUND));
    EXPECT_EQ(from, nullptr);
}

} // namespace
