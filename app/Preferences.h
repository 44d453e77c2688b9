#pragma once

#include "app/PreferenceFont.h"
#include "app/PreferenceKeys.h"
#include "app/RestAppAuth.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class UserDeviceDef;

// Reads a numeric member truncated toward zero; false when missing, null or not a number.
bool JsonGetInt(const QJsonObject& object, const QString& key, int& out);

// Normalises path and appends it to list unless it is empty or already listed.
bool AddRecentPath(QStringList& list, const QString& path);

// A recent-files list rule: the path with "/" separators goes first, any
// entry naming the same file in other letter case or separators is dropped,
// and the list is cut to keep entries.
void PutRecentEntry(QStringList& list, const QString& path, int keep);
// Drops the entries whose file no longer exists; true when any was dropped.
bool DropMissingRecentEntries(QStringList& list);

// Replaces retired controller type names by their current names.
void NormalizeDeviceTypeName(QString& name);

// Whether a device identifier is letters and digits only (and not empty).
bool IsPlainDeviceId(const QString& id);

// Pairings made by the REST server: one for the current device's own API, one
// for the application API. Each is dated now and has the preferences saved.
void AddDeviceAppAuthorization(
    const QString& appName, const QString& secret, const QSet<QString>& capabilities);
void AddAppAuthorization(const QString& appName, const QString& secret, const QSet<QString>& capabilities);

// The user's preferences: one record for the program, kept as one JSON object
// in "prefs.ini". The members are generated from QM_PREFERENCE_ROWS.
class Preferences
{
public:
    using DevicePtrList = QList<UserDeviceDef*>;
    using AxisDistanceMap = QMap<QString, double>;

    static constexpr int MaxRecentFiles = 24;
    static constexpr int LoadAttempts = 10;
    static constexpr int LoadRetryMs = 500;

    enum LoadResult
    {
        Loaded = 0,
        NoFile = 1,
        Error = 2
    };

    Preferences();
    Preferences(const Preferences& other);
    ~Preferences();
    Preferences& operator=(const Preferences& other);

#define QM_PREF_MEMBER(type, member, key, value) type member = value;
    QM_PREFERENCE_ROWS(
        QM_PREF_MEMBER, QM_PREF_MEMBER, QM_PREF_MEMBER, QM_PREF_MEMBER, QM_PREF_MEMBER, QM_PREF_MEMBER)
#undef QM_PREF_MEMBER

    // Theme list of the settings window (not stored).
    QStringList themeNames;
    QMap<QString, QString> themePaths;
    bool themeChanged = false;

    // The JSON keys of the file, in declaration order.
    static const QStringList& StoredKeys();

    int Load(const QString& path);
    bool Save(const QString& path);
    bool FromJson(const QJsonObject& json);
    QJsonObject ToJson() const;
    void LoadTelemetryId(const QString& folder);
    void SaveTelemetryId(const QString& folder) const;

    // Device list.
    void ClearDevices();
    DevicePtrList DevicesFromJson(const QJsonValue& value) const;
    QString NewUniqueId() const;
    UserDeviceDef* ImportDevices(const QJsonObject& profileFile);
    UserDeviceDef* LoadDeviceProfile(const QString& path);
    static QJsonArray DevicesToJson(const DevicePtrList& devices);
    // Deletes, from the last entry to the first, every null device and every
    // device whose protocol name isRegistered refuses (the protocol registry
    // sits above this library). A removed default falls back to index 0; the
    // default index follows its device when an earlier entry goes.
    void RemoveUnsupportedDevices(const std::function<bool(const QString& protocolName)>& isRegistered);

    // Values that the current device may override.
    int GetGridShade();
    float GetGridSpacing();
    float GetGridSnap();
    bool GetGridSnapEnabled();
    float GetObjSnap();
    bool GetObjSnapEnabled();
    float GetClickSelTolerance();
    int GetCutOrigin();
    int GetAlignH();
    int GetAlignV();
    void SetGridShade(int value);
    void SetGridSpacing(float value);
    void SetGridSnap(float value);
    void SetGridSnapEnabled(bool value);
    void SetObjSnap(float value);
    void SetObjSnapEnabled(bool value);
    void SetClickSelTolerance(float value);
    void SetCutOrigin(int value);
    void SetAlignH(int value);
    void SetAlignV(int value);
    int GetUnits();
    void SetUnits(int value);
    void SetDefaultUnits(int value)
    {
        units = value;
    }
    int GetControlUnits();
    void SetControlUnits(int value);

    QPointF MirrorPoint(QPointF p) const;
    void MirrorAnchors(int& h, int& v) const;
    QPointF GetAnchorPoint(const QRectF& r);
    void SnapToGrid(QPointF& p);

    // Newest first, at most MaxRecentFiles; a project also goes to the
    // desktop's list of recent documents.
    void AddRecentFile(const QString& path);
    void AddRecentTemplate(const QString& path);
    bool GetRecentFile(int index, QString& out) const;
    bool GetRecentTemplate(int index, QString& out) const;
    bool GetRecentFileName(int index, QString& out) const;
    bool GetRecentTemplateName(int index, QString& out) const;
    void SetFontFavorites(const QList<PreferenceFont>& fonts);
    void SetFontRecents(const QList<PreferenceFont>& fonts);
    void SetFontsHidden(const QList<PreferenceFont>& fonts);
    // Whether the hidden list (kept in font order) holds an entry of exactly
    // this name of the same kind (SHX or system).
    bool IsFontHidden(const PreferenceFont& font) const;

    // Themes.
    QStringList RefreshThemeList();
    void SetTheme(const QString& name);
    QString GetThemeName();

private:
    void readLists(const QJsonObject& json);
    void readDeviceList(const QJsonObject& json);
    void writeLists(QJsonObject& json) const;
    int designUnitsFromDevice();
};
