#pragma once

#include <QString>

#include <functional>

// Reports the cameras that come, change and go. It first goes through the
// cameras present when it starts (reporting them as added), then tells
// enumerationCompleted, then reports changes. Handlers run on a thread of
// the watcher.
class RTDeviceWatcher
{
public:
    virtual ~RTDeviceWatcher();
    std::function<void(QString)> added;
    std::function<void(QString)> updated;
    std::function<void(QString)> removed;
    std::function<void()> enumerationCompleted;
    virtual void start() = 0;
    virtual void stop() = 0;
};
