/*
 * Serialises hidapi's set-up, open and close calls on one mutex; whichever of Init or Open runs
 * first does the set-up.
 */
#include "bus/core/LCHidApi.h"

#include <hidapi.h>

#include <mutex>

namespace {

std::mutex& SharedStateLock()
{
    static std::mutex lock;
    return lock;
}

bool g_initDone = false;  // under SharedStateLock

// The caller must already hold SharedStateLock: std::mutex is not recursive, so locking again here
// would deadlock Init and Open.
void InitLocked()
{
    if (g_initDone)
        return;
    hid_init();
    g_initDone = true;
}

}  // namespace

void LCHidApi::Init()
{
    std::lock_guard<std::mutex> lock(SharedStateLock());
    InitLocked();
}

hid_device_* LCHidApi::Open(unsigned short vendorId, unsigned short productId, const std::wstring& serial)
{
    std::lock_guard<std::mutex> lock(SharedStateLock());
    InitLocked();
    return hid_open(vendorId, productId, serial.c_str());
}

void LCHidApi::Close(hid_device_* device)
{
    if (!device)
        return;
    std::lock_guard<std::mutex> lock(SharedStateLock());
    hid_close(device);
}
