#include "mainwindow/MainWindow.h"

#include "WindowFixture.h"
#include "mainwindow/tests/WindowTestShapes.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "cnc/Cut_Profile.h"
#include "cnc/ProjectOperationsBinding.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "geometry/arrangement/PlanarArrangementCache.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class MainWindowProjectTest : public WindowFixture
{
protected:
    // A saved project of two squares, one of them cut by a profile. Made in
    // a project of its own, so the window's project is left alone.
    QString WriteProjectFile(const QString& name)
    {
        const QString path = settings.filePath(name);
        Project source;
        ProjectOperationsBinding binding(source);
        auto* profile = new Cut_Profile;
        profile->name = QStringLiteral("outline");
        theApp.cutRegistry->AddCut(profile);
        PathShape* cut = Square(0, 10);
        source.AddShape(cut, true);
        source.AddShape(Square(20, 5), true);
        theApp.cutRegistry->AssignShape(cut, profile);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(source.Save(&file, 1, QString()));
        theApp.cutRegistry->Clear();
        return path;
    }
};

} // namespace

TEST_F(MainWindowProjectTest, StartsWithAnEmptyCurrentProjectOnTheLayerTable)
{
    ASSERT_NE(window->project(), nullptr);
    EXPECT_EQ(theApp.project, window->project());
    EXPECT_TRUE(window->project()->IsEmpty());
    ASSERT_EQ(theApp.layers.size(), 32);
    EXPECT_EQ(theApp.layers.at(29)->type, 1);
    EXPECT_EQ(theApp.layers.at(30)->type, 2);
    EXPECT_EQ(theApp.layers.at(2)->colour, QColor(0xFF, 0, 0));
}

// The shape maker's arrangement lives as long as the window and is dropped by
// any change of the project.
TEST_F(MainWindowProjectTest, AProjectChangeDropsTheKeptArrangement)
{
    ASSERT_NE(ThePlanarArrangementCache, nullptr);
    QList<Arrangement::Segment> square;
    const DPoint2 corners[] = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    for (int i = 0; i < 4; ++i) {
        Arrangement::Segment s;
        s.p0 = corners[i];
        s.p3 = corners[(i + 1) % 4];
        s.closed = true;
        square.append(s);
    }
    for (unsigned type : { LE_PROJECT_MODIFIED, LE_PROJECT_MODIFIED_NOREDRAW }) {
        ThePlanarArrangementCache->arrangementFor(square);
        ASSERT_TRUE(ThePlanarArrangementCache->isValid());
        sendLaserEvent(type);
        EXPECT_FALSE(ThePlanarArrangementCache->isValid()) << type;
    }
    window.reset();
    EXPECT_EQ(ThePlanarArrangementCache, nullptr);
}

TEST_F(MainWindowProjectTest, StoredDevicesSurviveStartUp)
{
    window.reset();
    QFile prefs(settings.filePath(QStringLiteral("prefs.ini")));
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write(
        R"({"DeviceList": [{"Name": "Custom GCode", "Type": "TCP", "DisplayName": "Router", "GUID": "abcdefghij"},
                                   {"Name": "Custom GCode", "Type": "Serial", "DisplayName": "Mill", "GUID": "klmnopqrst"}]})");
    prefs.close();
    window = std::make_unique<MainWindow>();
    ASSERT_NE(theApp.preferences, nullptr);
    ASSERT_EQ(theApp.preferences->DeviceList.size(), 2);
    EXPECT_EQ(theApp.preferences->DeviceList[0]->DisplayName, QStringLiteral("Router"));
    EXPECT_EQ(theApp.preferences->DeviceList[0]->ConnectionType, 3);
    EXPECT_EQ(theApp.preferences->DeviceList[1]->ConnectionType, 0);
}

TEST_F(MainWindowProjectTest, AProjectLoadedAfterAnotherSavesOnlyItsOwnLayers)
{
    // Written first, so that nothing of the other project can reach it.
    const QString two = WriteProjectFile(QStringLiteral("two.qnpj"));
    const QString other = settings.filePath(QStringLiteral("other.qnpj"));
    {
        Project source;
        PathShape* square = Square(0, 10);
        square->SetLayer(theApp.layers.value(5));
        source.AddShape(square, true);
        ASSERT_TRUE(source.Save(other, 1, QString()));
    }
    ASSERT_TRUE(window->LoadProject(other, true, true));
    EXPECT_EQ(theApp.layers.at(5)->useCount, 1);
    ASSERT_TRUE(window->LoadProject(two, true, true));
    EXPECT_EQ(theApp.layers.at(5)->useCount, 0);
    EXPECT_EQ(theApp.layers.at(2)->useCount, 2);

    QBuffer saved;
    saved.open(QIODevice::WriteOnly);
    ASSERT_TRUE(window->project()->Save(&saved, 1, QString()));
    EXPECT_TRUE(saved.data().contains("<index Value=\"2\"/>"));
    EXPECT_FALSE(saved.data().contains("<index Value=\"5\"/>"));
}
