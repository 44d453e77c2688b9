#include "cnc/ToolRegistry.h"
#include "cnc/cncToolDef.h"
#include "project/XmlValues.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QVariant>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ToolDef, DefaultToolJsonAndName)
{
    cncToolDef tool;
    EXPECT_EQ(tool.DisplayName(), QStringLiteral("End Mill 3 mm"));
    QJsonObject obj;
    tool.ToJson(obj);
    EXPECT_EQ(obj.size(), 22);
    EXPECT_EQ(obj.value("Type").toString(), QStringLiteral("End Mill"));
    const struct
    {
        const char* key;
        double value;
    } numbers[] = { { "Diameter", 3 }, { "Length", 12 }, { "FluteCount", 2 }, { "FeedRate", 10 },
        { "PlungeRate", 2 }, { "RampRate", 2 }, { "RampAngle", 22.5 }, { "PassDepth", 1 },
        { "SpindleSpeed", 0 }, { "StepOver", 0 }, { "Index", 0 } };
    for (const auto& n : numbers)
        EXPECT_EQ(obj.value(QLatin1StringView(n.key)).toDouble(), n.value) << n.key;
    EXPECT_TRUE(obj.value("MetricTool").isBool());
    EXPECT_TRUE(obj.value("MetricTool").toBool());
    EXPECT_FALSE(obj.contains("guid"));
    EXPECT_EQ(tool.hash.size(), 32);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))
                    .match(QString::fromLatin1(tool.hash))
                    .hasMatch());

    tool.diameter = 0.1f;
    tool.ToJson(obj);
    EXPECT_EQ(obj.value("Diameter").toDouble(), 0.10000000149011612);
}

TEST(ToolDef, DiameterText)
{
    struct Case
    {
        float mm;
        bool metric;
        const char* text;
    } cases[] = {
        { 6.35f, false, "1/4 in" },
        { 12.7f, false, "1/2 in" },
        { 25.4f, false, "1 in" },
        { 38.1f, false, "1.5 in" },
        { 0.0f, false, "0 in" },
        { 10.0f, false, "0.3937 in" },
        { 3.175f, true, "3.175 mm" },
        { 6.0f, true, "6 mm" },
        { 3.175f, false, "1/8 in" },
        // Millimetres rounded to four or three decimals still name their fraction.
        { 0.79375f, false, "1/32 in" },
        { 0.7937f, false, "1/32 in" },
        { 7.938f, false, "5/16 in" },
        { 0.8f, false, "0.031496 in" },
    };
    for (const Case& c : cases) {
        cncToolDef t;
        t.diameter = c.mm;
        t.metricTool = c.metric;
        EXPECT_EQ(t.DiameterText(false), QString::fromUtf8(c.text)) << c.text;
    }
    cncToolDef inch;
    inch.metricTool = false;
    inch.diameter = 6.35f;
    EXPECT_EQ(inch.DiameterText(true), QStringLiteral("6.35 mm"));
    inch.type = ToolKind_VBit;
    inch.includedAngle = 90;
    EXPECT_EQ(inch.DisplayName(), QStringLiteral("V-Bit 1/4 in 90.0\u00b0"));
    inch.name = QStringLiteral("Mine");
    EXPECT_EQ(inch.DisplayName(), QStringLiteral("Mine"));
}

TEST(ToolDef, KindNames)
{
    EXPECT_EQ(cncToolDef::KindFromName(QStringLiteral("Round-over")), ToolKind_RoundOver);
    EXPECT_EQ(cncToolDef::KindFromName(QStringLiteral("v-bit")), ToolKind_EndMill);
    EXPECT_EQ(cncToolDef::KindFromName(QString()), ToolKind_EndMill);
    for (int k = 0; k < ToolKindCount; ++k)
        EXPECT_EQ(cncToolDef::KindFromName(cncToolDef::KindNameOf(k)), k);
    EXPECT_TRUE(cncToolDef::KindNameOf(8).isEmpty());
    EXPECT_TRUE(cncToolDef::KindDisplayName(-1).isEmpty());
}

TEST(ToolDef, HashIgnoresCategoryAndGuidOnly)
{
    cncToolDef a;
    a.UpdateHash();
    const QByteArray base = a.hash;
    cncToolDef b;
    b.category = QStringLiteral("Other");
    b.guid = QStringLiteral("{x}");
    b.UpdateHash();
    EXPECT_EQ(b.hash, base);

    // Every identity field moves the hash.
    const std::function<void(cncToolDef&)> changes[] = {
        [](cncToolDef& t) { t.name = "n"; },
        [](cncToolDef& t) { t.vendor = "v"; },
        [](cncToolDef& t) { t.notes = "x"; },
        [](cncToolDef& t) { t.toolSpecURL = "u"; },
        [](cncToolDef& t) { t.metricTool = false; },
        [](cncToolDef& t) { t.diameter = 3.00001f; },
        [](cncToolDef& t) { t.index = 1; },
        [](cncToolDef& t) { t.fluteCount = 3; },
        [](cncToolDef& t) { t.stepOver = 1; },
        [](cncToolDef& t) { t.type = ToolKind_Drill; },
        [](cncToolDef& t) { t.tipLength = 1; },
        [](cncToolDef& t) { t.passDepth = 2; },
    };
    for (const auto& change : changes) {
        cncToolDef t;
        change(t);
        t.UpdateHash();
        EXPECT_NE(t.hash, base);
    }
    cncToolDef tip;
    tip.tipDiameter = 1;
    tip.UpdateHash();
    EXPECT_EQ(tip.hash, base) << "tipDiameter only counts for a tapered end mill";
    cncToolDef tem1, tem2;
    tem1.type = tem2.type = ToolKind_TaperedEndMill;
    tem2.tipDiameter = 1;
    tem1.UpdateHash();
    tem2.UpdateHash();
    EXPECT_NE(tem1.hash, tem2.hash);
}

TEST(ToolDef, FromJsonRules)
{
    struct Case
    {
        const char* label;
        QJsonObject json;
        int type;
        float length;
        float diameter;
        int flutes;
    } cases[] = {
        { "rounded V-bit", { { "Type", "V-Bit" }, { "Radius", 0.1 } }, ToolKind_TaperedBallMill, 12, 3, 2 },
        { "cone height replaces length",
            { { "Type", "V-Bit" }, { "Diameter", 12.7 }, { "IncludedAngle", 90 }, { "Length", 20 } },
            ToolKind_VBit, 6.35f, 12.7f, 2 },
        { "length close to cone kept",
            { { "Type", "V-Bit" }, { "Diameter", 12.7 }, { "IncludedAngle", 90 }, { "Length", 6.355 } },
            ToolKind_VBit, 6.355f, 12.7f, 2 },
        { "flutes truncated, string diameter ignored", { { "FluteCount", 3.9 }, { "Diameter", "6" } },
            ToolKind_EndMill, 12, 3, 3 },
        { "missing type is end mill", { { "Diameter", 6 } }, ToolKind_EndMill, 12, 6, 2 },
        { "unknown type", { { "Type", "Laser" } }, ToolKind_EndMill, 12, 3, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        cncToolDef t;
        t.type = ToolKind_Drill; // a missing type does not keep the previous kind
        t.FromJson(c.json);
        EXPECT_EQ(t.type, c.type);
        EXPECT_NEAR(t.length, c.length, 1e-4);
        EXPECT_FLOAT_EQ(t.diameter, c.diameter);
        EXPECT_EQ(t.fluteCount, c.flutes);
    }
    cncToolDef units;
    units.FromJson({ { "DisplayUnits", false } });
    EXPECT_FALSE(units.metricTool);
    units.FromJson({ { "DisplayUnits", false }, { "MetricTool", true } });
    EXPECT_TRUE(units.metricTool);
}

TEST(ToolDef, JsonRoundTripKeepsHash)
{
    cncToolDef t;
    t.type = ToolKind_TaperedEndMill;
    t.name = QStringLiteral("Taper");
    t.diameter = 6.35f;
    t.tipDiameter = 0.5f;
    t.includedAngle = 15;
    t.feedRate = 0.1f;
    t.UpdateHash();
    QJsonObject obj;
    t.ToJson(obj);
    cncToolDef back;
    back.FromJson(obj);
    EXPECT_EQ(back.hash, t.hash);
    EXPECT_EQ(back.feedRate, 0.1f);
}

QString ToXml(const cncToolDef& t)
{
    QString out;
    QXmlStreamWriter w(&out);
    t.WriteXml(w);
    return out;
}

cncToolDef FromXml(const QString& xml)
{
    QXmlStreamReader r(xml);
    r.readNextStartElement();
    cncToolDef t;
    t.ReadXml(r);
    return t;
}

TEST(ToolDef, XmlForm)
{
    cncToolDef t;
    t.feedRate = 0.1f;
    t.guid = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
    t.UpdateHash();
    const QString xml = ToXml(t);
    EXPECT_TRUE(xml.startsWith(
        QStringLiteral("<ToolDef><name Value=\"\"/><type Value=\"End Mill\"/><vendor Value=\"\"/>"
                       "<index Value=\"0\"/><diameter Value=\"3.0000000000000000\"/>")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<feedRate Value=\"0.1000000014901161\"/>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<metricTool Value=\"1\"/>")));
    EXPECT_TRUE(
        xml.endsWith(QStringLiteral("<guid Value=\"{00000000-0000-0000-0000-000000000001}\"/></ToolDef>")));

    const cncToolDef back = FromXml(xml);
    EXPECT_EQ(back.hash, t.hash);
    EXPECT_EQ(back.guid, t.guid);
}

TEST(ToolDef, XmlReadingRulesAndProjectTable)
{
    ToolRegistry::Instance().ClearProjectTools();
    ProjectLoadWarnings.clear();
    const QString xml = QStringLiteral(
        "<ToolDef><type Value=\"V-Bit\"/><diameter Value=\"12.7\"/><includedAngle Value=\"90\"/>"
        "<length Value=\"20\"/><unknown><deep/></unknown><fluteCount Value=\"x\"/>"
        "<notes>old form</notes><displayUnits Value=\"0\"/></ToolDef>");
    const cncToolDef a = FromXml(xml);
    EXPECT_EQ(a.type, ToolKind_VBit);
    EXPECT_NEAR(a.length, 6.35f, 1e-4);
    EXPECT_EQ(a.fluteCount, 2) << "a malformed value leaves the field alone";
    EXPECT_EQ(a.notes, QStringLiteral("old form"));
    EXPECT_FALSE(a.metricTool);
    EXPECT_TRUE(QRegularExpression(
        QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"))
                    .match(a.guid)
                    .hasMatch())
        << a.guid.toStdString();
    EXPECT_EQ(ProjectLoadWarnings.size(), 2);

    FromXml(xml);
    EXPECT_EQ(ToolRegistry::Instance().ProjectToolsByHash().size(), 1);
    EXPECT_TRUE(ToolRegistry::Instance().KnowsGuid(a.guid));
    ToolRegistry::Instance().ClearProjectTools();
    ProjectLoadWarnings.clear();
}

TEST(ToolDef, CopiesGetOwnGuidsAndVariantTransport)
{
    cncToolDef src;
    ASSERT_TRUE(src.guid.isEmpty());
    cncToolDef a = src;
    cncToolDef b(src);
    EXPECT_FALSE(a.guid.isEmpty());
    EXPECT_NE(a.guid, b.guid);
    EXPECT_EQ(a.hash, src.hash);
    cncToolDef c = a;
    EXPECT_EQ(c.guid, a.guid) << "a non-empty guid is copied";

    const QVariant v = QVariant::fromValue(a);
    EXPECT_STREQ(v.metaType().name(), "cncToolDef");
    EXPECT_EQ(QMetaType::fromName("cncToolDef"), QMetaType::fromType<cncToolDef>());
    EXPECT_EQ(v.value<cncToolDef>().hash, a.hash);
}

} // namespace

TEST(ToolDef, DepthWithTipAddsConeOfPointedTools)
{
    struct Case
    {
        int kind;
        float diameter;
        float angle;
        bool tipCounted;
        float expected;
    } cases[] = {
        { ToolKind_VBit, 6.0f, 90.0f, false, 5.0f },
        { ToolKind_VBit, 6.0f, 90.0f, true, 2.0f },
        { ToolKind_Drill, 4.0f, 90.0f, false, 4.0f },
        { ToolKind_EndMill, 6.0f, 90.0f, false, 2.0f },
        { ToolKind_EndMill, 6.0f, 90.0f, true, 2.0f },
        { ToolKind_BallMill, 6.0f, 0.0f, false, 2.0f },
    };
    for (const Case& c : cases) {
        cncToolDef t;
        t.type = c.kind;
        t.diameter = c.diameter;
        t.includedAngle = c.angle;
        EXPECT_NEAR(cncToolDef::DepthWithTip(t, 2.0f, c.tipCounted), c.expected, 1e-5) << c.kind;
    }
}
