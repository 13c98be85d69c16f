// The stand-in of the colour engine that the colour model's description
// names: it analyses a batch of images and converts them together with one
// level stretch per channel, from the lowest to the highest level that any
// image of the batch holds. A batch is begun with a mode, each image is
// handed in for analysis, the end of the parameters computes the stretch,
// and each image is then converted; deleting the parameters ends the batch.
// Pixels are 3 bytes in blue, green, red order, rows not padded.
//
// Handles are numbers kept in a registry of live engines, never addresses:
// a value the engine did not hand out, or has freed, is refused. Calls out of
// their order are refused too; nothing is ever read through a bad handle.
//
// Tests steer it through the environment, read again at every call:
//   MRLCOLOR_FAIL     export names, comma-separated, that answer failure
//                     (the load answers 0); the call then changes nothing
//   MRLCOLOR_NOTHING  1: the end of the parameters answers 1 (nothing to convert)
//   MRLCOLOR_LOG      a host file to which every call appends one line
//
// Built a second time with MRLCOLOR_NO_CONVERT defined, it lacks the convert
// entry: the double of an incomplete engine library.
#include "platenv.h"
#include "win32.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#define MRLCOLOR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Results of the entry points other than the load.
enum : int {
    ZAF_OK = 0,
    ZAF_NOTHING = 1,      // the end of the parameters: the stretch is the identity
    ZAF_BAD_HANDLE = 2,   // not a live handle of this engine
    ZAF_BAD_ORDER = 3,    // the call does not fit the batch's state
    ZAF_BAD_ARGUMENT = 4, // no pixels, a size above 65,535, an unknown mode
    ZAF_REFUSED = 5,      // refused as MRLCOLOR_FAIL asks
};

// Modes of a batch: how much of the stretch is applied.
enum : BYTE {
    ZAF_MODE_FULL = 1, // the data file's strength
    ZAF_MODE_HALF = 2, // half of it
};

constexpr DWORD kMaxSide = 65535;    // width and height
constexpr DWORD kMaxDataBytes = 4096; // the data file

enum class BatchState {
    Idle,       // loaded, or the last batch deleted
    Collecting, // begun: images are analysed
    Ready,      // ended with a stretch: images are converted
    Nothing,    // ended with the identity: nothing to convert
};

struct Engine {
    int strength = 0; // percent of the full stretch, 1..100, from the data file
    BatchState state = BatchState::Idle;
    BYTE mode = 0;
    int low[3] = {};  // lowest level per channel (blue, green, red) over the batch; 255 before any pixel
    int high[3] = {}; // highest level; 0 before any pixel
    BYTE table[3][256] = {}; // the stretch of each channel, made at the end of the parameters
};

struct Registry {
    std::mutex lock;
    std::map<DWORD_PTR, Engine> engines;
    DWORD_PTR next = 1; // handles are never 0 and never reused
};

Registry& Engines() {
    static Registry registry;
    return registry;
}

// Whether the environment makes the export fail.
bool Fails(const char* exportName) { return plat_EnvListNames("MRLCOLOR_FAIL", exportName); }

bool AnswersNothing() {
    const char* value = getenv("MRLCOLOR_NOTHING");
    return value && strcmp(value, "1") == 0;
}

// Appends one line to the log that MRLCOLOR_LOG names, if any.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
    const char* path = getenv("MRLCOLOR_LOG");
    if (!path || !*path) return;
    FILE* f = fopen(path, "a");
    if (!f) return;
    va_list args;
    va_start(args, format);
    vfprintf(f, format, args);
    va_end(args);
    fputc('\n', f);
    fclose(f);
}

// The live engine of a handle, or NULL. The registry's lock is held.
Engine* Find(Registry& r, DWORD_PTR handle) {
    auto it = r.engines.find(handle);
    return it == r.engines.end() ? nullptr : &it->second;
}

// The whole data file, bounded by kMaxDataBytes; false when it cannot be read.
bool ReadDataFile(LPCWSTR path, std::string* text) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    bool ok = size != INVALID_FILE_SIZE && high == 0 && size <= kMaxDataBytes;
    if (ok) {
        text->resize(size);
        DWORD got = 0;
        ok = size == 0 || (ReadFile(file, &(*text)[0], size, &got, nullptr) && got == size);
    }
    CloseHandle(file);
    return ok;
}

// The data file, a text of lines ending in LF (or CR LF):
//   MRLCOLOR 1          the first line, exactly
//   strength <1..100>   once: percent of the full stretch
// Blank lines and lines starting with '#' are skipped; anything else makes
// the file malformed. The strength, or 0 when malformed.
int ParseDataFile(const std::string& text) {
    int strength = 0;
    bool first = true;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first) {
            if (line != "MRLCOLOR 1") return 0;
            first = false;
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        const char kKey[] = "strength ";
        if (line.compare(0, sizeof kKey - 1, kKey) != 0 || strength) return 0;
        std::string digits = line.substr(sizeof kKey - 1);
        if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        strength = atoi(digits.c_str());
        if (strength < 1 || strength > 100) return 0;
    }
    return strength;
}

// The stretch tables of the batch; true when every one is the identity.
bool MakeTables(Engine* e) {
    int weight = e->mode == ZAF_MODE_HALF ? e->strength / 2 : e->strength;
    bool identity = true;
    for (int c = 0; c < 3; ++c) {
        int low = e->low[c], span = e->high[c] - e->low[c];
        for (int v = 0; v < 256; ++v) {
            int out = v;
            if (span > 0) {
                int stretched = v <= low ? 0 : ((v - low) * 255 + span / 2) / span;
                if (stretched > 255) stretched = 255;
                out = (v * (100 - weight) + stretched * weight + 50) / 100;
            }
            e->table[c][v] = (BYTE)out;
            identity = identity && out == v;
        }
    }
    return identity;
}

// The live engine of a call's handle: ZAF_OK with *engine set, or the
// call's error. The registry's lock is held.
int Enter(Registry& r, DWORD_PTR handle, const char* exportName, Engine** engine) {
    *engine = Find(r, handle);
    if (!*engine) return ZAF_BAD_HANDLE;
    if (Fails(exportName)) return ZAF_REFUSED;
    return ZAF_OK;
}

bool SizeOk(const BYTE* pixels, DWORD width, DWORD height) {
    return width <= kMaxSide && height <= kMaxSide && (pixels || width == 0 || height == 0);
}

} // namespace

// Loads the engine with its data file: a handle, 0 when the file is missing
// or malformed.
MRLCOLOR_EXPORT DWORD_PTR Zaf_LoadZaf32(LPCWSTR dataFile) {
    Log("load");
    if (!dataFile || Fails("Zaf_LoadZaf32")) return 0;
    std::string text;
    if (!ReadDataFile(dataFile, &text)) return 0;
    int strength = ParseDataFile(text);
    if (!strength) return 0;
    Registry& r = Engines();
    std::lock_guard<std::mutex> guard(r.lock);
    DWORD_PTR handle = r.next++;
    r.engines[handle].strength = strength;
    return handle;
}

// Releases the engine; its handle is refused from then on.
MRLCOLOR_EXPORT int Zaf_FreeZaf32(DWORD_PTR engine) {
    Log("free");
    Registry& r = Engines();
    std::lock_guard<std::mutex> guard(r.lock);
    Engine* e = nullptr;
    int result = Enter(r, engine, "Zaf_FreeZaf32", &e);
    if (result == ZAF_OK) r.engines.erase(engine);
    return result;
}

// Begins a batch in the mode (1 full strength, 2 half). A batch still open,
// left by a caller that stopped part of the way, is dropped.
MRLCOLOR_EXPORT int Zaf_CreateParam_Begin32(DWORD_PTR engine, BYTE mode) {
    Log("begin %u", (unsigned)mode);
    Registry& r = Engines();
    std::lock_guard<std::mutex> guard(r.lock);
    Engine* e = nullptr;
    int result = Enter(r, engine, "Zaf_CreateParam_Begin32", &e);
    if (result != ZAF_OK) return result;
    if (mode != ZAF_MODE_FULL && mode != ZAF_MODE_HALF) return ZAF_BAD_ARGUMENT;
    e->state = BatchState::Collecting;
    e->mode = mode;
    for (int c = 0; c < 3; ++c) {
        e->low[c] = 255;
        e->high[c] = 0;
    }
    return ZAF_OK;
}

// Takes one image of the batch into the analysis.
MRLCOLOR_EXPORT int Zaf_CreateParam32(DWORD_PTR engine, const BYTE* pixels, DWORD width, DWORD height) {
    Log("create %lux%lu", (unsigned long)width, (unsigned long)height);
    Registry& r = Engines();
    std::lock_guard<std::mutex> guard(r.lock);
    Engine* e = nullptr;
    int result = Enter(r, engine, "Zaf_CreateParam32", &e);
    if (result != ZAF_OK) return result;
    if (e->state != BatchState::Collecting) return ZAF_BAD_ORDER;
    if (!SizeOk(pixels, width, height)) return ZAF_BAD_ARGUMENT;
    size_t bytes = (size_t)width * height * 3;
    for (size_t i = 0; i < bytes; ++i) {
        int c = (int)(i % 3);
        if (pixels[i] < e->low[c]) e->low[c] = pixels[i];
        if (pixels[i] > e->high[c]) e->high[c] = pixels[i];
    }
    return ZAF_OK;
}

// Ends the analysis: 0 with a stretch to apply, 1 when it would change
// nothing (an empty batch, a batch that spans every level of each channel).
MRLCOLOR_EXPORT int Zaf_CreateParam_End32(DWORD_PTR engine) {
    Log("end");
    Registry& r = Engines();
    std::lock_guard<std::mutex> guard(r.lock);
    Engine* e = nullptr;
    int result = Enter(r, engine, "Zaf_CreateParam_End32", &e);
    if (result != ZAF_OK) return result;
    if (e->state != BatchState::Collecting) return ZAF_BAD_ORDER;
    bool identity = MakeTables(e) || AnswersNothing();
    e->state = identity ? BatchState::Nothing : BatchState::Ready;
    return identity ? ZAF_NOTHING : ZAF_OK;
}

// Ends the batch, whatever its state; also without one.
MRLCOLOR_EXPORT int Zaf_DeleteParam32(DWORD_PTR engine) {
    Log("delete");
    Registry& r = Engines();
    std::lock_guard<std::mutex> guard(r.lock);
    Engine* e = nullptr;
    int result = Enter(r, engine, "Zaf_DeleteParam32", &e);
    if (result == ZAF_OK) e->state = BatchState::Idle;
    return result;
}

#ifndef MRLCOLOR_NO_CONVERT
// Converts one image of the ended batch; `src` and `dst` may be the same.
MRLCOLOR_EXPORT int Zaf_ColorConvert32(DWORD_PTR engine, const BYTE* src, BYTE* dst, DWORD width, DWORD height) {
    Log("convert %lux%lu", (unsigned long)width, (unsigned long)height);
    Registry& r = Engines();
    std::lock_guard<std::mutex> guard(r.lock);
    Engine* e = nullptr;
    int result = Enter(r, engine, "Zaf_ColorConvert32", &e);
    if (result != ZAF_OK) return result;
    if (e->state != BatchState::Ready) return ZAF_BAD_ORDER;
    if (!SizeOk(src, width, height) || !SizeOk(dst, width, height)) return ZAF_BAD_ARGUMENT;
    size_t bytes = (size_t)width * height * 3;
    for (size_t i = 0; i < bytes; ++i) dst[i] = e->table[i % 3][src[i]];
    return ZAF_OK;
}
#endif
