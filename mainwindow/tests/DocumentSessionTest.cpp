#include "mainwindow/DocumentSession.h"

#include "app/Preferences.h"
#include "app/widgets/FileDialogs.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "mainwindow/tests/UserFolderSandbox.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "undo/UndoManager.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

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

// The window as the session sees it: it keeps the project and says what the
// session asked of it.
class FakeHost : public DocumentSessionHost
{
public:
    Project* sessionProject() const override { return project.get(); }
    Preferences* sessionPreferences() const override { return const_cast<Preferences*>(&preferences); }
    void adoptProject(std::unique_ptr<Project> made) override
    {
        project.reset();
        project = std::move(made);
        project->MakeCurrent();
        ++adopted;
    }
    void dropProject() override
    {
        project.reset();
        ++dropped;
    }
    void clearOperations() override { registry.Clear(); }
    void resetProjectState() override { }
    void cancelTool() override { }
    void commitEditing() override { }
    void showReplacedProject(bool) override { }
    void leaveControlLayout() override { }
    void runUpdateCheck() override { }
    void showProjectNotes() override { }
    bool importDesignFile(const QString&, const Point2&) override { return false; }
    void askResizeStockToArt() override { }
    void selectProjectDevice(const QString&) override { }
    void startAutoSaveTimer() override { timer = true; }
    void stopAutoSaveTimer() override { timer = false; }
    bool autoSaveTimerRunning() const override { return timer; }
    void showDocumentStatus(const QString&) override { }
    void showHighlitStatus(const QString&) override { }
    void clearHighlitStatus() override { }
    bool importBoardFiles(const QMimeData*, const Point2&) override { return false; }
    void importFileAt(const QString& path, const Point2&) override { imported << path; }
    void openBundle(const QString& path) override { bundles << path; }
    void scheduleThumbnailRefresh() override { }
    QString askPageName(const QString&, const QString&, const QString& stored, bool* ok) override
    {
        *ok = false;
        return stored;
    }
    QWidget* documentDialogParent() override { return nullptr; }
    void showDocumentError(const QString& title, const QString&) override { said << title; }
    bool showDocumentWarning(const QString& title, const QString&, bool) override
    {
        said << title;
        return true;
    }
    bool askDocumentQuestion(const QString& title, const QString&) override
    {
        said << title;
        return questionAnswer;
    }
    int askDocumentChoice(
        const QString& title, const QString&, const QString&, const QString&, const QString&) override
    {
        said << title;
        return choiceAnswer;
    }

    Preferences preferences;
    CutRegistry registry;
    std::unique_ptr<Project> project;
    int adopted = 0;
    int dropped = 0;
    bool timer = false;
    bool questionAnswer = false;
    int choiceAnswer = 1;
    QStringList said;
    QStringList imported;
    QStringList bundles;
};

PathShape* Square(float x, float side)
{
    auto* p = new PathShape;
    p->AddVert(Point2 { x, 0 });
    p->AddVert(Point2 { x + side, 0 });
    p->AddVert(Point2 { x + side, side });
    p->AddVert(Point2 { x, side });
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    p->SetLayer(theApp.layers.value(1));
    return p;
}

class DocumentSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        sandbox.emplace(QDir(dir.path()));
        savedLayers = theApp.layers;
        theApp.layers.clear();
        for (int i = 0; i < 32; ++i) {
            layers[i].index = i;
            theApp.layers.append(&layers[i]);
        }
        savedRegistry = std::exchange(theApp.cutRegistry, &host.registry);
        savedPreferences = std::exchange(theApp.preferences, &host.preferences);
        savedSetupRun = std::exchange(DocumentSession::runProjectSetupDialog, [this](QDialog&) {
            host.said << QStringLiteral("setup");
            return int(QDialog::Accepted);
        });
        SetFileDialogResponder(&chooser);
        session.NewProject(false);
    }
    void TearDown() override
    {
        SetFileDialogResponder(nullptr);
        host.project.reset();
        DocumentSession::runProjectSetupDialog = savedSetupRun;
        theApp.preferences = savedPreferences;
        theApp.cutRegistry = savedRegistry;
        theApp.layers = savedLayers;
        sandbox.reset();
    }
    QString file(const QString& name) const { return dir.filePath(name); }

    // A saved project of one square at `name`, the session's open project.
    QString SavedProject(const QString& name)
    {
        host.project->AddShape(Square(0, 10), true);
        host.project->modified = true;
        chooser.replies << file(name);
        EXPECT_TRUE(session.SaveProject(true, false));
        return file(name);
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    QTemporaryDir dir;
    std::optional<UserFolderSandbox> sandbox;
    Layer layers[32];
    QList<Layer*> savedLayers;
    CutRegistry* savedRegistry = nullptr;
    Preferences* savedPreferences = nullptr;
    std::function<int(QDialog&)> savedSetupRun;
    ScriptedChooser chooser;
    FakeHost host;
    DocumentSession session { host };
};

} // namespace

TEST_F(DocumentSessionTest, ASavedProjectReopensWithItsShapesAndHeadsTheRecentFiles)
{
    const QString path = SavedProject(QStringLiteral("box.qnpj"));
    EXPECT_FALSE(host.project->modified);
    EXPECT_EQ(host.project->fileName, path);
    EXPECT_EQ(host.preferences.RecentFiles, QStringList { path });
    EXPECT_TRUE(host.said.isEmpty());

    session.NewProject(false);
    ASSERT_EQ(host.project->CountPageShapes(), 0);
    ASSERT_TRUE(session.LoadProject(path, true, false));
    EXPECT_EQ(host.project->CountPageShapes(), 1);
    EXPECT_EQ(host.project->fileName, path);
    EXPECT_FALSE(host.project->modified);
    EXPECT_EQ(host.preferences.RecentFiles, QStringList { path });
}

TEST_F(DocumentSessionTest, AFileThatCannotBeReadLeavesTheOpenProjectAlone)
{
    host.project->AddShape(Square(0, 10), true);
    host.project->modified = true;
    const Project* before = host.project.get();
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
    Write(other, "<?xml version=\"1.0\"?><SomethingElse/>");
    const QString broken = file(QStringLiteral("broken.qnt"));
    Write(broken, "<?xml version=\"1.0\"?>\n<Project>\n<Shapes>\n</Project>\n");
    for (const QString& path : { other, broken }) {
        host.said.clear();
        EXPECT_FALSE(session.LoadProject(path, true, true)) << path.toStdString();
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
    host.project->AddShape(Square(0, 10), true);
    host.project->modified = true;
    ASSERT_TRUE(QFile::remove(gone));
    ASSERT_EQ(host.preferences.RecentFiles, (QStringList { gone, kept }));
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
        host.preferences.RecentFiles = { gone, kept };
        session.UpdateRecentMenus();
        ASSERT_TRUE(QFile::remove(gone));
        session.RecentProjectsMenu()->actions().first()->trigger();
        EXPECT_EQ(shown(), c.after) << c.remove;
        EXPECT_EQ(host.project.get(), openProject) << c.remove;
    }

    // A present entry opens, after the save question of the modified project.
    host.said.clear();
    session.OpenRecent(kept);
    EXPECT_EQ(host.said, QStringList { QStringLiteral("Save Project?") });
    EXPECT_EQ(host.project->fileName, kept);
    EXPECT_EQ(host.preferences.RecentFiles.value(0), kept);
}

TEST_F(DocumentSessionTest, CloseAsksForAModifiedProjectAndCancelKeepsIt)
{
    host.project->AddShape(Square(0, 10), true);
    host.project->modified = true;
    struct Case
    {
        int answer;
        bool closes;
    };
    for (const Case& c : { Case { 2, false }, Case { 1, true } }) {
        host.said.clear();
        host.choiceAnswer = c.answer;
        EXPECT_EQ(session.CloseProject(), c.closes) << c.answer;
        EXPECT_EQ(host.said, QStringList { QStringLiteral("Save Project?") });
        EXPECT_EQ(host.project == nullptr, c.closes) << c.answer;
    }
    // Unmodified, or without shapes, nothing is asked.
    session.NewProject(false);
    host.project->modified = true;
    host.said.clear();
    EXPECT_TRUE(session.CloseProject());
    EXPECT_TRUE(host.said.isEmpty());
}

TEST_F(DocumentSessionTest, AFailedSaveKeepsThePathAndTheModifiedFlag)
{
    host.project->AddShape(Square(0, 10), true);
    host.project->modified = true;
    chooser.replies << file(QStringLiteral("no/such/folder/box.qnpj"));
    host.timer = true;
    EXPECT_FALSE(session.SaveProject(true, false));
    EXPECT_EQ(host.said, QStringList { QStringLiteral("Save failed") });
    EXPECT_TRUE(host.project->modified);
    EXPECT_TRUE(host.project->fileName.isEmpty());
    EXPECT_TRUE(host.preferences.RecentFiles.isEmpty());
    EXPECT_TRUE(host.timer) << "the auto-save timer runs again";
}

TEST_F(DocumentSessionTest, AutoSaveWritesADueBackupOfAModifiedProjectOnly)
{
    host.preferences.AutoSaveSeconds = 1;
    session.MarkAutoSaved();
    host.project->AddShape(Square(0, 10), true);
    host.project->modified = false;
    session.DoAutoSave();
    EXPECT_TRUE(session.AutoSaveFilePath().isEmpty()) << "nothing to save";

    host.project->modified = true;
    session.DoAutoSave();
    const QString backup = session.AutoSaveFilePath();
    ASSERT_FALSE(backup.isEmpty());
    EXPECT_TRUE(QFile::exists(backup));
    EXPECT_TRUE(host.timer);

    session.RemoveRestoreFiles();
    EXPECT_FALSE(QFile::exists(backup));
}

TEST_F(DocumentSessionTest, PageCommandsAreUndoStepsAndTheLastPageStays)
{
    PagesPanelHost& pages = session;
    UndoManager& history = UndoManager::Instance();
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
    pages.movePage(0, 9);
    pages.removePage(-1);
    EXPECT_EQ(count(), 3);
    // A cancelled rename keeps the name and leaves no step.
    const QString name = host.project->PageStoredName(0);
    const QString top = history.UndoText();
    pages.renamePage(0);
    EXPECT_EQ(host.project->PageStoredName(0), name);
    EXPECT_EQ(history.UndoText(), top);

    // The current page goes after the question; Undo brings it back.
    host.said.clear();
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
    for (const QString& path : { design, bundle, profile, other })
        Write(path, "x");
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(design), QUrl::fromLocalFile(other), QUrl::fromLocalFile(bundle) });
    session.OpenDroppedUrls(&data, Point2(5, 5));
    EXPECT_EQ(host.imported, QStringList { design });
    EXPECT_EQ(host.bundles, QStringList { bundle });

    // A device profile is read only after the user's word.
    host.questionAnswer = false;
    data.setUrls({ QUrl::fromLocalFile(profile) });
    session.OpenDroppedUrls(&data, Point2());
    EXPECT_EQ(host.said, QStringList { QStringLiteral("Load Device Profile?") });
    EXPECT_EQ(session.LastLoadedProfileDevice(), nullptr);
}
