// Printer drivers: AddPrinterDriverW, GetPrinterDriverW and
// GetPrinterDriverDirectoryW for the one environment, "Windows NT x86",
// version 3. Driver files are expected in the driver directory already:
// the spooler does not copy files, load drivers or read their versions.
#include "spooler_internal.h"

#include <sys/stat.h>

namespace plat {
namespace spl {
namespace {

const char16_t kDriverRoot[] = PLAT_DRIVER_ROOT;
constexpr DWORD kDriverVersion = 3;
// Bound on a caller's dependent-file list, in characters: the list is only
// terminated by an empty string, so a damaged one must not run on forever.
constexpr size_t kMaxDependentChars = 1 << 16;

struct DriverRecord {
    std::u16string name;
    std::u16string driverFile;  // file names, without folder
    std::u16string dataFile;
    std::u16string configFile;
    std::u16string helpFile;
    std::vector<std::u16string> dependentFiles;
    std::u16string monitor;
    std::u16string datatype;
};

bool ValidDriverName(std::u16string_view name) {
    return !name.empty() && name.find(u'\\') == std::u16string_view::npos;
}

std::u16string DriverKeyPath(std::u16string_view name) {
    return std::u16string(kDriversKey) + u"\\" + std::u16string(name);
}

bool KnownEnvironment(LPCWSTR env) { return !env || !*env || EqualNoCase(env, kEnvironment); }

// The file name of a full path or a bare name.
std::u16string FileNameOf(std::u16string_view path) {
    size_t slash = path.find_last_of(u"\\/");
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

std::u16string InDriverDirectory(std::u16string_view file) {
    return std::u16string(PLAT_DRIVER_DIRECTORY) + u"\\" + std::u16string(file);
}

bool InstalledFile(std::u16string_view file) {
    if (file.empty()) return false;
    std::string host;
    DWORD err = 0;
    return ModuleFileIn(PLAT_DRIVER_DIRECTORY, file, host, nullptr, &err);
}

DWORD LoadDriver(std::u16string_view name, DriverRecord& out) {
    if (!ValidDriverName(name)) return ERROR_UNKNOWN_PRINTER_DRIVER;
    Key k;
    LONG e = k.Open(HKEY_LOCAL_MACHINE, DriverKeyPath(name));
    if (e == ERROR_FILE_NOT_FOUND) return ERROR_UNKNOWN_PRINTER_DRIVER;
    if (e != ERROR_SUCCESS) return (DWORD)e;
    HKEY h = k.get();
    out = DriverRecord{};
    out.name = std::u16string(name);
    out.driverFile = StringOr(h, u"Driver");
    out.dataFile = StringOr(h, u"Data File");
    out.configFile = StringOr(h, u"Configuration File");
    out.helpFile = StringOr(h, u"Help File");
    ReadMultiString(h, u"Dependent Files", out.dependentFiles); // none when missing or damaged
    out.monitor = StringOr(h, u"Monitor");
    out.datatype = StringOr(h, u"Datatype");
    return ERROR_SUCCESS;
}

LONG WriteDriverValues(HKEY k, const DriverRecord& d) {
    struct {
        const char16_t* name;
        const std::u16string& value;
    } strings[] = {
        {u"Driver", d.driverFile},          {u"Data File", d.dataFile}, {u"Configuration File", d.configFile},
        {u"Help File", d.helpFile},         {u"Monitor", d.monitor},    {u"Datatype", d.datatype},
    };
    for (auto& s : strings) {
        LONG e = WriteString(k, s.name, s.value);
        if (e != ERROR_SUCCESS) return e;
    }
    LONG e = WriteMultiString(k, u"Dependent Files", d.dependentFiles);
    if (e != ERROR_SUCCESS) return e;
    return WriteDword(k, u"Version", kDriverVersion);
}

// A file name handed out: the full path in the driver directory; NULL when
// the driver has no such file.
LPWSTR PackFile(Packer& p, const std::u16string& file) {
    return file.empty() ? nullptr : p.String(InDriverDirectory(file));
}

void PackDriver(Packer& p, DWORD level, const DriverRecord& d) {
    DRIVER_INFO_3W i{};
    i.cVersion = kDriverVersion;
    i.pName = p.String(d.name);
    i.pEnvironment = p.String(kEnvironment);
    i.pDriverPath = PackFile(p, d.driverFile);
    i.pDataFile = PackFile(p, d.dataFile);
    i.pConfigFile = PackFile(p, d.configFile);
    if (level == 2) {
        DRIVER_INFO_2W i2;
        memcpy(&i2, &i, sizeof i2); // level 2 is the head of level 3
        p.Record(0, i2);
        return;
    }
    i.pHelpFile = PackFile(p, d.helpFile);
    std::vector<std::u16string> deps;
    for (auto& f : d.dependentFiles) deps.push_back(InDriverDirectory(f));
    i.pDependentFiles = p.MultiString(deps);
    i.pMonitorName = p.OptString(d.monitor);
    i.pDefaultDataType = p.OptString(d.datatype);
    p.Record(0, i);
}

} // namespace

bool DriverInstalled(std::u16string_view name) {
    DriverRecord d;
    return LoadDriver(name, d) == ERROR_SUCCESS;
}

} // namespace spl
} // namespace plat

using namespace plat;
using namespace plat::spl;

// Level 2 or 3. Every file named (a full path or a bare name) must already be
// in the driver directory; the record keeps the bare names. An installed
// driver of the same name is replaced. cVersion must be 3.
WINBASEAPI BOOL WINAPI AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo) {
    PLAT_FAULT_POINT(FALSE);
    if (pName && *pName) return Fail(ERROR_INVALID_NAME); // remote servers are not modelled
    if (Level != 2 && Level != 3) return Fail(ERROR_INVALID_LEVEL);
    if (!pDriverInfo) return Fail(ERROR_INVALID_PARAMETER);
    if (!Settings().administrator) return Fail(ERROR_ACCESS_DENIED);
    const DRIVER_INFO_2W* i2 = (const DRIVER_INFO_2W*)pDriverInfo;
    if (!i2->pName || !ValidDriverName(i2->pName) || i2->cVersion != kDriverVersion)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!KnownEnvironment(i2->pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
    // A driver may come without a data file: the printer then has no device description.
    if (!i2->pDriverPath || !i2->pConfigFile) return Fail(ERROR_INVALID_PARAMETER);
    DriverRecord d;
    d.name = i2->pName;
    d.driverFile = FileNameOf(i2->pDriverPath);
    if (i2->pDataFile && *i2->pDataFile) d.dataFile = FileNameOf(i2->pDataFile);
    d.configFile = FileNameOf(i2->pConfigFile);
    if (Level == 3) {
        const DRIVER_INFO_3W* i3 = (const DRIVER_INFO_3W*)pDriverInfo;
        if (i3->pHelpFile) d.helpFile = FileNameOf(i3->pHelpFile);
        if (i3->pDependentFiles) {
            const WCHAR* list = i3->pDependentFiles;
            size_t n = 0; // past each string and its terminator, up to the empty string
            while (n < kMaxDependentChars && list[n]) {
                while (n < kMaxDependentChars && list[n]) ++n;
                ++n;
            }
            if (n > kMaxDependentChars) n = kMaxDependentChars;
            for (auto& f : SplitMultiString(list, n)) d.dependentFiles.push_back(FileNameOf(f));
        }
        if (i3->pMonitorName) d.monitor = i3->pMonitorName;
        if (i3->pDefaultDataType) d.datatype = i3->pDefaultDataType;
    }
    std::vector<const std::u16string*> files = {&d.driverFile, &d.configFile};
    if (!d.dataFile.empty()) files.push_back(&d.dataFile);
    if (!d.helpFile.empty()) files.push_back(&d.helpFile);
    for (auto& f : d.dependentFiles) files.push_back(&f);

    std::lock_guard<std::recursive_mutex> g(Lock());
    for (auto* f : files)
        if (!InstalledFile(*f)) return Fail(ERROR_FILE_NOT_FOUND);
    bool replacing = DriverInstalled(d.name);
    Key k;
    LONG e = k.Create(HKEY_LOCAL_MACHINE, DriverKeyPath(d.name));
    if (e == ERROR_SUCCESS) e = WriteDriverValues(k.get(), d);
    if (e != ERROR_SUCCESS) {
        if (!replacing) DeleteTree(HKEY_LOCAL_MACHINE, DriverKeyPath(d.name));
        return Fail((DWORD)e);
    }
    return TRUE;
}

// Levels 2 and 3; file names come back as full paths in the driver directory.
// Level 3 gives NULL for a help file, dependent files, monitor or datatype
// the driver does not have.
WINBASEAPI BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                         DWORD cbBuf, LPDWORD pcbNeeded) {
    PLAT_FAULT_POINT(FALSE);
    std::lock_guard<std::recursive_mutex> g(Lock());
    Handle* h = nullptr;
    DWORD err = PrinterHandle(hPrinter, &h);
    if (err != ERROR_SUCCESS) return Fail(err);
    if (Level != 2 && Level != 3) return Fail(ERROR_INVALID_LEVEL);
    if (!KnownEnvironment(pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
    if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    PrinterRecord printer;
    err = LoadPrinter(h->printer, printer);
    if (err != ERROR_SUCCESS) return Fail(err);
    DriverRecord d;
    err = LoadDriver(printer.driver, d);
    if (err != ERROR_SUCCESS) return Fail(err);
    size_t fixed = Level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W);
    return Emit(
        fixed, [&](Packer& p) { PackDriver(p, Level, d); }, pDriverInfo, cbBuf, pcbNeeded);
}

WINBASEAPI BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                                  LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded) {
    PLAT_FAULT_POINT(FALSE);
    if (pName && *pName) return Fail(ERROR_INVALID_NAME);
    if (!KnownEnvironment(pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    DWORD needed = (DWORD)sizeof(kDriverRoot); // bytes, with the terminator
    *pcbNeeded = needed;
    if (cbBuf < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (!pDriverDirectory) return Fail(ERROR_INVALID_USER_BUFFER);
    memcpy(pDriverDirectory, kDriverRoot, needed);
    return TRUE;
}
