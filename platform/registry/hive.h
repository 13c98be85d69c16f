// The registry's keys in memory and the hive file that keeps them: the tree
// of keys and values, the text format it is saved in, loading (with damaged
// files set aside) and the atomic save. Knows nothing of handles, access
// rights or which hive a predefined key names: that is registry.cpp.
#pragma once

#include "internal/plat.h"

#include <memory>
#include <string>
#include <vector>

namespace plat {
namespace reg {

// Longest key name component, in characters.
constexpr size_t kMaxKeyNameLength = 255;

struct Value {
    std::u16string name; // case as created; "" is the default value
    DWORD type;          // any number; only stored and given back
    std::vector<BYTE> data;
};

struct Key {
    std::u16string name;  // case as created; "" for the hive's root key
    Key* parent = nullptr; // owner; nullptr for the root and for a deleted key
    std::vector<std::shared_ptr<Key>> subKeys; // in order of creation
    std::vector<Value> values;                 // in order of creation
    ULONGLONG lastWrite = 0; // FILETIME units: 100 ns since 1601-01-01 UTC
    bool deleted = false;    // removed from the tree while handles still hold it

    std::shared_ptr<Key> FindSubKey(std::u16string_view n) const;
    Value* FindValue(std::u16string_view n);
};

// The current time in FILETIME units.
ULONGLONG Now();

// What identifies the file version last read or written, to see whether
// another process has replaced it since.
struct FileStamp {
    bool exists = false;
    unsigned long long device = 0, inode = 0, size = 0;
    long long mtimeSec = 0, mtimeNsec = 0;
    bool operator==(const FileStamp& o) const;
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

// The stamp of the file at `path` now; false with *error when it cannot be
// looked at (a missing file is a stamp with exists = false, not an error).
bool StampOf(const std::string& path, FileStamp& stamp, DWORD* error);

// The hive file text of a tree, and the tree of a hive file text. Parsing
// fails (false with *why) on any line it does not expect.
std::string SerialiseHive(const Key& root);
bool ParseHive(std::string_view text, std::shared_ptr<Key>& root, std::string* why);

// Reads the hive file. A missing file gives an empty root. A damaged file is
// renamed "<path>.damaged-<n>", reported, and gives an empty root; *setAside
// is false when that rename failed (the damaged file is then still at `path`
// and must not be saved over). *stamp is the stamp of what was read.
// false with *error when the file exists but cannot be read.
bool LoadHiveFile(const std::string& path, std::shared_ptr<Key>& root, FileStamp& stamp, bool* setAside,
                  DWORD* error);

// Writes the tree to a temporary file beside `path`, flushes it to disk and
// renames it over `path`, so that the old or the new hive survives a crash at
// any point. *stamp is the stamp of the file written.
bool SaveHiveFile(const std::string& path, const Key& root, FileStamp& stamp, DWORD* error);

} // namespace reg
} // namespace plat
