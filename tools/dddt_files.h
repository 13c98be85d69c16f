// Host file helpers of the DDD tools: whole files in and out, and the
// companion's path beside its main file.
#pragma once

#include "dddt_model.h"

#include <string>

namespace dddt {

bool ReadHostFile(const std::string& path, Bytes& out);
// Written under a temporary name and renamed, so that a build never sees
// half a file.
bool WriteHostFile(const std::string& path, const Bytes& bytes);
// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path);
// A name without folder (not empty, no "/", "\\" or ":", not "." or ".."):
// the driver opens a companion only by such a name, beside its main file
// (the same rule as the reader's dfile_IsBareFileName).
bool IsBareFileName(const std::string& name);
// A file of that name in the folder, matched without case as the driver's
// paths are; the exact name when none exists.
std::string FileInFolder(const std::string& folder, const std::string& name);

} // namespace dddt
