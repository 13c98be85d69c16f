// Windows error codes used by the driver and the stand-in, from one list.
// WIN32_ERROR_LIST(X) expands X(name, value) once per code; the enumeration
// below and plat_ErrorName() both come from it.
#pragma once

#include "win32/types.h"

// Keeps Win32 error numbers and the HRESULT values built on them in one place. The list holds no
// separators, so the macro passed as X must supply its own comma, semicolon or case syntax.
// Entries are not in numeric order (119 follows 161, and 17 comes near the end) and the numbers
// have gaps, so an expansion must not binary-search the list or use a position as a code. Every
// entry but the last needs a trailing backslash, or the macro ends early. Win32 codes and HRESULTs
// signal success differently, so a code goes through HRESULT_FROM_WIN32 before SUCCEEDED or FAILED
// tests it.
#define WIN32_ERROR_LIST(X)                   \
    X(ERROR_SUCCESS, 0)                       \
    X(ERROR_INVALID_FUNCTION, 1)              \
    X(ERROR_FILE_NOT_FOUND, 2)                \
    X(ERROR_PATH_NOT_FOUND, 3)                \
    X(ERROR_TOO_MANY_OPEN_FILES, 4)           \
    X(ERROR_ACCESS_DENIED, 5)                 \
    X(ERROR_INVALID_HANDLE, 6)                \
    X(ERROR_NOT_ENOUGH_MEMORY, 8)             \
    X(ERROR_BAD_FORMAT, 11)                   \
    X(ERROR_INVALID_ACCESS, 12)               \
    X(ERROR_INVALID_DATA, 13)                 \
    X(ERROR_OUTOFMEMORY, 14)                  \
    X(ERROR_INVALID_DRIVE, 15)                \
    X(ERROR_NO_MORE_FILES, 18)                \
    X(ERROR_WRITE_PROTECT, 19)                \
    X(ERROR_WRITE_FAULT, 29)                  \
    X(ERROR_READ_FAULT, 30)                   \
    X(ERROR_GEN_FAILURE, 31)                  \
    X(ERROR_SHARING_VIOLATION, 32)            \
    X(ERROR_LOCK_VIOLATION, 33)               \
    X(ERROR_HANDLE_EOF, 38)                   \
    X(ERROR_HANDLE_DISK_FULL, 39)             \
    X(ERROR_NOT_SUPPORTED, 50)                \
    X(ERROR_BAD_NETPATH, 53)                  \
    X(ERROR_FILE_EXISTS, 80)                  \
    X(ERROR_CANNOT_MAKE, 82)                  \
    X(ERROR_INVALID_PARAMETER, 87)            \
    X(ERROR_BROKEN_PIPE, 109)                 \
    X(ERROR_OPEN_FAILED, 110)                 \
    X(ERROR_BUFFER_OVERFLOW, 111)             \
    X(ERROR_DISK_FULL, 112)                   \
    X(ERROR_CALL_NOT_IMPLEMENTED, 120)        \
    X(ERROR_INSUFFICIENT_BUFFER, 122)         \
    X(ERROR_INVALID_NAME, 123)                \
    X(ERROR_INVALID_LEVEL, 124)               \
    X(ERROR_MOD_NOT_FOUND, 126)               \
    X(ERROR_PROC_NOT_FOUND, 127)              \
    X(ERROR_NEGATIVE_SEEK, 131)               \
    X(ERROR_SEEK_ON_DEVICE, 132)              \
    X(ERROR_DIR_NOT_EMPTY, 145)               \
    X(ERROR_BAD_PATHNAME, 161)                \
    X(ERROR_BAD_DRIVER_LEVEL, 119)            \
    X(ERROR_ALREADY_EXISTS, 183)              \
    X(ERROR_BAD_EXE_FORMAT, 193)              \
    X(ERROR_ENVVAR_NOT_FOUND, 203)            \
    X(ERROR_FILENAME_EXCED_RANGE, 206)        \
    X(ERROR_MORE_DATA, 234)                   \
    X(ERROR_NO_MORE_ITEMS, 259)               \
    X(ERROR_DIRECTORY, 267)                   \
    X(ERROR_NOT_OWNER, 288)                   \
    X(ERROR_PARTIAL_COPY, 299)                \
    X(ERROR_INVALID_ADDRESS, 487)             \
    X(ERROR_ARITHMETIC_OVERFLOW, 534)         \
    X(ERROR_INVALID_FLAGS, 1004)              \
    X(ERROR_FILE_INVALID, 1006)               \
    X(ERROR_BADDB, 1009)                      \
    X(ERROR_BADKEY, 1010)                     \
    X(ERROR_CANTOPEN, 1011)                   \
    X(ERROR_CANTREAD, 1012)                   \
    X(ERROR_CANTWRITE, 1013)                  \
    X(ERROR_REGISTRY_RECOVERED, 1014)         \
    X(ERROR_REGISTRY_CORRUPT, 1015)           \
    X(ERROR_REGISTRY_IO_FAILED, 1016)         \
    X(ERROR_KEY_DELETED, 1018)                \
    X(ERROR_CHILD_MUST_BE_VOLATILE, 1021)     \
    X(ERROR_DLL_INIT_FAILED, 1114)            \
    X(ERROR_NO_UNICODE_TRANSLATION, 1113)     \
    X(ERROR_OLD_WIN_VERSION, 1150)            \
    X(ERROR_CANCELLED, 1223)                  \
    X(ERROR_NO_SUCH_USER, 1317)               \
    X(ERROR_PRIVILEGE_NOT_HELD, 1314)         \
    X(ERROR_INVALID_WINDOW_HANDLE, 1400)      \
    X(ERROR_INVALID_MENU_HANDLE, 1401)        \
    X(ERROR_TLW_WITH_WSCHILD, 1406)           \
    X(ERROR_CLASS_ALREADY_EXISTS, 1410)       \
    X(ERROR_CLASS_DOES_NOT_EXIST, 1411)       \
    X(ERROR_INVALID_INDEX, 1413)              \
    X(ERROR_INVALID_USER_BUFFER, 1784)        \
    X(ERROR_UNKNOWN_PORT, 1796)               \
    X(ERROR_UNKNOWN_PRINTER_DRIVER, 1797)     \
    X(ERROR_UNKNOWN_PRINTPROCESSOR, 1798)     \
    X(ERROR_INVALID_SEPARATOR_FILE, 1799)     \
    X(ERROR_INVALID_PRIORITY, 1800)           \
    X(ERROR_INVALID_PRINTER_NAME, 1801)       \
    X(ERROR_PRINTER_ALREADY_EXISTS, 1802)     \
    X(ERROR_INVALID_PRINTER_COMMAND, 1803)    \
    X(ERROR_INVALID_DATATYPE, 1804)           \
    X(ERROR_INVALID_ENVIRONMENT, 1805)        \
    X(ERROR_RESOURCE_DATA_NOT_FOUND, 1812)    \
    X(ERROR_RESOURCE_TYPE_NOT_FOUND, 1813)    \
    X(ERROR_RESOURCE_NAME_NOT_FOUND, 1814)    \
    X(ERROR_RESOURCE_LANG_NOT_FOUND, 1815)    \
    X(ERROR_INVALID_FORM_NAME, 1902)          \
    X(ERROR_INVALID_FORM_SIZE, 1903)          \
    X(ERROR_ALREADY_WAITING, 1904)            \
    X(ERROR_PRINTER_DELETED, 1905)            \
    X(ERROR_INVALID_PRINTER_STATE, 1906)      \
    X(ERROR_PRINTER_DRIVER_IN_USE, 3001)      \
    X(ERROR_SPOOL_FILE_NOT_FOUND, 3002)       \
    X(ERROR_SPL_NO_STARTDOC, 3003)            \
    X(ERROR_SPL_NO_ADDJOB, 3004)              \
    X(ERROR_PRINT_CANCELLED, 63)              \
    X(ERROR_NOT_FOUND, 1168)                  \
    X(ERROR_NOT_SAME_DEVICE, 17)              \
    X(ERROR_DISCARDED, 157)                   \
    X(ERROR_NOT_LOCKED, 158)                  \
    X(ERROR_NOACCESS, 998)                    \
    X(ERROR_USER_MAPPED_FILE, 1224)

// Unnamed and unscoped, so the codes are usable as plain constants in the enclosing scope. Fixing
// the underlying type to DWORD keeps them unsigned and needs that type defined beforehand.
enum : DWORD {
// The comma belongs to this helper because the list has none; the one left after the last
// enumerator is legal. The helper is undefined straight after use so that it doesn't leak into
// including files.
#define WIN32_ERROR_ENUM(name, value) name = value,
    WIN32_ERROR_LIST(WIN32_ERROR_ENUM)
#undef WIN32_ERROR_ENUM
};

// Same value as ERROR_SUCCESS, but a signed long literal rather than a DWORD enumerator.
#define NO_ERROR 0L
#define S_OK ((HRESULT)0L)
// A success code despite its name: SUCCEEDED(S_FALSE) is true, so telling it from S_OK takes a
// direct comparison.
#define S_FALSE ((HRESULT)1L)
// The top bit marks failure. These constants turn negative only if HRESULT is a signed 32-bit
// type, which SUCCEEDED and FAILED depend on.
#define E_FAIL ((HRESULT)0x80004005L)
// Equals HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER), as 87 is 0x57. E_OUTOFMEMORY matches
// ERROR_OUTOFMEMORY likewise, 14 being 0xE.
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_NOTIMPL ((HRESULT)0x80004001L)
// Only the sign is tested, so a raw Win32 code gives the wrong answer: ERROR_ACCESS_DENIED is 5,
// which counts as success here.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
// Zero and negative inputs pass through, so ERROR_SUCCESS becomes S_OK and a failed HRESULT isn't
// wrapped twice. A positive code keeps its low 16 bits and gains facility 7 and the failure bit: 5
// becomes 0x80070005. The argument is evaluated twice, so pass a stored value, not a call with
// side effects.
#define HRESULT_FROM_WIN32(x) \
    ((HRESULT)(x) <= 0 ? ((HRESULT)(x)) : ((HRESULT)(((x)&0x0000FFFF) | (7 << 16) | 0x80000000)))
