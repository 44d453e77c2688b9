/*
 * Checks with GoogleTest that cutting operations keep their property values when moved through
 * XML, JSON and variant maps, and pins down how odd input is treated. The helpers build operations
 * from type keys, write one as a single XML element and read it back through the operation's
 * schema, so most tests compare a value before and after a round trip. Others fix literal output,
 * schema lookup and defaults, and what setters do to values out of range. A value equal to its
 * schema default may be absent from the XML, so reading has to apply those defaults before it
 * looks at child elements.
 */
#include "cnc/CNCTabs.h"
#include "cnc/CutSetting.h"
#include "cnc/Cut_Chamfer.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/Cut_Texturing.h"
#include "cnc/Cut_VCarve.h"
#include "cnc/DataPropertyMap.h"
#include "core/StartupTables.h"
#include "project/XmlValues.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using Op = std::unique_ptr<CutSetting>;

// Wraps the raw pointer at once so the caller owns the operation. The result is null for a type
// key that names no kind, which ReadElement depends on.
Op Create(const QString& key)
{
    return Op(CutSetting::CreateFromTypeKey(key));
}

// The type numbers run from 0 to 18, giving 19 keys. A new kind needs this bound raised and one
// more term in the property total that EveryPropertyOfEveryKindTravelsInEveryForm expects.
QStringList AllKeys()
{
    QStringList keys;
    for (int t = 0; t <= 18; ++t)
        keys << CutSetting::TypeKeyOf(t);
    return keys;
}

// Leaves automatic formatting off, so the result has no line breaks or indentation and
// WorkedProfileExample can match it as literal text.
QString WriteElement(const CutSetting& op)
{
    QString xml;
    QXmlStreamWriter w(&xml);
    w.writeStartElement(QStringLiteral("Operation"));
    // Must directly follow the start tag: WriteXml adds the type attribute, and an XML writer
    // accepts attributes only before any content of the element.
    op.WriteXml(w);
    w.writeEndElement();
    return xml;
}

// Reads an operation element the way the document reader does: defaulted
// properties start at their schema defaults, then each child by name.
Op ReadElement(const QString& xml)
{
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement()) return nullptr;
    // The attributes belong to the current start element, so the type has to be taken before the
    // reader moves on to the children.
    Op op = Create(r.attributes().value(QStringLiteral("type")).toString());
    if (!op) return nullptr;
    // The constructor may set something other than the schema default. A new Bore has cutEntryType
    // 2 while its schema default is 1, so a stored 1 is left out of the XML; without this loop it
    // would come back as 2.
    for (const auto& entry : op->GetSchema())
        entry->ApplyDefault(op.get());
    while (r.readNextStartElement()) {
        // Either branch has to consume the child up to its end tag, since readNextStartElement
        // stops at the first end tag it meets and a half-read child would end the loop early.
        if (const DataProperty* p = op->GetSchema().Find(r.name().toString()))
            p->ReadXml(op.get(), r);
        else
            r.skipCurrentElement();
    }
    return op;
}

// Lists direct children in document order. Skipping each one keeps nested names, such as Enabled
// inside Tabs, out of the list.
QStringList ChildNames(const QString& xml)
{
    QStringList names;
    QXmlStreamReader r(xml);
    r.readNextStartElement();
    while (r.readNextStartElement()) {
        names << r.name().toString();
        r.skipCurrentElement();
    }
    return names;
}

// Builds a value of the same type that differs from the given one. It must also pass the
// property's setter unaltered, because the caller requires the stored value to equal it; a result
// that the setter clamps or wraps would fail there.
QVariant Changed(const QString& name, const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return QVariant::fromValue(!v.toBool());
    case QMetaType::Int:
        return QVariant::fromValue(v.toInt() + 1);
    case QMetaType::Float:
        return QVariant::fromValue(v.value<float>() + 1.5f);
    case QMetaType::QString:
        // The markup characters make the XML round trip depend on correct escaping.
        return QVariant::fromValue(QStringLiteral("changed <&>"));
    case QMetaType::QColor:
        return QVariant::fromValue(QColor(1, 2, 3));
    case QMetaType::QJsonObject:
        // Tool and tabs both show up as JSON objects, so only the name tells them apart. Another
        // property held as a JSON object would need its own case here, or it would be given tabs
        // data.
        if (name == u"ToolDef") {
            cncToolDef tool;
            tool.type = ToolKind_BallMill;
            tool.diameter = 7;
            QJsonObject obj;
            tool.ToJson(obj);
            return QVariant::fromValue(obj);
        }
        // 4 and 1.25 are exact in binary, so passing between float and JSON's double cannot
        // disturb the equality checks.
        return QVariant::fromValue(CNCTabs::ToJson(CNCTabs { true, 4.0f, 1.25f, Ramp }));
    default:
        // An invalid variant makes the caller's isValid assertion fail and print the type name, so
        // a property of a new type cannot slip through untested.
        return QVariant();
    }
}

// Every property of every kind is reached by name, reads and writes its own
// member only, and survives the JSON, XML and variant forms.
TEST(PropertySchema, EveryPropertyOfEveryKindTravelsInEveryForm)
{
    int checked = 0;
    for (const QString& key : AllKeys()) {
        // Stays untouched as the baseline for the check that no other property moved.
        const Op fresh = Create(key);
        ASSERT_TRUE(fresh) << key.toStdString();
        for (const QString& name : fresh->GetSchema().Names()) {
            SCOPED_TRACE((key + u'.' + name).toStdString());
            // A new object for each property keeps earlier changes from adding up.
            Op op = Create(key);
            const DataProperty* p = op->GetSchema().Find(name);
            ASSERT_TRUE(p);
            const QVariant changed = Changed(name, p->GetValue(op.get()));
            ASSERT_TRUE(changed.isValid()) << p->GetValue(op.get()).typeName();
            op->SetValue(name, changed);
            ASSERT_EQ(p->GetValue(op.get()), changed);

            // No other property moved.
            for (const auto& other : op->GetSchema()) {
                if (other->Name() == name) continue;
                EXPECT_EQ(other->GetValue(op.get()), other->GetValue(fresh.get()))
                    << other->Name().toStdString();
            }

            QJsonObject json;
            op->WriteJson(json);
            EXPECT_EQ(json.value(QStringLiteral("type")).toString(), key);
            const Op fromJson(CutSetting::CreateFromJson(json));
            ASSERT_TRUE(fromJson);
            EXPECT_EQ(fromJson->GetSchema().Find(name)->GetValue(fromJson.get()), changed) << "JSON";

            const Op fromXml = ReadElement(WriteElement(*op));
            ASSERT_TRUE(fromXml);
            EXPECT_EQ(fromXml->GetSchema().Find(name)->GetValue(fromXml.get()), changed) << "XML";

            QMap<QString, QVariant> meta;
            op->SerializeMeta(meta);
            EXPECT_EQ(meta.value(QStringLiteral("type")).toString(), key);
            // The extra entry is the type key, which is not a schema property.
            EXPECT_EQ(meta.size(), op->GetSchema().Size() + 1);
            Op fromMeta = Create(key);
            fromMeta->SetValues(meta);
            EXPECT_EQ(fromMeta->GetSchema().Find(name)->GetValue(fromMeta.get()), changed) << "variant map";

            // Comes last because it overwrites the changed value that the round trips above
            // compare against.
            if (p->HasDefault()) {
                p->ApplyDefault(op.get());
                EXPECT_EQ(p->GetValue(op.get()), p->DefaultValue());
            }
            ++checked;
        }
    }
    // One term per kind, 556 in total. Adding or removing a property means adjusting its kind's
    // term, and the count also proves that the loops really ran.
    EXPECT_EQ(checked,
        30 + 32 + 34 + 28 + 23 + 25 + 33 + 23 + 29 + 32 + 33 + 22 + 32 + 32 + 34 + 26 + 32 + 29 + 27);
}

// Covers constructor values that differ from the schema defaults: they are written, so reading
// replaces the default applied first. A property object is not tied to one instance, which is why
// the same p can read both operations.
TEST(PropertySchema, NewOperationsReadBackUnchanged)
{
    for (const QString& key : AllKeys()) {
        SCOPED_TRACE(key.toStdString());
        const Op op = Create(key);
        const Op back = ReadElement(WriteElement(*op));
        ASSERT_TRUE(back);
        for (const auto& p : op->GetSchema())
            EXPECT_EQ(p->GetValue(back.get()), p->GetValue(op.get())) << p->Name().toStdString();
    }
}

TEST(PropertySchema, OrderAndLookup)
{
    Cut_Profile profile;
    const QStringList names = profile.GetSchema().Names();
    ASSERT_GE(names.size(), 3);
    // Uppercase names come before lowercase ones, as in plain character code order, and a name
    // comes before its longer forms.
    EXPECT_EQ(names.mid(0, 3), (QStringList { "Tabs", "ToolDef", "autoUseLayer" }));
    EXPECT_LT(names.indexOf("finalDepth"), names.indexOf("finalDepth_pcnt"));
    // Lookup is case-sensitive, and a miss gives null.
    EXPECT_EQ(profile.GetSchema().Find(QStringLiteral("tabs")), nullptr);
    EXPECT_NE(profile.GetSchema().Find(QStringLiteral("Tabs")), nullptr);

    const Op bore = Create("Bore");
    for (const char* absent : { "whichSide", "Tabs", "useTrochoidal", "halfCircle", "trochoidDiameter" })
        EXPECT_EQ(bore->GetSchema().Find(QString::fromLatin1(absent)), nullptr) << absent;

    const Op pocket = Create("Pocket");
    const Op clear = Create("VCarveClear");
    const Op surfacing = Create("Surfacing");
    // Compares addresses: VCarveClear uses the very schema object of Pocket, while Surfacing has a
    // separate one with the same names.
    EXPECT_EQ(&clear->GetSchema(), &pocket->GetSchema());
    EXPECT_NE(&surfacing->GetSchema(), &pocket->GetSchema());
    EXPECT_EQ(surfacing->GetSchema().Names(), pocket->GetSchema().Names());

    // A re-added property replaces the inherited one in the derived map only.
    const Op relief = Create("Relief");
    const DataProperty* own = relief->GetSchema().Find(QStringLiteral("pocketMethod"));
    const DataProperty* base = pocket->GetSchema().Find(QStringLiteral("pocketMethod"));
    EXPECT_NE(own, base);
    EXPECT_EQ(own->DefaultValue().toInt(), 1);
    EXPECT_EQ(base->DefaultValue().toInt(), 0);
    // Inherited entries are shared objects.
    EXPECT_EQ(relief->GetSchema().Find(QStringLiteral("stepOver")),
        base = pocket->GetSchema().Find(QStringLiteral("stepOver")));
}

// Follows both directions of the omission rule. For Texturing, finalDepth starts at 2 against a
// schema default of 0, so 2 is written. Once set to 0 it is left out, and reading must still give
// 0 rather than the constructor's 2.
TEST(PropertySchema, SchemaDefaultsDifferFromSomeNewValues)
{
    struct Case
    {
        const char* key;
        const char* name;
        int schemaDefault;
        int newValue;
    } cases[] = {
        { "Bore", "cutEntryType", 1, 2 },
        { "Face", "pocketMethod", 0, 1 },
        { "Face", "outlinePass", 2, 0 },
        { "V-Carving", "cutEntryType", 1, 0 },
        { "VCarveInlayPlug", "cutEntryType", 1, 0 },
        { "VCarveInlayPocket", "cutEntryType", 1, 0 },
        { "Texturing", "finalDepth", 0, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Op op = Create(c.key);
        const DataProperty* p = op->GetSchema().Find(QString::fromLatin1(c.name));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->DefaultValue().toInt(), c.schemaDefault);
        // Reading through toInt lets one table serve integer properties and the float finalDepth.
        EXPECT_EQ(p->GetValue(op.get()).toInt(), c.newValue);
        // Written because it differs from the schema default; reads back as written.
        EXPECT_TRUE(ChildNames(WriteElement(*op)).contains(QString::fromLatin1(c.name)));
        // At the schema default it is left out and still reads back.
        op->SetValue(QString::fromLatin1(c.name), c.schemaDefault);
        EXPECT_FALSE(ChildNames(WriteElement(*op)).contains(QString::fromLatin1(c.name)));
        const Op back = ReadElement(WriteElement(*op));
        EXPECT_EQ(back->GetSchema().Find(QString::fromLatin1(c.name))->GetValue(back.get()).toInt(),
            c.schemaDefault);
    }
}

// Out-of-range variations are clamped, stepOverVariation to 0..100 and overlapVariation to
// -95..95. NaN ends at the lower bound, so it becomes 0 for the first and -95 for the second.
TEST(PropertySchema, SettersThatDoMoreThanStore)
{
    Cut_Texturing tex;
    struct Case
    {
        const char* name;
        float in;
        float stored;
    } cases[] = {
        { "stepOverVariation", 150, 100 },
        { "stepOverVariation", -5, 0 },
        { "stepOverVariation", 40, 40 },
        { "stepOverVariation", std::numeric_limits<float>::quiet_NaN(), 0 },
        { "overlapVariation", -120, -95 },
        { "overlapVariation", 120, 95 },
        { "overlapVariation", -20, -20 },
        { "overlapVariation", std::numeric_limits<float>::quiet_NaN(), -95 },
    };
    for (const Case& c : cases) {
        tex.SetValue(QString::fromLatin1(c.name), QVariant::fromValue(c.in));
        EXPECT_EQ(tex.GetSchema().Find(QString::fromLatin1(c.name))->GetValue(&tex).toFloat(), c.stored)
            << c.name << c.in;
    }
    Cut_Pocket pocket;
    // This one wraps instead of clamping: only the low eight bits remain, and 300 - 256 = 44.
    pocket.SetValue(QStringLiteral("autoUseLayer"), 300);
    EXPECT_EQ(pocket.autoUseLayer, 44);
    EXPECT_EQ(pocket.GetSchema().Find(QStringLiteral("autoUseLayer"))->GetValue(&pocket), QVariant(44));
}

// The steps build on each other: 12.5 set from numeric text is what shows that the text "deep" and
// the wrongly cased name change nothing.
TEST(PropertySchema, VariantConversion)
{
    Cut_Pocket op;
    const DataProperty* depth = op.GetSchema().Find(QStringLiteral("finalDepth"));
    EXPECT_EQ(depth->GetValue(&op).metaType(), QMetaType::fromType<float>());
    op.SetValue(QStringLiteral("finalDepth"), QVariant());
    EXPECT_EQ(op.finalDepth, 0.0f);
    op.SetValue(QStringLiteral("finalDepth"), QStringLiteral("12.5"));
    EXPECT_EQ(op.finalDepth, 12.5f);
    op.SetValue(QStringLiteral("finalDepth"), QStringLiteral("deep"));
    EXPECT_EQ(op.finalDepth, 12.5f);
    op.SetValue(QStringLiteral("FinalDepth"), 3);
    EXPECT_EQ(op.finalDepth, 12.5f);

    // Taken before the tool is replaced, so that setting it again later restores the diameter of
    // 3.
    const QVariant tool = op.GetSchema().Find(QStringLiteral("ToolDef"))->GetValue(&op);
    EXPECT_EQ(tool.metaType(), QMetaType::fromType<QJsonObject>());
    cncToolDef other;
    other.diameter = 4;
    // The hash is what gets compared after the assignment, so it has to match the new diameter
    // first.
    other.UpdateHash();
    // The setter takes the native struct as well as the JSON object that GetValue returns. A plain
    // number, as tried below, is neither and leaves the tool alone.
    op.SetValue(QStringLiteral("ToolDef"), QVariant::fromValue(other));
    EXPECT_EQ(op.ToolDef.hash, other.hash);
    op.SetValue(QStringLiteral("ToolDef"), tool);
    EXPECT_EQ(op.ToolDef.diameter, 3.0f);
    op.SetValue(QStringLiteral("ToolDef"), 5);
    EXPECT_EQ(op.ToolDef.diameter, 3.0f);

    Cut_Profile profile;
    profile.SetValue(QStringLiteral("Tabs"), QVariant::fromValue(CNCTabs { true, 2, 1, 1 }));
    EXPECT_EQ(profile.tabs, (CNCTabs { true, 2, 1, 1 }));
    EXPECT_EQ(profile.GetSchema().Find(QStringLiteral("Tabs"))->GetValue(&profile).metaType(),
        QMetaType::fromType<QJsonObject>());
}

TEST(PropertySchema, WorkedProfileExample)
{
    Cut_Profile op;
    op.name = QStringLiteral("Outline");
    op.paintColor = QColor(255, 0, 0);
    op.tabs.enabled = true;
    op.tabs.thickness = 1.5f;
    op.whichSide = 2;
    op.finalDepth = 6;
    const QString xml = WriteElement(op);
    // Size is missing because it still has its default of 5; the JSON form below does include it.
    EXPECT_TRUE(xml.startsWith(
        QStringLiteral("<Operation type=\"Profile\"><Tabs><Enabled Value=\"1\"/>"
                       "<Thickness Value=\"1.5\"/><TabType Value=\"FullRetract\"/></Tabs><ToolDef>")))
        << xml.toStdString();
    EXPECT_EQ(ChildNames(xml),
        (QStringList {
            "Tabs", "ToolDef", "coolant", "finalDepth", "name", "paintColor", "vacuum", "whichSide" }));
    EXPECT_TRUE(xml.contains(QStringLiteral("<finalDepth Value=\"6\"/><name Value=\"Outline\"/>"
                                            "<paintColor r=\"255\" g=\"0\" b=\"0\"/><vacuum Value=\"0\"/>"
                                            "<whichSide Value=\"2\"/></Operation>")));

    QJsonObject json;
    op.WriteJson(json);
    // JSON stores the tab type as a number, whereas XML stores its name.
    EXPECT_EQ(json.value("Tabs").toObject(),
        (QJsonObject { { "Enabled", true }, { "Size", 5 }, { "Thickness", 1.5 }, { "Type", 0 } }));
    EXPECT_EQ(json.value("paintColor").toArray(), (QJsonArray { 255, 0, 0 }));
    // The XML above has no doOutput element, but JSON carries the value even at its default.
    EXPECT_EQ(json.value("doOutput"), QJsonValue(true));
    EXPECT_EQ(json.value("whichSide"), QJsonValue(2));
    // The type key plus 30 properties.
    EXPECT_EQ(json.size(), 31);
    // WriteJson adds no shapes key here, although CreateFromJson accepts one.
    EXPECT_FALSE(json.contains("shapes"));

    // Without children: schema defaults and a new profile's typed values.
    const Op empty = ReadElement(QStringLiteral("<Operation type=\"Profile\"/>"));
    auto* p = dynamic_cast<Cut_Profile*>(empty.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->tabs, CNCTabs());
    EXPECT_EQ(p->whichSide, -1);
}

TEST(PropertySchema, XmlOmissionAndPrecision)
{
    Cut_Pocket pocket;
    EXPECT_FALSE(ChildNames(WriteElement(pocket)).contains("doOutput"));
    pocket.doOutput = false;
    EXPECT_TRUE(ChildNames(WriteElement(pocket)).contains("doOutput"));
    EXPECT_EQ(ChildNames(WriteElement(pocket)),
        (QStringList { "ToolDef", "coolant", "doOutput", "name", "paintColor", "vacuum" }));

    Cut_Chamfer chamfer;
    Cut_Profile profile;
    profile.whichSide = 2;
    EXPECT_FALSE(ChildNames(WriteElement(chamfer)).contains("whichSide"));
    EXPECT_TRUE(ChildNames(WriteElement(profile)).contains("whichSide"));
    EXPECT_TRUE(ChildNames(WriteElement(Cut_Profile())).contains("Tabs"));

    // Six significant digits in XML where they read back as the same float,
    // more where they would not; exact in JSON too.
    pocket.finalDepth = 1234567;
    // Six digits would give 1.23457e+06, which reads back as 1234570, so this value needs the
    // longer form.
    const Op back = ReadElement(WriteElement(pocket));
    EXPECT_EQ(dynamic_cast<Cut_Pocket*>(back.get())->finalDepth, 1234567.0f);
    QJsonObject json;
    pocket.WriteJson(json);
    const Op fromJson(CutSetting::CreateFromJson(json));
    EXPECT_EQ(dynamic_cast<Cut_Pocket*>(fromJson.get())->finalDepth, 1234567.0f);

    // A NaN never equals its default, so it is always written.
    pocket.finalDepth = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(ChildNames(WriteElement(pocket)).contains("finalDepth"));
}

TEST(PropertySchema, XmlReadingOfBadAndOldValues)
{
    // The warning list is shared state, so it is emptied first to make the count below independent
    // of other tests.
    ProjectLoadWarnings.clear();
    // The text form of finalDepth is accepted with a warning, and the unreadable rasterAngle gives
    // 0 with a second one. The unknown element is skipped with its contents and adds no warning.
    const Op op = ReadElement(
        QStringLiteral("<Operation type=\"Pocket\"><finalDepth>6</finalDepth>"
                       "<stepOver Value=\"2\"/><rasterAngle Value=\"x\"/><unknown><a/></unknown>"
                       "<Tabs/><name Value=\"n\"/></Operation>"));
    auto* p = dynamic_cast<Cut_Pocket*>(op.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->finalDepth, 6.0f);
    EXPECT_EQ(p->stepOver, 2.0f) << "the element after a text value is still read";
    EXPECT_EQ(p->rasterAngle, 0.0f);
    EXPECT_EQ(p->name, QStringLiteral("n"));
    ASSERT_EQ(ProjectLoadWarnings.size(), 2);
    EXPECT_TRUE(
        ProjectLoadWarnings[0].contains(QStringLiteral("Unsupported XML tag format for 'finalDepth'")));
    EXPECT_TRUE(ProjectLoadWarnings[1].contains(QStringLiteral("'rasterAngle' = 'x' to Float")));
    ProjectLoadWarnings.clear();

    const Op tabs = ReadElement(QStringLiteral("<Operation type=\"Profile\"><Tabs><TabType Value=\"ramp\"/>"
                                               "<Size Value=\"3\"/><Other/></Tabs></Operation>"));
    auto* profile = dynamic_cast<Cut_Profile*>(tabs.get());
    ASSERT_TRUE(profile);
    // Tab type names are case-sensitive: "ramp" matches none and the default stays, while the
    // following Size is still read.
    EXPECT_EQ(profile->tabs.tabType, FullRetract);
    EXPECT_EQ(profile->tabs.size, 3.0f);
    EXPECT_EQ(ReadElement(QStringLiteral("<Operation type=\"Image\"/>")), nullptr);
}

TEST(PropertySchema, CreateFromJson)
{
    // No operation results unless type is a string naming a known kind; a missing, numeric or
    // unknown type gives null.
    EXPECT_EQ(CutSetting::CreateFromJson({}), nullptr);
    EXPECT_EQ(CutSetting::CreateFromJson({ { "type", 3 } }), nullptr);
    EXPECT_EQ(CutSetting::CreateFromJson({ { "type", "Image" } }), nullptr);

    // Unknown keys are ignored and absent ones keep the new operation's value, as retractRate does
    // with 600. Shape ids come as space-separated text and are kept in pendingShapeIds.
    const Op drill(CutSetting::CreateFromJson({ { "type", "Drill" }, { "holeDiameter", 6 },
        { "noSuchProperty", 1 }, { "shapes", "4 12" }, { "paintColor", "#00ff00" } }));
    ASSERT_TRUE(drill);
    EXPECT_EQ(drill->GetType(), OpType_Drill);
    EXPECT_EQ(drill->GetSchema().Find("holeDiameter")->GetValue(drill.get()).toFloat(), 6.0f);
    EXPECT_EQ(drill->GetSchema().Find("retractRate")->GetValue(drill.get()).toFloat(), 600.0f);
    EXPECT_EQ(drill->pendingShapeIds, (QList<int> { 4, 12 }));
    EXPECT_EQ(drill->paintColor, QColor(0, 255, 0));

    // Mixes usable and unusable values. The two-component colour, the word for whichSide and the
    // number for ToolDef leave the new profile's values, while numeric text is converted for
    // finalDepth. A Tabs object replaces the whole value, so its missing Size does not fall back
    // to 5.
    const Op profile(CutSetting::CreateFromJson({ { "type", "Profile" },
        { "paintColor", QJsonArray { 0, 255 } }, { "Tabs", QJsonObject { { "Enabled", true } } },
        { "whichSide", "inside" }, { "finalDepth", "2.5" }, { "ToolDef", 7 } }));
    auto* p = dynamic_cast<Cut_Profile*>(profile.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->paintColor, QColor(255, 255, 255));
    EXPECT_TRUE(p->tabs.enabled);
    EXPECT_EQ(p->tabs.size, 0.0f) << "missing Size reads 0";
    EXPECT_EQ(p->whichSide, -1);
    EXPECT_EQ(p->finalDepth, 2.5f);
    EXPECT_EQ(p->ToolDef.diameter, 3.0f);

    const Op big(
        CutSetting::CreateFromJson({ { "type", "Pocket" }, { "paintColor", QJsonArray { 300, 1.5, 2 } } }));
    // 300 lies outside QColor's 0..255 range, which makes the whole colour invalid.
    EXPECT_FALSE(big->paintColor.isValid()) << "components are not clamped";
}

TEST(PropertySchema, TabsValue)
{
    const CNCTabs tabs;
    EXPECT_FALSE(tabs.enabled);
    EXPECT_EQ(tabs.size, 5.0f);
    EXPECT_EQ(tabs.thickness, 0.0f);
    EXPECT_EQ(tabs.tabType, FullRetract);
    QString xml;
    QXmlStreamWriter w(&xml);
    tabs.WriteXml(w);
    // Enabled, Size and Thickness are left out at their defaults, but the type is written even
    // then.
    EXPECT_EQ(xml, QStringLiteral("<TabType Value=\"FullRetract\"/>"));
    xml.clear();
    // Type 7 has no name to write and the other fields are at their defaults, so nothing at all is
    // output.
    CNCTabs odd { false, 5, 0, 7 };
    QXmlStreamWriter w2(&xml);
    odd.WriteXml(w2);
    EXPECT_TRUE(xml.isEmpty());
    // Conversion is strict here: a fractional Type and a textual Size both read as 0, unlike
    // operation properties, where "2.5" is accepted for finalDepth.
    EXPECT_EQ(CNCTabs::FromJson({ { "Type", 1.5 }, { "Size", "3" } }), (CNCTabs { false, 0, 0, 0 }));
    EXPECT_EQ(
        CNCTabs::FromJson(CNCTabs::ToJson(CNCTabs { true, 2.5f, 1, 2 })), (CNCTabs { true, 2.5f, 1, 2 }));
    EXPECT_EQ(QVariant::fromValue(tabs).metaType().name(), QByteArray("CNCTabs"));
}

} // namespace
