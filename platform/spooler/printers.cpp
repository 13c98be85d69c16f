// Printers: AddPrinterW, DeletePrinter, GetPrinterW, SetPrinterW and
// EnumPrintersW over the "Printers\<name>" keys, which hold the values
// Windows keeps there. Only local printers exist: no connections, no
// remote servers, no renaming, no print processors but WinPrint, and no
// default DEVMODE from the driver (a printer has one only when given one).
#include "spooler_internal.h"

#include <algorithm>
#include <cstddef>

namespace plat {
namespace spl {
namespace {

// The longest printer name the spooler accepts, in characters.
constexpr size_t kMaxPrinterName = 220;
// The smallest DEVMODE accepted: the public part up to dmFormName.
constexpr WORD kMinDevModeSize = offsetof(DEVMODEW, dmFormName);
// Windows' defaults for the level-5 timeouts, in milliseconds.
constexpr DWORD kDeviceNotSelectedTimeout = 15000;
constexpr DWORD kTransmissionRetryTimeout = 45000;
// Upper bound for both the priority and the default priority, so 99 passes and 100 is refused with
// ERROR_INVALID_PRIORITY. Zero passes too: callers store a priority of 0 as 1 but keep a default
// priority of 0 as it is.
constexpr DWORD kMaxPriority = 99;

// The name becomes the last part of a registry path, where a backslash would reach a nested key
// instead of a printer's own. A comma would blur the comma-joined level-1 description. A name of
// 220 characters passes, one of 221 fails.
bool ValidPrinterName(std::u16string_view name) {
    if (name.empty() || name.size() > kMaxPrinterName) return false;
    return name.find_first_of(u"\\,") == std::u16string_view::npos;
}

// Copies a caller's DEVMODE (public part plus the driver's private part).
// false for one too small to be a DEVMODE, or whose public size is larger
// than any this system knows (a damaged size would read far past it).
bool CopyDevMode(const DEVMODEW* dm, std::vector<BYTE>& out) {
    // The sizes are copied out with memcpy because the caller's pointer need not be aligned for a
    // DEVMODEW.
    WORD size = 0, extra = 0;
    memcpy(&size, (const BYTE*)dm + offsetof(DEVMODEW, dmSize), sizeof size);
    memcpy(&extra, (const BYTE*)dm + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
    if (size < kMinDevModeSize || size > sizeof(DEVMODEW)) return false;
    // Copies dmSize + dmDriverExtra bytes: a public size of 220 with 100 driver bytes gives a
    // 320-byte blob. The caller must really have that many readable bytes, since only dmSize is
    // checked against a limit. On failure `out` keeps its old contents.
    out.assign((const BYTE*)dm, (const BYTE*)dm + size + extra);
    return true;
}

// A stored DEVMODE is used only when its own sizes account for its bytes.
bool StoredDevModeSound(const std::vector<BYTE>& dm) {
    // Must come first: the two size fields lie before dmFormName, so a shorter blob could end
    // before them and the copies below would read past it.
    if (dm.size() < kMinDevModeSize) return false;
    WORD size = 0, extra = 0;
    memcpy(&size, dm.data() + offsetof(DEVMODEW, dmSize), sizeof size);
    memcpy(&extra, dm.data() + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
    // The sum must match exactly. Sizes of 220 and 100 need a 320-byte blob; 319 or 321 bytes is
    // rejected, so code that follows the DEVMODE's own sizes stays inside the vector.
    return size >= kMinDevModeSize && (size_t)size + extra == dm.size();
}

// Writes the whole record and stops at the first error, with the earlier values already written.
// AddPrinterW deals with that by deleting the new key. The value names here must stay the same as
// those LoadPrinter reads, or a setting silently falls back to its default.
LONG WritePrinterValues(HKEY k, const PrinterRecord& r) {
    // The entries refer to the strings inside `r` without copying them, so the table must not
    // outlive the record.
    struct {
        const char16_t* name;
        const std::u16string& value;
    } strings[] = {
        {u"Name", r.name},
        {u"Port", r.port},
        {u"Printer Driver", r.driver},
        {u"Datatype", r.datatype},
        {u"Print Processor", r.printProcessor},
        {u"Description", r.comment},
        {u"Location", r.location},
        {u"Share Name", r.shareName},
    };
    for (auto& s : strings) {
        LONG e = WriteString(k, s.name, s.value);
        if (e != ERROR_SUCCESS) return e;
    }
    struct {
        const char16_t* name;
        DWORD value;
    } dwords[] = {
        {u"Attributes", r.attributes},
        {u"Priority", r.priority},
        {u"Default Priority", r.defaultPriority},
        {u"Status", r.status},
    };
    for (auto& d : dwords) {
        LONG e = WriteDword(k, d.name, d.value);
        if (e != ERROR_SUCCESS) return e;
    }
    // An empty DEVMODE means the printer has none, so any stored value is removed instead of being
    // written with no bytes. Finding no value to remove is the wanted state and counts as success.
    if (!r.devMode.empty()) return WriteBytes(k, u"Default DevMode", REG_BINARY, r.devMode.data(), r.devMode.size());
    LONG e = RegDeleteValueW(k, u"Default DevMode");
    return e == ERROR_FILE_NOT_FOUND ? (LONG)ERROR_SUCCESS : e;
}

// Documents open on the printer's handles: its jobs.
DWORD JobCount(std::u16string_view printer) {
    DWORD n = 0;
    ForEachHandle([&](Handle& h) {
        if (h.doc && !h.server && EqualNoCase(h.printer, printer)) ++n;
    });
    return n;
}

// The size of one fixed record without its strings. 0 marks an unsupported level, which
// GetPrinterW and EnumPrintersW turn into ERROR_INVALID_LEVEL before any packing starts.
size_t RecordSize(DWORD level) {
    switch (level) {
    case 1: return sizeof(PRINTER_INFO_1W);
    case 2: return sizeof(PRINTER_INFO_2W);
    case 4: return sizeof(PRINTER_INFO_4W);
    case 5: return sizeof(PRINTER_INFO_5W);
    default: return 0;
    }
}

// Lays out record `index` of a level that RecordSize() accepts.
void PackPrinter(Packer& p, size_t index, DWORD level, const PrinterRecord& r) {
    // Emit runs this once to measure and again to write, so both passes must add the same strings
    // in the same order. Each case fills a local record first, because its pointers are known only
    // after the strings are placed, then copies it into slot `index`.
    switch (level) {
    case 1: {
        PRINTER_INFO_1W i{};
        i.Flags = PRINTER_ENUM_ICON8;
        // Joins name, driver and location, as in "Office,Driver A,Room 2". An empty location still
        // leaves the last comma: "Office,Driver A,".
        i.pDescription = p.String(r.name + u"," + r.driver + u"," + r.location);
        i.pName = p.String(r.name);
        i.pComment = p.String(r.comment);
        p.Record(index, i);
        break;
    }
    case 2: {
        PRINTER_INFO_2W i{};
        i.pServerName = nullptr; // a local printer
        i.pPrinterName = p.String(r.name);
        i.pShareName = p.String(r.shareName);
        i.pPortName = p.String(r.port);
        i.pDriverName = p.String(r.driver);
        i.pComment = p.String(r.comment);
        i.pLocation = p.String(r.location);
        i.pDevMode = (LPDEVMODEW)p.Bytes(r.devMode);
        i.pSepFile = p.String(u"");
        i.pPrintProcessor = p.String(r.printProcessor);
        i.pDatatype = p.String(r.datatype);
        i.pParameters = p.String(u"");
        i.pSecurityDescriptor = nullptr;
        i.Attributes = r.attributes;
        i.Priority = r.priority;
        i.DefaultPriority = r.defaultPriority;
        i.Status = r.status;
        // Counted from the open handles at this moment, not read from the registry, so the spooler
        // lock must be held here.
        i.cJobs = JobCount(r.name);
        p.Record(index, i);
        break;
    }
    case 4: {
        PRINTER_INFO_4W i{};
        i.pPrinterName = p.String(r.name);
        i.pServerName = nullptr;
        i.Attributes = r.attributes;
        p.Record(index, i);
        break;
    }
    case 5: {
        PRINTER_INFO_5W i{};
        i.pPrinterName = p.String(r.name);
        i.pPortName = p.String(r.port);
        i.Attributes = r.attributes;
        i.DeviceNotSelectedTimeout = kDeviceNotSelectedTimeout;
        i.TransmissionRetryTimeout = kTransmissionRetryTimeout;
        p.Record(index, i);
        break;
    }
    default:
        break;
    }
}

// The counterpart of Fail() for calls that return a handle.
HANDLE FailNull(DWORD error) {
    SetLastError(error);
    return nullptr;
}

} // namespace

// Joins the strings without checking them; the name must already have passed ValidPrinterName or
// come from a handle or a loaded record.
std::u16string PrinterKeyPath(std::u16string_view name) {
    return std::u16string(kPrintersKey) + u"\\" + std::u16string(name);
}

// Reads a printer afresh from the registry. `out` is untouched when an error is returned. `name`
// must not point into `out`, because the record is reset while `name` is still needed.
DWORD LoadPrinter(std::u16string_view name, PrinterRecord& out) {
    // A malformed name gives the same error as a missing printer, so a caller that must tell the
    // two apart has to check the name itself first.
    if (!ValidPrinterName(name)) return ERROR_INVALID_PRINTER_NAME;
    Key k;
    LONG e = k.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(name));
    if (e == ERROR_FILE_NOT_FOUND) return ERROR_INVALID_PRINTER_NAME;
    if (e != ERROR_SUCCESS) return (DWORD)e;
    HKEY h = k.get();
    // Clears whatever an earlier use left in the record.
    out = PrinterRecord{};
    out.name = StringOr(h, u"Name", name);
    // The stored value may differ from the key name only in case. For a key "Office", a value
    // "OFFICE" is kept as the display form, while "Lab" is replaced by "Office"; otherwise later
    // calls would build the path of another key.
    if (!EqualNoCase(out.name, name)) out.name = std::u16string(name); // damaged: the key name wins
    out.port = StringOr(h, u"Port");
    out.driver = StringOr(h, u"Printer Driver");
    // This fallback and the one for the print processor match what AddPrinterW stores when the
    // caller gives none.
    out.datatype = StringOr(h, u"Datatype", u"RAW");
    out.printProcessor = StringOr(h, u"Print Processor", u"WinPrint");
    out.comment = StringOr(h, u"Description");
    out.location = StringOr(h, u"Location");
    out.shareName = StringOr(h, u"Share Name");
    out.attributes = DwordOr(h, u"Attributes", PRINTER_ATTRIBUTE_LOCAL);
    out.priority = DwordOr(h, u"Priority", 1);
    out.defaultPriority = DwordOr(h, u"Default Priority", 0);
    out.status = DwordOr(h, u"Status", 0);
    DWORD type = REG_NONE;
    // A missing, wrongly typed or inconsistent DEVMODE does not fail the load; the printer just
    // counts as having none. The type is looked at only after a successful read.
    if (ReadBytes(h, u"Default DevMode", out.devMode, &type) != ERROR_SUCCESS || type != REG_BINARY ||
        !StoredDevModeSound(out.devMode))
        out.devMode.clear();
    return ERROR_SUCCESS;
}

} // namespace spl
} // namespace plat

using namespace plat;
using namespace plat::spl;

// Copies the caller's strings into a record, checks it under the lock, then creates the key and
// returns an open handle. Nothing is written to the registry until the last check has passed.
WINBASEAPI HANDLE WINAPI AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter) {
    PLAT_FAULT_POINT(nullptr);
    if (pName && *pName) return FailNull(ERROR_INVALID_NAME); // remote servers are not modelled
    if (Level != 2) return FailNull(ERROR_INVALID_LEVEL);
    if (!pPrinter) return FailNull(ERROR_INVALID_PARAMETER);
    if (!Settings().administrator) return FailNull(ERROR_ACCESS_DENIED);
    const PRINTER_INFO_2W* pi = (const PRINTER_INFO_2W*)pPrinter;
    PrinterRecord r;
    r.name = pi->pPrinterName ? std::u16string(pi->pPrinterName) : std::u16string();
    r.port = pi->pPortName ? std::u16string(pi->pPortName) : std::u16string();
    r.driver = pi->pDriverName ? std::u16string(pi->pDriverName) : std::u16string();
    r.printProcessor = pi->pPrintProcessor && *pi->pPrintProcessor ? pi->pPrintProcessor : u"WinPrint";
    r.datatype = pi->pDatatype && *pi->pDatatype ? pi->pDatatype : u"RAW";
    r.comment = pi->pComment ? pi->pComment : u"";
    r.location = pi->pLocation ? pi->pLocation : u"";
    r.shareName = pi->pShareName ? pi->pShareName : u"";
    r.attributes = pi->Attributes | PRINTER_ATTRIBUTE_LOCAL; // every printer here is local
    r.priority = pi->Priority ? pi->Priority : 1;
    r.defaultPriority = pi->DefaultPriority;
    r.status = 0;

    std::lock_guard<std::recursive_mutex> g(Lock());
    // Checked before the lookup because LoadPrinter answers ERROR_INVALID_PRINTER_NAME for a bad
    // name as well. After this line that error can only mean the name is free.
    if (!ValidPrinterName(r.name)) return FailNull(ERROR_INVALID_PRINTER_NAME);
    PrinterRecord existing;
    DWORD err = LoadPrinter(r.name, existing);
    if (err == ERROR_SUCCESS) return FailNull(ERROR_PRINTER_ALREADY_EXISTS);
    // Any other error is a registry failure, which does not show that the name is free, so
    // creation stops here.
    if (err != ERROR_INVALID_PRINTER_NAME) return FailNull(err);
    if (r.driver.empty() || !DriverInstalled(r.driver)) return FailNull(ERROR_UNKNOWN_PRINTER_DRIVER);
    if (r.port.empty()) return FailNull(ERROR_UNKNOWN_PORT);
    if (!EqualNoCase(r.printProcessor, u"WinPrint")) return FailNull(ERROR_UNKNOWN_PRINTPROCESSOR);
    if (r.priority > kMaxPriority || r.defaultPriority > kMaxPriority)
        return FailNull(ERROR_INVALID_PRIORITY);
    if (pi->pDevMode && !CopyDevMode(pi->pDevMode, r.devMode)) return FailNull(ERROR_INVALID_PARAMETER);

    std::u16string path = PrinterKeyPath(r.name);
    LONG e;
    {
        // The inner block closes both keys before the cleanup below deletes the tree.
        Key k;
        e = k.Create(HKEY_LOCAL_MACHINE, path);
        if (e == ERROR_SUCCESS) e = WritePrinterValues(k.get(), r);
        // Creating the data key now means that data reads on a new printer find an empty key, not
        // a missing one.
        if (e == ERROR_SUCCESS) {
            Key data;
            e = data.Create(k.get(), kDriverDataKey);
        }
    }
    if (e != ERROR_SUCCESS) {
        // This cannot remove an earlier printer, since the lookup under the same lock found no key
        // at this path. The result is ignored so that the caller gets the error that stopped the
        // creation.
        DeleteTree(HKEY_LOCAL_MACHINE, path); // leave no half-made printer behind
        return FailNull((DWORD)e);
    }
    // The creator gets full access, so the handle can be used for SetPrinterW, SetPrinterDataW or
    // DeletePrinter straight away.
    auto h = std::make_unique<Handle>();
    h->printer = r.name;
    h->access = PRINTER_ALL_ACCESS;
    return NewHandle(std::move(h));
}

WINBASEAPI BOOL WINAPI DeletePrinter(HANDLE hPrinter) {
    PLAT_FAULT_POINT(FALSE);
    std::lock_guard<std::recursive_mutex> g(Lock());
    Handle* h = nullptr;
    DWORD err = PrinterHandle(hPrinter, &h);
    if (err != ERROR_SUCCESS) return Fail(err);
    if (!(h->access & PRINTER_ACCESS_ADMINISTER)) return Fail(ERROR_ACCESS_DENIED);
    // Takes the printer's data sub-keys along with its settings.
    LONG e = DeleteTree(HKEY_LOCAL_MACHINE, PrinterKeyPath(h->printer));
    if (e == ERROR_FILE_NOT_FOUND) return Fail(ERROR_INVALID_PRINTER_NAME);
    if (e != ERROR_SUCCESS) return Fail((DWORD)e);
    // Handles stay open (documents on them can still end) but no longer
    // reach a printer: a new printer of the same name is another printer.
    std::u16string name = h->printer;
    // Marks the caller's own handle too. From then on PrinterHandle answers ERROR_PRINTER_DELETED
    // for them, even if the name is used again.
    ForEachHandle([&](Handle& other) {
        if (!other.server && EqualNoCase(other.printer, name)) other.deleted = true;
    });
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
    PLAT_FAULT_POINT(FALSE);
    std::lock_guard<std::recursive_mutex> g(Lock());
    Handle* h = nullptr;
    DWORD err = PrinterHandle(hPrinter, &h);
    if (err != ERROR_SUCCESS) return Fail(err);
    size_t fixed = RecordSize(Level);
    if (!fixed) return Fail(ERROR_INVALID_LEVEL);
    if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    PrinterRecord r;
    // The handle holds only the name, so the settings are loaded on each call and show changes
    // made through other handles.
    err = LoadPrinter(h->printer, r);
    if (err != ERROR_SUCCESS) return Fail(err);
    // With a buffer that is NULL or too short, the caller gets the needed size in *pcbNeeded and
    // ERROR_INSUFFICIENT_BUFFER, then calls again with enough room.
    return Emit(
        fixed, [&](Packer& p) { PackPrinter(p, 0, Level, r); }, pPrinter, cbBuf, pcbNeeded);
}

// Level 2 changes the port, comment, location, share name, attributes,
// priorities and DEVMODE. A NULL string or DEVMODE leaves that setting as it
// is; the name must stay the printer's own; the driver, print processor,
// datatype, separator file and parameters are not changed here.
WINBASEAPI BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
    // Loads the stored record, lays the caller's changes over it and writes it all back under one
    // lock, so no other spooler call can change the printer in between. The checks work on the
    // local copy, so a refused request changes nothing.
    PLAT_FAULT_POINT(FALSE);
    std::lock_guard<std::recursive_mutex> g(Lock());
    Handle* h = nullptr;
    DWORD err = PrinterHandle(hPrinter, &h);
    if (err != ERROR_SUCCESS) return Fail(err);
    if (Level != 2) return Fail(ERROR_INVALID_LEVEL);
    if (Command != 0) return Fail(ERROR_INVALID_PRINTER_COMMAND);
    if (!pPrinter) return Fail(ERROR_INVALID_PARAMETER);
    if (!(h->access & PRINTER_ACCESS_ADMINISTER)) return Fail(ERROR_ACCESS_DENIED);
    PrinterRecord r;
    err = LoadPrinter(h->printer, r);
    if (err != ERROR_SUCCESS) return Fail(err);
    const PRINTER_INFO_2W* pi = (const PRINTER_INFO_2W*)pPrinter;
    // A name that differs only in case is accepted, but the stored spelling stays.
    if (pi->pPrinterName && !EqualNoCase(pi->pPrinterName, r.name)) return Fail(ERROR_INVALID_PRINTER_NAME);
    if (pi->pPortName) {
        // NULL keeps the port, but an empty string is refused, because a printer must have one.
        if (!*pi->pPortName) return Fail(ERROR_UNKNOWN_PORT);
        r.port = pi->pPortName;
    }
    // For these three strings NULL keeps the old text and an empty string clears it.
    if (pi->pComment) r.comment = pi->pComment;
    if (pi->pLocation) r.location = pi->pLocation;
    if (pi->pShareName) r.shareName = pi->pShareName;
    // Numbers have no "leave as is" form: attributes and both priorities are taken from the
    // structure. A caller changing just one setting should start from what GetPrinterW returned,
    // since a priority left at 0 becomes 1.
    if (pi->Priority > kMaxPriority || pi->DefaultPriority > kMaxPriority) return Fail(ERROR_INVALID_PRIORITY);
    r.attributes = pi->Attributes | PRINTER_ATTRIBUTE_LOCAL;
    r.priority = pi->Priority ? pi->Priority : 1;
    r.defaultPriority = pi->DefaultPriority;
    // Without a new DEVMODE the loaded one is written back. If LoadPrinter dropped a damaged one,
    // the record is empty here and the write removes the stored value.
    if (pi->pDevMode && !CopyDevMode(pi->pDevMode, r.devMode)) return Fail(ERROR_INVALID_PARAMETER);
    Key k;
    // Opens and never creates, so a key that has gone gives an error instead of a new, partly
    // filled printer.
    LONG e = k.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(r.name), KEY_ALL_ACCESS);
    if (e == ERROR_SUCCESS) e = WritePrinterValues(k.get(), r);
    if (e != ERROR_SUCCESS) return Fail((DWORD)e);
    return TRUE;
}

// Local printers only (PRINTER_ENUM_LOCAL, or PRINTER_ENUM_NAME with no
// name), in name order; other flags add nothing.
WINBASEAPI BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                     LPDWORD pcbNeeded, LPDWORD pcReturned) {
    PLAT_FAULT_POINT(FALSE);
    if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    size_t fixed = RecordSize(Level);
    if (!fixed) return Fail(ERROR_INVALID_LEVEL);
    if (Name && *Name) return Fail(ERROR_INVALID_NAME);
    std::lock_guard<std::recursive_mutex> g(Lock());
    std::vector<PrinterRecord> printers;
    // With neither flag set the list stays empty and the call succeeds with zero records.
    if (Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME)) {
        Key k;
        LONG e = k.Open(HKEY_LOCAL_MACHINE, kPrintersKey);
        // A missing Printers key means that there are no printers yet, not a failure.
        if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND) return Fail((DWORD)e);
        std::vector<std::u16string> names;
        if (e == ERROR_SUCCESS) {
            e = SubKeyNames(k.get(), names);
            if (e != ERROR_SUCCESS) return Fail((DWORD)e);
        }
        for (auto& n : names) {
            PrinterRecord r;
            if (LoadPrinter(n, r) == ERROR_SUCCESS) printers.push_back(std::move(r)); // a damaged key is skipped
        }
        // Sorted by the loaded names without regard to case, so the result does not depend on the
        // registry's order.
        std::sort(printers.begin(), printers.end(), [](const PrinterRecord& a, const PrinterRecord& b) {
            return CompareNoCase(a.name, b.name) < 0;
        });
    }
    // The records form one array at the start of the buffer. With three printers and 12-byte
    // records, bytes 0 to 35 hold the array and the strings follow it.
    BOOL ok = Emit(
        fixed * printers.size(),
        [&](Packer& p) {
            for (size_t i = 0; i < printers.size(); ++i) PackPrinter(p, i, Level, printers[i]);
        },
        pPrinterEnum, cbBuf, pcbNeeded);
    // When the buffer is too small the count stays 0, and *pcbNeeded gives the size for the whole
    // list; a partial list is not reported.
    if (ok) *pcReturned = (DWORD)printers.size();
    return ok;
}
