// PDEV check, setting reads and unit conversions.
#include "pdev_util.h"

#include "ddm_access.h"
#include "pdev.h"

#include <cstring>

BOOL bValidatePDEV(const PDEV* pdev) {
    return pdev && pdev->signature == PDEV_SIGNATURE && pdev->signatureEnd == PDEV_SIGNATURE;
}

namespace {

// The item's value bytes; false when the read fails.
bool ReadItem(PDEV* pdev, WORD ddmId, BYTE (&value)[DDM_VALUE_BYTES], WORD* type) {
    memset(value, 0, sizeof value);
    DWORD size = 0;
    return ddm_GetValue(ddmId, &pdev->jobDevmode, pdev->printerData, type, &size, value) == DMA_OK;
}

} // namespace

SHORT DDMS_GetShort(PDEV* pdev, WORD ddmId) {
    BYTE value[DDM_VALUE_BYTES];
    WORD type = 0;
    if (!pdev || !ReadItem(pdev, ddmId, value, &type)) return 0;
    if (type == DDMTYPE_BYTE) return value[0];
    SHORT v;
    memcpy(&v, value, sizeof v);
    return v;
}

DWORD DDMS_GetBool(PDEV* pdev, WORD ddmId) {
    BYTE value[DDM_VALUE_BYTES];
    WORD type = 0;
    if (!pdev || !ReadItem(pdev, ddmId, value, &type)) return 0;
    switch (type) {
    case DDMTYPE_BYTE:
        return value[0];
    case DDMTYPE_SHORT:
    case DDMTYPE_WORD: {
        WORD w;
        memcpy(&w, value, sizeof w);
        return w;
    }
    default: {
        DWORD d;
        memcpy(&d, value, sizeof d);
        return d;
    }
    }
}

LPCWSTR DDMS_GetPStr(PDEV* pdev, WORD ddmId) {
    BYTE value[DDM_VALUE_BYTES];
    WORD type = 0;
    if (!pdev || !ReadItem(pdev, ddmId, value, &type) || type != DDMTYPE_STRING) return nullptr;
    LPCWSTR text;
    memcpy(&text, value, sizeof text);
    return text;
}

DWORD PSRealToPixel(DWORD value, DWORD dpi) { return (DWORD)((double)value * dpi / 18432.0); }

LONG MicronToPSReal(LONG micrometres) { return (LONG)((double)micrometres * 18432.0 / 25400.0); }

LONG PSRealToMicron(DWORD value) { return (LONG)((double)value * 25400.0 / 18432.0); }

LONG PSRealToDeciMM(LONG value) { return (LONG)(((double)value * 254.0 + 9216.0) / 18432.0); }

DWORD w40c_Round(DWORD a, DWORD b, DWORD c) {
    if (c == 0) return 0;
    unsigned long long product = (unsigned long long)a * b;
    DWORD q = (DWORD)(product / c);
    if ((product % c) * 10 / c > 4) ++q;
    return q;
}
