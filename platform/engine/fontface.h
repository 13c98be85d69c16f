// What the engine's font files share (fontface.cpp, font.cpp): the one
// FreeType library of the process and the lock every FreeType call holds,
// read-only views of whole font files, and the IFIMETRICS of a face.
#pragma once

#include "internal/engfont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <mutex>
#include <string>

namespace plat {

// FreeType's library and faces are not safe across threads: every call
// into FreeType holds this lock.
std::mutex& FreeTypeLock();
// The process's library, started on first use; NULL when FreeType cannot
// start. Called with the lock held.
FT_Library FreeTypeLibrary();

// A whole font file mapped read-only; unmapped with its last holder.
struct FontFileView {
    const BYTE* data = nullptr;
    size_t size = 0;
    FontFileView() = default;
    FontFileView(const FontFileView&) = delete;
    FontFileView& operator=(const FontFileView&) = delete;
    ~FontFileView();
};
// NULL with ERROR_FILE_NOT_FOUND (missing), ERROR_BAD_FORMAT (empty, or
// beyond what FONTOBJ_pvTrueTypeFontFile can count) or another error.
std::shared_ptr<const FontFileView> MapFontFile(const std::string& path);

// The IFIMETRICS of a face in font units, its four names behind the record
// (family, style, full name, unique name); with `vertical` the family and
// full names begin with "@". False when out of memory.
struct FaceNames {
    std::u16string family, style, face;
};
bool BuildFaceMetrics(FT_Face face, bool vertical, std::vector<BYTE>* ifi, FaceNames* names);

} // namespace plat
