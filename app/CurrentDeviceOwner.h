#pragma once

// Whoever owns the current device with its protocol and connection (the
// main window's machine session) and announces every change of it. Code of
// the lower libraries that must forget the current device (a new device
// list, reloaded preferences, another choice in the device list) goes
// through ForgetCurrentDevice(), so the owner's listeners hear of it.
class CurrentDeviceOwner
{
public:
    virtual ~CurrentDeviceOwner() = default;

    // theApp shows no current device afterwards; the protocol, if any,
    // keeps running without a device record. Announced once when there was one.
    virtual void ForgetCurrentDevice() = 0;

    // The owner in charge; null while none is.
    static CurrentDeviceOwner* current();
    static void setCurrent(CurrentDeviceOwner* owner);
};

// Forgets the current device through its owner; without an owner only
// theApp's record is cleared.
void ForgetCurrentDevice();
