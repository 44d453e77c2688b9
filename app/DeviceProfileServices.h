#pragma once

class QString;

// The transports and the protocol descriptors live above this library, yet a
// device profile names its transport by registry name and writes "Depth" by
// a descriptor flag. The transport layer installs these before any profile
// is read (InstallDeviceProfileServices); without them no transport is known,
// so no profile reads as valid.
struct DeviceProfileServices
{
    // The id registered under name (exact match); false when none is.
    bool (*connectionTypeByName)(const QString& name, int& type) = nullptr;
    // The registry name of an id; false when the id is not registered.
    bool (*connectionTypeName)(int type, QString& name) = nullptr;
    // Whether the descriptor of that name keeps a Z travel of its own.
    bool (*writesDepth)(const QString& protocolName) = nullptr;

    static DeviceProfileServices& Get();

    static bool ConnectionTypeByName(const QString& name, int& type);
    static bool ConnectionTypeName(int type, QString& name);
    static bool WritesDepth(const QString& protocolName);
};
