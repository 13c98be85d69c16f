// The TrueType faces of the machine root's font folder (C:\WINDOWS\Fonts):
// the folder filled from host folders of font files (plat_InstallFonts),
// its files read with FreeType into faces with the IFIMETRICS the engine
// reports for them, whole files read for the font objects, and
// the one FreeType library of the process. Not here: font objects and
// their glyphs (font.cpp), the choice of a face for a LOGFONT (gdi/).
#include "engine/fontface.h"
#include "internal/plat.h"

#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <map>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

// Fonts pass through two stages that share one list. plat_InstallFonts puts files in the folder
// and marks the list stale; the next InstalledFaces scans the folder, has FreeType open each file
// and keeps a record for each usable face, with BuildFaceMetrics laying out the metrics and
// SfntName supplying the names. A scan takes the list's lock first and FreeType's second, and code
// that needs both must keep that order. MapFontFile stands apart: it reads whole files with plain
// system calls under a lock and cache of its own. IfiName reads back the names that
// BuildFaceMetrics stored by offset.
constexpr char16_t kFontFolder[] = u"C:\\WINDOWS\\Fonts";
// The Debian packages' folders that plat_InstallFonts(NULL) takes.
const char* const kDebianFontFolders[] = {
    "/usr/share/fonts/truetype/dejavu",      // fonts-dejavu-core
    "/usr/share/fonts/truetype/liberation2", // fonts-liberation2
};
// Names longer than this are cut: no name table entry is a sentence.
constexpr size_t kMaxName = 255;
// Font files larger than this are refused (the largest collections of
// East Asian faces are a fraction of it).
constexpr unsigned long long kMaxFontFile = 256ull << 20;

// Decides by name alone, ignoring case. Five characters is the least that leaves something before
// the extension: "A.TTF" passes and ".ttf" does not. The cast to unsigned char matters because
// tolower is undefined for negative char values.
bool FontFileName(const std::string& name) {
    if (name.size() < 5) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = (char)tolower((unsigned char)c);
    return ext == ".ttf" || ext == ".ttc";
}

bool FolderHost(std::string* host) {
    DWORD error = 0;
    if (!HostPath(kFontFolder, *host, &error)) {
        SetLastError(error);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the face list
struct FaceList {
    std::mutex lock;
    // False makes the next InstalledFaces scan the folder again; the old entries stay in the list
    // until then.
    bool valid = false;
    std::vector<FontFacePtr> faces;
    ULONG_PTR serial = 0; // the last iTTUniq and iFile value handed out
};

FaceList& Faces() {
    static FaceList* list = [] {
        auto* l = new FaceList; // never destroyed: fonts may be used from exit handlers
        // The callback only marks the list stale, so a root change costs no scan until somebody
        // asks for faces. It may keep the bare pointer because the list lives as long as the
        // process.
        OnRootChange([l] {
            std::lock_guard<std::mutex> g(l->lock);
            l->valid = false;
        });
        return l;
    }();
    return *list;
}

// Takes the list's lock itself, so it must not be called by code that already holds it: the mutex
// is not recursive.
void ForgetFaces() {
    FaceList& l = Faces();
    std::lock_guard<std::mutex> g(l.lock);
    l.valid = false;
}

// The faces of one file, entered with the list's serials. Files that are
// not scalable sfnt faces are skipped.
void ReadFile(FaceList& l, const std::string& path) {
    // The caller holds the list's lock, which covers the changes to serial and faces below.
    // FreeType's lock is held for the whole file, including the calls BuildFaceMetrics makes,
    // since that function does not take it itself.
    std::lock_guard<std::mutex> g(FreeTypeLock());
    FT_Library lib = FreeTypeLibrary();
    if (!lib) return;
    FT_Face probe = nullptr;
    // Index -1 asks FreeType only whether it knows the format and how many faces the file has; the
    // probe is closed before the real faces are opened one by one.
    if (FT_New_Face(lib, path.c_str(), -1, &probe) != 0) return;
    long count = probe->num_faces;
    FT_Done_Face(probe);
    // File and face numbers come from one counter, so they never coincide within the list: with
    // the counter at 0, a collection of two usable faces gets file 1 and uniq 2 and 3. A rescan
    // does not reset the counter, so faces still held from an earlier scan keep numbers of their
    // own.
    ULONG_PTR file = ++l.serial;
    for (long index = 0; index < count && index < 256; ++index) {
        FT_Face face = nullptr;
        if (FT_New_Face(lib, path.c_str(), index, &face) != 0) continue;
        bool usable = FT_IS_SCALABLE(face) && FT_IS_SFNT(face) && face->units_per_EM > 0;
        auto f = std::make_shared<FontFace>();
        FaceNames names;
        if (usable && BuildFaceMetrics(face, false, &f->ifi, &names)) {
            f->path = path;
            f->index = index;
            f->uniq = ++l.serial;
            f->file = file;
            f->family = names.family;
            f->face = names.face;
            f->style = names.style;
            l.faces.push_back(std::move(f));
        }
        FT_Done_Face(face);
    }
}

// ---------------------------------------------------------------- names
// A name of the face's name table: the Windows Unicode entry in US English
// when there is one, another Windows Unicode entry, a Macintosh Roman one,
// else `fallback`.
std::u16string SfntName(FT_Face face, FT_UShort id, const char* fallback) {
    FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    // Rank 0 means not acceptable, and only a strictly higher rank replaces the choice, so the
    // first of equals wins. Entries ranked 1, 2, 3, 2 in table order leave the third one chosen.
    int best = -1, bestRank = 0;
    FT_SfntName name;
    for (FT_UInt i = 0; i < count; ++i) {
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != id || name.string_len == 0) continue;
        int rank = 0;
        if (name.platform_id == TT_PLATFORM_MICROSOFT &&
            (name.encoding_id == TT_MS_ID_UNICODE_CS || name.encoding_id == TT_MS_ID_SYMBOL_CS ||
             name.encoding_id == TT_MS_ID_UCS_4))
            rank = name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES ? 3 : 2;
        else if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN)
            rank = 1;
        if (rank > bestRank) {
            bestRank = rank;
            best = (int)i;
        }
    }
    std::u16string out;
    if (best >= 0 && FT_Get_Sfnt_Name(face, (FT_UInt)best, &name) == 0) {
        // Ranks 2 and 3 hold big-endian 16-bit units: bytes 0x00 0x41 become "A". Testing i + 1
        // drops an odd last byte instead of reading past the string.
        if (bestRank >= 2) {
            for (FT_UInt i = 0; i + 1 < name.string_len && out.size() < kMaxName; i += 2)
                out.push_back((char16_t)(name.string[i] << 8 | name.string[i + 1]));
        } else {
            for (FT_UInt i = 0; i < name.string_len && out.size() < kMaxName; ++i)
                out.push_back((char16_t)name.string[i]); // Roman's upper half read as Latin-1
        }
    }
    while (!out.empty() && out.back() == 0) out.pop_back();
    // A null fallback lets the result stay empty, which is how BuildFaceMetrics notices a missing
    // full or unique name and puts another in its place.
    if (out.empty() && fallback)
        for (const char* c = fallback; *c && out.size() < kMaxName; ++c) out.push_back((char16_t)(unsigned char)*c);
    return out;
}

SHORT Clamp16(long v) { return (SHORT)std::max(-32768L, std::min(32767L, v)); }

// The family nibble a panose classification and pitch suggest.
BYTE FamilyOf(const TT_OS2* os2, bool fixed) {
    // Pitch is decided before panose, so a monospaced face reports FF_MODERN even where its panose
    // digits would give FF_SWISS or FF_ROMAN.
    if (fixed) return FF_MODERN;
    if (!os2) return FF_DONTCARE;
    switch (os2->panose[0]) {
    case 2: // Latin text: the sans-serif styles are 11 to 13
        return os2->panose[1] >= 11 && os2->panose[1] <= 13 ? FF_SWISS : FF_ROMAN;
    case 3: return FF_SCRIPT;
    case 4: return FF_DECORATIVE;
    default: return FF_DONTCARE;
    }
}

} // namespace

// ---------------------------------------------------------------- FreeType
std::mutex& FreeTypeLock() {
    static std::mutex* m = new std::mutex; // never destroyed, like the library
    return *m;
}

FT_Library FreeTypeLibrary() {
    // The initializer runs once, so a failed start is remembered as NULL and not tried again;
    // ReadFile then adds no faces.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return lib;
}

std::shared_ptr<const FontFileView> MapFontFile(const std::string& path) {
    // Files read, by path, size and change time: a file replaced is read anew.
    static std::mutex* lock = new std::mutex;
    // Weak pointers keep the cache from holding font bytes in memory: a view is freed with its
    // last user, and its expired entry goes at the next successful read.
    static auto* cache = new std::map<std::string, std::weak_ptr<const FontFileView>>;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size <= 0 || (unsigned long long)st.st_size > kMaxFontFile) {
        close(fd);
        SetLastError(ERROR_BAD_FORMAT);
        return nullptr;
    }
    std::string key = path + "|" + std::to_string(st.st_size) + "|" + std::to_string(st.st_mtime) + "." +
                      std::to_string(st.st_mtim.tv_nsec);
    // Held through the read as well, so two threads asking for the same file at once read it once
    // and share the view.
    std::lock_guard<std::mutex> g(*lock);
    auto known = cache->find(key);
    if (known != cache->end())
        if (std::shared_ptr<const FontFileView> view = known->second.lock()) {
            close(fd);
            return view;
        }
    std::shared_ptr<FontFileView> view;
    try {
        view = std::make_shared<FontFileView>();
        view->bytes.resize((size_t)st.st_size);
        size_t got = 0;
        while (got < view->bytes.size()) {
            // One read may return less than was asked for, so the loop goes on from got. A result
            // of 0 means the file became shorter after fstat, and the size check below turns that
            // into ERROR_READ_FAULT.
            ssize_t n = read(fd, view->bytes.data() + got, view->bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += (size_t)n;
        }
        close(fd);
        // Tells the handler below that the descriptor is already closed, since entering the view
        // in the map can still throw.
        fd = -1;
        if (got != view->bytes.size()) {
            SetLastError(ERROR_READ_FAULT);
            return nullptr;
        }
        view->data = view->bytes.data();
        view->size = view->bytes.size();
        for (auto it = cache->begin(); it != cache->end();) // files no object holds any more
            it = it->second.expired() ? cache->erase(it) : std::next(it);
        (*cache)[key] = view;
    } catch (const std::bad_alloc&) {
        if (fd >= 0) close(fd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return view;
}

// Names follow the record, each NUL-terminated and at an even offset.
bool BuildFaceMetrics(FT_Face face, bool vertical, std::vector<BYTE>* ifi, FaceNames* names) {
    try {
        std::u16string at = vertical ? u"@" : u"";
        names->family = at + SfntName(face, TT_NAME_ID_FONT_FAMILY, face->family_name);
        names->style = SfntName(face, TT_NAME_ID_FONT_SUBFAMILY, face->style_name);
        names->face = at + SfntName(face, TT_NAME_ID_FULL_NAME, nullptr);
        // A missing full name leaves just the prefix, "@" or nothing, and the family name, which
        // already carries the prefix, takes its place. A vertical face of family "Foo" without a
        // full name is thus "@Foo" and not "@@Foo".
        if (names->face == at) names->face = names->family;
        std::u16string unique = SfntName(face, TT_NAME_ID_UNIQUE_ID, nullptr);
        if (unique.empty()) unique = names->face;

        const std::u16string* parts[] = {&names->family, &names->style, &names->face, &unique};
        size_t bytes = sizeof(IFIMETRICS);
        LONG offsets[4];
        for (int i = 0; i < 4; ++i) {
            offsets[i] = (LONG)bytes;
            // The extra unit is the terminator: "Ab" takes 3 units, 6 bytes. The total is then
            // rounded up to a multiple of 4, so 206 bytes become 208.
            bytes += (parts[i]->size() + 1) * sizeof(WCHAR);
        }
        bytes = (bytes + 3) & ~(size_t)3;
        // The zero fill supplies the terminators, the padding and the value of each field that is
        // not set below, such as the cap height of a face whose OS/2 table is older than version
        // 2. The record pointer is taken only after this, because assign may move the buffer.
        ifi->assign(bytes, 0);
        for (int i = 0; i < 4; ++i) memcpy(ifi->data() + offsets[i], parts[i]->data(), parts[i]->size() * sizeof(WCHAR));

        auto* m = reinterpret_cast<IFIMETRICS*>(ifi->data());
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
        const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
        const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
        if (os2 && os2->version == 0xFFFF) os2 = nullptr; // a face without an OS/2 table
        bool fixed = FT_IS_FIXED_WIDTH(face) || (post && post->isFixedPitch);
        bool symbol = false;
        for (int i = 0; i < face->num_charmaps; ++i)
            symbol = symbol || face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL;

        m->cjThis = (ULONG)bytes;
        m->dpwszFamilyName = offsets[0];
        m->dpwszStyleName = offsets[1];
        m->dpwszFaceName = offsets[2];
        m->dpwszUniqueName = offsets[3];
        // The angle is 16.16 fixed point, and multiplying before dividing keeps the tenths: -12
        // degrees is -786432, which gives -120.
        m->lItalicAngle = post ? (LONG)(post->italicAngle * 10 / 65536) : 0; // tenths of a degree
        m->jWinCharSet = symbol ? SYMBOL_CHARSET : ANSI_CHARSET;
        m->jWinPitchAndFamily = (BYTE)((fixed ? FIXED_PITCH : VARIABLE_PITCH) | FamilyOf(os2, fixed));
        USHORT weight = os2 ? os2->usWeightClass : (face->style_flags & FT_STYLE_FLAG_BOLD ? FW_BOLD : FW_NORMAL);
        // A weight outside 1 to 1000 is replaced, not clamped: both 0 and 1200 become FW_NORMAL.
        m->usWinWeight = weight >= 1 && weight <= 1000 ? weight : FW_NORMAL;
        m->flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP | FM_INFO_RETURNS_OUTLINES |
                    FM_INFO_RETURNS_BITMAPS | FM_INFO_RIGHT_HANDED;
        if (fixed) m->flInfo |= FM_INFO_CONSTANT_WIDTH | FM_INFO_OPTICALLY_FIXED_PITCH;
        USHORT selection = os2 ? (USHORT)(os2->fsSelection & 0x7F) : 0;
        if (!os2) {
            if (face->style_flags & FT_STYLE_FLAG_ITALIC) selection |= FM_SEL_ITALIC;
            if (face->style_flags & FT_STYLE_FLAG_BOLD) selection |= FM_SEL_BOLD;
            if (!selection) selection = FM_SEL_REGULAR;
        }
        m->fsSelection = selection;
        m->fsType = os2 ? os2->fsType : 0;
        m->fwdUnitsPerEm = Clamp16(face->units_per_EM);
        m->fwdLowestPPEm = head ? Clamp16(head->Lowest_Rec_PPEM) : 0;
        long ascender = hhea ? hhea->Ascender : face->ascender, descender = hhea ? hhea->Descender : face->descender;
        m->fwdWinAscender = Clamp16(os2 ? (long)os2->usWinAscent : ascender);
        // usWinDescent counts downwards as a positive number while the hhea descender is normally
        // negative, hence the sign change: -400 stands in as 400. The Mac and typographic
        // descenders keep their sign.
        m->fwdWinDescender = Clamp16(os2 ? (long)os2->usWinDescent : -descender);
        m->fwdMacAscender = Clamp16(ascender);
        m->fwdMacDescender = Clamp16(descender);
        m->fwdMacLineGap = Clamp16(hhea ? hhea->Line_Gap : 0);
        m->fwdTypoAscender = Clamp16(os2 ? os2->sTypoAscender : ascender);
        m->fwdTypoDescender = Clamp16(os2 ? os2->sTypoDescender : descender);
        m->fwdTypoLineGap = Clamp16(os2 ? os2->sTypoLineGap : m->fwdMacLineGap);
        // Without a positive average in OS/2, half the em is used: 1024 for an em of 2048. The
        // maximum advance is then raised to at least this value.
        m->fwdAveCharWidth = Clamp16(os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : face->units_per_EM / 2);
        m->fwdMaxCharInc = Clamp16(hhea ? hhea->advance_Width_Max : face->max_advance_width);
        if (m->fwdMaxCharInc < m->fwdAveCharWidth) m->fwdMaxCharInc = m->fwdAveCharWidth;
        if (os2 && os2->version >= 2) {
            m->fwdCapHeight = os2->sCapHeight;
            m->fwdXHeight = os2->sxHeight;
        }
        if (os2) {
            m->fwdSubscriptXSize = os2->ySubscriptXSize;
            m->fwdSubscriptYSize = os2->ySubscriptYSize;
            m->fwdSubscriptXOffset = os2->ySubscriptXOffset;
            m->fwdSubscriptYOffset = os2->ySubscriptYOffset;
            m->fwdSuperscriptXSize = os2->ySuperscriptXSize;
            m->fwdSuperscriptYSize = os2->ySuperscriptYSize;
            m->fwdSuperscriptXOffset = os2->ySuperscriptXOffset;
            m->fwdSuperscriptYOffset = os2->ySuperscriptYOffset;
            m->fwdStrikeoutSize = os2->yStrikeoutSize;
            m->fwdStrikeoutPosition = os2->yStrikeoutPosition;
        }
        m->fwdUnderscoreSize = post ? post->underlineThickness : 0;
        m->fwdUnderscorePosition = post ? post->underlinePosition : 0;
        // The 8-bit codes of the ANSI code page the face answers for.
        m->chFirstChar = 0x1E;
        m->chLastChar = 0xFF;
        m->chDefaultChar = 0x1F;
        m->chBreakChar = 0x20;
        m->wcFirstChar = os2 ? os2->usFirstCharIndex : 0x20;
        m->wcLastChar = os2 ? os2->usLastCharIndex : 0xFF;
        m->wcDefaultChar = os2 && os2->version >= 2 ? os2->usDefaultChar : 0;
        m->wcBreakChar = os2 && os2->version >= 2 && os2->usBreakChar ? os2->usBreakChar : 0x20;
        m->ptlBaseline = POINTL{1, 0};
        m->ptlAspect = POINTL{1, 1};
        // The caret is a direction given as run and rise, so upright text is (0, 1); a rise of
        // zero falls back to that.
        m->ptlCaret = hhea && hhea->caret_Slope_Rise ? POINTL{hhea->caret_Slope_Run, hhea->caret_Slope_Rise} : POINTL{0, 1};
        // Font units grow upwards, so top takes yMax and bottom takes yMin, the reverse of a
        // screen rectangle.
        if (head) m->rclFontBox = RECTL{head->xMin, head->yMax, head->xMax, head->yMin};
        if (os2) memcpy(m->achVendId, os2->achVendID, 4);
        else memcpy(m->achVendId, "Unkn", 4);
        if (os2) memcpy(&m->panose, os2->panose, sizeof m->panose);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::vector<FontFacePtr> InstalledFaces() {
    FaceList& l = Faces();
    std::lock_guard<std::mutex> g(l.lock);
    // Callers get a copy of the vector, made while the lock is held. Its shared pointers keep
    // their faces alive when a later scan clears the list.
    if (l.valid) return l.faces;
    l.faces.clear();
    std::string folder;
    std::vector<std::string> files;
    if (FolderHost(&folder)) {
        if (DIR* d = opendir(folder.c_str())) {
            while (struct dirent* e = readdir(d))
                if (FontFileName(e->d_name)) files.push_back(e->d_name);
            closedir(d);
        }
    }
    // readdir gives no defined order; sorting makes the order of faces and their serials depend on
    // the file names instead.
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) ReadFile(l, folder + "/" + f);
    // Set even when the folder could not be read or held no fonts, so an empty list is also kept
    // until ForgetFaces or a root change.
    l.valid = true;
    return l.faces;
}

std::u16string IfiName(const IFIMETRICS* ifi, LONG offset) {
    std::u16string out;
    // A valid name begins behind the fixed record and inside cjThis. The signed comparison comes
    // first and rejects negative offsets before the cast to unsigned. The loop below also ends at
    // cjThis, so a name without a terminator stops there.
    if (!ifi || offset < (LONG)sizeof(IFIMETRICS) || (ULONG)offset >= ifi->cjThis) return out;
    const BYTE* base = reinterpret_cast<const BYTE*>(ifi);
    for (ULONG at = (ULONG)offset; at + 1 < ifi->cjThis; at += 2) {
        WCHAR c;
        memcpy(&c, base + at, sizeof c);
        if (!c) break;
        out.push_back(c);
    }
    return out;
}

} // namespace plat

// Links (or, failing that, copies) each font file; a file of the same name
// in the folder is replaced.
WINBASEAPI DWORD plat_InstallFonts(const char* hostDir) {
    std::string folder;
    if (!plat::FolderHost(&folder)) return 0;
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    std::vector<std::string> sources;
    if (hostDir) sources.push_back(hostDir);
    else sources.assign(std::begin(plat::kDebianFontFolders), std::end(plat::kDebianFontFolders));
    DWORD placed = 0;
    for (const std::string& dir : sources) {
        DIR* d = opendir(dir.c_str());
        // A source folder that cannot be opened is passed over, so the default list works with
        // just one of its packages installed.
        if (!d) continue;
        while (struct dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (!plat::FontFileName(name)) continue;
            std::string from = dir + "/" + name, to = folder + "/" + name;
            struct stat st;
            // stat follows links, so a link to a regular file is accepted, while a dangling link
            // or a directory with a font's name is skipped.
            if (stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            // symlink fails on a name that exists, so the old entry goes first. The copy below
            // needs this too: opening an old link for writing would truncate the file it points
            // to.
            unlink(to.c_str());
            bool ok = symlink(from.c_str(), to.c_str()) == 0;
            if (!ok) { // a copy where the root's file system takes no links
                int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
                int out = in >= 0 ? open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
                char buf[65536];
                ssize_t n = 0;
                ok = out >= 0;
                while (ok && (n = read(in, buf, sizeof buf)) > 0) ok = write(out, buf, (size_t)n) == n;
                // The loop also ends when read returns -1; only n == 0, the end of the file,
                // counts as a full copy. Anything less is unlinked below, so no partial font stays
                // in the folder.
                ok = ok && n == 0;
                if (in >= 0) close(in);
                if (out >= 0) close(out);
                if (!ok) unlink(to.c_str());
            }
            if (ok) ++placed;
        }
        closedir(d);
    }
    // Done after the last file is in place, so the next scan sees them all, and also when nothing
    // was placed, since old entries may have been removed.
    plat::ForgetFaces();
    if (!placed) SetLastError(ERROR_FILE_NOT_FOUND);
    // Counts placements, not distinct names: a name found in two source folders counts twice, and
    // the later folder's file is the one that stays.
    return placed;
}
