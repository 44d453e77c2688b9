/*
 * Lists the video nodes under /dev as source groups and opens sessions on them.
 * findAllSourceGroups opens each node briefly, queries its capabilities, keeps those that can
 * stream captured video, and pairs them with a lasting link from the udev folders. That link
 * becomes the source id, which is itself a path, so V4l2CaptureSession can later open the camera
 * by it even if its node number has changed.
 */
#include "vision/rt/V4l2CaptureBackend.h"

#include "vision/rt/RTError.h"
#include "vision/rt/UdevDeviceWatcher.h"
#include "vision/rt/V4l2CaptureSession.h"
#include "vision/rt/V4l2Device.h"
#include "vision/rt/V4l2Formats.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <linux/videodev2.h>

namespace {

// Node to the stable links that point at it.
QHash<QString, QStringList> stableLinks()
{
    QHash<QString, QStringList> links;
    for (const char* folder : { "/dev/v4l/by-id", "/dev/v4l/by-path" }) {
        const QDir dir(QString::fromLatin1(folder));
        for (const QFileInfo& link : dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            // The resolved target, such as /dev/video0, is the key, in the same form as the paths
            // from videoNodes, so the lookup by node matches.
            if (link.isSymLink()) links[link.canonicalFilePath()] << link.absoluteFilePath();
        }
    }
    return links;
}

} // namespace

QStringList V4l2CaptureBackend::videoNodes()
{
    const QDir dev(QStringLiteral("/dev"));
    // QDir::System is needed because device nodes are not regular files.
    QStringList nodes = dev.entryList({ QStringLiteral("video*") }, QDir::System | QDir::NoDotAndDotDot);
    // Compares the digits after "video" as numbers: as text, video10 would come before video2. It
    // must run before the /dev/ prefix is added, which would shift position 5.
    std::sort(nodes.begin(), nodes.end(),
        [](const QString& a, const QString& b) { return a.mid(5).toInt() < b.mid(5).toInt(); });
    for (QString& node : nodes)
        node.prepend(QStringLiteral("/dev/"));
    return nodes;
}

QList<RTSourceGroup> V4l2CaptureBackend::findAllSourceGroups()
{
    QList<RTSourceGroup> groups;
    const QHash<QString, QStringList> links = stableLinks();
    for (const QString& node : videoNodes()) {
        try {
            V4l2Device device(node);
            v4l2_capability capability {};
            if (device.control(VIDIOC_QUERYCAP, &capability) < 0) continue;
            // The capabilities field covers the whole physical device, device_caps just this node;
            // without the choice, a camera's metadata node would pass as a capture node.
            const quint32 caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                                                  : capability.capabilities;
            // Metadata and output nodes of a camera are no frame sources.
            if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) continue;
            const QString id = V4l2Formats::stableId(node, links.value(node));
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(capability.card)).trimmed();
            groups << RTSourceGroup { RTSourceInfo { id, id, name } };
        } catch (const RTError&) {
            // A node we may not open is no camera of ours.
        }
    }
    return groups;
}

// The group goes unread, since each group made here has one source. The session opens the node in
// its constructor, so a failure reaches the caller as RTError.
std::unique_ptr<RTCaptureSession> V4l2CaptureBackend::open(
    const RTSourceGroup&, const RTSourceInfo& source, bool exclusive)
{
    return std::make_unique<V4l2CaptureSession>(source, exclusive);
}

std::unique_ptr<RTDeviceWatcher> V4l2CaptureBackend::createWatcher()
{
    return std::make_unique<UdevDeviceWatcher>();
}
