#include "project/tests/ProjectTestSupport.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "project/ProjectPage.h"
#include "project/RotaryConfigs.h"
#include "project/UiPrefs.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

namespace {

PathShape* Square(float x, float side)
{
    auto* p = new PathShape;
    p->AddVert(Point2(x, 0));
    p->AddVert(Point2(x + side, 0));
    p->AddVert(Point2(x + side, side));
    p->AddVert(Point2(x, side));
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    return p;
}

} // namespace

TEST(ProjectRecords, GalvoRotaryConfigStartsWithTheDeviceDefaults)
{
    const GalvoRotaryConfig c;
    EXPECT_FALSE(c.enabled);
    EXPECT_EQ(c.axis, 0);
    EXPECT_FLOAT_EQ(c.stepsPerUnit, 5000.0f);
    EXPECT_EQ(c.minSpeed, 500);
    EXPECT_EQ(c.maxSpeed, 3000);
    EXPECT_EQ(c.accelTimeMs, 100);
    EXPECT_EQ(c.returnSpeed, 3000);
    EXPECT_EQ(c.homeSpeed, 500);
    EXPECT_EQ(c.homeTimeout, 10);
    EXPECT_TRUE(c.isRotary);
    EXPECT_FALSE(c.reverseDirection);
    EXPECT_TRUE(c.doReturn);
    EXPECT_FALSE(c.doHome);
    EXPECT_FLOAT_EQ(c.diameter, 50.0f);
    EXPECT_FLOAT_EQ(c.objDiameter, 50.0f);
    EXPECT_TRUE(c.isChuck);
    EXPECT_FALSE(c.splitByShape);
    EXPECT_FALSE(c.runWholeSlice);
    EXPECT_FLOAT_EQ(c.splitSize, 5.0f);
    EXPECT_FLOAT_EQ(c.splitOverlap, 0.0f);
    EXPECT_FLOAT_EQ(c.maxShapeSize, 20.0f);
    EXPECT_FLOAT_EQ(c.outputCenter, -1.0f);

    // An element that names only some fields keeps the defaults of the rest.
    QXmlStreamReader r(
        QByteArray("<GalvoRotaryConfig><axis Value=\"2\"/><doHome Value=\"1\"/></GalvoRotaryConfig>"));
    ASSERT_TRUE(r.readNextStartElement());
    GalvoRotaryConfig read;
    ReadGalvoRotaryConfig(r, read);
    EXPECT_EQ(read.axis, 2);
    EXPECT_TRUE(read.doHome);
    EXPECT_EQ(read.maxSpeed, 3000);
    EXPECT_FLOAT_EQ(read.outputCenter, -1.0f);
}

TEST(ProjectRecords, UiPrefsTakeTheOrderingPreferencesAndTheDevicesJobOrigin)
{
    Preferences prefs;
    prefs.Optimize_ByLayer = 2;
    prefs.Optimize_ReduceTravel = true;
    prefs.Optimize_OverlapDist = 0.25f;
    prefs.Optimize_CutSelected = true;
    prefs.Optimize_OptimizeCuts = false;
    prefs.Optimize_CutPriority = false;
    prefs.CutOrigin = 1;
    prefs.AlignH = 2;
    prefs.AlignV = 0;
    UserDeviceDef device;
    device.Settings = QJsonObject { { "CutOrigin", 4 }, { "AlignV", 1 } };
    theApp.currentDevice = &device;
    UiPrefs ui;
    ui.FromPreferences(prefs);
    theApp.currentDevice = nullptr;

    EXPECT_EQ(ui.byLayer, 2);
    EXPECT_TRUE(ui.reduceTravel);
    EXPECT_FLOAT_EQ(ui.overlapDist, 0.25f);
    EXPECT_TRUE(ui.cutSelected);
    EXPECT_EQ(ui.cutOrigin, 4);
    EXPECT_EQ(ui.alignH, 2);
    EXPECT_EQ(ui.alignV, 1);
    // The device's values are remembered in the preferences.
    EXPECT_EQ(prefs.CutOrigin, 4);
    EXPECT_EQ(prefs.AlignV, 1);

    // The two switches the record does not carry never reach the file.
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    ui.Write(w, true, true);
    EXPECT_TRUE(xml.contains("Optimize_ReduceTravel"));
    EXPECT_FALSE(xml.contains("Optimize_OptimizeCuts"));
    EXPECT_FALSE(xml.contains("Optimize_CutPriority"));
}

TEST(ProjectRecords, LayerCopiedFromTheFileKeepsItsOwnFlagAndStartsUncounted)
{
    Layer target;
    target.index = 3;
    target.privateCopy = 1;
    target.useCount = 7;
    Layer read;
    read.index = 5;
    read.colour = QColor(Qt::red);
    read.type = 2;
    read.fade = 1;
    read.name = QStringLiteral("Engrave");
    target.AssignFrom(read);
    EXPECT_EQ(target.index, 5);
    EXPECT_EQ(target.colour, QColor(Qt::red));
    EXPECT_EQ(target.type, 2);
    EXPECT_EQ(target.hide, 0);
    EXPECT_EQ(target.fade, 1);
    EXPECT_EQ(target.name, "Engrave");
    EXPECT_EQ(target.privateCopy, 1);
    EXPECT_EQ(target.useCount, 0);
}

TEST(ProjectRecords, ClearShapeReferencesForgetsNumbersAndWaitingReferences)
{
    Project p;
    PathShape* shape = Square(0, 5);
    p.AddShape(shape, false);
    p.idOfShape.insert(shape, 4);
    p.shapeOfId.insert(4, shape);
    p.AddPendingReference(shape, 9);
    p.ClearShapeReferences();
    EXPECT_TRUE(p.idOfShape.isEmpty());
    EXPECT_TRUE(p.shapeOfId.isEmpty());
    EXPECT_TRUE(p.pendingReferences.isEmpty());
}

TEST(ProjectRecords, SharedPathDataJoinsTheCurrentPagesPathsAndLeavesWithTheTables)
{
    Project p;
    PathShape* a = Square(0, 5);
    PathShape* b = Square(0, 5);
    auto* group = new GroupShape;
    PathShape* inner = Square(0, 5);
    group->AddChild(inner, false);
    p.AddShape(a, false);
    p.AddShape(b, false);
    p.AddShape(group, false);
    // A shape on another page stays out.
    const int other = p.AppendPage();
    PathShape* elsewhere = Square(20, 3);
    p.InsertShapeOnPage(elsewhere, false, other, false, nullptr);

    p.SetSharedPathData(true);
    EXPECT_TRUE(p.shareGeometry);
    EXPECT_EQ(a->Verts.Table, &p.vertexTable);
    EXPECT_EQ(inner->Prims.Table, &p.primitiveTable);
    EXPECT_EQ(elsewhere->Verts.Table, nullptr);
    // Three equal squares share one stored list each.
    EXPECT_EQ(p.vertexTable.ByKey.size(), 1);
    EXPECT_EQ(p.primitiveTable.ByKey.size(), 1);
    EXPECT_EQ(a->verts().constData(), inner->verts().constData());

    p.SetSharedPathData(false);
    EXPECT_FALSE(p.shareGeometry);
    EXPECT_TRUE(p.vertexTable.ByKey.isEmpty());
    EXPECT_TRUE(p.primitiveTable.ByKey.isEmpty());
    // The paths keep their geometry.
    EXPECT_EQ(a->verts().size(), 4);
    EXPECT_EQ(inner->prims().size(), 4);
}
