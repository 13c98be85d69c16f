// Phonebook file operations. Every read goes through one piece buffer of
// 16,384 bytes: a record is taken when its 0x04 is in the buffer; the bytes
// of a record cut by a new 0x01 or 0x02, or left without 0x04 at the end of
// the file, are damaged and are carried over unread, so that nothing of a
// damaged file is lost by a rewrite.
#include "phonebook.h"

#include <cstdio>
#include <cstring>

#include "faxui_seam.h"
#include "faxui_state.h"

// Keeps a phonebook in one flat file: a magic line, then records built from marker bytes. Readers
// check the magic, seek past its line and pull records through Scanner; fieldsOf and putField turn
// a record into fields and back. New entries are appended in place, while replacing, renaming and
// deleting describe the change in an Edit, and rewrite copies the file through a temporary one.
// The entry operations work on g_dbFile, so SetDBfile or setFiles has to run first.
const char PB_MAGIC[] = "VESK_QUELM_QUON_FAX_DATA_FILE_2000";
const char PB_MAGIC_0000[] = "VESK_QUELM_QUON_FAX_DATA_FILE_0000";
const char PB_MAGIC_1000[] = "VESK_QUELM_QUON_FAX_DATA_FILE_1000";

namespace {

constexpr BYTE kIndividual = 0x01, kGroup = 0x02, kFieldEnd = 0x03, kRecordEnd = 0x04;
// The magic text and its line feed; also the offset of the first record.
constexpr DWORD kMagicLine = PB_MAGIC_BYTES + 1;

// Empty until setFiles runs, and rewrite and append refuse an empty path. The extra unit holds the
// NUL after the longest path.
WCHAR g_dbFile[PB_PATH_UNITS + 1];

size_t wlen(LPCWSTR s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// C:\fax\a.opk gives C:\fax; a bare file name gives the current folder.
std::u16string folderOf(LPCWSTR path) {
    std::u16string p(path);
    size_t slash = p.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string(u".") : p.substr(0, slash);
}

// Code-page text of a wide text, at most `limit` bytes, never a broken
// double-byte character.
std::string toCodePage(LPCWSTR s, int limit) {
    if (!s || !s[0] || limit <= 0) return std::string();
    std::string out(static_cast<size_t>(limit) + 1, '\0');
    size_t units = wlen(s);
    // Shortened by characters until the bytes fit.
    while (units > 0) {
        // The call returns 0 when the bytes do not fit, so each pass drops one more unit. With a
        // limit of 5, three double-byte characters come out as two, which is 4 bytes.
        int n = WideCharToMultiByte(CP_ACP, 0, s, static_cast<int>(units), &out[0], limit, nullptr, nullptr);
        if (n > 0) {
            out.resize(static_cast<size_t>(n));
            return out;
        }
        --units;
    }
    return std::string();
}

// Wide text of code-page bytes into dst of `units` (NUL included).
void toWide(const std::string& s, WCHAR* dst, int units) {
    memset(dst, 0, static_cast<size_t>(units) * sizeof(WCHAR));
    if (s.empty()) return;
    size_t bytes = s.size();
    while (bytes > 0) {
        // The conversion fails as a whole when the text needs more than units - 1 units, so bytes
        // are dropped from the end until it succeeds.
        int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(bytes), dst, units - 1);
        if (n > 0) {
            dst[n] = 0;
            return;
        }
        --bytes;
    }
}

// A file handle closed on every path.
struct File {
    HANDLE h = INVALID_HANDLE_VALUE;
    File() = default;
    explicit File(HANDLE handle) : h(handle) {}
    // Two holders of one handle would both close it, so copying is ruled out.
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { close(); }
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
    // Resetting h lets rewrite close its files early without the destructor closing them a second
    // time.
    void close() {
        if (ok()) CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
};

// A short write counts as a failure. Zero bytes succeed without a call, which lets rewrite send an
// erased record or an empty append through here.
bool writeAll(HANDLE h, const void* data, size_t n) {
    DWORD done = 0;
    if (n == 0) return true;
    return WriteFile(h, data, static_cast<DWORD>(n), &done, nullptr) && done == n;
}

HANDLE createFile(LPCWSTR path) { return dbCreateFile(path, CREATE_ALWAYS); }

HANDLE createTemp(LPCWSTR besidePath, std::u16string* path) { return dbCreateTempBeside(besidePath, path); }

// Reads the thread's last error, so it has to be called straight after the failed open, before
// another system call replaces the code.
int openError() {
    DWORD e = GetLastError();
    return (e == ERROR_NOT_ENOUGH_MEMORY || e == ERROR_OUTOFMEMORY) ? PB_NO_MEMORY : PB_CANNOT_OPEN;
}

// Pieces of a file: each call gives either bytes to carry over unread
// (before a record, or a damaged record) or one whole record.
class Scanner {
public:
    explicit Scanner(HANDLE h) : h_(h), buf_(PB_PIECE_BYTES) {}
    enum Kind { End, Junk, Record, TooLong, ReadFailed };
    // Data points into buf_ and holds only until the next call, because fill moves the bytes.
    // Callers that keep a piece copy it first.
    Kind next(const BYTE** data, size_t* len) {
        for (;;) {
            size_t s = pos_;
            while (s < len_ && buf_[s] != kIndividual && buf_[s] != kGroup) ++s;
            // Stray bytes are given out first, so from here on a record starts exactly at pos_.
            if (s > pos_) return give(Junk, pos_, s, data, len);
            if (s < len_) {
                // Field ends are passed over; a record end or a new type byte stops the search.
                // The bytes 01 41 03 04 are one Record, while in 01 41 01 the first two are Junk
                // and the next call starts at the second 01.
                size_t e = s + 1;
                while (e < len_ && buf_[e] != kIndividual && buf_[e] != kGroup && buf_[e] != kRecordEnd) ++e;
                if (e < len_) {
                    if (buf_[e] == kRecordEnd) return give(Record, s, e + 1, data, len);
                    return give(Junk, s, e, data, len); // cut by the next record
                }
                if (eof_) return give(Junk, s, len_, data, len); // cut by the end of the file
                // The record fills the whole buffer without an end, so no further read can
                // complete it. With s above 0, fill first moves the record to the front to make
                // room.
                if (s == 0 && len_ == buf_.size()) return TooLong;
            } else if (eof_) {
                return End;
            }
            if (!fill()) return ReadFailed;
        }
    }

private:
    Kind give(Kind k, size_t from, size_t to, const BYTE** data, size_t* len) {
        *data = buf_.data() + from;
        *len = to - from;
        pos_ = to;
        return k;
    }
    // Moves the unread tail to the front and reads behind it. The TooLong test in next guarantees
    // free room here; a read of length 0 would look like the end of the file.
    bool fill() {
        memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
        len_ -= pos_;
        pos_ = 0;
        DWORD got = 0;
        if (!ReadFile(h_, buf_.data() + len_, static_cast<DWORD>(buf_.size() - len_), &got, nullptr)) return false;
        // Only noted, not returned as an end: next searches the buffer once more, so that a tail
        // without its 0x04 is still handed out as Junk.
        if (got == 0) eof_ = true;
        len_ += got;
        return true;
    }
    HANDLE h_;
    std::vector<BYTE> buf_;
    size_t len_ = 0, pos_ = 0;
    bool eof_ = false;
};

// The fields of a record between its type byte and its 0x04.
std::vector<std::string> fieldsOf(const BYTE* rec, size_t len) {
    std::vector<std::string> fields;
    std::string cur;
    // Starts after the type byte and stops before the last byte, so the caller has to pass both.
    // 01 A 03 03 B 04 gives three fields: A, an empty one and B.
    for (size_t i = 1; i + 1 < len; ++i) {
        if (rec[i] == kFieldEnd) {
            fields.push_back(cur);
            cur.clear();
        } else {
            cur += static_cast<char>(rec[i]);
        }
    }
    // Text that lacks its closing 0x03 still counts as a field; an empty remainder does not.
    if (!cur.empty()) fields.push_back(cur);
    return fields;
}

// Markers inside the text are dropped, since a stray 0x04 would end the record early. The field
// end is written for an empty text too, because readers find fields by position.
void putField(std::string* out, const std::string& s) {
    for (char c : s)
        if (!isFaxMarker(static_cast<unsigned char>(c))) *out += c;
    *out += static_cast<char>(kFieldEnd);
}

// The width also bounds the read when the array holds no NUL.
std::string bounded(const char* s, size_t width) { return std::string(s, strnlen(s, width)); }

// The name comes first, then a name and fax field per member, so an intact group has an odd number
// of fields: two members give 1 + 2 * 2 = 5. The check in rewrite relies on this.
std::string encodeGroup(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members) {
    std::string g(1, static_cast<char>(kGroup));
    putField(&g, name);
    for (const auto& m : members) {
        putField(&g, m.first);
        putField(&g, m.second);
    }
    g += static_cast<char>(kRecordEnd);
    return g;
}

// Since ASCII case is ignored, Ann and ANN count as the same entry when reading, replacing or
// deleting.
bool sameEntry(const std::string& a, const std::string& b) { return ASCIIstrcmpi(a.c_str(), b.c_str()) == 0; }

// What a rewrite does to the records it copies.
struct Edit {
    bool removeIndividual = false; // every individual of (name, fax)
    bool removeGroup = false;      // the group of name: the first, or all when allGroups
    bool allGroups = false;
    int members = 0;               // 1 remove the (name, fax) pair from groups, 2 rename it
    std::string name, fax;         // the old identity
    std::string newName, newFax;   // mode 2
    // Written after the copy loop, so a replaced entry moves to the end of the file.
    std::string append;            // a record appended at the end
    // Set for deletes. Without it, replacing an entry that is no longer there simply adds the new
    // record.
    bool mustFind = false;         // PB_NOT_FOUND when nothing was removed
};

// Clears the read-only attribute because the file is about to be changed; if that fails,
// dbValidate's open for writing reports it. The older formats also come back as PB_INVALID here.
int validateForWrite(LPCWSTR path) {
    DWORD attrs = GetFileAttributesW(path);
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(path, attrs & ~FILE_ATTRIBUTE_READONLY);
    int v = dbValidate(path, nullptr);
    if (v == PB_CANNOT_OPEN) return PB_CANNOT_OPEN;
    return v ? PB_INVALID : PB_OK;
}

int rewrite(const Edit& edit) {
    LPCWSTR path = g_dbFile;
    if (!path[0]) return PB_CANNOT_OPEN;
    // Has to come before src is opened: dbValidate opens the path without sharing and would fail
    // while src holds it.
    if (int v = validateForWrite(path)) return v;
    File src(CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!src.ok()) return openError();
    std::u16string tmpPath;
    // Made in the phonebook's own folder, so the final move is a rename and not a copy between
    // volumes.
    File tmp(createTemp(path, &tmpPath));
    if (!tmp.ok()) return PB_WRITE_FAILED;
    int rc = PB_OK;
    bool removed = false;
    std::string magic = std::string(PB_MAGIC) + "\n";
    if (!writeAll(tmp.h, magic.data(), magic.size())) rc = PB_WRITE_FAILED;
    // The copy starts after the magic line, which the new file has already.
    if (!rc && SetFilePointer(src.h, static_cast<LONG>(kMagicLine), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        rc = PB_CANNOT_OPEN;
    bool groupDone = false;
    Scanner scan(src.h);
    while (!rc) {
        const BYTE* data = nullptr;
        size_t len = 0;
        Scanner::Kind k = scan.next(&data, &len);
        if (k == Scanner::End) break;
        if (k == Scanner::TooLong) rc = PB_NO_MEMORY;
        if (k == Scanner::ReadFailed) rc = PB_CANNOT_OPEN;
        if (rc) break;
        // Junk and records that the edit does not touch are written back byte for byte from this
        // copy.
        std::string out(reinterpret_cast<const char*>(data), len);
        if (k == Scanner::Record) {
            std::vector<std::string> f = fieldsOf(data, len);
            std::string first = f.empty() ? std::string() : f[0];
            if (data[0] == kIndividual && edit.removeIndividual && f.size() >= 2 && sameEntry(first, edit.name) &&
                sameEntry(f[1], edit.fax)) {
                out.clear();
                removed = true;
            } else if (data[0] == kGroup && edit.removeGroup && !groupDone && sameEntry(first, edit.name)) {
                out.clear();
                removed = true;
                // With two groups of the same name, a delete takes out the first and keeps the
                // second; saving a group sets allGroups and takes out both.
                groupDone = !edit.allGroups;
            } else if (data[0] == kGroup && edit.members) {
                std::vector<std::pair<std::string, std::string>> members;
                bool changed = false;
                // Members are pairs that start at field 1: with 5 fields, i is 1 and then 3. A
                // single field left at the end is not read.
                for (size_t i = 1; i + 1 < f.size(); i += 2) {
                    if (sameEntry(f[i], edit.name) && sameEntry(f[i + 1], edit.fax)) {
                        changed = true;
                        // In mode 2 the new identity takes the old one's place in the order; in
                        // mode 1 the pair is left out.
                        if (edit.members == 2) members.emplace_back(edit.newName, edit.newFax);
                    } else {
                        members.emplace_back(f[i], f[i + 1]);
                    }
                }
                // A group with an odd field left over is damaged: kept as it is.
                if (changed && f.size() % 2 == 1) {
                    out = encodeGroup(first, members);
                    // A longer new name can push a group beyond what Scanner can read back. The
                    // whole rewrite then fails and the phonebook stays as it was.
                    if (out.size() > PB_PIECE_BYTES) rc = PB_NO_MEMORY;
                }
            }
        }
        if (!rc && !writeAll(tmp.h, out.data(), out.size())) rc = PB_WRITE_FAILED;
    }
    // Decided before the move, so a delete that finds nothing leaves the phonebook unchanged.
    if (!rc && edit.mustFind && !removed) rc = PB_NOT_FOUND;
    if (!rc && !writeAll(tmp.h, edit.append.data(), edit.append.size())) rc = PB_WRITE_FAILED;
    if (!rc && !FlushFileBuffers(tmp.h)) rc = PB_WRITE_FAILED;
    // Both files have to be closed before the move, because they were opened without sharing and
    // Windows would refuse to rename or replace them.
    src.close();
    tmp.close();
    // The change takes effect only here. Up to this point a failure costs no more than the
    // temporary file, which is deleted below.
    if (!rc && !MoveFileExW(tmpPath.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DWORD e = GetLastError();
        rc = (e == ERROR_SHARING_VIOLATION || e == ERROR_ACCESS_DENIED) ? PB_CANNOT_OPEN : PB_WRITE_FAILED;
    }
    if (rc) DeleteFileW(tmpPath.c_str());
    return rc;
}

// Works in place and copies nothing, unlike rewrite. It does not look for an existing entry of the
// same name, so duplicates are possible.
int append(const std::string& record) {
    LPCWSTR path = g_dbFile;
    if (!path[0]) return PB_CANNOT_OPEN;
    if (int v = validateForWrite(path)) return v;
    File f(CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.ok()) return openError();
    LARGE_INTEGER zero = {}, end = {};
    // Moving to the end also returns the old file size in end, which is where a failed write is
    // cut off again.
    if (!SetFilePointerEx(f.h, zero, &end, FILE_END)) return PB_CANNOT_OPEN;
    if (!writeAll(f.h, record.data(), record.size())) {
        // No partial record is left behind.
        SetFilePointerEx(f.h, end, nullptr, FILE_BEGIN);
        SetEndOfFile(f.h);
        return PB_WRITE_FAILED;
    }
    return PB_OK;
}

} // namespace

HANDLE dbCreateFile(LPCWSTR path, DWORD disposition) {
    // The file holds passwords as typed: only its owner may read it.
    // Without that descriptor no file is made.
    PSECURITY_DESCRIPTOR sd = nullptr;
    // The P keeps inherited permissions out, so the single entry, full access for the owner, is
    // the whole list.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:P(A;;FA;;;OW)", SDDL_REVISION_1, &sd, nullptr))
        return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES sa = {sizeof sa, sd, FALSE};
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, &sa, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Kept across LocalFree, because callers still tell a taken name or a lack of memory by the
    // last error.
    DWORD error = GetLastError();
    LocalFree(sd);
    SetLastError(error);
    return h;
}

HANDLE dbCreateTempBeside(LPCWSTR besidePath, std::u16string* path) {
    std::u16string folder = folderOf(besidePath);
    for (int attempt = 0; attempt < 8; ++attempt) {
        WCHAR name[MAX_PATH] = {};
        // The unique name is taken, then made again as a new file of the
        // owner only; a name taken by someone else in between is left alone.
        if (!GetTempFileNameW(folder.c_str(), u"OPK", 0, name)) return INVALID_HANDLE_VALUE;
        // GetTempFileNameW has already created the file to reserve the name, and CREATE_NEW fails
        // while it exists.
        DeleteFileW(name);
        HANDLE h = dbCreateFile(name, CREATE_NEW);
        if (h != INVALID_HANDLE_VALUE) {
            *path = name;
            return h;
        }
        // Only a name taken in the meantime is worth another attempt; after eight of those the
        // function gives up.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return h;
    }
    return INVALID_HANDLE_VALUE;
}

int isExtOPK(LPCWSTR path) {
    if (!path) return 0;
    size_t n = wlen(path);
    // At least one character has to stand before the extension: a.OPK passes, .opk alone does not.
    if (n < 5) return 0;
    const WCHAR* e = path + n - 4;
    auto lower = [](WCHAR c) { return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 32) : c; };
    return e[0] == u'.' && lower(e[1]) == u'o' && lower(e[2]) == u'p' && lower(e[3]) == u'k';
}

// Without a handle it opens the path itself, for writing as well and without sharing, so a locked
// file gives PB_CANNOT_OPEN. With a handle the path and its extension are ignored, reading starts
// at the current position, and the caller has to seek before reading records.
int dbValidate(LPCWSTR path, HANDLE file) {
    // Closes only a file opened here; a handle passed in stays open for the caller.
    File own;
    if (!file) {
        if (!isExtOPK(path)) return PB_INVALID;
        own.h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
        if (!own.ok()) return PB_CANNOT_OPEN;
        file = own.h;
    }
    char head[PB_MAGIC_BYTES];
    DWORD got = 0;
    if (!ReadFile(file, head, PB_MAGIC_BYTES, &got, nullptr) || got < PB_MAGIC_BYTES) return PB_INVALID;
    if (!memcmp(head, PB_MAGIC_0000, PB_MAGIC_BYTES)) return PB_OLD_0000;
    if (!memcmp(head, PB_MAGIC_1000, PB_MAGIC_BYTES)) return PB_OLD_1000;
    return memcmp(head, PB_MAGIC, PB_MAGIC_BYTES) ? PB_INVALID : PB_OK;
}

// Serves two targets. With a path it creates the file, emptying an existing one, with text as its
// first line; with a null path it stores text as the OPK.INI value under the caller's registry
// key.
int dbWriteNewFile(LPCWSTR path, const char* text) {
    if (!text) return PB_WRITE_FAILED;
    if (path) {
        File f(createFile(path));
        if (!f.ok()) return openError();
        std::string line = std::string(text) + "\n";
        return writeAll(f.h, line.data(), line.size()) ? PB_OK : PB_WRITE_FAILED;
    }
    const FaxUiState& s = faxui_State();
    if (!s.dbRegPath[0]) return PB_CANNOT_OPEN;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, s.dbRegPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return PB_CANNOT_OPEN;
    WCHAR wide[PB_PATH_UNITS + 1];
    toWide(text, wide, PB_PATH_UNITS + 1);
    LONG rc = RegSetValueExW(key, u"OPK.INI", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide),
                             static_cast<DWORD>((wlen(wide) + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? PB_OK : PB_WRITE_FAILED;
}

void setFiles(LPCWSTR path) {
    size_t n = path ? wlen(path) : 0;
    // A path too long for g_dbFile is treated like none, and the current file becomes empty.
    if (n > PB_PATH_UNITS) n = 0;
    memcpy(g_dbFile, path ? path : u"", n * sizeof(WCHAR));
    g_dbFile[n] = 0;
    // Skipped for an empty path, so the last stored choice survives. The limit allows two bytes
    // for each unit.
    if (n) dbWriteNewFile(nullptr, toCodePage(g_dbFile, 2 * PB_PATH_UNITS).c_str());
}

LPCWSTR dbCurrentFile() { return g_dbFile; }

int SetDBfile(HWND owner) {
    const FaxUiState& s = faxui_State();
    if (!s.dbRegPath[0] || !s.dbDefPath[0]) return 0;
    WCHAR named[PB_PATH_UNITS + 1] = {};
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, s.dbRegPath, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0, bytes = 722;
        if (RegQueryValueExW(key, u"OPK.INI", nullptr, &type, reinterpret_cast<BYTE*>(named), &bytes) !=
                ERROR_SUCCESS ||
            type != REG_SZ)
            named[0] = 0;
        // A registry string may be stored without its NUL, so the end is set by hand.
        named[PB_PATH_UNITS] = 0;
        RegCloseKey(key);
    }
    int declined = 0;
    if (named[0]) {
        // This also refuses a stored name without the .opk extension. A stored file that is
        // invalid or cannot be opened is left alone, and the default file is used instead.
        int v = dbValidate(named, nullptr);
        if (v == PB_OK) {
            setFiles(named);
            return 1;
        }
        if (v == PB_OLD_0000 || v == PB_OLD_1000) {
            std::u16string converted;
            if (faxui_OfferConversion(owner, named, v, &converted) && !converted.empty()) {
                setFiles(converted.c_str());
                return 1;
            }
            // Remembers that the offer was already made, so that the user is not asked twice when
            // the stored file is the default file itself.
            declined = 1;
        }
    }
    if (!CreateDirectoryW(s.dbDefPath, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return 0;
    std::u16string def = std::u16string(s.dbDefPath) + u"\\DEFAULT.OPK";
    if (def.size() > PB_PATH_UNITS) return 0;
    if (declined && ASCIIstrcmpi(toCodePage(named, 2 * PB_PATH_UNITS).c_str(),
                                 toCodePage(def.c_str(), 2 * PB_PATH_UNITS).c_str()) == 0)
        return 0;
    // Checked separately because dbValidate answers PB_CANNOT_OPEN for a missing file as well as a
    // locked one, and only the missing one may be created.
    bool exists = GetFileAttributesW(def.c_str()) != INVALID_FILE_ATTRIBUTES;
    int v = exists ? dbValidate(def.c_str(), nullptr) : PB_CANNOT_OPEN;
    if (v == PB_OLD_0000 || v == PB_OLD_1000) {
        std::u16string converted;
        if (!faxui_OfferConversion(owner, def.c_str(), v, &converted) || converted.empty()) return 0;
        setFiles(converted.c_str());
        return 1;
    }
    if (exists && v == PB_CANNOT_OPEN) return 0; // there but locked: never replaced
    if (v == PB_INVALID) {
        // An unrecognised file is set aside under a new name, never overwritten.
        for (int n = 1;; ++n) {
            if (n > 999) return 0;
            std::string digits = std::to_string(n);
            std::u16string aside = def + u".damaged-" + std::u16string(digits.begin(), digits.end());
            // Takes the first free number from 1 to 999, such as DEFAULT.OPK.damaged-1. The move
            // below has no replace flag, so it fails if the name appears in between.
            if (GetFileAttributesW(aside.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
            if (!MoveFileExW(def.c_str(), aside.c_str(), 0)) return 0;
            break;
        }
    }
    // By now v is PB_OK, or the default file is missing or has just been moved aside; the last two
    // cases need a new file with only the magic line.
    if (v != PB_OK && dbWriteNewFile(def.c_str(), PB_MAGIC) != PB_OK) return 0;
    setFiles(def.c_str());
    return 1;
}

// Writes 15 fields plus one per destination ID, in the order that dbUnformatRecipient reads by
// position, so the two have to change together.
int dbFormatRecipient(const FaxRecipient& r, const ExtraInfo& e, BYTE* buf, int size) {
    std::string o(1, static_cast<char>(kIndividual));
    putField(&o, bounded(r.name, 30));
    putField(&o, bounded(r.faxNumber, 30));
    putField(&o, toCodePage(e.company, 59));
    putField(&o, toCodePage(e.phone, 46));
    putField(&o, toCodePage(e.email, 59));
    putField(&o, toCodePage(e.memo, 254));
    putField(&o, std::string(1, r.kind ? r.kind : '0'));
    putField(&o, std::string(1, r.relayPrint ? r.relayPrint : '0'));
    putField(&o, bounded(r.relayStation, 2));
    // The count field has to match the number of ID fields that follow, so both use this clamped
    // value.
    int count = r.destCount < 0 ? 0 : (r.destCount > FAX_MAX_DESTS ? FAX_MAX_DESTS : r.destCount);
    putField(&o, std::to_string(count));
    for (int i = 0; i < count; ++i) putField(&o, std::string(r.destIds + i * FAX_DEST_ID_BYTES, FAX_DEST_ID_BYTES));
    putField(&o, std::to_string(r.commMode < 0 || r.commMode > 2 ? 0 : r.commMode));
    putField(&o, bounded(r.mailboxId, 3));
    putField(&o, bounded(r.mailboxPassword, 4));
    putField(&o, bounded(r.fCode, 20));
    putField(&o, bounded(r.fCodePassword, 20));
    o += static_cast<char>(kRecordEnd);
    // Nothing is copied when the record does not fit; 0 tells the caller.
    if (!buf || static_cast<int>(o.size()) > size) return 0;
    memcpy(buf, o.data(), o.size());
    return static_cast<int>(o.size());
}

// Expects the bytes after the type byte, as dbReadIndividual passes them, whereas
// dbFormatRecipient's output starts with the type byte.
int dbUnformatRecipient(const BYTE* rec, int len, FaxRecipient* r, ExtraInfo* e) {
    if (!rec || len < 2 || rec[len - 1] != kRecordEnd) return PB_INVALID;
    // The record is read from its type byte: fieldsOf skips it.
    std::vector<BYTE> whole(static_cast<size_t>(len) + 1);
    whole[0] = kIndividual;
    memcpy(whole.data() + 1, rec, static_cast<size_t>(len));
    std::vector<std::string> f = fieldsOf(whole.data(), whole.size());
    if (f.size() < 10) return PB_INVALID;
    const std::string& countText = f[9];
    if (countText.empty() || countText.size() > 2 || countText.find_first_not_of("0123456789") != std::string::npos)
        return PB_INVALID;
    int count = myatoi(countText.c_str());
    // Ten fields, the IDs, then mode, mailbox ID and mailbox password are required: with 2 IDs at
    // least 15. The two fCode fields may be absent and then keep the template's value.
    if (count > FAX_MAX_DESTS || f.size() < static_cast<size_t>(13 + count)) return PB_INVALID;
    // Filled locally and copied out at the end, so a refused record leaves r and e untouched.
    FaxRecipient out = defRecipient();
    ExtraInfo extra;
    memset(&extra, 0, sizeof extra);
    CopyStringA(out.name, f[0].c_str(), 31);
    CopyStringA(out.faxNumber, f[1].c_str(), 31);
    toWide(out.name, extra.name, 31);
    toWide(out.faxNumber, extra.faxNumber, 31);
    toWide(f[2], extra.company, 60);
    toWide(f[3], extra.phone, 47);
    toWide(f[4], extra.email, 60);
    toWide(f[5], extra.memo, 255);
    out.kind = f[6].empty() ? '0' : f[6][0];
    out.relayPrint = f[7].empty() ? '0' : f[7][0];
    CopyStringA(out.relayStation, f[8].c_str(), 3);
    out.destCount = count;
    for (int i = 0; i < count; ++i) {
        const std::string& id = f[static_cast<size_t>(10 + i)];
        // The IDs lie side by side in destIds without separators, so a shorter or longer one would
        // shift those after it.
        if (id.size() != FAX_DEST_ID_BYTES) return PB_INVALID;
        memcpy(out.destIds + i * FAX_DEST_ID_BYTES, id.data(), FAX_DEST_ID_BYTES);
    }
    size_t k = static_cast<size_t>(10 + count);
    out.commMode = myatoi(f[k].c_str());
    if (out.commMode > 2) out.commMode = 0;
    CopyStringA(out.mailboxId, f[k + 1].c_str(), 4);
    CopyStringA(out.mailboxPassword, f[k + 2].c_str(), 5);
    if (f.size() > k + 3) CopyStringA(out.fCode, f[k + 3].c_str(), 21);
    if (f.size() > k + 4) CopyStringA(out.fCodePassword, f[k + 4].c_str(), 21);
    if (r) *r = out;
    if (e) *e = extra;
    return PB_OK;
}

int dbFormatGroup(LPCWSTR name, const std::vector<std::pair<std::string, std::string>>& members, GroupList* group) {
    if (!group) return PB_NO_MEMORY;
    // This also wipes an earlier handle, so a group in use has to go through dbFreeGroup before it
    // is filled again.
    memset(group, 0, sizeof *group);
    size_t n = name ? wlen(name) : 0;
    if (n > 31) n = 31;
    memcpy(group->name, name ? name : u"", n * sizeof(WCHAR));
    std::string rec = encodeGroup(toCodePage(group->name, 30), members);
    // A group the file could not list again is refused.
    if (rec.size() > PB_PIECE_BYTES) return PB_NO_MEMORY;
    group->handle = GlobalAlloc(GMEM_MOVEABLE, rec.size());
    if (!group->handle) return PB_NO_MEMORY;
    // The block stays locked for as long as bytes is in use; dbFreeGroup unlocks and frees it.
    group->bytes = static_cast<BYTE*>(GlobalLock(group->handle));
    if (!group->bytes) {
        GlobalFree(group->handle);
        group->handle = nullptr;
        return PB_NO_MEMORY;
    }
    memcpy(group->bytes, rec.data(), rec.size());
    group->length = static_cast<int32_t>(rec.size());
    return PB_OK;
}

void dbFreeGroup(GroupList* group) {
    if (!group || !group->handle) return;
    GlobalUnlock(group->handle);
    GlobalFree(group->handle);
    // Clearing the handle makes a second call do nothing.
    group->handle = nullptr;
    group->bytes = nullptr;
    group->length = 0;
}

// Takes apart the text that dbListEntries builds: [Sales] is a group with an empty fax, Ann <123>
// an individual.
bool dbDecodeEntryName(LPCWSTR display, std::string* name, std::string* fax, bool* group) {
    if (!display) return false;
    std::string t = toCodePage(display, 65);
    // The longest listed text is 30 + 2 + 30 + 1 = 63 bytes, below the limit. The second test
    // compares with the full converted length and so refuses a text that toCodePage had to
    // shorten.
    if (t.size() >= 65 || t.size() != static_cast<size_t>(WideCharToMultiByte(CP_ACP, 0, display, -1, nullptr, 0,
                                                                                nullptr, nullptr) - 1))
        return false;
    if (!t.empty() && t[0] == '[') {
        // A lead byte is skipped together with the byte after it, which may have the same value as
        // the closing bracket.
        size_t i = 1;
        while (i < t.size() && t[i] != ']') i += isLeadByte(static_cast<unsigned char>(t[i])) ? 2 : 1;
        if (i >= t.size()) return false;
        *name = t.substr(1, i - 1);
        fax->clear();
        *group = true;
        return true;
    }
    // The last blank is used because names may hold blanks. In Ann Lee <123> it is at 7 of 13
    // bytes, so the fax starts at 9 and is 13 - 7 - 3 = 3 bytes long.
    size_t blank = t.rfind(' ');
    if (blank == std::string::npos || blank + 2 >= t.size() || t[blank + 1] != '<' || t.back() != '>') return false;
    *name = t.substr(0, blank);
    *fax = t.substr(blank + 2, t.size() - blank - 3);
    *group = false;
    return true;
}

int dbReadIndividual(LPCWSTR display, FaxRecipient* r, ExtraInfo* e) {
    std::string name, fax;
    bool group = false;
    if (!dbDecodeEntryName(display, &name, &fax, &group) || group) return PB_NOT_FOUND;
    File f(CreateFileW(g_dbFile, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.ok()) return openError();
    // Checked through the open handle, since opening the path again would fail while f holds it
    // unshared.
    if (dbValidate(nullptr, f.h) != PB_OK) return PB_INVALID;
    SetFilePointer(f.h, static_cast<LONG>(kMagicLine), nullptr, FILE_BEGIN);
    Scanner scan(f.h);
    for (;;) {
        const BYTE* data = nullptr;
        size_t len = 0;
        Scanner::Kind k = scan.next(&data, &len);
        if (k == Scanner::End || k == Scanner::TooLong) return PB_NOT_FOUND;
        if (k == Scanner::ReadFailed) return PB_CANNOT_OPEN;
        if (k != Scanner::Record || data[0] != kIndividual) continue;
        std::vector<std::string> fields = fieldsOf(data, len);
        // With duplicates, the first match in file order is the one read.
        if (fields.size() < 2 || !sameEntry(fields[0], name) || !sameEntry(fields[1], fax)) continue;
        int rc = dbUnformatRecipient(data + 1, static_cast<int>(len - 1), r, e);
        if (rc == PB_OK && e) e->fromPhonebook = 1;
        return rc;
    }
}

int dbWriteIndividual(LPCWSTR oldDisplay, const FaxRecipient& r, const ExtraInfo& e, int mode) {
    // Working copies, because the markers are stripped in place and the caller's records are
    // const.
    FaxRecipient rc = r;
    ExtraInfo ec = e;
    stripRecipientMarkers(&rc, &ec);
    // The longest record takes 629 bytes: 592 of text, 35 field ends, the type byte and the record
    // end.
    BYTE buf[1024];
    int n = dbFormatRecipient(rc, ec, buf, sizeof buf);
    if (n <= 0) return PB_NO_MEMORY;
    std::string record(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    if (mode == 0 || !oldDisplay) return append(record);
    Edit edit;
    bool group = false;
    if (!dbDecodeEntryName(oldDisplay, &edit.name, &edit.fax, &group) || group) return PB_NOT_FOUND;
    edit.removeIndividual = true;
    // Mode 2 also carries the new name and number into the groups that list the old entry; other
    // modes except 0 replace the individual alone.
    if (mode == 2) {
        edit.members = 2;
        // Cut to the same 30 bytes as in the record, so that the group members still match the
        // entry.
        edit.newName = bounded(rc.name, 30);
        edit.newFax = bounded(rc.faxNumber, 30);
    }
    edit.append = record;
    return rewrite(edit);
}

int dbWriteGroup(LPCWSTR oldDisplay, const GroupList& group, int replace) {
    // The shortest group is three bytes: type, the end of an empty name and the record end.
    if (!group.bytes || group.length < 3 || group.bytes[0] != kGroup || group.bytes[group.length - 1] != kRecordEnd)
        return PB_INVALID;
    // A group the file could not list again is refused when it is saved.
    if (group.length > PB_PIECE_BYTES) return PB_NO_MEMORY;
    // A type byte or record end in the middle would make Scanner split the group into pieces.
    for (int32_t i = 1; i + 1 < group.length; ++i)
        if (group.bytes[i] != kFieldEnd && isFaxMarker(group.bytes[i])) return PB_INVALID;
    std::string record(reinterpret_cast<const char*>(group.bytes), static_cast<size_t>(group.length));
    if (!replace || !oldDisplay) return append(record);
    Edit edit;
    std::string fax;
    bool isGroup = false;
    if (!dbDecodeEntryName(oldDisplay, &edit.name, &fax, &isGroup) || !isGroup) return PB_NOT_FOUND;
    edit.removeGroup = true;
    edit.allGroups = true;
    edit.append = record;
    return rewrite(edit);
}

int dbDeleteEntry(LPCWSTR display, int kind) {
    Edit edit;
    bool group = false;
    // The form of the display text has to agree with kind, so a bracketed name cannot delete an
    // individual.
    if (!dbDecodeEntryName(display, &edit.name, &edit.fax, &group) || group != (kind == PB_GROUP)) return PB_NOT_FOUND;
    if (kind == PB_GROUP) {
        edit.removeGroup = true;
    } else {
        edit.removeIndividual = true;
        // Takes the deleted individual out of the groups as well, so that no group goes on listing
        // it.
        edit.members = 1;
    }
    edit.mustFind = true;
    return rewrite(edit);
}

int dbCopyFile(LPCWSTR from, LPCWSTR to) {
    File src(CreateFileW(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!src.ok()) return openError();
    // Created only after the source is open, so a missing source does not empty an existing
    // target.
    File dst(createFile(to));
    if (!dst.ok()) return openError();
    std::vector<BYTE> buf(PB_PIECE_BYTES);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(src.h, buf.data(), PB_PIECE_BYTES, &got, nullptr)) return PB_CANNOT_OPEN;
        if (got == 0) break;
        if (!writeAll(dst.h, buf.data(), got)) return PB_WRITE_FAILED;
    }
    return FlushFileBuffers(dst.h) ? PB_OK : PB_WRITE_FAILED;
}

int dbListEntries(std::vector<PhonebookRow>* rows) {
    if (!rows) return PB_NOT_FOUND;
    // Rows read before a later failure stay in the list, so the result code has to be checked.
    rows->clear();
    File f(CreateFileW(g_dbFile, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.ok()) return PB_NOT_FOUND;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(f.h, &size)) return PB_CANNOT_OPEN;
    if (size.QuadPart == 0 || dbValidate(nullptr, f.h) != PB_OK) return PB_INVALID;
    SetFilePointer(f.h, static_cast<LONG>(kMagicLine), nullptr, FILE_BEGIN);
    Scanner scan(f.h);
    for (;;) {
        const BYTE* data = nullptr;
        size_t len = 0;
        Scanner::Kind k = scan.next(&data, &len);
        if (k == Scanner::End) return PB_OK;
        if (k == Scanner::TooLong) return PB_NO_MEMORY;
        if (k == Scanner::ReadFailed) return PB_CANNOT_OPEN;
        if (k != Scanner::Record) continue;
        std::vector<std::string> fields = fieldsOf(data, len);
        std::string text;
        if (data[0] == kIndividual) {
            if (fields.size() < 2) continue;
            // This text is also the key by which entries are read, replaced and deleted; its form
            // has to stay in step with dbDecodeEntryName.
            text = bounded(fields[0].c_str(), 30) + " <" + bounded(fields[1].c_str(), 30) + ">";
        } else {
            text = "[" + bounded(fields.empty() ? "" : fields[0].c_str(), 30) + "]";
        }
        // Holds the longest text, 63 bytes, with its NUL.
        WCHAR wide[72];
        toWide(text, wide, 72);
        rows->push_back({wide, data[0] == kIndividual ? PB_INDIVIDUAL : PB_GROUP});
    }
}
