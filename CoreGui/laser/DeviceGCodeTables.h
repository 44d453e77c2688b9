#pragma once

class UserDeviceDef;

// The G-code tables of one device definition (its flavour and protocol),
// bound by the dialog or wizard that edits the definition. Empty until bound.
class DeviceGCodeTables
{
public:
    // Makes the record work on that definition; nothing else changes.
    void Bind(UserDeviceDef* device) { m_device = device; }
    UserDeviceDef* Device() const { return m_device; }

private:
    UserDeviceDef* m_device = nullptr;
};
