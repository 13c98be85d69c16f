// Control of the platform stand-in, for the host program and for tests only
// (driver code never includes this): the machine root, the settings that
// Windows takes from the machine (code page, version, locale, user, clock),
// and fault injection.
#pragma once

#include "win32.h"

// ---------------------------------------------------------------- machine root
// Every file the stand-in keeps lives under the root: drive C: is
// <root>/drive_c, the registry hives are <root>/registry/*.hive.
// plat_SetRoot(NULL) takes $MRL_ROOT, else $XDG_DATA_HOME/mrl-root, else
// ~/.local/share/mrl-root. Setting a root forgets every cached hive and open
// registry handle and every mount, sets the current folder to C:\, and
// creates the standard folders (Windows, system, temp, spooler and driver
// directories, documents). FALSE when one cannot be made: the old root then
// stays in use, as it was.
WINBASEAPI BOOL plat_SetRoot(const char* hostDir);
WINBASEAPI const char* plat_GetRoot(void);

// Maps a Windows path to the host path it names (existing components matched
// without case). Returns the length; 0 with the last error set when the path
// cannot be mapped or does not fit (ERROR_INSUFFICIENT_BUFFER).
WINBASEAPI DWORD plat_HostPathOf(LPCWSTR winPath, char* hostPath, DWORD cbHostPath);
// Maps a host path back to the Windows path that names it.
WINBASEAPI DWORD plat_WinPathOf(const char* hostPath, LPWSTR winPath, DWORD cchWinPath);
// Makes the Windows folder winDir show the host folder hostDir (for example
// the build's driver folder as the spooler's driver directory).
WINBASEAPI BOOL plat_MountHostDirectory(LPCWSTR winDir, const char* hostDir);

// The spooler's driver folder of the environment, and its directory for
// version-3 drivers: "C:\WINDOWS\system32\spool\DRIVERS\W32X86\3".
#define PLAT_DRIVER_ROOT u"C:\\WINDOWS\\system32\\spool\\DRIVERS\\W32X86"
#define PLAT_DRIVER_DIRECTORY PLAT_DRIVER_ROOT u"\\3"

// ---------------------------------------------------------------- machine settings
// Back to the defaults: ANSI code page 1252, OEM 437, Windows 5.1 build 2600
// "Service Pack 2", locale 0x0409 (country 1, measure 1, date order 0), the
// process user's name, administrator rights, the real clock, no faults, no
// windows.
WINBASEAPI void plat_ResetState(void);
WINBASEAPI BOOL plat_SetAnsiCodePage(UINT codePage);
WINBASEAPI BOOL plat_SetOemCodePage(UINT codePage);
WINBASEAPI void plat_SetVersion(DWORD major, DWORD minor, DWORD build, DWORD platformId, LPCWSTR csdVersion);
// Overrides one GetLocaleInfoW answer of the user locale (NULL: back to default).
WINBASEAPI void plat_SetLocaleInfo(LCTYPE type, LPCWSTR value);
WINBASEAPI void plat_SetUserLocale(LCID lcid);
// Also selects the HKEY_CURRENT_USER hive of that user.
WINBASEAPI void plat_SetUserName(LPCWSTR name);
WINBASEAPI void plat_SetUserIsAdministrator(BOOL admin);
// A fixed clock for GetLocalTime/GetSystemTime (NULL: the real clock).
WINBASEAPI void plat_SetLocalTime(const SYSTEMTIME* time);

// ---------------------------------------------------------------- faults
// The next `count` calls (-1: every call) of the named stand-in function fail
// as that function fails, with the given error.
WINBASEAPI void plat_InjectFailure(const char* functionName, DWORD error, LONG count);
// The same after the next `skip` calls, which still succeed: a failure part
// of the way through a sequence of calls.
WINBASEAPI void plat_InjectFailureAfter(const char* functionName, LONG skip, DWORD error, LONG count);
// The error PLAT_FAULT_EXIT makes the due call end the process instead, at
// once and without any clean-up (_exit with PLAT_FAULT_EXIT_STATUS): a
// process killed just before that call, for tests that fork a child.
#define PLAT_FAULT_EXIT 0xE0DEAD01u
#define PLAT_FAULT_EXIT_STATUS 86
// Clears every injected fault of any kind.
WINBASEAPI void plat_ClearFaults(void);

#define PLAT_WRITE_FILE 1    // WriteFile
#define PLAT_WRITE_PRINTER 2 // WritePrinter
// Each write of the target takes at most maxPerCall bytes (0: no limit); once
// failAfter bytes in total have been taken, writes fail with ERROR_DISK_FULL
// (0: never).
WINBASEAPI void plat_SetWriteFault(DWORD target, DWORD maxPerCall, ULONGLONG failAfter);

// Opens of the key (root key plus sub-key, and every key below it) asking for
// any of the denied rights fail with ERROR_ACCESS_DENIED.
WINBASEAPI void plat_DenyRegistryKey(HKEY root, LPCWSTR subKey, REGSAM denied);
// Creating or writing files in the folder winDir (and below) fails with error.
WINBASEAPI void plat_DenyPath(LPCWSTR winDir, DWORD error);

// ---------------------------------------------------------------- graphics engine
// The host plays the engine around a printer graphics driver: it makes the
// engine's device record that DrvEnablePDEV receives, and tells it the PDEV
// the driver answered, which EngAssociateSurface copies into SURFOBJ.dhpdev.
// Deleting a device leaves the surfaces associated with it alone.
// FALSE with ERROR_INVALID_HANDLE for an unknown device.
WINBASEAPI HDEV plat_EngCreateDevice(void);
WINBASEAPI BOOL plat_EngDeleteDevice(HDEV hdev);
WINBASEAPI BOOL plat_EngSetDevicePdev(HDEV hdev, DHPDEV dhpdev);
// The driver's DrvBitBlt and DrvCopyBits (either NULL), which the engine's
// EngBitBlt and EngStretchBlt call, where the surface hooks them, to reach
// a device surface that has no bits of its own.
WINBASEAPI BOOL plat_EngSetDeviceBlits(HDEV hdev, PFN_DrvBitBlt bitBlt, PFN_DrvCopyBits copyBits);
// What the driver associated a surface with: the device (NULL before
// EngAssociateSurface) and the HOOK_* flags. Outputs may be NULL; FALSE with
// ERROR_INVALID_HANDLE for an unknown surface.
WINBASEAPI BOOL plat_EngSurfaceInfo(HSURF hsurf, HDEV* device, FLONG* hooks);
// A palette's mode (PAL_*), its entry count and up to cMaxColors of its
// entries (PAL_INDEXED), and its red, green and blue masks in masks[0..2]
// (PAL_BITFIELDS as given, the fixed masks of PAL_RGB and PAL_BGR, 0 for
// PAL_INDEXED). Outputs may be NULL; FALSE with ERROR_INVALID_HANDLE for an
// unknown palette.
WINBASEAPI BOOL plat_EngPaletteInfo(HPALETTE hpal, ULONG* mode, ULONG* cColors, ULONG* colors, ULONG cMaxColors,
                                    FLONG* masks);
// Drawing objects as the engine makes them for a drawing call, for tests of
// the driver callbacks that read them: a clip object of the complexity
// (DC_*), bounds and rectangles (bands from the top, each from the left;
// read for DC_COMPLEX only), and a transform of the world-to-device matrix.
// NULL with ERROR_INVALID_PARAMETER for a complexity outside DC_* or
// rectangles missing. Deleting an unknown object does nothing.
WINBASEAPI CLIPOBJ* plat_EngCreateClip(BYTE complexity, const RECTL* bounds, const RECTL* rects, ULONG count);
WINBASEAPI void plat_EngDeleteClip(CLIPOBJ* pco);
WINBASEAPI XFORMOBJ* plat_EngCreateXform(const XFORML* worldToDevice);
WINBASEAPI void plat_EngDeleteXform(XFORMOBJ* pxo);
// A hatch or pattern brush as the engine makes one for a drawing call on a
// device of blue-green-red colours (PAL_BGR) whose surface is `target`,
// realized by `realize` on its first BRUSHOBJ_pvGetRbrush. A hatch (0 to 5)
// is the engine's 8 x 8 pattern of colors[1] lines on colors[0]; a pattern
// (hatch HS_DDI_MAX) has `format` pixels of `size`, rows `stride` bytes
// apart, top first, in `bits` (size.cy x stride bytes), laid into a pattern
// surface top-down or bottom-up as `fl` (BMF_TOPDOWN) says: indexes of the
// `count` 0x00BBGGRR colours for 1, 4 and 8 bits per pixel, 5-5-5 colours
// for 16 and blue-green-red ones for 24 and 32. NULL with
// ERROR_INVALID_PARAMETER for another hatch, a format outside BMF_*, a size
// that is not positive, a stride shorter than a row, or bits or colours
// missing.
WINBASEAPI BRUSHOBJ* plat_EngCreatePatternBrush(PFN_DrvRealizeBrush realize, SURFOBJ* target, ULONG hatch,
                                                ULONG format, SIZEL size, LONG stride, FLONG fl,
                                                const BYTE* bits, const ULONG* colors, ULONG count);
WINBASEAPI void plat_EngDeleteBrush(BRUSHOBJ* pbo);
// Engine objects alive now: surfaces (a deleted one until its last unlock),
// palettes, semaphores, devices, and the drawing objects (paths, clip
// objects, brushes, colour translations, transforms), so that a test sees
// what a driver or the GDI leaked.
WINBASEAPI DWORD plat_EngLiveObjects(void);
// Blocks of EngAllocMem not yet given back to EngFreeMem.
WINBASEAPI DWORD plat_EngGetMemBlockCount(void);

// ---------------------------------------------------------------- fonts
// The engine finds TrueType faces in the root's font folder C:\WINDOWS\Fonts
// (made when missing), as files ending in .ttf or .ttc. This links each such
// file of the host folder there (a copy where no link can be made),
// replacing a file of the same name; NULL takes the folders of Debian's
// fonts-dejavu-core and fonts-liberation2. The number of files placed; 0
// with ERROR_FILE_NOT_FOUND when the folder has none.
WINBASEAPI DWORD plat_InstallFonts(const char* hostDir);
// The font object of a driver's device font that a text call would hand
// the driver: face iFace (1-based) with the driver's IFIMETRICS (which must
// outlive it), at the transform from the face's notional space to device
// pixels (its offset dropped). NULL with ERROR_INVALID_PARAMETER for no
// face, no metrics or a transform without an inverse. Deleted with
// plat_EngDeleteFontObj.
WINBASEAPI FONTOBJ* plat_EngCreateDeviceFontObj(ULONG iFace, const IFIMETRICS* pifi, const XFORML* xform);
// The font object of an installed TrueType face (its full name, as
// EnumFontFamiliesW gives it) as a text call would hand it to a driver at
// `resolution` dots per inch, images in GLYPHPOS (FO_GLYPHBITS), with
// FO_SIM_BOLD / FO_SIM_ITALIC simulations; for tests of a driver's font
// download. NULL with ERROR_FILE_NOT_FOUND when no face has the name, else
// as plat_EngCreateDeviceFontObj. Deleted with plat_EngDeleteFontObj.
WINBASEAPI FONTOBJ* plat_EngCreateFaceFontObj(LPCWSTR fullName, const XFORML* xform, FLONG simulations, ULONG resolution);
WINBASEAPI void plat_EngDeleteFontObj(FONTOBJ* pfo);

// ---------------------------------------------------------------- reports
// The host path of the last damaged hive set aside (empty when none); a
// damaged hive is renamed "<hive>.damaged-<n>" and the hive starts empty.
WINBASEAPI DWORD plat_GetDamagedHive(char* hostPath, DWORD cbHostPath);
// The Windows path of the capture file of the last document started.
WINBASEAPI DWORD plat_GetLastCaptureFile(LPWSTR winPath, DWORD cchWinPath);
// The capture file of document `index` (0 the first) started since the
// last plat_ResetState, in the order they were started; 0 past the last.
WINBASEAPI DWORD plat_GetCaptureFile(DWORD index, LPWSTR winPath, DWORD cchWinPath);
// Message boxes answer from a script: each answer (IDOK, IDCANCEL, ...) is
// taken by the next box, in order; plat_ResetState empties the script.
WINBASEAPI void plat_ScriptMessageBox(int answer);
// The boxes shown since the reset, and the last one's text, caption and style
// (each output may be NULL; texts are cut to their buffers).
WINBASEAPI DWORD plat_GetMessageBoxCount(void);
WINBASEAPI BOOL plat_GetLastMessageBox(LPWSTR text, DWORD cchText, LPWSTR caption, DWORD cchCaption, UINT* type,
                                       HWND* owner);
// The global and local memory blocks alive now (GlobalAlloc and LocalAlloc
// families), so that a test or fuzz target sees a block it left behind.
WINBASEAPI DWORD plat_GetGlobalBlockCount(void);
// The name of an ERROR_* code ("ERROR_MORE_DATA"), or "ERROR_<number>".
WINBASEAPI const char* plat_ErrorName(DWORD error);

// ---------------------------------------------------------------- printer device contexts
// A device context for tests of a user-interface library's document events:
// no printer or driver behind it; ExtEscape on it calls `escape` with the
// context pointer, and DeleteDC frees it. NULL when out of memory.
typedef int (*PLAT_ESCAPE_FN)(void* context, int code, int cbIn, const void* in, int cbOut, void* out);
WINBASEAPI HDC plat_GdiCreateEscapeDC(PLAT_ESCAPE_FN escape, void* context);
// The document events a device context sent since it was created, in order:
// their codes into `events` (up to `max`); the number sent.
WINBASEAPI DWORD plat_GdiGetEventLog(HDC hdc, int* events, DWORD max);
// What a printer device context's rendering library told the engine when
// the context was made or last reset, for the host's report.
typedef struct _PLAT_GDI_DEVICE {
    GDIINFO gdi;       // as DrvEnablePDEV filled it
    DEVINFO devinfo;   // likewise
    SIZEL surface;     // pixels of the device surface
    FLONG hooks;       // the drawing calls the driver hooked (HOOK_*)
    ULONG functions;   // entries of the driver's function table
} PLAT_GDI_DEVICE;
// FALSE with ERROR_INVALID_HANDLE for anything but a printer context with
// its surface.
WINBASEAPI BOOL plat_GdiGetDeviceInfo(HDC hdc, PLAT_GDI_DEVICE* info);
