// The pending-image list: a doubly linked list in global memory, appended at
// the end and taken apart only from its two ends, so that images leave it in
// the order they were drawn (or the newest is taken back). An element owns its
// image data block and its clip path copy once they are handed to it. The list
// neither draws nor converts: the drawing side flushes it, the colour
// conversion reads its images and the batch's check data.
#include "imagelink.h"

namespace {

// Frees the element's image data: unlocked first when it is locked.
void FreeImageData(ImagelinkElement* element) {
    if (element->data) {
        if (element->lockedData) GlobalUnlock(element->data);
        GlobalFree(element->data);
    }
    element->data = nullptr;
    element->lockedData = nullptr;
}

void FreeClipPath(ImagelinkElement* element) {
    if (element->clip.path) GlobalFree(element->clip.path);
    element->clip.path = nullptr;
    element->clip.pathBytes = 0;
    element->clip.subPaths = 0;
}

} // namespace

int Imagelink_AllocImagelink(Imagelink** list) {
    if (!list) return IMAGELINK_ERROR;
    *list = (Imagelink*)GlobalAlloc(GPTR, sizeof(Imagelink));
    return *list ? IMAGELINK_OK : IMAGELINK_NO_MEMORY;
}

int Imagelink_FreeImagelink(Imagelink** list) {
    if (!list) return IMAGELINK_ERROR;
    if (!*list) return IMAGELINK_OK;
    Imagelink_FreeAllElements(*list);
    GlobalFree(*list);
    *list = nullptr;
    return IMAGELINK_OK;
}

int Imagelink_AllocElement(Imagelink* list, ImagelinkElement** element) {
    if (!list || !element) return IMAGELINK_ERROR;
    ImagelinkElement* added = (ImagelinkElement*)GlobalAlloc(GPTR, sizeof(ImagelinkElement));
    *element = added;
    if (!added) return IMAGELINK_NO_MEMORY;
    added->prev = list->last;
    if (list->last)
        list->last->next = added;
    else
        list->first = added;
    list->last = added;
    ++list->count;
    return IMAGELINK_OK;
}

// Only an end may go: the element is known to be the list's by being one of
// its two ends, so nothing is read through a pointer the list did not give.
int Imagelink_FreeElement(Imagelink* list, ImagelinkElement* element, BOOL withData) {
    if (!list || !element) return IMAGELINK_ERROR;
    if (element != list->first && element != list->last) return IMAGELINK_ERROR;
    if (element == list->first) {
        list->first = element->next;
        if (list->first) list->first->prev = nullptr;
    }
    if (element == list->last) {
        list->last = element->prev;
        if (list->last) list->last->next = nullptr;
    }
    --list->count;
    if (withData) {
        FreeImageData(element);
        FreeClipPath(element);
    }
    GlobalFree(element);
    return IMAGELINK_OK;
}

int Imagelink_FreeAllElements(Imagelink* list) {
    if (!list) return IMAGELINK_ERROR;
    while (list->first) Imagelink_FreeElement(list, list->first, TRUE);
    return IMAGELINK_OK;
}

int Imagelink_GetTipElementAddr(Imagelink* list, BOOL last, ImagelinkElement** element) {
    if (!list || !element) return IMAGELINK_ERROR;
    *element = last ? list->last : list->first;
    return *element ? IMAGELINK_OK : IMAGELINK_END;
}

int Imagelink_GetNextElementAddr(ImagelinkElement* element, ImagelinkElement** next) {
    if (!element || !next) return IMAGELINK_ERROR;
    *next = element->next;
    return *next ? IMAGELINK_OK : IMAGELINK_END;
}

int Imagelink_GetZafCheckData(const Imagelink* list, ZafCheckData* data) {
    if (!list || !data) return IMAGELINK_ERROR;
    *data = list->zafCheck;
    return IMAGELINK_OK;
}

int Imagelink_SetZafCheckData(Imagelink* list, const ZafCheckData* data) {
    if (!list || !data) return IMAGELINK_ERROR;
    list->zafCheck = *data;
    return IMAGELINK_OK;
}

int Imagelink_GetClipInfo(ImagelinkElement* element, ImageClipInfo** clip) {
    if (!element || !clip) return IMAGELINK_ERROR;
    *clip = &element->clip;
    return IMAGELINK_OK;
}

// The element takes the clip path copy the record names; one it held before
// is freed, so that replacing the clip leaks nothing.
int Imagelink_SetClipInfo(ImagelinkElement* element, const ImageClipInfo* clip) {
    if (!element || !clip) return IMAGELINK_ERROR;
    if (element->clip.path != clip->path) FreeClipPath(element);
    element->clip = *clip;
    return IMAGELINK_OK;
}

int Imagelink_GetImageHeader(ImagelinkElement* element, ImageHeader** header) {
    if (!element || !header) return IMAGELINK_ERROR;
    *header = &element->header;
    return IMAGELINK_OK;
}

int Imagelink_SetImageHeader(ImagelinkElement* element, const ImageHeader* header) {
    if (!element || !header) return IMAGELINK_ERROR;
    element->header = *header;
    return IMAGELINK_OK;
}

// IMAGELINK_ERROR without a data block, or when the block cannot be locked.
int Imagelink_GetImageData(ImagelinkElement* element, BYTE** data) {
    if (!element || !data) return IMAGELINK_ERROR;
    *data = nullptr;
    if (!element->data) return IMAGELINK_ERROR;
    if (!element->lockedData) element->lockedData = (BYTE*)GlobalLock(element->data);
    *data = element->lockedData;
    return *data ? IMAGELINK_OK : IMAGELINK_ERROR;
}

// A block the element held before is freed (unlocked first), so that
// replacing the data leaks nothing; giving the same block again changes
// nothing. NULL is no block and is refused.
int Imagelink_SetImageData(ImagelinkElement* element, HGLOBAL data) {
    if (!element || !data) return IMAGELINK_ERROR;
    if (element->data != data) {
        FreeImageData(element);
        element->data = data;
    }
    return IMAGELINK_OK;
}
