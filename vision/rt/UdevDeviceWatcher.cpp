/*
 * Reports video devices through the added, removed, updated and enumerationCompleted callbacks.
 * start() first reports the devices already present on the caller's thread, then starts a thread
 * whose watch() loop sleeps in poll() on two descriptors, the udev monitor and an event counter.
 * stop() writes to the counter to end that sleep, joins the thread and only then frees what the
 * loop was using.
 */
#include "vision/rt/UdevDeviceWatcher.h"

#include "vision/rt/V4l2Formats.h"

#include <QDebug>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

QString idOf(udev_device* device)
{
    const char* node = udev_device_get_devnode(device);
    QStringList links;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_device_get_devlinks_list_entry(device)) links
        << QString::fromLocal8Bit(udev_list_entry_get_name(entry));
    // The node name and its links go in together, and a device without a node passes an empty
    // name. Scan and events both use this function, so a camera gets its id by the same rule
    // either way.
    return V4l2Formats::stableId(QString::fromLocal8Bit(node ? node : ""), links);
}

} // namespace

UdevDeviceWatcher::UdevDeviceWatcher() = default;

UdevDeviceWatcher::~UdevDeviceWatcher()
{
    stop();
}

void UdevDeviceWatcher::start()
{
    if (context) return;
    context = udev_new();
    if (context) {
        // Receiving is turned on before the scan below, so a camera plugged in meanwhile waits in
        // the monitor's socket and is not lost. It may then be reported twice, once by the scan
        // and once by watch().
        monitor = udev_monitor_new_from_netlink(context, "udev");
        if (monitor) {
            udev_monitor_filter_add_match_subsystem_devtype(monitor, "video4linux", nullptr);
            udev_monitor_enable_receiving(monitor);
        }
    }
    if (!monitor) qWarning() << "VISION_WINRT: cameras that come and go are not seen (no udev monitor)";

    // The cameras present now make the first enumeration.
    if (context) {
        if (udev_enumerate* enumerate = udev_enumerate_new(context)) {
            udev_enumerate_add_match_subsystem(enumerate, "video4linux");
            udev_enumerate_scan_devices(enumerate);
            udev_list_entry* entry = nullptr;
            udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
            {
                if (udev_device* device
                    = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry))) {
                    if (added) added(idOf(device));
                    udev_device_unref(device);
                }
            }
            udev_enumerate_unref(enumerate);
        }
    }
    // Called even when udev gave no context or no monitor, so a listener waiting for the first
    // list is not left hanging.
    if (enumerationCompleted) enumerationCompleted();

    if (!monitor) return;
    wakeFd = ::eventfd(0, EFD_CLOEXEC);
    stopping = false;
    thread = std::thread([this] { watch(); });
}

void UdevDeviceWatcher::stop()
{
    if (thread.joinable()) {
        // The loop polls without a timeout, so the flag alone would not wake it; the write does.
        // The join must come before the descriptor is closed and the monitor freed, because
        // watch() uses both.
        stopping = true;
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
        thread.join();
    }
    if (wakeFd >= 0) {
        ::close(wakeFd);
        wakeFd = -1;
    }
    if (monitor) {
        udev_monitor_unref(monitor);
        monitor = nullptr;
    }
    if (context) {
        udev_unref(context);
        context = nullptr;
    }
}

void UdevDeviceWatcher::watch()
{
    pollfd fds[2] = { { udev_monitor_get_fd(monitor), POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
    while (!stopping) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents & POLLIN) break;
        if (!(fds[0].revents & POLLIN)) continue;
        udev_device* device = udev_monitor_receive_device(monitor);
        if (!device) continue;
        const char* action = udev_device_get_action(device);
        const QString id = idOf(device);
        // Other actions count as updates. So does an add or a remove whose own callback is not
        // set.
        if (action && std::strcmp(action, "add") == 0 && added)
            added(id);
        else if (action && std::strcmp(action, "remove") == 0 && removed)
            removed(id);
        else if (updated)
            updated(id);
        udev_device_unref(device);
    }
}
