// Conversion of the older group-only phonebook files. Each group is a start
// character, its name, an end character and a line end, a line with the
// member count, then one line per member with the member's fields between
// separators; "_0000" files use '{', '}' and '|', "_1000" files 0x01, 0x02
// and 0x03. Each distinct name and fax pair becomes one individual (the
// first copy wins) and every group keeps all its member pairs; brackets in
// names become parentheses.
#include <cstring>

#include "phonebook.h"

namespace {

struct OldFormat {
    char start, end, sep;
};

// Lines of a file through one piece buffer; CR LF or LF ends a line.
class LineReader {
public:
    explicit LineReader(HANDLE h) : h_(h), buf_(PB_PIECE_BYTES) {}
    // 1 a line, 0 the end, -PB_NO_MEMORY a line longer than a piece,
    // -PB_CANNOT_OPEN a read failure.
    int next(std::string* line) {
        for (;;) {
            for (size_t i = pos_; i < len_; ++i)
                if (buf_[i] == '\n') return give(i, i + 1, line);
            if (eof_) {
                if (pos_ == len_) return 0;
                return give(len_, len_, line);
            }
            if (pos_ == 0 && len_ == buf_.size()) return -PB_NO_MEMORY;
            memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
            len_ -= pos_;
            pos_ = 0;
            DWORD got = 0;
            if (!ReadFile(h_, buf_.data() + len_, static_cast<DWORD>(buf_.size() - len_), &got, nullptr))
                return -PB_CANNOT_OPEN;
            if (got == 0) eof_ = true;
            len_ += got;
        }
    }

private:
    int give(size_t end, size_t next, std::string* line) {
        size_t e = end;
        if (e > pos_ && buf_[e - 1] == '\r') --e;
        line->assign(reinterpret_cast<const char*>(buf_.data() + pos_), e - pos_);
        pos_ = next;
        return 1;
    }
    HANDLE h_;
    std::vector<BYTE> buf_;
    size_t len_ = 0, pos_ = 0;
    bool eof_ = false;
};

// Brackets become parentheses, not inside double-byte characters.
std::string bracketsToParens(const std::string& s) {
    std::string t = s;
    for (size_t i = 0; i < t.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (isLeadByte(c)) {
            ++i;
            continue;
        }
        if (c == '[') t[i] = '(';
        if (c == ']') t[i] = ')';
    }
    return t;
}

std::string clean(const std::string& s) {
    std::string t;
    for (char c : s)
        if (!isFaxMarker(static_cast<unsigned char>(c))) t += c;
    return t;
}

bool writeAll(HANDLE h, const std::string& s) {
    DWORD done = 0;
    return s.empty() || (WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &done, nullptr) && done == s.size());
}

int convert(HANDLE in, HANDLE out, const OldFormat& fmt) {
    LineReader lines(in);
    std::string line;
    int rc = lines.next(&line); // the magic line
    if (rc < 0) return -rc;
    if (!writeAll(out, std::string(PB_MAGIC) + "\n")) return PB_WRITE_FAILED;
    std::vector<std::pair<std::string, std::string>> seen;
    for (;;) {
        rc = lines.next(&line);
        if (rc < 0) return -rc;
        if (rc == 0) return PB_OK;
        if (line.empty()) continue;
        if (line[0] != fmt.start) return PB_INVALID;
        size_t close = line.find(fmt.end, 1);
        if (close == std::string::npos) return PB_INVALID;
        std::string groupName = clean(bracketsToParens(line.substr(1, close - 1)));
        rc = lines.next(&line);
        if (rc < 0) return -rc;
        if (rc == 0 || line.empty() || line.size() > 2 || line.find_first_not_of("0123456789") != std::string::npos)
            return PB_INVALID;
        int count = myatoi(line.c_str());
        std::string individuals;
        std::string group(1, '\x02');
        group += groupName + '\x03';
        for (int m = 0; m < count; ++m) {
            rc = lines.next(&line);
            if (rc < 0) return -rc;
            if (rc == 0) return PB_INVALID;
            std::vector<std::string> fields;
            size_t from = 0;
            for (;;) {
                size_t at = line.find(fmt.sep, from);
                fields.push_back(clean(line.substr(from, at == std::string::npos ? std::string::npos : at - from)));
                if (at == std::string::npos) break;
                from = at + 1;
            }
            // A separator ends the last field too: its empty remainder is no field.
            if (!fields.empty() && fields.back().empty() && line.size() && line.back() == fmt.sep) fields.pop_back();
            if (fields.size() < 7) return PB_INVALID;
            fields[0] = bracketsToParens(fields[0]);
            bool known = false;
            for (const auto& p : seen)
                if (!ASCIIstrcmpi(p.first.c_str(), fields[0].c_str()) && !ASCIIstrcmpi(p.second.c_str(), fields[1].c_str()))
                    known = true;
            if (!known) {
                seen.emplace_back(fields[0], fields[1]);
                std::string record(1, '\x01');
                for (const auto& f : fields) record += f + '\x03';
                record += '\x04';
                // A record the book could not list again is refused.
                if (record.size() > PB_PIECE_BYTES) return PB_NO_MEMORY;
                individuals += record;
            }
            group += fields[0] + '\x03' + fields[1] + '\x03';
        }
        group += '\x04';
        if (group.size() > PB_PIECE_BYTES) return PB_NO_MEMORY;
        if (!writeAll(out, individuals) || !writeAll(out, group)) return PB_WRITE_FAILED;
    }
}

} // namespace

int dbImportOldFmt(HWND, LPCWSTR oldFile, LPCWSTR newFile, int format) {
    if (!oldFile || !newFile || (format != PB_OLD_0000 && format != PB_OLD_1000)) return PB_INVALID;
    const OldFormat fmt = format == PB_OLD_0000 ? OldFormat{'{', '}', '|'} : OldFormat{'\x01', '\x02', '\x03'};
    HANDLE in = CreateFileW(oldFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
    if (in == INVALID_HANDLE_VALUE) return PB_CANNOT_OPEN;
    std::u16string tmpPath;
    HANDLE out = dbCreateTempBeside(newFile, &tmpPath);
    LPCWSTR tmp = tmpPath.c_str();
    int rc = out == INVALID_HANDLE_VALUE ? PB_WRITE_FAILED : convert(in, out, fmt);
    CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE) {
        if (!rc && !FlushFileBuffers(out)) rc = PB_WRITE_FAILED;
        CloseHandle(out);
    }
    if (!rc && !MoveFileExW(tmp, newFile, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) rc = PB_WRITE_FAILED;
    if (rc) DeleteFileW(tmp);
    return rc;
}
