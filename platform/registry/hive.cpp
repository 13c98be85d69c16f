// The hive file: a readable UTF-8 text of one hive's keys and values, read
// whole on load and written whole on every save. It does not merge changes of
// two processes: the last save wins, and a process reloads a file another one
// has replaced before it next uses the hive (registry.cpp decides when).
//
// The format, one item a line, each line ended by '\n':
//   MRL-REGISTRY-HIVE 1                        header: format name and version
//   key 01da2b3c4d5e6f70 "SOFTWARE\Classes"    last write time (FILETIME, hex), path
//   value "Name" REG_SZ "text"                 a value of the key above it
//   end 3 5                                    number of key and value lines
// The root key comes first (path ""), a key's parent before the key, and keys
// and values in order of creation. Quoted names and texts are UTF-8 with
// %XXXX (a UTF-16 unit in hex) for '%', '"', control characters and lone
// surrogates; key names never hold '\'. Value data is one of
//   "text"           the UTF-16 units of the text and one NUL unit
//   dword:00000005   four bytes, little-endian
//   hex:00ff10       the bytes as they are (hex: alone for no bytes)
// and the type a REG_* name or a decimal number. A file that breaks any of
// this, or lacks the end line (a truncated file), is damaged.
#include "registry/hive.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace plat {
namespace reg {

namespace {

constexpr char kHeaderLine[] = "MRL-REGISTRY-HIVE 1";

// Type names written for the types Windows names; any other type is written
// as its number.
struct TypeName {
    DWORD type;
    const char* name;
};
static constexpr TypeName kTypeNames[] = {
    {REG_NONE, "REG_NONE"},
    {REG_SZ, "REG_SZ"},
    {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
    {REG_BINARY, "REG_BINARY"},
    {REG_DWORD, "REG_DWORD"},
    {REG_DWORD_BIG_ENDIAN, "REG_DWORD_BIG_ENDIAN"},
    {REG_LINK, "REG_LINK"},
    {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {REG_QWORD, "REG_QWORD"},
};

constexpr char kHexDigits[] = "0123456789abcdef";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// ---------------------------------------------------------------- writing

void AppendHex(std::string& out, ULONGLONG v, int digits) {
    for (int i = digits - 1; i >= 0; --i) out += kHexDigits[(v >> (4 * i)) & 0xF];
}

void AppendQuoted(std::string& out, std::u16string_view s) {
    out += '"';
    size_t run = 0; // start of the units not yet written
    auto flush = [&](size_t end) {
        if (end > run) out += ToUtf8(s.substr(run, end - run));
    };
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            ++i; // a pair is plain UTF-8
            continue;
        }
        if (c < 0x20 || c == 0x7F || c == u'%' || c == u'"' || IsSurrogate(c)) {
            flush(i);
            out += '%';
            AppendHex(out, c, 4);
            run = i + 1;
        }
    }
    flush(s.size());
    out += '"';
}

// The data as text when it is a whole NUL-ended UTF-16 string of a string
// type; else the number form of a 4-byte REG_DWORD; else hex.
void AppendData(std::string& out, DWORD type, const std::vector<BYTE>& d) {
    bool stringType = type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ || type == REG_LINK;
    if (stringType && d.size() >= 2 && d.size() % 2 == 0 && d[d.size() - 1] == 0 && d[d.size() - 2] == 0) {
        std::u16string text;
        for (size_t i = 0; i + 2 < d.size(); i += 2) text += (char16_t)(d[i] | (d[i + 1] << 8));
        AppendQuoted(out, text);
        return;
    }
    if (type == REG_DWORD && d.size() == 4) {
        out += "dword:";
        AppendHex(out, (ULONGLONG)d[0] | ((ULONGLONG)d[1] << 8) | ((ULONGLONG)d[2] << 16) | ((ULONGLONG)d[3] << 24),
                  8);
        return;
    }
    out += "hex:";
    for (BYTE b : d) {
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 0xF];
    }
}

void AppendType(std::string& out, DWORD type) {
    for (const TypeName& t : kTypeNames)
        if (t.type == type) {
            out += t.name;
            return;
        }
    out += std::to_string(type);
}

// Depth first, parents before children, both in order of creation. Iterative:
// a deep tree must not exhaust the stack.
void AppendTree(std::string& out, const Key& root, size_t& keys, size_t& values) {
    struct Frame {
        const Key* key;
        std::u16string path;
    };
    std::vector<Frame> stack{{&root, u""}};
    while (!stack.empty()) {
        Frame f = std::move(stack.back());
        stack.pop_back();
        out += "key ";
        AppendHex(out, f.key->lastWrite, 16);
        out += ' ';
        AppendQuoted(out, f.path);
        out += '\n';
        ++keys;
        for (const Value& v : f.key->values) {
            out += "value ";
            AppendQuoted(out, v.name);
            out += ' ';
            AppendType(out, v.type);
            out += ' ';
            AppendData(out, v.type, v.data);
            out += '\n';
            ++values;
        }
        for (size_t i = f.key->subKeys.size(); i-- > 0;) {
            const Key* child = f.key->subKeys[i].get();
            stack.push_back({child, f.path.empty() ? child->name : f.path + u"\\" + child->name});
        }
    }
}

// ---------------------------------------------------------------- reading

// A position in one line, consumed from the left.
struct Cursor {
    std::string_view rest;

    bool Eat(std::string_view word) {
        if (rest.substr(0, word.size()) != word) return false;
        rest.remove_prefix(word.size());
        return true;
    }
    // Up to the next space or the end of the line.
    std::string_view Word() {
        size_t n = rest.find(' ');
        if (n == std::string_view::npos) n = rest.size();
        std::string_view w = rest.substr(0, n);
        rest.remove_prefix(n);
        return w;
    }
    bool AtEnd() const { return rest.empty(); }
};

// UTF-8 to UTF-16, refusing anything that is not the canonical encoding
// (invalid bytes, overlong forms, encoded surrogates).
bool DecodeUtf8(std::string_view s, std::u16string& out) {
    std::u16string u = ToU16(s);
    if (ToUtf8(u) != s) return false;
    out += u;
    return true;
}

bool ReadQuoted(Cursor& c, std::u16string& out) {
    out.clear();
    if (!c.Eat("\"")) return false;
    std::string_view& r = c.rest;
    for (;;) {
        size_t n = 0;
        while (n < r.size() && r[n] != '"' && r[n] != '%') {
            unsigned char b = (unsigned char)r[n];
            if (b < 0x20 || b == 0x7F) return false;
            ++n;
        }
        if (n == r.size()) return false; // no closing quote
        if (!DecodeUtf8(r.substr(0, n), out)) return false;
        char stop = r[n];
        r.remove_prefix(n + 1);
        if (stop == '"') return true;
        if (r.size() < 4) return false;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            int h = HexValue(r[i]);
            if (h < 0) return false;
            v = (v << 4) | (unsigned)h;
        }
        out += (char16_t)v;
        r.remove_prefix(4);
    }
}

bool ReadHexNumber(std::string_view w, size_t digits, ULONGLONG& v) {
    if (w.size() != digits) return false;
    v = 0;
    for (char ch : w) {
        int h = HexValue(ch);
        if (h < 0) return false;
        v = (v << 4) | (ULONGLONG)h;
    }
    return true;
}

bool ReadDecimal(std::string_view w, ULONGLONG limit, ULONGLONG& v) {
    if (w.empty() || w.size() > 20) return false;
    v = 0;
    for (char ch : w) {
        if (ch < '0' || ch > '9') return false;
        ULONGLONG next = v * 10 + (ULONGLONG)(ch - '0');
        if (next / 10 != v || next > limit) return false;
        v = next;
    }
    return true;
}

bool ReadType(std::string_view w, DWORD& type) {
    for (const TypeName& t : kTypeNames)
        if (w == t.name) {
            type = t.type;
            return true;
        }
    ULONGLONG v;
    if (!ReadDecimal(w, 0xFFFFFFFFull, v)) return false;
    type = (DWORD)v;
    return true;
}

bool ReadData(Cursor& c, std::vector<BYTE>& data) {
    data.clear();
    if (!c.rest.empty() && c.rest[0] == '"') {
        std::u16string text;
        if (!ReadQuoted(c, text)) return false;
        text += u'\0';
        for (char16_t u : text) {
            data.push_back((BYTE)(u & 0xFF));
            data.push_back((BYTE)(u >> 8));
        }
        return true;
    }
    if (c.Eat("dword:")) {
        ULONGLONG v;
        if (!ReadHexNumber(c.Word(), 8, v)) return false;
        for (int i = 0; i < 4; ++i) data.push_back((BYTE)(v >> (8 * i)));
        return true;
    }
    if (c.Eat("hex:")) {
        std::string_view w = c.Word();
        if (w.size() % 2) return false;
        data.reserve(w.size() / 2);
        for (size_t i = 0; i < w.size(); i += 2) {
            int hi = HexValue(w[i]), lo = HexValue(w[i + 1]);
            if (hi < 0 || lo < 0) return false;
            data.push_back((BYTE)((hi << 4) | lo));
        }
        return true;
    }
    return false;
}

std::u16string Folded(std::u16string_view s) {
    std::u16string f(s);
    for (auto& ch : f) ch = FoldUpper(ch);
    return f;
}

// Reads a hive text line by line: the header, then key and value lines, then
// the end line and nothing after it.
class HiveParser {
public:
    bool Line(std::string_view line) {
        switch (state_) {
        case State::kHeader:
            return HeaderLine(line);
        case State::kBody:
            return BodyLine(line);
        case State::kClosed:
            return Fail("text after the end line");
        }
        return false;
    }
    bool Finish() {
        if (state_ != State::kClosed) return Fail("no end line (truncated)");
        return true;
    }
    std::shared_ptr<Key> TakeRoot() { return std::move(root_); }
    const std::string& Why() const { return why_; }

private:
    enum class State { kHeader, kBody, kClosed };

    bool Fail(const char* why) {
        why_ = why;
        return false;
    }

    bool HeaderLine(std::string_view line) {
        if (line != kHeaderLine) return Fail("bad header");
        state_ = State::kBody;
        return true;
    }

    bool BodyLine(std::string_view line) {
        Cursor c{line};
        if (c.Eat("key ")) return KeyLine(c);
        if (c.Eat("value ")) return ValueLine(c);
        if (c.Eat("end ")) return EndLine(c);
        return Fail("bad line");
    }

    bool KeyLine(Cursor& c) {
        ULONGLONG time;
        std::u16string path;
        if (!ReadHexNumber(c.Word(), 16, time) || !c.Eat(" ") || !ReadQuoted(c, path) || !c.AtEnd())
            return Fail("bad key line");
        auto key = std::make_shared<Key>();
        key->lastWrite = time;
        if (!root_) {
            if (!path.empty()) return Fail("first key is not the root");
            root_ = key;
            current_ = key.get();
            ++keys_;
            return true;
        }
        size_t sep = path.rfind(u'\\');
        std::u16string parentPath = sep == std::u16string::npos ? u"" : path.substr(0, sep);
        key->name = sep == std::u16string::npos ? path : path.substr(sep + 1);
        if (key->name.empty() || key->name.size() > kMaxKeyNameLength) return Fail("bad key name");
        Key* parent = root_.get();
        if (!parentPath.empty()) {
            auto it = byPath_.find(Folded(parentPath));
            if (it == byPath_.end()) return Fail("key before its parent");
            parent = it->second;
        }
        if (!byPath_.emplace(Folded(path), key.get()).second) return Fail("key listed twice");
        key->parent = parent;
        parent->subKeys.push_back(key);
        current_ = key.get();
        ++keys_;
        return true;
    }

    bool ValueLine(Cursor& c) {
        if (!current_) return Fail("value before any key");
        Value v;
        if (!ReadQuoted(c, v.name) || !c.Eat(" ") || !ReadType(c.Word(), v.type) || !c.Eat(" ") ||
            !ReadData(c, v.data) || !c.AtEnd())
            return Fail("bad value line");
        if (v.data.size() > 0xFFFFFFFFull) return Fail("value too large");
        if (current_->FindValue(v.name)) return Fail("value listed twice");
        current_->values.push_back(std::move(v));
        ++values_;
        return true;
    }

    bool EndLine(Cursor& c) {
        ULONGLONG keys, values;
        if (!ReadDecimal(c.Word(), ~0ull, keys) || !c.Eat(" ") || !ReadDecimal(c.Word(), ~0ull, values) ||
            !c.AtEnd())
            return Fail("bad end line");
        if (!root_ || keys != keys_ || values != values_) return Fail("counts of the end line differ");
        state_ = State::kClosed;
        return true;
    }

    State state_ = State::kHeader;
    std::shared_ptr<Key> root_;
    Key* current_ = nullptr;
    std::unordered_map<std::u16string, Key*> byPath_; // folded path -> key, for parents and duplicates
    ULONGLONG keys_ = 0, values_ = 0;
    std::string why_;
};

DWORD ErrorOfErrno(int e) { return e == ENOSPC ? ERROR_DISK_FULL : ERROR_REGISTRY_IO_FAILED; }

FileStamp StampOfStat(const struct stat& st) {
    FileStamp s;
    s.exists = true;
    s.device = (unsigned long long)st.st_dev;
    s.inode = (unsigned long long)st.st_ino;
    s.size = (unsigned long long)st.st_size;
    s.mtimeSec = (long long)st.st_mtim.tv_sec;
    s.mtimeNsec = (long long)st.st_mtim.tv_nsec;
    return s;
}

std::shared_ptr<Key> EmptyRoot() {
    auto root = std::make_shared<Key>();
    root->lastWrite = Now();
    return root;
}

// Renames a damaged hive to the first free "<path>.damaged-<n>".
bool SetAside(const std::string& path, const std::string& why) {
    for (unsigned n = 1; n < 10000; ++n) {
        std::string aside = path + ".damaged-" + std::to_string(n);
        struct stat st;
        if (lstat(aside.c_str(), &st) == 0) continue;
        if (errno != ENOENT || rename(path.c_str(), aside.c_str()) != 0) break;
        fprintf(stderr, "registry: damaged hive %s (%s) set aside as %s; the hive starts empty\n", path.c_str(),
                why.c_str(), aside.c_str());
        NoteDamagedHive(aside);
        return true;
    }
    fprintf(stderr, "registry: damaged hive %s (%s) could not be set aside; the hive starts empty and is not saved\n",
            path.c_str(), why.c_str());
    return false;
}

bool WriteAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += (size_t)n;
    }
    return true;
}

} // namespace

std::shared_ptr<Key> Key::FindSubKey(std::u16string_view n) const {
    for (auto& k : subKeys)
        if (EqualNoCase(k->name, n)) return k;
    return nullptr;
}

Value* Key::FindValue(std::u16string_view n) {
    for (auto& v : values)
        if (EqualNoCase(v.name, n)) return &v;
    return nullptr;
}

ULONGLONG Now() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    const ULONGLONG kEpochDifference = 11644473600ull; // seconds from 1601 to 1970
    return ((ULONGLONG)ts.tv_sec + kEpochDifference) * 10000000ull + (ULONGLONG)ts.tv_nsec / 100;
}

bool FileStamp::operator==(const FileStamp& o) const {
    if (!exists || !o.exists) return exists == o.exists;
    return device == o.device && inode == o.inode && size == o.size && mtimeSec == o.mtimeSec &&
           mtimeNsec == o.mtimeNsec;
}

bool StampOf(const std::string& path, FileStamp& stamp, DWORD* error) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        stamp = StampOfStat(st);
        return true;
    }
    if (errno == ENOENT) {
        stamp = FileStamp{};
        return true;
    }
    *error = ERROR_REGISTRY_IO_FAILED;
    return false;
}

std::string SerialiseHive(const Key& root) {
    std::string out = kHeaderLine;
    out += '\n';
    size_t keys = 0, values = 0;
    AppendTree(out, root, keys, values);
    out += "end " + std::to_string(keys) + " " + std::to_string(values) + "\n";
    return out;
}

bool ParseHive(std::string_view text, std::shared_ptr<Key>& root, std::string* why) {
    HiveParser p;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) {
            *why = "last line not ended (truncated)";
            return false;
        }
        if (!p.Line(text.substr(pos, nl - pos))) {
            *why = p.Why();
            return false;
        }
        pos = nl + 1;
    }
    if (!p.Finish()) {
        *why = p.Why();
        return false;
    }
    root = p.TakeRoot();
    return true;
}

bool LoadHiveFile(const std::string& path, std::shared_ptr<Key>& root, FileStamp& stamp, bool* setAside,
                  DWORD* error) {
    *setAside = true;
    // Another process may replace the file between the read and the check
    // below; a damaged file is only set aside when it is still the one read.
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT) {
                *error = ERROR_REGISTRY_IO_FAILED;
                return false;
            }
            root = EmptyRoot();
            stamp = FileStamp{};
            return true;
        }
        struct stat st;
        std::string text;
        bool readOk = fstat(fd, &st) == 0;
        if (readOk) {
            text.reserve((size_t)st.st_size);
            char buf[65536];
            for (;;) {
                ssize_t n = read(fd, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) readOk = false;
                if (n <= 0) break;
                text.append(buf, (size_t)n);
            }
        }
        close(fd);
        if (!readOk) {
            *error = ERROR_REGISTRY_IO_FAILED;
            return false;
        }
        FileStamp read = StampOfStat(st);
        std::string why;
        if (ParseHive(text, root, &why)) {
            stamp = read;
            return true;
        }
        FileStamp now;
        DWORD ignored;
        if (!StampOf(path, now, &ignored) || now != read) continue; // replaced meanwhile: read again
        root = EmptyRoot();
        *setAside = SetAside(path, why);
        stamp = *setAside ? FileStamp{} : read;
        return true;
    }
    *error = ERROR_REGISTRY_IO_FAILED;
    return false;
}

bool SaveHiveFile(const std::string& path, const Key& root, FileStamp& stamp, DWORD* error) {
    static std::atomic<unsigned> s_serial{0};
    std::string dir = path.substr(0, path.rfind('/'));
    mkdir(dir.c_str(), 0777); // normally there already; a failure shows in the open below
    std::string tmp = path + ".tmp-" + std::to_string((long)getpid()) + "-" + std::to_string(++s_serial);
    std::string text = SerialiseHive(root);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = ErrorOfErrno(errno);
        return false;
    }
    struct stat st;
    bool ok = WriteAll(fd, text) && fsync(fd) == 0 && fstat(fd, &st) == 0;
    int savedErrno = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        unlink(tmp.c_str());
        *error = ErrorOfErrno(savedErrno);
        return false;
    }
    // The rename itself is durable only once the folder is flushed.
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    stamp = StampOfStat(st);
    return true;
}

} // namespace reg
} // namespace plat
