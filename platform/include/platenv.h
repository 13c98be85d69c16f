// What the stand-ins of outside libraries (document management, colour
// engine) share: the environment lists through which a test steers them.
// Header-only: each stand-in is a library of its own.
#pragma once

#include <cstdlib>
#include <cstring>

// Whether the comma-separated list in the environment variable `variable`
// names `name` exactly.
inline bool plat_EnvListNames(const char* variable, const char* name) {
    const char* list = getenv(variable);
    if (!list) return false;
    size_t length = strlen(name);
    for (const char* p = list; *p;) {
        const char* end = strchr(p, ',');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        if (n == length && strncmp(p, name, n) == 0) return true;
        if (!end) break;
        p = end + 1;
    }
    return false;
}
