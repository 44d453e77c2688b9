/*
 * Runs a real DocumentSession with no window and no user: a test queues answers, calls the
 * session, then reads what was recorded. The session reaches the host through its interfaces, and
 * the host owns the project that those calls replace or drop. SetUp points the global layers, cut
 * registry, preferences and setup-dialog runner at the fixture's own, and TearDown puts the
 * earlier ones back. Answers must be in place before the session call that uses them, because the
 * fakes return at once.
 */
#pragma once

// The document session over a fake window: the host keeps the project and
// says what the session asked of it; the chooser answers the file dialogs.
#include "app/Preferences.h"
#include "app/widgets/FileDialogs.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/ProjectOperationsBinding.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/ShapeSelection.h"
#include "mainwindow/document/DocumentSession.h"
#include "mainwindow/tests/UserFolderSandbox.h"
#include "mainwindow/tests/WindowTestShapes.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeHost.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

class SessionChooser : public FileDialogResponder
{
public:
    QStringList answer(const FileDialogRequest& request) override
    {
        requests << request;
        // Replies are used up in order. With two queued, a third dialog gets an empty list, so a
        // forgotten reply yields no path instead of a takeFirst on an empty list.
        return replies.isEmpty() ? QStringList() : replies.takeFirst();
    }
    QList<FileDialogRequest> requests;
    // One list of chosen paths per dialog.
    QList<QStringList> replies;
};

// The window as the session sees it: it keeps the project and says what the
// session asked of it.
class FakeDocumentHost : public DocumentSessionHost, public UndoSelectionHost
{
public:
    // Registers this object as the current selection host, so code that asks
    // UndoSelectionHost::Current() reaches the selection kept here.
    FakeDocumentHost() { UndoSelectionHost::SetCurrent(this); }
    ~FakeDocumentHost() override
    {
        // The selection holds plain Shape pointers, so it is emptied while the project still
        // exists. The registration is withdrawn only if no other host has taken it over since.
        selection.Clear();
        if (UndoSelectionHost::Current() == this) UndoSelectionHost::SetCurrent(nullptr);
    }
    FakeDocumentHost(const FakeDocumentHost&) = delete;
    FakeDocumentHost& operator=(const FakeDocumentHost&) = delete;

    // UndoSelectionHost: the design view's selection.
    ShapeSelection& Selection() override { return selection; }
    void SetSelection(const QList<Shape*>& shapes) override { selection.Set(shapes); }

    Project* sessionProject() const override { return project.get(); }
    // The getter is const but must give out writable preferences. The member itself is not const,
    // so writing through the pointer is well defined on a non-const host.
    Preferences* sessionPreferences() const override { return const_cast<Preferences*>(&preferences); }
    void adoptProject(std::unique_ptr<Project> made) override
    {
        // The order matters: the selection points at shapes, and the operations are bound to the
        // old project by reference, so both go before it. The old project is destroyed before the
        // new one moves in. A null project must not be passed, since it is dereferenced straight
        // after.
        selection.Clear();
        operations.reset();
        project.reset();
        project = std::move(made);
        project->MakeCurrent();
        // The window binds the operations to each project it adopts.
        operations = std::make_unique<ProjectOperationsBinding>(*project);
        ++adopted;
    }
    void dropProject() override
    {
        // Leaves the host with no project, so sessionProject() returns null until the next
        // adoption. A call with nothing open does no harm but still counts.
        selection.Clear();
        operations.reset();
        project.reset();
        ++dropped;
    }
    void clearOperations() override { registry.Clear(); }
    void resetProjectState() override { }
    void cancelTool() override { }
    void commitEditing() override { }
    void showReplacedProject(bool) override { }
    void leaveControlLayout() override { }
    void runUpdateCheck() override { ++updateChecks; }
    void showProjectNotes() override { ++notesShown; }
    void selectProjectDevice(const QString&) override { }
    bool longOperationRunning() const override { return longOperation; }
    bool terminationRequested() const override { return terminating; }
    // One flag answers both this and terminationRequested, so a test cannot set the two apart.
    bool windowClosing() const override { return terminating; }
    void showDocumentStatus(const QString&) override { }
    void showHighlitStatus(const QString& text) override { highlit = text; }
    void clearHighlitStatus() override { highlit.clear(); }
    QString askPageName(const QString&, const QString&, const QString& stored, bool* ok) override
    {
        *ok = false;
        return stored;
    }
    Point2 viewCentre() const override { return centre; }
    bool shiftHeld() const override { return shift; }
    QList<Shape*> selectedShapes() const override { return selection.shapes; }
    void clearSelection() override { selection.Clear(); }
    void storePreferences() override { ++stored; }
    void applyNewPreferences() override { ++applied; }
    QString choosePreferencesFile(bool, bool projectEmpty) override
    {
        // The path is returned even when the project is not empty. If nothing is stored then, it
        // is the session that held back, not this fake.
        chooserSawEmptyProject = projectEmpty;
        return preferencesFile;
    }
    QString choosePreferencesBackup() override
    {
        said << QStringLiteral("backups");
        return preferencesBackup;
    }
    double askNumber(
        const QString& title, const QString&, double value, double, double, int, bool* ok) override
    {
        numbers << title;
        *ok = numberGiven.has_value();
        // With no number given, the starting value comes back and ok is false. A given number is
        // returned as it is, without applying the limits passed in.
        return numberGiven.value_or(value);
    }
    QWidget* documentDialogParent() override { return nullptr; }
    // With realBoxes the application's message boxes show (a responder
    // answers them); otherwise the titles are noted and the answers given.
    void showDocumentError(const QString& title, const QString& text) override
    {
        said << title;
        if (realBoxes) ShowCritical(title, text);
    }
    bool showDocumentWarning(const QString& title, const QString& text, bool askYesNo) override
    {
        said << title;
        return realBoxes ? ShowWarning(title, text, askYesNo) : true;
    }
    bool askDocumentQuestion(const QString& title, const QString& text) override
    {
        said << title;
        return realBoxes ? ShowQuestion(title, text, true, false) : questionAnswer;
    }
    int askDocumentChoice(const QString& title, const QString& text, const QString& first,
        const QString& second, const QString& third) override
    {
        said << title;
        return realBoxes ? ShowWarningChoice(title, text, first, second, third, 0) : choiceAnswer;
    }

    // Members are destroyed in reverse order: the operations go before the project they are bound
    // to, and the project before the registry and the preferences.
    Preferences preferences;
    CutRegistry registry;
    std::unique_ptr<Project> project;
    std::unique_ptr<ProjectOperationsBinding> operations;
    int adopted = 0;
    int dropped = 0;
    bool longOperation = false;
    bool terminating = false;
    bool questionAnswer = false;
    // Index of the chosen button. The default 1 lets a close of a modified project go on, while 2
    // keeps it open.
    int choiceAnswer = 1;
    // Box titles in the order they came, mixed with the markers "setup" and "backups" for dialogs
    // that have no title here.
    QStringList said;
    // The status bar's highlighted message, empty once cleared.
    QString highlit;
    QStringList bundles;
    Point2 centre;
    bool shift = false;
    ShapeSelection selection { 0 };
    bool realBoxes = false;
    int updateChecks = 0;
    int notesShown = 0;
    int stored = 0;
    int applied = 0;
    QString preferencesFile;
    QString preferencesBackup;
    bool chooserSawEmptyProject = false;
    // The answer of the number dialogs (none: cancelled) and their titles.
    std::optional<double> numberGiven;
    QStringList numbers;
};

// Two rectangles, 20 x 10 mm in all.
const char* const TwoRectSvg
    = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20mm" height="10mm" viewBox="0 0 20 10">
<rect x="0" y="0" width="8" height="10"/><rect x="12" y="0" width="8" height="10"/></svg>)";

inline Rect2 Bounds(const QList<Shape*>& shapes)
{
    // For an empty list value(0) is null and a default rectangle is returned. Otherwise the union
    // starts from the first shape, so the result does not depend on how Unite treats an empty
    // rectangle.
    Rect2 all = shapes.value(0) ? shapes.first()->GetBounds() : Rect2 {};
    for (Shape* shape : shapes)
        all.Unite(shape->GetBounds());
    return all;
}

inline PathShape* SessionSquare(float x, float side)
{
    auto* p = new PathShape;
    p->AddVert(Point2 { x, 0 });
    p->AddVert(Point2 { x + side, 0 });
    p->AddVert(Point2 { x + side, side });
    p->AddVert(Point2 { x, side });
    // The modulo closes the outline: the lines run 0-1, 1-2, 2-3 and 3-0.
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    // value(1) is null while the layer list is empty, so the fixture's SetUp must have filled it
    // first.
    p->SetLayer(theApp.layers.value(1));
    return p;
}

class DocumentSessionFixture : public ::testing::Test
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
        session.importBundle = [this](const QString& path) { host.bundles << path; };
        // Comes last, so that the first project is made with the replaced globals, the chooser and
        // the bundle hook in place.
        session.NewProject(false);
    }
    void TearDown() override
    {
        SetFileDialogResponder(nullptr);
        // The undo history outlives the test, so it is emptied before the project goes. The
        // globals are restored only after that, while the host they point into is still alive.
        UndoManager::Instance().Clear();
        host.dropProject();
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
        // Adds to whatever is open: a second call with no NewProject in between saves a file with
        // two squares.
        host.project->AddShape(SessionSquare(0, 10), true);
        host.project->modified = true;
        chooser.replies << QStringList { file(name) };
        EXPECT_TRUE(session.SaveProject(true, false));
        return file(name);
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    // Declared first and so destroyed last, after the sandbox built on this folder. The session is
    // declared last, so it goes before the host it refers to.
    QTemporaryDir dir;
    std::optional<UserFolderSandbox> sandbox;
    Layer layers[32];
    QList<Layer*> savedLayers;
    CutRegistry* savedRegistry = nullptr;
    Preferences* savedPreferences = nullptr;
    std::function<int(QDialog&)> savedSetupRun;
    SessionChooser chooser;
    FakeDocumentHost host;
    DocumentSession session { host };
};
