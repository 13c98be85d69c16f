// The pending images of a job: the list the colour engine's batches wait in,
// made at the start of the document and freed at its end, and its flush,
// which every drawing call but a source-image blit and every page end run
// first. The image module (the JPEG encoder's temporary file and the job's
// compression method) comes with the image drawing; until then the module
// slot stays empty.
#pragma once

#include "trv_records.h"
#include "win32.h"

struct PDEV;
struct Imagelink;

// Makes the job's empty pending-image list, its flush Image_OutputZafImage,
// and leaves the module slot NULL: 0; -1 for a missing slot; -2 out of memory
// (nothing left allocated). `dm` and `resource` are for the image module.
int Image_InitImageModule(void** module, Imagelink** list, TRVDEVMODE* dm, HMODULE resource);
// Frees the list with every pending image and empties both slots; 0 (also
// for missing or empty slots).
int Image_DisposeImageModule(void** module, Imagelink** list);
// Flushes the pending images: converts them in one batch (`engineAllowed` 0
// keeps the colour engine out) and removes them with their data; 0, or -1
// when the conversion fails (the images are dropped all the same). An empty
// or absent list is 0. Drawing the images comes with the image drawing.
int Image_OutputZafImage(PDEV* pdev, int engineAllowed);
