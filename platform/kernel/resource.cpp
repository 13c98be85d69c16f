// Resources of the stand-in: the reader of standard .res images (a file of
// their own, or the ".mrlrsrc" section of an ELF module) and FindResource,
// LoadResource, LoadStringW and friends on top of it. A damaged image is
// refused as a whole when the module loads, so lookups only ever see entries
// that lie inside their bytes. Does not load modules (module.cpp) and knows no
// resource formats beyond string tables: dialogs, icons and bitmaps are
// decoded by their users.
#include "internal/plat.h"
#include "kernel/resource_image.h"

#include <cerrno>
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

#if defined(__x86_64__)
constexpr Elf64_Half kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr Elf64_Half kHostMachine = EM_AARCH64;
#else
#error "unknown host machine"
#endif

const char kResourceSection[] = ".mrlrsrc";

// ---------------------------------------------------------------- reading the file

// Does [offset, offset + length) lie inside a file of `size` bytes? Written
// so that no sum can wrap.
bool InFile(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

// Reads exactly n bytes at offset: 0, ERROR_READ_FAULT when the read fails,
// ERROR_BAD_EXE_FORMAT when the file ends first (it changed under us).
DWORD ReadAt(int fd, uint64_t offset, void* buf, size_t n) {
    BYTE* p = static_cast<BYTE*>(buf);
    while (n > 0) {
        ssize_t got = pread(fd, p, n, (off_t)offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return ERROR_READ_FAULT;
        if (got == 0) return ERROR_BAD_EXE_FORMAT;
        p += got;
        offset += (uint64_t)got;
        n -= (size_t)got;
    }
    return 0;
}

DWORD ReadBytes(int fd, uint64_t offset, uint64_t length, std::vector<BYTE>* out) {
    out->assign((size_t)length, 0);
    return length ? ReadAt(fd, offset, out->data(), (size_t)length) : 0;
}

// ---------------------------------------------------------------- .res images

// Little-endian fields at any offset (the caller has checked the bounds).
WORD Word(const std::vector<BYTE>& b, size_t at) { return (WORD)(b[at] | (b[at + 1] << 8)); }
DWORD Dword(const std::vector<BYTE>& b, size_t at) {
    return (DWORD)b[at] | ((DWORD)b[at + 1] << 8) | ((DWORD)b[at + 2] << 16) | ((DWORD)b[at + 3] << 24);
}

size_t AlignDword(size_t n) { return (n + 3) & ~(size_t)3; }

// A TYPE or NAME field at *at, within the header ending at `end`: 0xFFFF and
// an ordinal, or a NUL-terminated UTF-16 string. Advances *at past it.
bool ReadResourceId(const std::vector<BYTE>& b, size_t* at, size_t end, ResourceId* id) {
    if (end - *at < 2) return false;
    if (Word(b, *at) == 0xFFFF) {
        if (end - *at < 4) return false;
        id->isOrdinal = true;
        id->ordinal = Word(b, *at + 2);
        *at += 4;
        return true;
    }
    id->isOrdinal = false;
    id->name.clear();
    for (;;) {
        if (end - *at < 2) return false; // unterminated within the header
        WORD c = Word(b, *at);
        *at += 2;
        if (c == 0) return true;
        id->name += (char16_t)c;
    }
}

// The fixed fields after TYPE and NAME: DataVersion, MemoryFlags, LanguageId,
// Version, Characteristics.
constexpr size_t kFixedHeaderTail = 16;
constexpr size_t kLanguageInTail = 6;
// The smallest header: sizes, two ordinals and the fixed fields; also the
// exact size of the empty entry every .res file starts with.
constexpr size_t kMinHeader = 8 + 4 + 4 + kFixedHeaderTail;

} // namespace

bool ParseResImage(std::vector<BYTE> bytes, ResourceImage* image) {
    image->entries.clear();
    const size_t n = bytes.size();
    size_t pos = 0;
    bool first = true;
    while (pos < n) {
        if (n - pos < 8) return false;
        DWORD dataSize = Dword(bytes, pos);
        DWORD headerSize = Dword(bytes, pos + 4);
        // Headers are DWORD multiples, which keeps every entry and its data
        // DWORD-aligned in `bytes` (string tables are read as WCHARs in place).
        if (headerSize < kMinHeader || headerSize % 4 != 0 || headerSize > n - pos) return false;
        if (dataSize > n - pos - headerSize) return false;
        const size_t headerEnd = pos + headerSize;
        ResourceEntry e;
        size_t at = pos + 8;
        if (!ReadResourceId(bytes, &at, headerEnd, &e.type) || !ReadResourceId(bytes, &at, headerEnd, &e.name))
            return false;
        at = AlignDword(at);
        if (at > headerEnd || headerEnd - at < kFixedHeaderTail) return false;
        e.language = Word(bytes, at + kLanguageInTail);
        e.offset = headerEnd;
        e.size = dataSize;
        if (first) {
            // The empty entry that marks a .res file: no data, ordinal type and name 0.
            if (dataSize != 0 || headerSize != kMinHeader || !e.type.isOrdinal || e.type.ordinal != 0 ||
                !e.name.isOrdinal || e.name.ordinal != 0)
                return false;
            first = false;
        } else {
            image->entries.push_back(std::move(e));
        }
        pos = AlignDword(headerEnd + dataSize); // the last entry's padding may be missing
    }
    if (first) return false; // empty file
    image->bytes = std::move(bytes);
    return true;
}

namespace {

// ---------------------------------------------------------------- ELF modules

// Finds the resource section of an ELF64 file of `size` bytes and parses it.
// Every offset and count of the header and the section table is checked
// against the file before it is used.
DWORD ReadElfResources(int fd, uint64_t size, ModuleFileKind* kind, std::unique_ptr<ResourceImage>* image) {
    Elf64_Ehdr eh;
    if (size < sizeof eh) return ERROR_BAD_EXE_FORMAT;
    if (DWORD err = ReadAt(fd, 0, &eh, sizeof eh)) return err;
    if (eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB ||
        eh.e_ident[EI_VERSION] != EV_CURRENT)
        return ERROR_BAD_EXE_FORMAT;
    *kind = eh.e_type == ET_DYN && eh.e_machine == kHostMachine ? ModuleFileKind::ElfSharedObject
                                                                : ModuleFileKind::ElfOther;
    if (eh.e_shoff == 0) return 0; // no section table: no resources
    if (eh.e_shentsize != sizeof(Elf64_Shdr) || !InFile(eh.e_shoff, sizeof(Elf64_Shdr), size))
        return ERROR_BAD_EXE_FORMAT;

    // Section 0 holds the real count and string-table index when they do not
    // fit the header's 16-bit fields.
    Elf64_Shdr first;
    if (DWORD err = ReadAt(fd, eh.e_shoff, &first, sizeof first)) return err;
    uint64_t count = eh.e_shnum ? eh.e_shnum : first.sh_size;
    uint64_t names = eh.e_shstrndx == SHN_XINDEX ? first.sh_link : eh.e_shstrndx;
    if (count > (size - eh.e_shoff) / sizeof(Elf64_Shdr)) return ERROR_BAD_EXE_FORMAT;
    if (names == SHN_UNDEF) return 0; // sections without names: none is ours
    if (names >= count) return ERROR_BAD_EXE_FORMAT;

    std::vector<Elf64_Shdr> sections((size_t)count);
    if (DWORD err = ReadAt(fd, eh.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) return err;
    const Elf64_Shdr& strtab = sections[(size_t)names];
    if (strtab.sh_type == SHT_NOBITS || !InFile(strtab.sh_offset, strtab.sh_size, size))
        return ERROR_BAD_EXE_FORMAT;
    std::vector<BYTE> strings;
    if (DWORD err = ReadBytes(fd, strtab.sh_offset, strtab.sh_size, &strings)) return err;

    for (const Elf64_Shdr& s : sections) {
        if (s.sh_name >= strings.size()) return ERROR_BAD_EXE_FORMAT;
        const char* name = reinterpret_cast<const char*>(strings.data()) + s.sh_name;
        size_t room = strings.size() - s.sh_name;
        if (strnlen(name, room) == room) return ERROR_BAD_EXE_FORMAT; // unterminated name
        if (strcmp(name, kResourceSection) != 0) continue;
        if (s.sh_type == SHT_NOBITS || !InFile(s.sh_offset, s.sh_size, size)) return ERROR_BAD_EXE_FORMAT;
        std::vector<BYTE> bytes;
        if (DWORD err = ReadBytes(fd, s.sh_offset, s.sh_size, &bytes)) return err;
        auto parsed = std::make_unique<ResourceImage>();
        if (!ParseResImage(std::move(bytes), parsed.get())) return ERROR_BAD_EXE_FORMAT;
        *image = std::move(parsed);
        return 0;
    }
    return 0;
}

} // namespace

DWORD ReadModuleResources(int fd, ModuleFileKind* kind, std::unique_ptr<ResourceImage>* image) {
    *kind = ModuleFileKind::Other;
    image->reset();
    struct stat st;
    if (fstat(fd, &st) != 0) return ERROR_READ_FAULT;
    if (!S_ISREG(st.st_mode)) return ERROR_BAD_EXE_FORMAT;
    const uint64_t size = (uint64_t)st.st_size;
    BYTE magic[SELFMAG] = {};
    if (size >= SELFMAG) {
        if (DWORD err = ReadAt(fd, 0, magic, SELFMAG)) return err;
        if (memcmp(magic, ELFMAG, SELFMAG) == 0) return ReadElfResources(fd, size, kind, image);
    }
    std::vector<BYTE> bytes;
    if (DWORD err = ReadBytes(fd, 0, size, &bytes)) return err;
    auto parsed = std::make_unique<ResourceImage>();
    if (!ParseResImage(std::move(bytes), parsed.get())) return ERROR_BAD_EXE_FORMAT;
    *kind = ModuleFileKind::Res;
    *image = std::move(parsed);
    return 0;
}

namespace {

// ---------------------------------------------------------------- lookups

// What a caller's type or name argument asks for: MAKEINTRESOURCE(n) or
// "#n" is ordinal n; anything else is a string.
ResourceId IdFromArgument(LPCWSTR arg) {
    ResourceId id;
    if (IS_INTRESOURCE(arg)) {
        id.ordinal = (WORD)(ULONG_PTR)arg;
        return id;
    }
    if (arg[0] == u'#' && arg[1]) {
        DWORD value = 0;
        size_t i = 1;
        for (; arg[i] >= u'0' && arg[i] <= u'9' && value <= 0xFFFF; ++i) value = value * 10 + (arg[i] - u'0');
        if (!arg[i] && value <= 0xFFFF) {
            id.ordinal = (WORD)value;
            return id;
        }
    }
    id.isOrdinal = false;
    id.name = arg;
    return id;
}

bool SameId(const ResourceId& have, const ResourceId& want) {
    if (have.isOrdinal != want.isOrdinal) return false;
    return have.isOrdinal ? have.ordinal == want.ordinal : EqualNoCase(have.name, want.name);
}

// The resource of that type, name and language. A specific language gets
// that language or a language-neutral resource; a neutral request
// (LANG_NEUTRAL with any sub-language, FindResourceW's) also takes the user's
// UI language and then the lowest language present, as Windows walks its
// sorted language directory. nullptr with *error otherwise.
const ResourceEntry* FindEntry(const ResourceImage& image, const ResourceId& type, const ResourceId& name,
                               WORD language, DWORD* error) {
    bool typeSeen = false;
    std::vector<const ResourceEntry*> named;
    for (const ResourceEntry& e : image.entries) {
        if (!SameId(e.type, type)) continue;
        typeSeen = true;
        if (SameId(e.name, name)) named.push_back(&e);
    }
    if (!typeSeen) {
        *error = ERROR_RESOURCE_TYPE_NOT_FOUND;
        return nullptr;
    }
    if (named.empty()) {
        *error = ERROR_RESOURCE_NAME_NOT_FOUND;
        return nullptr;
    }
    auto in = [&](WORD lang) -> const ResourceEntry* {
        for (const ResourceEntry* e : named)
            if (e->language == lang) return e;
        return nullptr;
    };
    if (const ResourceEntry* e = in(language)) return e;
    if (const ResourceEntry* e = in(MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL))) return e;
    if (PRIMARYLANGID(language) != LANG_NEUTRAL) {
        *error = ERROR_RESOURCE_LANG_NOT_FOUND;
        return nullptr;
    }
    if (const ResourceEntry* e = in(LANGIDFROMLCID(Settings().userLocale))) return e;
    const ResourceEntry* lowest = named.front();
    for (const ResourceEntry* e : named)
        if (e->language < lowest->language) lowest = e;
    return lowest;
}

HRSRC FindIn(HMODULE module, LPCWSTR name, LPCWSTR type, WORD language) {
    std::lock_guard<std::recursive_mutex> g(ModuleTableLock());
    DWORD error = 0;
    const ResourceImage* image = ModuleResourcesLocked(module, &error);
    const ResourceEntry* e = image ? FindEntry(*image, IdFromArgument(type), IdFromArgument(name), language, &error)
                                   : nullptr;
    if (!e) {
        SetLastError(error);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(e));
}

// The entry an HRSRC names, when it is one of the module's; compared as
// addresses so that a stray handle is never dereferenced.
const ResourceEntry* EntryOf(const ResourceImage& image, HRSRC handle) {
    uintptr_t p = reinterpret_cast<uintptr_t>(handle);
    uintptr_t base = reinterpret_cast<uintptr_t>(image.entries.data());
    uintptr_t end = base + image.entries.size() * sizeof(ResourceEntry);
    if (p < base || p >= end || (p - base) % sizeof(ResourceEntry) != 0) return nullptr;
    return &image.entries[(p - base) / sizeof(ResourceEntry)];
}

// The module's entry for hResInfo, with ModuleTableLock held; nullptr with
// the last error set.
const ResourceEntry* CheckedEntry(const ResourceImage** image, HMODULE module, HRSRC hResInfo) {
    DWORD error = 0;
    *image = ModuleResourcesLocked(module, &error);
    if (!*image) {
        SetLastError(error);
        return nullptr;
    }
    const ResourceEntry* e = EntryOf(**image, hResInfo);
    if (!e) SetLastError(ERROR_INVALID_HANDLE);
    return e;
}

} // namespace
} // namespace plat

using namespace plat;

WINBASEAPI HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
    PLAT_FAULT_POINT(nullptr);
    return FindIn(hModule, lpName, lpType, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
}

WINBASEAPI HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
    PLAT_FAULT_POINT(nullptr);
    return FindIn(hModule, lpName, lpType, wLanguage);
}

// The data's address is its handle, as for a mapped image: valid until the
// module is unloaded.
WINBASEAPI HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
    PLAT_FAULT_POINT(nullptr);
    std::lock_guard<std::recursive_mutex> g(ModuleTableLock());
    const ResourceImage* image = nullptr;
    const ResourceEntry* e = CheckedEntry(&image, hModule, hResInfo);
    if (!e) return nullptr;
    return const_cast<BYTE*>(image->bytes.data() + e->offset);
}

WINBASEAPI LPVOID WINAPI LockResource(HGLOBAL hResData) {
    PLAT_FAULT_POINT(nullptr);
    return hResData;
}

WINBASEAPI DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
    PLAT_FAULT_POINT(0);
    std::lock_guard<std::recursive_mutex> g(ModuleTableLock());
    const ResourceImage* image = nullptr;
    const ResourceEntry* e = CheckedEntry(&image, hModule, hResInfo);
    return e ? e->size : 0;
}

// Resources live as long as their module: there is nothing to free, and the
// answer is FALSE as on every 32-bit Windows.
WINBASEAPI BOOL WINAPI FreeResource(HGLOBAL) {
    PLAT_FAULT_POINT(TRUE);
    return FALSE;
}

WINBASEAPI int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
    PLAT_FAULT_POINT(0);
    if (!lpBuffer || cchBufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const WORD id = LOWORD(uID); // string numbers are resource ordinals
    const WCHAR* text = nullptr; // the string in the block; nullptr when the block is missing or damaged
    WORD length = 0;
    {
        std::lock_guard<std::recursive_mutex> g(ModuleTableLock());
        DWORD error = 0;
        const ResourceImage* image = ModuleResourcesLocked(hInstance, &error);
        ResourceId type, block;
        type.ordinal = LOWORD(RT_STRING);
        block.ordinal = (WORD)((id >> 4) + 1);
        const ResourceEntry* e =
            image ? FindEntry(*image, type, block, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), &error) : nullptr;
        if (!e) {
            SetLastError(error);
        } else {
            // Sixteen counted strings; every count is checked against the block.
            const BYTE* p = image->bytes.data() + e->offset;
            size_t left = e->size;
            for (unsigned slot = 0;; ++slot) {
                if (left < 2) break;
                WORD n = (WORD)(p[0] | (p[1] << 8));
                if ((size_t)n * 2 > left - 2) break;
                if (slot == (id & 15u)) {
                    text = reinterpret_cast<const WCHAR*>(p + 2);
                    length = n;
                    break;
                }
                p += 2 + (size_t)n * 2;
                left -= 2 + (size_t)n * 2;
            }
            if (!text) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND); // a short or damaged block
        }
        if (cchBufferMax == 0) {
            // The caller's buffer is really an LPWSTR receiving the text in place.
            if (!text) return 0;
            *reinterpret_cast<LPWSTR*>(lpBuffer) = const_cast<LPWSTR>(text);
            return length;
        }
        // Copied under the lock: a FreeLibrary cannot take the image away meanwhile.
        int copy = text ? (length < cchBufferMax - 1 ? length : cchBufferMax - 1) : 0;
        if (copy > 0) memcpy(lpBuffer, text, (size_t)copy * sizeof(WCHAR));
        lpBuffer[copy] = 0;
        return copy;
    }
}
