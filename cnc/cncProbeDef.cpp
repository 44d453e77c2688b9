/*
 * Creates probe definitions, derives their identifiers, checks them and converts them to and from
 * JSON. Reading works on top of the current values: positions, names, type and speeds that are
 * missing keep what they had, while missing optional numbers become unset. Writing leaves unset
 * optional values out, which is how a later read recognises them. The private helpers hold these
 * rules for each kind of field.
 */
#include "cnc/cncProbeDef.h"

#include <QJsonObject>
#include <QJsonValue>

namespace {

// The u axis does not count, here or in allXyz.
bool anyXyz(const AxisPosition& p)
{
    return p.x.hasValue || p.y.hasValue || p.z.hasValue;
}

bool allXyz(const AxisPosition& p)
{
    return p.x.hasValue && p.y.hasValue && p.z.hasValue;
}

// Only the axes the object holds as numbers change, so a stored position
// is not filled up with zeros by a partial object.
void mergePosition(const QJsonObject& obj, const char* key, AxisPosition& into)
{
    // A missing key gives an undefined value, which is no object, so the position stays as it is.
    const QJsonValue v = obj.value(QLatin1String(key));
    if (!v.isObject()) return;
    const QJsonObject p = v.toObject();
    const std::pair<const char*, AxisPosition::Axis*> axes[]
        = { { "x", &into.x }, { "y", &into.y }, { "z", &into.z }, { "u", &into.u } };
    for (const auto& [name, axis] : axes) {
        const QJsonValue a = p.value(QLatin1String(name));
        // Numbers stored as text are skipped too. An axis can gain a value here but never lose
        // one.
        if (!a.isDouble()) continue;
        axis->value = float(a.toDouble());
        axis->hasValue = true;
    }
}

void writePosition(QJsonObject& obj, const char* key, const AxisPosition& p)
{
    // A position with only u set is left out; once one of x, y or z is set, the position is
    // written.
    if (anyXyz(p)) obj.insert(QLatin1String(key), p.ToJson());
}

void readOptional(const QJsonObject& obj, const char* key, OptionalFloat& out)
{
    const QJsonValue v = obj.value(QLatin1String(key));
    if (v.isDouble())
        out = OptionalFloat(float(v.toDouble()));
    else
        out.present = false;
}

void writeOptional(QJsonObject& obj, const char* key, const OptionalFloat& v)
{
    // A present 0 is written, which keeps it apart from an unset value.
    if (v.present) obj.insert(QLatin1String(key), double(v.value));
}

void readString(const QJsonObject& obj, const char* key, QString& out)
{
    const QJsonValue v = obj.value(QLatin1String(key));
    if (v.isString()) out = v.toString();
}

// Unlike readOptional, this keeps the current number when the key is missing, so a speed falls
// back to its default on a new definition.
void readNumber(const QJsonObject& obj, const char* key, float& out)
{
    const QJsonValue v = obj.value(QLatin1String(key));
    if (v.isDouble()) out = float(v.toDouble());
}

} // namespace

// MakeId reads m_name and m_type, which works here because both are declared before m_id and are
// therefore initialised first. The result is ":NONE".
cncProbeDef::cncProbeDef()
    : m_id(MakeId())
{
}

// Neighbouring parameters share types, and a plain float converts to OptionalFloat, so swapped
// arguments still compile. The values are stored without a call to IsValid.
cncProbeDef::cncProbeDef(int type, const AxisPosition& fixedPosition, const AxisPosition& probeOffset,
    OptionalFloat xSearch, OptionalFloat ySearch, OptionalFloat zSearch, OptionalFloat xyThreshold,
    OptionalFloat zThreshold, OptionalFloat probeDepth, float goToSpeed, float rapidProbeSpeed,
    float preciseProbeSpeed, OptionalFloat preciseProbeDistance, OptionalFloat backoffDistance,
    OptionalFloat tloZLiftOffset, const AxisPosition& axesSelection, const QString& name)
    : m_name(name)
    , m_type(type)
    , m_fixedPosition(fixedPosition)
    , m_probeOffset(probeOffset)
    , m_xyThreshold(xyThreshold)
    , m_zThreshold(zThreshold)
    , m_xSearch(xSearch)
    , m_ySearch(ySearch)
    , m_zSearch(zSearch)
    , m_probeDepth(probeDepth)
    , m_goToSpeed(goToSpeed)
    , m_rapidProbeSpeed(rapidProbeSpeed)
    , m_preciseProbeSpeed(preciseProbeSpeed)
    , m_preciseProbeDistance(preciseProbeDistance)
    , m_backoffDistance(backoffDistance)
    , m_tloZLiftOffset(tloZLiftOffset)
    , m_axesSelection(axesSelection)
{
    m_id = MakeId();
}

// Rebuilds the identifier from the current type as well, so a type changed earlier through SetType
// shows up in it from here on.
void cncProbeDef::SetName(const QString& name)
{
    m_name = name;
    m_id = MakeId();
}

// Replaces each of the three axes as a whole, unlike mergePosition: if y was 5 and the argument
// has no y, it becomes 0 and counts as set.
void cncProbeDef::SetAxesSelection(const AxisPosition& axes)
{
    m_axesSelection.x = { axes.x.hasValue ? axes.x.value : 0.0f, true };
    m_axesSelection.y = { axes.y.hasValue ? axes.y.value : 0.0f, true };
    m_axesSelection.z = { axes.z.hasValue ? axes.z.value : 0.0f, true };
}

// Joins name and type word, so "P1" with PT_3D gives "P1:3D". A type outside the enum gives an
// empty word and the text ends in the colon. Nothing is stored; the callers assign the result.
QString cncProbeDef::MakeId() const
{
    QString word;
    switch (m_type) {
    case PT_NONE:
        word = QStringLiteral("NONE");
        break;
    case PT_3D:
        word = QStringLiteral("3D");
        break;
    case PT_BLOCK:
        word = QStringLiteral("Block");
        break;
    case PT_TOOL:
        word = QStringLiteral("Tool");
        break;
    case PT_ZBLOCK:
        word = QStringLiteral("ZBlock");
        break;
    default:
        break;
    }
    return m_name + QLatin1Char(':') + word;
}

bool cncProbeDef::IsValid() const
{
    const bool allSearch = m_xSearch.present && m_ySearch.present && m_zSearch.present;
    const bool anySearch = m_xSearch.present || m_ySearch.present || m_zSearch.present;
    const bool bothThresholds = m_xyThreshold.present && m_zThreshold.present;
    switch (m_type) {
    case PT_3D:
        return !(anyXyz(m_fixedPosition) && !allXyz(m_probeOffset) && !allSearch && !bothThresholds
            && !m_tipDiameter.present);
    case PT_BLOCK:
        return !(anyXyz(m_fixedPosition) && !anyXyz(m_probeOffset) && !anySearch && bothThresholds
            && m_tipDiameter.present);
    case PT_TOOL:
        return !(!allXyz(m_fixedPosition) && (m_probeOffset.x.hasValue || m_probeOffset.y.hasValue)
            && !m_probeOffset.z.hasValue && m_xSearch.present && m_ySearch.present && !m_zSearch.present
            && bothThresholds && !m_tipDiameter.present);
    case PT_ZBLOCK:
        return true;
    // PT_NONE ends here, so a definition whose type was never set is not usable.
    default:
        return false;
    }
}

bool cncProbeDef::FromJson(const QJsonObject* obj)
{
    // Returns before any field is touched.
    if (!obj) return false;
    const QJsonObject& o = *obj;
    readString(o, "Name", m_name);
    // The identifier is taken as stored and not rebuilt from the name and type read beside it.
    readString(o, "id", m_id);
    const QJsonValue type = o.value(QLatin1String("ProbeType"));
    if (type.isDouble()) {
        const double t = type.toDouble();
        // The range is checked before the conversion, since converting a double that does not fit
        // an int is undefined. Fractions are cut off, so 2.7 becomes 2; -1 and 4 are refused and
        // leave the type unchanged.
        if (t > -1.0 && t < 4.0) m_type = int(t);
    }
    mergePosition(o, "FixedPosition", m_fixedPosition);
    mergePosition(o, "ProbeOffset", m_probeOffset);
    readOptional(o, "XYThreshold", m_xyThreshold);
    readOptional(o, "ZThreshold", m_zThreshold);
    readOptional(o, "XSearch", m_xSearch);
    readOptional(o, "YSearch", m_ySearch);
    readOptional(o, "ZSearch", m_zSearch);
    readOptional(o, "ProbeDepth", m_probeDepth);
    readNumber(o, "GoToSpeed", m_goToSpeed);
    readNumber(o, "RapidProbeSpeed", m_rapidProbeSpeed);
    readNumber(o, "PreciseProbeSpeed", m_preciseProbeSpeed);
    mergePosition(o, "AxesSelection", m_axesSelection);
    readOptional(o, "PreciseProbeDistance", m_preciseProbeDistance);
    readOptional(o, "BackoffDistance", m_backoffDistance);
    readOptional(o, "TLOZLiftOffset", m_tloZLiftOffset);
    // The fields read above stay changed even when the answer is false.
    return IsValid();
}

// Unset fields are skipped, not removed, so a key already in obj from earlier use stays there. The
// name, identifier, type and three speeds are written every time.
void cncProbeDef::ToJson(QJsonObject& obj) const
{
    obj.insert(QLatin1String("Name"), m_name);
    obj.insert(QLatin1String("id"), m_id);
    obj.insert(QLatin1String("ProbeType"), m_type);
    writePosition(obj, "FixedPosition", m_fixedPosition);
    writePosition(obj, "ProbeOffset", m_probeOffset);
    writeOptional(obj, "XYThreshold", m_xyThreshold);
    writeOptional(obj, "ZThreshold", m_zThreshold);
    writeOptional(obj, "XSearch", m_xSearch);
    writeOptional(obj, "YSearch", m_ySearch);
    writeOptional(obj, "ZSearch", m_zSearch);
    writeOptional(obj, "ProbeDepth", m_probeDepth);
    obj.insert(QLatin1String("GoToSpeed"), double(m_goToSpeed));
    obj.insert(QLatin1String("RapidProbeSpeed"), double(m_rapidProbeSpeed));
    obj.insert(QLatin1String("PreciseProbeSpeed"), double(m_preciseProbeSpeed));
    writePosition(obj, "AxesSelection", m_axesSelection);
    writeOptional(obj, "PreciseProbeDistance", m_preciseProbeDistance);
    writeOptional(obj, "BackoffDistance", m_backoffDistance);
    writeOptional(obj, "TLOZLiftOffset", m_tloZLiftOffset);
}
