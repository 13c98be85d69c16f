// Windows as bare records: parents and owners as GetParent reports them,
// instances, destruction of children and owned windows, handles that stay
// invalid, a reset that destroys every window, the foreground window and
// the enabled state.
#include "mrltest.h"

using namespace mrltest;

namespace {

class WindowTest : public RootTest {
protected:
    static HWND Make(DWORD style, HWND parent, HINSTANCE instance = nullptr) {
        return CreateWindowExW(0, u"MrlTest", u"", style, 0, 0, 10, 10, parent, nullptr, instance, nullptr);
    }
};

TEST_F(WindowTest, ParentsOwnersAndInstances) {
    HINSTANCE instance = reinterpret_cast<HINSTANCE>((ULONG_PTR)0x12340000);
    HWND top = Make(WS_OVERLAPPED, nullptr, instance);
    ASSERT_NE(top, nullptr);
    HWND child = Make(WS_CHILD, top);
    HWND grandchild = Make(WS_CHILD, child);
    // An owner given as a child window is its top-level window.
    HWND popup = Make(WS_POPUP, grandchild);
    HWND owned = Make(WS_OVERLAPPED, top);
    ASSERT_TRUE(child && grandchild && popup && owned);
    EXPECT_EQ((ULONG_PTR)top >> 32, 0u) << "handles fit in 32 bits";

    EXPECT_EQ(GetParent(top), nullptr);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_EQ(GetParent(grandchild), child);
    EXPECT_EQ(GetParent(popup), top) << "a popup's owner";
    // An owned overlapped window has no parent to report.
    EXPECT_EQ(GetParent(owned), nullptr);
    EXPECT_EQ(GetWindowLongPtrW(top, GWLP_HINSTANCE), (LONG_PTR)instance);
    EXPECT_EQ(GetWindowLongPtrW(child, GWL_STYLE), (LONG_PTR)(LONG)WS_CHILD);
    SetLastError(kPoison);
    EXPECT_EQ(GetWindowLongPtrW(top, 12345), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_INDEX);

    // Destroying the top-level window takes its children and owned windows.
    ASSERT_TRUE(DestroyWindow(top));
    for (HWND h : {top, child, grandchild, popup, owned}) EXPECT_FALSE(IsWindow(h));
    SetLastError(kPoison);
    EXPECT_EQ(GetParent(child), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
    SetLastError(kPoison);
    EXPECT_FALSE(DestroyWindow(top));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
    // A handle is not handed out again.
    HWND next = Make(WS_OVERLAPPED, nullptr);
    for (HWND h : {top, child, grandchild, popup, owned}) EXPECT_NE(next, h);
}

TEST_F(WindowTest, RefusedWindowsAndReset) {
    SetLastError(kPoison);
    EXPECT_EQ(Make(WS_CHILD, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_TLW_WITH_WSCHILD);
    HWND gone = Make(WS_OVERLAPPED, nullptr);
    ASSERT_TRUE(DestroyWindow(gone));
    SetLastError(kPoison);
    EXPECT_EQ(Make(WS_CHILD, gone), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(IsWindow(nullptr));

    HWND live = Make(WS_OVERLAPPED, nullptr);
    ASSERT_TRUE(IsWindow(live));
    plat_ResetState();
    EXPECT_FALSE(IsWindow(live)) << "a reset destroys every window";
}

// A prompt disables its owner and gives it back: EnableWindow answers the
// state before the call, so that a caller can restore it.
TEST_F(WindowTest, ForegroundAndEnabledState) {
    EXPECT_EQ(GetForegroundWindow(), nullptr) << "none before any";
    HWND top = Make(WS_OVERLAPPED, nullptr);
    HWND child = Make(WS_CHILD, top);
    HWND disabled = Make(WS_OVERLAPPED | WS_DISABLED, nullptr);
    ASSERT_TRUE(top && child && disabled);
    ASSERT_TRUE(SetForegroundWindow(child));
    EXPECT_EQ(GetForegroundWindow(), top) << "a child stands for its top-level window";

    EXPECT_TRUE(IsWindowEnabled(top));
    EXPECT_FALSE(IsWindowEnabled(disabled)) << "WS_DISABLED at creation";
    struct Step {
        HWND window;
        BOOL enable;
        BOOL answer; // disabled before the call
        BOOL enabledAfter;
    };
    const Step steps[] = {
        {top, FALSE, FALSE, FALSE}, {top, FALSE, TRUE, FALSE}, {top, TRUE, TRUE, TRUE},
        {top, TRUE, FALSE, TRUE},   {disabled, TRUE, TRUE, TRUE},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(EnableWindow(s.window, s.enable), s.answer);
        EXPECT_EQ(IsWindowEnabled(s.window), s.enabledAfter);
    }
    EXPECT_FALSE(GetWindowLongPtrW(top, GWL_STYLE) & WS_DISABLED);

    ASSERT_TRUE(DestroyWindow(top));
    EXPECT_EQ(GetForegroundWindow(), nullptr) << "the foreground window was destroyed";
    for (HWND gone : {top, (HWND)nullptr}) {
        SetLastError(kPoison);
        EXPECT_FALSE(EnableWindow(gone, FALSE));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
        SetLastError(kPoison);
        EXPECT_FALSE(IsWindowEnabled(gone));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
        SetLastError(kPoison);
        EXPECT_FALSE(SetForegroundWindow(gone));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
    }
    ASSERT_TRUE(SetForegroundWindow(disabled));
    plat_ResetState();
    EXPECT_EQ(GetForegroundWindow(), nullptr) << "a reset forgets it";
}

} // namespace
