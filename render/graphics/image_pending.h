// The pending images of a job and the image module: the list the colour
// engine's batches wait in and the module with the JPEG coder's temporary
// file and the job's compression method, both made at the start of the
// document and freed at its end; an image handed to the list; the flush,
// which every drawing call but a source-image blit and every page end run
// first; and the writer of one extracted image, which the image drawing and
// the flush share (optional quarter turn, JPEG attempt, plain image).
#pragma once

#include "trv_records.h"
#include "win32.h"

struct PDEV;
struct Imagelink;
struct ImageHeader;

// Makes the job's image module (the temporary file prepared, CompressMethod
// from DDM 330: 0 none, 2 JPEG, any other lossless) and its empty
// pending-image list, whose flush is Image_OutputZafImage: 0; -1 for a
// missing slot or when the temporary file cannot be prepared; -2 out of
// memory. Nothing is left allocated on failure.
int Image_InitImageModule(void** module, Imagelink** list, TRVDEVMODE* dm, HMODULE resource);
// Closes and deletes the module's temporary file when it is open, frees the
// module and the list with every pending image and empties both slots; 0
// (also for missing or empty slots).
int Image_DisposeImageModule(void** module, Imagelink** list);
// Flushes the pending images: converts them in one batch (`engineAllowed` 0
// keeps the colour engine out), draws them from the oldest on, each under
// its saved clip, and removes them with their data; 0, or -1 when the
// conversion or a drawing fails (the images are dropped all the same). An
// empty or absent list is 0.
int Image_OutputZafImage(PDEV* pdev, int engineAllowed);

// Results of _Image_SaveDataToImagelink.
enum : int {
    IMAGE_SAVE_OK = 0,
    IMAGE_SAVE_FAILED = -1,    // a clip of another complexity, an empty clip path, no memory
                               // for its copy, bad arguments
    IMAGE_SAVE_NO_ELEMENT = -2, // no element could be allocated
};
// Hands an image to the list: a new element takes the clip (a copy of the
// clip object's public fields and, for a complex clip, a copy of its path;
// no clip object is kept as a trivial clip),
// the target rectangle, the header and the data block, and the caller's
// references are cleared (the block is unlocked first). On failure the
// caller keeps its block.
int _Image_SaveDataToImagelink(Imagelink* list, CLIPOBJ* pco, const RECTL* target, const ImageHeader* header,
                               BYTE** data, HGLOBAL* block);
// Draws the pending images from the oldest on and removes each with its
// data: TRUE, or FALSE at the first failure (the rest stay in the list).
BOOL _Image_DrawImageFromImagelink(PDEV* pdev);

// What _Image_WriteImage sends besides the header's sizes.
struct ImageOutput {
    BYTE colorSpace;   // 1 grey, 2 RGB
    BYTE colorMapping; // 0 direct, 1 indexed
    BYTE bits;         // bits per pixel of the data: 1, 4, 8 or 24
    BOOL jpegAllowed;  // a plain source copy: the JPEG attempt runs with the job's method 4
    BOOL coded;        // the job's lossless method codes the data (run-length grey, delta-row RGB); else raw
};
// Writes one image of header->sendWidth x sendHeight pixels (`data`, rows
// not padded, 24-bit pixels blue, green, red, palette entries blue, green,
// red) at the header's destination: turned by a quarter turn when the page's
// images are turned and both sides exceed 64 pixels (SetPageRotation 90
// before, 270 after, on every path once the 90 is written), the JPEG
// attempt where allowed, else SetCursor, SetColorSpace (the palette padded
// to the depth's full 2, 16 or 256 entries), BeginImage, the data and
// EndImage. `data` may be reordered in place. TRUE or FALSE (a refused size,
// no memory, a failed write).
BOOL _Image_WriteImage(PDEV* pdev, ImageHeader* header, const ImageOutput* out, BYTE* data);
