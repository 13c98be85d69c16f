// The engine's own device records (HDEV), which the host makes for each
// printer device context it opens and passes to DrvEnablePDEV; the engine
// learns the driver's PDEV from the host once DrvEnablePDEV has answered, and
// EngAssociateSurface reads it from here. A device is not a driver's object:
// it holds no capabilities, no surface and no reference to the driver, and
// deleting it leaves the surfaces associated with it alone. The GDI tells it
// the driver's DrvBitBlt and DrvCopyBits, through which the engine's
// fallbacks reach a device surface that has no bits of its own.
#include "internal/engdraw.h"
#include "internal/engobjects.h"
#include "internal/plat.h"

#include <atomic>
#include <new>

namespace {

struct DeviceRecord {
    static constexpr plat::EngineKind kKind = plat::EngineKind::Device;
    std::atomic<DHPDEV> pdev{nullptr}; // the driver's; NULL until the host sets it
    std::atomic<PFN_DrvBitBlt> bitBlt{nullptr};     // the driver's; NULL until the GDI sets them
    std::atomic<PFN_DrvCopyBits> copyBits{nullptr};
    plat::EngineLiveToken live;
};

} // namespace

namespace plat {

bool EngineDevicePdev(HDEV device, DHPDEV* pdev) {
    std::shared_ptr<DeviceRecord> d = LookupEngine<DeviceRecord>(device);
    if (!d) return false;
    *pdev = d->pdev.load(std::memory_order_acquire);
    return true;
}

DeviceBlits BlitsOfDevice(HDEV device) {
    DeviceBlits b;
    std::shared_ptr<DeviceRecord> d = device ? LookupEngine<DeviceRecord>(device) : nullptr;
    if (d) {
        b.bitBlt = d->bitBlt.load(std::memory_order_acquire);
        b.copyBits = d->copyBits.load(std::memory_order_acquire);
    }
    return b;
}

} // namespace plat

WINBASEAPI HDEV plat_EngCreateDevice(void) {
    std::shared_ptr<DeviceRecord> d;
    try {
        d = std::make_shared<DeviceRecord>();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return static_cast<HDEV>(plat::AddEngineObject(DeviceRecord::kKind, std::move(d)));
}

WINBASEAPI BOOL plat_EngDeleteDevice(HDEV hdev) {
    return plat::RemoveEngineObject(hdev, DeviceRecord::kKind) ? TRUE : FALSE;
}

WINBASEAPI BOOL plat_EngSetDevicePdev(HDEV hdev, DHPDEV dhpdev) {
    std::shared_ptr<DeviceRecord> d = plat::LookupEngine<DeviceRecord>(hdev);
    if (!d) return FALSE;
    d->pdev.store(dhpdev, std::memory_order_release);
    return TRUE;
}

WINBASEAPI BOOL plat_EngSetDeviceBlits(HDEV hdev, PFN_DrvBitBlt bitBlt, PFN_DrvCopyBits copyBits) {
    std::shared_ptr<DeviceRecord> d = plat::LookupEngine<DeviceRecord>(hdev);
    if (!d) return FALSE;
    d->bitBlt.store(bitBlt, std::memory_order_release);
    d->copyBits.store(copyBits, std::memory_order_release);
    return TRUE;
}
