#include "mainwindow/MainWindow.h"

#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/ProjectOperationsBinding.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/widgets/OperationsLibrary.h"
#include "ui/operations/widgets/OperationsView.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class MainWindowOperationsViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(settings.filePath(QStringLiteral("data"))));
        SetMessageBoxResponder(&answers);
        window = std::make_unique<MainWindow>();
    }
    void TearDown() override
    {
        window.reset();
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
        if (savedDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedDataHome);
    }

    // A saved project with a pocket and a profile, made apart from the window's.
    QString WriteProjectFile()
    {
        const QString path = settings.filePath(QStringLiteral("ops.qnpj"));
        Project source;
        ProjectOperationsBinding binding(source);
        auto* pocket = new Cut_Pocket;
        pocket->name = QStringLiteral("Clear");
        auto* profile = new Cut_Profile;
        profile->name = QStringLiteral("Cut out");
        theApp.cutRegistry->AddCut(pocket);
        theApp.cutRegistry->AddCut(profile);
        auto* square = new PathShape;
        for (const Point2& p : { Point2 { 0, 0 }, Point2 { 10, 0 }, Point2 { 10, 10 }, Point2 { 0, 10 } }) square->AddVert(p);
        for (int i = 0; i < 4; ++i) square->AddPrim(Prim::Line, i, (i + 1) % 4);
        square->SetLayer(theApp.layers.value(2));
        source.AddShape(square, true);
        theApp.cutRegistry->AssignShape(square, profile);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(source.Save(&file, 1, QString()));
        theApp.cutRegistry->Clear();
        return path;
    }

    QStringList rows() const
    {
        QStringList names;
        const QTreeWidget* tree = window->operationsView()->findChild<QTreeWidget*>(QStringLiteral("tvOperations"));
        for (int i = 0; i < tree->topLevelItemCount(); ++i) names.append(tree->topLevelItem(i)->text(0));
        return names;
    }

    QTemporaryDir settings;
    QByteArray savedDataHome;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(MainWindowOperationsViewTest, TheDockFollowsALoadedProjectAndANewOne)
{
    OperationsView* list = window->operationsView();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->objectName(), "dwTop");
    EXPECT_TRUE(window->tabifiedDockWidgets(list).contains(static_cast<QDockWidget*>(window->operationsLibraryDock())));
    EXPECT_TRUE(rows().isEmpty());

    ASSERT_TRUE(window->LoadProject(WriteProjectFile(), true, true));
    EXPECT_EQ(rows(), (QStringList { "Clear", "Cut out" }));
    auto* tree = list->findChild<QTreeWidget*>(QStringLiteral("tvOperations"));
    tree->setCurrentItem(tree->topLevelItem(1));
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
    window->requestJob = nullptr;
    window->viewToolAvailable = nullptr;
    window->showTabWizard = nullptr;
    EXPECT_FALSE(window->jobRequestAvailable(4));
    EXPECT_FALSE(window->toolModeAvailable(37));
    EXPECT_FALSE(window->tabWizardAvailable());
    QList<int> modes;
    window->requestJob = [&modes](int mode) { modes.append(mode); };
    window->viewToolAvailable = [](int mode) { return mode == 37; };
    EXPECT_TRUE(window->jobRequestAvailable(3));
    EXPECT_TRUE(window->toolModeAvailable(37));
    EXPECT_FALSE(window->toolModeAvailable(28));
    window->operationsView()->SaveGCodeForOperations({});
    EXPECT_EQ(modes, QList<int> { 3 });
}

namespace {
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
    const int layerUsesBefore = layer->useCount;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { capturedLog() << text; });
    capturedLog().clear();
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
    qInstallMessageHandler(previous);
    EXPECT_FALSE(capturedLog().join('\n').contains("RefCount < 0")) << capturedLog().join('\n').toStdString();
}
