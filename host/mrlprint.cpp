// mrlprint: the program that plays the spooler's and an application's part
// around the driver package on this machine. "install" sets up a machine root
// with the sample printers and their printer data; "print" prints through it
// to a capture file as an application prints: a device context of the
// printer, a document and its pages, through the stand-in's GDI, which runs
// the driver's document events and rendering library.
#include "cddd_handle.h"
#include "cdm_check.h"
#include "cdm_defaults.h"
#include "cdm_values.h"
#include "driver_settings.h"
#include "fax_job.h"
#include "ddm_ids.h"
#include "ddm_access.h"
#include "pd_record.h"
#include "platctl.h"
#include "prn_info.h"
#include "resource_lib.h"
#include "usr_key.h"
#include "sample_pages.h"
#include "win32.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The sample printers, one per sample model; the first is the default of print.
struct SamplePrinter {
    const char16_t* name;       // printer and driver name
    const char16_t* dataFile;   // the model's device description
    const char16_t* dependent;  // further files of the driver, each NUL-terminated, then a NUL
    const char16_t* port;       // capture file name
};
const SamplePrinter kSamples[] = {
    {u"MRL Sample Color MFP", u"MRLCMFP.DDD",
     u"MRLCMFPS.DDD\0MRLCMFPR.DLL\0mrlsetdb.dll\0mrlres.dll\0MRLFAXF.FRM\0mrlfaxui.dll\0",
     u"C:\\MRL Output\\color.prn"},
    {u"MRL Sample Mono", u"MRLMONO.DDD", u"MRLMONOS.DDD\0mrlsetdb.dll\0mrlres.dll\0", u"C:\\MRL Output\\mono.prn"},
};
const char16_t kDocName[] = u"MRL sample document";
// The renderer's escape that takes a fax job's recipients.
constexpr int kSetFaxAddressInfo = 0x5024;

std::string U8(const WCHAR* s) {
    if (!s || !*s) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return std::string();
    std::string out((size_t)n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, s, -1, &out[0], n, nullptr, nullptr);
    out.resize((size_t)n - 1); // without the NUL
    return out;
}

int Fail(const std::string& what, DWORD error) {
    fprintf(stderr, "mrlprint: %s failed: %s\n", what.c_str(), plat_ErrorName(error));
    return 1;
}

void Usage(FILE* out) {
    fprintf(out,
            "usage: mrlprint [--root DIR] install\n"
            "       mrlprint [--root DIR] print [-p PRINTER] [-o FILE] [-n PAGES] [--devmode FILE]\n"
            "                [--nup N] [--duplex 1|2|3] [--paper ID] [--tray ID] [--orientation 1|2]\n"
            "                [--poster 2|3|4 [--crop-marks]] [--booklet 0|1|2 [--booklet-sheets N]\n"
            "                [--binding left|right]] [--copies N] [--collate | --no-collate] [--reverse]\n"
            "                [--color auto|mono|colour] [--cover-tray ID | --blank-cover ID]\n"
            "                [--back-cover ID] [--fax NUMBER[,NUMBER...] [--fax-one-job]]\n"
            "\n"
            "  install     set up the machine root with the sample printers \"MRL Sample\n"
            "              Color MFP\" and \"MRL Sample Mono\": the driver files from this\n"
            "              build in the driver directory, a driver and a printer per\n"
            "              sample model with its printer data, each printer's port a\n"
            "              capture file\n"
            "  print       print the sample document of PAGES pages (default 1: the\n"
            "              vector page; the text, image and mixed pages follow it,\n"
            "              the four in turn) on\n"
            "              PRINTER (default: the colour model); the output goes to FILE,\n"
            "              else to a new capture file named by the printer's port. The\n"
            "              DEVMODE is the printer's, or the 1,572 bytes of a saved one,\n"
            "              with pages per sheet, two-sided printing (1 one-sided, 2 long\n"
            "              edge, 3 short edge), paper id, input bin and orientation laid\n"
            "              over it, and the page modes the model offers:\n"
            "  --poster N  each page enlarged over N x N sheets; --crop-marks draws\n"
            "              the marks to cut them along\n"
            "  --booklet K a booklet: K 0 one booklet, 1 sub-booklets of 15 sheets,\n"
            "              2 sub-booklets of --booklet-sheets N sheets (at most the\n"
            "              printer's limit); --binding left or right\n"
            "  --copies N  N copies, --collate or --no-collate (else as the printer's\n"
            "              settings say); --reverse prints the last page first\n"
            "  --color M   automatic colour (auto), black and white (mono) or colour\n"
            "  --cover-tray ID  the first sheet from tray ID; --blank-cover ID a blank\n"
            "              cover sheet from tray ID; --back-cover ID a blank back\n"
            "              cover from tray ID (tray ids as --tray)\n"
            "  --fax NUMBERS  send the document as a PC-fax on the colour model, with a\n"
            "              send sheet, to each of the comma-separated fax numbers as a\n"
            "              job of its own (--fax-one-job: one job for all); with -o the\n"
            "              jobs go to FILE, FILE-2, FILE-3 ...\n"
            "  --root DIR  the machine root (default: $MRL_ROOT, else\n"
            "              $XDG_DATA_HOME/mrl-root, else ~/.local/share/mrl-root)\n"
            "  --help      this text\n");
}

// The build's driver folder: beside the program's own folder, else the one
// it was built with.
std::string BuildDriverFolder() {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = 0;
        std::string dir(exe);
        dir = dir.substr(0, dir.rfind('/'));
        std::string candidate = dir.substr(0, dir.rfind('/')) + "/driver";
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return candidate;
    }
    return MRL_BUILD_DRIVER_DIR;
}

bool CopyHostFile(const std::string& from, const std::string& to) {
    int in = open(from.c_str(), O_RDONLY);
    if (in < 0) return false;
    std::string tmp = to + ".part";
    int out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0755);
    bool ok = out >= 0;
    char buf[65536];
    while (ok) {
        ssize_t got = read(in, buf, sizeof buf);
        if (got == 0) break;
        if (got < 0 || write(out, buf, (size_t)got) != got) ok = false;
    }
    close(in);
    if (out >= 0 && close(out) != 0) ok = false;
    if (ok) ok = rename(tmp.c_str(), to.c_str()) == 0;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

// Copies every file of the build's driver folder into the spooler's driver
// directory; returns the names copied.
bool FillDriverDirectory(std::vector<std::string>& names) {
    std::string from = BuildDriverFolder();
    char to[PATH_MAX];
    if (!plat_HostPathOf(PLAT_DRIVER_DIRECTORY, to, sizeof to)) return false;
    DIR* d = opendir(from.c_str());
    if (!d) {
        fprintf(stderr, "mrlprint: the build's driver folder %s cannot be read\n", from.c_str());
        return false;
    }
    bool ok = true;
    while (struct dirent* e = readdir(d)) {
        std::string src = from + "/" + e->d_name;
        struct stat st;
        if (stat(src.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (!CopyHostFile(src, std::string(to) + "/" + e->d_name)) {
            fprintf(stderr, "mrlprint: cannot copy %s: %s\n", src.c_str(), strerror(errno));
            ok = false;
        }
        names.push_back(e->d_name);
    }
    closedir(d);
    return ok;
}

bool Has(const std::vector<std::string>& names, const char* name) {
    for (auto& n : names)
        if (n == name) return true;
    return false;
}

// The model's default DEVMODE becomes the printer's, as the spooler keeps it
// for every application that asks.
bool StoreDefaultDevmode(HANDLE printer, CdddHandle* cddd, PrinterData* record) {
    auto* info = (PRINTER_INFO_2W*)MyGetPrinter(printer, 2);
    TRVDEVMODE* dm = (TRVDEVMODE*)GlobalAlloc(GPTR, sizeof(TRVDEVMODE));
    bool ok = info && dm && cdm_SetDefaultDevmode(cddd, dm, record, info->pPrinterName) == 1;
    if (ok) {
        info->pDevMode = &dm->dmPublic;
        ok = SetPrinterW(printer, 2, (LPBYTE)info, 0) != FALSE;
    }
    if (dm) GlobalFree(dm);
    if (info) GlobalFree(info);
    return ok;
}

// What the printer-installation event does with a new printer's data: the
// printer's identity, then its printer-data record read (which settles the
// model's defaults) and stored in chunks, with the rendering library's name,
// and the model's default DEVMODE.
int StorePrinterData(HANDLE printer) {
    CdddHandle* cddd = cddd_Open(printer);
    if (!cddd) return Fail("opening the printer's device description", GetLastError());
    int status = 0;
    BYTE prnid[PRNID_BYTES];
    PrinterData* record = (PrinterData*)GlobalAlloc(GPTR, sizeof(PrinterData));
    if (!record)
        status = Fail("allocating the printer data", ERROR_NOT_ENOUGH_MEMORY);
    else if (!EnsurePRNID(printer, printer, 1, prnid))
        status = Fail("making the printer's identity", GetLastError());
    else if (!pd_GetPrinterData(printer, record, cddd))
        status = Fail("reading the printer data", GetLastError());
    else if (!pd_SetPrinterData(printer, record, 1))
        status = Fail("storing the printer data", GetLastError());
    else if (!StoreDefaultDevmode(printer, cddd, record))
        status = Fail("storing the printer's default DEVMODE", GetLastError());
    GlobalFree(record);
    cddd_Close(cddd);
    return status;
}

// Adds (or replaces) the driver and the printer of one sample model.
int InstallSample(const SamplePrinter& sample) {
    DRIVER_INFO_3W driver = {};
    driver.cVersion = 3;
    driver.pName = (LPWSTR)sample.name;
    driver.pEnvironment = (LPWSTR)u"Windows NT x86";
    driver.pDriverPath = (LPWSTR)u"mrlrender.dll";
    driver.pConfigFile = (LPWSTR)u"mrlprops.dll";
    driver.pDataFile = (LPWSTR)sample.dataFile;
    driver.pDependentFiles = (LPWSTR)sample.dependent;
    driver.pDefaultDataType = (LPWSTR)u"RAW";
    if (!AddPrinterDriverW(nullptr, 3, (LPBYTE)&driver)) return Fail("adding the driver", GetLastError());

    HANDLE old = nullptr;
    PRINTER_DEFAULTSW admin = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterW((LPWSTR)sample.name, &old, &admin)) {
        BOOL deleted = DeletePrinter(old);
        DWORD err = GetLastError();
        ClosePrinter(old);
        if (!deleted) return Fail("replacing the printer", err);
    }
    PRINTER_INFO_2W info = {};
    info.pPrinterName = (LPWSTR)sample.name;
    info.pPortName = (LPWSTR)sample.port;
    info.pDriverName = (LPWSTR)sample.name;
    info.pDatatype = (LPWSTR)u"RAW";
    info.pPrintProcessor = (LPWSTR)u"WinPrint";
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE printer = AddPrinterW(nullptr, 2, (LPBYTE)&info);
    if (!printer) return Fail("adding the printer", GetLastError());
    int status = StorePrinterData(printer);
    ClosePrinter(printer);
    if (status) return status;
    char port[PATH_MAX];
    plat_HostPathOf(sample.port, port, sizeof port);
    printf("mrlprint: installed \"%s\"; its port is %s\n", U8(sample.name).c_str(), port);
    return 0;
}

int Install() {
    std::vector<std::string> files;
    if (!FillDriverDirectory(files)) return 1;
    for (const char* needed : {"mrlrender.so", "mrlprops.so", "mrlsetdb.so", "mrlres.res"})
        if (!Has(files, needed)) {
            fprintf(stderr, "mrlprint: the build has no %s: build the project first\n", needed);
            return 1;
        }
    CreateDirectoryW(u"C:\\MRL Output", nullptr);
    // The machine's TrueType faces, as Windows has its fonts folder.
    if (!plat_InstallFonts(nullptr))
        printf("mrlprint: no TrueType font files on this machine (fonts-dejavu-core): text has device fonts only\n");
    // The machine's password scramble key, which every library of the
    // package and the devices share.
    static const BYTE kPasswordKey[4] = {0x5A, 0xC3, 0x1F, 0x96};
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vesk Quelm\\VQ Printer Driver Data", 0, nullptr, 0, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return Fail("writing the password key", GetLastError());
    LONG written = RegSetValueExW(key, u"PasswordKey", 0, REG_BINARY, kPasswordKey, sizeof kPasswordKey);
    RegCloseKey(key);
    if (written != ERROR_SUCCESS) return Fail("writing the password key", (DWORD)written);
    DriverSettings driver;
    if (!driver.Start()) return Fail("starting the driver's settings library", GetLastError());
    for (const SamplePrinter& sample : kSamples)
        if (int status = InstallSample(sample)) return status;
    printf("mrlprint: the machine root is %s; each document gets its own file beside its printer's port\n",
           plat_GetRoot());
    return 0;
}

// What print is asked for: the pages and the settings laid over the
// printer's DEVMODE (each 0 when not given).
struct PrintOptions {
    const char* output = nullptr;  // -o
    const char* devmodeFile = nullptr; // --devmode: a DEVMODE saved as its 1,572 bytes
    int pages = 1;                 // -n
    int nup = 0;                   // --nup: pages per sheet (DDM 295)
    int duplex = 0;                // --duplex: 1 simplex, 2 long edge, 3 short edge (DDM 16)
    int paper = 0;                 // --paper: paper id (DDM 8)
    int tray = 0;                  // --tray: input bin (DDM 265)
    int orientation = 0;           // --orientation: 1 portrait, 2 landscape (DDM 7)
    // The page modes; 0 (or -1 where 0 is a value) when not given.
    int poster = 0;                // --poster: sheets across and down, 2-4 (DDM 321 1, DDM 296)
    int cropMarks = 0;             // --crop-marks (DDM 1285)
    int booklet = -1;              // --booklet: booklet kind 0-2 (DDM 321 2, DDM 446)
    int bookletSheets = 0;         // --booklet-sheets: sheets per sub-booklet (DDM 323)
    int binding = 0;               // --binding: 1 left, 2 right (DDM 322 0, 1)
    int copies = 0;                // --copies (DDM 12)
    int collate = -1;              // --collate 1, --no-collate 0 (DDM 18)
    int reverse = 0;               // --reverse (DDM 1312)
    int color = -1;                // --color: 0 automatic, 1 black and white, 2 colour (DDM 270)
    const char* colorWord = "";    // its argument
    int coverMode = 0;             // --cover-tray 1, --blank-cover 2 (DDM 332)
    int coverTray = 0;             // their tray (DDM 333)
    int backCoverTray = 0;         // --back-cover: its tray (DDM 405, DDM 408)
    std::vector<std::string> fax;  // --fax: the fax numbers of a PC-fax job
    bool faxOneJob = false;        // --fax-one-job: every destination in one job (DDM 379)
};

// Combinations of page modes that the model cannot print; NULL when the
// options fit together.
const char* OptionConflict(const PrintOptions& o) {
    if (o.poster && o.booklet >= 0) return "--poster and --booklet exclude each other";
    if ((o.poster || o.booklet >= 0) && o.nup > 1) return "--poster and --booklet print one page per sheet (--nup 1)";
    if (o.cropMarks && !o.poster) return "--crop-marks is an option of --poster";
    if (o.bookletSheets && o.booklet != 2) return "--booklet-sheets is an option of --booklet 2";
    if (o.binding && o.booklet < 0) return "--binding is an option of --booklet";
    if (o.faxOneJob && o.fax.empty()) return "--fax-one-job is an option of --fax";
    return nullptr;
}

// The printer's DEVMODE as an application gets it: a saved one when asked
// for, else the spooler's default for the printer when it keeps one, else
// the model's defaults as the driver's settings code makes them.
bool PrinterDevmode(HANDLE printer, LPCWSTR name, const PrintOptions& options, TRVDEVMODE* dm) {
    memset(dm, 0, sizeof *dm);
    if (options.devmodeFile) {
        FILE* f = fopen(options.devmodeFile, "rb");
        if (!f) {
            fprintf(stderr, "mrlprint: cannot read the DEVMODE file %s: %s\n", options.devmodeFile, strerror(errno));
            return false;
        }
        size_t got = fread(dm, 1, TRV_DEVMODE_SIZE, f);
        bool longer = fgetc(f) != EOF;
        fclose(f);
        if (got != TRV_DEVMODE_SIZE || longer) {
            fprintf(stderr, "mrlprint: the DEVMODE file %s is not %d bytes long\n", options.devmodeFile,
                    TRV_DEVMODE_SIZE);
            return false;
        }
        return true;
    }
    return PrinterDevmode(printer, name, dm);
}

// Lays the options' settings over the DEVMODE, as an application sets them.
bool ApplyOptions(const PrintOptions& o, TRVDEVMODE* dm) {
    struct Item {
        WORD id;
        int value;
        const char* what;
    } items[] = {
        {DDM_PAGES_PER_SHEET, o.nup, "--nup"},
        {DDM_DUPLEX, o.duplex, "--duplex"},
        {DDM_INPUTBIN, o.tray, "--tray"},
        {DDM_ORIENTATION, o.orientation, "--orientation"},
        {DDM_PAPERSIZE, o.paper, "--paper"},
    };
    for (const Item& it : items)
        if (it.value && !cdm_SetNumber(it.id, dm, nullptr, it.value)) {
            fprintf(stderr, "mrlprint: %s %d is not a value of this model\n", it.what, it.value);
            return false;
        }
    // The paper by its id alone: no form name or dimensions.
    if (o.paper && !cdm_ChangeFields(dm, DM_PAPERSIZE, DM_FORMNAME | DM_PAPERLENGTH | DM_PAPERWIDTH)) return false;
    return !o.orientation || cdm_ChangeFields(dm, DM_ORIENTATION, 0);
}

// One setting of a page mode and the option that asked for it.
struct ModeSetting {
    WORD id;
    LONG value;
    const char* what;  // the option
    std::string shown; // its argument as given, empty for a switch
};

// The page modes' settings the options ask for, in the order they are set.
std::vector<ModeSetting> ModeSettings(const PrintOptions& o) {
    static constexpr LONG kLayoutPoster = 1, kLayoutBooklet = 2;
    std::vector<ModeSetting> out;
    if (o.poster) {
        out.push_back({DDM_LAYOUT_KIND, kLayoutPoster, "--poster", std::to_string(o.poster)});
        out.push_back({DDM_POSTER_GRID, (LONG)(o.poster << 8 | o.poster), "--poster", std::to_string(o.poster)});
    }
    if (o.cropMarks) out.push_back({DDM_POSTER_CROPMARKS, 1, "--crop-marks", ""});
    if (o.booklet >= 0) {
        out.push_back({DDM_LAYOUT_KIND, kLayoutBooklet, "--booklet", std::to_string(o.booklet)});
        out.push_back({DDM_BOOKLET_KIND, o.booklet, "--booklet", std::to_string(o.booklet)});
    }
    if (o.bookletSheets)
        out.push_back({DDM_SUBBOOKLET_SHEETS, o.bookletSheets, "--booklet-sheets", std::to_string(o.bookletSheets)});
    if (o.binding) out.push_back({DDM_BOOKLET_BINDING, o.binding - 1, "--binding", o.binding == 1 ? "left" : "right"});
    if (o.copies) out.push_back({DDM_COPIES, o.copies, "--copies", std::to_string(o.copies)});
    if (o.collate >= 0) out.push_back({DDM_COLLATE, o.collate, o.collate ? "--collate" : "--no-collate", ""});
    if (o.reverse) out.push_back({DDM_REVERSE_ORDER, 1, "--reverse", ""});
    if (o.color >= 0) out.push_back({DDM_COLORMODE, o.color, "--color", o.colorWord});
    if (o.coverMode) {
        const char* what = o.coverMode == 1 ? "--cover-tray" : "--blank-cover";
        out.push_back({DDM_COVER_MODE, o.coverMode, what, std::to_string(o.coverTray)});
        out.push_back({DDM_COVER_TRAY, o.coverTray, what, std::to_string(o.coverTray)});
    }
    if (o.backCoverTray) {
        out.push_back({DDM_INSERT2, 1, "--back-cover", std::to_string(o.backCoverTray)}); // the back cover
        out.push_back({DDM_INSERT2_TRAY, o.backCoverTray, "--back-cover", std::to_string(o.backCoverTray)});
    }
    return out;
}

// Lays the page modes over the DEVMODE. Each value must be one the model
// offers for its setting (the check of the driver's settings code); the
// sheets per sub-booklet must also stay within the printer's limit, which
// lies in its printer data.
bool ApplyModeOptions(const PrintOptions& o, HANDLE printer, TRVDEVMODE* dm) {
    std::vector<ModeSetting> settings = ModeSettings(o);
    if (settings.empty()) return true;
    CdddHandle* cddd = cddd_Open(printer);
    PrinterData* pd = (PrinterData*)GlobalAlloc(GPTR, sizeof(PrinterData));
    bool ok = cddd && pd && pd_GetPrinterData(printer, pd, cddd);
    // A saved DEVMODE may hold pages per sheet that no option named.
    LONG nup = 1;
    if (ok && (o.poster || o.booklet >= 0) && cdm_GetNumber(DDM_PAGES_PER_SHEET, dm, pd, &nup) && nup != 1) {
        fprintf(stderr, "mrlprint: the DEVMODE prints %ld pages per sheet; --poster and --booklet print one\n",
                (long)nup);
        SetLastError(ERROR_INVALID_PARAMETER);
        ok = false;
    }
    for (const ModeSetting& m : settings) {
        if (!ok) break;
        CdmCheckRequest check = {cddd, m.id, dm, pd, CDM_OP_CHECK};
        LONG limit = 0;
        bool offered = cdm_SetNumber(m.id, dm, pd, m.value) && cdmCheckData(&check);
        if (offered && m.id == DDM_SUBBOOKLET_SHEETS)
            offered = cdm_GetNumber(DDM_SUBBOOKLET_LIMIT, dm, pd, &limit) && m.value <= limit;
        if (!offered) {
            const char* gap = m.shown.empty() ? "" : " ";
            if (limit > 0)
                fprintf(stderr, "mrlprint: %s%s%s is above this printer's %ld sheets per sub-booklet\n", m.what,
                        gap, m.shown.c_str(), (long)limit);
            else
                fprintf(stderr, "mrlprint: %s%s%s is not a value of this model\n", m.what, gap, m.shown.c_str());
            SetLastError(ERROR_INVALID_PARAMETER);
            ok = false;
        }
    }
    // The copies and collation are public fields, which the driver takes
    // from an application's DEVMODE only where dmFields names them.
    if (ok && o.copies) ok = cdm_ChangeFields(dm, DM_COPIES, 0) == 1;
    if (ok && o.collate >= 0) ok = cdm_ChangeFields(dm, DM_COLLATE, 0) == 1;
    if (pd) GlobalFree(pd);
    if (cddd) cddd_Close(cddd);
    return ok;
}

// The steps of printing a document as an application, each with the exit
// status print answers when it fails.
enum PrintStep : int {
    STEP_CREATE_DC = 10, // CreateDCW: the driver's libraries loaded, the renderer's PDEV and surface enabled
    STEP_START_DOC = 14,
    STEP_START_PAGE = 15,
    STEP_END_PAGE = 16,
    STEP_END_DOC = 17,
    STEP_DRAW = 18, // a drawing or text call of a sample page
};

int StepFailed(const char* step, int status) {
    fprintf(stderr, "mrlprint: %s failed: %s\n", step, plat_ErrorName(GetLastError()));
    return status;
}

// The application's part: a device context of the printer with the DEVMODE,
// one document of `pages` pages, the context deleted. An unfinished
// document is aborted. 0 or the PrintStep that failed.
int PrintDocument(const char16_t* printerName, const DEVMODEW* dm, LPCWSTR output, int pages,
                  const std::vector<BYTE>& faxAddresses) {
    HDC hdc = CreateDCW(nullptr, printerName, nullptr, dm);
    if (!hdc) return StepFailed("CreateDCW", STEP_CREATE_DC);
    PLAT_GDI_DEVICE device;
    bool known = plat_GdiGetDeviceInfo(hdc, &device) != FALSE;
    DOCINFOW doc = {sizeof(DOCINFOW), kDocName, output, u"RAW", 0};
    int status = 0;
    if (StartDocW(hdc, &doc) <= 0) {
        status = StepFailed("StartDocW", STEP_START_DOC);
    } else if (!faxAddresses.empty() && ExtEscape(hdc, kSetFaxAddressInfo, (int)faxAddresses.size(),
                                                  (LPCSTR)faxAddresses.data(), 0, nullptr) <= 0) {
        // The fax recipients go to the renderer before the first page.
        status = StepFailed("handing over the fax recipients", STEP_START_DOC);
        AbortDoc(hdc);
    } else {
        int dpi = known ? (int)device.gdi.ulLogPixelsX : 0;
        MixedPageFrame frame = {};
        if (known) frame = {device.gdi.szlPhysSize.cy, device.gdi.ptlPhysOffset.x, device.gdi.ptlPhysOffset.y};
        for (int page = 0; status == 0 && page < pages; ++page) {
            const char* failed = nullptr;
            if (StartPage(hdc) <= 0)
                status = StepFailed("StartPage", STEP_START_PAGE);
            else if ((failed = page % 4 == 3 ? DrawMixedPage(hdc, dpi, frame) : DrawSamplePage(hdc, page % 4, dpi)) !=
                     nullptr)
                status = StepFailed(failed, STEP_DRAW);
            else if (EndPage(hdc) <= 0)
                status = StepFailed("EndPage", STEP_END_PAGE);
        }
        if (status == 0 && EndDoc(hdc) <= 0) status = StepFailed("EndDoc", STEP_END_DOC);
        if (status != 0) AbortDoc(hdc); // nothing to do when the failed step already ended the job
    }
    if (status == 0 && known)
        printf("mrlprint: the renderer took \"%s\": a %ld x %ld pixel surface at %lu dpi, %lu bits per pixel, %lu "
               "device fonts, %lu driver functions; %d page%s\n",
               U8(printerName).c_str(), (long)device.surface.cx, (long)device.surface.cy,
               (unsigned long)device.gdi.ulAspectX, (unsigned long)device.gdi.cBitsPixel,
               (unsigned long)device.devinfo.cFonts, (unsigned long)device.functions, pages, pages == 1 ? "" : "s");
    DeleteDC(hdc);
    return status;
}

int Print(const char16_t* printerName, const PrintOptions& options) {
    const char* outputFile = options.output;
    HANDLE printer = nullptr;
    if (!OpenPrinterW((LPWSTR)printerName, &printer, nullptr)) {
        DWORD err = GetLastError();
        if (err == ERROR_INVALID_PRINTER_NAME)
            fprintf(stderr, "mrlprint: the printer \"%s\" is not installed: run \"mrlprint install\" first\n",
                    U8(printerName).c_str());
        return Fail("opening the printer", err);
    }
    std::vector<WCHAR> output;
    if (outputFile) {
        char abs[PATH_MAX];
        std::string path = outputFile;
        if (path[0] != '/' && getcwd(abs, sizeof abs)) path = std::string(abs) + "/" + path;
        output.resize(PATH_MAX * 2);
        if (!plat_WinPathOf(path.c_str(), output.data(), (DWORD)output.size())) {
            ClosePrinter(printer);
            return Fail("naming the output file", GetLastError());
        }
    }
    // The DEVMODE is made with the driver's settings code, which this program
    // binds for itself; the device context loads the driver's libraries anew.
    DriverSettings settings;
    TRVDEVMODE* dm = (TRVDEVMODE*)GlobalAlloc(GPTR, sizeof(TRVDEVMODE));
    int status = 0;
    if (!dm) {
        status = Fail("allocating the DEVMODE", ERROR_NOT_ENOUGH_MEMORY);
    } else if (!settings.Start()) {
        status = Fail("starting the driver's settings library", GetLastError());
    } else if (!PrinterDevmode(printer, printerName, options, dm) || !ApplyOptions(options, dm) ||
               !ApplyModeOptions(options, printer, dm)) {
        status = Fail("making the printer's DEVMODE", GetLastError());
    }
    FaxJob fax;
    std::string faxError;
    if (status == 0 && !options.fax.empty() && !PrepareFaxJob(options.fax, options.faxOneJob, dm, &fax, &faxError)) {
        fprintf(stderr, "mrlprint: %s\n", faxError.c_str());
        status = 1;
    }
    ClosePrinter(printer);
    // A fax job to several destinations makes a spooler job for each: they
    // go to the printer's capture files and are copied to FILE, FILE-2 ...
    DWORD firstCapture = 0;
    WCHAR capture[MAX_PATH * 2];
    while (plat_GetCaptureFile(firstCapture, capture, MAX_PATH * 2)) ++firstCapture;
    const bool copyOut = !options.fax.empty() && !output.empty();
    if (status == 0)
        status = PrintDocument(printerName, &dm->dmPublic, output.empty() || copyOut ? nullptr : output.data(),
                               options.pages, fax.addresses);
    EndFaxJob(&fax);
    if (dm) GlobalFree(dm);
    for (DWORD i = firstCapture; status == 0 && plat_GetCaptureFile(i, capture, MAX_PATH * 2); ++i) {
        char host[PATH_MAX];
        if (!plat_HostPathOf(capture, host, sizeof host)) continue;
        std::string to = host;
        if (copyOut) {
            to = outputFile;
            if (i > firstCapture) {
                size_t dot = to.find_last_of('.'), slash = to.find_last_of('/');
                std::string suffix = "-" + std::to_string(i - firstCapture + 1);
                to = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                         ? to + suffix
                         : to.substr(0, dot) + suffix + to.substr(dot);
            }
            if (!CopyHostFile(host, to)) {
                status = Fail("copying the job to " + to, ERROR_WRITE_FAULT);
                break;
            }
        }
        printf("mrlprint: printed \"%s\" to %s\n", U8(kDocName).c_str(), to.c_str());
    }
    return status;
}

// The page modes' options that take a number: the values they take and the
// field they fill. An option that fills a field another one fills too
// (--cover-tray and --blank-cover) sets `also` to tell which.
struct NumberOption {
    const char* name;
    int PrintOptions::*slot;
    int unset; // the field's value while no option filled it
    long lowest, highest;
    const char* values; // for the message of a value outside them
    int PrintOptions::*also;
    int alsoValue;
};
const NumberOption kNumberOptions[] = {
    {"--poster", &PrintOptions::poster, 0, 2, 4, "2, 3 or 4", nullptr, 0},
    {"--booklet", &PrintOptions::booklet, -1, 0, 2, "0, 1 or 2", nullptr, 0},
    // The item holds a byte.
    {"--booklet-sheets", &PrintOptions::bookletSheets, 0, 1, 255, "a number of sheets from 1 to 255", nullptr, 0},
    {"--copies", &PrintOptions::copies, 0, 1, 9999, "a number of copies from 1", nullptr, 0},
    {"--cover-tray", &PrintOptions::coverTray, 0, 1, 0xFFFF, "a tray id", &PrintOptions::coverMode, 1},
    {"--blank-cover", &PrintOptions::coverTray, 0, 1, 0xFFFF, "a tray id", &PrintOptions::coverMode, 2},
    {"--back-cover", &PrintOptions::backCoverTray, 0, 1, 0xFFFF, "a tray id", nullptr, 0},
};

const NumberOption* FindNumberOption(const std::string& name) {
    for (const NumberOption& n : kNumberOptions)
        if (name == n.name) return &n;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    const char* root = nullptr;
    const char* command = nullptr;
    PrintOptions options;
    const char* printer = nullptr;
    bool printOptions = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else if (a == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if ((a == "-o" || a == "--output") && i + 1 < argc) {
            options.output = argv[++i];
            printOptions = true;
        } else if (a == "--devmode" && i + 1 < argc) {
            options.devmodeFile = argv[++i];
            printOptions = true;
        } else if ((a == "-n" || a == "--nup" || a == "--duplex" || a == "--paper" || a == "--tray" ||
                    a == "--orientation") &&
                   i + 1 < argc) {
            char* end = nullptr;
            long v = strtol(argv[i + 1], &end, 10);
            if (!*argv[i + 1] || *end || v < (a == "-n" ? 0 : 1) || v > 9999) {
                fprintf(stderr, "mrlprint: %s takes a number, not \"%s\"\n", argv[i], argv[i + 1]);
                return 2;
            }
            int* slot = a == "-n" ? &options.pages
                        : a == "--nup" ? &options.nup
                        : a == "--duplex" ? &options.duplex
                        : a == "--paper" ? &options.paper
                        : a == "--tray" ? &options.tray
                                        : &options.orientation;
            *slot = (int)v;
            ++i;
            printOptions = true;
        } else if (const NumberOption* n = FindNumberOption(a); n && i + 1 < argc) {
            char* end = nullptr;
            long v = strtol(argv[i + 1], &end, 10);
            if (!*argv[i + 1] || *end || v < n->lowest || v > n->highest) {
                fprintf(stderr, "mrlprint: %s takes %s, not \"%s\"\n", argv[i], n->values, argv[i + 1]);
                return 2;
            }
            if (options.*n->slot != n->unset) {
                if (n->also)
                    fprintf(stderr, "mrlprint: one cover: --cover-tray or --blank-cover, once\n");
                else
                    fprintf(stderr, "mrlprint: %s is given twice\n", argv[i]);
                return 2;
            }
            options.*n->slot = (int)v;
            if (n->also) options.*n->also = n->alsoValue;
            ++i;
            printOptions = true;
        } else if (a == "--color" && i + 1 < argc) {
            std::string m = argv[++i];
            options.color = m == "auto" ? 0 : m == "mono" ? 1 : m == "colour" || m == "color" ? 2 : -1;
            if (options.color < 0) {
                fprintf(stderr, "mrlprint: --color takes auto, mono or colour, not \"%s\"\n", m.c_str());
                return 2;
            }
            options.colorWord = argv[i];
            printOptions = true;
        } else if (a == "--binding" && i + 1 < argc) {
            std::string b = argv[++i];
            options.binding = b == "left" ? 1 : b == "right" ? 2 : 0;
            if (!options.binding) {
                fprintf(stderr, "mrlprint: --binding takes left or right, not \"%s\"\n", b.c_str());
                return 2;
            }
            printOptions = true;
        } else if (a == "--crop-marks" || a == "--collate" || a == "--no-collate" || a == "--reverse") {
            if (a == "--crop-marks") options.cropMarks = 1;
            if (a == "--reverse") options.reverse = 1;
            if (a == "--collate" || a == "--no-collate") {
                int collate = a == "--collate" ? 1 : 0;
                if (options.collate >= 0 && options.collate != collate) {
                    fprintf(stderr, "mrlprint: --collate and --no-collate exclude each other\n");
                    return 2;
                }
                options.collate = collate;
            }
            printOptions = true;
        } else if (a == "--fax" && i + 1 < argc) {
            std::string error;
            if (!options.fax.empty() || !ParseFaxNumbers(argv[++i], &options.fax, &error)) {
                fprintf(stderr, "mrlprint: %s\n", options.fax.empty() ? error.c_str() : "--fax is given twice");
                return 2;
            }
            printOptions = true;
        } else if (a == "--fax-one-job") {
            options.faxOneJob = true;
            printOptions = true;
        } else if ((a == "-p" || a == "--printer") && i + 1 < argc) {
            printer = argv[++i];
        } else if (!command && (a == "install" || a == "print")) {
            command = argv[i];
        } else {
            fprintf(stderr, "mrlprint: unknown argument \"%s\"\n", argv[i]);
            Usage(stderr);
            return 2;
        }
    }
    if (!command) {
        Usage(stderr);
        return 2;
    }
    if ((printOptions || printer) && strcmp(command, "print") != 0) {
        fprintf(stderr, "mrlprint: -o, -p and the page options are options of print\n");
        return 2;
    }
    if (const char* conflict = OptionConflict(options)) {
        fprintf(stderr, "mrlprint: %s\n", conflict);
        return 2;
    }
    if (!plat_SetRoot(root)) {
        fprintf(stderr, "mrlprint: the machine root %s cannot be set up\n", root ? root : "(default)");
        return 1;
    }
    if (strcmp(command, "install") == 0) return Install();
    WCHAR name[MAX_PATH] = {};
    if (printer && !MultiByteToWideChar(CP_UTF8, 0, printer, -1, name, MAX_PATH)) {
        fprintf(stderr, "mrlprint: the printer name is too long\n");
        return 2;
    }
    return Print(printer ? name : kSamples[0].name, options);
}
