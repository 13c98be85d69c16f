// Message boxes without a display: each box takes the next scripted answer
// and is recorded, so that tests can answer a question and check what it
// asked.
#include "internal/plat.h"

#include "win32.h"

#include <deque>
#include <mutex>
#include <string>

namespace {

// Tests queue answers with plat_ScriptMessageBox, and each MessageBoxW call takes the oldest one,
// checks it against the box's buttons and records the box. The count and the last box can then be
// read back. All of it sits in one process-wide state under a mutex, which ResetMessageBoxes
// clears between uses.
struct Box {
    std::u16string text, caption;
    UINT type = 0;
    HWND owner = nullptr;
};

// The lock guards the other members; last is meaningful only while shown is not 0.
struct Boxes {
    std::mutex lock;
    std::deque<int> script;
    DWORD shown = 0;
    Box last;
};

Boxes& B() {
    static Boxes* boxes = new Boxes; // outlives every static destructor
    return *boxes;
}

// Only the low four bits choose the buttons, so MB_YESNO with an icon flag, 0x24, is still matched
// as 4.
bool IsButtonOf(UINT type, int answer) {
    switch (type & MB_TYPEMASK) {
    case MB_OK: return answer == IDOK;
    case MB_OKCANCEL: return answer == IDOK || answer == IDCANCEL;
    case MB_ABORTRETRYIGNORE: return answer == IDABORT || answer == IDRETRY || answer == IDIGNORE;
    case MB_YESNOCANCEL: return answer == IDYES || answer == IDNO || answer == IDCANCEL;
    case MB_YESNO: return answer == IDYES || answer == IDNO;
    case MB_RETRYCANCEL: return answer == IDRETRY || answer == IDCANCEL;
    default: return false;
    }
}

void CopyCut(const std::u16string& s, LPWSTR out, DWORD cch) {
    // lstrcpynW cuts to fit and terminates: "Hello" with cch 4 gives "Hel".
    if (out && cch) lstrcpynW(out, s.c_str(), (int)cch);
}

} // namespace

namespace plat {
void ResetMessageBoxes() {
    Boxes& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    b.script.clear();
    b.shown = 0;
    b.last = Box{};
}
} // namespace plat

WINBASEAPI int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    PLAT_FAULT_POINT(0);
    if ((uType & MB_TYPEMASK) > MB_RETRYCANCEL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Boxes& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    // With no answer queued the call fails at once instead of waiting.
    if (b.script.empty()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    int answer = b.script.front();
    // The answer is used up even if it does not fit the buttons; such a call is neither counted
    // nor recorded.
    b.script.pop_front();
    if (!IsButtonOf(uType, answer)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    ++b.shown;
    b.last = Box{lpText ? lpText : u"", lpCaption ? lpCaption : u"Error", uType, hWnd}; // Windows' default caption
    return answer;
}

WINBASEAPI HWND WINAPI GetActiveWindow(void) {
    PLAT_FAULT_POINT(nullptr);
    return nullptr;
}

WINBASEAPI void plat_ScriptMessageBox(int answer) {
    Boxes& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    b.script.push_back(answer);
}

WINBASEAPI DWORD plat_GetMessageBoxCount(void) {
    Boxes& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    return b.shown;
}

// Each output is optional, and FALSE leaves them all untouched.
WINBASEAPI BOOL plat_GetLastMessageBox(LPWSTR text, DWORD cchText, LPWSTR caption, DWORD cchCaption, UINT* type,
                                       HWND* owner) {
    Boxes& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    if (b.shown == 0) return FALSE;
    CopyCut(b.last.text, text, cchText);
    CopyCut(b.last.caption, caption, cchCaption);
    if (type) *type = b.last.type;
    if (owner) *owner = b.last.owner;
    return TRUE;
}
