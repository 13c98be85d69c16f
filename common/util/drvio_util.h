// File deletion and temporary file names of both driver libraries.
#pragma once

#include "win32.h"

BOOL drvio_file_delete(LPCWSTR path);
// 1 when path names a temporary file as drvio_tmpFileName_makeEx makes them
// with this prefix: in one of its folders, the prefix's first three
// characters, one to four hexadecimal digits and ".TMP" (case ignored).
int drvio_file_isTemporary(LPCWSTR path, LPCWSTR prefix);
// A new temporary file from GetTempFileNameW with the prefix ("VQP" when
// NULL), in the first of the temporary, Windows, system and current
// directories that allows one. buffer holds MAX_PATH characters.
// 1 with the file's path; 0 for a NULL buffer or when no directory allows a
// file (the buffer is then empty): there is no shared fallback name, which
// every job and user would collide on.
int drvio_tmpFileName_makeEx(LPWSTR buffer, LPCWSTR prefix);
