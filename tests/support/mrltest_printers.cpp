// Test printers: the driver directory filled with links, then the spooler's
// driver and printer records.
#include "mrltest_printers.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace mrltest {

namespace {

// Links `from` into the folder under its own name unless a file of that
// name is there already.
bool LinkInto(const fs::path& folder, const fs::path& from) {
    fs::path to = folder / from.filename();
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // present; create_symlink would fail on that name.
    if (fs::exists(fs::symlink_status(to, ec))) return true;
    // The target is made absolute because a relative one would be resolved from the link's own
    // folder, not from the working directory.
    fs::create_symlink(fs::absolute(from, ec), to, ec);
    if (ec) ADD_FAILURE() << "cannot link " << from << " into " << folder << ": " << ec.message();
    return !ec;
}

// The host folder of the machine root's driver directory, made if missing;
// false (with a test failure) when it is mounted from outside the root.
bool DriverFolder(fs::path* folder) {
    char host[4096];
    if (!plat_HostPathOf(PLAT_DRIVER_DIRECTORY, host, sizeof host)) {
        ADD_FAILURE() << "no driver directory: " << plat_ErrorName(GetLastError());
        return false;
    }
    std::string root = plat_GetRoot();
    // A mounted directory is refused because the links would land in that outside folder and
    // outlast the test, whose TearDown removes only the root.
    if (std::string(host).compare(0, root.size(), root) != 0) {
        ADD_FAILURE() << "the driver directory is mounted from " << host << ", outside the machine root";
        return false;
    }
    *folder = host;
    std::error_code ec;
    // The result is not checked here; a folder that could not be made shows up when a link into it
    // fails.
    fs::create_directories(*folder, ec);
    return true;
}

} // namespace

bool LinkDriverDirectory(const std::vector<std::string>& files) {
    fs::path folder;
    if (!DriverFolder(&folder)) return false;
    std::error_code ec;
    bool ok = true;
    // If the folder cannot be opened, ec is set and the loop runs zero times. LinkInto stands
    // before && so that the remaining files are still linked after one fails.
    for (const auto& entry : fs::directory_iterator(MRL_TEST_DRIVER_DIR, ec))
        if (entry.is_regular_file()) ok = LinkInto(folder, entry.path()) && ok;
    if (ec) {
        ADD_FAILURE() << "the build's driver folder " << MRL_TEST_DRIVER_DIR << " cannot be read: " << ec.message();
        return false;
    }
    // The build's files come first and LinkInto keeps a name already there, so an entry here
    // cannot replace a build file of the same name; LinkDriverFileAs can.
    for (const std::string& file : files) ok = LinkInto(folder, file) && ok;
    return ok;
}

bool LinkDriverFileAs(const std::string& file, const std::string& name) {
    fs::path folder;
    if (!DriverFolder(&folder)) return false;
    fs::path to = folder / name;
    std::error_code ec;
    // create_symlink fails on an existing name, so the old entry goes first; removing a link
    // leaves its target alone. A later LinkDriverDirectory keeps this link, so a substitute made
    // before InstallTestPrinter stays in use.
    fs::remove(to, ec);
    fs::create_symlink(fs::absolute(file, ec), to, ec);
    if (ec) ADD_FAILURE() << "cannot link " << file << " into " << folder << " as " << name << ": " << ec.message();
    return !ec;
}

// The order matters: files, then the driver record, then the printer that names it. Driver and
// printer share printer.name. The caller closes the returned handle; null means that a test
// failure has been recorded.
HANDLE InstallTestPrinter(const TestPrinter& printer) {
    if (!LinkDriverDirectory(printer.files)) return nullptr;
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<LPWSTR>(printer.name.c_str());
    driver.pEnvironment = const_cast<LPWSTR>(u"Windows NT x86");
    driver.pDriverPath = const_cast<LPWSTR>(printer.driverPath.c_str());
    driver.pConfigFile = const_cast<LPWSTR>(printer.configFile.c_str());
    // An empty dataFile is passed as null, so the record has no data file instead of an empty
    // name.
    driver.pDataFile = printer.dataFile.empty() ? nullptr : const_cast<LPWSTR>(printer.dataFile.c_str());
    driver.pDefaultDataType = const_cast<LPWSTR>(u"RAW");
    if (!AddPrinterDriverW(nullptr, 3, (LPBYTE)&driver)) {
        ADD_FAILURE() << "AddPrinterDriverW: " << plat_ErrorName(GetLastError());
        return nullptr;
    }
    PRINTER_DEFAULTSW admin = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE old = nullptr;
    // A failed open is the normal case of no earlier printer. One that exists is deleted, so
    // installing the same name twice starts from a new record.
    if (OpenPrinterW(const_cast<LPWSTR>(printer.name.c_str()), &old, &admin)) {
        BOOL deleted = DeletePrinter(old);
        // The error is saved before ClosePrinter, which may change it.
        DWORD error = GetLastError();
        ClosePrinter(old);
        if (!deleted) {
            ADD_FAILURE() << "DeletePrinter: " << plat_ErrorName(error);
            return nullptr;
        }
    }
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(printer.name.c_str());
    info.pPortName = const_cast<LPWSTR>(printer.port.c_str());
    info.pDriverName = const_cast<LPWSTR>(printer.name.c_str());
    info.pPrintProcessor = const_cast<LPWSTR>(u"WinPrint");
    info.pDatatype = const_cast<LPWSTR>(u"RAW");
    info.pDevMode = const_cast<DEVMODEW*>(printer.devMode);
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE added = AddPrinterW(nullptr, 2, (LPBYTE)&info);
    if (!added) {
        ADD_FAILURE() << "AddPrinterW: " << plat_ErrorName(GetLastError());
        return nullptr;
    }
    // This handle is given up and the printer opened again by name, so the caller's handle comes
    // from OpenPrinterW with the full access asked for in admin.
    ClosePrinter(added);
    HANDLE handle = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.name.c_str()), &handle, &admin)) {
        ADD_FAILURE() << "OpenPrinterW: " << plat_ErrorName(GetLastError());
        return nullptr;
    }
    return handle;
}

} // namespace mrltest
