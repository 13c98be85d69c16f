// String numbers of the driver libraries' own string tables (plain defines:
// also read by the resource compiler).
#pragma once

// The file name of the settings library ("mrlsetdb.dll").
#define IDS_SETDB_LIBRARY_FILE 32766
// The file name of the resource library ("mrlres.dll").
#define IDS_RESOURCE_LIBRARY_FILE 32767
