/*
 * Feeds small XML documents to CutSetting::LoadFromXml and checks which operations arrive in the
 * registry and with what values. The fixture publishes its own registry through theApp, where
 * loaded operations are collected. Operations are written with WriteXml inside an "Operation"
 * element and read back by the same loop, so omitted values are tested in both directions.
 */
#include "cnc/Cut_Texturing.h"
#include "cnc/Cut_VCarve.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

namespace {

class OperationLoadTest : public ::testing::Test
{
protected:
    void SetUp() override { theApp.cutRegistry = &registry; }
    // The registry is a member and dies with the fixture, so the global pointer is reset here to
    // keep it from dangling.
    void TearDown() override
    {
        theApp.cutRegistry = nullptr;
        registry.Clear();
    }

    // Reads every "Operation" child of a document element.
    void readDocument(const QString& xml)
    {
        QXmlStreamReader r(xml);
        ASSERT_TRUE(r.readNextStartElement());
        while (r.readNextStartElement()) {
            if (r.name() == u"Operation") {
                CutSetting::LoadFromXml(r);
                // The loader has to stop on the closing tag of its element, even for an operation
                // it skips. Otherwise the loop would go on inside that element and lose the
                // siblings after it.
                EXPECT_TRUE(r.isEndElement());
            } else {
                r.skipCurrentElement();
            }
        }
        EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    }

    // Wraps the operation's own output in the element the loader expects, since WriteXml is called
    // inside an element that is already open.
    static QString element(const CutSetting& op)
    {
        QString xml;
        QXmlStreamWriter w(&xml);
        w.writeStartElement("Operation");
        op.WriteXml(w);
        w.writeEndElement();
        return xml;
    }

    CutRegistry registry;
};

TEST_F(OperationLoadTest, UnknownOrMissingTypesAreSkipped)
{
    // Of the five Operation elements only Pocket and Profile are kept, in document order. In the
    // Shapes text "3  x 7" the double space and the x are passed over, leaving 3 and 7.
    readDocument("<Doc><Operation><name Value=\"a\"/></Operation>"
                 "<Operation type=\"Image\"><x/></Operation>"
                 "<Operation type=\"Nonsense\"/>"
                 "<Other/>"
                 "<Operation type=\"Pocket\" Shapes=\"3  x 7\"><name Value=\"kept\"/></Operation>"
                 "<Operation type=\"Profile\"/></Doc>");
    ASSERT_EQ(registry.Cuts().size(), 2);
    EXPECT_EQ(registry.Cuts()[0]->TypeKey(), "Pocket");
    EXPECT_EQ(registry.Cuts()[0]->name, "kept");
    EXPECT_EQ(registry.Cuts()[0]->pendingShapeIds, (QList<int> { 3, 7 }));
    EXPECT_EQ(registry.Cuts()[1]->TypeKey(), "Profile");
}

TEST_F(OperationLoadTest, OmittedDefaultedValuesReadAsSchemaDefaults)
{
    Cut_VCarve vcarve;
    // A new object starts at 0 while a missing attribute means 1. With 1 set, the writer leaves
    // the value out, and a loader that kept the constructor's 0 would fail the check below.
    EXPECT_EQ(vcarve.cutEntryType, 0);
    vcarve.cutEntryType = 1;
    Cut_Texturing texturing;
    // SetValue limits the value to its upper bound, so 150 is stored as 100 and comes back as 100.
    texturing.SetValue("stepOverVariation", 150.0f);
    EXPECT_FLOAT_EQ(texturing.stepOverVariation, 100.0f);
    const QString vxml = element(vcarve);
    EXPECT_FALSE(vxml.contains("cutEntryType"));
    readDocument("<Doc>" + vxml + element(texturing) + "</Doc>");
    ASSERT_EQ(registry.Cuts().size(), 2);
    const auto* back = dynamic_cast<const Cut_VCarve*>(registry.Cuts()[0]);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->cutEntryType, 1);
    const auto* tex = dynamic_cast<const Cut_Texturing*>(registry.Cuts()[1]);
    ASSERT_TRUE(tex);
    EXPECT_FLOAT_EQ(tex->stepOverVariation, 100.0f);
}

} // namespace
