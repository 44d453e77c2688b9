/*
 * Checks what DocumentSession does to the project, the preferences and the files on disk when it
 * is driven with scripted answers. A test prepares the fake host, calls the session, then compares
 * the recorded titles, the counters and the project with what it expects. The host only adds to
 * its records, so tests that check several cases clear them before the next one. The setup dialogs
 * go through one static hook, which a global test environment, the fixture and
 * ProjectSetupDialogsTest replace in turn, so that none of them waits for a user.
 */
#include "mainwindow/document/DocumentSession.h"
#include "mainwindow/tests/DocumentSessionFixture.h"

#include "app/Preferences.h"
#include "app/widgets/FileDialogs.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "mainwindow/tests/UserFolderSandbox.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "undo/UndoManager.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTimerEvent>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

namespace {

// Every test of this binary that reaches a new-project path (File > New, a
// file that fails to load) would otherwise wait for a modal dialog nobody
// answers: the dialogs are accepted unseen unless a test scripts them. Set
// when the tests start, after every static initialiser of the program ran.
class SetupDialogsAnswered : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // This is the hook the fixture finds, saves and puts back, so it holds again between
        // fixture tests.
        DocumentSession::runProjectSetupDialog = [](QDialog&) { return int(QDialog::Accepted); };
    }
};

// The constant exists for the side effect of its initialiser, which registers the environment
// before the tests are run. GoogleTest takes ownership of the object.
const bool setupDialogsAnswered = [] {
    ::testing::AddGlobalTestEnvironment(new SetupDialogsAnswered);
    return true;
}();

using DocumentSessionTest = DocumentSessionFixture;

// The setup dialogs the session ran, by class ("(page)" for the page setup),
// answered from the list (Accepted once it is empty).
class ProjectSetupDialogsTest : public DocumentSessionFixture
{
protected:
    void SetUp() override
    {
        (void)setupDialogsAnswered;
        // The base runs first because it saves the hook and installs its own. The one set below
        // then replaces that, and the base TearDown still restores the saved one.
        DocumentSessionFixture::SetUp();
        DocumentSession::runProjectSetupDialog = [this](QDialog& dialog) {
            // The page setup is told apart by its hidden simple-mode button. The dialog is never
            // shown here, so isVisible would be false in any case; isVisibleTo asks whether the
            // button would appear along with the dialog.
            const QWidget* simpleButton = dialog.findChild<QWidget*>(QStringLiteral("simpleModeButton"));
            shown << QString::fromLatin1(dialog.metaObject()->className())
                    + (simpleButton && !simpleButton->isVisibleTo(&dialog) ? QStringLiteral(" (page)")
                                                                           : QString());
            // Results are dialog codes: 0 is cancelled, 1 is accepted, and 2 asks for the other
            // kind of dialog.
            return results.isEmpty() ? int(QDialog::Accepted) : results.takeFirst();
        };
    }
    bool& simpleSetting() { return host.preferences.SimpleProjectSetting; }

    QStringList shown;
    QList<int> results;
};

} // namespace

TEST_F(ProjectSetupDialogsTest, SwitchingFlipsTheSettingAndShowsTheOtherDialog)
{
    const struct
    {
        bool simple;
        const char* first;
        const char* second;
    } cases[] = {
        { true, "StackedProjectSetup", "ProjectSetup" },
        { false, "ProjectSetup", "StackedProjectSetup" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        simpleSetting() = c.simple;
        shown.clear();
        // With simple true, StackedProjectSetup returns 2, the setting turns false, and
        // ProjectSetup opens and returns 1.
        results = { 2, 1 };
        session.NewProjectSetup();
        EXPECT_EQ(shown, (QStringList { QString::fromLatin1(c.first), QString::fromLatin1(c.second) }));
        EXPECT_EQ(simpleSetting(), !c.simple);

        shown.clear();
        // Starts from the flipped setting, so the dialogs come in the opposite order. The second
        // one is cancelled, yet the setting stays switched: cancelling does not undo the flip.
        results = { 2, 0 };
        session.OpenProjectEditDialog(false);
        EXPECT_EQ(shown, (QStringList { QString::fromLatin1(c.second), QString::fromLatin1(c.first) }));
        EXPECT_EQ(simpleSetting(), c.simple);
    }
    // The page setup is the full dialog on its page, whatever the setting.
    shown.clear();
    // Both results were used up by the last round, so this dialog is accepted by default.
    session.editPageSetup();
    EXPECT_EQ(shown, QStringList { QStringLiteral("ProjectSetup (page)") });
}

TEST_F(ProjectSetupDialogsTest, CancellingTheFirstSetupEndsTheProgram)
{
    const struct
    {
        float stock;
        int result;
        // The rows show that either a stock size or an accepted dialog is enough to go on. Only
        // with no stock and a cancelled dialog does the program end.
        int exitCode; // 5: the program went on
    } cases[] = { { 100.0f, 0, 5 }, { 0.0f, 1, 5 }, { 0.0f, 0, -1 } }; // the program's end comes last
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stock " << c.stock << " result " << c.result);
        theApp.workArea.stockSize = { c.stock, c.stock };
        results = { c.result };
        session.NewProjectSetup();
        QEventLoop loop;
        QTimer::singleShot(50, &loop, [&loop] { loop.exit(5); });
        // exec returns -1 at once when a quit was requested before the loop began. Otherwise the
        // 50 ms timer ends it with 5, so the wait is bounded.
        EXPECT_EQ(loop.exec(), c.exitCode);
    }
    // The fixture does not save workArea, so the test clears the size itself to keep it from
    // reaching later tests.
    theApp.workArea.stockSize = {};
}

TEST_F(ProjectSetupDialogsTest, OnlyAnAcceptedFirstSetupStartsTheUpdateCheck)
{
    // A stock size is set so that the cancelled case does not end the program, as it would with
    // none.
    theApp.workArea.stockSize = { 100.0f, 100.0f };
    const struct
    {
        int result;
        bool checks;
    } cases[] = { { 1, true }, { 0, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        host.updateChecks = 0;
        results = { c.result };
        session.NewProjectSetup();
        EXPECT_EQ(host.updateChecks, c.checks ? 1 : 0);
    }
    theApp.workArea.stockSize = {};
}

TEST_F(DocumentSessionTest, ASavedProjectReopensWithItsShapesAndHeadsTheRecentFiles)
{
    const QString path = SavedProject(QStringLiteral("box.qnpj"));
    EXPECT_FALSE(host.project->modified);
    EXPECT_EQ(host.project->fileName, path);
    EXPECT_EQ(host.preferences.RecentFiles, QStringList { path });
    EXPECT_TRUE(host.said.isEmpty());

    // Puts an empty project in place, so the one shape counted after loading can only have come
    // from the file.
    session.NewProject(false);
    ASSERT_EQ(host.project->CountPageShapes(), 0);
    ASSERT_TRUE(session.LoadProject(path, true, false));
    EXPECT_EQ(host.project->CountPageShapes(), 1);
    EXPECT_EQ(host.project->fileName, path);
    EXPECT_FALSE(host.project->modified);
    // Opening a file that is already listed leaves a single entry, not two.
    EXPECT_EQ(host.preferences.RecentFiles, QStringList { path });
}

TEST_F(DocumentSessionTest, AFileThatCannotBeReadLeavesTheOpenProjectAlone)
{
    host.project->AddShape(SessionSquare(0, 10), true);
    host.project->modified = true;
    const Project* before = host.project.get();
    // The count is compared as well as the pointer, because a new project could be given the
    // address of a freed one.
    const int adopted = host.adopted;

    EXPECT_FALSE(session.LoadProject(file(QStringLiteral("gone.qnpj")), true, true));
    EXPECT_EQ(host.said, QStringList { QStringLiteral("Project not found") })
        << "no save question, no setup: nothing was closed";
    EXPECT_EQ(host.project.get(), before);
    EXPECT_EQ(host.project->CountPageShapes(), 1);
    EXPECT_EQ(host.adopted, adopted);
    EXPECT_EQ(host.dropped, 0);
    EXPECT_TRUE(host.preferences.RecentFiles.isEmpty());
}

TEST_F(DocumentSessionTest, AFileThatDoesNotLoadIsNeverAddedToTheRecentLists)
{
    const QString other = file(QStringLiteral("other.qnpj"));
    // The first file is well-formed XML with a foreign root element. The second has the right root
    // but closes Project while Shapes is still open, so parsing itself fails.
    Write(other, "<?xml version=\"1.0\"?><SomethingElse/>");
    const QString broken = file(QStringLiteral("broken.qnt"));
    Write(broken, "<?xml version=\"1.0\"?>\n<Project>\n<Shapes>\n</Project>\n");
    for (const QString& path : { other, broken }) {
        host.said.clear();
        EXPECT_FALSE(session.LoadProject(path, true, true)) << path.toStdString();
        // Unlike a missing file, an unusable one is found out after the open project has given
        // way: the error comes first, then the setup of a new, empty project.
        EXPECT_EQ(host.said, (QStringList { QStringLiteral("Open Project"), QStringLiteral("setup") }))
            << path.toStdString();
        ASSERT_NE(host.project, nullptr);
        EXPECT_EQ(host.project->CountPageShapes(), 0);
    }
    EXPECT_TRUE(host.preferences.RecentFiles.isEmpty());
    EXPECT_TRUE(host.preferences.RecentTemplates.isEmpty());
}

TEST_F(DocumentSessionTest, AMissingRecentEntryIsOfferedForRemovalAndNeverMovesUp)
{
    const QString kept = SavedProject(QStringLiteral("kept.qnpj"));
    const QString gone = SavedProject(QStringLiteral("gone.qnpj"));
    session.NewProject(false);
    host.project->AddShape(SessionSquare(0, 10), true);
    host.project->modified = true;
    ASSERT_TRUE(QFile::remove(gone));
    // The latest save leads the list, so "gone" stands before "kept".
    ASSERT_EQ(host.preferences.RecentFiles, (QStringList { gone, kept }));
    // The open project is modified and has a shape, so closing it would ask to save. The single
    // title expected below shows that the missing file was noticed before that.
    const Project* openProject = host.project.get();

    struct Case
    {
        bool remove;
        QStringList after;
    };
    const Case cases[] = {
        { false, { gone, kept } },
        { true, { kept } },
    };
    for (const Case& c : cases) {
        // The menu was filled while the file still existed; the user picks it.
        host.preferences.RecentFiles = { gone, kept };
        host.said.clear();
        // True stands for the user agreeing to take the entry off the list.
        host.questionAnswer = c.remove;
        session.OpenRecent(gone);
        EXPECT_EQ(host.said, QStringList { QStringLiteral("Project not found") }) << c.remove;
        EXPECT_EQ(host.preferences.RecentFiles, c.after) << c.remove;
        EXPECT_EQ(host.project.get(), openProject) << "the open project was not closed";
        EXPECT_TRUE(host.project->modified);
        EXPECT_EQ(host.dropped, 0);
    }

    // From the menu: kept, the entry stays in it; removed, it leaves it.
    QMenu fileMenu;
    QAction* open = fileMenu.addAction(QStringLiteral("Open"));
    session.CreateRecentMenus(&fileMenu, open);
    host.preferences.RecentFiles = { gone, kept };
    // Reads the paths from the visible entries only, so an action that is hidden but still in the
    // menu counts as gone.
    const auto shown = [this] {
        QStringList paths;
        for (const QAction* action : session.RecentProjectsMenu()->actions())
            if (action->isVisible()) paths << action->data().toString();
        return paths;
    };
    for (const Case& c : cases) {
        host.questionAnswer = c.remove;
        // The menu as filled while the file was there.
        ASSERT_TRUE(QFile::copy(kept, gone));
        // The menu must be filled while the file exists and the file removed afterwards, so that
        // the entry is out of date when triggered. QFile::copy does not overwrite, which works
        // here because "gone" is absent at the start of each round.
        host.preferences.RecentFiles = { gone, kept };
        session.UpdateRecentMenus();
        ASSERT_TRUE(QFile::remove(gone));
        // The first action belongs to "gone", which heads the list set above.
        session.RecentProjectsMenu()->actions().first()->trigger();
        EXPECT_EQ(shown(), c.after) << c.remove;
        EXPECT_EQ(host.project.get(), openProject) << c.remove;
    }

    // A present entry opens, after the save question of the modified project.
    host.said.clear();
    session.OpenRecent(kept);
    // The host's default choice of 1 lets the close go on, so the load follows.
    EXPECT_EQ(host.said, QStringList { QStringLiteral("Save Project?") });
    EXPECT_EQ(host.project->fileName, kept);
    EXPECT_EQ(host.preferences.RecentFiles.value(0), kept);
}

TEST_F(DocumentSessionTest, CloseAsksForAModifiedProjectAndCancelKeepsIt)
{
    host.project->AddShape(SessionSquare(0, 10), true);
    host.project->modified = true;
    struct Case
    {
        int answer;
        bool closes;
    };
    // The cancelling answer has to come first: it leaves the project open and modified for the
    // second round, whereas answer 1 leaves no project to close.
    for (const Case& c : { Case { 2, false }, Case { 1, true } }) {
        host.said.clear();
        host.choiceAnswer = c.answer;
        EXPECT_EQ(session.CloseProject(), c.closes) << c.answer;
        EXPECT_EQ(host.said, QStringList { QStringLiteral("Save Project?") });
        EXPECT_EQ(host.project == nullptr, c.closes) << c.answer;
    }
    // Unmodified, or without shapes, nothing is asked.
    session.NewProject(false);
    // The flag is set but the page is empty, so this covers a modified project with nothing in it
    // to lose.
    host.project->modified = true;
    host.said.clear();
    EXPECT_TRUE(session.CloseProject());
    EXPECT_TRUE(host.said.isEmpty());
}

TEST_F(DocumentSessionTest, AFailedSaveKeepsThePathAndTheModifiedFlag)
{
    host.project->AddShape(SessionSquare(0, 10), true);
    host.project->modified = true;
    // The parent folders do not exist, so the file cannot be created even though a path was
    // chosen.
    chooser.replies << QStringList { file(QStringLiteral("no/such/folder/box.qnpj")) };
    // Started before the save, so the last check can tell whether a failed save leaves auto-saving
    // switched off.
    session.StartAutoSaveTimer();
    EXPECT_FALSE(session.SaveProject(true, false));
    EXPECT_EQ(host.said, QStringList { QStringLiteral("Save failed") });
    EXPECT_TRUE(host.project->modified);
    EXPECT_TRUE(host.project->fileName.isEmpty());
    EXPECT_TRUE(host.preferences.RecentFiles.isEmpty());
    EXPECT_TRUE(session.AutoSaveTimerRunning()) << "the auto-save timer runs again";
}

TEST_F(DocumentSessionTest, AutoSaveWritesADueBackupOfAModifiedProjectOnly)
{
    host.preferences.AutoSaveSeconds = 1;
    session.MarkAutoSaved();
    host.project->AddShape(SessionSquare(0, 10), true);
    // Set after AddShape, so the flag is false whatever adding a shape did to it.
    host.project->modified = false;
    session.DoAutoSave();
    EXPECT_TRUE(session.AutoSaveFilePath().isEmpty()) << "nothing to save";

    host.project->modified = true;
    session.DoAutoSave();
    // The path is copied now, because the check after the removal needs it whether or not the
    // session still remembers it.
    const QString backup = session.AutoSaveFilePath();
    ASSERT_FALSE(backup.isEmpty());
    EXPECT_TRUE(QFile::exists(backup));
    EXPECT_TRUE(session.AutoSaveTimerRunning());

    session.RemoveRestoreFiles();
    EXPECT_FALSE(QFile::exists(backup));
}

TEST_F(DocumentSessionTest, TheAutoSaveTimerNeedsAnIntervalAndWaitsForALongOperation)
{
    host.preferences.AutoSaveSeconds = 0;
    session.StartAutoSaveTimer();
    EXPECT_FALSE(session.AutoSaveTimerRunning());

    host.preferences.AutoSaveSeconds = 120;
    session.StartAutoSaveTimer();
    ASSERT_TRUE(session.AutoSaveTimerRunning());
    host.project->modified = true;
    // Built after the timer has started, since it must carry the id of the running timer. Sending
    // it by hand makes a check happen at once instead of waiting for a real tick.
    QTimerEvent check(session.AutoSaveTimerId());
    // Under a modal dialog the check postpones the save by 10 s; while a
    // long operation runs it does not look at all.
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    const qint64 before = session.LastSaveTime();
    // The dialog is already open, so this also shows that a long operation takes precedence: the
    // postponement is not applied either.
    host.longOperation = true;
    QCoreApplication::sendEvent(&session, &check);
    EXPECT_EQ(session.LastSaveTime(), before);
    host.longOperation = false;
    QCoreApplication::sendEvent(&session, &check);
    // The postponement moves the last save time forward: if it was 1000, it is now 1010, and the
    // next save falls due 10 s later.
    EXPECT_EQ(session.LastSaveTime(), before + 10);
    dialog.hide();

    session.StopAutoSaveTimer();
    EXPECT_FALSE(session.AutoSaveTimerRunning());
}

TEST_F(DocumentSessionTest, PageCommandsAreUndoStepsAndTheLastPageStays)
{
    // The page commands are called through the interface that the pages panel uses, which the
    // session implements.
    PagesPanelHost& pages = session;
    UndoManager& history = UndoManager::Instance();
    // Steps left from making the project are dropped, so the undo text compared further down
    // belongs to this test.
    history.Clear();
    ASSERT_EQ(pages.pagesProject(), host.project.get());
    const auto count = [this] { return host.project->PageCount(); };

    pages.removePage(0);
    EXPECT_EQ(count(), 1) << "the only page stays";
    pages.appendPage();
    EXPECT_EQ(count(), 2);
    pages.duplicatePage(0);
    EXPECT_EQ(count(), 3);
    // Pages that do not exist change nothing.
    pages.duplicatePage(7);
    // Three pages have the indexes 0 to 2, so 7, 9 and -1 are all out of range. Here the page to
    // move exists and only its target does not.
    pages.movePage(0, 9);
    pages.removePage(-1);
    EXPECT_EQ(count(), 3);
    // A cancelled rename keeps the name and leaves no step.
    const QString name = host.project->PageStoredName(0);
    // The host answers the name dialog as cancelled, so the newest undo step must still be the one
    // from duplicating the page.
    const QString top = history.UndoText();
    pages.renamePage(0);
    EXPECT_EQ(host.project->PageStoredName(0), name);
    EXPECT_EQ(history.UndoText(), top);

    // The current page goes after the question; Undo brings it back.
    host.said.clear();
    // The host's default answer confirms the deletion, which takes the count from 3 to 2. One Undo
    // restores it to 3, so the removal is a single step.
    session.RemoveCurrentPage();
    EXPECT_EQ(host.said, QStringList { QStringLiteral("Delete Page") });
    EXPECT_EQ(count(), 2);
    history.Undo();
    EXPECT_EQ(count(), 3);
    history.Clear();
}

TEST_F(DocumentSessionTest, DroppedFilesGoWhereTheirKindBelongs)
{
    const QString design = file(QStringLiteral("art.svg"));
    const QString bundle = file(QStringLiteral("kit.qnzip"));
    const QString profile = file(QStringLiteral("machine.qndev"));
    const QString other = file(QStringLiteral("notes.xyz"));
    // The content is the same for these three, so it is the file name that decides where each of
    // them goes.
    for (const QString& path : { bundle, profile, other })
        Write(path, "x");
    Write(design, TwoRectSvg);
    QMimeData data;
    // The unknown file stands between the other two, which shows that it does not stop the rest of
    // the drop.
    data.setUrls({ QUrl::fromLocalFile(design), QUrl::fromLocalFile(other), QUrl::fromLocalFile(bundle) });
    session.OpenDroppedUrls(&data, Point2(5, 5));
    // The design file came in as one step, centred on the drop point.
    const QList<Shape*> shapes = PageShapes(host.project.get());
    ASSERT_EQ(shapes.size(), 2);
    const Rect2 bounds = Bounds(shapes);
    // The drawing is 20 x 10 mm, so centred on (5, 5) it spans x from -5 to 15 and y from 0 to 10:
    // -5 + 20 / 2 = 5.
    EXPECT_NEAR(bounds.x + bounds.width / 2, 5.0f, 1e-3f);
    EXPECT_NEAR(bounds.y + bounds.height / 2, 5.0f, 1e-3f);
    EXPECT_EQ(host.bundles, QStringList { bundle });
    // A file of unknown kind is passed over without a message.
    EXPECT_TRUE(host.said.isEmpty()) << host.said.join(u',').toStdString();

    // A device profile is read only after the user's word.
    host.questionAnswer = false;
    data.setUrls({ QUrl::fromLocalFile(profile) });
    session.OpenDroppedUrls(&data, Point2());
    EXPECT_EQ(host.said, QStringList { QStringLiteral("Load Device Profile?") });
    // Still null, so the refused profile was not read.
    EXPECT_EQ(session.LastLoadedProfileDevice(), nullptr);
}

TEST_F(DocumentSessionTest, APreferencesFileReplacesTheRecordOnlyIntoAnEmptyProject)
{
    const QString chosen = file(QStringLiteral("chosen.qnprefs"));
    Write(chosen, R"({"AnchorH": 2})");
    // An import writes the chosen file under this name in the settings folder, so its existence
    // tells whether one took place.
    const QString installed = QDir(theApp.settingsDir).filePath(QStringLiteral("prefs.ini"));
    host.preferencesFile = chosen;

    // While the project holds shapes the chooser refuses: nothing is stored.
    host.project->AddShape(SessionSquare(0, 10), true);
    session.ImportPreferences(true);
    EXPECT_FALSE(host.chooserSawEmptyProject);
    EXPECT_EQ(host.stored, 0);
    EXPECT_EQ(host.applied, 0);
    EXPECT_FALSE(QFile::exists(installed));

    // Into an empty project: the current ones stored, the file installed and applied.
    ASSERT_TRUE(session.CloseProject());
    session.NewProject(false);
    session.ImportPreferences(true);
    EXPECT_TRUE(host.chooserSawEmptyProject);
    EXPECT_EQ(host.stored, 1);
    EXPECT_EQ(host.applied, 1);
    QFile prefs(installed);
    ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
    // The value written to the chosen file is read back from the installed one, which shows that
    // its content arrived and not just a file of that name.
    EXPECT_EQ(QJsonDocument::fromJson(prefs.readAll()).object().value("AnchorH").toInt(), 2);

    // Only the bundle extensions as written go to the bundle import, which stores nothing.
    const struct
    {
        const char* name;
        bool bundle;
    } rows[] = { { "a.qnzip", true }, { "b.qnvendor", true }, { "c.QNZIP", false }, { "d.qnprefs", false } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host.bundles.clear();
        host.stored = 0;
        // Removed before each row, so a file found afterwards was installed by that row and not by
        // an earlier one.
        QFile::remove(installed);
        const QString path = file(QLatin1String(row.name));
        Write(path, R"({"AnchorH": 2})");
        session.ImportPreferencesFile(path);
        EXPECT_EQ(host.bundles, row.bundle ? QStringList { path } : QStringList());
        EXPECT_EQ(host.stored, row.bundle ? 0 : 1);
        EXPECT_EQ(QFile::exists(installed), !row.bundle);
    }
}

TEST_F(DocumentSessionTest, APreferencesBackupLoadsOnlyIntoAnEmptyProject)
{
    const QString backup = file(QStringLiteral("prefs-1.qnbak"));
    Write(backup, R"({"AnchorH": 2})");
    const QString installed = QDir(theApp.settingsDir).filePath(QStringLiteral("prefs.ini"));
    host.preferencesBackup = backup;

    // With shapes the user is told to start a new project; nothing is offered or stored.
    host.project->AddShape(SessionSquare(0, 10), true);
    session.LoadPreferencesBackup();
    // The marker "backups" is absent, so the session stopped before offering a choice.
    EXPECT_EQ(host.said, QStringList { QStringLiteral("Load Preferences Backup") });
    EXPECT_EQ(host.stored, 0);
    EXPECT_FALSE(QFile::exists(installed));

    // Into an empty project the chosen backup is imported like a preferences file.
    ASSERT_TRUE(session.CloseProject());
    session.NewProject(false);
    host.said.clear();
    session.LoadPreferencesBackup();
    // Now only the marker is noted: the chooser was reached and no message came before it.
    EXPECT_EQ(host.said, QStringList { QStringLiteral("backups") });
    EXPECT_EQ(host.stored, 1);
    EXPECT_EQ(host.applied, 1);
    EXPECT_TRUE(QFile::exists(installed));

    // A cancelled choice imports nothing.
    host.preferencesBackup.clear();
    session.LoadPreferencesBackup();
    // Still 1 from the import before, as the counter is not reset here.
    EXPECT_EQ(host.stored, 1);
}

TEST_F(DocumentSessionTest, ThePageTabsShowThePagesAndRenderOneThumbnailPerPass)
{
    // The bar and the buttons are children of the row, which deletes them when it goes out of
    // scope.
    QWidget row;
    auto* tabs = new QTabBar(&row);
    auto* remove = new QToolButton(&row);
    auto* setup = new QToolButton(&row);
    PageTabs& pageTabs = session.Tabs();
    // The spies are attached before Setup, so signals sent while the tabs are first built are
    // recorded too.
    QSignalSpy rendered(&pageTabs, &PageTabs::thumbnailChanged);
    QSignalSpy panel(&pageTabs, &PageTabs::panelRequested);
    host.preferences.ShowPageTabs = true;
    row.show();
    pageTabs.Setup({ tabs, &row, remove, setup });
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_FALSE(remove->isEnabled()) << "one page cannot be removed";
    EXPECT_FALSE(setup->icon().isNull());

    // AppendPage returns the index of the new page, here 1. Making it current first sends the
    // square added below to that page.
    host.project->SetCurrentPage(host.project->AppendPage());
    host.project->SetPageName(1, QStringLiteral("Lid"));
    host.project->AddShape(SessionSquare(0, 10), true);
    host.project->MarkPageModified(1);
    // The tab bar is read only after a rebuild, which brings in the new page, its name and the
    // current index.
    pageTabs.Rebuild();
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Lid"));
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_TRUE(remove->isEnabled());

    // Scheduled twice, the stale pages still render one per pass of the event loop.
    pageTabs.ScheduleThumbnailRefresh();
    pageTabs.ScheduleThumbnailRefresh();
    // A negative result means that no page is stale. The limit of 20 passes makes a thumbnail that
    // never renders fail the next check instead of hanging the test.
    for (int i = 0; i < 20 && host.project->NextStaleThumbnailPage(0) >= 0; ++i)
        QCoreApplication::processEvents();
    EXPECT_LT(host.project->NextStaleThumbnailPage(0), 0);
    ASSERT_FALSE(rendered.isEmpty());
    // The first signal argument is the page index, used here to look up the tab that received the
    // icon.
    EXPECT_FALSE(tabs->tabIcon(rendered.last().at(0).toInt()).isNull());

    // Turned off, the row hides and the pages panel is asked for.
    host.preferences.ShowPageTabs = false;
    pageTabs.UpdateVisibility();
    EXPECT_TRUE(row.isHidden());
    EXPECT_EQ(panel.size(), 1);
    // The session belongs to the fixture and outlives the local widgets, so the tabs must let go
    // of them before the row is destroyed.
    pageTabs.Release();
}
