#pragma once

#include "app/RestAppAuth.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class CutSetting;

// One row of a speed-indexed line-shift correction table.
struct ReverseInterval
{
    float Speed = 0.0f;
    float LineShift = 0.0f;
    float StartAdjust = 0.0f;

    bool operator==(const ReverseInterval&) const = default;
};

// A saved machine position.
struct UserCoord
{
    QString Name;
    float XPos = 0.0f;
    float YPos = 0.0f;
    float ZPos = 0.0f;
    bool IncludeZ = false;
    // The position is in workpiece rather than machine coordinates.
    bool WorkpieceCoord = false;

    bool operator==(const UserCoord&) const = default;
};

// A button of the macro panel: its text, the G-code it sends and an optional
// key sequence in text form.
struct DeviceMacro
{
    QString Label;
    QString Content;
    QString Shortcut;

    bool operator==(const DeviceMacro&) const = default;
};

// Whether a transport id reaches its machine over the network (UDP, TCP,
// relay, packet TCP, id 7, HTTP and web API).
bool IsNetworkConnectionType(int type);

// One configured machine. Lengths are millimetres, speeds millimetres per
// second. A plain value: copies share their containers and settings object
// copy-on-write, so editing a copy never reaches the original. Its JSON form
// is the device profile (DeviceProfile).
class UserDeviceDef
{
public:
    // Every per-device option that has no member of its own, under fixed keys.
    QJsonObject Settings;
    // Name of the protocol descriptor that drives the device.
    QString Name;
    // Transport id; every producer of a record sets it.
    int ConnectionType = 0;
    // Network address of a networked device.
    QString Info;
    // "vendor/model" of the library profile the device was made from.
    QString ProfilePath;
    QString ProfileVendor;
    QString ProfileModel;
    QString DisplayName = QStringLiteral("unnamed");
    // Ten letters and digits, unique in the device list; names the device's
    // backup folder.
    QString GUID;
    float Width = 0.0f;
    float Height = 0.0f;
    float Depth = 0.0f;
    bool MirrorX = false;
    bool MirrorY = false;
    bool HomeOnStartup = false;
    // Not stored: the controller reported homing as enabled.
    bool HomingEnabled = false;
    bool EnableProcessOffset = false;
    bool EnableLaser2Offset = false;
    float ProcessOffsetX = 0.0f;
    float ProcessOffsetY = 0.0f;
    float Laser2OffsetX = 0.0f;
    float Laser2OffsetY = 0.0f;
    // Not stored: set from the protocol when the device becomes current.
    bool ProtocolFlag = false;
    // Not stored: cleared when the device becomes current.
    bool ProtocolFlag2 = false;
    QString LastCamera;
    QString LastCameraName;
    QString LastDevLibraryPath;
    QString LastMachineExportPath;
    QString LastMachineExportFormat;
    QStringList OperationsLibraries;
    bool ReverseIntervalCompensation = false;
    QList<ReverseInterval> ReverseIntervals;
    QList<ReverseInterval> ReverseIntervals2;
    QList<UserCoord> UserCoords;
    QList<DeviceMacro> Macros;
    QVariantMap CustomErrorCodes;
    QVariantMap CustomAlarmCodes;
    QString Checklist;
    float MoveJogSpeed = 13.333333f;
    float MoveJogZSpeed = 4.1666f;
    float MoveJogDistance = 10.0f;
    float MoveJogZDistance = 10.0f;
    float ToolPower = 0.0f;
    bool MoveJogFromOrigin = true;
    bool JogContinuous = false;
    bool PositionTimerEnable = true;
    bool RestPendantEnabled = false;
    int RestPendantPort = 0;
    // One record per paired phone, each with a secret of its own, so that one
    // phone can be revoked without the others.
    QList<RestAppAuth> RestPendantAuths;
    bool RestAppApiEnabled = false;
    int RestAppApiPort = 0;
    QList<RestAppAuth> RestAppApiAuths;
    // Probe definitions in their JSON form, by probe name. The probe type
    // lives with the CNC records above this library; DeviceProbes there turns
    // these into definitions.
    QMap<QString, QJsonObject> ProbeList;
    // Not stored: the display name a profile asked for when an import had to
    // make it unique.
    QString PreviousDisplayName;
    // Bit 0: origin on the X-maximum side; bit 1: on the Y-maximum side.
    int XYOrigin = 3;
    int ZOrigin = 0;
    int XDir = 1;
    int YDir = 1;
    int ZDir = 1;

    // Profile members this version does not know, kept so that they travel
    // through a load and save unchanged.
    QJsonObject OtherKeys;
    // Not stored: the two default-operation lists of a device kind that keeps
    // layers of its own. The record owns the operations; copies of it share
    // them, which is safe because a list is only ever replaced whole.
    QList<std::shared_ptr<CutSetting>> DefaultOperations[2];

    // Every member, the runtime flags included.
    bool operator==(const UserDeviceDef&) const = default;

    bool IsNetworkConnection() const { return IsNetworkConnectionType(ConnectionType); }
    // What the machine panels start from when the device becomes current, by
    // the keys of the tool settings: the values the panels saved into the
    // settings object, and the record's own jog and tool members for those
    // not saved yet (a new device has saved none). A saved jog step that
    // moves nothing gives way to the record's too.
    QJsonObject ToolSettingsValues() const;
    // Splits ProfilePath at "/": the first part becomes the vendor, the second
    // (when there is one) the model.
    void UpdatePathParts();

    // Whether an axis's coordinates run positive from the device's origin,
    // from the origin corner and the axis direction.
    bool XRangePositive() const;
    bool YRangePositive() const;
    bool ZRangePositive() const;
    // Replaces the first (second false) or second list by copies of the
    // operations; the record owns the copies.
    void SetDefaultOperations(const QList<CutSetting*>& operations, bool second);
};

// Saved positions travel in queued signals and variants under the name "USER_COORD".
Q_DECLARE_METATYPE(UserCoord)
