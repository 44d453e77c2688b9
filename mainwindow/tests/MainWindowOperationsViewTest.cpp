/*
 * Checks the main window's operations list by driving real widgets and reading back both the tree
 * and the shared state in theApp. Two helpers build a project in memory, save it to the settings
 * folder and empty the shared cut registry, so what the tests see later comes from loading that
 * file. The tests then follow the list through loading and clearing, switch services off and on
 * through the window's callbacks, compare use counts over repeated loads, and look at painted
 * pixels of a toolpath. Widgets are found by object name, so renaming one in the form breaks the
 * lookups here.
 */
#include "mainwindow/MainWindow.h"

#include "WindowFixture.h"

#include "cnc/Cut_Cnc.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/ProjectOperationsBinding.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "editor/ToolMode.h"
#include "editor/previewtools/ToolPathViewerTool.h"
#include "editor/widgets/EditWindow.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/operations/widgets/OperationsView.h"
#include "ui/widgets/OperationsLibrary.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class MainWindowOperationsViewTest : public WindowFixture
{
protected:
    // A saved project with a pocket and a profile, made apart from the window's.
    QString WriteProjectFile()
    {
        const QString path = settings.filePath(QStringLiteral("ops.qnpj"));
        Project source;
        // Created before the cuts, which go into the registry in theApp and not into source
        // itself. The saved file has to carry them all the same, as the tests expect both names
        // after loading it.
        ProjectOperationsBinding binding(source);
        auto* pocket = new Cut_Pocket;
        pocket->name = QStringLiteral("Clear");
        auto* profile = new Cut_Profile;
        profile->name = QStringLiteral("Cut out");
        theApp.cutRegistry->AddCut(pocket);
        theApp.cutRegistry->AddCut(profile);
        auto* square = new PathShape;
        for (const Point2& p : { Point2 { 0, 0 }, Point2 { 10, 0 }, Point2 { 10, 10 }, Point2 { 0, 10 } })
            square->AddVert(p);
        // The modulo closes the outline: the lines run 0-1, 1-2, 2-3 and, for i = 3, 3-0.
        for (int i = 0; i < 4; ++i)
            square->AddPrim(Prim::Line, i, (i + 1) % 4);
        square->SetLayer(theApp.layers.value(2));
        source.AddShape(square, true);
        // The square goes to the profile and the pocket stays without shapes. The use counts of 1
        // and 0 expected after a reopen rest on this.
        theApp.cutRegistry->AssignShape(square, profile);
        QFile file(path);
        // EXPECT and not ASSERT, because a fatal googletest assertion cannot be used in a function
        // that returns a value. The file is closed by its destructor on return, so the data is on
        // disk before a caller loads it.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(source.Save(&file, 1, QString()));
        // The registry is shared with the window. Left filled, it would still hold these two cuts
        // when the window loads the file, and the rows could no longer be credited to the load.
        theApp.cutRegistry->Clear();
        return path;
    }

    // A saved project with a 20 x 10 mm rectangle at (10, 10) and an inside
    // profile with a 3 mm end mill on it.
    QString WriteRectangleProject()
    {
        const QString path = settings.filePath(QStringLiteral("rectangle.qnpj"));
        Project source;
        ProjectOperationsBinding binding(source);
        auto* profile = new Cut_Profile;
        profile->name = QStringLiteral("Inside");
        profile->whichSide = 1;
        profile->finalDepth = 3.0f;
        profile->passDepth = 1.0f;
        profile->ToolDef.diameter = 3.0f;
        // Comes after the diameter is set, so that the hash is taken with the 3 mm tool in place.
        profile->ToolDef.UpdateHash();
        theApp.cutRegistry->AddCut(profile);
        auto* rectangle = new PathShape;
        for (const Point2& p : { Point2 { 10, 10 }, Point2 { 30, 10 }, Point2 { 30, 20 }, Point2 { 10, 20 } })
            rectangle->AddVert(p);
        for (int i = 0; i < 4; ++i)
            rectangle->AddPrim(Prim::Line, i, (i + 1) % 4);
        rectangle->SetLayer(theApp.layers.value(2));
        source.AddShape(rectangle, true);
        theApp.cutRegistry->AssignShape(rectangle, profile);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(source.Save(&file, 1, QString()));
        theApp.cutRegistry->Clear();
        return path;
    }

    // Reads the text of the tree itself, top-level rows from top to bottom, so a comparison covers
    // what the user sees and not just what the registry holds.
    QStringList rows() const
    {
        QStringList names;
        const QTreeWidget* tree
            = window->operationsView()->findChild<QTreeWidget*>(QStringLiteral("tvOperations"));
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            names.append(tree->topLevelItem(i)->text(0));
        return names;
    }
};

} // namespace

TEST_F(MainWindowOperationsViewTest, TheDockFollowsALoadedProjectAndANewOne)
{
    OperationsView* list = window->operationsView();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->objectName(), "dwTop");
    EXPECT_TRUE(window->tabifiedDockWidgets(list).contains(
        static_cast<QDockWidget*>(window->operationsLibraryDock())));
    EXPECT_TRUE(rows().isEmpty());

    ASSERT_TRUE(window->LoadProject(WriteProjectFile(), true, true));
    EXPECT_EQ(rows(), (QStringList { "Clear", "Cut out" }));
    auto* tree = list->findChild<QTreeWidget*>(QStringLiteral("tvOperations"));
    tree->setCurrentItem(tree->topLevelItem(1));
    // Row 1 of the tree has to be cut 1 of the registry: the list keeps the registry's order.
    EXPECT_EQ(window->firstSelectedOperation(), theApp.cutRegistry->Cuts().value(1));
    // Unfocused, the design view highlights nothing.
    EXPECT_EQ(window->FocusedOperation(), nullptr);

    window->NewProject(false);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(window->firstSelectedOperation(), nullptr);
}

TEST_F(MainWindowOperationsViewTest, TheAssistantHasAToolsMenuEntryAndMissingServicesStayOff)
{
    QAction* entry = window->findChild<QAction*>(QStringLiteral("actionVCarve_Inlay_Assistant"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), "V-Carve Inlay Assistant");
    entry->trigger(); // nothing selected: the warning only
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, "No Shapes Selected");

    // The window gives the list the job road, both design-view tools and
    // the tab wizard; a service taken away turns its entries off.
    EXPECT_TRUE(window->jobRequestAvailable(4));
    EXPECT_TRUE(window->toolModeAvailable(37));
    EXPECT_TRUE(window->toolModeAvailable(28));
    EXPECT_FALSE(window->toolModeAvailable(30));
    EXPECT_TRUE(window->tabWizardAvailable());
    // An empty callback must count as "not available" and must not be called; the three checks
    // below cover one service each.
    window->requestJob = nullptr;
    window->viewToolAvailable = nullptr;
    window->showTabWizard = nullptr;
    EXPECT_FALSE(window->jobRequestAvailable(4));
    EXPECT_FALSE(window->toolModeAvailable(37));
    EXPECT_FALSE(window->tabWizardAvailable());
    QList<int> modes;
    // The callback holds a reference to the local list, so it is valid no longer than this test
    // body.
    window->requestJob = [&modes](int mode) { modes.append(mode); };
    window->viewToolAvailable = [](int mode) { return mode == 37; };
    EXPECT_TRUE(window->jobRequestAvailable(3));
    EXPECT_TRUE(window->toolModeAvailable(37));
    EXPECT_FALSE(window->toolModeAvailable(28));
    // Even an empty list of operations is passed on as a job request, with mode 3.
    window->operationsView()->SaveGCodeForOperations({});
    EXPECT_EQ(modes, QList<int> { 3 });
}

namespace {
// Qt takes the message handler as a plain function pointer, so the handler lambda cannot capture
// anything. A function-level static gives it a place to write that the test can read too.
QStringList& capturedLog()
{
    static QStringList lines;
    return lines;
}
} // namespace

TEST_F(MainWindowOperationsViewTest, ReopeningAProjectKeepsEveryUseCount)
{
    const QString path = WriteProjectFile();
    Layer* layer = theApp.layers.value(2);
    ASSERT_NE(layer, nullptr);
    // Taken after the helper has returned and its source project is gone, so the baseline holds
    // nothing of the square that was saved.
    const int layerUsesBefore = layer->useCount;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { capturedLog() << text; });
    capturedLog().clear();
    // Each load replaces the project of the round before. If the old project failed to give back
    // its uses, the layer would stand at the baseline plus 2 in round two and plus 3 in round
    // three, instead of plus 1 every time.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(testing::Message() << "opening " << round);
        ASSERT_TRUE(window->LoadProject(path, true, true));
        const QList<CutSetting*> ops = theApp.cutRegistry->Cuts();
        ASSERT_EQ(ops.size(), 2);
        EXPECT_EQ(ops[0]->useCount, 0) << "the pocket has no shapes";
        EXPECT_EQ(ops[1]->useCount, 1) << "the profile has the square";
        EXPECT_EQ(layer->useCount, layerUsesBefore + 1);
    }
    window->NewProject(false);
    EXPECT_EQ(layer->useCount, layerUsesBefore);
    // The former handler goes back in before the captured text is judged, so later messages are no
    // longer collected here.
    qInstallMessageHandler(previous);
    EXPECT_FALSE(capturedLog().join('\n').contains("RefCount < 0")) << capturedLog().join('\n').toStdString();
}

TEST_F(MainWindowOperationsViewTest, ViewPathsDrawsTheSelectedOperationsToolpath)
{
    window->resize(1200, 900);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(window->LoadProject(WriteRectangleProject(), true, true));
    EditWindow* view = window->editWindow();
    // Leaves 5 mm around the rectangle, which spans 10 to 30 by 10 to 20, so its whole path is in
    // view and large enough to sample.
    view->ZoomToRect(Point2(5, 5), Point2(35, 25));
    auto* tree = window->operationsView()->findChild<QTreeWidget*>(QStringLiteral("tvOperations"));
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    tree->setCurrentItem(tree->topLevelItem(0));
    auto* viewPaths = window->operationsView()->findChild<QPushButton*>(QStringLiteral("pbViewPaths"));
    ASSERT_TRUE(viewPaths && viewPaths->isEnabled());
    viewPaths->click();
    auto* tool = dynamic_cast<ToolPathViewerTool*>(view->Tool());
    ASSERT_NE(tool, nullptr);
    auto* profile = dynamic_cast<Cut_Cnc*>(theApp.cutRegistry->Cuts().value(0));
    ASSERT_TRUE(profile && profile->result) << "the tool builds the operations";

    // The record is made by the first paint and filled on a worker.
    const auto ready = [&] {
        // Polling has to repaint as well: without a paint there is no record to become ready. The
        // flag is read atomically because a worker sets it.
        view->repaint();
        const ToolPathViewerTool::TOOLPATH* record = tool->Record(profile->result.get());
        return record && record->ready.load();
    };
    ASSERT_TRUE(QTest::qWaitFor(ready, 10000)) << "the preview of the operation is drawn";
    QCoreApplication::processEvents();
    const QImage frame = view->grab().toImage();

    // The cutter's centre runs 1.5 mm inside the rectangle: pixels of the
    // teal cutting pen all along it (darker than the pale cut area around
    // it), and none in the uncut middle.
    const auto tealNear = [&](const Point2& scene) {
        // The view maps to logical pixels while the grabbed image is in device pixels. At a ratio
        // of 2, view point (100, 50) is image pixel (200, 100).
        const QPoint c = view->MapFromScene(scene).toPoint() * frame.devicePixelRatio();
        // A 5 x 5 block of pixels is searched, so rounding of the position or a thin line does not
        // cause a miss.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QColor p = frame.pixelColor(c.x() + dx, c.y() + dy);
                // Teal here means little red, with green and blue close together. A colour of (0,
                // 128, 128) passes, while a pale (200, 230, 230) fails on its red.
                if (p.red() < 150 && p.green() > p.red() + 30 && std::abs(p.green() - p.blue()) < 20)
                    return true;
            }
        return false;
    };
    int along = 0, samples = 0;
    for (float t = 0.1f; t < 1.0f; t += 0.1f) {
        // The path runs from 11.5 to 28.5 across and from 11.5 to 18.5 up, which gives the lengths
        // 17 and 7. At t = 0.5 the samples are (20, 11.5), (20, 18.5), (11.5, 15) and (28.5, 15).
        // The corners are left out, since t stays between 0 and 1.
        for (const Point2& p : { Point2(11.5f + 17 * t, 11.5f), Point2(11.5f + 17 * t, 18.5f),
                 Point2(11.5f, 11.5f + 7 * t), Point2(28.5f, 11.5f + 7 * t) }) {
            ++samples;
            along += tealNear(p) ? 1 : 0;
        }
    }
    EXPECT_EQ(along, samples);
    // The cutter clears 1.5 mm to either side of its path, so material between y = 13 and y = 17
    // remains and y = 15 is well clear of the pen.
    EXPECT_FALSE(tealNear(Point2(20, 15))) << "the middle is not on the path";

    // Escape leaves the tool from the design view and from the operations
    // list alike, and the list's toggle follows.
    for (QWidget* focus : { static_cast<QWidget*>(view), static_cast<QWidget*>(tree) }) {
        SCOPED_TRACE(focus->objectName().toStdString());
        // The button is a toggle. In the first round the tool is still active and a click would
        // leave it; in the second, Escape has ended it and a click is needed.
        if (window->ToolMode() != ToolMode_ToolpathViewer) viewPaths->click();
        ASSERT_EQ(window->ToolMode(), ToolMode_ToolpathViewer);
        // The build's progress dialog has come and gone: the window is
        // active again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, 5000));
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_EQ(window->ToolMode(), ToolMode_Select);
        EXPECT_FALSE(viewPaths->isChecked());
    }

    // The window's own shortcuts keep working once the build's progress
    // dialog has gone.
    viewPaths->click();
    ASSERT_EQ(window->ToolMode(), ToolMode_ToolpathViewer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, 5000));
    QAction* exitAction = window->findChild<QAction*>(QStringLiteral("actionExit"));
    ASSERT_NE(exitAction, nullptr);
    QSignalSpy exits(exitAction, &QAction::triggered);
    // The key goes to the design view and not to the window, so a count of 1 shows that the
    // shortcut works from a child widget with the tool active.
    QTest::keyClick(view, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(exits.count(), 1);
}
