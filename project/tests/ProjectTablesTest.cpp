#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "project/Project.h"
#include "project/ProjectBitmapTable.h"
#include "project/ProjectPage.h"
#include "project/RotaryConfigs.h"
#include "project/XmlValues.h"
#include "project/tests/ProjectTestSupport.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/tests/ShapeTestSupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFont>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <limits>
#include <memory>

namespace {

class ProjectTablesTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        ProjectLoadWarnings.clear();
    }
    void TearDown() override
    {
        theApp.currentDevice = nullptr;
        RegistryFixture::TearDown();
    }
    static QList<int> WrittenLayers(const QByteArray& xml)
    {
        QList<int> out;
        static const QRegularExpression index(QStringLiteral("<Layer>\\s*<index Value=\"(\\d+)\"/>"));
        for (const QRegularExpressionMatch& m : index.globalMatch(QString::fromUtf8(xml)))
            out.append(m.captured(1).toInt());
        return out;
    }
    PathShape* OnLayer(PathShape* p, int layer)
    {
        p->SetLayer(&layers[layer]);
        return p;
    }
    ScopedLayerTable layers { 1 };
};

const char* const pathBody
    = "<XForm>1 0 0 1 0 0</XForm><VertList>V0 0V1 0V1 1</VertList><PrimList>LineClosed</PrimList>";

QByteArray document(const QByteArray& content, const char* root = "FormatVersion=\"1\"")
{
    return QByteArray("<QuenmarkProject ") + root + ">" + content + "</QuenmarkProject>";
}

QByteArray pathElement(const char* attributes)
{
    return QByteArray("<Shape Type=\"Path\" ") + attributes + ">" + pathBody + "</Shape>";
}

TEST_F(ProjectTablesTest, SavesCarryTheUsedLayersOrAllForTemplatesAndEmptyPages)
{
    Project p;
    p.AddShape(OnLayer(MakeSquare(0, 0, 1), 0), true);
    p.AddShape(OnLayer(MakeSquare(2, 0, 1), 3), true);
    p.AddShape(OnLayer(MakeSquare(4, 0, 1), 3), true);
    EXPECT_EQ(layers[3].useCount, 2);
    EXPECT_EQ(WrittenLayers(SaveProjectBytes(p)), (QList<int> { 0, 3 }));

    p.writeAllLayers = true;
    EXPECT_EQ(WrittenLayers(SaveProjectBytes(p)).size(), 32);
    p.writeAllLayers = false;

    // Removing with release drops the layer out of the file.
    Shape* first = p.FirstShapeOfCurrentPage();
    p.RemoveShape(first, true);
    EXPECT_EQ(layers[0].useCount, 0);
    EXPECT_EQ(WrittenLayers(SaveProjectBytes(p)), (QList<int> { 3 }));
    delete first;

    Project empty;
    EXPECT_EQ(WrittenLayers(SaveProjectBytes(empty)).size(), 32);
}

TEST_F(ProjectTablesTest, LayerElementsReplaceTheTableEntries)
{
    layers[2].name = "stale";
    layers[2].hide = 1;
    layers[6].name = "old";
    layers[6].fade = 1;
    layers[6].colour = QColor(1, 2, 3);
    layers[6].type = 1;
    layers[6].useCount = 9;
    const QByteArray xml = document(
        "<Layer><index Value=\"6\"/><name Value=\"Engrave\"/><hide Value=\"1\"/><type Value=\"2\"/></Layer>"
        "<Layer><index Value=\"40\"/><name Value=\"nowhere\"/></Layer>"
        "<Layer><name Value=\"no index\"/></Layer>"
        "<Layer><index Value=\"7\"/><color r=\"10\" g=\"20\" b=\"30\"/><fade Value=\"1\"/></Layer>");
    Project p;
    ASSERT_TRUE(LoadProjectBytes(p, xml));
    // Every layer is shown and unnamed unless the file says otherwise.
    EXPECT_EQ(layers[2].name, "");
    EXPECT_EQ(layers[2].hide, 0);
    EXPECT_EQ(layers[6].name, "Engrave");
    EXPECT_EQ(layers[6].hide, 1);
    EXPECT_EQ(layers[6].fade, 0);
    EXPECT_EQ(layers[6].type, 2);
    EXPECT_FALSE(layers[6].colour.isValid()); // no colour in the element
    // The count belongs to the shapes that use the layer, not to the file.
    EXPECT_EQ(layers[6].useCount, 9);
    EXPECT_EQ(layers[7].colour, QColor(10, 20, 30));
    EXPECT_EQ(layers[7].fade, 1);
    for (int i = 0; i < 32; ++i) {
        EXPECT_NE(layers[i].name, "nowhere");
    }
    EXPECT_TRUE(ProjectLoadWarnings.isEmpty());

    // What was read is written back the same way.
    layers[7].colour = QColor(10, 20, 30);
    Project again;
    again.baseSetup.device = "Router";
    const QByteArray written = SaveProjectBytes(again);
    Project back;
    ASSERT_TRUE(LoadProjectBytes(back, written));
    EXPECT_EQ(SaveProjectBytes(back).toStdString(), written.toStdString());
}

TEST_F(ProjectTablesTest, FeederSettingsAreWrittenOnlyWhenChanged)
{
    Project p;
    EXPECT_FALSE(SaveProjectBytes(p).contains("AutoFeedPrefs"));
    p.feederPrefs.repeatCount = 2;
    const QByteArray withFeeder = SaveProjectBytes(p);
    EXPECT_TRUE(withFeeder.contains("<Feeder_RepeatCount Value=\"2\"/>"));
    EXPECT_TRUE(withFeeder.contains("<Feeder_DistanceType Value=\"JOB_HEIGHT\"/>"));
    p.feederPrefs.repeatCount = 1;
    p.feederPrefs.distanceAdjust = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(SaveProjectBytes(p).contains("AutoFeedPrefs"));

    struct Case
    {
        const char* type;
        int expected;
    };
    const Case cases[] = {
        { "Y_LENGTH", FeederYLength },
        { "xxMANUALxx", FeederManual },
        { "nothing known", FeederManual },
        { "JOB_HEIGHT or Y_LENGTH", FeederJobHeight },
    };
    for (const Case& c : cases) {
        Project q;
        ASSERT_TRUE(LoadProjectBytes(q,
            document(QByteArray("<AutoFeedPrefs><Feeder_Enable Value=\"1\"/><Feeder_DistanceType Value=\"")
                + c.type
                + "\"/><Feeder_ManualDistance Value=\"12.5\"/>"
                  "<Feeder_RepeatCount Value=\"3\"/></AutoFeedPrefs>")));
        EXPECT_EQ(q.feederPrefs.distanceType, c.expected) << c.type;
        EXPECT_TRUE(q.feederPrefs.enable);
        // The children after the distance type are still read.
        EXPECT_FLOAT_EQ(q.feederPrefs.manualDistance, 12.5f);
        EXPECT_EQ(q.feederPrefs.repeatCount, 3);
    }
}

TEST_F(ProjectTablesTest, RotaryGroupsReachTheDeviceOnlyWhenItKeepsThem)
{
    const QByteArray xml
        = document("<GantryRotaryConfig><Enabled Value=\"1\"/><MirrorOutput Value=\"1\"/>"
                   "<ObjectDiameter Value=\"80\"/><Axis Value=\"x\"/></GantryRotaryConfig>"
                   "<CylinderCorrection><Diameter Value=\"bad\"/></CylinderCorrection>"
                   "<GalvoRotaryConfig><axis Value=\"2\"/></GalvoRotaryConfig><Notes Notes=\"read\"/>");
    UserDeviceDef device;
    device.Settings.insert("SaveRotaryConfig", false);
    theApp.currentDevice = &device;
    int handed = 0;
    Project p;
    p.applyGantryRotary = [&](const GantryRotaryConfig&) { ++handed; };
    ASSERT_TRUE(LoadProjectBytes(p, xml));
    EXPECT_EQ(handed, 0);
    EXPECT_FALSE(device.Settings.contains("mirrorRotaryOutput"));
    // Bad values of the groups that are read and dropped still warn.
    EXPECT_EQ(ProjectLoadWarnings.size(), 2) << ProjectLoadWarnings.join('|').toStdString();
    EXPECT_EQ(p.notes, "read");

    // Kept with projects but without a protocol: nothing reaches the device.
    device.Settings.insert("SaveRotaryConfig", true);
    Project q;
    q.applyGantryRotary = p.applyGantryRotary;
    ASSERT_TRUE(LoadProjectBytes(q, xml));
    EXPECT_EQ(handed, 0);
    EXPECT_FALSE(device.Settings.contains("rotaryObjDiameter"));

    GantryRotaryConfig record;
    QXmlStreamReader r(QByteArray("<G><Diameter Value=\"30\"/><Other/><IsChuck Value=\"0\"/></G>"));
    r.readNextStartElement();
    ReadGantryRotaryConfig(r, record);
    EXPECT_FLOAT_EQ(record.diameter, 30);
    EXPECT_FALSE(record.isChuck);
    EXPECT_EQ(record.axis, 1);
    EXPECT_FLOAT_EQ(record.stepsPerRotation, 360);
}

TEST_F(ProjectTablesTest, OlderPairAttributesLinkTwoShapesOfOneNumber)
{
    const QByteArray xml = document(
        pathElement("UsedByShape=\"3\"") + pathElement("UsesShape=\"4\"") + pathElement("UsesShape=\"3\""));
    Project p;
    ASSERT_TRUE(LoadProjectBytes(p, xml));
    Shape* used = p.FirstShapeOfCurrentPage();
    Shape* lone = static_cast<Shape*>(used->next);
    Shape* user = static_cast<Shape*>(lone->next);
    EXPECT_EQ(p.LinkedShapeOf(user), used);
    EXPECT_EQ(p.LinkedShapeOf(used), user);
    EXPECT_EQ(used->UsedBy, user);
    EXPECT_TRUE(used->HasFlag(Shape::IsUsedBy));
    EXPECT_TRUE(user->HasFlag(Shape::UsesShape));
    EXPECT_EQ(p.LinkedShapeOf(lone), nullptr);
    EXPECT_TRUE(lone->HasFlag(Shape::UsesShape));
    EXPECT_EQ(p.FindPendingPair(3), nullptr); // emptied after the load
}

TEST_F(ProjectTablesTest, ReferencesByIdResolveAfterTheRead)
{
    Project p;
    PathShape* a = MakeSquare(0, 0, 1);
    PathShape* b = MakeSquare(2, 0, 1);
    PathShape* c = MakeSquare(4, 0, 1);
    p.AddShape(a, true);
    p.AddShape(b, true);
    p.AddShape(c, true);
    p.idOfShape.insert(a, 5);
    p.shapeOfId.insert(5, a);
    p.AddPendingReference(b, 5);
    p.AddPendingReference(c, 8); // names no shape
    p.ResolveReferences();
    EXPECT_EQ(a->UsedBy, b);
    EXPECT_TRUE(a->HasFlag(Shape::IsUsedBy));
    EXPECT_TRUE(b->HasFlag(Shape::UsesShape));
    EXPECT_TRUE(c->HasFlag(Shape::UsesShape));
    EXPECT_EQ(p.LinkedShapeOf(c), nullptr);

    // Linked shapes get IDs; the same project written twice numbers alike.
    const QByteArray first = SaveProjectBytes(p);
    EXPECT_TRUE(first.contains("ShapeID=\"0\"")) << first.constData();
    EXPECT_TRUE(first.contains("UsedByID=\"1\""));
    EXPECT_TRUE(first.contains("ShapeID=\"2\""));
    EXPECT_EQ(SaveProjectBytes(p), first);
}

TEST_F(ProjectTablesTest, ArraySourcesAreCollectedAndHandedToTheirArray)
{
    Project p;
    ASSERT_TRUE(
        LoadProjectBytes(p, document(pathElement("VArrayID=\"2\"") + pathElement("VArrayID=\"-1\""))));
    ASSERT_EQ(p.arraySources.value(2).size(), 1);
    EXPECT_EQ(p.arraySources.size(), 1);

    auto* array = new ArrayShape;
    Shape* source = p.arraySources.value(2).first();
    p.AddShape(array, false);
    p.arrayIds.insert(array, 2);
    p.ResolveArrays();
    EXPECT_EQ(source->OwnerArray, array);
    // A written source names its array's number.
    EXPECT_TRUE(SaveProjectBytes(p).contains("VArrayID=\"0\""));
    p.RemoveShape(array, false);
    array->ReleaseSources();
    delete array;

    // An array without sources draws nothing and is not written.
    auto* empty = new ArrayShape;
    p.AddShape(empty, false);
    EXPECT_FALSE(SaveProjectBytes(p).contains("VirtualArray"));
    p.RemoveShape(empty, false);
    delete empty;
}

TEST_F(ProjectTablesTest, IdenticalVertexListsAreStoredAndWrittenOnce)
{
    Project p;
    p.shareGeometry = true;
    p.AddShape(OnLayer(MakeSquare(0, 0, 4), 0), true);
    p.AddShape(OnLayer(MakeSquare(0, 0, 4), 0), true);
    const QByteArray xml = SaveProjectBytes(p);
    EXPECT_EQ(p.vertexTable.ByKey.size(), 1);
    EXPECT_EQ(xml.count("<VertList>"), 1) << xml.constData();
    EXPECT_EQ(xml.count("VertID=\"0\""), 2);
    Project back;
    back.shareGeometry = true;
    ASSERT_TRUE(LoadProjectBytes(back, xml));
    auto* a = static_cast<PathShape*>(back.FirstShapeOfCurrentPage());
    auto* b = static_cast<PathShape*>(a->next);
    EXPECT_TRUE(a->verts().isSharedWith(b->verts()));
    EXPECT_EQ(back.vertexTable.ByKey.size(), 1);
}

TEST_F(ProjectTablesTest, UseCountsFollowTheRegistryAndPageCopies)
{
    Project p;
    auto* cut = new TestCut;
    PathShape* a = OnLayer(MakeSquare(0, 0, 1), 1);
    auto* group = new GroupShape;
    group->AddChild(OnLayer(MakeSquare(0, 0, 1), 2), false);
    group->AddChild(OnLayer(MakeSquare(0, 0, 1), 2), false);
    registry.AddCut(cut);
    registry.AssignShape(a, cut);
    p.AddShape(a, true);
    p.AddShape(group, true);
    EXPECT_EQ(cut->useCount, 1);
    EXPECT_EQ(cut->ShapesModified, 1); // automatic tabs are redone
    EXPECT_EQ(layers[1].useCount, 1);
    EXPECT_EQ(layers[2].useCount, 2); // group members count, the group not

    p.RemoveShape(a, false);
    EXPECT_EQ(layers[1].useCount, 1);
    p.InsertShapeAfter(a, false, group);
    p.RemoveShapeFromPage(group, true, 0);
    EXPECT_EQ(layers[2].useCount, 0);
    p.InsertShapeOnPage(group, true, 0, true, nullptr);
    EXPECT_EQ(layers[2].useCount, 2);

    ASSERT_EQ(p.DuplicatePage(0), 1);
    EXPECT_EQ(layers[2].useCount, 4);
    EXPECT_EQ(layers[1].useCount, 2);
}

TEST(ProjectBitmapTableTest, ImagesAreHeldOncePerContentWithUseCounts)
{
    QImage red(4, 3, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QImage sameRed(4, 3, QImage::Format_ARGB32);
    sameRed.fill(Qt::red);
    QImage blue = red.copy();
    blue.fill(Qt::blue);

    ProjectBitmapTable table;
    QString key;
    bool added = false;
    QImage held = table.AddImage(red, key, &added);
    EXPECT_TRUE(added);
    EXPECT_EQ(held.cacheKey(), red.cacheKey());
    EXPECT_EQ(key.size(), 32);
    // A second decoding of the same content gives the first image and leaves
    // the counting to the caller.
    QString again;
    EXPECT_EQ(table.AddImage(sameRed, again, &added).cacheKey(), red.cacheKey());
    EXPECT_FALSE(added);
    EXPECT_EQ(again, key);
    EXPECT_EQ(table.UseCount(key), 1);
    table.AddUse(key);
    EXPECT_EQ(table.UseCount(key), 2);
    QString blueKey;
    table.AddImage(blue, blueKey);
    EXPECT_NE(blueKey, key);
    EXPECT_EQ(table.Count(), 2);
    EXPECT_FALSE(table.GetCachedImage(key).isNull());
    EXPECT_EQ(table.UseCount(key), 3);
    EXPECT_TRUE(table.GetCachedImage("unknown").isNull());
    EXPECT_EQ(table.UseCount("unknown"), 0);

    table.NumberForSave();
    EXPECT_EQ(table.SaveNumberOf(key), key < blueKey ? "0" : "1");
    EXPECT_EQ(table.SaveNumberOf("unknown"), "");
    table.MarkWritten(key);
    EXPECT_TRUE(table.IsWritten(key));
    table.NumberForSave();
    EXPECT_FALSE(table.IsWritten(key));

    // Only the held image itself is released through the table; an equal
    // image decoded elsewhere is its holder's own.
    EXPECT_FALSE(table.ReleaseImage(sameRed));
    EXPECT_TRUE(table.ReleaseImage(held));
    table.RemoveUse(QString());
    table.RemoveUse("unknown");
    EXPECT_EQ(table.UseCount(key), 2);
    EXPECT_TRUE(table.ReleaseImage(red));
    EXPECT_TRUE(table.ReleaseImage(held));
    EXPECT_FALSE(table.Holds(key));
    EXPECT_FALSE(table.ReleaseImage(held));
    EXPECT_EQ(table.Count(), 1);

    table.AddSourceAlias("stored", key);
    EXPECT_EQ(table.FindSourceAlias("stored"), key);
    EXPECT_EQ(table.FindSourceAlias("other"), QString());
    table.Clear();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.FindSourceAlias("stored"), key);
}

TEST(ProjectBitmapTableTest, DigestCoversSizeRatioAndEveryPixelByte)
{
    ProjectBitmapTable table;
    // Width, height and ratio as text, then the rows' pixel bytes.
    QImage grey(100, 50, QImage::Format_Grayscale8);
    grey.fill(7);
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(QByteArrayLiteral("100501"));
    for (int y = 0; y < 50; ++y)
        md5.addData(QByteArray(100, char(7)));
    EXPECT_EQ(table.ComputeImageHash(grey), QString::fromLatin1(md5.result().toHex()));

    // 16-bit rows are twice the width: a change in the right half counts.
    QImage wide(8, 2, QImage::Format_Grayscale16);
    wide.fill(0);
    QImage right = wide.copy();
    reinterpret_cast<quint16*>(right.scanLine(1))[7] = 1;
    EXPECT_NE(table.ComputeImageHash(wide), table.ComputeImageHash(right));

    // The resolution is not content.
    QImage dense = grey.copy();
    dense.setDotsPerMeterX(11811);
    EXPECT_EQ(table.ComputeImageHash(dense), table.ComputeImageHash(grey));
}

} // namespace

namespace {

TEST_F(ProjectTablesTest, EmptinessAndPageFlags)
{
    {
        Project p;
        EXPECT_TRUE(p.IsEmpty());
        EXPECT_FALSE(p.IsPageModified(0));
        EXPECT_FALSE(p.IsPageModified(-1));
        EXPECT_FALSE(p.IsPageModified(1));
    }
    const std::function<void(Project&)> changes[] = {
        [](Project& p) { p.notes = "n"; },
        [](Project& p) { p.modified = true; },
        [](Project& p) { p.fileName = "a.qnpj"; },
        [](Project& p) {
            // A shape on a later page counts as well.
            const int page = p.AppendPage();
            p.InsertShapeOnPage(MakeSquare(0, 0, 1), false, page, false, nullptr);
            p.modified = false;
        },
    };
    for (const auto& change : changes) {
        Project p;
        change(p);
        EXPECT_FALSE(p.IsEmpty());
    }
    Project p;
    const int second = p.AppendPage();
    p.InsertShapeOnPage(MakeSquare(0, 0, 1), false, second, false, nullptr);
    EXPECT_FALSE(p.IsPageModified(0));
    EXPECT_TRUE(p.IsPageModified(second));
    EXPECT_FALSE(p.IsPageModified(p.PageCount()));
}

TEST_F(ProjectTablesTest, GeometryIsSharedOnlyWhenASecondShapeHoldsIt)
{
    Project p;
    p.shareGeometry = true;
    PathShape* a = MakeSquare(0, 0, 1);
    PathShape* b = MakeSquare(0, 0, 1);
    PathShape* c = MakeSquare(5, 0, 1);
    p.AddShape(a, false);
    p.AddShape(b, false);
    p.AddShape(c, false);
    p.PrepareGeometryForWrite();
    const QByteArray twice = HashPathPoints(a->verts());
    const QByteArray once = HashPathPoints(c->verts());
    EXPECT_TRUE(Project::IsSharedGeometry(p.vertexTable, twice));
    // The table and one path hold c's list; once the path lets go, nothing does.
    EXPECT_TRUE(Project::IsSharedGeometry(p.vertexTable, once));
    const int onceId = p.vertexTable.IdOfKey(once);
    EXPECT_GE(onceId, 0);
    const QByteArray absent = HashPathPoints(QList<Vert> { Vert {} });
    EXPECT_FALSE(Project::IsSharedGeometry(p.vertexTable, absent));
    EXPECT_EQ(p.vertexTable.IdOfKey(absent), -1);
    Project::AssignGeometryIds(p.vertexTable);
    EXPECT_GE(p.vertexTable.IdOfKey(twice), 0);
    EXPECT_NE(p.vertexTable.IdOfKey(twice), onceId);
    p.RemoveShape(c, false);
    delete c;
    EXPECT_FALSE(Project::IsSharedGeometry(p.vertexTable, once));
    EXPECT_EQ(p.vertexTable.IdOfKey(once), -1);
}

} // namespace

namespace {

TEST_F(ProjectTablesTest, LoadedProjectsFollowThePreferencesMirrorFlags)
{
    Preferences prefs;
    prefs.mirrorX = true;
    theApp.preferences = &prefs;
    Project p;
    ASSERT_TRUE(LoadProjectBytes(p,
        document(pathElement("")
                + "<Shape Type=\"Path\"><XForm>1 0 0 1 10 0</XForm>"
                  "<VertList>V0 0V2 0V2 2</VertList><PrimList>LineClosed</PrimList></Shape>",
            "FormatVersion=\"1\" MirrorX=\"False\" MirrorY=\"false\"")));
    EXPECT_TRUE(p.mirrorGiven);
    auto* first = p.FirstShapeOfCurrentPage();
    auto* second = static_cast<Shape*>(first->next);
    auto* array = new ArrayShape;
    array->AddSourceShape(second, false, false);
    array->Params.RowShift = 2;
    array->Params.ColumnShift = 3;

    // Both shapes span x 0 ... 12, so the centre is at x 6.
    p.AdaptMirrorToPreferences();
    EXPECT_FLOAT_EQ(first->Transform.m11, -1);
    EXPECT_FLOAT_EQ(first->Transform.dx, 12);
    EXPECT_FLOAT_EQ(second->Transform.dx, 2);
    EXPECT_FLOAT_EQ(second->Transform.m22, 1);
    EXPECT_TRUE(array->Params.ColumnReverseDir);
    EXPECT_FLOAT_EQ(array->Params.RowShift, -2);
    EXPECT_FLOAT_EQ(array->Params.ColumnShift, 3);
    EXPECT_TRUE(p.mirrorX);
    EXPECT_TRUE(p.modified);
    p.modified = false;
    p.AdaptMirrorToPreferences(); // now in step: nothing changes
    EXPECT_FALSE(p.modified);
    EXPECT_TRUE(SaveProjectBytes(p).contains("MirrorX=\"True\" MirrorY=\"False\""));
    array->ReleaseSources();
    delete array;

    // Outline paths of texts read from such a file are mirrored back.
    PathShape* outline = MakePolyline({ { 1, 2 }, { 3, 4 } }, false);
    p.mirrorX = false;
    p.textPathsToMirror = { outline };
    p.MirrorTextPaths();
    EXPECT_FLOAT_EQ(outline->verts().at(1).pos.x, -3);
    EXPECT_FLOAT_EQ(outline->verts().at(1).pos.y, 4);
    delete outline;
    theApp.preferences = nullptr;
}

TEST_F(ProjectTablesTest, CurrentPageShapesOnLayerTakesWholeGroupsOrEntersThem)
{
    Project p;
    auto group = [](std::initializer_list<Shape*> members) {
        auto* g = new GroupShape;
        for (Shape* m : members)
            g->AddChild(m, false);
        return g;
    };
    PathShape* top = OnLayer(MakeSquare(0, 0, 1), 3);
    // Every plain shape on the layer, however deep: taken as one.
    GroupShape* whole
        = group({ OnLayer(MakeSquare(0, 0, 1), 3), group({ OnLayer(MakeSquare(0, 0, 1), 3) }) });
    // One member elsewhere: entered, and its matching members taken.
    PathShape* member = OnLayer(MakeSquare(0, 0, 1), 3);
    GroupShape* inner = group({ OnLayer(MakeSquare(0, 0, 1), 3), OnLayer(MakeSquare(0, 0, 1), 3) });
    GroupShape* mixed = group({ member, OnLayer(MakeSquare(0, 0, 1), 4), inner });
    auto* array = new ArrayShape;
    array->SetLayer(&layers[3]);
    for (Shape* s : { (Shape*)top, (Shape*)whole, (Shape*)mixed, (Shape*)new GroupShape, (Shape*)array,
             (Shape*)OnLayer(MakeSquare(0, 0, 1), 4) })
        p.AddShape(s, false);
    const int other = p.AppendPage();
    p.InsertShapeOnPage(OnLayer(MakeSquare(9, 9, 1), 3), false, other, false, nullptr);

    QList<Shape*> grouped { top };
    EXPECT_EQ(
        p.CurrentPageShapesOnLayer(&layers[3], &grouped), (QList<Shape*> { top, whole, member, inner }));
    EXPECT_EQ(grouped, (QList<Shape*> { member, inner }));
    EXPECT_EQ(p.CurrentPageShapesOnLayer(&layers[3]).size(), 4);
    EXPECT_EQ(p.CurrentPageShapesOnLayer(&layers[4], &grouped).size(), 2);
    EXPECT_EQ(grouped.size(), 1);

    EXPECT_TRUE(p.CurrentPageShapesOnLayer(nullptr, &grouped).isEmpty());
    EXPECT_TRUE(grouped.isEmpty());
    EXPECT_TRUE(p.CurrentPageShapesOnLayer(&layers[5]).isEmpty());
}

TEST_F(ProjectTablesTest, ClearingASharedPathTableLeavesOtherUsersOfItsMapsAlone)
{
    SharedVertTable table;
    std::unique_ptr<PathShape> path(MakeSquare(0, 0, 2));
    ASSERT_TRUE(table.Register(path->Verts, 4));
    path->Verts = table.FindById(4);
    ASSERT_EQ(path->Verts.Table, &table);
    table.Written.insert(4);
    table.IdOf.insert(table.ByKey.first(), 4);
    const QMap<int, QByteArray> keys = table.KeyOf; // a second user of the map

    Project::ClearSharedPathTable(table);
    EXPECT_TRUE(table.ByKey.isEmpty());
    EXPECT_TRUE(table.KeyOf.isEmpty());
    EXPECT_TRUE(table.IdOf.isEmpty());
    EXPECT_TRUE(table.Written.isEmpty());
    EXPECT_EQ(keys.size(), 1);
    // The path keeps its vertices and lets go of the table safely.
    EXPECT_EQ(path->verts().size(), 4);
    path.reset();

    SharedPrimTable prims;
    std::unique_ptr<PathShape> square(MakeSquare(0, 0, 1));
    prims.Register(square->Prims, 0);
    Project::ClearSharedPathTable(prims);
    EXPECT_TRUE(prims.ByKey.isEmpty());
    EXPECT_EQ(square->prims().size(), 4);
}

TEST_F(ProjectTablesTest, LayerQueriesLinksAndFontText)
{
    Project p;
    auto* group = new GroupShape;
    PathShape* inGroup = OnLayer(MakeSquare(0, 0, 1), 3);
    group->AddChild(inGroup, false);
    group->AddChild(OnLayer(MakeSquare(0, 0, 1), 4), false);
    group->SetLayer(&layers[3]);
    PathShape* top = OnLayer(MakeSquare(0, 0, 1), 3);
    p.AddShape(group, true);
    p.AddShape(top, true);
    QList<Shape*> found;
    p.ShapesOnLayer(found, &layers[3]);
    EXPECT_EQ(found, (QList<Shape*> { inGroup, top }));
    p.ShapesOnLayer(found, nullptr);
    EXPECT_TRUE(found.isEmpty());

    PathShape* other = MakeSquare(5, 5, 1);
    p.AddShape(other, true);
    p.LinkShapes(other, inGroup);
    inGroup->SetFlag(Shape::IsUsedBy, true);
    p.UnlinkShapeTree(group);
    EXPECT_EQ(p.LinkedShapeOf(other), nullptr);
    EXPECT_EQ(p.LinkedShapeOf(inGroup), nullptr);

    QFont font(QStringLiteral("Sans"));
    font.setPointSize(14);
    font.setUnderline(true);
    const QStringList fields = Project::FontDescription(font).split(u',');
    ASSERT_EQ(fields.size(), 10);
    EXPECT_EQ(fields[0], font.family());
    EXPECT_EQ(fields[1], "14");
    EXPECT_EQ(fields[4], QString::number(int(font.weight())));
    EXPECT_EQ(fields[6], "1");
    EXPECT_EQ(fields[7], "0");
    EXPECT_EQ(fields[9], "0");
}

} // namespace
