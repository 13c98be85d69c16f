// PDEV check, setting reads and unit conversions.
#include "pdev_util.h"

#include "cdm_values.h"
#include "ddm_access.h"
#include "pdev.h"

#include <cstring>

// Checks a PDEV by the signature fields signature and signatureEnd, reads single job settings
// through it, and converts between length units. The setting reads test the pointer for NULL only,
// so engine calls get their PDEV from PdevOf first.
BOOL bValidatePDEV(const PDEV* pdev) {
    return pdev && pdev->signature == PDEV_SIGNATURE && pdev->signatureEnd == PDEV_SIGNATURE;
}

BOOL PdevIsFaxJob(const PDEV* pdev) {
    return pdev && pdev->fax.faxDevice && pdev->jobInfo.jobTypeCode == 4 && pdev->fax.faxMode != 1;
}

PDEV* PdevOf(DHPDEV dhpdev) {
    PDEV* pdev = (PDEV*)dhpdev;
    if (bValidatePDEV(pdev)) return pdev;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// A NULL surface goes on as a NULL handle, so it fails with the same error code.
PDEV* PdevOfSurface(const SURFOBJ* pso) { return PdevOf(pso ? pso->dhpdev : nullptr); }

// An item above 32767 comes back negative; callers reading an unsigned id cast the result to WORD.
SHORT DDMS_GetShort(PDEV* pdev, WORD ddmId) {
    LONG v = 0;
    return pdev && cdm_GetNumber(ddmId, &pdev->jobDevmode, pdev->printerData, &v) ? (SHORT)v : 0;
}

DWORD DDMS_GetBool(PDEV* pdev, WORD ddmId) {
    LONG v = 0;
    return pdev && cdm_GetNumber(ddmId, &pdev->jobDevmode, pdev->printerData, &v) ? (DWORD)v : 0;
}

LPCWSTR DDMS_GetPStr(PDEV* pdev, WORD ddmId) {
    BYTE value[DDM_VALUE_BYTES] = {};
    WORD type = DDMTYPE_ASSTORED;
    DWORD size = 0;
    if (!pdev || ddm_GetValue(ddmId, &pdev->jobDevmode, pdev->printerData, &type, &size, value) != DMA_OK ||
        type != DDMTYPE_STRING)
        return nullptr;
    LPCWSTR text;
    // The value block holds a pointer to the text, so the result does not depend on this local
    // buffer.
    memcpy(&text, value, sizeof text);
    return text;
}

DWORD PSRealToPixel(DWORD value, DWORD dpi) { return (DWORD)((double)value * dpi / 18432.0); }

LONG MicronToPSReal(LONG micrometres) { return (LONG)((double)micrometres * 18432.0 / 25400.0); }

LONG PSRealToMicron(DWORD value) { return (LONG)((double)value * 25400.0 / 18432.0); }

// Adding 9216, half the divisor, rounds to nearest: 4608 is 63.5 tenths and gives 64.
LONG PSRealToDeciMM(LONG value) { return (LONG)(((double)value * 254.0 + 9216.0) / 18432.0); }

DWORD w40c_Round(DWORD a, DWORD b, DWORD c) {
    if (c == 0) return 0;
    // The product of two DWORDs can exceed 32 bits.
    unsigned long long product = (unsigned long long)a * b;
    DWORD q = (DWORD)(product / c);
    // For 5 x 1 / 2 the remainder 1 gives the decimal 5, so 2 becomes 3.
    if ((product % c) * 10 / c > 4) ++q;
    return q;
}
