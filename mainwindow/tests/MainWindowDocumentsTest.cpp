// The window's side of the document session: the File menu's commands and
// the setup commands reaching the session, the notes shown on load, the
// auto-save timer, drags over the window and the model commands over the
// import wizard. The session's own work is tested in DocumentSession*Test.

#include "app/widgets/DialogFactory.h"
#include "mainwindow/MainWindow.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/FileDialogs.h"
#include "cnc/builder/CutBuilder.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "mainwindow/document/ImportWindows.h"
#include "mainwindow/tests/UserFolderSandbox.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/imports/Model3DImportWizard.h"
#include "undo/UndoManager.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeySequence>
#include <QMatrix4x4>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

class ScriptedChooser : public FileDialogResponder
{
public:
    QStringList answer(const FileDialogRequest& request) override
    {
        requests << request;
        return replies.isEmpty() ? QStringList() : QStringList { replies.takeFirst() };
    }
    QList<FileDialogRequest> requests;
    QStringList replies;
};

PathShape* Square(float x, float side, int layer = 2)
{
    auto* p = new PathShape;
    p->AddVert(Point2 { x, 0 });
    p->AddVert(Point2 { x + side, 0 });
    p->AddVert(Point2 { x + side, side });
    p->AddVert(Point2 { x, side });
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    p->SetLayer(theApp.layers.value(layer));
    return p;
}

const char* const TwoRectSvg
    = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20mm" height="10mm" viewBox="0 0 20 10">
<rect x="0" y="0" width="8" height="10"/><rect x="12" y="0" width="8" height="10"/></svg>)";

void writeFile(const QString& path, const QByteArray& content)
{
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
}

QList<Shape*> CurrentPageShapes(const Project* project)
{
    QList<Shape*> shapes;
    for (MinNode* node = project->CurrentPage()->shapes.head; node; node = node->next)
        shapes << static_cast<Shape*>(node);
    return shapes;
}

class MainWindowDocumentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        sandbox.emplace(QDir(dir.path()));
        SetMessageBoxResponder(&answers);
        SetFileDialogResponder(&chooser);
        window = std::make_unique<MainWindow>();
        theApp.preferences->AutoSaveSeconds = 120;
    }
    void TearDown() override
    {
        window.reset();
        SetFileDialogResponder(nullptr);
        SetMessageBoxResponder(nullptr);
        sandbox.reset();
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    Project* project() const { return window->project(); }

    QStringList asked() const
    {
        QStringList titles;
        for (const MessageRequest& r : answers.requests)
            titles << r.title;
        return titles;
    }

    QTemporaryDir dir;
    std::optional<UserFolderSandbox> sandbox;
    RecordingMessageBoxResponder answers;
    ScriptedChooser chooser;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(MainWindowDocumentsTest, TheNotesShowOnLoadOnlyWhenTheProjectAndTheLoadAskForThem)
{
    QStringList shown;
    DialogFactory& dialogs = DialogFactory::instance();
    const auto savedRun = dialogs.runModal;
    dialogs.runModal = [&shown](QDialog& dialog) {
        shown << dialog.objectName();
        return int(QDialog::Rejected);
    };
    project()->AddShape(Square(0, 10), true);
    project()->SetNotes(QStringLiteral("first line\nsecond line"));
    project()->SetShowNotesOnLoad(1);
    const QString path = file(QStringLiteral("notes.qnpj"));
    chooser.replies << path;
    ASSERT_TRUE(window->SaveProject(true, false));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    saved.close();
    ASSERT_TRUE(bytes.contains("ShowOnLoad=\"1\""));

    const struct
    {
        const char* showOnLoad;
        bool askNotes;
        bool expected;
    } cases[] = { { "1", true, true }, { "1", false, false }, { "0", true, false }, { "2", true, false },
        { "one", true, false } };
    for (const auto& c : cases) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(
            QByteArray(bytes).replace("ShowOnLoad=\"1\"", QByteArray("ShowOnLoad=\"") + c.showOnLoad + "\""));
        out.close();
        shown.clear();
        ASSERT_TRUE(window->LoadProject(path, true, c.askNotes)) << c.showOnLoad;
        EXPECT_EQ(shown, c.expected ? QStringList { QStringLiteral("NotesDialog") } : QStringList())
            << c.showOnLoad << " " << c.askNotes;
        EXPECT_EQ(project()->notes, QStringLiteral("first line\nsecond line"));
    }
    dialogs.runModal = savedRun;
}

TEST_F(MainWindowDocumentsTest, AutoSaveOffNeverArmsTheTimer)
{
    theApp.preferences->AutoSaveSeconds = 0;
    window->StopAutoSaveTimer();
    window->StartAutoSaveTimer();
    EXPECT_FALSE(window->AutoSaveTimerRunning());
}

TEST_F(MainWindowDocumentsTest, DragsOfFilesAreTakenPlainTextIsRefused)
{
    struct Case
    {
        const char* name;
        std::function<void(QMimeData&)> fill;
        bool accepted;
    };
    const Case cases[] = {
        { "file URLs",
            [this](QMimeData& d) { d.setUrls({ QUrl::fromLocalFile(file(QStringLiteral("a.qnpj"))) }); },
            true },
        { "plain text", [](QMimeData& d) { d.setText(QStringLiteral("/tmp/a.qnpj")); }, false },
        { "items of another item view",
            [](QMimeData& d) { d.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), "x"); },
            false },
    };
    for (const Case& c : cases) {
        QMimeData data;
        c.fill(data);
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(false);
        QApplication::sendEvent(window.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted) << c.name;
    }

    // Text dropped all the same opens nothing.
    Project* before = project();
    QMimeData text;
    text.setText(file(QStringLiteral("a.qnpj")));
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    EXPECT_EQ(project(), before);
    EXPECT_TRUE(answers.requests.isEmpty());
}

namespace {

// Notes the class of each setup dialog the window's commands run ("(page)"
// for the page setup) and answers with the next result, Accepted once none is left.
class SetupDialogRecorder
{
public:
    SetupDialogRecorder()
        : saved(MainWindow::runProjectSetupDialog)
    {
        MainWindow::runProjectSetupDialog = [this](QDialog& dialog) {
            const QWidget* simpleButton = dialog.findChild<QWidget*>(QStringLiteral("simpleModeButton"));
            shown << QString::fromLatin1(dialog.metaObject()->className())
                    + (simpleButton && !simpleButton->isVisibleTo(&dialog) ? QStringLiteral(" (page)")
                                                                           : QString());
            return results.isEmpty() ? int(QDialog::Accepted) : results.takeFirst();
        };
    }
    ~SetupDialogRecorder() { MainWindow::runProjectSetupDialog = saved; }
    SetupDialogRecorder(const SetupDialogRecorder&) = delete;
    SetupDialogRecorder& operator=(const SetupDialogRecorder&) = delete;

    QStringList shown;
    QList<int> results;

private:
    std::function<int(QDialog&)> saved;
};

} // namespace

TEST_F(MainWindowDocumentsTest, TheSetupCommandsOpenTheEditDialogs)
{
    SetupDialogRecorder dialogs;
    theApp.preferences->SimpleProjectSetting = true;
    QAction* command = window->findChild<QAction*>(QStringLiteral("actionProject_Edit"));
    ASSERT_NE(command, nullptr);
    command->trigger();
    window->on_btnPageSetup_clicked();
    window->on_action_New_triggered();
    EXPECT_EQ(dialogs.shown,
        (QStringList { QStringLiteral("StackedProjectSetup"), QStringLiteral("ProjectSetup (page)"),
            QStringLiteral("StackedProjectSetup") }));
}

TEST_F(MainWindowDocumentsTest, AnAcceptedFirstSetupSchedulesTheWebFilesThenTheUpdateCheck)
{
    SetupDialogRecorder dialogs;
    QList<int> delays;
    window->scheduleTask = [&delays](int delayMs, std::function<void()>) { delays << delayMs; };
    theApp.workArea.stockSize = { 100.0f, 100.0f };
    const struct
    {
        int result;
        bool checks;
    } cases[] = { { 1, true }, { 0, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        delays.clear();
        dialogs.results = { c.result };
        window->NewProjectSetup();
        if (c.checks)
            EXPECT_EQ(delays.mid(0, 2), (QList<int> { 1500, 2000 }));
        else
            EXPECT_TRUE(delays.isEmpty());
    }
    theApp.workArea.stockSize = {};
}

// A profile names its transport: the window's device profile services read it.
TEST_F(MainWindowDocumentsTest, ADroppedDeviceProfileAsksFirst)
{
    const QString profile = file(QStringLiteral("router.qndev"));
    QFile out(profile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(
        R"({"DeviceList": [{"Name": "Custom GCode", "Type": "TCP", "DisplayName": "Dropped", "GUID": "abcdefghij"}]})");
    out.close();
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(profile) });
    const qsizetype before = theApp.preferences->DeviceList.size();

    answers.reply = 1; // No
    window->OpenDroppedUrls(&data, Point2());
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(theApp.preferences->DeviceList.size(), before);
    EXPECT_EQ(window->lastLoadedProfileDevice(), nullptr);

    answers.reply = 0;
    window->OpenDroppedUrls(&data, Point2());
    ASSERT_EQ(theApp.preferences->DeviceList.size(), before + 1);
    ASSERT_NE(window->lastLoadedProfileDevice(), nullptr);
    EXPECT_EQ(window->lastLoadedProfileDevice()->DisplayName, QStringLiteral("Dropped"));
}

// ---- The import and export commands of the File menu, which the session runs.

TEST_F(MainWindowDocumentsTest, TheFileMenuCommandsReachTheSession)
{
    // Import needs the design view on screen, as in the running program.
    window->show();
    QAction* importAction = window->findChild<QAction*>("actionImport");
    ASSERT_TRUE(importAction->isEnabled());
    EXPECT_EQ(QKeySequence(importAction->shortcut()), QKeySequence("Ctrl+I"));
    const QString svg = file(QStringLiteral("logo.svg"));
    writeFile(svg, TwoRectSvg);
    chooser.replies << svg;
    importAction->trigger();
    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_EQ(chooser.requests.last().title, "Import a file");
    EXPECT_EQ(CurrentPageShapes(project()).size(), 2);

    const QString out = file("copy.svg");
    theApp.preferences->LastExportType = QStringLiteral("SVG Files (*.svg)");
    chooser.replies << out;
    QAction* exportAction = window->findChild<QAction*>("actionExport");
    exportAction->setEnabled(true);
    exportAction->trigger();
    // The imported shapes are selected: the selection is what goes out.
    EXPECT_EQ(chooser.requests.last().title, "Export selected vectors to file");
    EXPECT_TRUE(QFileInfo(out).size() > 0);

    const QString prefs = file("mine.qnprefs");
    chooser.replies << prefs;
    window->findChild<QAction*>("actionExport_Prefs")->trigger();
    EXPECT_EQ(chooser.requests.last().title, "Export Prefences");
    EXPECT_TRUE(QFileInfo::exists(prefs));
    EXPECT_TRUE(answers.requests.isEmpty()) << asked().join(u',').toStdString();
}

namespace {

// Restores the runner of the import windows when a test ends.
struct ImportWindowRunner
{
    explicit ImportWindowRunner(std::function<int(QDialog&)> run)
        : saved(ImportWindows::run)
    {
        ImportWindows::run = std::move(run);
    }
    ~ImportWindowRunner() { ImportWindows::run = saved; }
    std::function<int(QDialog&)> saved;
};

// Waits for the wizard's 3-D page, types the rotation into a field of the
// page and clicks the insert button ("Insert 3D Model" or "Update 3D Model").
std::function<int(QDialog&)> TurnAndInsert(const char* field, double degrees)
{
    return [field, degrees](QDialog& dialog) {
        dialog.show();
        auto* wizard = qobject_cast<Model3DImportWizard*>(&dialog);
        for (int i = 0;
             i < 300 && dialog.isVisible() && wizard->currentPage() != Model3DImportWizard::ModelPage; ++i)
            QTest::qWait(10);
        if (!dialog.isVisible()) return dialog.result();
        auto* rotation = dialog.findChild<QDoubleSpinBox*>(QLatin1String(field));
        EXPECT_TRUE(rotation && rotation->isEnabled()) << field;
        if (rotation) rotation->setValue(degrees);
        wizard->insertButtonWidget()->click();
        return dialog.result();
    };
}

} // namespace

TEST_F(MainWindowDocumentsTest, AModelTurnedInTheWizardKeepsItsOrientation)
{
    window->show();
    const QString path = file(QStringLiteral("block.stl"));
    writeFile(path,
        "solid block\n"
        "facet normal 0 0 -1\nouter loop\nvertex 0 0 0\nvertex 20 0 0\nvertex 0 10 0\nendloop\nendfacet\n"
        "facet normal 0 0 1\nouter loop\nvertex 0 0 5\nvertex 20 0 5\nvertex 0 10 5\nendloop\nendfacet\n"
        "endsolid block\n");
    {
        const ImportWindowRunner runner(TurnAndInsert("sbRotateX", 90));
        chooser.replies << path;
        window->findChild<QAction*>("actionImport")->trigger();
    }
    const QList<Shape*> shapes = CurrentPageShapes(project());
    ASSERT_EQ(shapes.size(), 1) << asked().join(u',').toStdString();
    ASSERT_EQ(shapes[0]->GetType(), ShapeType::Model);
    auto* model = static_cast<ModelShape*>(shapes[0]);
    const QMatrix4x4 turned = model->Transform3D.ToQMatrix4x4();
    const QMatrix4x4 expected = [] {
        QMatrix4x4 m;
        m.rotate(-90, 1, 0, 0);
        return m;
    }();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(turned(r, c), expected(r, c), 1e-4) << r << "," << c;
    // Turned about X, the 10 mm side now stands up: the footprint is 20 x 5.
    const Box3& placed = model->GetBounds3D();
    EXPECT_NEAR(placed.width, 20, 1e-3);
    EXPECT_NEAR(placed.height, 5, 1e-3);
    EXPECT_NEAR(placed.depth, 10, 1e-3);

    // Edit 3D Model opens the same page on a copy, its X field reading 90;
    // turning it back is one undo step.
    window->SetSelection({ model });
    {
        const ImportWindowRunner runner(TurnAndInsert("sbRotateX", 0));
        window->on_actionEdit_Model_3D_triggered();
    }
    EXPECT_EQ(UndoManager::Instance().UndoText(), QStringLiteral("Edit 3D Model"));
    EXPECT_NEAR(model->GetBounds3D().height, 10, 1e-3) << "flat again";
    EXPECT_NEAR(model->GetBounds3D().depth, 5, 1e-3);
    UndoManager::Instance().Undo();
    EXPECT_NEAR(model->GetBounds3D().height, 5, 1e-3);
}

TEST_F(MainWindowDocumentsTest, ModelsReachTheToolpathBuilderAsDepthMapBitmaps)
{
    ASSERT_NE(CutBuilder::makeDepthMapBitmap, nullptr);
    ModelShape model;
    EXPECT_EQ(MainWindow::MakeDepthMapBitmap(nullptr, nullptr, nullptr, false), nullptr);
    QImage depth(8, 8, QImage::Format_Grayscale8);
    depth.fill(128);
    model.SetDepthMap(depth, 4.0f);
    model.SetTransform(Matrix2(Point2(30, 10)));
    std::unique_ptr<BitmapShape> bitmap(CutBuilder::makeDepthMapBitmap(&model, theApp.GetCutSetting(4)));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetLayer(), theApp.GetCutSetting(4));
    EXPECT_FLOAT_EQ(bitmap->Transform.dx, 30.0f);
    EXPECT_FLOAT_EQ(bitmap->Transform.dy, 10.0f);
    EXPECT_FALSE(bitmap->SourceImage.isNull());
    window.reset();
    EXPECT_EQ(CutBuilder::makeDepthMapBitmap, nullptr);
}
