#pragma once

// A device of the kind "JCZFiber" carries default operations of its own: when
// such a device is current and the user does not keep the device's own layers
// (preference "LoadDefaultCutLayers"), it receives fresh copies of the
// application's two default-operation lists. With notify, event 1003 follows,
// whatever the device kind. GUI thread only.
void ApplyFiberDeviceLists(bool notify);
