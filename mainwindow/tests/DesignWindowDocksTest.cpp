// The design docks in a window: the art library and shape properties docks, the art libraries' prompts, the
// operations list and its export, and the layer icons the window keeps.

#include "ShapeCommandFixture.h"
#include "WindowFixture.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "cnc/Cut_Cnc.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/ProjectOperationsBinding.h"
#include "cnc/oplibrary/OperationsLibraryEntry.h"
#include "cnc/oplibrary/OperationsLibraryFile.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/ShapeServices.h"
#include "editor/ToolMode.h"
#include "editor/previewtools/ToolPathViewerTool.h"
#include "editor/widgets/EditWindow.h"
#include "machine/JobRequest.h"
#include "mainwindow/ArtLibraryPrompts.h"
#include "mainwindow/DockPanels.h"
#include "mainwindow/MainWindow.h"
#include "project/ArtLibraries.h"
#include "project/ArtLibrary.h"
#include "project/ArtLibraryHost.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/parametric/RectShape.h"
#include "testsupport/CapturedMessages.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/operations/widgets/OperationsExportDialog.h"
#include "ui/operations/widgets/OperationsView.h"
#include "ui/widgets/OperationsLibrary.h"
#include "ui/widgets/docks/ArtBrowser.h"
#include "ui/widgets/docks/ShapePropertiesWidget.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

#include <gtest/gtest.h>

// ---- The art library and shape properties docks in the window: the Window menu, "Show Properties", the
// selection events and the graphics that go from a library into the design.
namespace design_docks {

namespace {

// Finds the dock's widgets by type and object name in the window that ShapeCommandTest provides,
// and keeps the library files in a temporary directory. The libraries themselves open in the
// static ArtLibraries list, which outlives the fixture, so each test has to begin and end with
// that list empty.
class MainWindowDesignDocksTest : public ShapeCommandTest
{
public:
    void TearDown() override
    {
        // OpenSquareLibrary takes ArtLibraries::at(0) for the library it has just opened. That
        // holds only while the list starts empty, so a library left open here would be picked up
        // by the next test instead of its own.
        ArtLibraries::closeAll();
        ShapeCommandTest::TearDown();
    }
    // Matches the whole visible text, because a dock's entry is looked up by the dock's window
    // title. Gives nullptr when no entry has that text, so callers assert on the result before
    // triggering it.
    QAction* WindowMenuEntry(const QString& text) const
    {
        auto* menu = window->findChild<QMenu*>(QStringLiteral("menuWindow"));
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
    // A library holding one square graphic named "Square", open and selected.
    void OpenSquareLibrary()
    {
        const QString path = QDir(files.path()).filePath(QStringLiteral("Squares.kxart"));
        // The writer is a separate object that only produces the file. ArtLibraries::open reads
        // the path again, so Save has to come first or the opened library would lack the graphic.
        // An ASSERT that fails in here ends this helper, not the test that called it.
        ArtLibrary writer;
        ASSERT_TRUE(writer.Create(path));
        // The test keeps ownership: AddShapes gets the bare pointer and the unique_ptr deletes the
        // shape when the helper returns. The 10 x 10 size is what the paste test measures later.
        std::unique_ptr<Shape> square(Box(0, 0, 10, 10));
        ASSERT_TRUE(writer.AddShapes({ square.get() }, QStringLiteral("Square")));
        ASSERT_TRUE(writer.Save());
        ASSERT_TRUE(ArtLibraries::open(path));
        ASSERT_TRUE(window->findChild<ArtBrowser*>()->AddLibraryItem(ArtLibraries::at(0), true));
        list()->setCurrentRow(0);
    }
    QListWidget* list() const
    {
        return window->findChild<ArtBrowser*>()->findChild<QListWidget*>(QStringLiteral("lwContent"));
    }
    // Deleted together with its contents when the fixture is destroyed, which is after TearDown
    // has closed the libraries whose files lie in it.
    QTemporaryDir files;
};

} // namespace

TEST_F(MainWindowDesignDocksTest, BothDocksOpenFromTheWindowMenuAndShowPropertiesRaisesOne)
{
    ArtBrowser* browser = window->findChild<ArtBrowser*>();
    ShapePropertiesWidget* properties = window->findChild<ShapePropertiesWidget*>();
    ASSERT_TRUE(browser && properties);
    EXPECT_EQ(browser->objectName(), QStringLiteral("ArtBrowser"));
    EXPECT_EQ(properties->objectName(), QStringLiteral("ShapePropertiesWidget"));
    // Registered under their keys, whose visibility a restart restores.
    EXPECT_EQ(dockPanels.value(QStringLiteral("DockState_ArtBrowser")), browser);
    EXPECT_EQ(dockPanels.value(QStringLiteral("DockState_ShapeProperties")), properties);
    // The fallback is true so that a missing key fails here too; with the usual false, an
    // unregistered dock would pass as one that is hidden by default.
    EXPECT_FALSE(dockPanelDefaults.value(QStringLiteral("DockState_ArtBrowser"), true));
    for (QDockWidget* dock : { static_cast<QDockWidget*>(browser), static_cast<QDockWidget*>(properties) }) {
        QAction* entry = WindowMenuEntry(dock->windowTitle());
        ASSERT_TRUE(entry) << dock->windowTitle().toStdString();
        // The entry toggles the dock, so one that starts visible is hidden first. Both docks then
        // go through the same step from hidden to visible, whatever state the window came up in.
        if (dock->isVisible()) entry->trigger();
        EXPECT_FALSE(dock->isVisible());
        entry->trigger();
        EXPECT_TRUE(dock->isVisible());
    }
    // The loop above left the dock visible. Hiding it makes the action the only thing that can
    // satisfy the check.
    properties->hide();
    Action("actionShow_Properties")->trigger();
    EXPECT_TRUE(properties->isVisible());
}

TEST_F(MainWindowDesignDocksTest, TheSelectionReachesThePropertiesDockAndTheLibraryButton)
{
    Action("actionShow_Properties")->trigger();
    auto* rect = new RectShape;
    rect->SetSize(Point2(5, 5));
    Add(rect);
    Select({ rect });
    // Updates that are posted rather than made directly are still in the queue after Select
    // returns. Draining it first means the rows read below belong to the new selection.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QStringList labels;
    for (const auto& row : window->findChild<ShapePropertiesWidget*>()->rows())
        labels << row.label->text();
    // The whole list is compared in order, so an extra row, a missing one or a changed order fails
    // as well as a wrong name.
    EXPECT_EQ(labels, (QStringList { "Locked", "Width", "Height", "Corner Radius" }));

    // The rectangle is still selected at this point. The button is therefore checked with an open
    // library and a selection, then with the library alone after the selection is emptied.
    OpenSquareLibrary();
    auto* addSelection
        = window->findChild<ArtBrowser*>()->findChild<QPushButton*>(QStringLiteral("pbImportFromProject"));
    EXPECT_TRUE(addSelection->isEnabled());
    Select({});
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(addSelection->isEnabled());
}

TEST_F(MainWindowDesignDocksTest, AGraphicGoesIntoThePageAtTheViewCentreOrTheDropPoint)
{
    OpenSquareLibrary();
    // Taken before the click so that the checks count relative steps: one for the button and one
    // for the drop, however many the fixture had made already.
    const int before = Steps();
    window->findChild<ArtBrowser*>()->findChild<QPushButton*>(QStringLiteral("pbAddToProject"))->click();
    ASSERT_EQ(PageShapes().size(), 1);
    EXPECT_EQ(Steps(), before + 1);
    // The view's middle pixel converted to scene units. The graphic's centre is its corner plus
    // half its size: a 10 x 10 square centred on (50, 40) has its bounds at x 45 and y 35.
    const Point2 centre = view()->MapToScene(QPointF(view()->rect().center()));
    const Rect2 placed = PageShapes().first()->GetBounds();
    EXPECT_NEAR(placed.x + placed.width / 2, centre.x, 0.01);
    EXPECT_NEAR(placed.y + placed.height / 2, centre.y, 0.01);

    // Dragged from the list onto the design view: centred on the drop point.
    window->findChild<ArtBrowser*>()->dragSource
        = [this](const QDropEvent*) { return static_cast<QObject*>(list()); };
    // The events below are built by hand with no drag running, so QDropEvent::source() has no
    // widget to give; the dragSource set above names the list instead. The events only point at
    // this data, so it has to outlive both of them.
    std::unique_ptr<QMimeData> data(list()->model()->mimeData({ list()->model()->index(0, 0) }));
    // A quarter of the way in from the top left, well away from the view's centre, so a drop that
    // ignored its position and used the centre as the button does would fail.
    const QPoint inView(view()->width() / 4, view()->height() / 4);
    // The events go to the window, so their position is in window coordinates. The expected scene
    // point is computed from the view's own coordinates further down.
    const QPoint at = view()->mapTo(window.get(), inView);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // An item view whose drag ends as a move removes the dragged row. Starting from a move makes
    // the check below prove that the window itself turned the drop into a copy.
    drop.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(window.get(), &drop);
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "the list keeps its item";
    ASSERT_EQ(PageShapes().size(), 2);
    EXPECT_EQ(Steps(), before + 2);
    const Point2 target = view()->MapToScene(QPointF(inView));
    const Rect2 dropped = PageShapes().last()->GetBounds();
    EXPECT_NEAR(dropped.x + dropped.width / 2, target.x, 0.01);
    EXPECT_NEAR(dropped.y + dropped.height / 2, target.y, 0.01);
    EXPECT_EQ(list()->count(), 1);
}

TEST_F(MainWindowDesignDocksTest, ARowCopiedFromTheLibraryPastesItsGraphicAtTheCursor)
{
    OpenSquareLibrary();
    // The row is put on the system clipboard, so the paste has to be told to look there and not at
    // the design's internal clipboard.
    theApp.preferences->UseSystemClipboard = true;
    // The clipboard takes ownership of the mime data, unlike the drop events above, so nothing
    // here deletes it.
    QApplication::clipboard()->setMimeData(list()->model()->mimeData({ list()->model()->index(0, 0) }));
    const QPoint inView(view()->width() / 3, view()->height() / 3);
    // The paste is given no position and takes it from the mouse cursor. A third of the way in is
    // clear of the centre, so a graphic pasted at the view's centre would not pass.
    QCursor::setPos(view()->mapToGlobal(inView));
    window->on_actionPaste_triggered();
    // The system clipboard is shared with later tests. It is emptied before the first ASSERT,
    // which could leave the test early.
    QApplication::clipboard()->clear();
    ASSERT_EQ(PageShapes().size(), 1);
    const Point2 target = view()->MapToScene(QPointF(inView));
    const Rect2 pasted = PageShapes().first()->GetBounds();
    EXPECT_NEAR(pasted.x + pasted.width / 2, target.x, 0.01);
    EXPECT_NEAR(pasted.y + pasted.height / 2, target.y, 0.01);
    EXPECT_NEAR(pasted.width, 10, 0.01);
}

} // namespace design_docks

// ---- The main window's side of the art libraries: the name-clash box, the new name prompt, the importer and
// the reload on activation. Run with QM_SCREENSHOT_DIR set (under a real X server) to save the clash box.
namespace art_library_prompts {

namespace {

// Reaches the window through ArtLibraryHost, as the libraries do. Its tests change process-wide
// state, namely the dialog factory, the open libraries and the reload listener, and TearDown puts
// that back.
class ArtLibraryPromptsTest : public ShapeCommandTest
{
public:
    void TearDown() override
    {
        // The test's dialog maker captures the test's locals by reference, so it must not stay
        // registered after a test that stopped early. The default modal runner comes back for the
        // same reason, or later dialogs would return a fixed result without being shown.
        DialogFactory::instance().remove(QLatin1String(DialogNames::TargetFilename));
        DialogFactory::instance().runModal = [](QDialog& dialog) { return dialog.exec(); };
        ArtLibraries::closeAll();
        // The listener captures a local counter by reference. Left in place, the next reload would
        // write to a variable that no longer exists.
        ArtLibraries::reloadListener() = nullptr;
        ShapeCommandTest::TearDown();
    }
    // Looked up on each call and not kept, because the current host becomes null once the window
    // is destroyed.
    ArtLibraryHost* Host() const { return ArtLibraryHost::Current(); }
    QTemporaryDir files;
};

} // namespace

TEST_F(ArtLibraryPromptsTest, TheWindowAnswersForTheLibrariesWhileItLives)
{
    ASSERT_NE(Host(), nullptr);
    EXPECT_NE(dynamic_cast<ArtLibraryPrompts*>(Host()), nullptr);
    window.reset();
    EXPECT_EQ(Host(), nullptr);
    // The test took the fixture's window away, so it leaves a new one for the tear-down that
    // follows.
    window = std::make_unique<MainWindow>();
}

TEST_F(ArtLibraryPromptsTest, TheNameClashOffersSkipRenameAndReplaceWithSkipForEscape)
{
    struct Case
    {
        // The index of the button that the recorded answer presses, or -1 for none. The table also
        // fixes the button order: Rename, Replace, Skip.
        int pressed;
        ArtLibraryHost::ClashAnswer answer;
    };
    const Case cases[] = {
        { 0, ArtLibraryHost::ClashAnswer::Rename }, { 1, ArtLibraryHost::ClashAnswer::Replace },
        { 2, ArtLibraryHost::ClashAnswer::Skip },
        { -1, ArtLibraryHost::ClashAnswer::Skip }, // Escape or closed
    };
    for (const Case& c : cases) {
        // Requests pile up across the loop; clearing them makes the size check and first() refer
        // to this round's box.
        answers.requests.clear();
        answers.reply = c.pressed;
        EXPECT_EQ(Host()->AskNameClash(QStringLiteral("Logo")), c.answer) << c.pressed;
        ASSERT_EQ(answers.requests.size(), 1);
        const MessageRequest& r = answers.requests.first();
        EXPECT_EQ(r.icon, AlertIcon::Warning);
        EXPECT_EQ(r.title, QStringLiteral("Name already in use"));
        EXPECT_EQ(r.text,
            QStringLiteral("That name is already in use.\nWould you like to skip this file, rename "
                           "it, or replace the existing one?"));
        // Both the escape and the default index have to lead to Skip, so neither Escape nor a
        // hasty Enter replaces an existing graphic. value() is used because it tolerates an index
        // outside the list, so a box without an escape button fails the check and does not stop
        // the run.
        EXPECT_EQ(r.buttons.value(r.escapeIndex), QStringLiteral("Skip"));
        EXPECT_EQ(r.buttons.value(r.defaultIndex), QStringLiteral("Skip"));
        EXPECT_EQ(r.roles.value(r.escapeIndex), MessageButtonRole::Reject);
        EXPECT_TRUE(r.buttons.contains(QStringLiteral("Rename")));
        EXPECT_TRUE(r.buttons.contains(QStringLiteral("Replace")));
    }
}

TEST_F(ArtLibraryPromptsTest, EscapeOnTheShownClashBoxSkips)
{
    // Without a responder the request becomes a real QMessageBox, which is the only way to see
    // what Escape does to the shown box.
    SetMessageBoxResponder(nullptr);
    QString title;
    QStringList buttons;
    // Queued before the question is asked, because AskNameClash blocks until the box closes; the
    // timer fires inside the box's own event loop. The title and button texts are copied out here
    // since the box is finished by the time the call returns.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            const QString path = QDir(folder).filePath(QStringLiteral("ArtLibraryNameClash.png"));
            EXPECT_TRUE(box->grab().save(path)) << path.toStdString();
        }
        // Has to stay last: the key closes the box, and the texts and the picture need it open.
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(Host()->AskNameClash(QStringLiteral("Logo")), ArtLibraryHost::ClashAnswer::Skip);
    EXPECT_EQ(title, QStringLiteral("Name already in use"));
    EXPECT_EQ(buttons.size(), 3);
    // Later questions in this fixture must be recorded again and not shown, or they would wait for
    // a user.
    SetMessageBoxResponder(&answers);
}

TEST_F(ArtLibraryPromptsTest, ANewNameComesFromTheNamePrompt)
{
    // The two flags start as true and are expected to be false, so the checks show that the host
    // passed them and not that they kept their initial values.
    struct Seen
    {
        QString title, label, proposed;
        int maxLength = 0;
        bool checked = true, enabled = true;
    } seen;
    QString typed;
    DialogFactory& dialogs = DialogFactory::instance();
    // Registers a prompt that records its arguments, writes the typed text through the last one
    // and returns an empty dialog. The template types spell out the maker's parameters in the
    // order the lambda takes them.
    dialogs.addDialog<QString, QString, QString, int, bool, bool, QString*>(
        QLatin1String(DialogNames::TargetFilename),
        [&](QWidget* parent, QString title, QString label, QString proposed, int maxLength, bool checked,
            bool enabled, QString* entered) {
            seen = { title, label, proposed, maxLength, checked, enabled };
            *entered = typed;
            return new QDialog(parent);
        });
    // The prompt writes "Logo 2" in both rounds, also when it is rejected. The name staying "Logo"
    // in the second round therefore shows that the host takes the text over only after an accepted
    // dialog.
    for (int result : { int(QDialog::Accepted), int(QDialog::Rejected) }) {
        // Returns the result at once without running the dialog, so no event loop starts and
        // nothing has to press a button.
        dialogs.runModal = [result](QDialog&) { return result; };
        typed = QStringLiteral("Logo 2");
        QString name = QStringLiteral("Logo");
        EXPECT_EQ(Host()->AskNewName(name, 52), result == QDialog::Accepted);
        EXPECT_EQ(name, result == QDialog::Accepted ? QStringLiteral("Logo 2") : QStringLiteral("Logo"));
        EXPECT_EQ(seen.title, QStringLiteral("Enter new name"));
        EXPECT_EQ(seen.label, QStringLiteral("Name:"));
        EXPECT_EQ(seen.proposed, QStringLiteral("Logo"));
        EXPECT_EQ(seen.maxLength, 52);
        EXPECT_FALSE(seen.checked);
        EXPECT_FALSE(seen.enabled);
    }
    dialogs.remove(QLatin1String(DialogNames::TargetFilename));
    QString name = QStringLiteral("Logo");
    EXPECT_FALSE(Host()->AskNewName(name, 52)); // no prompt to ask with
    EXPECT_EQ(name, QStringLiteral("Logo"));
}

TEST_F(ArtLibraryPromptsTest, FilesComeInThroughTheWindowsImporter)
{
    QImage image(8, 4, QImage::Format_Grayscale8);
    image.fill(60);
    const QString path = QDir(files.path()).filePath(QStringLiteral("Dot.png"));
    ASSERT_TRUE(image.save(path));
    // The caller owns the returned shape, so the unique_ptr deletes it at the end of the test.
    std::unique_ptr<Shape> imported(Host()->ImportFile(path));
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->GetType(), ShapeType::Bitmap);
    EXPECT_TRUE(PageShapes().isEmpty()); // the library owns it, not the page
    // Should the missing file bring up a message, it is answered with the first button. The result
    // has to be null and not an empty shape.
    answers.reply = 0;
    EXPECT_EQ(Host()->ImportFile(QDir(files.path()).filePath(QStringLiteral("Missing.png"))), nullptr);
}

TEST_F(ArtLibraryPromptsTest, ActivatingTheWindowReloadsChangedLibraries)
{
    const QString path = QDir(files.path()).filePath(QStringLiteral("Shared.kxart"));
    ArtLibrary writer;
    ASSERT_TRUE(writer.Create(path));
    // From here two objects stand for the same file: the writer plays the other program, and the
    // entry in ArtLibraries is the window's copy, still empty.
    ASSERT_TRUE(ArtLibraries::open(path));
    int reloads = 0;
    ArtLibraries::reloadListener() = [&] { ++reloads; };
    QSignalSpy messages(window->statusBar(), &QStatusBar::messageChanged);

    // sendEvent does not take ownership, so one event on the stack serves all three activations.
    // This first one finds the file as it was opened and must not reload it.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window.get(), &activate);
    EXPECT_EQ(reloads, 0);
    ASSERT_GE(messages.size(), 1);
    EXPECT_EQ(messages.first().first().toString(), QStringLiteral("Checking for modified art libraries..."));

    // Another program adds an entry.
    std::unique_ptr<Shape> square(Box(0, 0, 10, 10));
    ASSERT_TRUE(writer.AddShapes({ square.get() }, QStringLiteral("Square")));
    ASSERT_TRUE(writer.Save());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The save may fall within the same timestamp step as the opening, in which case the file
    // would look unchanged. Moving the time five seconds ahead makes the difference certain; Qt
    // needs the file open to set it.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    QCoreApplication::sendEvent(window.get(), &activate);
    EXPECT_EQ(reloads, 1);
    // The window's copy was opened with no entries, so a count of one can only come from reading
    // the file again.
    EXPECT_EQ(ArtLibraries::at(0)->Count(), 1);

    // A word the status line holds (an import's end, as a model's window
    // closes and this one is active again) stays for the user to read.
    window->statusBar()->showMessage(QStringLiteral("Nothing imported"), 5000);
    QCoreApplication::sendEvent(window.get(), &activate);
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("Nothing imported"));
}

} // namespace art_library_prompts

// ---- The operations list.
namespace operations_view {

namespace {

// Writes project files through the same app-wide cut registry that the window uses, then has the
// window load them. The two writers differ in what their checks need: names and use counts for
// one, a known toolpath for the other.
class MainWindowOperationsViewTest : public WindowFixture
{
protected:
    // A saved project with a pocket and a profile, made apart from the window's.
    QString WriteProjectFile()
    {
        const QString path = settings.filePath(QStringLiteral("ops.qnpj"));
        Project source;
        // Ties the app-wide registry to this project so that the operations are saved with it. It
        // is declared after the project and so is destroyed before it.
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
        // The modulo closes the outline: the lines run 0-1, 1-2, 2-3 and 3-0.
        for (int i = 0; i < 4; ++i)
            square->AddPrim(Prim::Line, i, (i + 1) % 4);
        // The use count test watches this same layer, so the square adds exactly one use to it on
        // each load.
        square->SetLayer(theApp.layers.value(2));
        source.AddShape(square, true);
        // Only the profile gets the square. The pocket stays without shapes, which gives the
        // expected use counts of 0 and 1 after loading.
        theApp.cutRegistry->AssignShape(square, profile);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(source.Save(&file, 1, QString()));
        // The registry still holds the two operations made here. Emptying it leaves them only in
        // the file, so what a test sees afterwards came from loading. The file itself is flushed
        // and closed as the function returns.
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
        // The diameter sets the path the drawing test looks for: half of it, 1.5 mm, is how far
        // the cutter's centre stays inside the outline.
        profile->ToolDef.diameter = 3.0f;
        // Has to follow the last change to the tool, because the hash is worked out from its
        // values.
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

    // Reads the first column of the top-level rows in display order, so comparing the result
    // checks the order of the operations as well as their names.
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
        static_cast<QDockWidget*>(window->findChild<OperationsLibrary*>())));
    EXPECT_TRUE(rows().isEmpty());

    ASSERT_TRUE(window->LoadProject(WriteProjectFile(), true, true));
    EXPECT_EQ(rows(), (QStringList { "Clear", "Cut out" }));
    auto* tree = list->findChild<QTreeWidget*>(QStringLiteral("tvOperations"));
    // Row 1 of the list and entry 1 of the registry are the same operation; the next check relies
    // on the two sharing their order.
    tree->setCurrentItem(tree->topLevelItem(1));
    EXPECT_EQ(window->Design().firstSelectedOperation(), theApp.cutRegistry->Cuts().value(1));
    // Unfocused, the design view highlights nothing.
    EXPECT_EQ(window->operationsView()->SelectedOperation(true), nullptr);

    // The selected operation goes away with its project, so the design has to report none
    // afterwards and not the old pointer.
    window->NewProject(false);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(window->Design().firstSelectedOperation(), nullptr);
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
    EXPECT_TRUE(window->Design().jobRequestAvailable(4));
    EXPECT_TRUE(window->Design().toolModeAvailable(37));
    EXPECT_TRUE(window->Design().toolModeAvailable(28));
    // The window offers particular tool modes only, so one it does not provide must be refused
    // even while the service is present.
    EXPECT_FALSE(window->Design().toolModeAvailable(30));
    EXPECT_TRUE(window->Design().tabWizardAvailable());
    // An empty function means that the service is missing. Availability is asked for anew each
    // time, so the change shows without rebuilding the list.
    window->Design().requestJob = nullptr;
    window->Design().viewToolAvailable = nullptr;
    window->Design().showTabWizard = nullptr;
    EXPECT_FALSE(window->Design().jobRequestAvailable(4));
    EXPECT_FALSE(window->Design().toolModeAvailable(37));
    EXPECT_FALSE(window->Design().tabWizardAvailable());
    QList<int> modes;
    window->Design().requestJob = [&modes](int mode) { modes.append(mode); };
    // With a service present, its own answer decides: 37 is accepted and 28, accepted by the
    // window's service before, is now refused.
    window->Design().viewToolAvailable = [](int mode) { return mode == 37; };
    EXPECT_TRUE(window->Design().jobRequestAvailable(3));
    EXPECT_TRUE(window->Design().toolModeAvailable(37));
    EXPECT_FALSE(window->Design().toolModeAvailable(28));
    // An empty list of operations still leads to a request, and it arrives as mode 3 at the
    // service set above.
    window->operationsView()->SaveGCodeForOperations({});
    EXPECT_EQ(modes, QList<int> { 3 });
}

namespace {
// A Qt message handler is a plain function pointer, so the lambda installed below cannot capture a
// local list and writes to this static one.
QStringList& capturedLog()
{
    static QStringList lines;
    return lines;
}
} // namespace

// The window's Edit keys copy, cut and paste the design's shapes; in the
// operations list the same keys copy, cut and paste operations, also while
// shapes are selected and the design's clipboard holds shapes, when the
// window's actions are enabled beside the list's keys.
TEST_F(MainWindowOperationsViewTest, TheListsEditKeysActOnOperationsWhileShapesAreSelected)
{
    // Shortcuts and keyboard focus work only in a shown, active window, and activation arrives
    // asynchronously. The test waits for it before sending any key.
    window->resize(1200, 900);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(window->LoadProject(WriteProjectFile(), true, true));
    // Keeps copied shapes on the design's internal clipboard. The system clipboard then holds
    // operations or nothing, so the two kinds of copy can be told apart.
    theApp.preferences->UseSystemClipboard = false;
    QGuiApplication::clipboard()->clear();
    const CapturedMessages log;
    // The keys go to the native window and not to a chosen widget. Qt then decides between the
    // shortcuts and the focused widget as it does for a typed key, which is what this test is
    // about.
    const auto press
        = [this](Qt::Key key) { QTest::keyClick(window->windowHandle(), key, Qt::ControlModifier); };
    const auto action = [this](const char* name) { return window->findChild<QAction*>(QLatin1String(name)); };

    // In the design view the keys are the design's.
    window->findChild<QAction*>(QStringLiteral("actionSelect_All"))->trigger();
    EditWindow* view = window->editWindow();
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }));
    press(Qt::Key_C);
    EXPECT_EQ(window->Design().InternalClipboard().shapes.size(), 1) << "the square";
    const auto operationsOnTheClipboard = [] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data ? QJsonDocument::fromJson(data->data(OperationsView::ClipboardMimeType())).array()
                    : QJsonArray();
    };
    EXPECT_TRUE(operationsOnTheClipboard().isEmpty());

    auto* tree = window->operationsView()->findChild<QTreeWidget*>(QStringLiteral("tvOperations"));
    tree->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->hasFocus(); }));
    tree->setCurrentItem(tree->topLevelItem(1));
    // Guards the premise: if the window's actions were disabled, the list's keys would have no
    // rival and the rest would prove little.
    for (const char* name : { "actionCopy", "actionCut", "actionPaste" })
        ASSERT_TRUE(action(name)->isEnabled()) << name << ": the window's key is live beside the list's";

    const auto clipboardNames = [&] {
        QStringList names;
        for (const QJsonValue& op : operationsOnTheClipboard())
            names << op[QLatin1String("name")].toString();
        return names;
    };
    // The clipboard goes from nothing to "Cut out", the paste appends a second "Cut out" after the
    // two rows, and the cut of row 0 then replaces the clipboard with "Clear" and leaves the two
    // equal rows.
    press(Qt::Key_C);
    EXPECT_EQ(clipboardNames(), QStringList { "Cut out" });
    press(Qt::Key_V);
    EXPECT_EQ(rows(), (QStringList { "Clear", "Cut out", "Cut out" }));
    // The pasted row came in selected; the first alone is cut.
    tree->clearSelection();
    tree->setCurrentItem(tree->topLevelItem(0));
    press(Qt::Key_X);
    EXPECT_EQ(clipboardNames(), QStringList { "Clear" });
    EXPECT_EQ(rows(), (QStringList { "Cut out", "Cut out" }));

    // The design's shapes and clipboard are as they were.
    EXPECT_NE(window->project()->FirstShapeOfCurrentPage(), nullptr) << "the square is still there";
    EXPECT_EQ(window->Design().InternalClipboard().shapes.size(), 1);
    // When two enabled shortcuts match the same key, Qt logs this text and triggers neither
    // action, so the log shows a conflict that the rows alone might not explain.
    EXPECT_FALSE(log.Contains(QStringLiteral("Ambiguous shortcut"))) << log.Text().toStdString();
    QGuiApplication::clipboard()->clear();
}

TEST_F(MainWindowOperationsViewTest, ReopeningAProjectKeepsEveryUseCount)
{
    const QString path = WriteProjectFile();
    Layer* layer = theApp.layers.value(2);
    ASSERT_NE(layer, nullptr);
    // Read after the file was written, when the project that wrote it is already gone, so its
    // square is not part of this base value.
    const int layerUsesBefore = layer->useCount;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { capturedLog() << text; });
    capturedLog().clear();
    // Each round loads over the project from the round before. With a base of 5 the layer must
    // show 6 every time; a use not given back would show 7 in the second round, and one given back
    // twice would show 5.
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
    // The previous handler returns before the log is examined, so messages from the rest of the
    // run are no longer collected here.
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
    // The rectangle spans (10, 10) to (30, 20). Five units of margin on each side bring the whole
    // path into view and make it large enough to sample by pixel.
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
    // The result is the key under which the tool files its drawing record, so it has to exist
    // before the wait below can ask for that record.
    ASSERT_TRUE(profile && profile->result) << "the tool builds the operations";

    // The record is made by the first paint and filled on a worker.
    const auto ready = [&] {
        // Each poll repaints, since without a paint no record would ever appear. Until then Record
        // gives null; afterwards the flag, set from the worker, tells when the contents can be
        // used.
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
        // Scene point to view pixel, then to image pixel: with a device pixel ratio of 2, view
        // pixel (100, 50) is (200, 100) in the grabbed frame. The 5 x 5 search around it allows
        // for rounding and smoothed line edges.
        const QPoint c = view->MapFromScene(scene).toPoint() * frame.devicePixelRatio();
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QColor p = frame.pixelColor(c.x() + dx, c.y() + dy);
                // Red below 150 shuts out pale colours, and green and blue must be nearly equal
                // with green well above red. (0, 128, 128) passes; (200, 240, 240) fails on red.
                if (p.red() < 150 && p.green() > p.red() + 30 && std::abs(p.green() - p.blue()) < 20)
                    return true;
            }
        return false;
    };
    // The samples are counted and not assumed, because adding 0.1 as a float makes the number of
    // steps depend on rounding.
    int along = 0, samples = 0;
    for (float t = 0.1f; t < 1.0f; t += 0.1f) {
        // One point on each side of the path. Its corners are (11.5, 11.5) and (28.5, 18.5), hence
        // the lengths 20 - 3 = 17 and 10 - 3 = 7; at t = 0.5 the first point is (20, 11.5). The
        // range of t keeps clear of the corners.
        for (const Point2& p : { Point2(11.5f + 17 * t, 11.5f), Point2(11.5f + 17 * t, 18.5f),
                 Point2(11.5f, 11.5f + 7 * t), Point2(28.5f, 11.5f + 7 * t) }) {
            ++samples;
            along += tealNear(p) ? 1 : 0;
        }
    }
    EXPECT_EQ(along, samples);
    // The nearest path line lies 3.5 mm away and the cutter reaches only 1.5 mm to either side, so
    // this point stays uncut.
    EXPECT_FALSE(tealNear(Point2(20, 15))) << "the middle is not on the path";

    // Escape leaves the tool from the design view and from the operations
    // list alike, and the list's toggle follows.
    for (QWidget* focus : { static_cast<QWidget*>(view), static_cast<QWidget*>(tree) }) {
        SCOPED_TRACE(focus->objectName().toStdString());
        // The button is a toggle. In the first round the tool is still active and a click would
        // switch it off; in the second, Escape has ended it and the click brings it back.
        if (window->ToolMode() != ToolMode_ToolpathViewer) viewPaths->click();
        ASSERT_EQ(window->ToolMode(), ToolMode_ToolpathViewer);
        // The build's progress dialog has come and gone: the window is
        // active again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, 10000));
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_EQ(window->ToolMode(), ToolMode_Select);
        EXPECT_FALSE(viewPaths->isChecked());
    }

    // The window's own shortcuts keep working once the build's progress
    // dialog has gone.
    viewPaths->click();
    ASSERT_EQ(window->ToolMode(), ToolMode_ToolpathViewer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, 10000));
    QAction* exitAction = window->findChild<QAction*>(QStringLiteral("actionExit"));
    ASSERT_NE(exitAction, nullptr);
    // The spy counts the action's signal, so the check covers the shortcut's delivery and not what
    // exiting does.
    QSignalSpy exits(exitAction, &QAction::triggered);
    QTest::keyClick(view, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(exits.count(), 1);
}

} // namespace operations_view

// ---- Use counts of operations made from the selection, as a user makes them.
namespace operation_use_counts {

namespace {

// Drives the window through its mouse, menu and dialog paths, because the counts must hold for
// operations made that way and not only for calls into the registry. ExpectCountsMatchThePage
// recomputes the counts from the page for comparison.
class MainWindowUseCountsTest : public ShapeCommandTest
{
protected:
    // A rectangle dragged out with the Rectangle tool.
    Shape* DrawRectangle(QPoint from, QPoint to)
    {
        Action("actionRectangle")->trigger();
        QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, from);
        // Ten moves in equal parts, the last landing on the end point: from x 100 to 200 they are
        // 110, 120 and so on up to 200. The tool sees a drag and not a jump.
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(view(), from + (to - from) * i / 10);
        QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, to);
        // The newest shape is last on the page. An empty page gives null, which the callers assert
        // on.
        return PageShapes().isEmpty() ? nullptr : PageShapes().last();
    }

    // Operations > New Operation > the kind, then OK in the operation's dialog.
    CutSetting* NewOperation(const QString& kind)
    {
        OperationsView* operations = window->operationsView();
        operations->runDialog = [](QDialog& dialog) {
            // exec blocks, so the click on OK is queued first and runs inside the dialog's loop.
            // With the dialog as context, the call is dropped if the dialog is destroyed before it
            // fires.
            QTimer::singleShot(0, &dialog, [&dialog] {
                dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                    ->button(QDialogButtonBox::Ok)
                    ->click();
            });
            return dialog.exec();
        };
        // The menu is up once its own event loop runs.
        bool picked = false;
        QTimer pick;
        QObject::connect(&pick, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            // Stopped before the click, because picking an entry opens the operation's dialog,
            // whose event loop would otherwise fire this timer again.
            pick.stop();
            for (QAction* entry : menu->actions()) {
                if (entry->text() != kind) continue;
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
                picked = true;
                return;
            }
            // Without a matching entry the menu has to be closed, or its event loop would never
            // end; picked stays false and the test reports the missing kind.
            menu->close();
        });
        // A zero interval makes the timer fire on every pass of the event loop until the popup is
        // up. It has to run before the button is clicked, since that click returns only after the
        // menu and dialog are done.
        pick.start(0);
        const QList<CutSetting*> before = theApp.cutRegistry->Cuts();
        operations->findChild<QPushButton*>(QStringLiteral("pbNewOperation"))->click();
        operations->runDialog = nullptr;
        EXPECT_TRUE(picked) << kind.toStdString();
        const QList<CutSetting*> after = theApp.cutRegistry->Cuts();
        // Only a growth by exactly one counts as success, and the new operation is then the last.
        // A cancelled dialog leaves the size alone and gives null.
        return after.size() == before.size() + 1 ? after.last() : nullptr;
    }

    // Each operation counts the leaves of the page that are assigned to it.
    void ExpectCountsMatchThePage()
    {
        // Built from the page and the assignments alone, without reading useCount, so the two can
        // disagree. An operation with no leaves has no entry, and value() then gives the expected
        // 0.
        QHash<CutSetting*, int> expected;
        for (Shape* shape : PageShapes())
            for (Shape* leaf : CollectLeafShapes(shape))
                for (CutSetting* op : theApp.cutRegistry->CutsOf(leaf, false))
                    ++expected[op];
        for (CutSetting* op : theApp.cutRegistry->Cuts())
            EXPECT_EQ(op->useCount, expected.value(op)) << op->name.toStdString();
    }
};

} // namespace

TEST_F(MainWindowUseCountsTest, OperationsMadeFromTheSelectionCountTheirShapesUntilTheProjectCloses)
{
    Layer* layer = theApp.layers.value(theApp.currentLayerIndex);
    ASSERT_NE(layer, nullptr);
    const int layerUsesBefore = layer->useCount;
    const CapturedMessages log;
    const QPoint centre = view()->rect().center();

    // This rectangle lies wholly above and left of the centre and the second below and right, so
    // the second drag does not begin on the first shape.
    Shape* first = DrawRectangle(centre - QPoint(150, 80), centre - QPoint(50, 20));
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(Selected(), QList<Shape*> { first }) << "a drawn shape stays selected";
    CutSetting* profile = NewOperation(QStringLiteral("Profile"));
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(theApp.cutRegistry->ShapesOf(profile), QList<Shape*> { first });
    EXPECT_EQ(profile->useCount, 1);

    Shape* second = DrawRectangle(centre + QPoint(20, 20), centre + QPoint(120, 90));
    ASSERT_NE(second, nullptr);
    // The first rectangle ends up in both operations. That overlap gives profile 1 and pocket 2,
    // and lets one deletion empty the profile while the pocket stays in use.
    Select({ first, second });
    CutSetting* pocket = NewOperation(QStringLiteral("Pocket"));
    ASSERT_NE(pocket, nullptr);
    EXPECT_EQ(profile->useCount, 1);
    EXPECT_EQ(pocket->useCount, 2);
    ExpectCountsMatchThePage();

    // As a build leaves them; only an operation without shapes loses its place.
    profile->buildIndex = 0;
    pocket->buildIndex = 1;
    // Deleting the first rectangle takes one use from each operation: the profile goes from 1 to 0
    // and loses its build place, the pocket goes from 2 to 1 and keeps it.
    Select({ first });
    Action("actionDelete")->trigger();
    ASSERT_EQ(PageShapes(), QList<Shape*> { second });
    EXPECT_EQ(profile->useCount, 0);
    EXPECT_EQ(profile->buildIndex, -1);
    EXPECT_EQ(pocket->useCount, 1);
    EXPECT_EQ(pocket->buildIndex, 1) << "the second rectangle still uses it";
    // Ends on an undo, so the first rectangle is back and the counts are 1 and 2 again. Going
    // through redo as well would expose a use taken or returned twice.
    for (const char* command : { "actionUndo", "actionRedo", "actionUndo" }) {
        SCOPED_TRACE(command);
        Action(command)->trigger();
        ExpectCountsMatchThePage();
        EXPECT_EQ(pocket->buildIndex, 1);
    }
    EXPECT_EQ(profile->useCount, 1);
    EXPECT_EQ(pocket->useCount, 2);

    // Now the shape that only the pocket uses goes: the profile stays at 1 and the pocket drops to
    // 1.
    Select({ second });
    Action("actionDelete")->trigger();
    EXPECT_EQ(profile->useCount, 1);
    EXPECT_EQ(pocket->useCount, 1);
    EXPECT_EQ(pocket->buildIndex, 1) << "the first rectangle still uses it";
    ExpectCountsMatchThePage();

    // Closing gives every count back without taking one below zero.
    window->NewProject(false);
    EXPECT_TRUE(theApp.cutRegistry->Cuts().isEmpty());
    EXPECT_EQ(layer->useCount, layerUsesBefore);
    EXPECT_FALSE(log.Contains("RefCount < 0")) << log.Text().toStdString();
}

} // namespace operation_use_counts

// ---- The operations export.
namespace operations_export {

namespace {

// Adds nothing to WindowFixture; it gives these tests a suite name of their own.
class MainWindowOperationsExportTest : public WindowFixture
{
};

} // namespace

TEST_F(MainWindowOperationsExportTest, TheSaveButtonsExportOpensTheExportDialog)
{
    ASSERT_TRUE(window->Machine().openOperationsExport);
    QString seen;
    // Queued first because opening the export blocks in a modal dialog. Any other modal is closed
    // too, so a wrong dialog shows up as a failed title check and not as a run that hangs.
    QTimer::singleShot(0, [&seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<OperationsExportDialog*>(modal)) {
            seen = dialog->windowTitle();
            dialog->reject();
        } else if (modal) {
            modal->close();
        }
    });
    window->Machine().openOperationsExport(window.get());
    EXPECT_EQ(seen, "Export operations to G-code");
}

TEST_F(MainWindowOperationsExportTest, TheExportsJobAndSaveToLibraryGoThroughTheWindow)
{
    // Without a device the job road delivers nothing.
    UserDeviceDef* device = theApp.currentDevice;
    // The device pointer is app-wide and is restored below. Only EXPECT checks stand in between,
    // since a failing ASSERT would leave the test with no device set.
    theApp.currentDevice = nullptr;
    bool delivered = false;
    JobSink sink;
    sink.write = [&delivered](const char*, qint64) { delivered = true; };
    EXPECT_FALSE(window->Design().runJobToSink(sink));
    EXPECT_FALSE(delivered);
    theApp.currentDevice = device;

    // Save to Library reaches the dock's library at that position.
    Cut_Profile op;
    op.name = QStringLiteral("Kept");
    const QString path = settings.filePath(QStringLiteral("Lib.qnops"));
    auto library = std::make_shared<OperationsLibraryFile>();
    ASSERT_TRUE(library->saveAs(path));
    window->findChild<OperationsLibrary*>()->addLibrary(library, false);
    // The operation is addressed by the library's place in the open list, which depends on what is
    // already open, so it is looked up and not taken to be 0.
    const int position = int(openOperationsLibraries.indexOf(library));
    ASSERT_GE(position, 0);
    window->Design().saveOperationToLibrary(&op, position);
    window->Design().saveOperationToLibrary(&op, position + 1); // no library there
    // A second object reads the file again, so the entry must have been written to disk by the
    // save itself. Exactly one child also shows that the call with the position past the library
    // added nothing to it.
    OperationsLibraryFile reread;
    ASSERT_TRUE(reread.load(path));
    ASSERT_EQ(reread.root->children.size(), 1);
    EXPECT_EQ(reread.root->children.at(0)->json.value(QStringLiteral("name")).toString(), "Kept");
}

} // namespace operations_export
