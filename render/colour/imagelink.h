// The pending-image list: images held back during a page so that the colour
// engine can convert a whole batch of them in one pass. The image drawing
// (graphics) fills it and draws it at the flush; the colour conversion keeps
// the batch's check data in it and converts its images. It lies here, below
// the drawing, because both sides read it; the drawing side hands the list
// its flush so that the colour conversion can end a batch without calling up.
#pragma once

#include "win32.h"

struct PDEV;

// Results of the list functions.
enum : int {
    IMAGELINK_OK = 0,
    IMAGELINK_END = 1,    // an empty list, or no element after this one
    IMAGELINK_ERROR = -1, // bad arguments
    IMAGELINK_NO_MEMORY = -2,
};

// The batch the colour engine is collecting: what the next image must match.
struct ZafCheckData {
    DWORD imageKind;
    DWORD bitsPerPixel;
    DWORD width;  // 0: no longer compared
    DWORD height; // 0: no longer compared
};

// The header of an image to draw.
struct ImageHeader {
    FLOAT destX, destY;        // left and top of the target rectangle
    FLOAT scale[6];            // {width to send / target width, 0, 0, height to send / target height, 0, 0}
    WORD sendWidth, sendHeight; // source size after resolution reduction
    BYTE sourceKind;           // 2 with a source surface, 1 without
    BYTE format;               // 4 24-bit pixels, 11 palette indices, 3 grey pixels, 10 grey indices, 5 JPEG
    BYTE paletteBits;          // 8
    SHORT paletteEntries;
    WORD paletteSize;          // bytes: 3 per entry, 1 per entry when grey
    BYTE* palette;             // blue, green, red per entry; owned by the image's drawer
    BYTE bitsPerPixel;         // 1, 4 or 8 (8 for 24-bit images)
    BYTE sendState;            // 1 to be written, 4 already written as JPEG
    DWORD dataSize;            // ((width x bits + 7) / 8) x height, bits 24 for 24-bit images
    LONG destWidth, destHeight; // size of the target rectangle
};

// Where a held-back image is drawn: its target and a copy of the clip.
struct ImageClipInfo {
    RECTL target;    // left, top, right, bottom
    CLIPOBJ clip;    // the public fields of the engine's clip object
    void* path;      // a complex clip's path-data copy, global memory owned by the element; NULL otherwise
    DWORD pathBytes;
    DWORD subPaths;
};

struct ImagelinkElement {
    ImagelinkElement* next;
    ImageClipInfo clip;
    ImageHeader header;
    HGLOBAL data;          // the image's pixels, a movable global block owned by the element
    BYTE* lockedData;      // its address while locked
    ImagelinkElement* prev;
};

// The flush the drawing side hands the list: draws and empties it; 0 or -1.
typedef int (*PFN_ImagelinkFlush)(PDEV* pdev, int engineAllowed);

struct Imagelink {
    ZafCheckData zafCheck;    // read and written only by the colour conversion
    LONG count;               // elements
    ImagelinkElement* first;  // the oldest
    ImagelinkElement* last;   // the newest
    PFN_ImagelinkFlush flush; // set by the list's owner; NULL: nothing to flush with
};

// A new empty list (global memory, zero-filled).
int Imagelink_AllocImagelink(Imagelink** list);
// Frees every element with its data and clip path, then the list; empties
// the slot.
int Imagelink_FreeImagelink(Imagelink** list);
// Appends a new zero-filled element.
int Imagelink_AllocElement(Imagelink* list, ImagelinkElement** element);
// Removes the first or the last element (any other is refused), with its
// image data and clip path copy when `withData` is set.
int Imagelink_FreeElement(Imagelink* list, ImagelinkElement* element, BOOL withData);
// Removes every element from the first on, with its data and clip path.
int Imagelink_FreeAllElements(Imagelink* list);
// The first (`last` 0) or the last element; IMAGELINK_END when empty.
int Imagelink_GetTipElementAddr(Imagelink* list, BOOL last, ImagelinkElement** element);
// The element after `element`; IMAGELINK_END at the end.
int Imagelink_GetNextElementAddr(ImagelinkElement* element, ImagelinkElement** next);
int Imagelink_GetZafCheckData(const Imagelink* list, ZafCheckData* data);
int Imagelink_SetZafCheckData(Imagelink* list, const ZafCheckData* data);
int Imagelink_GetClipInfo(ImagelinkElement* element, ImageClipInfo** clip);
int Imagelink_SetClipInfo(ImagelinkElement* element, const ImageClipInfo* clip);
int Imagelink_GetImageHeader(ImagelinkElement* element, ImageHeader** header);
int Imagelink_SetImageHeader(ImagelinkElement* element, const ImageHeader* header);
// The image's pixels, locking the block on first use.
int Imagelink_GetImageData(ImagelinkElement* element, BYTE** data);
// Gives the element its data block (ownership passes to the element).
int Imagelink_SetImageData(ImagelinkElement* element, HGLOBAL data);
