// What the engine's font files share (fontface.cpp, font.cpp): the one
// FreeType library of the process and the lock every FreeType call holds,
// whole font files read into memory, and the IFIMETRICS of a face.
#pragma once

#include "internal/engfont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

// FreeType's library and faces are not safe across threads: every call
// into FreeType holds this lock.
std::mutex& FreeTypeLock();
// The process's library, started on first use; NULL when FreeType cannot
// start. Called with the lock held.
FT_Library FreeTypeLibrary();

// A whole font file in memory, read once and shared by the font objects of
// its faces: a file changed or cut short on disk meanwhile cannot pull the
// bytes from under a driver that reads them.
struct FontFileView {
    std::vector<BYTE> bytes;
    const BYTE* data = nullptr; // bytes.data()
    size_t size = 0;
};
// NULL with ERROR_FILE_NOT_FOUND (missing), ERROR_BAD_FORMAT (empty, or
// larger than the engine holds), ERROR_READ_FAULT or ERROR_NOT_ENOUGH_MEMORY.
std::shared_ptr<const FontFileView> MapFontFile(const std::string& path);

// The IFIMETRICS of a face in font units, its four names behind the record
// (family, style, full name, unique name); with `vertical` the family and
// full names begin with "@". False when out of memory.
struct FaceNames {
    std::u16string family, style, face;
};
bool BuildFaceMetrics(FT_Face face, bool vertical, std::vector<BYTE>* ifi, FaceNames* names);

} // namespace plat
