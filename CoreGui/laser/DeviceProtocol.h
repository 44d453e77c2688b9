#pragma once

class Protocol;
class UserDeviceDef;

// The protocol of a device: the descriptor named exactly by the device's Name,
// made for its "GCodeFlavor" setting (present but empty is an empty flavour,
// missing is none). The caller owns the result and binds the device to it.
// Null for a null device or when no descriptor bears the name.
Protocol* CreateProtocol(const UserDeviceDef* device);
