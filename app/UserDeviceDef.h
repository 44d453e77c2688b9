#pragma once

#include <QJsonObject>
#include <QString>

// A device profile as far as the preferences need it. The profile's JSON object
// is kept whole so that members read and written by the device set-up code
// survive a load and save of the preferences untouched; only the fields below
// are taken out of it, and DeviceProfile writes them back into it.
class UserDeviceDef
{
public:
    UserDeviceDef() = default;
    UserDeviceDef(const UserDeviceDef&) = default;
    UserDeviceDef& operator=(const UserDeviceDef&) = default;
    ~UserDeviceDef() = default;

    QJsonObject Settings;
    QString Name = QStringLiteral("unnamed");
    QString DisplayName;
    QString GUID;
    bool HomeOnStartup = false;
    QString LastDevLibraryPath;
    bool MirrorX = false;
    bool MirrorY = false;
    // The display name the profile had before an import renamed it (not stored).
    QString PreviousDisplayName;

    // Every member of the profile as it was read, including those not held above.
    QJsonObject Profile;
};
