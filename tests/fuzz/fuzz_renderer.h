// The set-up the fuzz targets of the rendering library share: a printer of
// the colour sample model on the build's mrlrender (its files copied into the
// machine root's driver directory), the library loaded and enabled with its
// table of driver functions, an engine device, and this program's own
// settings access bound to the library's strings.
#pragma once

#include "win32.h"

namespace mrlfuzz {

struct RendererPrinter {
    HANDLE printer = nullptr;
    HDEV device = nullptr;
    HMODULE module = nullptr;
    PFN fn[INDEX_LAST + 1] = {};
};

// Installs the printer `name` and fills *out; a failing step calls die with
// its name (die does not return).
void InstallRendererPrinter(const char16_t* name, void (*die)(const char* what), RendererPrinter* out);

} // namespace mrlfuzz
