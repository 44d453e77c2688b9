/*
 * Models one cutting tool and what is derived from it: identity hash, guid, display text, JSON and
 * XML forms, and the cutting profile. The readers fill the fields, adjust V-bits, mark the profile
 * stale and refresh the hash, which has to cover the final values. RadiusAtHeight is the base of
 * the geometry: ScallopHeight searches it and BuildDepthTable samples it for DepthForRadius.
 * toolMap uses the inverse formulas, height for a given radius, so a change of shape has to be
 * made in both places. The fields are public, so code that edits them directly must call
 * UpdateHash and set profileStale itself.
 */
#include "cnc/cncToolDef.h"

#include "cnc/ToolMap.h"
#include "cnc/ToolRegistry.h"
#include "core/JsonMembers.h"
#include "project/XmlValues.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QUuid>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

float (*cncToolDef::projectMaxDepth)() = nullptr;

// Tools travel inside QVariants under this name.
static const int toolMetaTypeId = qRegisterMetaType<cncToolDef>("cncToolDef");

namespace {

// The translation macro expands to a brace pair of text and translator comment, so the members
// must stay in this order.
struct KindText
{
    const char* name;
    const char* comment;
};

// Indexed by the tool's type, so the entries must follow the ToolKind values: index 2 is "V-Bit".
// The names are also what JSON and XML store, so changing one makes KindFromName read tools saved
// under the former text as end mills.
const KindText kindTexts[ToolKindCount] = {
    QT_TRANSLATE_NOOP3("cncToolDef", "End Mill", "type of cnc tool - a flat nosed end mill"),
    QT_TRANSLATE_NOOP3("cncToolDef", "Ball Mill", "type of cnc tool - a round nosed end mill"),
    QT_TRANSLATE_NOOP3("cncToolDef", "V-Bit", "type of cnc tool - a V-shaped cutting bit"),
    QT_TRANSLATE_NOOP3(
        "cncToolDef", "Tapered Ball Mill", "type of cnc tool - a rounded V-shaped cutting bit"),
    QT_TRANSLATE_NOOP3("cncToolDef", "Tapered End Mill", "type of cnc tool - a blunted V-shaped cutting bit"),
    QT_TRANSLATE_NOOP3("cncToolDef", "Drill", "type of cnc tool - a drill bit"),
    QT_TRANSLATE_NOOP3(
        "cncToolDef", "Round-over", "type of cnc tool - used for rounding corners on material edges"),
    QT_TRANSLATE_NOOP3("cncToolDef", "Scribe", "type of cnc tool - a sharp point to mark the surface"),
};

constexpr float DegToRad = 0.01745328f;

// Five fixed decimals: 3.175 gives "3.17500", and differences too small to show there do not
// change the hash.
QByteArray HashText(float v)
{
    return QByteArray::number(double(v), 'f', 5);
}

// Writes the lowest byte first, so the hash does not depend on the machine's byte order: 2 becomes
// 02 00 00 00.
void AppendLE(QCryptographicHash& h, qint32 v)
{
    const quint32 u = quint32(v);
    const char bytes[4]
        = { char(u & 0xff), char((u >> 8) & 0xff), char((u >> 16) & 0xff), char((u >> 24) & 0xff) };
    h.addData(QByteArrayView(bytes, 4));
}

// At ordinary tool sizes this is more precision than a float holds, so the text reads back as the
// same value: 3.175f is written as 3.1749999523162842.
QString XmlFloat(float v)
{
    return QString::number(double(v), 'f', 16);
}

} // namespace

// A new tool has a hash of its default values but no guid; that stays empty until EnsureGuid runs
// on it.
cncToolDef::cncToolDef()
{
    Q_UNUSED(toolMetaTypeId);
    UpdateHash();
}

cncToolDef::cncToolDef(const cncToolDef& other)
{
    *this = other;
}

// Copies field by field because the unique_ptr holding the map cannot be copied. A field added to
// the class must be added here too, or it is lost in copies. The copy keeps the source's guid; if
// the source has none, the copy draws a new one and the source stays without.
cncToolDef& cncToolDef::operator=(const cncToolDef& other)
{
    if (this != &other) {
        hash = other.hash;
        name = other.name;
        vendor = other.vendor;
        toolSpecURL = other.toolSpecURL;
        notes = other.notes;
        category = other.category;
        projectTool = other.projectTool;
        index = other.index;
        type = other.type;
        metricTool = other.metricTool;
        diameter = other.diameter;
        feedRate = other.feedRate;
        plungeRate = other.plungeRate;
        rampRate = other.rampRate;
        rampAngle = other.rampAngle;
        spindleSpeed = other.spindleSpeed;
        length = other.length;
        fluteCount = other.fluteCount;
        includedAngle = other.includedAngle;
        radius = other.radius;
        tipLength = other.tipLength;
        tipDiameter = other.tipDiameter;
        passDepth = other.passDepth;
        stepOver = other.stepOver;
        guid = other.guid;
        depthTable = other.depthTable;
    }
    // The cached map stays ours; it is rebuilt on next use.
    profileStale = true;
    // Recomputed rather than trusted, since the source's hash is out of date if its fields were
    // edited directly.
    UpdateHash();
    EnsureGuid();
    return *this;
}

// Defined here because destroying the unique_ptr needs the complete ToolMap, which the header only
// declares.
cncToolDef::~cncToolDef() = default;

QString cncToolDef::KindName() const
{
    return KindNameOf(type);
}

// Gives the untranslated name used for storage and hashing, or an empty string for a kind outside
// the table.
QString cncToolDef::KindNameOf(int kind)
{
    if (kind < 0 || kind >= ToolKindCount) return QString();
    return QString::fromLatin1(kindTexts[kind].name);
}

// The result follows the installed translation, so it must not be stored or passed to
// KindFromName.
QString cncToolDef::KindDisplayName(int kind)
{
    if (kind < 0 || kind >= ToolKindCount) return QString();
    return QCoreApplication::translate("cncToolDef", kindTexts[kind].name, kindTexts[kind].comment);
}

// Exact, case-sensitive match on the untranslated names. Unknown or empty text becomes an end
// mill, so the result is a valid kind either way.
int cncToolDef::KindFromName(const QString& name)
{
    for (int k = 0; k < ToolKindCount; ++k)
        if (name == QLatin1StringView(kindTexts[k].name)) return k;
    return ToolKind_EndMill;
}

static QString LengthTextOf(float mm, bool metric)
{
    if (metric) return QString::asprintf("%1.4g mm", double(mm));
    const float v = mm / 25.4f;
    // Inch tools are kept in millimetres, and libraries hold those rounded
    // to a few decimals (1/32 in as 0.7937 mm): a fraction within 0.6 um
    // (2.5e-5 in) of the value is the tool's own size.
    constexpr double Tolerance = 2.5e-5;
    const double rounded = std::round(double(v));
    if (std::fabs(rounded - double(v)) < Tolerance) return QString::asprintf("%d in", int(rounded));
    // Denominators double, so the first match is in lowest terms: 6.35 mm stops at 1/4 before 2/8
    // is tried.
    for (int n = 2; n <= 64; n *= 2) {
        for (int i = 1; i < n; ++i) {
            if (std::fabs(double(v) - double(i) / n) < Tolerance) return QString::asprintf("%d/%d in", i, n);
        }
    }
    return QString::asprintf("%1.5g in", double(v));
}

QString cncToolDef::DiameterText(bool forceMetric) const
{
    return LengthTextOf(diameter, metricTool || forceMetric);
}

QString cncToolDef::LengthText() const
{
    return LengthTextOf(length, metricTool);
}

// A stored name wins. Otherwise the text is built from kind and diameter, with the angle added for
// V-bits and scribes, as in "V-Bit 1/4 in 60.0°".
QString cncToolDef::DisplayName() const
{
    if (!name.isEmpty()) return name;
    QString text = QStringLiteral("%1 %2").arg(KindDisplayName(type), DiameterText(false));
    if (type == ToolKind_VBit || type == ToolKind_Scribe)
        text += QStringLiteral(" %1\u00b0").arg(double(includedAngle), 0, 'f', 1);
    return text;
}

// Category, guid and projectTool are left out, so a tool keeps its identity when it changes group,
// gets a new guid or is taken into a project. Adding a field or changing the order gives existing
// tools different hashes.
void cncToolDef::UpdateHash()
{
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(KindName().toUtf8());
    h.addData(name.toUtf8());
    h.addData(vendor.toUtf8());
    h.addData(toolSpecURL.toUtf8());
    h.addData(notes.toUtf8());
    const char metric = metricTool ? 1 : 0;
    h.addData(QByteArrayView(&metric, 1));
    h.addData(HashText(diameter));
    h.addData(HashText(length));
    AppendLE(h, fluteCount);
    AppendLE(h, index);
    for (float v :
        { feedRate, plungeRate, rampRate, rampAngle, spindleSpeed, includedAngle, radius, tipLength })
        h.addData(HashText(v));
    // Only this kind's profile uses the tip diameter, so a leftover value in another kind does not
    // make it a different tool.
    if (type == ToolKind_TaperedEndMill) h.addData(HashText(tipDiameter));
    h.addData(HashText(passDepth));
    h.addData(HashText(stepOver));
    hash = h.result().toHex();
}

// An existing guid is left alone; callers that want a new one clear the field first. A candidate
// the registry already knows is dropped and another is drawn.
QString cncToolDef::EnsureGuid()
{
    const ToolRegistry& registry = ToolRegistry::Instance();
    while (guid.isEmpty()) {
        const QString candidate = QUuid::createUuid().toString(QUuid::WithBraces);
        if (!registry.KnowsGuid(candidate)) guid = candidate;
    }
    return guid;
}

// The guid is not written: the library uses it as the key of this object and restores it after
// FromJson. The hash is left out too, as it is recomputed on reading.
void cncToolDef::ToJson(QJsonObject& obj) const
{
    obj.insert(QStringLiteral("Type"), KindName());
    obj.insert(QStringLiteral("Name"), name);
    obj.insert(QStringLiteral("Vendor"), vendor);
    obj.insert(QStringLiteral("Diameter"), double(diameter));
    obj.insert(QStringLiteral("Length"), double(length));
    obj.insert(QStringLiteral("FluteCount"), fluteCount);
    obj.insert(QStringLiteral("Index"), index);
    obj.insert(QStringLiteral("Radius"), double(radius));
    obj.insert(QStringLiteral("TipLength"), double(tipLength));
    obj.insert(QStringLiteral("TipDiameter"), double(tipDiameter));
    obj.insert(QStringLiteral("FeedRate"), double(feedRate));
    obj.insert(QStringLiteral("PlungeRate"), double(plungeRate));
    obj.insert(QStringLiteral("RampRate"), double(rampRate));
    obj.insert(QStringLiteral("RampAngle"), double(rampAngle));
    obj.insert(QStringLiteral("SpindleSpeed"), double(spindleSpeed));
    obj.insert(QStringLiteral("IncludedAngle"), double(includedAngle));
    obj.insert(QStringLiteral("PassDepth"), double(passDepth));
    obj.insert(QStringLiteral("StepOver"), double(stepOver));
    obj.insert(QStringLiteral("MetricTool"), metricTool);
    obj.insert(QStringLiteral("Category"), category);
    obj.insert(QStringLiteral("ToolSpecURL"), toolSpecURL);
    obj.insert(QStringLiteral("Notes"), notes);
}

// A V-Bit with a rounded tip is a tapered ball mill; otherwise its length is
// the height of its cone.
static void NormaliseVBit(cncToolDef& t, bool convertRounded, bool fixLength)
{
    // May change type or length, so callers have to refresh the hash and the profile afterwards.
    if (t.type != ToolKind_VBit) return;
    if (convertRounded && t.radius > 0.0f) {
        t.type = ToolKind_TaperedBallMill;
        return;
    }
    // Angles of 0 and 180 degrees form no cone, so such a tool keeps its length. For 6 mm and 90
    // degrees, h is 3 / tan 45 = 3 mm.
    if (fixLength && t.radius <= 0.0f && t.includedAngle > 0.0f && t.includedAngle < 180.0f) {
        const float h = (t.diameter / 2.0f) / std::tan(t.includedAngle * DegToRad / 2.0f);
        // A length already within 0.01 mm is kept, so rounding in a saved file does not change the
        // tool's hash.
        if (std::fabs(t.length - h) > 0.01f) t.length = h;
    }
}

void cncToolDef::FromJson(const QJsonObject& obj)
{
    QString kind;
    type = ReadJsonString(obj, QLatin1StringView("Type"), kind) ? KindFromName(kind) : int(ToolKind_EndMill);
    ReadJsonString(obj, QLatin1StringView("Name"), name);
    ReadJsonString(obj, QLatin1StringView("Vendor"), vendor);
    ReadJsonString(obj, QLatin1StringView("Category"), category);
    ReadJsonString(obj, QLatin1StringView("ToolSpecURL"), toolSpecURL);
    ReadJsonString(obj, QLatin1StringView("Notes"), notes);
    ReadJsonFloat(obj, QLatin1StringView("Diameter"), diameter);
    ReadJsonFloat(obj, QLatin1StringView("Length"), length);
    ReadJsonFloat(obj, QLatin1StringView("Radius"), radius);
    ReadJsonFloat(obj, QLatin1StringView("TipLength"), tipLength);
    ReadJsonFloat(obj, QLatin1StringView("TipDiameter"), tipDiameter);
    ReadJsonFloat(obj, QLatin1StringView("FeedRate"), feedRate);
    ReadJsonFloat(obj, QLatin1StringView("PlungeRate"), plungeRate);
    ReadJsonFloat(obj, QLatin1StringView("RampRate"), rampRate);
    ReadJsonFloat(obj, QLatin1StringView("RampAngle"), rampAngle);
    ReadJsonFloat(obj, QLatin1StringView("SpindleSpeed"), spindleSpeed);
    ReadJsonFloat(obj, QLatin1StringView("IncludedAngle"), includedAngle);
    ReadJsonFloat(obj, QLatin1StringView("PassDepth"), passDepth);
    ReadJsonFloat(obj, QLatin1StringView("StepOver"), stepOver);
    ReadJsonInt(obj, QLatin1StringView("FluteCount"), fluteCount);
    ReadJsonInt(obj, QLatin1StringView("Index"), index);
    // Both keys feed one flag; MetricTool is read second so that it wins when an object carries
    // both.
    ReadJsonBool(obj, QLatin1StringView("DisplayUnits"), metricTool);
    ReadJsonBool(obj, QLatin1StringView("MetricTool"), metricTool);
    // Must come before UpdateHash, since type and length are both hashed.
    NormaliseVBit(*this, true, true);
    profileStale = true;
    UpdateHash();
}

// Unlike the JSON form, this one carries the guid itself. Child names must match those ReadXml
// looks for, including the lower-case toolspecurl.
void cncToolDef::WriteXml(QXmlStreamWriter& w) const
{
    w.writeStartElement(QStringLiteral("ToolDef"));
    WriteXmlValue(w, QStringLiteral("name"), name);
    WriteXmlValue(w, QStringLiteral("type"), KindName());
    WriteXmlValue(w, QStringLiteral("vendor"), vendor);
    WriteXmlValue(w, QStringLiteral("index"), QString::number(index));
    WriteXmlValue(w, QStringLiteral("diameter"), XmlFloat(diameter));
    WriteXmlValue(w, QStringLiteral("length"), XmlFloat(length));
    WriteXmlValue(w, QStringLiteral("fluteCount"), QString::number(fluteCount));
    WriteXmlValue(w, QStringLiteral("feedRate"), XmlFloat(feedRate));
    WriteXmlValue(w, QStringLiteral("plungeRate"), XmlFloat(plungeRate));
    WriteXmlValue(w, QStringLiteral("rampRate"), XmlFloat(rampRate));
    WriteXmlValue(w, QStringLiteral("rampAngle"), XmlFloat(rampAngle));
    WriteXmlValue(w, QStringLiteral("spindleSpeed"), XmlFloat(spindleSpeed));
    WriteXmlValue(w, QStringLiteral("includedAngle"), XmlFloat(includedAngle));
    WriteXmlValue(w, QStringLiteral("radius"), XmlFloat(radius));
    WriteXmlValue(w, QStringLiteral("tipLength"), XmlFloat(tipLength));
    WriteXmlValue(w, QStringLiteral("tipDiameter"), XmlFloat(tipDiameter));
    WriteXmlValue(w, QStringLiteral("passDepth"), XmlFloat(passDepth));
    WriteXmlValue(w, QStringLiteral("stepOver"), XmlFloat(stepOver));
    WriteXmlValue(w, QStringLiteral("metricTool"), metricTool ? QStringLiteral("1") : QStringLiteral("0"));
    WriteXmlValue(w, QStringLiteral("category"), category);
    WriteXmlValue(w, QStringLiteral("toolspecurl"), toolSpecURL);
    WriteXmlValue(w, QStringLiteral("notes"), notes);
    WriteXmlValue(w, QStringLiteral("guid"), guid);
    w.writeEndElement();
}

// Expects the reader on the tool's start element and runs to its end element. Children may come in
// any order, and unknown ones are skipped.
void cncToolDef::ReadXml(QXmlStreamReader& reader)
{
    struct TextField
    {
        const char* name;
        QString cncToolDef::*member;
    };
    struct FloatField
    {
        const char* name;
        float cncToolDef::*member;
    };
    // Pointers to members let one loop serve many fields; a new text field needs a row here and a
    // line in WriteXml.
    static const TextField texts[] = {
        { "name", &cncToolDef::name },
        { "vendor", &cncToolDef::vendor },
        { "category", &cncToolDef::category },
        { "guid", &cncToolDef::guid },
        { "toolspecurl", &cncToolDef::toolSpecURL },
        { "notes", &cncToolDef::notes },
    };
    static const FloatField floats[] = {
        { "diameter", &cncToolDef::diameter },
        { "length", &cncToolDef::length },
        { "feedRate", &cncToolDef::feedRate },
        { "plungeRate", &cncToolDef::plungeRate },
        { "rampRate", &cncToolDef::rampRate },
        { "rampAngle", &cncToolDef::rampAngle },
        { "spindleSpeed", &cncToolDef::spindleSpeed },
        { "includedAngle", &cncToolDef::includedAngle },
        { "radius", &cncToolDef::radius },
        { "tipLength", &cncToolDef::tipLength },
        { "tipDiameter", &cncToolDef::tipDiameter },
        { "passDepth", &cncToolDef::passDepth },
        { "stepOver", &cncToolDef::stepOver },
    };

    while (reader.readNextStartElement()) {
        const QStringView child = reader.name();
        bool consumed = false;
        bool handled = false;
        for (const TextField& f : texts) {
            if (child == QLatin1StringView(f.name)) {
                // The text form consumes the element; the attribute form does not.
                ReadXmlValueString(reader, this->*f.member);
                handled = true;
                break;
            }
        }
        if (!handled) {
            for (const FloatField& f : floats) {
                if (child == QLatin1StringView(f.name)) {
                    ReadXmlValueFloat(reader, this->*f.member);
                    handled = true;
                    break;
                }
            }
        }
        if (!handled) {
            if (child == u"index") {
                ReadXmlValueInt(reader, index);
            } else if (child == u"fluteCount") {
                ReadXmlValueInt(reader, fluteCount);
            } else if (child == u"displayUnits" || child == u"metricTool") {
                // Either name sets the flag, so if both occur the later element in the document
                // wins.
                ReadXmlValueBool(reader, metricTool);
            } else if (child == u"type") {
                QString kind;
                ReadXmlValueString(reader, kind);
                type = KindFromName(kind);
            }
        }
        // A reader still on the start element has met an attribute value or an unknown child. It
        // must be moved to that child's end, or the next readNextStartElement would stop at the
        // end tag and finish the loop early.
        consumed = reader.isEndElement();
        if (!consumed) reader.skipCurrentElement();
    }
    // Conversion runs first, so a V-bit that remains for the second call has no tip radius and
    // only its length is adjusted.
    NormaliseVBit(*this, true, false);
    EnsureGuid();
    NormaliseVBit(*this, false, true);
    profileStale = true;
    UpdateHash();
    projectTool = true;
    // Comes last so that the registry is given the final guid, hash and projectTool flag.
    ToolRegistry::Instance().RecordProjectTool(*this);
}

// includedAngle is the full angle between the flanks, so the tangents take half of it. The
// formulas expect z to be 0 or more.
float cncToolDef::RadiusAtHeight(float z) const
{
    const float R = diameter / 2.0f;
    const float L = length;
    const float th = includedAngle * DegToRad;
    const float rc = radius;
    switch (type) {
    case ToolKind_EndMill:
        // The rounded corner starts at R - rc and reaches R at z = rc. A 6 mm mill with a 1 mm
        // corner has radius 2 at z = 0 and 3 at z = 1.
        if (rc > 0.0f && z < rc) return R - rc + std::sqrt(rc * rc - (rc - z) * (rc - z));
        return R;
    case ToolKind_BallMill:
        // Circle of radius R resting on the tip: for R = 3, z = 1 gives sqrt(9 - 4) = 2.24.
        if (z < R) return std::sqrt(R * R - (R - z) * (R - z));
        return R;
    case ToolKind_VBit:
        if (z < L) return z * std::tan(th / 2.0f);
        return R;
    case ToolKind_TaperedBallMill:
    case ToolKind_Scribe:
        if (z >= L) return R;
        return RadiusAtHeightUnbounded(z);
    case ToolKind_TaperedEndMill:
        if (z < L) return RadiusAtHeightUnbounded(z);
        return R;
    case ToolKind_Drill: {
        // The point ends where the cone reaches the full radius; above that
        // the drill cuts its own radius, never more.
        const float t = std::tan(th / 2.0f);
        if (t > 0.0f && z < R / t) return z * t;
        return R;
    }
    case ToolKind_RoundOver: {
        const float t = tipLength;
        if (z < t) return R - rc;
        // A concave quarter circle centred at radius R and height t, widening from R - rc to R.
        if (z < t + rc) return R - std::sqrt(rc * rc - (z - t) * (z - t));
        return R;
    }
    default:
        return R;
    }
}

// RadiusAtHeight forwards tapered ball mills, scribes and tapered end mills to this method, and
// the default branch calls back. A kind forwarded from there needs its own case here, or the two
// would call each other without end.
float cncToolDef::RadiusAtHeightUnbounded(float z) const
{
    const float th = includedAngle * DegToRad;
    const float rc = radius;
    switch (type) {
    case ToolKind_VBit:
    case ToolKind_Drill:
        return z * std::tan(th / 2.0f);
    case ToolKind_TaperedBallMill:
    case ToolKind_Scribe: {
        // Height where the ball passes into the cone. For rc = 1 and 60 degrees it is 0.5, and
        // both formulas give 0.866 there, so the profile has no step.
        const float hb = (1.0f - std::sin(th / 2.0f)) * rc;
        if (z < hb) return std::sqrt(std::max(0.0f, (2.0f * rc - z) * z));
        return hb / std::cos(th / 2.0f) + z * std::tan(th / 2.0f);
    }
    case ToolKind_TaperedEndMill: {
        const float t = std::tan(th / 2.0f);
        // Works out to tipDiameter / 2 + z * t: the flank is extended down to its virtual point
        // and measured from there.
        return (tipDiameter / 2.0f / t + z) * t;
    }
    default:
        return RadiusAtHeight(z);
    }
}

// Inverts RadiusAtHeight by bisection, which relies on the radius never shrinking with height. The
// parameter hides the member of the same name, so the tool's own stepover plays no part. A 6 mm
// ball mill with a 2 mm stepover has h = 1 and a ridge of 3 - sqrt(8) = 0.17 mm.
float cncToolDef::ScallopHeight(float stepOver) const
{
    const float h = stepOver * 0.5f;
    if (h <= 0.0f || h <= RadiusAtHeight(0.0f)) return 0.0f;
    const float top = std::max(diameter, length);
    // The profile never gets wide enough for this stepover, so the result is capped at top.
    if (h > RadiusAtHeight(top)) return top;
    float low = 0.0f, high = top;
    // Keeps radius(low) < h <= radius(high) throughout; returning high stays on the side that
    // reaches h.
    for (int i = 0; i < 32; ++i) {
        const float mid = (low + high) * 0.5f;
        if (h <= RadiusAtHeight(mid))
            high = mid;
        else
            low = mid;
    }
    return high;
}

// Stores height by squared radius times 1000; DepthForRadius must use the same factor. The readers
// do not call this, so it has to run again after the shape changes.
void cncToolDef::BuildDepthTable()
{
    const float R = diameter / 2.0f;
    const int n = int(std::ceil(R * R * 1000.0f));
    // A 6 mm tool has R = 3 and gets 9000 slots. The 100 spare ones leave room for r = R itself
    // and for slight rounding above it.
    const int size = std::max(0, n) + 100;
    depthTable.assign(size_t(size), 10000.0f);

    float limit = projectMaxDepth ? projectMaxDepth() : 0.0f;
    // The negated test also sends NaN to the diameter.
    if (!(limit > 0.0f)) limit = diameter;

    for (float z = 0.0f; z <= limit; z += 0.01f) {
        const float r = RadiusAtHeight(z);
        if (r < 0.0f) continue;
        const float kf = r * r * 1000.0f;
        // Tested before the conversion to int, which is undefined for NaN and for values out of
        // range.
        if (!(kf >= 0.0f) || kf >= float(size)) continue;
        const int k = int(kf);
        // Many heights can fall in one slot, as with a flat end mill whose radius is R throughout;
        // the lowest is kept.
        if (z < depthTable[size_t(k)]) depthTable[size_t(k)] = z;
    }
    float prev = 0.0f;
    // Values above 5000 mark slots no sample reached. They take the height of the nearest smaller
    // sampled radius, or 0 before the first, so a flat end mill reads 0 across its whole face.
    for (float& e : depthTable) {
        if (e > 5000.0f)
            e = prev;
        else
            prev = e;
    }
}

// r = 2 reads slot 4000. An unbuilt table has size 0, so the range test returns before anything is
// indexed.
float cncToolDef::DepthForRadius(float r) const
{
    const float kf = r * r * 1000.0f;
    if (!(kf >= 0.0f) || kf >= float(depthTable.size())) return -1.0f;
    return depthTable[size_t(kf)];
}

// The pointer lasts only until the next rebuild, so callers should fetch it again after the tool
// changes.
ToolMap* cncToolDef::toolMap()
{
    if (m_cachedToolMap && !profileStale) return m_cachedToolMap.get();

    const float R = diameter / 2.0f;
    const float L = length;
    // The new map is made before the old one is freed, so the two never
    // share an address.
    auto map = std::make_unique<ToolMap>(R, L);
    // From here radii are fractions of R and heights fractions of L, with s converting between the
    // two scales. A 6 mm ball mill 12 mm long has s = 0.25, so its rim at u = 1 lies at 0.25,
    // which is 3 mm.
    const float k = R > 0.0f ? radius / R : 0.0f;
    const float tau = R > 0.0f ? (tipDiameter / 2.0f) / R : 0.0f;
    const float s = R / L;
    const float p = tipLength / L;
    const float th = includedAngle * DegToRad;
    const float tanHalf = std::tan(th / 2.0f);

    switch (type) {
    case ToolKind_EndMill:
        // The profiles capture plain numbers, not the tool, so later edits to the fields reach the
        // map only through a rebuild.
        map->AddProfile([k, s](float u) {
            if (u < 1.0f - k) return 0.0f;
            const float d = u - (1.0f - k);
            return (k - std::sqrt(k * k - d * d)) * s;
        });
        break;
    case ToolKind_BallMill:
        map->AddProfile([s](float u) { return (1.0f - std::sqrt(1.0f - u * u)) * s; });
        break;
    case ToolKind_VBit:
    case ToolKind_Drill:
        map->AddProfile([tanHalf, s](float u) { return u / tanHalf * s; });
        break;
    case ToolKind_TaperedBallMill:
    case ToolKind_Scribe: {
        // e lowers the cone until it touches the ball, and ballEnd is the radius where they meet,
        // the same joint that hb marks in RadiusAtHeightUnbounded.
        const float e = th > 0.0f ? (1.0f / std::sin(th / 2.0f) - 1.0f) * k : 0.0f;
        const float ballEnd = std::sin((3.14159f - th) / 2.0f) * k;
        map->AddProfile([k, s, e, ballEnd, tanHalf](float u) {
            if (u < ballEnd) return (k - std::sqrt(k * k - u * u)) * s;
            return (u / tanHalf - e) * s;
        });
        break;
    }
    case ToolKind_TaperedEndMill:
        map->AddProfile([tau, tanHalf, s](float u) {
            if (u < tau) return 0.0f;
            return (u - tau) / tanHalf * s;
        });
        break;
    case ToolKind_RoundOver:
        // The face inside 1 - k lies at height 0; the curve starts one tip length higher, hence p.
        map->AddProfile([k, s, p](float u) {
            if (u < 1.0f - k) return 0.0f;
            return std::sqrt(k * k - (1.0f - u) * (1.0f - u)) * s + p;
        });
        break;
    default:
        break;
    }
    m_cachedToolMap = std::move(map);
    profileStale = false;
    return m_cachedToolMap.get();
}

float cncToolDef::DepthWithTip(const cncToolDef& tool, float depth, bool tipCounted)
{
    // A 6 mm drill with a 90 degree point and depth 10 gives 10 + 3 / tan 45 = 13. The angle must
    // be above 0, as its tangent is the divisor.
    if (tipCounted || (tool.type != ToolKind_Drill && tool.type != ToolKind_VBit)) return depth;
    const double halfAngle = tool.includedAngle * 0.5 * M_PI / 180.0;
    return float(depth + (tool.diameter * 0.5) / std::tan(halfAngle));
}
