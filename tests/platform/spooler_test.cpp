// The spooler: drivers, printers, printer data, raw jobs and what persists
// in the machine root. Forms are in forms_test.cpp.

#include "mrltest.h"

#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace mrltest;

namespace {

// The spooler structures and calls take LPWSTR even for input. The cast does not make a literal
// writable, so use this for input strings alone.
LPWSTR W(const char16_t* s) { return const_cast<LPWSTR>(s); }

// A null pointer in a returned record becomes the text "(null)", so a comparison fails with a
// message instead of crashing.
std::u16string Str(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(u"(null)"); }

// The size of a returned record under the packing rule: the fixed part, then
// each item at a pointer-aligned offset, in the order the record lists them.
DWORD Packed(size_t fixed, std::initializer_list<size_t> items) {
    size_t end = fixed;
    // Rounds up before each item and not after the last. With 8-byte pointers, a fixed part of 16
    // and items of 10 and 6 bytes, the items start at 16 and 32 and the total is 38.
    for (size_t n : items) end = (end + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*) + n;
    return (DWORD)end;
}

// Gives bytes, not characters, and counts the terminator: u"RAW" is 8.
size_t Chars(const char16_t* s) { return (std::char_traits<char16_t>::length(s) + 1) * sizeof(WCHAR); }

// Joins literals at compile time, so name has to be a string literal itself. The result can be
// stored in a record without any question of lifetime.
#define DRIVER_FILE(name) PLAT_DRIVER_DIRECTORY u"\\" name

// Arrays and not pointers, so that sizeof gives the size in bytes with the terminator; the DEVMODE
// test copies kPrinter that way.
const char16_t kDriver[] = u"MRL Test Driver";
const char16_t kPrinter[] = u"MRL Test Printer";
const char16_t kEnv[] = u"Windows NT x86";

#pragma pack(push, 1)
// A DEVMODEW is followed directly by dmDriverExtra bytes of driver data. Packing to one byte rules
// out a gap between the two parts, so a pointer to pub can be passed as a DEVMODE with 8 private
// bytes.
struct DevModeWithPrivate {
    DEVMODEW pub;
    BYTE priv[8];
};
#pragma pack(pop)

// Base of the spooler tests: puts the driver's files in place, supplies valid records for a test
// to alter, and keeps the handles to be closed at the end. The driver itself is not installed; a
// test that needs it calls InstallDriver first.
class SpoolerTest : public RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        // These are the files DriverInfo names. An install is refused when one is missing, but the
        // spooler calls in these tests do not need them to be real modules, so any content does.
        for (const char16_t* f : {DRIVER_FILE(u"mrlrender.so"), DRIVER_FILE(u"mrltest.ddd"),
                                  DRIVER_FILE(u"mrlprops.so"), DRIVER_FILE(u"mrlhelp.hlp"),
                                  DRIVER_FILE(u"mrlres.res"), DRIVER_FILE(u"mrlsetdb.so")})
            WriteWinFile(f, "dummy");
    }

    void TearDown() override {
        // Handles are closed while the root still exists. The results are not checked, since a
        // test may have deleted the printer behind a handle.
        for (HANDLE h : open_) ClosePrinter(h);
        RootTest::TearDown();
    }

    // A level 3 record that installs as it is; tests change one field to provoke one error. It
    // mixes a full path with bare names so that both forms are used. The strings are literals, so
    // the record can be returned by value.
    DRIVER_INFO_3W DriverInfo() {
        DRIVER_INFO_3W d{};
        d.cVersion = 3;
        d.pName = W(kDriver);
        d.pEnvironment = W(kEnv);
        d.pDriverPath = W(DRIVER_FILE(u"mrlrender.so")); // full path
        d.pDataFile = W(u"mrltest.ddd");                  // bare name
        d.pConfigFile = W(u"mrlprops.so");
        d.pHelpFile = W(u"mrlhelp.hlp");
        // A list of strings, each with its zero, closed by one more zero. The literal spells out
        // the zero after the last name, and its implicit terminator closes the list.
        d.pDependentFiles = W(u"mrlres.res\0mrlsetdb.so\0");
        d.pMonitorName = nullptr;
        d.pDefaultDataType = W(u"RAW");
        return d;
    }

    void InstallDriver() {
        DRIVER_INFO_3W d = DriverInfo();
        // A failed ASSERT leaves this helper alone, not the calling test, which then goes on
        // without a driver.
        ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, (LPBYTE)&d)) << plat_ErrorName(GetLastError());
    }

    // Keeps the name and port pointers it is given, so these must live until the record has been
    // used. Attributes, DefaultPriority and pDevMode stay zero unless a test sets them.
    PRINTER_INFO_2W PrinterInfo(const char16_t* name, const char16_t* port) {
        PRINTER_INFO_2W p{};
        p.pPrinterName = W(name);
        p.pPortName = W(port);
        p.pDriverName = W(kDriver);
        p.pComment = W(u"Test comment");
        p.pLocation = W(u"Lab");
        p.pShareName = W(u"");
        p.pPrintProcessor = W(u"WinPrint");
        p.pDatatype = W(u"RAW");
        p.Priority = 1;
        return p;
    }

    // Adds a printer; its handle is closed at the end of the test.
    HANDLE AddTestPrinter(const char16_t* name = kPrinter, const char16_t* port = u"LPT1:",
                          DEVMODEW* devMode = nullptr) {
        PRINTER_INFO_2W p = PrinterInfo(name, port);
        p.pDevMode = devMode;
        HANDLE h = AddPrinterW(nullptr, 2, (LPBYTE)&p);
        // Not an ASSERT, because those cannot be used in a function that returns a value. The
        // caller gets null after a failure.
        EXPECT_NE(h, nullptr) << plat_ErrorName(GetLastError());
        if (h) open_.push_back(h);
        return h;
    }

    // A null name opens the print server instead of a printer. The access asked for here stays
    // with the handle and decides what later calls on it may do.
    HANDLE Open(const char16_t* name, ACCESS_MASK access) {
        PRINTER_DEFAULTSW d{nullptr, nullptr, access};
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW(W(name), &h, &d)) << plat_ErrorName(GetLastError());
        if (h) open_.push_back(h);
        return h;
    }

    // Also takes the handle out of open_, or TearDown would close it a second time.
    void Close(HANDLE h) {
        EXPECT_TRUE(ClosePrinter(h));
        for (auto it = open_.begin(); it != open_.end(); ++it)
            if (*it == h) {
                // Erasing invalidates the iterator, so the loop has to end here.
                open_.erase(it);
                break;
            }
    }

    // Handles still to be closed by TearDown. A test that calls OpenPrinterW itself adds its
    // handle here.
    std::vector<HANDLE> open_;
};

// A BOOL size query as CheckSizeQuery wants it.
SizeOutcome Outcome(BOOL ok, DWORD needed) { return SizeOutcome{ok != FALSE, needed, ok ? 0 : GetLastError()}; }

// ---------------------------------------------------------------- drivers

TEST_F(SpoolerTest, DriverInstallRefusesWhatWindowsRefuses) {
    DRIVER_INFO_3W missing = DriverInfo();
    // The first name of the list exists and the second does not, so the whole list must be checked
    // and not just its start.
    missing.pDependentFiles = W(u"mrlres.res\0notthere.dll\0");
    DRIVER_INFO_3W elsewhere = DriverInfo();
    elsewhere.pConfigFile = W(u"C:\\WINDOWS\\system32\\mrlprops2.so");
    DRIVER_INFO_3W otherEnv = DriverInfo();
    otherEnv.pEnvironment = W(u"Windows x64");
    // The file does exist at the path given, so the refusal is about the folder and not about a
    // missing file.
    WriteWinFile(u"C:\\WINDOWS\\system32\\mrlprops2.so", "not in the driver directory");
    // Some rows hold two errors and so fix the order of the checks. The level rows pass the record
    // with the missing file and expect the level error; the row without administrator rights
    // passes the wrong environment and expects access denied.
    struct Case {
        const char* what;
        DWORD level;
        DRIVER_INFO_3W* info;
        bool admin;
        DWORD error;
    } cases[] = {
        {"dependent file missing", 3, &missing, true, ERROR_FILE_NOT_FOUND},
        {"file only outside the driver directory", 3, &elsewhere, true, ERROR_FILE_NOT_FOUND},
        {"other environment", 3, &otherEnv, true, ERROR_INVALID_ENVIRONMENT},
        {"level 1", 1, &missing, true, ERROR_INVALID_LEVEL},
        {"level 4", 4, &missing, true, ERROR_INVALID_LEVEL},
        {"no record", 3, nullptr, true, ERROR_INVALID_PARAMETER},
        {"not an administrator", 3, &otherEnv, false, ERROR_ACCESS_DENIED},
    };
    for (auto& c : cases) {
        plat_SetUserIsAdministrator(c.admin);
        SetLastError(kPoison);
        EXPECT_FALSE(AddPrinterDriverW(nullptr, c.level, (LPBYTE)c.info)) << c.what;
        EXPECT_EQ(GetLastError(), c.error)
            << c.what << ": expected " << plat_ErrorName(c.error) << ", got " << plat_ErrorName(GetLastError());
    }
    // Given back first, or AddPrinterW would be refused for lack of rights and say nothing about
    // the driver.
    plat_SetUserIsAdministrator(TRUE);
    PRINTER_INFO_2W p = PrinterInfo(kPrinter, u"LPT1:");
    SetLastError(kPoison);
    // The refused installs must have left no driver behind, so a printer that names it is refused
    // as well.
    EXPECT_EQ(AddPrinterW(nullptr, 2, (LPBYTE)&p), nullptr) << "no driver was installed";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_UNKNOWN_PRINTER_DRIVER) << plat_ErrorName(GetLastError());
}

// Drivers name their libraries "x.dll", found as the module loader finds them
// ("x.so" here); a driver may come without a data file.
TEST_F(SpoolerTest, DllNamesAndAMissingDataFile) {
    DRIVER_INFO_3W d = DriverInfo();
    d.pDriverPath = W(u"mrlrender.dll");
    d.pConfigFile = W(u"mrlprops.dll");
    d.pDataFile = nullptr;
    // One name here, with the same double ending: the written zero ends the name and the implicit
    // one ends the list.
    d.pDependentFiles = W(u"mrlres.dll\0");
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, (LPBYTE)&d)) << plat_ErrorName(GetLastError());
    HANDLE h = AddTestPrinter();
    BYTE buf[2048];
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 2, buf, sizeof buf, &needed)) << plat_ErrorName(GetLastError());
    const DRIVER_INFO_2W* i = (const DRIVER_INFO_2W*)buf;
    // The reported path keeps the name as given, ".dll", although the file found for it is
    // "mrlrender.so".
    EXPECT_EQ(std::u16string(i->pDriverPath), std::u16string(PLAT_DRIVER_DIRECTORY u"\\mrlrender.dll"));
    // A file that was not given is reported as null, not as an empty string.
    EXPECT_EQ(i->pDataFile, nullptr);
    // The rest of the record is what was accepted above, so the failure comes from this name, for
    // which neither spelling exists.
    d.pDriverPath = W(u"mrlmissing.dll");
    SetLastError(kPoison);
    EXPECT_FALSE(AddPrinterDriverW(nullptr, 3, (LPBYTE)&d));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND) << plat_ErrorName(GetLastError());
}

TEST_F(SpoolerTest, DriverLevelsReportFullPaths) {
    InstallDriver();
    HANDLE h = AddTestPrinter();
    const char16_t* dir = PLAT_DRIVER_DIRECTORY u"\\";
    std::u16string render = std::u16string(dir) + u"mrlrender.so", data = std::u16string(dir) + u"mrltest.ddd",
                   config = std::u16string(dir) + u"mrlprops.so", help = std::u16string(dir) + u"mrlhelp.hlp",
                   res = std::u16string(dir) + u"mrlres.res", setdb = std::u16string(dir) + u"mrlsetdb.so";
    // As Chars, for strings put together at run time.
    auto bytes = [](const std::u16string& s) { return (s.size() + 1) * sizeof(WCHAR); };

    // Names are listed in the order of the record's fields. Files given by bare name count with
    // the full path, because that is what is reported.
    DWORD need2 = Packed(sizeof(DRIVER_INFO_2W),
                         {Chars(kDriver), Chars(kEnv), bytes(render), bytes(data), bytes(config)});
    // The dependent files form one item: two strings with their zeros and 2 bytes for the closing
    // zero, with no alignment between them. The missing monitor name is null and takes no room.
    DWORD need3 = Packed(sizeof(DRIVER_INFO_3W), {Chars(kDriver), Chars(kEnv), bytes(render), bytes(data),
                                                  bytes(config), bytes(help), bytes(res) + bytes(setdb) + 2,
                                                  Chars(u"RAW")});
    for (DWORD level : {2u, 3u}) {
        CheckSizeQuery(
            [&](void* buf, DWORD cb) {
                DWORD needed = kPoison;
                BOOL ok = GetPrinterDriverW(h, nullptr, level, (LPBYTE)buf, cb, &needed);
                return Outcome(ok, needed);
            },
            level == 2 ? need2 : need3, 1, ERROR_INSUFFICIENT_BUFFER);
    }

    // Exactly the size worked out above, so the call must succeed without a byte to spare.
    std::vector<BYTE> buf(need3);
    DWORD needed = kPoison;
    // Names the environment, where the size queries passed null; both must mean the same one here.
    ASSERT_TRUE(GetPrinterDriverW(h, W(kEnv), 3, buf.data(), need3, &needed)) << plat_ErrorName(GetLastError());
    const DRIVER_INFO_3W* d = (const DRIVER_INFO_3W*)buf.data();
    EXPECT_EQ(d->cVersion, 3u);
    EXPECT_EQ(Str(d->pName), kDriver);
    EXPECT_EQ(Str(d->pEnvironment), kEnv);
    EXPECT_EQ(Str(d->pDriverPath), render);
    EXPECT_EQ(Str(d->pDataFile), data);
    EXPECT_EQ(Str(d->pConfigFile), config);
    EXPECT_EQ(Str(d->pHelpFile), help);
    ASSERT_NE(d->pDependentFiles, nullptr);
    // The names lie inside the list, so it is compared by length and not as one string. The 3 is
    // the zero between the names and the two at the end.
    EXPECT_EQ(std::u16string(d->pDependentFiles, res.size() + setdb.size() + 3),
              res + u'\0' + setdb + std::u16string(2, u'\0'));
    EXPECT_EQ(d->pMonitorName, nullptr) << "no monitor given";
    EXPECT_EQ(Str(d->pDefaultDataType), u"RAW");
    // The pointer must lead into the caller's buffer, behind the fixed part and before its end.
    EXPECT_GE((const BYTE*)d->pDependentFiles, buf.data() + sizeof(DRIVER_INFO_3W));
    EXPECT_LT((const BYTE*)d->pDependentFiles, buf.data() + need3);

    // The buffer would hold a level 3 record, so these errors come from the arguments and not from
    // the size.
    struct Case {
        const char* what;
        const char16_t* env;
        DWORD level;
        DWORD error;
    } cases[] = {
        {"other environment", u"Windows x64", 3, ERROR_INVALID_ENVIRONMENT},
        {"level 1", nullptr, 1, ERROR_INVALID_LEVEL},
        {"level 6", nullptr, 6, ERROR_INVALID_LEVEL},
    };
    for (auto& c : cases) {
        SetLastError(kPoison);
        EXPECT_FALSE(GetPrinterDriverW(h, W(c.env), c.level, buf.data(), need3, &needed)) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what << ": expected " << plat_ErrorName(c.error);
    }
}

TEST_F(SpoolerTest, AnInstalledDriverIsReplaced) {
    InstallDriver();
    DRIVER_INFO_3W d = DriverInfo();
    // A file that set-up has placed, so the second install passes the file checks and just the
    // record differs.
    d.pDataFile = W(u"mrlres.res");
    d.pDependentFiles = nullptr;
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, (LPBYTE)&d)) << plat_ErrorName(GetLastError());
    HANDLE h = AddTestPrinter();
    BYTE buf[2048];
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 3, buf, sizeof buf, &needed));
    const DRIVER_INFO_3W* got = (const DRIVER_INFO_3W*)buf;
    // The same driver name was installed twice without an error, and the later record is the one
    // reported.
    EXPECT_EQ(Str(got->pDataFile), PLAT_DRIVER_DIRECTORY u"\\mrlres.res");
    EXPECT_EQ(got->pDependentFiles, nullptr) << "the new record has no dependent files";
}

TEST_F(SpoolerTest, DriverDirectoryIsTheEnvironmentFolder) {
    // 40 characters and the terminator, so the call must ask for 82 bytes.
    const char16_t kDir[] = u"C:\\WINDOWS\\system32\\spool\\DRIVERS\\W32X86";
    auto bytes = CheckSizeQuery(
        [](void* buf, DWORD cb) {
            DWORD needed = kPoison;
            BOOL ok = GetPrinterDriverDirectoryW(nullptr, nullptr, 1, (LPBYTE)buf, cb, &needed);
            return Outcome(ok, needed);
        },
        sizeof kDir, 1, ERROR_INSUFFICIENT_BUFFER);
    ASSERT_EQ(bytes.size(), sizeof kDir);
    EXPECT_EQ(memcmp(bytes.data(), kDir, sizeof kDir), 0);
    // Larger than the 82 bytes needed, so the failures below are about the level and the
    // environment, not about room.
    BYTE buf[256];
    DWORD needed = kPoison;
    SetLastError(kPoison);
    EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 2, buf, sizeof buf, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL) << plat_ErrorName(GetLastError());
    SetLastError(kPoison);
    EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, W(u"Windows IA64"), 1, buf, sizeof buf, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_ENVIRONMENT) << plat_ErrorName(GetLastError());
}

// ---------------------------------------------------------------- printers

TEST_F(SpoolerTest, AddPrinterRefusals) {
    InstallDriver();
    // Takes the name that the "name in use" row asks for again in other case.
    AddTestPrinter();
    PRINTER_INFO_2W noDriver = PrinterInfo(u"Other", u"LPT1:");
    noDriver.pDriverName = W(u"No Such Driver");
    PRINTER_INFO_2W sameName = PrinterInfo(u"mrl test PRINTER", u"LPT1:"); // names match without case
    PRINTER_INFO_2W empty = PrinterInfo(u"", u"LPT1:");
    PRINTER_INFO_2W backslash = PrinterInfo(u"a\\b", u"LPT1:");
    PRINTER_INFO_2W comma = PrinterInfo(u"a,b", u"LPT1:");
    // A record with nothing wrong in it. The level 1 and non-administrator rows use it, so their
    // errors can come from nothing but the level or the right.
    PRINTER_INFO_2W fine = PrinterInfo(u"Fine", u"LPT1:");
    DEVMODEW tiny{};
    tiny.dmSize = 40; // less than any DEVMODE
    PRINTER_INFO_2W badDevMode = PrinterInfo(u"Fine", u"LPT1:");
    badDevMode.pDevMode = &tiny;
    DEVMODEW huge{};
    huge.dmSize = 0xFFFF; // damaged: would be read far past the record
    PRINTER_INFO_2W hugeDevMode = PrinterInfo(u"Fine", u"LPT1:");
    hugeDevMode.pDevMode = &huge;
    PRINTER_INFO_2W badPriority = PrinterInfo(u"Fine", u"LPT1:");
    badPriority.DefaultPriority = 100;
    // Every row must give a null handle, so there is nothing to close.
    struct Case {
        const char* what;
        DWORD level;
        PRINTER_INFO_2W* info;
        bool admin;
        DWORD error;
    } cases[] = {
        {"unknown driver", 2, &noDriver, true, ERROR_UNKNOWN_PRINTER_DRIVER},
        {"name in use", 2, &sameName, true, ERROR_PRINTER_ALREADY_EXISTS},
        {"empty name", 2, &empty, true, ERROR_INVALID_PRINTER_NAME},
        {"backslash in name", 2, &backslash, true, ERROR_INVALID_PRINTER_NAME},
        {"comma in name", 2, &comma, true, ERROR_INVALID_PRINTER_NAME},
        {"DEVMODE too small", 2, &badDevMode, true, ERROR_INVALID_PARAMETER},
        {"DEVMODE of a damaged size", 2, &hugeDevMode, true, ERROR_INVALID_PARAMETER},
        {"priority past 99", 2, &badPriority, true, ERROR_INVALID_PRIORITY},
        {"level 1", 1, &fine, true, ERROR_INVALID_LEVEL},
        {"no record", 2, nullptr, true, ERROR_INVALID_PARAMETER},
        {"not an administrator", 2, &fine, false, ERROR_ACCESS_DENIED},
    };
    for (auto& c : cases) {
        // Set for each row, because the right is a setting of the platform and outlives the call.
        plat_SetUserIsAdministrator(c.admin);
        SetLastError(kPoison);
        EXPECT_EQ(AddPrinterW(nullptr, c.level, (LPBYTE)c.info), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error)
            << c.what << ": expected " << plat_ErrorName(c.error) << ", got " << plat_ErrorName(GetLastError());
    }
}

TEST_F(SpoolerTest, GetPrinterLevelsPackStringsAndDevModeAfterTheRecord) {
    InstallDriver();
    // Zeroed first: the whole structure is compared byte by byte further down, including the
    // fields not set here.
    DevModeWithPrivate dm{};
    // 34 bytes with the terminator, which fits the 32 characters of dmDeviceName.
    memcpy(dm.pub.dmDeviceName, kPrinter, sizeof kPrinter);
    dm.pub.dmSpecVersion = DM_SPECVERSION;
    dm.pub.dmSize = sizeof(DEVMODEW);
    // Announces the 8 bytes that follow pub. Without it the private part would not belong to the
    // DEVMODE and would be lost.
    dm.pub.dmDriverExtra = sizeof dm.priv;
    dm.pub.dmFields = DM_PAPERSIZE;
    dm.pub.dmPaperSize = DMPAPER_A4;
    memcpy(dm.priv, "PRIVATE!", 8);
    HANDLE h = AddTestPrinter(kPrinter, u"LPT1:", &dm.pub);

    // Built by the spooler from the printer name, the driver name and the location, joined by
    // commas.
    const char16_t* description = u"MRL Test Printer,MRL Test Driver,Lab";
    // For level 2 the DEVMODE stands between the strings, where its field comes in the record.
    // Strings that are empty still cost 2 bytes for their zero, while the null server name costs
    // nothing.
    struct Case {
        DWORD level;
        DWORD needed;
    } cases[] = {
        {1, Packed(sizeof(PRINTER_INFO_1W), {Chars(description), Chars(kPrinter), Chars(u"Test comment")})},
        {2, Packed(sizeof(PRINTER_INFO_2W), {Chars(kPrinter), Chars(u""), Chars(u"LPT1:"), Chars(kDriver),
                                             Chars(u"Test comment"), Chars(u"Lab"), sizeof dm, Chars(u""),
                                             Chars(u"WinPrint"), Chars(u"RAW"), Chars(u"")})},
        {4, Packed(sizeof(PRINTER_INFO_4W), {Chars(kPrinter)})},
        {5, Packed(sizeof(PRINTER_INFO_5W), {Chars(kPrinter), Chars(u"LPT1:")})},
    };
    for (auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        CheckSizeQuery(
            [&](void* buf, DWORD cb) {
                DWORD needed = kPoison;
                BOOL ok = GetPrinterW(h, c.level, (LPBYTE)buf, cb, &needed);
                return Outcome(ok, needed);
            },
            c.needed, 1, ERROR_INSUFFICIENT_BUFFER);
    }

    // cases[1] is level 2, the largest of the records, so the same buffer also serves the level 5
    // query below.
    std::vector<BYTE> buf(cases[1].needed);
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterW(h, 2, buf.data(), (DWORD)buf.size(), &needed));
    const PRINTER_INFO_2W* p = (const PRINTER_INFO_2W*)buf.data();
    EXPECT_EQ(p->pServerName, nullptr);
    EXPECT_EQ(Str(p->pPrinterName), kPrinter);
    EXPECT_EQ(Str(p->pPortName), u"LPT1:");
    EXPECT_EQ(Str(p->pDriverName), kDriver);
    EXPECT_EQ(Str(p->pComment), u"Test comment");
    EXPECT_EQ(Str(p->pLocation), u"Lab");
    EXPECT_EQ(Str(p->pPrintProcessor), u"WinPrint");
    EXPECT_EQ(Str(p->pDatatype), u"RAW");
    EXPECT_TRUE(p->Attributes & PRINTER_ATTRIBUTE_LOCAL);
    EXPECT_EQ(p->cJobs, 0u);
    ASSERT_NE(p->pDevMode, nullptr);
    // Offset of the DEVMODE from the start of the buffer, used for the alignment check and the
    // bounds check.
    size_t at = (const BYTE*)p->pDevMode - buf.data();
    EXPECT_EQ(at % sizeof(void*), 0u) << "DEVMODE pointer-aligned";
    // Fatal, since the comparison that follows would otherwise read outside the buffer.
    ASSERT_LE(at + sizeof dm, buf.size()) << "DEVMODE inside the caller's buffer";
    EXPECT_EQ(memcmp(p->pDevMode, &dm, sizeof dm), 0) << "public and private part kept";

    ASSERT_TRUE(GetPrinterW(h, 5, buf.data(), (DWORD)buf.size(), &needed));
    const PRINTER_INFO_5W* p5 = (const PRINTER_INFO_5W*)buf.data();
    EXPECT_EQ(Str(p5->pPortName), u"LPT1:");
    // The test never set the two timeouts, so these are the values a new printer gets.
    EXPECT_EQ(p5->DeviceNotSelectedTimeout, 15000u);
    EXPECT_EQ(p5->TransmissionRetryTimeout, 45000u);

    for (DWORD level : {0u, 3u, 6u, 9u}) {
        SetLastError(kPoison);
        EXPECT_FALSE(GetPrinterW(h, level, buf.data(), (DWORD)buf.size(), &needed)) << level;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL) << "level " << level;
    }
}

TEST_F(SpoolerTest, OpenPrinterAccessAndBadHandles) {
    InstallDriver();
    AddTestPrinter();
    // A value that is neither null nor a handle, so the failing open starts from something
    // recognisable.
    HANDLE h = (HANDLE)(uintptr_t)kPoison;
    SetLastError(kPoison);
    EXPECT_FALSE(OpenPrinterW(W(u"No Such Printer"), &h, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME) << plat_ErrorName(GetLastError());

    // No defaults: use only, so changing printer data is refused.
    ASSERT_TRUE(OpenPrinterW(W(u"mrl test printer"), &h, nullptr));
    // Opened without the Open helper, which would pass defaults, so the handle is registered by
    // hand.
    open_.push_back(h);
    DWORD v = 1;
    EXPECT_EQ(SetPrinterDataW(h, W(u"Value"), REG_DWORD, (LPBYTE)&v, sizeof v), (DWORD)ERROR_ACCESS_DENIED);
    BYTE buf[1024];
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterW(h, 4, buf, sizeof buf, &needed));
    EXPECT_EQ(Str(((PRINTER_INFO_4W*)buf)->pPrinterName), kPrinter) << "the stored name, not the name as opened";

    plat_SetUserIsAdministrator(FALSE);
    // Rights are checked when the printer is opened and not first when they are used.
    for (ACCESS_MASK access : {(ACCESS_MASK)PRINTER_ACCESS_ADMINISTER, (ACCESS_MASK)PRINTER_ALL_ACCESS}) {
        PRINTER_DEFAULTSW d{nullptr, nullptr, access};
        h = (HANDLE)(uintptr_t)kPoison;
        SetLastError(kPoison);
        EXPECT_FALSE(OpenPrinterW(W(kPrinter), &h, &d)) << std::hex << access;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED) << plat_ErrorName(GetLastError());
    }
    // Still without administrator rights: plain use must be granted. Open reports a failure
    // itself, so the result is not needed.
    Open(kPrinter, PRINTER_ACCESS_USE);
    plat_SetUserIsAdministrator(TRUE);

    // A server handle reaches forms only.
    HANDLE server = nullptr;
    ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
    open_.push_back(server);
    SetLastError(kPoison);
    EXPECT_FALSE(GetPrinterW(server, 2, buf, sizeof buf, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE) << plat_ErrorName(GetLastError());
    DWORD returned = 0;
    // A size of 0 brings the error for a small buffer, which shows that the server handle was
    // accepted.
    EXPECT_FALSE(EnumFormsW(server, 1, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);

    // Close also removes it from open_, so this old value is not closed again at the end of the
    // test.
    HANDLE closed = Open(kPrinter, 0);
    Close(closed);
    // Four kinds of bad handle: null, a made-up number, the usual invalid value and one that was
    // good until a moment ago. Each call must refuse them all with the same error.
    for (HANDLE bad : {(HANDLE) nullptr, (HANDLE)(uintptr_t)0x1234, INVALID_HANDLE_VALUE, closed}) {
        SetLastError(kPoison);
        EXPECT_FALSE(ClosePrinter(bad));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
        SetLastError(kPoison);
        EXPECT_FALSE(GetPrinterW(bad, 2, buf, sizeof buf, &needed));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
        SetLastError(kPoison);
        // buf holds no document record. The handle has to be refused before the record is looked
        // at.
        EXPECT_EQ(StartDocPrinterW(bad, 1, buf), 0u);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
        DWORD written = kPoison;
        SetLastError(kPoison);
        EXPECT_FALSE(WritePrinter(bad, buf, 1, &written));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
        // The printer data calls return the error code itself, so here the result is compared and
        // not the last error.
        EXPECT_EQ(GetPrinterDataW(bad, W(u"x"), nullptr, buf, sizeof buf, &needed), (DWORD)ERROR_INVALID_HANDLE);
        EXPECT_FALSE(EnumFormsW(bad, 1, buf, sizeof buf, &needed, &returned));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    }
}

// Changes every setting through one level 2 call, reads them back, then checks what is refused. A
// level 2 call replaces the whole set, so the record starts from the full PrinterInfo.
TEST_F(SpoolerTest, SetPrinterChangesLevelTwoSettings) {
    InstallDriver();
    HANDLE h = AddTestPrinter();
    DevModeWithPrivate dm{};
    dm.pub.dmSize = sizeof(DEVMODEW);
    dm.pub.dmDriverExtra = sizeof dm.priv;
    dm.pub.dmPaperSize = DMPAPER_LEGAL;
    // The name is the printer's own, because a different one counts as a rename and is refused
    // below.
    PRINTER_INFO_2W p = PrinterInfo(kPrinter, u"FILE:C:\\out\\x.prn");
    p.pComment = W(u"New comment");
    p.pLocation = W(u"Room 2");
    p.pShareName = W(u"shared");
    p.Attributes = PRINTER_ATTRIBUTE_SHARED;
    p.Priority = 7;
    p.DefaultPriority = 3;
    p.pDevMode = &dm.pub;
    ASSERT_TRUE(SetPrinterW(h, 2, (LPBYTE)&p, 0)) << plat_ErrorName(GetLastError());
    BYTE buf[2048];
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterW(h, 2, buf, sizeof buf, &needed));
    const PRINTER_INFO_2W* got = (const PRINTER_INFO_2W*)buf;
    EXPECT_EQ(Str(got->pPortName), u"FILE:C:\\out\\x.prn");
    EXPECT_EQ(Str(got->pComment), u"New comment");
    EXPECT_EQ(Str(got->pLocation), u"Room 2");
    EXPECT_EQ(Str(got->pShareName), u"shared");
    // The local flag was not passed in p; the spooler adds it to what was set.
    EXPECT_EQ(got->Attributes, (DWORD)(PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_LOCAL));
    EXPECT_EQ(got->Priority, 7u);
    EXPECT_EQ(got->DefaultPriority, 3u);
    ASSERT_NE(got->pDevMode, nullptr);
    EXPECT_EQ(got->pDevMode->dmPaperSize, DMPAPER_LEGAL);

    // Copies of the record just accepted with one field changed, so that field is the cause of the
    // refusal.
    PRINTER_INFO_2W renamed = p;
    renamed.pPrinterName = W(u"Another Name");
    PRINTER_INFO_2W badPriority = p;
    badPriority.Priority = 100;
    // Same printer and same record as the successful call, but without the administer right on the
    // handle.
    HANDLE user = Open(kPrinter, PRINTER_ACCESS_USE);
    struct Case {
        const char* what;
        HANDLE h;
        DWORD level;
        PRINTER_INFO_2W* info;
        DWORD error;
    } cases[] = {
        {"rename", h, 2, &renamed, ERROR_INVALID_PRINTER_NAME},
        {"priority 100", h, 2, &badPriority, ERROR_INVALID_PRIORITY},
        {"use-only handle", user, 2, &p, ERROR_ACCESS_DENIED},
        {"level 5", h, 5, &p, ERROR_INVALID_LEVEL},
        {"no record", h, 2, nullptr, ERROR_INVALID_PARAMETER},
    };
    for (auto& c : cases) {
        SetLastError(kPoison);
        EXPECT_FALSE(SetPrinterW(c.h, c.level, (LPBYTE)c.info, 0)) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what << ": expected " << plat_ErrorName(c.error) << ", got "
                                           << plat_ErrorName(GetLastError());
    }
}

TEST_F(SpoolerTest, EnumPrintersInNameOrder) {
    DWORD needed = kPoison, returned = kPoison;
    // With no printer the required size is 0, so even a null buffer is large enough and the call
    // succeeds.
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned))
        << "no printers: nothing needed";
    EXPECT_EQ(needed, 0u);
    EXPECT_EQ(returned, 0u);

    InstallDriver();
    // Added out of order and in mixed case: comparing character codes would put "Bravo" before
    // "alpha", while the expected order ignores case.
    for (const char16_t* name : {u"Charlie", u"alpha", u"Bravo"}) AddTestPrinter(name);
    // The three fixed records stand together and the strings follow. With 8-byte pointers a record
    // is 24 bytes, so the strings start at 72, 88 and 104, and the total is 120.
    DWORD need4 = Packed(3 * sizeof(PRINTER_INFO_4W), {Chars(u"alpha"), Chars(u"Bravo"), Chars(u"Charlie")});
    CheckSizeQuery(
        [&](void* buf, DWORD cb) {
            DWORD n = kPoison;
            returned = kPoison;
            BOOL ok = EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, (LPBYTE)buf, cb, &n, &returned);
            // The count is set on failure too, to 0, and must not report records that were not
            // written.
            EXPECT_EQ(returned, ok ? 3u : 0u);
            return Outcome(ok, n);
        },
        need4, 1, ERROR_INSUFFICIENT_BUFFER);

    // Large enough for every string, so the order and contents can be checked without a size
    // query.
    std::vector<BYTE> buf(4096);
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 1, buf.data(), (DWORD)buf.size(), &needed, &returned));
    ASSERT_EQ(returned, 3u);
    const PRINTER_INFO_1W* p = (const PRINTER_INFO_1W*)buf.data();
    EXPECT_EQ(Str(p[0].pName), u"alpha");
    EXPECT_EQ(Str(p[1].pName), u"Bravo");
    EXPECT_EQ(Str(p[2].pName), u"Charlie");
    EXPECT_EQ(Str(p[1].pDescription), u"Bravo,MRL Test Driver,Lab");
    EXPECT_EQ(p[1].Flags, (DWORD)PRINTER_ENUM_ICON8);

    SetLastError(kPoison);
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 3, buf.data(), (DWORD)buf.size(), &needed, &returned));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL) << plat_ErrorName(GetLastError());
}

TEST_F(SpoolerTest, DeletePrinterNeedsTheAdministerRight) {
    InstallDriver();
    HANDLE admin = AddTestPrinter();
    // Opened before the deletion on purpose: this handle is used again after the printer is gone.
    HANDLE user = Open(kPrinter, PRINTER_ACCESS_USE);
    SetLastError(kPoison);
    EXPECT_FALSE(DeletePrinter(user));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED) << plat_ErrorName(GetLastError());
    ASSERT_TRUE(DeletePrinter(admin)) << plat_ErrorName(GetLastError());

    HANDLE h = nullptr;
    SetLastError(kPoison);
    // A new open fails as for an unknown name, while the old handle below gets the error for a
    // deleted printer.
    EXPECT_FALSE(OpenPrinterW(W(kPrinter), &h, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME) << plat_ErrorName(GetLastError());
    BYTE buf[1024];
    DWORD needed = 0;
    SetLastError(kPoison);
    EXPECT_FALSE(GetPrinterW(user, 2, buf, sizeof buf, &needed)) << "handles outlive the printer but reach nothing";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PRINTER_DELETED) << plat_ErrorName(GetLastError());
    DWORD returned = 0;
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buf, sizeof buf, &needed, &returned));
    EXPECT_EQ(returned, 0u);
}

// ---------------------------------------------------------------- printer data

TEST_F(SpoolerTest, PrinterDataSetGetAndSizes) {
    InstallDriver();
    HANDLE h = AddTestPrinter();
    const BYTE blob[] = {1, 2, 3, 4, 5, 6, 7};
    ASSERT_EQ(SetPrinterDataW(h, W(u"Blob"), REG_BINARY, (LPBYTE)blob, sizeof blob), (DWORD)ERROR_SUCCESS);
    auto bytes = CheckSizeQuery(
        [&](void* buf, DWORD cb) {
            DWORD needed = kPoison, type = kPoison;
            // Asked for as "BLOB" and stored as "Blob": value names match without case.
            DWORD r = GetPrinterDataW(h, W(u"BLOB"), &type, (LPBYTE)buf, cb, &needed);
            // The type is reported even when the buffer is too small, so a caller can learn type
            // and size in one query.
            EXPECT_EQ(type, (DWORD)REG_BINARY);
            // The code comes back as the result, so the outcome is filled in directly and not
            // through Outcome, which reads the last error.
            return SizeOutcome{r == ERROR_SUCCESS, needed, r};
        },
        sizeof blob, 1, ERROR_MORE_DATA);
    EXPECT_EQ(bytes, std::vector<BYTE>(blob, blob + sizeof blob));

    // "PrinterDriverData" as the Ex key name is the same data; other keys are apart.
    BYTE buf[64];
    DWORD needed = kPoison, type = kPoison;
    EXPECT_EQ(GetPrinterDataExW(h, u"PrinterDriverData", u"Blob", &type, buf, sizeof buf, &needed),
              (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(needed, sizeof blob);
    DWORD v = 42;
    // Same value name under another key, with a different type and size, so a mix-up of the two
    // would show.
    ASSERT_EQ(SetPrinterDataExW(h, u"DsDriver", u"Blob", REG_DWORD, (LPBYTE)&v, sizeof v), (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(GetPrinterDataExW(h, u"DsDriver", u"Blob", &type, buf, sizeof buf, &needed), (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_DWORD);
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(GetPrinterDataW(h, W(u"Blob"), &type, buf, sizeof buf, &needed), (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(needed, sizeof blob) << "the DsDriver value did not overwrite the driver data";

    // The calls run while the table is being filled, from the first row to the last, and the loop
    // just compares. The order therefore matters: "no size out" needs the value still present,
    // "delete" removes it and "deleted" looks for it afterwards.
    struct Case {
        const char* what;
        DWORD result;
        DWORD error;
    } cases[] = {
        {"missing value", GetPrinterDataW(h, W(u"Missing"), &type, buf, sizeof buf, &needed), ERROR_FILE_NOT_FOUND},
        {"missing key", GetPrinterDataExW(h, u"NoKey", u"Blob", &type, buf, sizeof buf, &needed),
         ERROR_FILE_NOT_FOUND},
        {"no size out", GetPrinterDataW(h, W(u"Blob"), &type, buf, sizeof buf, nullptr), ERROR_INVALID_PARAMETER},
        {"delete missing", DeletePrinterDataW(h, W(u"Missing")), ERROR_FILE_NOT_FOUND},
        {"delete", DeletePrinterDataW(h, W(u"Blob")), ERROR_SUCCESS},
        {"deleted", GetPrinterDataW(h, W(u"Blob"), &type, buf, sizeof buf, &needed), ERROR_FILE_NOT_FOUND},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.result, c.error) << c.what << ": expected " << plat_ErrorName(c.error) << ", got "
                                     << plat_ErrorName(c.result);
}

TEST_F(SpoolerTest, ChangingPrinterDataNeedsTheAdministerRight) {
    InstallDriver();
    HANDLE admin = AddTestPrinter();
    DWORD v = 5;
    ASSERT_EQ(SetPrinterDataW(admin, W(u"Kept"), REG_DWORD, (LPBYTE)&v, sizeof v), (DWORD)ERROR_SUCCESS);
    // A second handle on the same printer; the right belongs to the handle, so admin can still
    // change data while this one cannot.
    HANDLE user = Open(kPrinter, PRINTER_ACCESS_USE);
    EXPECT_EQ(SetPrinterDataW(user, W(u"Kept"), REG_DWORD, (LPBYTE)&v, sizeof v), (DWORD)ERROR_ACCESS_DENIED);
    // The Ex form on another key must be refused too, not just the driver's own data.
    EXPECT_EQ(SetPrinterDataExW(user, u"DsDriver", u"Kept", REG_DWORD, (LPBYTE)&v, sizeof v),
              (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(DeletePrinterDataW(user, W(u"Kept")), (DWORD)ERROR_ACCESS_DENIED);
    DWORD got = kPoison, needed = kPoison;
    EXPECT_EQ(GetPrinterDataW(user, W(u"Kept"), nullptr, (LPBYTE)&got, sizeof got, &needed), (DWORD)ERROR_SUCCESS)
        << "reading needs only the use right";
    EXPECT_EQ(got, 5u);
}

TEST_F(SpoolerTest, EnumPrinterData) {
    InstallDriver();
    HANDLE h = AddTestPrinter();
    DWORD nameSize = kPoison, dataSize = kPoison;
    // Without any value, index 0 is already past the end, even for a query with both sizes 0.
    EXPECT_EQ(EnumPrinterDataW(h, 0, nullptr, 0, &nameSize, nullptr, nullptr, 0, &dataSize),
              (DWORD)ERROR_NO_MORE_ITEMS);
    const char16_t text[] = u"some text";
    DWORD v = 9;
    // Values are numbered in the order they were set, not by name: index 0 is "Short" and index 1
    // "A longer name".
    ASSERT_EQ(SetPrinterDataW(h, W(u"Short"), REG_DWORD, (LPBYTE)&v, sizeof v), 0u);
    ASSERT_EQ(SetPrinterDataW(h, W(u"A longer name"), REG_SZ, (LPBYTE)text, sizeof text), 0u);

    // Both sizes 0: the largest name (bytes, with its terminator) and the
    // largest data of all values, and success, not ERROR_MORE_DATA.
    EXPECT_EQ(EnumPrinterDataW(h, 0, nullptr, 0, &nameSize, nullptr, nullptr, 0, &dataSize), (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(nameSize, Chars(u"A longer name"));
    EXPECT_EQ(dataSize, sizeof text);

    // The name buffer is large enough and the data size varies, so the data alone decides between
    // success and ERROR_MORE_DATA.
    CheckSizeQuery(
        [&](void* buf, DWORD cb) {
            WCHAR name[64];
            DWORD type = kPoison, n = kPoison, d = kPoison;
            DWORD r = EnumPrinterDataW(h, 1, name, sizeof name, &n, &type, (LPBYTE)buf, cb, &d);
            // The name size must be right even in the calls that fail for lack of data room.
            EXPECT_EQ(n, Chars(u"A longer name"));
            return SizeOutcome{r == ERROR_SUCCESS, d, r};
        },
        sizeof text, 1, ERROR_MORE_DATA);
    // The reverse: room for the data, and a name buffer that varies around the 12 bytes of
    // "Short". Name sizes are in bytes.
    CheckSizeQuery(
        [&](void* buf, DWORD cb) {
            BYTE data[64];
            DWORD type = kPoison, n = kPoison, d = kPoison;
            DWORD r = EnumPrinterDataW(h, 0, (LPWSTR)buf, cb, &n, &type, data, sizeof data, &d);
            // The type is checked after a success; the failing calls are judged by the size and
            // the error.
            if (r == ERROR_SUCCESS) {
                EXPECT_EQ(type, (DWORD)REG_DWORD);
            }
            return SizeOutcome{r == ERROR_SUCCESS, n, r};
        },
        Chars(u"Short"), 1, ERROR_MORE_DATA);

    WCHAR name[64];
    BYTE data[64];
    DWORD type = kPoison;
    ASSERT_EQ(EnumPrinterDataW(h, 1, name, sizeof name, &nameSize, &type, data, sizeof data, &dataSize), 0u);
    EXPECT_EQ(std::u16string(name), u"A longer name");
    EXPECT_EQ(type, (DWORD)REG_SZ);
    EXPECT_EQ(memcmp(data, text, sizeof text), 0);
    // Index 2 is one past the last value, which is how a loop over the values finds its end.
    EXPECT_EQ(EnumPrinterDataW(h, 2, name, sizeof name, &nameSize, &type, data, sizeof data, &dataSize),
              (DWORD)ERROR_NO_MORE_ITEMS);
}

// ---------------------------------------------------------------- jobs

class JobTest : public SpoolerTest {
protected:
    // Starts a document on a new printer with that port; 0 when it fails.
    DWORD Start(HANDLE h, const char16_t* outputFile = nullptr) {
        // A null outputFile stays null and leaves the choice of the capture file to the port.
        DOC_INFO_1W di{W(u"Test document"), W(outputFile), W(u"RAW")};
        return StartDocPrinterW(h, 1, (LPBYTE)&di);
    }

    std::u16string LastCapture() {
        // Zeroed, so the result is an empty string if the call writes nothing.
        WCHAR path[MAX_PATH] = {0};
        plat_GetLastCaptureFile(path, MAX_PATH);
        return path;
    }

    // A job number in decimal, as it appears in the names of capture files.
    std::u16string Id(DWORD id) { return U16(std::to_string(id)); }
};

TEST_F(JobTest, CaptureFileNamesFollowThePort) {
    InstallDriver();
    // The file is never read. It is written so that the folder C:\out exists, since a job into a
    // missing folder is refused.
    WriteWinFile(u"C:\\out\\keep.txt", "");
    // For a port with a path the job id goes before the extension: with id 3,
    // "FILE:C:\out\job.prn" gives "C:\out\job-3.prn" and "c:\out\plain" gives "C:\out\plain-3". A
    // port without a path uses the spool folder and the bare id, "3.prn".
    struct Case {
        const char16_t* port;
        const char16_t* outputFile;
        std::u16string before, after; // the capture file is before + id + after
    } cases[] = {
        {u"FILE:C:\\out\\job.prn", nullptr, u"C:\\out\\job-", u".prn"},
        {u"C:\\out\\job.prn", nullptr, u"C:\\out\\job-", u".prn"},
        {u"c:\\out\\plain", nullptr, u"C:\\out\\plain-", u""},
        {u"FILE:", nullptr, u"C:\\WINDOWS\\system32\\spool\\PRINTERS\\", u".prn"},
        {u"LPT1:", nullptr, u"C:\\WINDOWS\\system32\\spool\\PRINTERS\\", u".prn"},
        {u"LPT1:", u"C:\\out\\given.bin", u"C:\\out\\given.bin", u""}, // used as it is
    };
    int n = 0;
    for (auto& c : cases) {
        // A new printer for every row, because the port belongs to the printer.
        std::u16string name = u"Printer " + U16(std::to_string(++n));
        HANDLE h = AddTestPrinter(name.c_str(), c.port);
        DWORD id = Start(h, c.outputFile);
        ASSERT_NE(id, 0u) << Utf8(c.port) << ": " << plat_ErrorName(GetLastError());
        // A file named by the document is used unchanged, so no id is put in.
        std::u16string expected = c.before + (c.outputFile ? u"" : Id(id)) + c.after;
        EXPECT_EQ(LastCapture(), expected) << Utf8(c.port);
        DWORD written = 0;
        EXPECT_TRUE(WritePrinter(h, (LPVOID) "data", 4, &written));
        // The document is ended before its file is read, so all that was written is expected to be
        // there.
        EXPECT_TRUE(EndDocPrinter(h));
        EXPECT_EQ(ReadWinFile(expected.c_str()), "data") << Utf8(c.port);
    }
}

TEST_F(JobTest, CaptureFilesAreNewForEveryJobAndRefusedFoldersFail) {
    InstallDriver();
    WriteWinFile(u"C:\\out\\keep.txt", "");
    HANDLE h = AddTestPrinter(kPrinter, u"FILE:C:\\out\\job.prn");
    DWORD first = Start(h);
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(EndDocPrinter(h));
    // The same handle may start again once its document has ended, and the higher id keeps the
    // second file apart from the first.
    DWORD second = Start(h);
    EXPECT_GT(second, first);
    EXPECT_TRUE(EndDocPrinter(h));
    EXPECT_TRUE(WinFileExists((u"C:\\out\\job-" + Id(first) + u".prn").c_str()));
    EXPECT_TRUE(WinFileExists((u"C:\\out\\job-" + Id(second) + u".prn").c_str()));

    SetLastError(kPoison);
    // The folder is not created for the job, and the error of the failed file creation reaches the
    // caller.
    EXPECT_EQ(Start(h, u"C:\\no such folder\\x.prn"), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND) << plat_ErrorName(GetLastError());
    plat_DenyPath(u"C:\\out", ERROR_WRITE_PROTECT);
    SetLastError(kPoison);
    EXPECT_EQ(Start(h), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_WRITE_PROTECT) << plat_ErrorName(GetLastError());
    // Without this the denied folder would also fail the next start.
    plat_ClearFaults();

    // The two refused starts must have left no document open on the handle, or this one would
    // fail.
    ASSERT_NE(Start(h), 0u);
    SetLastError(kPoison);
    EXPECT_EQ(Start(h), 0u) << "one document at a time on a handle";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_STATE) << plat_ErrorName(GetLastError());
    EXPECT_TRUE(EndDocPrinter(h));
    // No document is open any more, so the error below is about the level.
    DOC_INFO_1W di{W(u"x"), nullptr, nullptr};
    SetLastError(kPoison);
    EXPECT_EQ(StartDocPrinterW(h, 2, (LPBYTE)&di), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL) << plat_ErrorName(GetLastError());
}

TEST_F(JobTest, WritesTakeWhatTheAllowanceGrants) {
    InstallDriver();
    HANDLE h = AddTestPrinter(kPrinter, u"FILE:");
    ASSERT_NE(Start(h), 0u);
    // Read straight after the start, since a later job would replace the last capture file.
    std::u16string capture = LastCapture();
    EXPECT_TRUE(StartPagePrinter(h));

    // File write faults do not reach printers.
    plat_SetWriteFault(PLAT_WRITE_FILE, 1, 1);
    const std::string text = "0123456789abcdef";
    // Grants at most 5 bytes per call, so the 16 bytes of text go out as 5, 5, 5 and 1.
    plat_SetWriteFault(PLAT_WRITE_PRINTER, 5, 0);
    size_t sent = 0;
    while (sent < text.size()) {
        DWORD written = kPoison;
        // Offers just the part not yet taken. A short write is a success, so the caller has to
        // read written and send the rest.
        ASSERT_TRUE(WritePrinter(h, (LPVOID)(text.data() + sent), (DWORD)(text.size() - sent), &written))
            << plat_ErrorName(GetLastError());
        ASSERT_GT(written, 0u);
        ASSERT_LE(written, 5u) << "a short take";
        sent += written;
    }
    // The allowance is still in force; an empty write must pass and report 0 instead of leaving
    // the count untouched.
    DWORD written = kPoison;
    EXPECT_TRUE(WritePrinter(h, (LPVOID)text.data(), 0, &written)) << "0 bytes is a success";
    EXPECT_EQ(written, 0u);

    // A failure after 20 bytes in all: 4 more are taken, then writes are refused.
    plat_SetWriteFault(PLAT_WRITE_PRINTER, 0, 20);
    written = kPoison;
    EXPECT_TRUE(WritePrinter(h, (LPVOID)text.data(), 16, &written));
    EXPECT_EQ(written, 16u);
    EXPECT_TRUE(WritePrinter(h, (LPVOID)text.data(), 16, &written));
    EXPECT_EQ(written, 4u);
    written = kPoison;
    // A failed write sets the count to 0, so a caller that adds it up stays correct.
    SetLastError(kPoison);
    EXPECT_FALSE(WritePrinter(h, (LPVOID)text.data(), 16, &written));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DISK_FULL) << plat_ErrorName(GetLastError());
    EXPECT_EQ(written, 0u);
    plat_ClearFaults();

    EXPECT_TRUE(EndPagePrinter(h));
    EXPECT_TRUE(EndDocPrinter(h));
    // 16 bytes from the loop, 16 from the full write and 4 from the short one: the file holds
    // exactly what the calls reported as taken.
    EXPECT_EQ(ReadWinFile(capture.c_str()), text + text + text.substr(0, 4));
}

TEST_F(JobTest, DocumentCallsWithoutADocument) {
    InstallDriver();
    HANDLE h = AddTestPrinter();
    // Lambdas without captures turn into plain function pointers, which gives calls with different
    // signatures one form.
    struct Case {
        const char* what;
        BOOL (*call)(HANDLE);
    } cases[] = {
        {"StartPagePrinter", [](HANDLE x) { return StartPagePrinter(x); }},
        {"WritePrinter",
         [](HANDLE x) {
             DWORD w = kPoison;
             return WritePrinter(x, (LPVOID) "x", 1, &w);
         }},
        {"EndPagePrinter", [](HANDLE x) { return EndPagePrinter(x); }},
        {"EndDocPrinter", [](HANDLE x) { return EndDocPrinter(x); }},
        {"AbortPrinter", [](HANDLE x) { return AbortPrinter(x); }},
    };
    // No call here may open a document as a side effect, or the rows after it would stop failing.
    for (auto& c : cases) {
        SetLastError(kPoison);
        EXPECT_FALSE(c.call(h)) << c.what;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_SPL_NO_STARTDOC)
            << c.what << ": expected ERROR_SPL_NO_STARTDOC, got " << plat_ErrorName(GetLastError());
    }
}

TEST_F(JobTest, AbortAndCloseDeleteTheCaptureFile) {
    InstallDriver();
    HANDLE h = AddTestPrinter(kPrinter, u"FILE:");
    ASSERT_NE(Start(h), 0u);
    std::u16string aborted = LastCapture();
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(h, (LPVOID) "abc", 3, &written));
    // The file exists while the document is open, so its absence after the abort is a deletion.
    EXPECT_TRUE(WinFileExists(aborted.c_str()));
    EXPECT_TRUE(AbortPrinter(h));
    EXPECT_FALSE(WinFileExists(aborted.c_str()));
    SetLastError(kPoison);
    EXPECT_FALSE(WritePrinter(h, (LPVOID) "abc", 3, &written)) << "the document has ended";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SPL_NO_STARTDOC);

    // The use right is enough to print, and each handle carries a document of its own.
    HANDLE other = Open(kPrinter, PRINTER_ACCESS_USE);
    ASSERT_NE(Start(other), 0u);
    std::u16string closed = LastCapture();
    EXPECT_NE(closed, aborted);
    BYTE buf[2048];
    DWORD needed = 0;
    // Asked through h while the document belongs to other: the count is that of the printer and
    // not of the handle.
    ASSERT_TRUE(GetPrinterW(h, 2, buf, sizeof buf, &needed));
    EXPECT_EQ(((PRINTER_INFO_2W*)buf)->cJobs, 1u);
    // No EndDocPrinter comes before this, so the close meets an unfinished document.
    Close(other);
    EXPECT_FALSE(WinFileExists(closed.c_str())) << "closing a handle aborts its document";
}

// ---------------------------------------------------------------- faults and persistence

TEST_F(SpoolerTest, InjectedFailuresFailTheNamedCall) {
    InstallDriver();
    HANDLE h = AddTestPrinter();
    BYTE buf[2048];
    DWORD needed = 0;
    // The failure is tied to the name of the call and a count of 1, so it is used up by the first
    // match.
    plat_InjectFailure("GetPrinterW", ERROR_NOT_ENOUGH_MEMORY, 1);
    SetLastError(kPoison);
    EXPECT_FALSE(GetPrinterW(h, 2, buf, sizeof buf, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY) << plat_ErrorName(GetLastError());
    EXPECT_TRUE(GetPrinterW(h, 2, buf, sizeof buf, &needed)) << "only the next call";
    plat_InjectFailure("GetPrinterDataW", ERROR_BADDB, 1);
    // For a call that returns its error, the injected code is the result itself.
    EXPECT_EQ(GetPrinterDataW(h, W(u"x"), nullptr, buf, sizeof buf, &needed), (DWORD)ERROR_BADDB);
    plat_InjectFailure("StartDocPrinterW", ERROR_DISK_FULL, 1);
    SetLastError(kPoison);
    DOC_INFO_1W di{W(u"x"), nullptr, nullptr};
    EXPECT_EQ(StartDocPrinterW(h, 1, (LPBYTE)&di), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DISK_FULL);
}

TEST_F(JobTest, EverythingPersistsInTheMachineRoot) {
    InstallDriver();
    HANDLE h = AddTestPrinter(kPrinter, u"FILE:");
    DWORD v = 77;
    ASSERT_EQ(SetPrinterDataW(h, W(u"Setting"), REG_DWORD, (LPBYTE)&v, sizeof v), 0u);
    // Forms belong to the server, so they are added through a server handle and not through the
    // printer's.
    HANDLE server = Open(nullptr, 0);
    FORM_INFO_1W form{FORM_USER, W(u"Card"), {100000, 50000}, {0, 0, 100000, 50000}};
    ASSERT_TRUE(AddFormW(server, 1, (LPBYTE)&form)) << plat_ErrorName(GetLastError());
    DWORD firstJob = Start(h);
    ASSERT_NE(firstJob, 0u);
    EXPECT_TRUE(EndDocPrinter(h));

    // After this, everything read must come from what was stored in the root and not from memory.
    ASSERT_TRUE(plat_SetRoot(Root().c_str())) << "the same root again: every cache is dropped";

    // A fresh handle for the printer, which must be found again by name and with full rights. The
    // server handle from before is used again below and must still work.
    HANDLE again = Open(kPrinter, PRINTER_ALL_ACCESS);
    DWORD got = kPoison, needed = kPoison;
    EXPECT_EQ(GetPrinterDataW(again, W(u"Setting"), nullptr, (LPBYTE)&got, sizeof got, &needed), 0u);
    EXPECT_EQ(got, 77u);
    BYTE buf[2048];
    ASSERT_TRUE(GetPrinterDriverW(again, nullptr, 2, buf, sizeof buf, &needed));
    EXPECT_EQ(Str(((DRIVER_INFO_2W*)buf)->pName), kDriver);
    // Looked up as "card" after being added as "Card", so the stored form also matches without
    // case.
    ASSERT_TRUE(GetFormW(server, W(u"card"), 1, buf, sizeof buf, &needed)) << plat_ErrorName(GetLastError());
    EXPECT_EQ(((FORM_INFO_1W*)buf)->Size.cx, 100000);
    // The counter must be stored too. Starting again from the beginning would give a new job the
    // file name of an old one.
    DWORD nextJob = Start(again);
    EXPECT_GT(nextJob, firstJob) << "job ids keep growing";
    EXPECT_TRUE(EndDocPrinter(again));
}

TEST_F(SpoolerTest, RegistryRefusalsReachTheCaller) {
    InstallDriver();
    // The driver is installed before this, so the failure is met when the printer's values are
    // written.
    plat_DenyRegistryKey(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers", KEY_SET_VALUE);
    PRINTER_INFO_2W p = PrinterInfo(kPrinter, u"LPT1:");
    SetLastError(kPoison);
    EXPECT_EQ(AddPrinterW(nullptr, 2, (LPBYTE)&p), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED) << plat_ErrorName(GetLastError());
    // Cleared before the listing, so that it shows the true state of the registry.
    plat_ClearFaults();
    DWORD needed = kPoison, returned = kPoison;
    // Succeeds with a null buffer just when there is nothing to report, as for an empty list of
    // printers.
    EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned));
    EXPECT_EQ(returned, 0u) << "no half-made printer is left";
}

TEST_F(SpoolerTest, DamagedStoredValuesAreNotTrusted) {
    InstallDriver();
    HANDLE h = AddTestPrinter();
    HKEY k = nullptr;
    // Writes behind the spooler's back, straight into the key where the printer is stored.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                            u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\MRL Test Printer", 0,
                            KEY_ALL_ACCESS, &k),
              0);
    const BYTE junk[] = {0xff, 0xff, 0xff};
    RegSetValueExW(k, u"Default DevMode", 0, REG_BINARY, junk, sizeof junk); // shorter than a DEVMODE
    RegSetValueExW(k, u"Attributes", 0, REG_SZ, (const BYTE*)u"x", 2);       // not a number, no terminator
    // Five characters are 10 bytes, so the terminator is left out. A reader must go by the stored
    // size and not search for a zero.
    RegSetValueExW(k, u"Port", 0, REG_SZ, (const BYTE*)u"LPT2:", 10);        // no terminator
    RegCloseKey(k);
    BYTE buf[2048];
    DWORD needed = 0;
    // The handle was opened before the values were changed, so the expected results also show that
    // they are read anew for each query.
    ASSERT_TRUE(GetPrinterW(h, 2, buf, sizeof buf, &needed)) << plat_ErrorName(GetLastError());
    const PRINTER_INFO_2W* p = (const PRINTER_INFO_2W*)buf;
    // Each bad value falls back on its own: no DEVMODE, no attributes beyond the local flag. The
    // port has just lost its terminator, so its text is still used.
    EXPECT_EQ(p->pDevMode, nullptr);
    EXPECT_EQ(p->Attributes, (DWORD)PRINTER_ATTRIBUTE_LOCAL);
    EXPECT_EQ(Str(p->pPortName), u"LPT2:");
}

TEST_F(JobTest, JobsOnManyThreadsGetTheirOwnIdsAndFiles) {
    InstallDriver();
    AddTestPrinter(kPrinter, u"FILE:");
    constexpr int kThreads = 8, kJobs = 10;
    // One list per thread, made before the threads start. Each thread adds to its own list, so no
    // lock is needed.
    std::vector<std::vector<DWORD>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Every thread opens its own handle, since a handle takes one document at a time. It
            // does not use Open, which would add to the shared open_ from many threads at once.
            PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ACCESS_USE};
            HANDLE h = nullptr;
            if (!OpenPrinterW(W(kPrinter), &h, &d)) return;
            const std::string text = "thread " + std::to_string(t);
            for (int j = 0; j < kJobs; ++j) {
                DOC_INFO_1W di{W(u"doc"), nullptr, nullptr};
                DWORD id = StartDocPrinterW(h, 1, (LPBYTE)&di);
                DWORD written = 0;
                // A failure ends the thread's loop early without a report from here; the missing
                // ids are noticed by the count after the join.
                if (!id || !WritePrinter(h, (LPVOID)text.data(), (DWORD)text.size(), &written) ||
                    !EndDocPrinter(h))
                    break;
                ids[t].push_back(id);
            }
            ClosePrinter(h);
        });
    // The lists may be read from here on, when no thread writes to them any more.
    for (auto& th : threads) th.join();
    std::set<DWORD> seen;
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(ids[t].size(), (size_t)kJobs) << "thread " << t;
        for (DWORD id : ids[t]) {
            // The set refuses a value it already holds, so an id given to two of the 80 jobs is
            // caught whichever threads got it.
            EXPECT_TRUE(seen.insert(id).second) << "job id " << id << " handed out twice";
            std::u16string file = u"C:\\WINDOWS\\system32\\spool\\PRINTERS\\" + Id(id) + u".prn";
            // The file named by the id must hold the text of the thread that was given that id,
            // which shows that no two jobs wrote into one file.
            EXPECT_EQ(ReadWinFile(file.c_str()), "thread " + std::to_string(t));
        }
    }
}

} // namespace
