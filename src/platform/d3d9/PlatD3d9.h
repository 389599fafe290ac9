// What the Direct3D 9 back-end shows of itself to its tests; platform only.
#pragma once
#include <cstdint>

// Behaves as if the device were lost (after a display change, say): the
// default-pool resources go, and the next flip or clear finds the device to
// reset. Tests use it to walk the recovery path on demand.
void PlatD3d9LoseDevice();
// True while the device exists and is not lost.
bool PlatD3d9DeviceReady();
// The device's D3DRS_CULLMODE render state (0 without a device).
uint32_t PlatD3d9CullMode();
