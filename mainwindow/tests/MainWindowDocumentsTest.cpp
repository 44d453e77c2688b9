// The window's side of the document session, as the form's own actions,
// buttons and widgets run it: the File menu's commands and the setup
// commands reaching the session, the notes shown on load, the auto-save
// timer, drags over the window and the model commands over the import
// wizard; the page tabs, their menu and buttons and the lazily rendered
// thumbnails (run with QM_SCREENSHOT_DIR set, under a real X server, to save
// a picture of the tab row); the preferences in the window's widgets, their
// import and the SHX fonts; the window's project over the layer table. The
// session's own work is tested in DocumentSession*Test. Each group keeps its
// own fixture in a namespace of its own.
#include "mainwindow/MainWindow.h"

#include "WindowFixture.h"
#include "app/Preferences.h"
#include "app/SingleInstance.h"
#include "app/UiStyle.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/FileDialogs.h"
#include "cnc/Cut_Profile.h"
#include "cnc/ProjectOperationsBinding.h"
#include "cnc/builder/CutBuilder.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "geometry/arrangement/PlanarArrangementCache.h"
#include "mainwindow/AutoSaveFiles.h"
#include "mainwindow/document/ImportWindows.h"
#include "mainwindow/tests/UserFolderSandbox.h"
#include "mainwindow/tests/WindowTestShapes.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"
#include "shapes/text/FontRegistry.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/imports/Model3DImportWizard.h"
#include "ui/widgets/OriginWidget.h"
#include "undo/UndoImportShape.h"
#include "undo/UndoManager.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QMatrix4x4>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace file_commands {

namespace {

// Stands in for the file dialogs. A request is recorded, then the front reply is taken off the
// queue and returned; with the queue empty the answer is an empty list, which reads as a cancelled
// dialog. A test therefore queues one reply per dialog, in the order in which they will open.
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

// Two rectangles that do not touch, so the import test can expect exactly two shapes. The 20mm
// width over a viewBox of 20 makes one unit one millimetre.
const char* const TwoRectSvg
    = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20mm" height="10mm" viewBox="0 0 20 10">
<rect x="0" y="0" width="8" height="10"/><rect x="12" y="0" width="8" height="10"/></svg>)";

// A failed ASSERT in this helper ends the helper, not the test that called it, so the test runs on
// with the failure recorded. The file is closed on return, so the content is on disk before the
// caller uses the path.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
}

// Walks the page's linked list from head through next. The pointers are borrowed from the page and
// go stale once a shape is removed or the project is replaced. The cast is unchecked and relies on
// the list holding shapes.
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
    // The sandbox and both responders are in place before the window is constructed, so whatever
    // its start-up reads or asks already goes through them. The auto-save interval comes last
    // because constructing a window loads the stored preferences, which could overwrite a value
    // set earlier.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        sandbox.emplace(QDir(dir.path()));
        SetMessageBoxResponder(&answers);
        SetFileDialogResponder(&chooser);
        window = std::make_unique<MainWindow>();
        theApp.preferences->AutoSaveSeconds = 120;
    }
    // The window goes first, while the responders and the sandbox still serve it. The responders
    // are then unset because they point at members of this fixture, which die right after
    // TearDown.
    void TearDown() override
    {
        window.reset();
        SetFileDialogResponder(nullptr);
        SetMessageBoxResponder(nullptr);
        sandbox.reset();
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    Project* project() const { return window->project(); }

    // The titles of the message boxes shown so far. Tests stream them into a failed check, so that
    // an unexpected question or error shows up in the output by name.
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

TEST_F(MainWindowDocumentsTest, AutoSaveOffNeverArmsTheTimer)
{
    // Zero seconds means that auto-save is off. The timer is stopped first, so the check below
    // sees just what StartAutoSaveTimer did and not a timer armed earlier with the 120 seconds of
    // SetUp.
    theApp.preferences->AutoSaveSeconds = 0;
    window->StopAutoSaveTimer();
    window->StartAutoSaveTimer();
    EXPECT_FALSE(window->Documents().AutoSaveTimerRunning());
}

TEST_F(MainWindowDocumentsTest, DragsOfFilesAreTakenPlainTextIsRefused)
{
    struct Case
    {
        const char* name;
        std::function<void(QMimeData&)> fill;
        bool accepted;
    };
    // What decides is the kind of data, not its text: a path dragged as plain text is refused
    // although the same path as a URL would be taken, and the private format of an item view is
    // refused too.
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
        // Starting from refused, an accepted event can only be the window's own doing. sendEvent
        // delivers at once, so the answer can be read from the event on the stack in the next
        // step.
        enter.setAccepted(false);
        QApplication::sendEvent(window.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted) << c.name;
    }

    // Text dropped all the same opens nothing.
    Project* before = project();
    // A drop can be delivered without an accepted drag before it, so the drop handler has to tell
    // text from files itself. The project pointer must be unchanged and no message may appear.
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
    // The runner is a static hook shared by the whole process, so the one in place is kept first
    // and put back by the destructor. The installed lambda holds this, hence the recorder must
    // outlive the commands that a test runs.
    SetupDialogRecorder()
        : saved(DocumentSession::runProjectSetupDialog)
    {
        DocumentSession::runProjectSetupDialog = [this](QDialog& dialog) {
            // The same dialog class serves the project and the page setup; a hidden
            // simpleModeButton marks the page setup. isVisibleTo asks whether the button would
            // show if the dialog did. Plain isVisible would be false in both cases, as the dialog
            // is not shown here.
            const QWidget* simpleButton = dialog.findChild<QWidget*>(QStringLiteral("simpleModeButton"));
            shown << QString::fromLatin1(dialog.metaObject()->className())
                    + (simpleButton && !simpleButton->isVisibleTo(&dialog) ? QStringLiteral(" (page)")
                                                                           : QString());
            return results.isEmpty() ? int(QDialog::Accepted) : results.takeFirst();
        };
    }
    ~SetupDialogRecorder() { DocumentSession::runProjectSetupDialog = saved; }
    // A copy would restore the saved runner a second time, while the installed lambda would still
    // point at the first recorder.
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
    // With the simple setting on, both editing the project and File > New run StackedProjectSetup,
    // while the page button still runs the full ProjectSetup in its page form. The recorder
    // accepts the three dialogs, and the list is compared in the order of the commands.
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
    // The scheduler is replaced by one that notes the delay and drops the task, so nothing is
    // fetched and the test does not wait.
    window->Startup().scheduleTask = [&delays](int delayMs, std::function<void()>) { delays << delayMs; };
    theApp.workArea.stockSize = { 100.0f, 100.0f };
    const struct
    {
        int result;
        bool checks;
    } cases[] = { { 1, true }, { 0, false } };
    // Result 1 is QDialog::Accepted and 0 is Rejected. After an accepted setup the first two
    // delays must be 1500 and then 2000 ms; mid(0, 2) leaves room for further tasks behind them. A
    // rejected setup must schedule nothing at all.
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
    // theApp outlives the window and the test, so the stock size is put back by hand.
    theApp.workArea.stockSize = {};
}

// Every way to another project leaves nothing to undo or redo, and the Undo
// and Redo entries say so at once: the history went with the project whose
// shapes it held, without an event of its own.
TEST_F(MainWindowDocumentsTest, AReplacedProjectLeavesNothingToUndoOrRedo)
{
    SetupDialogRecorder dialogs;
    // Tasks that the replaced projects schedule are swallowed here, as they would otherwise run
    // during later tests.
    window->Startup().scheduleTask = [](int, std::function<void()>) {};
    theApp.preferences->SimpleProjectSetting = false;
    const bool wasFirst = IsFirstInstance();
    SetFirstInstance(true); // only the first instance offers its backup
    // A scope guard and not a plain call at the end, because a failed ASSERT leaves the test early
    // and the instance flag is shared by the process.
    const auto restoreInstance = qScopeGuard([wasFirst] { SetFirstInstance(wasFirst); });
    const QString saved = file(QStringLiteral("box.qnpj"));
    UndoManager::Instance().Push(new UndoImportShape(Square(0, 10), QStringLiteral("Add Box"), true));
    // The queued reply answers the Save As dialog, so the project lands in box.qnpj. The entries
    // below load this same file by different routes.
    chooser.replies << saved;
    ASSERT_TRUE(window->SaveProject(true, false));
    QAction* undo = window->findChild<QAction*>(QStringLiteral("actionUndo"));
    QAction* redo = window->findChild<QAction*>(QStringLiteral("actionRedo"));
    ASSERT_TRUE(undo && redo);

    const struct
    {
        const char* path;
        // Each entry replaces the project in one way and is run by the loop below in this order.
        // The order matters for the recent project, whose menu must already have an entry by the
        // time its turn comes.
        std::function<void()> replace;
    } paths[] = {
        { "File > New", [&] { window->findChild<QAction*>(QStringLiteral("action_New"))->trigger(); } },
        { "File > Open",
            [&] {
                chooser.replies << saved;
                window->findChild<QAction*>(QStringLiteral("action_Open"))->trigger();
            } },
        { "Open Project in the setup of a new project",
            [&] {
                // Plays the user who presses Open Project inside the setup dialog: the reply is
                // queued, the click loads the file, and the result that the click left in the
                // dialog goes back to the command. This runner stays installed after the entry and
                // is replaced at the end of the loop pass.
                DocumentSession::runProjectSetupDialog = [&](QDialog& dialog) {
                    chooser.replies << saved;
                    dialog.findChild<QPushButton*>(QStringLiteral("openFileButton"))->click();
                    return dialog.result();
                };
                window->findChild<QAction*>(QStringLiteral("action_New"))->trigger();
            } },
        { "a recent project",
            [&] {
                QMenu* recent = window->Documents().RecentProjectsMenu();
                ASSERT_TRUE(recent && !recent->actions().isEmpty());
                recent->actions().first()->trigger();
            } },
        { "a dropped project",
            [&] {
                QMimeData data;
                data.setUrls({ QUrl::fromLocalFile(saved) });
                window->OpenDroppedUrls(&data, Point2());
            } },
        { "the restore offer at start",
            [&] {
                const QString backup = AutoSaveFiles::ProjectBackupPath(saved);
                // QFile::copy does not overwrite, so a backup already lying there would make the
                // copy below fail.
                QFile::remove(backup);
                ASSERT_TRUE(QFile::copy(saved, backup));
                // The restore file names the project together with its backup, and the offer at
                // start works from this file. Both files must exist before OfferRestoreFromBackup
                // is called.
                writeFile(AutoSaveFiles::RestoreFilePath(theApp.settingsDir),
                    AutoSaveFiles::RestoreText(saved, backup));
                answers.reply = 0; // Yes: load the backup
                window->Documents().OfferRestoreFromBackup();
            } },
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.path);
        // Something to undo and something to redo, in the project that goes.
        UndoManager::Instance().Push(new UndoImportShape(Square(20, 10), QStringLiteral("Add Box"), true));
        // Two commands pushed and one undone leave one on either side: Undo still reads "Undo Add
        // Box" and Redo is enabled. Without both, the checks after the replacement would pass
        // without proving anything.
        UndoManager::Instance().Push(new UndoImportShape(Square(40, 10), QStringLiteral("Add Box"), true));
        UndoManager::Instance().Undo();
        ASSERT_TRUE(undo->isEnabled());
        ASSERT_TRUE(redo->isEnabled());
        ASSERT_EQ(undo->text(), QStringLiteral("Undo Add Box"));
        // Nothing to ask before the close; the name tells the projects apart.
        project()->modified = false;
        // The marker name exists only on the project that goes. If it is still there after the
        // replacement, the ASSERT stops the test, since an empty history would then say nothing
        // about replacing projects.
        project()->fileName = QStringLiteral("the project that goes");
        answers.reply = 0;
        p.replace();
        ASSERT_NE(project()->fileName, QStringLiteral("the project that goes")) << "not replaced";
        // The manager and the two menu entries are checked separately: an empty history is not
        // enough if the entries still offer the command of the old project until the next event.
        EXPECT_FALSE(UndoManager::Instance().CanUndo());
        EXPECT_FALSE(undo->isEnabled());
        EXPECT_FALSE(redo->isEnabled());
        EXPECT_EQ(undo->text(), QStringLiteral("Undo"));
        EXPECT_EQ(redo->text(), QStringLiteral("Redo"));
        // Puts back a runner that simply accepts, so that the next entry is not answered by the
        // one that presses Open Project. The recorder's destructor restores the real runner at the
        // end.
        DocumentSession::runProjectSetupDialog = [](QDialog&) { return int(QDialog::Accepted); };
    }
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
    // One file but two shapes, one for each rectangle of the SVG, and they land on the current
    // page.
    EXPECT_EQ(CurrentPageShapes(project()).size(), 2);

    const QString out = file("copy.svg");
    // The export dialog starts from the last type used; naming SVG here fixes the format whatever
    // the preferences held before.
    theApp.preferences->LastExportType = QStringLiteral("SVG Files (*.svg)");
    chooser.replies << out;
    QAction* exportAction = window->findChild<QAction*>("actionExport");
    // trigger() does nothing on a disabled action, so the action is enabled by hand and the test
    // does not depend on when the window would do it.
    exportAction->setEnabled(true);
    exportAction->trigger();
    // The imported shapes are selected: the selection is what goes out.
    EXPECT_EQ(chooser.requests.last().title, "Export selected vectors to file");
    // The size of a missing file reads as 0, so this one check covers both a file that was not
    // written and an empty one.
    EXPECT_TRUE(QFileInfo(out).size() > 0);

    const QString prefs = file("mine.qnprefs");
    chooser.replies << prefs;
    window->findChild<QAction*>("actionExport_Prefs")->trigger();
    EXPECT_EQ(chooser.requests.last().title, "Export Prefences");
    EXPECT_TRUE(QFileInfo::exists(prefs));
    // None of the three commands may have shown a message box; on failure the titles tell which
    // one did.
    EXPECT_TRUE(answers.requests.isEmpty()) << asked().join(u',').toStdString();
}

namespace {

// Restores the runner of the import windows when a test ends.
struct ImportWindowRunner
{
    // The current runner is copied into saved before the body replaces it. Tests open a block
    // around this object, so that the real runner is back as soon as the command under test has
    // returned.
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
    // The field name is captured as a bare pointer, so it has to outlive the runner; the callers
    // pass string literals.
    return [field, degrees](QDialog& dialog) {
        // The dialog is shown and not executed. The wait below turns the event loop instead, which
        // lets the wizard load the model while this function stays in control.
        dialog.show();
        auto* wizard = qobject_cast<Model3DImportWizard*>(&dialog);
        (void)QTest::qWaitFor(
            [&] { return !dialog.isVisible() || wizard->currentPage() == Model3DImportWizard::ModelPage; },
            10000);
        // A wizard that closed before reaching its model page has nothing to turn, so its own
        // result is passed on. After a wait of ten seconds with the wizard still open, the code
        // goes on and the check on the field reports the trouble.
        if (!dialog.isVisible()) return dialog.result();
        auto* rotation = dialog.findChild<QDoubleSpinBox*>(QLatin1String(field));
        EXPECT_TRUE(rotation && rotation->isEnabled()) << field;
        if (rotation) rotation->setValue(degrees);
        // The click ends the wizard and sets its result, which is returned just as exec() would
        // return it.
        wizard->insertButtonWidget()->click();
        return dialog.result();
    };
}

} // namespace

TEST_F(MainWindowDocumentsTest, AModelTurnedInTheWizardKeepsItsOrientation)
{
    window->show();
    const QString path = file(QStringLiteral("block.stl"));
    // Two triangles, at z 0 and z 5, with legs of 20 along x and 10 along y. Their bounds are 20 x
    // 10 x 5, three different sides, so a turn about an axis shows in the sizes.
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
        // Typing 90 in the wizard matches a turn of -90 degrees in this matrix. About X that sends
        // y to -z and z to y, so the depth of 5 becomes the height and the height of 10 becomes
        // the depth.
        m.rotate(-90, 1, 0, 0);
        return m;
    }();
    // Only the 3 x 3 part is compared. The fourth column holds the translation, which depends on
    // where the model was placed.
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
        // A fresh runner that types 0, where the first one typed 90. The height goes from 5 back
        // to 10 and the depth from 10 to 5; the single Undo below must bring the height back to 5.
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
    // The toolpath builder makes its bitmaps through this static hook. It is set while a window
    // exists and is null again once the window is gone, which the end of the test checks.
    ASSERT_NE(CutBuilder::makeDepthMapBitmap, nullptr);
    // The model stands alone on the stack, in no project: the conversion needs just its depth map,
    // its transform and a layer.
    ModelShape model;
    // No model gives no bitmap, so callers of the hook must be ready for null.
    EXPECT_EQ(MainWindow::MakeDepthMapBitmap(nullptr, nullptr, nullptr, false), nullptr);
    QImage depth(8, 8, QImage::Format_Grayscale8);
    depth.fill(128);
    model.SetDepthMap(depth, 4.0f);
    model.SetTransform(Matrix2(Point2(30, 10)));
    // The caller owns the bitmap that comes back, hence the unique_ptr. It must carry the layer
    // passed in and the model's offset of 30, 10.
    std::unique_ptr<BitmapShape> bitmap(CutBuilder::makeDepthMapBitmap(&model, theApp.GetCutSetting(4)));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetLayer(), theApp.GetCutSetting(4));
    EXPECT_FLOAT_EQ(bitmap->Transform.dx, 30.0f);
    EXPECT_FLOAT_EQ(bitmap->Transform.dy, 10.0f);
    EXPECT_FALSE(bitmap->SourceImage.isNull());
    window.reset();
    EXPECT_EQ(CutBuilder::makeDepthMapBitmap, nullptr);
}

} // namespace file_commands

namespace page_tabs {

namespace {

// Four vertices joined by four lines; the modulo makes the last line run from vertex 3 back to
// vertex 0, which closes the outline. The shape is made on the heap and sits on layer 2.
PathShape* Square(float x, float y, float side)
{
    auto* p = new PathShape;
    p->AddVert(Point2 { x, y });
    p->AddVert(Point2 { x + side, y });
    p->AddVert(Point2 { x + side, y + side });
    p->AddVert(Point2 { x, y + side });
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    p->SetLayer(theApp.layers.value(2));
    return p;
}

// Renders at one fixed size and in one pixel format, so that two icons can be compared pixel by
// pixel with ==.
QImage IconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(64, 64)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Bytes that are no PNG give a null image, and two null images compare equal. A test should
// therefore check for null before it relies on a comparison.
QImage PngImage(const QByteArray& png)
{
    QImage image;
    image.loadFromData(png, "PNG");
    return image.convertToFormat(QImage::Format_ARGB32);
}

class MainWindowPagesTest : public ::testing::Test
{
protected:
    // The settings folder is set before the window is constructed, so the window starts from an
    // empty folder and not from the preferences of the user who runs the tests.
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        window = std::make_unique<MainWindow>();
        tabs = window->findChild<QTabBar*>(QStringLiteral("tbPages"));
        ASSERT_NE(tabs, nullptr);
    }
    // The settings folder is cleared after the window is gone, so anything stored while it closes
    // still goes to the temporary folder.
    void TearDown() override
    {
        window.reset();
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }

    // Asks the window at each call, so the tests follow along when the window replaces its
    // project.
    Project& project() const { return *window->project(); }
    QToolButton* button(const char* name) const
    {
        return window->findChild<QToolButton*>(QLatin1String(name));
    }

    // Pages named by the given names, the first one current.
    void MakePages(const QStringList& names)
    {
        // Pages are added but not removed, so the list must be at least as long as the pages that
        // exist. Adding makes the new page current, hence the return to tab 0. The names go
        // straight into the project, and RebuildPageTabs then brings the labels in line.
        while (project().PageCount() < names.size())
            window->on_btnAddPage_clicked();
        for (int i = 0; i < names.size(); ++i)
            project().SetPageName(i, names[i]);
        tabs->setCurrentIndex(0);
        window->RebuildPageTabs();
        ASSERT_EQ(project().currentPage, 0);
    }
    // The page is marked modified after the insert, which makes its thumbnail stale. Nothing is
    // rendered until a refresh is scheduled and the event loop runs.
    void AddToPage(int page, Shape* shape)
    {
        project().InsertShapeOnPage(shape, true, page, false, nullptr);
        project().MarkPageModified(page);
    }
    // The stored names, empty for a page that goes by its default name. TabTexts gives what the
    // user reads, where such a page shows as "Page 2", for example.
    QStringList PageNames() const
    {
        QStringList names;
        for (int i = 0; i < project().PageCount(); ++i)
            names << project().PageStoredName(i);
        return names;
    }
    QStringList TabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
        return texts;
    }
    // Finds the entry by its exact text and gives null when there is none. The tests use the
    // result unchecked, so a reworded menu entry shows up as a crash here and not as a failed
    // check.
    QAction* MenuAction(QMenu* menu, const QString& text) const
    {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
    int StalePages() const
    {
        int n = 0;
        for (int i = 0; i < project().PageCount(); ++i)
            n += project().Page(i)->thumbnailStale ? 1 : 0;
        return n;
    }
    // One pass of the event loop renders one thumbnail, so three stale pages need three passes.
    // The limit of 20 keeps a refresh that was not scheduled from hanging the test.
    void RenderAllThumbnails()
    {
        for (int i = 0; i < 20 && StalePages() > 0; ++i)
            QCoreApplication::processEvents();
        ASSERT_EQ(StalePages(), 0);
    }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
    QTabBar* tabs = nullptr;
};

TEST_F(MainWindowPagesTest, TheTabsFollowThePagesAndOnePageCannotBeRemoved)
{
    EXPECT_TRUE(tabs->isMovable());
    EXPECT_EQ(tabs->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(tabs->iconSize().width(), QFontMetrics(tabs->font()).height());
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_FALSE(button("btnRemovePage")->isEnabled());
    // Made without a parent, so the test owns the menu. Its entries reflect the pages at the time
    // it was made, here a single page.
    std::unique_ptr<QMenu> menu(window->Documents().Tabs().MakeMenu(0, nullptr));
    EXPECT_FALSE(MenuAction(menu.get(), QStringLiteral("Remove Page"))->isEnabled());
    // Calling the slot goes around the disabled button, so the slot itself must refuse to remove
    // the last page, and do so without asking.
    window->on_btnRemovePage_clicked();
    MenuAction(menu.get(), QStringLiteral("Remove Page"))->trigger();
    EXPECT_TRUE(answers.requests.isEmpty());
    EXPECT_EQ(project().PageCount(), 1);

    button("btnAddPage")->click();
    EXPECT_EQ(project().PageCount(), 2);
    EXPECT_EQ(tabs->count(), 2);
    // The new page comes after the current one and becomes current, so the tab index goes from 0
    // to 1.
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_TRUE(button("btnRemovePage")->isEnabled());

    // Removing asks first; No keeps the page.
    answers.reply = 1;
    button("btnRemovePage")->click();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, QStringLiteral("Delete Page"));
    EXPECT_EQ(project().PageCount(), 2);
    // Reply 0 is Yes and 1 is No. After Yes the project is back to one page and the button is
    // disabled again.
    answers.reply = 0;
    button("btnRemovePage")->click();
    EXPECT_EQ(project().PageCount(), 1);
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_FALSE(button("btnRemovePage")->isEnabled());
}

TEST_F(MainWindowPagesTest, TheMenuInsertsAfterTheCurrentPageAndDuplicatesTheClickedOne)
{
    MakePages({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    AddToPage(2, Square(0, 0, 10));

    // The menu belongs to tab 2, while page 0 is current. Insert Page goes by the current page, so
    // the new one lands at index 1, between A and B, and not behind C.
    std::unique_ptr<QMenu> menu(window->Documents().Tabs().MakeMenu(2, nullptr));
    MenuAction(menu.get(), QStringLiteral("Insert Page"))->trigger();
    QStringList names = PageNames();
    ASSERT_EQ(names.size(), 4);
    // The name that the new page was given is blanked before the comparison, as only its position
    // matters here; the next check covers its label.
    names[1].clear();
    EXPECT_EQ(names, (QStringList { "A", "", "B", "C" }));
    EXPECT_EQ(TabTexts().at(1), project().PageName(1));
    EXPECT_EQ(project().currentPage, 1);

    // The insert moved C from index 2 to 3. Duplicate Page goes by the clicked tab, so the copy
    // appears at 4, is current and holds shapes, as C does.
    menu.reset(window->Documents().Tabs().MakeMenu(3, nullptr));
    MenuAction(menu.get(), QStringLiteral("Duplicate Page"))->trigger();
    ASSERT_EQ(project().PageCount(), 5);
    EXPECT_EQ(project().currentPage, 4);
    EXPECT_NE(project().Page(4)->shapes.head, nullptr);
    EXPECT_EQ(tabs->count(), 5);

    // The button duplicates the current page.
    tabs->setCurrentIndex(0);
    button("btnDuplicatePage")->click();
    EXPECT_EQ(project().PageCount(), 6);
    EXPECT_EQ(project().currentPage, 1);
    // Page A is empty, and so is its copy at index 1. A copy with shapes would mean that the
    // button had duplicated some other page.
    EXPECT_EQ(project().Page(1)->shapes.head, nullptr);
}

TEST_F(MainWindowPagesTest, ARenameToBlankShowsTheDefaultName)
{
    MakePages({ QStringLiteral("A"), QStringLiteral("B") });
    struct Case
    {
        QString typed;
        bool accept;
        QString stored;
        QString shown;
    };
    // The cases run one after the other on the same page, so the cancelled second one keeps the
    // "Lid" of the first. Blanks around a name are trimmed; three blanks leave nothing, so an
    // empty name is stored and page index 1 shows as "Page 2".
    const QList<Case> cases {
        { QStringLiteral("  Lid  "), true, QStringLiteral("Lid"), QStringLiteral("Lid") },
        { QStringLiteral("Base"), false, QStringLiteral("Lid"), QStringLiteral("Lid") },
        { QStringLiteral("   "), true, QString(), QStringLiteral("Page 2") },
    };
    for (const Case& c : cases) {
        QString label;
        // The rename blocks in a modal dialog, so the answer is queued beforehand and runs inside
        // the dialog's own event loop. The captures by reference hold because the rename returns
        // after the dialog has closed. A failed ASSERT in here leaves just the lambda.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            label = dialog->labelText();
            dialog->setTextValue(c.typed);
            c.accept ? dialog->accept() : dialog->reject();
        });
        window->OnPageTabDoubleClicked(1);
        EXPECT_EQ(label, QStringLiteral("Page name (leave blank for default \"Page 2\"):"));
        EXPECT_EQ(project().PageStoredName(1), c.stored) << c.typed.toStdString();
        EXPECT_EQ(tabs->tabText(1), c.shown) << c.typed.toStdString();
    }
}

TEST_F(MainWindowPagesTest, ADraggedTabKeepsItsIconAndTheTabsAreRelabelled)
{
    MakePages({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    AddToPage(2, Square(0, 0, 10));
    project().MarkPageModified(2);
    window->ScheduleThumbnailRefresh();
    RenderAllThumbnails();
    const QImage pageC = PngImage(project().PageThumbnail(2));
    ASSERT_FALSE(pageC.isNull());
    // Page A is empty and page C has a square. Were their thumbnails alike, the icon checks after
    // the move could not tell which page an icon belongs to.
    ASSERT_NE(PngImage(project().PageThumbnail(0)), pageC);
    // The cache key identifies the icon's data, so finding the same key after the move shows that
    // the icon travelled with its tab and was not made again.
    const qint64 iconOfC = tabs->tabIcon(2).cacheKey();

    // Moving the tab from 2 to 0 must also move the page in the project: A, B, C becomes C, A, B
    // in the stored names as well as on the tabs.
    tabs->moveTab(2, 0);
    EXPECT_EQ(PageNames(), (QStringList { "C", "A", "B" }));
    EXPECT_EQ(TabTexts(), (QStringList { "C", "A", "B" }));
    EXPECT_EQ(tabs->tabIcon(0).cacheKey(), iconOfC);
    EXPECT_EQ(IconImage(tabs->tabIcon(0)), IconImage(QIcon(QPixmap::fromImage(pageC))));
    EXPECT_NE(IconImage(tabs->tabIcon(1)), IconImage(tabs->tabIcon(0)));
}

TEST_F(MainWindowPagesTest, ThumbnailsRenderOnePerEventLoopPass)
{
    MakePages({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    // Clears what MakePages left stale, so that the passes counted below belong to the three pages
    // marked next.
    RenderAllThumbnails();
    for (int i = 0; i < 3; ++i) {
        AddToPage(i, Square(float(i) * 5, 0, 10));
        project().MarkPageModified(i);
    }
    QSignalSpy rendered(&window->Documents().Tabs(), &PageTabs::thumbnailChanged);
    window->ScheduleThumbnailRefresh();
    // The second call must not queue a second round: after three passes the spy still holds three
    // signals, and a fourth pass adds none.
    window->ScheduleThumbnailRefresh();
    for (int pass = 1; pass <= 3; ++pass) {
        QCoreApplication::processEvents();
        // Pass 1 leaves two stale pages, pass 2 one and pass 3 none. The signal carries the page
        // index, which is pass - 1, so the pages are rendered from left to right.
        EXPECT_EQ(StalePages(), 3 - pass) << pass;
        ASSERT_EQ(rendered.size(), pass);
        EXPECT_EQ(rendered.last().at(0).toInt(), pass - 1);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(rendered.size(), 3);
    EXPECT_FALSE(tabs->tabIcon(1).isNull());

    // Leaving a page whose thumbnail is stale renders it after the switch.
    project().MarkPageModified(0);
    tabs->setCurrentIndex(1);
    EXPECT_EQ(project().currentPage, 1);
    // Right after the switch the thumbnail is still stale: the switch itself does not wait for the
    // rendering, which follows in the next pass of the event loop.
    EXPECT_TRUE(project().Page(0)->thumbnailStale);
    QCoreApplication::processEvents();
    EXPECT_FALSE(project().Page(0)->thumbnailStale);
}

TEST_F(MainWindowPagesTest, TurningThePageTabsOffHidesTheRowAndAsksForThePanel)
{
    auto* row = window->findChild<QWidget*>(QStringLiteral("pageTabsContainer"));
    ASSERT_NE(row, nullptr);
    QSignalSpy panel(&window->Documents().Tabs(), &PageTabs::panelRequested);
    theApp.preferences->ShowPageTabs = false;
    window->UpdatePageTabsVisibility();
    // isHidden tells whether the row itself was hidden. isVisible would be false in either case,
    // because this test does not show the window.
    EXPECT_TRUE(row->isHidden());
    EXPECT_EQ(panel.size(), 1);

    // Pages added meanwhile show once the row is back.
    window->on_btnAddPage_clicked();
    theApp.preferences->ShowPageTabs = true;
    window->UpdatePageTabsVisibility();
    EXPECT_FALSE(row->isHidden());
    EXPECT_EQ(tabs->count(), 2);
    // Still one request for the panel: hiding the row asks for it, while showing the row again
    // does not.
    EXPECT_EQ(panel.size(), 1);
}

TEST_F(MainWindowPagesTest, ClickingATabSwitchesThePageAndKeepsTheTabs)
{
    // The clicks below aim at tab rectangles, so the window needs a real size and must be shown
    // for the tabs to be laid out.
    window->resize(1000, 600);
    window->show();
    window->on_btnAddPage_clicked();
    QCoreApplication::processEvents();
    ASSERT_EQ(project().currentPage, 1);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCoreApplication::processEvents();
    // Further passes let queued work such as the thumbnail refresh finish, so the tabs are checked
    // as the user would find them and not halfway through an update.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(project().currentPage, 0);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->currentIndex(), 0);
    // The second tab must still lie inside the bar. If the bar shrank after the switch, the tab
    // would exist but could not be clicked.
    EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(1)));
    EXPECT_GE(tabs->width(), tabs->tabRect(1).right());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(project().currentPage, 1);
    EXPECT_EQ(tabs->count(), 2);
}

TEST_F(MainWindowPagesTest, TheTabMenuRunsOnTheClickedTab)
{
    window->resize(1000, 600);
    window->show();
    window->on_btnAddPage_clicked();
    tabs->setCurrentIndex(0);
    QCoreApplication::processEvents();
    // Opening the context menu blocks until the menu closes, so its use is queued beforehand and
    // runs in the menu's own event loop. The menu is closed at the end to let the call below
    // return.
    QTimer::singleShot(50, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Insert Page")) a->trigger();
        menu->close();
    });
    window->OnPageTabContextMenu(tabs->tabRect(1).center());
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    // The menu was opened on tab 1 while page 0 was current; the page inserted after page 0 gets
    // index 1 and becomes current.
    EXPECT_EQ(project().PageCount(), 3);
    EXPECT_EQ(project().currentPage, 1);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_FALSE(tabs->isHidden());
}

TEST_F(MainWindowPagesTest, ScreenshotOfTheTabRow)
{
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    // Without the variable the test counts as skipped, not as passed, so an ordinary run shows
    // that no picture was made.
    if (folder.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    MakePages({ QStringLiteral("Lid"), QString(), QStringLiteral("Base") });
    AddToPage(0, Square(0, 0, 200));
    AddToPage(2, Square(50, 50, 100));
    AddToPage(2, Square(300, 100, 150));
    for (int i = 0; i < 3; ++i)
        project().MarkPageModified(i);
    window->resize(1200, 700);
    window->show();
    window->ScheduleThumbnailRefresh();
    RenderAllThumbnails();
    QCoreApplication::processEvents();
    auto* row = window->findChild<QWidget*>(QStringLiteral("pageTabsContainer"));
    EXPECT_TRUE(row->grab().save(QDir(folder).filePath(QStringLiteral("page_tabs.png"))));
}

} // namespace

} // namespace page_tabs

namespace window_preferences {

namespace {

// Gives the same answer to every request, unlike a queue of replies. An empty list stands for a
// cancelled dialog, and the recorded requests show whether a dialog was reached at all.
class AnsweringFileDialogs : public FileDialogResponder
{
public:
    QStringList answer(const FileDialogRequest& request) override
    {
        requests << request;
        return chosen;
    }
    QList<FileDialogRequest> requests;
    QStringList chosen;
};

class MainWindowPreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        SetFileDialogResponder(&dialogs);
        window = std::make_unique<MainWindow>();
        // The lambda reads the member at the time of the call, so a test changes the system locale
        // just by assigning to locale. It is installed after construction and thus has no say in
        // the language chosen at start-up.
        window->Language().systemLocaleName = [this] { return locale; };
    }
    void TearDown() override
    {
        window.reset();
        SetFileDialogResponder(nullptr);
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    // The file is named .ini but holds JSON, as Write and Read show.
    QString PrefsPath() const { return settings.filePath(QStringLiteral("prefs.ini")); }
    static void Write(const QString& path, const QByteArray& json)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    // A missing or unreadable file gives an empty object, whose values fall back to the default
    // passed by the caller. Tests therefore pass a default that differs from the expected value,
    // as in toBool(true) where false is expected.
    static QJsonObject Read(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    QStringList Backups() const
    {
        return QDir(settings.filePath(QStringLiteral("backup/prefs")))
            .entryList({ QStringLiteral("*.qnprefs") }, QDir::Files);
    }
    QCheckBox* Box(const char* name) const { return window->findChild<QCheckBox*>(QLatin1String(name)); }
    QAction* Action(const char* name) const { return window->findChild<QAction*>(QLatin1String(name)); }
    Preferences& prefs() const { return *theApp.preferences; }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    AnsweringFileDialogs dialogs;
    std::unique_ptr<MainWindow> window;
    QString locale = QStringLiteral("en_US");
};

TEST_F(MainWindowPreferencesTest, ImportingWithShapesIsRefusedBeforeAnythingIsStored)
{
    window->show();
    auto* line = new PathShape;
    line->AddVert(Point2(0, 0));
    line->AddVert(Point2(10, 0));
    line->AddPrim(Prim::Line, 0, 1);
    line->SetLayer(theApp.layers.value(2));
    // A single shape makes the project count as active.
    window->project()->AddShape(line, true);
    dialogs.chosen = { settings.filePath(QStringLiteral("other.qnprefs")) };

    Action("actionImport_Prefs")->trigger();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].icon, AlertIcon::Critical);
    EXPECT_EQ(answers.requests[0].text,
        "You may not import preferences with an active project. Please select "
        "File > New from the menu and try again.");
    // No file dialog was opened and no preferences file was written, so the refusal comes before
    // the choice of a file and before the current preferences are stored.
    EXPECT_TRUE(dialogs.requests.isEmpty());
    EXPECT_FALSE(QFile::exists(PrefsPath()));
}

TEST_F(MainWindowPreferencesTest, ImportStoresInstallsLoadsAppliesAndRefreshes)
{
    window->show();
    // Both the window and the stored file start unlocked. The lock that is on after the import can
    // thus come only from the chosen file.
    Action("actionLock_Aspect")->setChecked(false);
    Write(PrefsPath(), R"({"LockAspect": false})");
    const QString chosen = settings.filePath(QStringLiteral("chosen.qnprefs"));
    Write(chosen, R"({"LockAspect": true, "AnchorH": 0, "AnchorV": 2, "SHXPath": "/no/such/shx/folder"})");
    dialogs.chosen = { chosen };
    answers.reply = 0; // Yes, overwrite

    Action("actionImport_Prefs")->trigger();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].text, "Current preferences will be overwritten. Continue?");
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_TRUE(dialogs.requests[0].filters.join(";").contains("*.qnprefs *.qnzip *.qnvendor"));
    // Stored first: the old file went into the backups.
    ASSERT_EQ(Backups().size(), 1);
    // The backup holds the old value, false. With true as the default, a backup without the key
    // would fail the check too.
    EXPECT_FALSE(
        Read(settings.filePath("backup/prefs/" + Backups().first())).value("LockAspect").toBool(true));
    // Installed, loaded and applied.
    EXPECT_EQ(Read(PrefsPath()).value("AnchorV").toInt(), 2);
    EXPECT_TRUE(Action("actionLock_Aspect")->isChecked());
    ALIGN_H h;
    ALIGN_V v;
    // alignment writes to both arguments. The 0 and 2 read back are the AnchorH and AnchorV of the
    // chosen file, so the import reached the widget and not just the file.
    window->NumericBar().Origin()->alignment(h, v);
    EXPECT_EQ(int(h), 0);
    EXPECT_EQ(int(v), 2);
    // Refreshed: the SHX folder of the new file was looked for.
    EXPECT_TRUE(window->ShxFolderMissing());
}

TEST_F(MainWindowPreferencesTest, ACancelledQuestionStillStoresAndReappliesTheCurrentPreferences)
{
    window->show();
    Write(PrefsPath(), R"({"LockAspect": true})");
    // With false the preferences are read from the file first; with true, as in the tests below,
    // the record in memory is applied as it stands.
    ASSERT_TRUE(window->ApplyPreferences(false));
    // Now the window says unlocked while the file still says locked. The false found in the file
    // afterwards shows that the window's state was stored, although the question was answered with
    // No.
    Action("actionLock_Aspect")->setChecked(false);
    dialogs.chosen = { settings.filePath(QStringLiteral("chosen.qnprefs")) };
    Write(dialogs.chosen[0], R"({"AnchorH": 2})");
    answers.reply = 1; // No

    Action("actionImport_Prefs")->trigger();
    EXPECT_EQ(Read(PrefsPath()).value("LockAspect").toBool(true), false);
    EXPECT_FALSE(Read(PrefsPath()).contains("AnchorH") && Read(PrefsPath()).value("AnchorH").toInt() == 2);
    EXPECT_FALSE(Action("actionLock_Aspect")->isChecked());
}

TEST_F(MainWindowPreferencesTest, AnEmptyLanguageFollowsTheSystemLocale)
{
    window->Language().SetTranslationsFolder(QStringLiteral(QM_TEST_LANGUAGES_DIR));
    locale = QStringLiteral("de_DE");
    // An empty language is filled in from the locale: "de_DE" gives "de", which is also written
    // back to the preferences.
    prefs().Language.clear();
    window->ApplyPreferences(true);
    EXPECT_EQ(window->Language().Current(), "de");
    EXPECT_EQ(prefs().Language, "de");
    // Back to English, since other tests compare English texts.
    window->LoadLanguage(QStringLiteral("en"));
}

TEST_F(MainWindowPreferencesTest, HandleSwitchesFollowThePreferencesOnlyWhenTheyAreSaved)
{
    for (const char* name : { "showMoveBox", "showRotateBox", "showSizeBox", "showShearBox" })
        Box(name)->setChecked(true);
    // The switches are on and the preferences say off, so any switch that follows them is noticed.
    // With saving turned off they must stay as they are; with it turned on just the rotate switch
    // remains checked.
    prefs().ShowMoveHandles = prefs().ShowRotateHandles = prefs().ShowScaleHandles = prefs().ShowShearHandles
        = false;
    prefs().SaveDragHandleStates = false;
    window->ApplyPreferences(true);
    for (const char* name : { "showMoveBox", "showRotateBox", "showSizeBox", "showShearBox" })
        EXPECT_TRUE(Box(name)->isChecked()) << name;
    prefs().SaveDragHandleStates = true;
    prefs().ShowRotateHandles = true;
    window->ApplyPreferences(true);
    EXPECT_FALSE(Box("showMoveBox")->isChecked());
    EXPECT_TRUE(Box("showRotateBox")->isChecked());
    EXPECT_FALSE(Box("showSizeBox")->isChecked());
    EXPECT_FALSE(Box("showShearBox")->isChecked());
}

TEST_F(MainWindowPreferencesTest, ShxFoldersEmptyMissingAndPresent)
{
    FontRegistry& registry = TheFontRegistry ? *TheFontRegistry : FontRegistry::Instance();
    KXFont loaded;
    loaded.name = QStringLiteral("earlier");
    loaded.flags = KXFont::Shx;
    registry.addFont(loaded);

    // A folder that does not exist is reported as missing, and the fonts already loaded stay
    // usable.
    prefs().SHXPath = settings.filePath(QStringLiteral("gone"));
    window->LoadShxFonts();
    EXPECT_TRUE(window->ShxFolderMissing());
    EXPECT_TRUE(registry.hasShxFont(QStringLiteral("earlier")));

    // A second window starts without the missing-folder mark that the first one now carries. The
    // path is cleared after it is made, as its construction may load preferences.
    auto fresh = std::make_unique<MainWindow>();
    registry.addFont(loaded);
    theApp.preferences->SHXPath.clear();
    // An empty path means that no SHX folder is wanted: nothing is reported missing, and the SHX
    // fonts loaded before are dropped from the registry.
    fresh->LoadShxFonts();
    EXPECT_FALSE(fresh->ShxFolderMissing());
    EXPECT_FALSE(registry.hasShxFont(QStringLiteral("earlier")));
    fresh.reset();
    window.reset();
}

TEST_F(MainWindowPreferencesTest, StoringWritesTheAspectLockAndTheOrigin)
{
    Action("actionLock_Aspect")->setChecked(false);
    window->NumericBar().Origin()->setAlignment(ALIGN_H(2), ALIGN_V(0));
    sendLaserEvent(LE_SAVE_PREFS);
    const QJsonObject stored = Read(PrefsPath());
    EXPECT_FALSE(stored.value("LockAspect").toBool(true));
    // With -1 as the default, a key that was not written cannot pass for a stored value, which
    // matters above all for the 0 expected below.
    EXPECT_EQ(stored.value("AnchorH").toInt(-1), 2);
    EXPECT_EQ(stored.value("AnchorV").toInt(-1), 0);
}

TEST_F(MainWindowPreferencesTest, TheReloadEventAppliesTheRecordWithoutReadingTheFile)
{
    Write(PrefsPath(), R"({"LockAspect": false})");
    // Three places disagree: the file says false, the record true and the action false. The action
    // being checked afterwards shows that the record was applied and the file not read.
    prefs().LockAspect = true;
    Action("actionLock_Aspect")->setChecked(false);
    sendLaserEvent(LE_PREFS_RELOAD);
    EXPECT_TRUE(Action("actionLock_Aspect")->isChecked());
}

} // namespace

namespace {

TEST_F(MainWindowPreferencesTest, HighDpiChoosesTheOffsetIconStepAndTheFontOffset)
{
    const struct
    {
        bool highDpi;
        QSize icons;
    } rows[] = { { false, QSize(40, 40) }, { true, QSize(23, 23) } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.highDpi);
        // Both sizes are set in both rows, and the scaling flag picks one: step 4 gives icons of
        // 40 pixels, the offset of -1 gives 23. The font follows the same rule, either the fixed
        // height of 12 or the base size plus an offset of 0.
        prefs().envHighDpiScaling = row.highDpi;
        prefs().ToolButtonSize = 4;
        prefs().ToolButtonSizeHDPI = -1;
        prefs().DisplayFontHeight = 12;
        prefs().DisplayFontOffsetHDPI = 0;
        window->ApplyPreferences(true);
        EXPECT_EQ(window->findChild<QToolBar*>("tbMain")->iconSize(), row.icons);
        const float expected = row.highDpi ? window->Language().BaseFontPixelSize() : 12.0f;
        EXPECT_TRUE(
            window->styleSheet().contains(QStringLiteral("QWidget { font-size: %1px; }").arg(expected)));
    }
    // UiStyle::global is shared by the whole process, so what the high-DPI row changed is set back
    // for the tests that follow.
    prefs().envHighDpiScaling = false;
    UiStyle::global().setOffsetIconMode(false);
    UiStyle::global().setIconSizeStep(2);
    UiStyle::global().setBaseFontSize(7);
}

} // namespace

} // namespace window_preferences

namespace window_project {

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
        // The binding is declared after the project that it refers to, so it is destroyed before
        // that project.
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
        // Saving comes before the registry is cleared, since the cut and its link to the shape are
        // held in the application's registry at that point. Clearing it afterwards keeps the cut
        // out of the window's own project.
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
    // Layer 2 is red, and its type is not checked here; the two layers with types of their own are
    // 29 and 30.
    EXPECT_EQ(theApp.layers.at(2)->colour, QColor(0xFF, 0, 0));
}

// The shape maker's arrangement lives as long as the window and is dropped by
// any change of the project.
TEST_F(MainWindowProjectTest, AProjectChangeDropsTheKeptArrangement)
{
    ASSERT_NE(ThePlanarArrangementCache, nullptr);
    QList<Arrangement::Segment> square;
    const DPoint2 corners[] = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    // Four segments, each from one corner to the next; the modulo takes the last one from corner 3
    // back to corner 0, so the outline is closed.
    for (int i = 0; i < 4; ++i) {
        Arrangement::Segment s;
        s.p0 = corners[i];
        s.p3 = corners[(i + 1) % 4];
        s.closed = true;
        square.append(s);
    }
    for (unsigned type : { LE_PROJECT_MODIFIED, LE_PROJECT_MODIFIED_NOREDRAW }) {
        // The cache is filled anew for each event type, as the event before has emptied it. Both
        // kinds of change must drop it, including the one that asks for no redraw.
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
    // The first window must be gone before the file is written: it could store its own preferences
    // over it, and the devices are read while a window is being constructed.
    window.reset();
    QFile prefs(settings.filePath(QStringLiteral("prefs.ini")));
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write(
        R"({"DeviceList": [{"Name": "Custom GCode", "Type": "TCP", "DisplayName": "Router", "GUID": "abcdefghij"},
                                   {"Name": "Custom GCode", "Type": "Serial", "DisplayName": "Mill", "GUID": "klmnopqrst"}]})");
    // Closing flushes the text to disk before the new window reads it.
    prefs.close();
    window = std::make_unique<MainWindow>();
    ASSERT_NE(theApp.preferences, nullptr);
    ASSERT_EQ(theApp.preferences->DeviceList.size(), 2);
    EXPECT_EQ(theApp.preferences->DeviceList[0]->DisplayName, QStringLiteral("Router"));
    // The connection is stored as text and kept as a number: "TCP" becomes 3 and "Serial" becomes
    // 0.
    EXPECT_EQ(theApp.preferences->DeviceList[0]->ConnectionType, 3);
    EXPECT_EQ(theApp.preferences->DeviceList[1]->ConnectionType, 0);
}

TEST_F(MainWindowProjectTest, AProjectLoadedAfterAnotherSavesOnlyItsOwnLayers)
{
    // Written first, so that nothing of the other project can reach it.
    const QString two = WriteProjectFile(QStringLiteral("two.qnpj"));
    const QString other = settings.filePath(QStringLiteral("other.qnpj"));
    {
        // This project is destroyed at the end of the block, so the counts checked below come from
        // loading and not from the project that wrote the file.
        Project source;
        PathShape* square = Square(0, 10);
        square->SetLayer(theApp.layers.value(5));
        source.AddShape(square, true);
        ASSERT_TRUE(source.Save(other, 1, QString()));
    }
    ASSERT_TRUE(window->LoadProject(other, true, true));
    EXPECT_EQ(theApp.layers.at(5)->useCount, 1);
    ASSERT_TRUE(window->LoadProject(two, true, true));
    // The layer table is shared through theApp and outlives a project. Loading the second one must
    // take back the use of layer 5, from 1 to 0, and count its own two squares on layer 2.
    EXPECT_EQ(theApp.layers.at(5)->useCount, 0);
    EXPECT_EQ(theApp.layers.at(2)->useCount, 2);

    QBuffer saved;
    saved.open(QIODevice::WriteOnly);
    ASSERT_TRUE(window->project()->Save(&saved, 1, QString()));
    // The saved text must list the layer in use and leave out the one from the earlier project, so
    // the stale layer is looked for in the output as well as in the counts.
    EXPECT_TRUE(saved.data().contains("<index Value=\"2\"/>"));
    EXPECT_FALSE(saved.data().contains("<index Value=\"5\"/>"));
}

} // namespace window_project
