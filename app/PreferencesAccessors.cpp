/*
 * Gives access to the settings that a device may override, and does the snapping, anchor,
 * recent-entry and font lookups of the record. When a device is current, a getter copies the
 * device's value into the record's member and returns the member, and a setter writes both. The
 * unit getters also store a derived value in the device when it has none. Getters therefore change
 * state, and code that reads a member directly sees whatever was last read or set.
 */
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"

#include <algorithm>
#include <cmath>

namespace {

// Overloaded by value type so that the templates below need one body for int, float and bool. The
// result tells whether the setting was read.
bool readSetting(const QJsonObject& s, const char* key, int& out)
{
    return ReadJsonInt(s, QLatin1StringView(key), out);
}
bool readSetting(const QJsonObject& s, const char* key, float& out)
{
    return ReadJsonFloat(s, QLatin1StringView(key), out);
}
bool readSetting(const QJsonObject& s, const char* key, bool& out)
{
    return ReadJsonBool(s, QLatin1StringView(key), out);
}
void writeSetting(QJsonObject& s, const char* key, int v)
{
    WriteJsonInt(s, QLatin1StringView(key), v);
}
void writeSetting(QJsonObject& s, const char* key, float v)
{
    WriteJsonFloat(s, QLatin1StringView(key), v);
}
void writeSetting(QJsonObject& s, const char* key, bool v)
{
    WriteJsonBool(s, QLatin1StringView(key), v);
}

// The device's value, when it has one of the right type, becomes the record's.
template<typename T> T deviceValue(const char* key, T& member)
{
    // With no current device, or one without a usable value, the member is returned as it stands.
    if (UserDeviceDef* device = theApp.currentDevice) {
        T value {};
        if (readSetting(device->Settings, key, value)) member = value;
    }
    return member;
}

template<typename T> void setDeviceValue(const char* key, T& member, T value)
{
    member = value;
    if (UserDeviceDef* device = theApp.currentDevice) writeSetting(device->Settings, key, value);
}

bool entryAt(const QStringList& list, int index, QString& out, bool nameOnly)
{
    // An index outside the list returns false and leaves out untouched.
    if (index < 0 || index >= list.size()) return false;
    out = list.at(index);
    if (nameOnly) {
        // Both separators count, and the later one wins: "jobs/a\part.x" gives "part.x". Without a
        // separator cut is -1, so mid(0) keeps the whole text.
        const qsizetype cut = std::max(out.lastIndexOf(QLatin1Char('/')), out.lastIndexOf(QLatin1Char('\\')));
        out = out.mid(cut + 1);
    }
    return true;
}

} // namespace

// The macro argument is both the member name and, through #name, the key in the device's Settings.
// Renaming a member therefore also changes the key under which devices hold the value.
#define QM_DEVICE_ACCESSORS(type, name)                                                                      \
    type Preferences::Get##name()                                                                            \
    {                                                                                                        \
        return deviceValue(#name, name);                                                                     \
    }                                                                                                        \
    void Preferences::Set##name(type value)                                                                  \
    {                                                                                                        \
        setDeviceValue(#name, name, value);                                                                  \
    }

QM_DEVICE_ACCESSORS(int, GridShade)
QM_DEVICE_ACCESSORS(float, GridSpacing)
QM_DEVICE_ACCESSORS(float, GridSnap)
QM_DEVICE_ACCESSORS(bool, GridSnapEnabled)
QM_DEVICE_ACCESSORS(float, ObjSnap)
QM_DEVICE_ACCESSORS(bool, ObjSnapEnabled)
QM_DEVICE_ACCESSORS(float, ClickSelTolerance)
QM_DEVICE_ACCESSORS(int, CutOrigin)
QM_DEVICE_ACCESSORS(int, AlignH)
QM_DEVICE_ACCESSORS(int, AlignV)
#undef QM_DEVICE_ACCESSORS

int Preferences::designUnitsFromDevice()
{
    UserDeviceDef* device = theApp.currentDevice;
    int value = 0;
    // A device without a numeric "Units" inherits the record's default and has it written into its
    // Settings, so later changes to units no longer affect that device.
    if (device && ReadJsonInt(device->Settings, QLatin1StringView("Units"), value)) {
        designUnits = value;
    } else {
        designUnits = units;
        if (device) device->Settings.insert(QLatin1String("Units"), designUnits);
    }
    // Zero is not accepted as a design unit: it becomes 1, in the device as well. With units 0 and
    // no device value, the result is 1.
    if (designUnits == 0) {
        designUnits = 1;
        if (device) device->Settings.insert(QLatin1String("Units"), 1);
    }
    return designUnits;
}

int Preferences::GetUnits()
{
    return designUnitsFromDevice();
}

void Preferences::SetUnits(int value)
{
    designUnits = value;
    if (UserDeviceDef* device = theApp.currentDevice) device->Settings.insert(QLatin1String("Units"), value);
}

int Preferences::GetControlUnits()
{
    int value = 0;
    if (UserDeviceDef* device = theApp.currentDevice) {
        if (ReadJsonInt(device->Settings, QLatin1StringView("ControlUnits"), value)) {
            controlUnits = value;
            return controlUnits;
        }
    }
    // Without a device value the result is built from two choices: 2 when the default unit is
    // neither 0 nor 1, plus 1 when the design unit is not 0, 2 or 4. Default 2 with design 1 gives
    // 3; default 0 with design 1 gives 1.
    const int defaultType = units;
    const int designType = designUnitsFromDevice();
    int result = (defaultType != 0 && defaultType != 1) ? 2 : 0;
    if (designType != 0 && designType != 2 && designType != 4) result += 1;
    controlUnits = result;
    if (UserDeviceDef* device = theApp.currentDevice) {
        device->Settings.insert(QLatin1String("ControlUnits"), result);
        // With a device, 0 is replaced by 1 in both places: default 0 with design 2 gives 0 and
        // ends as 1. Without a device, 0 is returned.
        if (result == 0) {
            controlUnits = 1;
            device->Settings.insert(QLatin1String("ControlUnits"), 1);
        }
    }
    return controlUnits;
}

void Preferences::SetControlUnits(int value)
{
    controlUnits = value;
    if (UserDeviceDef* device = theApp.currentDevice) {
        // The value is also remembered under one of two further keys: 3 goes to the Imperial one,
        // 1 to the Metric one, and the other key keeps its earlier value.
        device->Settings.insert(QLatin1String("ControlUnits"), value);
        device->Settings.insert(
            QLatin1String(value > 1 ? "LastControlUnits_Imperial" : "LastControlUnits_Metric"), value);
    }
}

QPointF Preferences::MirrorPoint(QPointF p) const
{
    // Coordinates pass through float, so the result has single precision even on an axis that is
    // not mirrored.
    const float x = float(p.x());
    const float y = float(p.y());
    return QPointF(mirrorX ? -x : x, mirrorY ? -y : y);
}

void Preferences::MirrorAnchors(int& h, int& v) const
{
    // Swaps the outer positions 0 and 2; the middle 1 and other values stay.
    auto flip = [](int& a) {
        if (a == 0)
            a = 2;
        else if (a == 2)
            a = 0;
    };
    if (mirrorX) flip(h);
    if (mirrorY) flip(v);
}

QPointF Preferences::GetAnchorPoint(const QRectF& r)
{
    // Works from the centre outwards: for x 10, y 20, width 40 and height 30 the centre is (30,
    // 35). Alignment 0 on both axes adds (-20, 15), giving (10, 50); with mirrorX set it is (50,
    // 50).
    const float w = float(r.width());
    const float h = float(r.height());
    const float cx = float(r.x()) + w / 2.0f;
    const float cy = float(r.y()) + h / 2.0f;
    float dx = 0.0f;
    float dy = 0.0f;
    switch (GetAlignH()) {
    case 0:
        dx = -w / 2.0f;
        break;
    case 2:
        dx = w / 2.0f;
        break;
    default:
        break;
    }
    // The vertical sign is opposite to the horizontal one: 0 picks the edge with the larger y, 2
    // the one with the smaller.
    switch (GetAlignV()) {
    case 0:
        dy = h / 2.0f;
        break;
    case 2:
        dy = -h / 2.0f;
        break;
    default:
        break;
    }
    if (mirrorX) dx = -dx;
    if (mirrorY) dy = -dy;
    return QPointF(cx + dx, cy + dy);
}

void Preferences::SnapToGrid(QPointF& p)
{
    // Called for its side effect: it refreshes the GridSnap member from the device before the
    // test. The zero test must stay ahead of the division below.
    if (theApp.currentDevice) GetGridSnap();
    if (GridSnap == 0.0f) return;
    if (theApp.currentDevice) GetGridSnapEnabled();
    if (!GridSnapEnabled) return;
    const float s = GetGridSnap();
    // Rounds to the nearest multiple, halves away from zero: with a step of 5, 12 becomes 10, 12.5
    // becomes 15 and -12.5 becomes -15.
    p = QPointF(std::round(float(p.x()) / s) * s, std::round(float(p.y()) / s) * s);
}

bool Preferences::GetRecentFile(int index, QString& out) const
{
    return entryAt(RecentFiles, index, out, false);
}
bool Preferences::GetRecentTemplate(int index, QString& out) const
{
    return entryAt(RecentTemplates, index, out, false);
}
bool Preferences::GetRecentFileName(int index, QString& out) const
{
    return entryAt(RecentFiles, index, out, true);
}
bool Preferences::GetRecentTemplateName(int index, QString& out) const
{
    return entryAt(RecentTemplates, index, out, true);
}

void Preferences::SetFontFavorites(const QList<PreferenceFont>& fonts)
{
    FontFavorites = fonts;
    std::stable_sort(FontFavorites.begin(), FontFavorites.end(), PreferenceFont::lessThan);
}

void Preferences::SetFontRecents(const QList<PreferenceFont>& fonts)
{
    FontRecents = fonts;
    std::stable_sort(FontRecents.begin(), FontRecents.end(), PreferenceFont::lessThan);
}

void Preferences::SetFontsHidden(const QList<PreferenceFont>& fonts)
{
    FontsHidden = fonts;
    // IsFontHidden does a binary search on this list, so the order must hold whenever the list
    // changes.
    std::stable_sort(FontsHidden.begin(), FontsHidden.end(), PreferenceFont::lessThan);
}

bool Preferences::IsFontHidden(const PreferenceFont& font) const
{
    constexpr int shx = 0x002;
    const auto first = std::lower_bound(FontsHidden.cbegin(), FontsHidden.cend(), font.name,
        [](const PreferenceFont& entry, const QString& name) {
            return QString::compare(entry.name, name, Qt::CaseInsensitive) < 0;
        });
    // Names that differ only in case share one run of the list; every entry
    // of the run is looked at, so that "arial" does not hide "Arial".
    for (auto it = first; it != FontsHidden.cend(); ++it) {
        if (QString::compare(it->name, font.name, Qt::CaseInsensitive) != 0) break;
        // Only the shx bit of the flags is compared: flags 3 and 2 match, 1 and 2 do not.
        if (it->name == font.name && (it->flags & shx) == (font.flags & shx)) return true;
    }
    return false;
}
