#include "CoreGui/laser/DeviceIcon.h"

#include "CoreGui/laser/ProtocolDescriptor.h"
#include "app/UserDeviceDef.h"
#include "core/DeviceTables.h"
#include "core/JsonMembers.h"

#include <QImage>
#include <QPixmap>

static void initDeviceIconResources()
{
    Q_INIT_RESOURCE(laser);
}

namespace {

// Pictures are stored as base64 text; anything that does not decode to an
// image counts as no picture.
QIcon iconFromBase64(const QString& text)
{
    if (text.isEmpty()) return QIcon();
    QImage image;
    if (!image.loadFromData(QByteArray::fromBase64(text.toUtf8())) || image.isNull()) return QIcon();
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

QIcon DeviceIcon(const UserDeviceDef& device)
{
    QString own;
    if (ReadJsonString(device.Settings, QLatin1StringView("DeviceIcon"), own)) {
        const QIcon icon = iconFromBase64(own);
        if (!icon.isNull()) return icon;
    }
    const QJsonValue vendor = device.Settings.value(QLatin1StringView("VendorInfo"));
    if (vendor.isObject()) {
        QString png;
        if (ReadJsonString(vendor.toObject(), QLatin1StringView("device_png"), png)) {
            const QIcon icon = iconFromBase64(png);
            if (!icon.isNull()) return icon;
        }
    }
    const ProtocolDescriptor* descriptor = FindProtocolDescriptor(device.Name);
    if (!descriptor) return QIcon();
    QMap<const ProtocolDescriptor*, QIcon>& cache = DescriptorIconCache();
    const auto it = cache.constFind(descriptor);
    if (it != cache.cend()) return it.value();
    initDeviceIconResources();
    const QIcon icon(QPixmap(descriptor->iconPath));
    cache.insert(descriptor, icon);
    return icon;
}
