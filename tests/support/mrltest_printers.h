// Printers of the stand-in spooler for tests: a driver whose files are the
// build's (linked into the machine root's driver directory, together with
// any fixture files a test names) and whose data file is a sample model, a
// fixture or none, and a printer of that driver, handed back open.
#pragma once

#include "mrltest.h"

#include <string>
#include <vector>

namespace mrltest {

// The data files of the sample models in the build's driver folder.
#define MRLTEST_COLOR_MODEL u"MRLCMFP.DDD" // colour multifunction model, with companion MRLCMFPS.DDD
#define MRLTEST_MONO_MODEL u"MRLMONO.DDD"  // monochrome printer, with companion MRLMONOS.DDD

struct TestPrinter {
    std::u16string name = u"MRL Test Printer"; // printer and driver name
    std::u16string port = u"C:\\test.prn";     // where its documents are captured
    // The driver's data file: a bare file name in the driver directory (a
    // sample model, or the name of one of `files`); empty for none.
    std::u16string dataFile;
    // The driver's rendering and user-interface libraries: bare file names
    // in the driver directory (the build's, or fixture libraries of `files`).
    std::u16string driverPath = u"mrlrender.dll";
    std::u16string configFile = u"mrlprops.dll";
    // Host files linked into the driver directory as they are named (a
    // fixture model and its companion, fixture libraries).
    std::vector<std::string> files;
    // The printer's DEVMODE (dmSize + dmDriverExtra bytes are kept); NULL
    // for a printer without one.
    const DEVMODEW* devMode = nullptr;
};

// Links every file of the build's driver folder, and `files`, into the
// machine root's driver directory, leaving files already there. Links, not a
// mount: a test may add files to the directory (a pre-configuration file)
// without writing into the build. False (with a test failure) when the
// directory is mounted elsewhere or a link cannot be made.
bool LinkDriverDirectory(const std::vector<std::string>& files = {});

// Links a host file into the machine root's driver directory under `name`,
// in place of a file of that name already there: a test double standing in
// for a driver file (LinkDriverDirectory and InstallTestPrinter leave it).
// False (with a test failure) as LinkDriverDirectory.
bool LinkDriverFileAs(const std::string& file, const std::string& name);

// The colour engine double without the convert entry (a host file outside
// the driver folder), to link in as "MRLCOLOR.so" or under the engine name
// a fixture description gives.
#define MRLTEST_COLOR_ENGINE_NOCONV MRL_TEST_COLOR_ENGINE_NOCONV

// Installs the printer's driver and the printer (replacing a printer of the
// same name) and returns its handle, opened with PRINTER_ALL_ACCESS; the
// caller closes it with ClosePrinter. NULL with a test failure when a step
// fails.
HANDLE InstallTestPrinter(const TestPrinter& printer);

} // namespace mrltest
