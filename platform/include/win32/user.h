// User-interface services of the stand-in. For now the string formatting and
// character helpers of user32, message boxes, and windows as bare records
// (parent or owner, instance, styles); classes, messages and dialogs come
// later.
#pragma once

#include "win32/types.h"

#include <cstdarg>

// Formats into a buffer of at most 1,024 characters (the NUL included) and
// returns the characters written without the NUL. Conversions: %s (wide
// string), %S (8-bit string), %c, %C, %d, %i, %u, %x, %X, %%, with the
// flags '-', '0' and '#', a width, a precision for strings, and the size
// prefixes 'l' and 'h'. A NULL %s prints "(null)".
WINBASEAPI int WINAPIV wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...);
WINBASEAPI int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist);
WINBASEAPI int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
WINBASEAPI int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist);

WINBASEAPI LPWSTR WINAPI CharUpperW(LPWSTR lpsz);
WINBASEAPI LPWSTR WINAPI CharLowerW(LPWSTR lpsz);
WINBASEAPI DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength);
WINBASEAPI DWORD WINAPI CharLowerBuffW(LPWSTR lpsz, DWORD cchLength);
WINBASEAPI LPWSTR WINAPI CharNextW(LPCWSTR lpsz);
WINBASEAPI LPWSTR WINAPI CharPrevW(LPCWSTR lpszStart, LPCWSTR lpszCurrent);
WINBASEAPI BOOL WINAPI IsCharAlphaNumericW(WCHAR ch);

// ---------------------------------------------------------------- message boxes
#define MB_OK 0x00000000
#define MB_OKCANCEL 0x00000001
#define MB_ABORTRETRYIGNORE 0x00000002
#define MB_YESNOCANCEL 0x00000003
#define MB_YESNO 0x00000004
#define MB_RETRYCANCEL 0x00000005
#define MB_TYPEMASK 0x0000000F
#define MB_ICONHAND 0x00000010
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x00000020
#define MB_ICONEXCLAMATION 0x00000030
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_SETFOREGROUND 0x00010000
#define MB_TOPMOST 0x00040000

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// There is no display: a box takes the next answer of the script the test or
// the host set (plat_ScriptMessageBox). Without a scripted answer, or with
// one that is not a button of the box, nothing is shown and the call returns
// 0 with ERROR_NOT_SUPPORTED / ERROR_INVALID_PARAMETER, as a box that cannot
// be created. A box of a type other than MB_OK ... MB_RETRYCANCEL fails with
// ERROR_INVALID_PARAMETER.
WINBASEAPI int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);
// The active window of the calling thread; there are no windows yet: NULL.
WINBASEAPI HWND WINAPI GetActiveWindow(void);

// ---------------------------------------------------------------- windows
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L

#define GWLP_HINSTANCE (-6)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)

// A window is a record of its parent (WS_CHILD) or owner, its instance and its
// styles; there are no window classes or messages yet, so the class name is
// not looked up and nothing is sent. A child needs a parent
// (ERROR_TLW_WITH_WSCHILD); a parent or owner that is no window fails with
// ERROR_INVALID_WINDOW_HANDLE. An owner given as a child window is its
// top-level window, as on Windows. Handles fit in 32 bits, are never NULL
// and are not handed out again.
WINBASEAPI HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle,
                                       int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                                       HINSTANCE hInstance, LPVOID lpParam);
// Destroys the window, its children and the windows it owns.
WINBASEAPI BOOL WINAPI DestroyWindow(HWND hWnd);
WINBASEAPI BOOL WINAPI IsWindow(HWND hWnd);
WINBASEAPI HWND WINAPI GetDesktopWindow(void);
// The screen's device context (NULL: the desktop's): it lists the installed
// TrueType faces (EnumFontFamiliesW) and draws nothing. ReleaseDC answers 1
// when it released one.
WINBASEAPI HDC WINAPI GetDC(HWND hWnd);
WINBASEAPI int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
// The parent of a child window, the owner of a WS_POPUP window, else NULL
// (also for a handle that is no window, with ERROR_INVALID_WINDOW_HANDLE).
WINBASEAPI HWND WINAPI GetParent(HWND hWnd);
// GWLP_HINSTANCE, GWL_STYLE and GWL_EXSTYLE; 0 with ERROR_INVALID_INDEX for
// another index.
WINBASEAPI LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex);
// The foreground window: the top-level window SetForegroundWindow last made
// it (a child given stands for its top-level window); NULL before any, and
// after it was destroyed.
WINBASEAPI HWND WINAPI GetForegroundWindow(void);
WINBASEAPI BOOL WINAPI SetForegroundWindow(HWND hWnd);
// Enabling is the WS_DISABLED style (also given at creation). EnableWindow
// answers whether the window was disabled before the call; a handle that is
// no window gives FALSE with ERROR_INVALID_WINDOW_HANDLE, as does
// IsWindowEnabled.
WINBASEAPI BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
WINBASEAPI BOOL WINAPI IsWindowEnabled(HWND hWnd);
