// Shell folders and the light string helpers of shlwapi.
#pragma once

#include "win32/errors.h"
#include "win32/types.h"

#define CSIDL_PERSONAL 0x0005
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_COMMON_DOCUMENTS 0x002e
#define CSIDL_FLAG_CREATE 0x8000

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// pszPath must hold MAX_PATH characters. The folders lie under the machine
// root ("C:\Documents and Settings\..."); CSIDL_FLAG_CREATE creates them.
WINBASEAPI HRESULT WINAPI SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);

WINBASEAPI LPWSTR WINAPI StrChrW(LPCWSTR lpStart, WCHAR wMatch);
WINBASEAPI LPWSTR WINAPI StrRChrW(LPCWSTR lpStart, LPCWSTR lpEnd, WCHAR wMatch);
WINBASEAPI LPWSTR WINAPI StrStrW(LPCWSTR lpFirst, LPCWSTR lpSrch);
WINBASEAPI LPWSTR WINAPI StrStrIW(LPCWSTR lpFirst, LPCWSTR lpSrch);
WINBASEAPI int WINAPI StrCmpNW(LPCWSTR lpStr1, LPCWSTR lpStr2, int nChar);
WINBASEAPI int WINAPI StrCmpNIW(LPCWSTR lpStr1, LPCWSTR lpStr2, int nChar);
WINBASEAPI int WINAPI StrToIntW(LPCWSTR lpSrc);
