/*
 * Pins how a probe definition and a project setup are stored and read back. Probe definitions go
 * through QJsonObject: a record is written with ToJson and compared with parsed text, or filled by
 * FromJson and checked through its getters. Setups go through XML by way of writeSetup and
 * readSetup, and the written text also serves to compare two records in one step. A setup can be
 * stored as JSON device defaults too, and its derived heights follow a changed field only after
 * UpdateHeights.
 */
#include "cnc/CNCProjectSetup.h"
#include "cnc/cncProbeDef.h"
#include "project/XmlValues.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

namespace {

QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

TEST(ProbeDef, FreshDefinitionWritesExactly)
{
    cncProbeDef def;
    QJsonObject obj;
    def.ToJson(obj);
    EXPECT_EQ(obj, parse(R"({"Name":"","id":":NONE","ProbeType":-1,"XSearch":30,"YSearch":30,"ZSearch":30,
        "GoToSpeed":40,"RapidProbeSpeed":2.5,"PreciseProbeSpeed":0.5,"TLOZLiftOffset":0})"));
}

TEST(ProbeDef, PositionWithOnlyUIsNotWritten)
{
    AxisPosition onlyU;
    onlyU.u = { 3.0f, true };
    cncProbeDef def(PT_TOOL, onlyU, AxisPosition(1, 2, 3), {}, {}, {}, {}, {}, {}, 40, 2.5, 0.5, {}, {}, {},
        AxisPosition(), "T");
    QJsonObject obj;
    def.ToJson(obj);
    EXPECT_FALSE(obj.contains("FixedPosition"));
    EXPECT_TRUE(obj.contains("ProbeOffset"));
    EXPECT_FALSE(obj.contains("AxesSelection"));
}

TEST(ProbeDef, ProbeTypeReading)
{
    // A fraction is cut, so 2.7 reads as 2, while an out-of-range number, a string, null or a
    // missing key all end as -1 and make FromJson return false.
    struct Case
    {
        const char* json;
        int expected;
    } cases[] = {
        { R"({"ProbeType":2.7})", 2 },
        { R"({"ProbeType":0})", 0 },
        { R"({"ProbeType":3})", 3 },
        { R"({"ProbeType":7})", -1 },
        { R"({"ProbeType":"2"})", -1 },
        { R"({"ProbeType":null})", -1 },
        { R"({})", -1 },
    };
    for (const Case& c : cases) {
        cncProbeDef def;
        const QJsonObject obj = parse(c.json);
        const bool ok = def.FromJson(&obj);
        EXPECT_EQ(def.Type(), c.expected) << c.json;
        if (c.expected == -1) {
            EXPECT_FALSE(ok) << c.json;
        }
    }
    cncProbeDef def;
    EXPECT_FALSE(def.FromJson(nullptr));
}

TEST(ProbeDef, OptionalRuleMakesMissingAndNullAbsent)
{
    cncProbeDef def;
    // One object covers null, a number, a wrong type and missing keys. XSearch and YSearch are 30
    // on a fresh record, so finding them absent proves that reading clears an optional value it
    // can't use.
    const QJsonObject obj = parse(R"({"XYThreshold":null,"ZThreshold":0.2,"XSearch":"5"})");
    def.FromJson(&obj);
    EXPECT_FALSE(def.XYThreshold().present);
    EXPECT_TRUE(def.ZThreshold().present);
    EXPECT_FLOAT_EQ(def.ZThreshold().value, 0.2f);
    EXPECT_FALSE(def.XSearch().present); // wrong type
    EXPECT_FALSE(def.YSearch().present); // missing, though a fresh one has it
    EXPECT_FALSE(def.TLOZLiftOffset().present);
    EXPECT_FLOAT_EQ(def.GoToSpeed(), 40.0f); // speeds change only on a number
}

TEST(ProbeDef, IdentifierIsKeptUnlessNamed)
{
    cncProbeDef def;
    // The type has to be set before the name: SetName builds the identifier from both, and a later
    // SetType leaves it as it was.
    def.SetType(PT_TOOL);
    def.SetName("T1");
    EXPECT_EQ(def.Id(), "T1:Tool");
    def.SetType(PT_BLOCK);
    EXPECT_EQ(def.Id(), "T1:Tool");
    // Without an id key the stored identifier survives although the name changes, so the two can
    // disagree after a read.
    const QJsonObject noId = parse(R"({"Name":"Other","ProbeType":1})");
    def.FromJson(&noId);
    EXPECT_EQ(def.Id(), "T1:Tool");
    EXPECT_EQ(def.Name(), "Other");

    const char* words[] = { "NONE", "3D", "Block", "Tool", "ZBlock" };
    // Types run from -1 to 3, so t + 1 indexes the words: -1 gives NONE, 2 gives Tool. A type
    // outside that range leaves nothing after the colon.
    for (int t = -1; t <= 3; ++t) {
        cncProbeDef d(t, {}, {}, {}, {}, {}, {}, {}, {}, 1, 1, 1, {}, {}, {}, {}, "Corner");
        EXPECT_EQ(d.Id(), QString("Corner:") + words[t + 1]);
    }
    cncProbeDef odd(9, {}, {}, {}, {}, {}, {}, {}, {}, 1, 1, 1, {}, {}, {}, {}, "X");
    EXPECT_EQ(odd.Id(), "X:");
}

TEST(ProbeDef, UsabilityRefusalPatterns)
{
    const AxisPosition none;
    const AxisPosition xyz(1, 2, 3);
    const AxisPosition xOnly(1, 0);
    AxisPosition justX;
    justX.x = { 1.0f, true };
    // Type 3 with everything absent.
    EXPECT_TRUE(
        cncProbeDef(PT_ZBLOCK, none, none, {}, {}, {}, {}, {}, {}, 1, 1, 1, {}, {}, {}, none, "").IsValid());
    EXPECT_FALSE(cncProbeDef(5, none, none, {}, {}, {}, {}, {}, {}, 1, 1, 1, {}, {}, {}, none, "").IsValid());
    // Type 0 refused only when every condition of its row holds.
    cncProbeDef p3d(PT_3D, justX, justX, {}, 1.0f, 1.0f, {}, 1.0f, {}, 1, 1, 1, {}, {}, {}, none, "");
    EXPECT_FALSE(p3d.IsValid());
    // The tip diameter is the one thing changed, and it is enough to lift the refusal; for the
    // block below, adding one has the opposite effect.
    p3d.SetTipDiameter(2.0f);
    EXPECT_TRUE(p3d.IsValid());
    // Type 1.
    cncProbeDef block(PT_BLOCK, justX, none, {}, {}, {}, 0.1f, 0.1f, {}, 1, 1, 1, {}, {}, {}, none, "");
    EXPECT_TRUE(block.IsValid());
    block.SetTipDiameter(3.0f);
    EXPECT_FALSE(block.IsValid());
    // Type 2.
    cncProbeDef tool(PT_TOOL, justX, justX, 1.0f, 1.0f, {}, 0.1f, 0.1f, {}, 1, 1, 1, {}, {}, {}, none, "");
    EXPECT_FALSE(tool.IsValid());
    // Differs from the refused tool only in its first position, which now has x, y and z rather
    // than x alone.
    cncProbeDef toolFixed(PT_TOOL, xyz, justX, 1.0f, 1.0f, {}, 0.1f, 0.1f, {}, 1, 1, 1, {}, {}, {}, none, "");
    EXPECT_TRUE(toolFixed.IsValid());
}

TEST(ProbeDef, RoundTripKeepsAllButTipDiameter)
{
    AxisPosition axes;
    axes.z = { -1.0f, true };
    cncProbeDef def(PT_TOOL, AxisPosition(10, 20, -5), AxisPosition(0, 0, 1.5f), 12.0f, {}, 40.0f, 0.05f, {},
        3.0f, 50, 3, 0.25, 2.0f, 1.0f, {}, {}, "Setter");
    def.SetAxesSelection(axes);
    def.SetTipDiameter(6.0f);
    QJsonObject obj;
    def.ToJson(obj);
    EXPECT_FALSE(obj.contains("TipDiameter"));
    // A fresh record starts with search distances of 30, so the comparisons below hold only if
    // reading replaces or clears them.
    cncProbeDef back;
    back.FromJson(&obj);
    EXPECT_EQ(back.Name(), def.Name());
    EXPECT_EQ(back.Id(), def.Id());
    EXPECT_EQ(back.Type(), def.Type());
    for (const auto& [a, b] : { std::pair { back.FixedPosition(), def.FixedPosition() },
             std::pair { back.ProbeOffset(), def.ProbeOffset() },
             std::pair { back.AxesSelection(), def.AxesSelection() } }) {
        for (const auto& [x, y] :
            { std::pair { a.x, b.x }, std::pair { a.y, b.y }, std::pair { a.z, b.z } }) {
            EXPECT_EQ(x.hasValue, y.hasValue);
            EXPECT_FLOAT_EQ(x.value, y.value);
        }
    }
    EXPECT_FALSE(back.AxesSelection().u.hasValue);
    EXPECT_EQ(back.XSearch(), def.XSearch());
    EXPECT_EQ(back.YSearch(), def.YSearch());
    EXPECT_EQ(back.ZSearch(), def.ZSearch());
    EXPECT_EQ(back.XYThreshold(), def.XYThreshold());
    EXPECT_EQ(back.ZThreshold(), def.ZThreshold());
    EXPECT_EQ(back.ProbeDepth(), def.ProbeDepth());
    EXPECT_EQ(back.GoToSpeed(), def.GoToSpeed());
    EXPECT_EQ(back.RapidProbeSpeed(), def.RapidProbeSpeed());
    EXPECT_EQ(back.PreciseProbeSpeed(), def.PreciseProbeSpeed());
    EXPECT_EQ(back.PreciseProbeDistance(), def.PreciseProbeDistance());
    EXPECT_EQ(back.BackoffDistance(), def.BackoffDistance());
    EXPECT_EQ(back.TLOZLiftOffset(), def.TLOZLiftOffset());
    EXPECT_FALSE(back.TipDiameter().present);
}

TEST(ProbeDef, PartialPositionMergesIntoStoredOne)
{
    cncProbeDef def(PT_TOOL, AxisPosition(1, 2, 3), {}, {}, {}, {}, {}, {}, {}, 1, 1, 1, {}, {}, {}, {}, "");
    // Positions follow a different rule from plain optional values: an axis missing from the JSON
    // keeps its stored number, so x stays 1 while z goes from 3 to -7.
    const QJsonObject obj = parse(R"({"FixedPosition":{"z":-7}})");
    def.FromJson(&obj);
    EXPECT_FLOAT_EQ(def.FixedPosition().x.value, 1.0f);
    EXPECT_FLOAT_EQ(def.FixedPosition().z.value, -7.0f);
    EXPECT_FALSE(def.FixedPosition().u.hasValue);
}

namespace {

QString writeSetup(const CNCProjectSetup& setup)
{
    QString out;
    QXmlStreamWriter w(&out);
    w.writeStartElement("CNCProjectSetup");
    setup.WriteXml(w);
    w.writeEndElement();
    return out;
}

void readSetup(CNCProjectSetup& setup, const QString& xml)
{
    QXmlStreamReader r(xml);
    // ReadXml starts with the reader on the opening element and must stop on its matching end. A
    // failed ASSERT leaves only this helper, not the calling test.
    ASSERT_TRUE(r.readNextStartElement());
    EXPECT_TRUE(setup.ReadXml(r));
    EXPECT_TRUE(r.isEndElement());
    EXPECT_EQ(r.name(), u"CNCProjectSetup");
}

} // namespace

TEST(ProjectSetup, FreshRecordWritesDefaults)
{
    EXPECT_EQ(writeSetup(CNCProjectSetup()),
        "<CNCProjectSetup><SafeZ Value=\"20\"/><RetractZ Value=\"5\"/><UseRetractZ Value=\"1\"/>"
        "<PocketLift Value=\"5\"/><MaxDepth Value=\"10\"/><StockWidth Value=\"100\"/>"
        "<StockHeight Value=\"100\"/><ProjectOrigin Value=\"0\"/><ProjUnits Value=\"1\"/>"
        "<Z_Zero Value=\"0\"/><LastPreviewTexture Value=\"WoodBirchPeeled.jpg\"/>"
        "<SimQuality Value=\"1\"/></CNCProjectSetup>");
    CNCProjectSetup s;
    s.MaxDepth = 12.5f;
    EXPECT_TRUE(writeSetup(s).contains("<MaxDepth Value=\"12.5\"/>"));
    // A six-digit general format would turn this into 1.23457e+06; the plain number has to come
    // out.
    s.MaxDepth = 1234567.0f;
    EXPECT_TRUE(writeSetup(s).contains("<MaxDepth Value=\"1234567\"/>"));
}

TEST(ProjectSetup, XmlRoundTrip)
{
    CNCProjectSetup s;
    // Each of the twelve stored fields gets a value other than its default, so one that is written
    // but not read back makes the texts differ.
    s.SafeZ = 15.5f;
    s.RetractZ = 2;
    s.UseRetractZ = false;
    s.PocketLift = 1.25f;
    s.MaxDepth = 18;
    s.StockWidth = 600;
    s.StockHeight = 400.5f;
    s.ProjectOrigin = 2;
    s.ProjUnits = 0;
    s.Z_Zero = 1;
    s.LastPreviewTexture = "Oak.jpg";
    s.SimQuality = 3;
    CNCProjectSetup back;
    readSetup(back, writeSetup(s));
    EXPECT_EQ(writeSetup(back), writeSetup(s));
}

TEST(ProjectSetup, XmlReadingKeepsOthersAndSkipsUnknown)
{
    CNCProjectSetup s;
    readSetup(s, "<CNCProjectSetup><MaxDepth Value=\"7\"/></CNCProjectSetup>");
    CNCProjectSetup expected;
    expected.MaxDepth = 7;
    EXPECT_EQ(writeSetup(s), writeSetup(expected));

    ProjectLoadWarnings.clear();
    CNCProjectSetup bad;
    // 33 is neither the default 20 nor the 1 nested inside Other, so a kept value can be told from
    // a reset or a wrongly picked-up one.
    bad.SafeZ = 33;
    readSetup(bad,
        "<CNCProjectSetup><SafeZ Value=\"abc\"/><Other><SafeZ Value=\"1\"/><Deep/></Other>"
        "<StockWidth Value=\"250\"/></CNCProjectSetup>");
    EXPECT_FLOAT_EQ(bad.SafeZ, 33.0f);
    EXPECT_FLOAT_EQ(bad.StockWidth, 250.0f);
    EXPECT_EQ(ProjectLoadWarnings.size(), 1);
}

TEST(ProjectSetup, DeviceDefaults)
{
    CNCProjectSetup s;
    s.ReadDeviceDefaults(parse(R"({"Project_UseRetractZ":1,"Other":5})"));
    EXPECT_TRUE(s.UseRetractZ);
    EXPECT_EQ(writeSetup(s), writeSetup(CNCProjectSetup()));

    s.SafeZ = 9;
    s.UseRetractZ = false;
    s.ProjectOrigin = 4;
    s.LastPreviewTexture = "Walnut.jpg";
    s.SimQuality = 2;
    QJsonObject dev;
    s.WriteDeviceDefaults(dev);
    EXPECT_EQ(dev.size(), 12);
    EXPECT_TRUE(dev.contains("SimQuality"));
    EXPECT_EQ(dev.value("Project_UseRetractZ"), QJsonValue(false));
    CNCProjectSetup back;
    back.ReadDeviceDefaults(dev);
    EXPECT_EQ(writeSetup(back), writeSetup(s));
}

TEST(ProjectSetup, HeightsAndOrigin)
{
    CNCProjectSetup s;
    s.MaxDepth = 10;
    s.SafeZ = 20;
    s.RetractZ = 30; // above the safe height
    s.UpdateHeights();
    // With Z_Zero 0 the stock top is at 0, so the bottom is -10, and the retract height of 30 is
    // capped at the safe 20.
    EXPECT_FLOAT_EQ(s.StockBottomZ, -10);
    EXPECT_FLOAT_EQ(s.RetractHeight, 20);
    s.Z_Zero = 1;
    s.RetractZ = 5;
    // Z_Zero 1 puts zero at the stock bottom: the top is 10, and retracting 5 above it gives 15.
    // Without UseRetractZ the safe distance counts instead, 10 + 20 = 30.
    s.UpdateHeights();
    EXPECT_FLOAT_EQ(s.StockTopZ, 10);
    EXPECT_FLOAT_EQ(s.RetractHeight, 15);
    s.UseRetractZ = false;
    s.UpdateHeights();
    EXPECT_FLOAT_EQ(s.RetractHeight, 30);

    s.StockWidth = 40;
    s.StockHeight = 20;
    // Offsets for a 40 by 20 stock: 2 is the centre, 0, 1, 3 and 4 are the corners, and the
    // unknown 5 falls back to (0, 0).
    const QPointF expected[] = { { 0, 0 }, { 40, 0 }, { 20, 10 }, { 0, 20 }, { 40, 20 }, { 0, 0 } };
    for (int o = 0; o < 6; ++o) {
        s.ProjectOrigin = o;
        EXPECT_EQ(s.OriginOffset(), expected[o]) << o;
    }
}
