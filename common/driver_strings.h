// String numbers of the driver libraries' own string tables (plain defines:
// also read by the resource compiler).
#pragma once

// The file name of the resource library ("mrlres.dll").
#define IDS_RESOURCE_LIBRARY_FILE 32767
