// The pending images: the job's list and its flush.
#include "image_pending.h"

#include "colorconv.h"
#include "imagelink.h"
#include "pdev.h"

int Image_InitImageModule(void** module, Imagelink** list, TRVDEVMODE*, HMODULE) {
    if (!module || !list) return -1;
    *module = nullptr;
    *list = nullptr;
    if (Imagelink_AllocImagelink(list) != IMAGELINK_OK || !*list) {
        *list = nullptr;
        return -2;
    }
    (*list)->flush = Image_OutputZafImage;
    return 0;
}

int Image_DisposeImageModule(void** module, Imagelink** list) {
    if (list && *list) Imagelink_FreeImagelink(list);
    if (list) *list = nullptr;
    if (module) *module = nullptr;
    return 0;
}

int Image_OutputZafImage(PDEV* pdev, int engineAllowed) {
    if (!pdev) return -1;
    Imagelink* list = pdev->pendingImages;
    ImagelinkElement* first = nullptr;
    if (!list || Imagelink_GetTipElementAddr(list, FALSE, &first) != IMAGELINK_OK || !first) return 0;
    int converted = ColorConv_ConvertZafImage(pdev->colorConv, list, engineAllowed);
    Imagelink_FreeAllElements(list);
    return converted == 0 ? 0 : -1;
}
