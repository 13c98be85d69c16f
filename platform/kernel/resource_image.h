// The resources of one module, as the loader reads them from the module's
// file (module.cpp) and the resource functions look them up (resource.cpp).
// Reading checks every length and offset against the file; it never keeps a
// pointer into the file itself, only into its own copy of the bytes.
#pragma once

#include "win32.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

// A resource type or name: an ordinal or a string (strings compare without
// case, as the resource compiler upper-cases them).
struct ResourceId {
    bool isOrdinal = true;
    WORD ordinal = 0;
    std::u16string name; // when !isOrdinal
};

// One resource of a .res image.
struct ResourceEntry {
    ResourceId type;
    ResourceId name;
    WORD language = 0;
    size_t offset = 0; // of the data within ResourceImage::bytes
    DWORD size = 0;    // of the data, in bytes
};

// The parsed .res image of a module. Owned by the module record; LoadResource
// hands out pointers into `bytes`, valid until the module is unloaded.
struct ResourceImage {
    std::vector<BYTE> bytes;
    std::vector<ResourceEntry> entries; // in file order, the leading empty entry left out
};

// What a module file holds, judged by its content.
enum class ModuleFileKind {
    ElfSharedObject, // an ELF64 shared object for this host: dlopen can load it
    ElfOther,        // another ELF64 object of this byte order: its resources only
    Res,             // a standard .res file
    Other,           // neither: the load fails with ERROR_BAD_EXE_FORMAT
};

// Reads the resources of the open file `fd`: a .res file is the image itself;
// an ELF object carries its image in the section ".mrlrsrc" (none: *image is
// left empty). Returns 0, or ERROR_BAD_EXE_FORMAT for a file that is damaged
// or neither kind, or the error of a failed read. *kind tells which file it is.
DWORD ReadModuleResources(int fd, ModuleFileKind* kind, std::unique_ptr<ResourceImage>* image);

// Parses .res bytes into *image (taking the bytes); false when they are not a
// well-formed .res image.
bool ParseResImage(std::vector<BYTE> bytes, ResourceImage* image);

// Serialises the resource functions with the module table: held while a
// module's resources are looked up, so that FreeLibrary cannot drop them meanwhile.
std::recursive_mutex& ModuleTableLock();

// The resources of a live module (NULL: the program), with ModuleTableLock
// held. nullptr with *error: ERROR_INVALID_HANDLE for a handle that is not a
// module, ERROR_RESOURCE_DATA_NOT_FOUND for a module without resources.
const ResourceImage* ModuleResourcesLocked(HMODULE module, DWORD* error);

} // namespace plat
