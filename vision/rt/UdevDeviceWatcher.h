#pragma once

#include "vision/rt/RTDeviceWatcher.h"

#include <atomic>
#include <thread>

struct udev;
struct udev_monitor;

// Watches video4linux devices through udev, on a thread of its own.
class UdevDeviceWatcher : public RTDeviceWatcher
{
public:
    UdevDeviceWatcher();
    ~UdevDeviceWatcher() override;

    void start() override;
    void stop() override;

private:
    void watch();

    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    std::thread thread;
    int wakeFd = -1;
    std::atomic<bool> stopping { false };
};
