#include "app/UserDeviceDef.h"
#include "cnc/DigitsToInt.h"
#include "cnc/LayerUseCounts.h"
#include "cnc/builder/CutBuilder.h"
#include "cnc/cncToolDef.h"
#include "core/AppContext.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"

#include <QMetaType>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

// Three layers and a project whose shapes reference them; the stored counts
// are set by hand, as the shape registry would keep them.
class LayerUseCountsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedLayers = theApp.layers;
        savedProject = theApp.project;
        theApp.layers = { &layers[0], &layers[1], &layers[2] };
        theApp.project = nullptr;
        previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { log() << text; });
        log().clear();
    }
    void TearDown() override
    {
        qInstallMessageHandler(previous);
        theApp.layers = savedLayers;
        theApp.project = savedProject;
    }
    static QStringList& log()
    {
        static QStringList lines;
        return lines;
    }
    Layer layers[3];
    QList<Layer*> savedLayers;
    Project* savedProject = nullptr;
    QtMessageHandler previous = nullptr;
};

TEST_F(LayerUseCountsTest, RecountDescendsIntoGroupsAndOnlyLogs)
{
    EXPECT_TRUE(CollectUsedLayers().isEmpty()) << "no layer used, no project";
    EXPECT_TRUE(log().isEmpty());

    Project project;
    ProjectPage* page = project.Page(0);
    auto* loose = new PathShape;
    loose->SetLayer(&layers[0]);
    auto* group = new GroupShape;
    auto* inner = new PathShape;
    inner->SetLayer(&layers[2]);
    auto* unlayered = new PathShape;
    group->AddChild(inner, false);
    group->AddChild(unlayered, false);
    page->shapes.InsertAfter(nullptr, loose);
    page->shapes.InsertAfter(loose, group);
    theApp.project = &project;

    layers[0].useCount = 1;
    layers[2].useCount = 4; // out of step
    EXPECT_EQ(CollectUsedLayers(), (QList<Layer*> { &layers[0], &layers[2] }));
    ASSERT_EQ(log().size(), 1);
    EXPECT_EQ(log().at(0), "RefCount mismatch - Calc'd: 1 vs actual: 4");
    EXPECT_EQ(layers[2].useCount, 4) << "the check changes nothing";

    ResetLayerUseCounts();
    for (const Layer& l : layers)
        EXPECT_EQ(l.useCount, 0);
    EXPECT_TRUE(CollectUsedLayers().isEmpty());
    theApp.project = nullptr;
}

// Counts the deletions of the builder's helper objects.
struct Helper : MinNode
{
    explicit Helper(int& deleted)
        : deleted(deleted)
    {
    }
    ~Helper() override { ++deleted; }
    int& deleted;
};

TEST(CutBuilderGenerated, HelperObjectsGoWithTheNextBuildOrReset)
{
    int deleted = 0;
    {
        CutBuilder builder;
        builder.ownedObjects << new Helper(deleted) << new Helper(deleted);
        builder.DeleteGenerated();
        EXPECT_EQ(deleted, 2);
        EXPECT_TRUE(builder.ownedObjects.isEmpty());
        builder.ownedObjects << new Helper(deleted);
        builder.Reset();
        EXPECT_EQ(deleted, 3);
        builder.ownedObjects << new Helper(deleted);
    }
    EXPECT_EQ(deleted, 4) << "the builder's end deletes what is left";
}

TEST(CncMetaTypes, RecordsTravelInVariantsByTheirNames)
{
    for (const char* name : { "USER_COORD", "cncToolDef" })
        EXPECT_TRUE(QMetaType::fromName(name).isValid()) << name;
    UserCoord position;
    position.Name = "Corner";
    const QVariant v = QVariant::fromValue(position);
    EXPECT_EQ(v.value<UserCoord>().Name, "Corner");
}

} // namespace

TEST(DigitsToInt, ReadsOnlyTheDigits)
{
    const struct
    {
        const char* text;
        int value;
    } rows[] = {
        { "115,200", 115200 },
        { "2,000,000", 2000000 },
        { "9,600", 9600 },
        { "-42", 42 },
        { "baud 250 000 bit/s", 250000 },
        { "", 0 },
        { "none", 0 },
        { "007", 7 },
        { "99999999999", 0 },
    };
    for (const auto& row : rows)
        EXPECT_EQ(DigitsToInt(QString::fromUtf8(row.text)), row.value) << row.text;
}
