// Windows as bare records: the process-wide table of window handles with
// each window's parent or owner, instance and styles, enough for code that
// follows a window up to its top-level window and asks whether a window it
// recorded still lives, and the foreground window with the enabled state
// that a modal prompt takes from its owner and gives back. No window
// classes, messages, painting or threads' ownership yet: the class name is
// not looked up and nothing is sent.
#include "internal/plat.h"

#include "win32.h"

#include <map>
#include <mutex>
#include <vector>

namespace {

const HWND kDesktop = reinterpret_cast<HWND>(0x10000);

struct Window {
    HWND parent = nullptr; // the parent of a WS_CHILD window
    HWND owner = nullptr;  // the owner of any other window (a top-level window)
    HINSTANCE instance = nullptr;
    DWORD style = 0, exStyle = 0;
};

struct Windows {
    std::mutex lock;
    std::map<HWND, Window> live;
    HWND foreground = nullptr; // NULL: none, or it was destroyed
    // The next handle value: multiples of 4 that fit in 32 bits, from 0x10010,
    // never handed out twice while the process lives.
    DWORD next = 0x10010;
};

Windows& W() {
    static Windows* windows = new Windows; // outlives every static destructor
    return *windows;
}

HWND TopLevelOf(const Windows& w, HWND hwnd) {
    for (auto it = w.live.find(hwnd); it != w.live.end() && (it->second.style & WS_CHILD);
         it = w.live.find(it->second.parent))
        hwnd = it->second.parent;
    return hwnd;
}

// The live window of a handle; NULL with ERROR_INVALID_WINDOW_HANDLE for
// any other handle.
Window* Live(Windows& w, HWND hwnd) {
    auto it = w.live.find(hwnd);
    if (it != w.live.end()) return &it->second;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

} // namespace

namespace plat {
void ResetWindows() {
    Windows& w = W();
    std::lock_guard<std::mutex> g(w.lock);
    w.live.clear();
    w.foreground = nullptr;
}
} // namespace plat

WINBASEAPI HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR, LPCWSTR, DWORD dwStyle, int, int, int, int,
                                       HWND hWndParent, HMENU, HINSTANCE hInstance, LPVOID) {
    PLAT_FAULT_POINT(nullptr);
    Windows& w = W();
    std::lock_guard<std::mutex> g(w.lock);
    if ((dwStyle & WS_CHILD) && !hWndParent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    if (hWndParent && !w.live.count(hWndParent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (w.next > 0xFFFFFFF0u) { // the handle values are used up
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Window rec;
    if (dwStyle & WS_CHILD)
        rec.parent = hWndParent;
    else if (hWndParent)
        rec.owner = TopLevelOf(w, hWndParent);
    rec.instance = hInstance;
    rec.style = dwStyle;
    rec.exStyle = dwExStyle;
    HWND hwnd = reinterpret_cast<HWND>((ULONG_PTR)w.next);
    w.next += 4;
    w.live[hwnd] = rec;
    return hwnd;
}

WINBASEAPI BOOL WINAPI DestroyWindow(HWND hWnd) {
    PLAT_FAULT_POINT(FALSE);
    Windows& w = W();
    std::lock_guard<std::mutex> g(w.lock);
    if (!Live(w, hWnd)) return FALSE;
    // The window, then every window whose parent or owner is gone.
    std::vector<HWND> doomed{hWnd};
    while (!doomed.empty()) {
        HWND h = doomed.back();
        doomed.pop_back();
        if (!w.live.erase(h)) continue;
        if (w.foreground == h) w.foreground = nullptr;
        for (const auto& [other, rec] : w.live)
            if (rec.parent == h || rec.owner == h) doomed.push_back(other);
    }
    return TRUE;
}

// The desktop is always there, below every window handle.
WINBASEAPI HWND WINAPI GetDesktopWindow(void) { return kDesktop; }

WINBASEAPI BOOL WINAPI IsWindow(HWND hWnd) {
    PLAT_FAULT_POINT(FALSE);
    if (hWnd == kDesktop) return TRUE;
    Windows& w = W();
    std::lock_guard<std::mutex> g(w.lock);
    return hWnd && w.live.count(hWnd) ? TRUE : FALSE;
}

WINBASEAPI HWND WINAPI GetParent(HWND hWnd) {
    PLAT_FAULT_POINT(nullptr);
    Windows& w = W();
    std::lock_guard<std::mutex> g(w.lock);
    const Window* win = Live(w, hWnd);
    if (!win) return nullptr;
    if (win->style & WS_CHILD) return win->parent;
    if (win->style & WS_POPUP) return win->owner;
    return nullptr;
}

WINBASEAPI LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex) {
    PLAT_FAULT_POINT(0);
    Windows& w = W();
    std::lock_guard<std::mutex> g(w.lock);
    const Window* win = Live(w, hWnd);
    if (!win) return 0;
    switch (nIndex) {
    case GWLP_HINSTANCE: return (LONG_PTR)win->instance;
    case GWL_STYLE: return (LONG_PTR)(LONG)win->style;
    case GWL_EXSTYLE: return (LONG_PTR)(LONG)win->exStyle;
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
    }
}

WINBASEAPI HWND WINAPI GetForegroundWindow(void) {
    Windows& w = W();
    std::lock_guard<std::mutex> g(w.lock);
    return w.foreground;
}

WINBASEAPI BOOL WINAPI SetForegroundWindow(HWND hWnd) {
    PLAT_FAULT_POINT(FALSE);
    Windows& w = W();
    std::lock_guard<std::mutex> g(w.lock);
    if (!Live(w, hWnd)) return FALSE;
    w.foreground = TopLevelOf(w, hWnd);
    return TRUE;
}

WINBASEAPI BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
    Windows& w = W();
    std::lock_guard<std::mutex> g(w.lock);
    Window* win = Live(w, hWnd);
    if (!win) return FALSE;
    BOOL wasDisabled = (win->style & WS_DISABLED) ? TRUE : FALSE;
    if (bEnable)
        win->style &= ~(DWORD)WS_DISABLED;
    else
        win->style |= (DWORD)WS_DISABLED;
    return wasDisabled;
}

WINBASEAPI BOOL WINAPI IsWindowEnabled(HWND hWnd) {
    Windows& w = W();
    std::lock_guard<std::mutex> g(w.lock);
    const Window* win = Live(w, hWnd);
    return win && !(win->style & WS_DISABLED) ? TRUE : FALSE;
}
