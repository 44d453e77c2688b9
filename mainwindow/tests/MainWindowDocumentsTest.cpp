#include "app/widgets/DialogFactory.h"
#include "mainwindow/MainWindow.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/FileDialogs.h"
#include "cnc/Cut_Profile.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "mainwindow/AutoSaveFiles.h"
#include "mainwindow/tests/UserFolderSandbox.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "undo/UndoManager.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QInputDialog>
#include <QMenu>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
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

int ShapesOnPage(const Project* project, int page)
{
    int n = 0;
    for (MinNode* node = project->Page(page)->shapes.head; node; node = node->next)
        ++n;
    return n;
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

Rect2 PageBounds(const Project* project)
{
    Rect2 all {};
    bool have = false;
    for (MinNode* node = project->Page(0)->shapes.head; node; node = node->next) {
        const Rect2 b = static_cast<Shape*>(node)->GetBounds();
        if (have) {
            all.Unite(b);
        } else {
            all = b;
            have = true;
        }
    }
    return all;
}

// Answers the number input dialogs that open while it lives: with the value,
// or cancels them without one. Their titles are collected.
class AnswerInputDialog
{
public:
    AnswerInputDialog(std::optional<double> value, QStringList* titles)
    {
        QObject::connect(&timer, &QTimer::timeout, [value, titles] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            *titles << dialog->windowTitle();
            if (value) {
                dialog->setDoubleValue(*value);
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        timer.start(10);
    }

private:
    QTimer timer;
};

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

    // Two squares on page 1, one cut by a profile, and one on page 2.
    void DrawTwoPages()
    {
        auto* profile = new Cut_Profile;
        profile->name = QStringLiteral("outline");
        theApp.cutRegistry->AddCut(profile);
        PathShape* cut = Square(0, 10);
        project()->AddShape(cut, true);
        project()->AddShape(Square(20, 5), true);
        theApp.cutRegistry->AssignShape(cut, profile);
        project()->SetCurrentPage(project()->AppendPage());
        project()->AddShape(Square(40, 8), true);
        project()->modified = true;
    }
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

TEST_F(MainWindowDocumentsTest, SaveAsNewAndReopenFromRecentProjectsGiveTheSameProject)
{
    DrawTwoPages();
    const QString path = file(QStringLiteral("box.qnpj"));
    chooser.replies << path;
    ASSERT_TRUE(window->SaveProject(true, false));
    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_EQ(chooser.requests.first().title, QStringLiteral("Save Project"));
    EXPECT_EQ(chooser.requests.first().filters, QStringList { QStringLiteral("Quenmark Project (*.qnpj)") });
    EXPECT_EQ(chooser.requests.first().mode, SaveFile);
    EXPECT_EQ(project()->fileName, path);
    EXPECT_FALSE(project()->modified);
    EXPECT_EQ(theApp.preferences->LastProjectPath, dir.path());
    EXPECT_EQ(theApp.preferences->RecentFiles, QStringList { path });
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("box.qnpj") });

    // Unmodified: New asks nothing.
    window->on_action_New_triggered();
    EXPECT_TRUE(answers.requests.isEmpty());
    ASSERT_NE(project(), nullptr);
    EXPECT_TRUE(project()->fileName.isEmpty());
    EXPECT_EQ(project()->PageCount(), 1);
    EXPECT_EQ(ShapesOnPage(project(), 0), 0);
    EXPECT_TRUE(theApp.cutRegistry->Cuts().isEmpty());

    QMenu* recent = window->RecentProjectsMenu();
    ASSERT_NE(recent, nullptr);
    EXPECT_TRUE(recent->isEnabled());
    QAction* first = recent->actions().first();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->text(), QStringLiteral("&1 | ") + path);
    first->trigger();

    ASSERT_NE(project(), nullptr);
    EXPECT_EQ(project()->fileName, path);
    EXPECT_FALSE(project()->modified);
    ASSERT_EQ(project()->PageCount(), 2);
    EXPECT_EQ(ShapesOnPage(project(), 0), 2);
    EXPECT_EQ(ShapesOnPage(project(), 1), 1);
    ASSERT_EQ(theApp.cutRegistry->Cuts().size(), 1);
    EXPECT_EQ(theApp.cutRegistry->Cuts().first()->name, QStringLiteral("outline"));
    EXPECT_EQ(theApp.cutRegistry->ShapesOf(theApp.cutRegistry->Cuts().first()).size(), 1);
    EXPECT_TRUE(answers.requests.isEmpty()) << asked().join(u',').toStdString();
}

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

TEST_F(MainWindowDocumentsTest, AnUntitledProjectAsksForAPathEvenWithoutSaveAs)
{
    for (const QString& name : { QString(), QStringLiteral("<untitled>") }) {
        project()->fileName = name;
        chooser.requests.clear();
        EXPECT_FALSE(window->SaveProject(false, false)); // the chooser is cancelled
        ASSERT_EQ(chooser.requests.size(), 1);
        EXPECT_EQ(chooser.requests.first().folder,
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        EXPECT_EQ(project()->fileName, name);
    }
    // A titled project is written where it is, without a chooser.
    project()->fileName = file(QStringLiteral("titled.qnpj"));
    chooser.requests.clear();
    EXPECT_TRUE(window->SaveProject(false, false));
    EXPECT_TRUE(chooser.requests.isEmpty());
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("titled.qnpj"))));
    // The next chooser starts at the project's folder and name.
    EXPECT_FALSE(window->SaveProject(true, false));
    EXPECT_EQ(chooser.requests.last().folder, dir.path());
    EXPECT_EQ(chooser.requests.last().proposedName, QStringLiteral("titled"));
}

TEST_F(MainWindowDocumentsTest, ClosingAModifiedProjectAsksToSave)
{
    DrawTwoPages();
    project()->SetCurrentPage(0);

    answers.reply = 2; // Cancel
    EXPECT_FALSE(window->CloseProject());
    ASSERT_EQ(answers.requests.size(), 1);
    const MessageRequest& box = answers.requests.first();
    EXPECT_EQ(box.title, QStringLiteral("Save Project?"));
    EXPECT_EQ(
        box.text, QStringLiteral("Your project has been modified\n\nWould you like to save before closing?"));
    EXPECT_EQ(box.buttons,
        (QStringList { QStringLiteral("&Save"), QStringLiteral("&Discard"), QStringLiteral("&Cancel") }));
    EXPECT_EQ(box.defaultIndex, 0);
    EXPECT_EQ(box.escapeIndex, 2);
    ASSERT_NE(project(), nullptr);
    EXPECT_EQ(ShapesOnPage(project(), 0), 2);

    // Save with a cancelled chooser keeps the project too.
    answers.reply = 0;
    EXPECT_FALSE(window->CloseProject());
    EXPECT_NE(project(), nullptr);

    // Save with a path writes and closes.
    chooser.replies << file(QStringLiteral("kept.qnpj"));
    EXPECT_TRUE(window->CloseProject());
    EXPECT_EQ(project(), nullptr);
    EXPECT_EQ(theApp.project, nullptr);
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("kept.qnpj"))));
    window->NewProject(false);

    // Discard closes without writing.
    DrawTwoPages();
    project()->SetCurrentPage(0);
    answers.requests.clear();
    answers.reply = 1;
    EXPECT_TRUE(window->CloseProject());
    EXPECT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(project(), nullptr);
}

TEST_F(MainWindowDocumentsTest, AModifiedProjectWithAnEmptyCurrentPageClosesWithoutAsking)
{
    DrawTwoPages();
    project()->SetCurrentPage(project()->AppendPage());
    EXPECT_TRUE(window->CloseProject());
    EXPECT_TRUE(answers.requests.isEmpty());
}

TEST_F(MainWindowDocumentsTest, AMissingFileLeavesTheOpenProjectAndSaysSo)
{
    DrawTwoPages();
    const Project* open = project();
    const QString missing = file(QStringLiteral("missing.qnpj"));
    EXPECT_FALSE(window->LoadProject(missing, true, true));
    ASSERT_EQ(answers.requests.size(), 1) << "no save question: nothing is closed";
    EXPECT_EQ(answers.requests.first().title, QStringLiteral("Project not found"));
    EXPECT_EQ(answers.requests.first().text, QStringLiteral("The file '%1' could not be found").arg(missing));
    EXPECT_EQ(answers.requests.first().icon, AlertIcon::Critical);
    ASSERT_EQ(project(), open);
    EXPECT_EQ(ShapesOnPage(project(), 0), 2);
    EXPECT_TRUE(project()->modified);
    EXPECT_TRUE(theApp.preferences->RecentFiles.isEmpty());
}

TEST_F(MainWindowDocumentsTest, AFileThatCannotBeReadIsExplainedBeforeTheNewProjectSetup)
{
    const QString other = file(QStringLiteral("other.qnpj"));
    writeFile(other, "<?xml version=\"1.0\"?><SomethingElse/>");
    struct Case
    {
        QString path;
        QStringList seen;
    };
    // A missing file closes nothing, so no new project is set up.
    const Case cases[] = {
        { file(QStringLiteral("missing.qnpj")), {} },
        { other, { QStringLiteral("Open Project") } },
    };
    // What had been said by the time each setup dialog opened.
    QStringList seen;
    struct SetupRecorder
    {
        explicit SetupRecorder(std::function<int(QDialog&)> record)
            : saved(MainWindow::runProjectSetupDialog)
        {
            MainWindow::runProjectSetupDialog = std::move(record);
        }
        ~SetupRecorder() { MainWindow::runProjectSetupDialog = saved; }
        std::function<int(QDialog&)> saved;
    } recorder([&](QDialog&) {
        seen << asked().join(u'|');
        return int(QDialog::Accepted);
    });
    for (const Case& c : cases) {
        answers.requests.clear();
        seen.clear();
        EXPECT_FALSE(window->LoadProject(c.path, true, true));
        EXPECT_EQ(seen, c.seen) << c.path.toStdString();
        ASSERT_NE(project(), nullptr);
        EXPECT_EQ(ShapesOnPage(project(), 0), 0);
    }
}

TEST_F(MainWindowDocumentsTest, ADamagedFileIsRefusedNamingWhereItBreaks)
{
    const QString broken = file(QStringLiteral("broken.qnpj"));
    writeFile(broken, "<?xml version=\"1.0\"?>\n<Project>\n<Shapes>\n</Project>\n");
    const auto saved = MainWindow::runProjectSetupDialog;
    MainWindow::runProjectSetupDialog = [](QDialog&) { return int(QDialog::Accepted); };
    answers.requests.clear();
    EXPECT_FALSE(window->LoadProject(broken, true, true));
    MainWindow::runProjectSetupDialog = saved;
    ASSERT_EQ(asked(), QStringList { QStringLiteral("Open Project") });
    const QString text = answers.requests.first().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Unable to read the project file ") + broken))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("line 4"))) << text.toStdString();
}

TEST_F(MainWindowDocumentsTest, AShapeListOpenedAsAProjectSaysItIsOneToImport)
{
    const QString list = file(QStringLiteral("parts.qnpj"));
    writeFile(list, "<?xml version=\"1.0\"?>\n<QuenmarkShapes FormatVersion=\"1\"/>\n");
    const auto saved = MainWindow::runProjectSetupDialog;
    MainWindow::runProjectSetupDialog = [](QDialog&) { return int(QDialog::Accepted); };
    answers.requests.clear();
    EXPECT_FALSE(window->LoadProject(list, true, true));
    MainWindow::runProjectSetupDialog = saved;
    ASSERT_EQ(asked(), QStringList { QStringLiteral("Open Project") });
    EXPECT_EQ(answers.requests.first().text,
        QStringLiteral("Unable to read the project file ") + list
            + QStringLiteral("\nThe file is a shape list, not a project: import it into a project instead"));
}

TEST_F(MainWindowDocumentsTest, OpeningAProjectRemovesWhatAKilledSaveLeftBesideIt)
{
    DrawTwoPages();
    const QString path = file(QStringLiteral("box.qnpj"));
    chooser.replies << path;
    ASSERT_TRUE(window->SaveProject(true, false));
    const QByteArray complete = contentOf(path);
    // The program killed half way through the next save.
    writeFile(path + QStringLiteral(".new"), complete.left(complete.size() / 2));
    window->on_action_New_triggered();
    ASSERT_TRUE(window->LoadProject(path, true, true));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".new")));
    EXPECT_EQ(contentOf(path), complete);
    ASSERT_NE(project(), nullptr);
    EXPECT_EQ(project()->fileName, path);
    EXPECT_EQ(project()->PageCount(), 2);
}

TEST_F(MainWindowDocumentsTest, SavesKeepThePreviousVersionBesideTheFile)
{
    DrawTwoPages();
    const QString path = file(QStringLiteral("box.qnpj"));
    chooser.replies << path;
    ASSERT_TRUE(window->SaveProject(true, false));
    const QByteArray first = contentOf(path);
    project()->AddShape(Square(60, 3), true);
    project()->modified = true;

    // The auto-save keeps its earlier backup the same way.
    window->DoAutoSave();
    const QString backup = file(QStringLiteral("box_backup.qnpj"));
    const QByteArray firstBackup = contentOf(backup);
    project()->AddShape(Square(70, 3), true);
    window->DoAutoSave();
    EXPECT_EQ(contentOf(backup + QStringLiteral(".old")), firstBackup);
    EXPECT_NE(contentOf(backup), firstBackup);

    // File > Save: the previous project is the ".old"; the backups go.
    ASSERT_TRUE(window->SaveProject(false, false));
    EXPECT_EQ(contentOf(path + QStringLiteral(".old")), first);
    EXPECT_NE(contentOf(path), first);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
        (QStringList { QStringLiteral("box.qnpj"), QStringLiteral("box.qnpj.old") }));
}

TEST_F(MainWindowDocumentsTest, ATemplateSaveLeavesTheProjectAsItWas)
{
    DrawTwoPages();
    project()->fileName = QStringLiteral("<untitled>");
    theApp.preferences->LastProjectPath = QStringLiteral("/elsewhere");
    const QString plate = file(QStringLiteral("plate.qnt"));
    chooser.replies << plate;
    ASSERT_TRUE(window->SaveProject(false, true));
    EXPECT_EQ(chooser.requests.first().title, QStringLiteral("Save Template"));
    EXPECT_EQ(chooser.requests.first().filters,
        QStringList { QStringLiteral("Quenmark Project Template (*.qnt)") });
    EXPECT_EQ(project()->fileName, QStringLiteral("<untitled>"));
    EXPECT_TRUE(project()->modified);
    EXPECT_EQ(theApp.preferences->LastProjectPath, QStringLiteral("/elsewhere"));
    EXPECT_EQ(theApp.preferences->RecentTemplates, QStringList { plate });
    EXPECT_TRUE(theApp.preferences->RecentFiles.isEmpty());
    // Every layer is in the template, used or not.
    const QByteArray written = contentOf(plate);
    EXPECT_TRUE(written.contains("<index Value=\"17\"/>"));
    EXPECT_TRUE(window->RecentTemplatesMenu()->actions().first()->isVisible());

    // Opened, it gives an untitled project listed among the templates only.
    project()->modified = false;
    ASSERT_TRUE(window->LoadProject(plate, true, true));
    EXPECT_TRUE(project()->fileName.isEmpty());
    EXPECT_EQ(ShapesOnPage(project(), 0) + ShapesOnPage(project(), 1), 3);
    EXPECT_EQ(theApp.preferences->RecentTemplates, QStringList { plate });
    EXPECT_TRUE(theApp.preferences->RecentFiles.isEmpty());
}

TEST_F(MainWindowDocumentsTest, ADesignFileOpensAsAModifiedProjectNamedAfterIt)
{
    const QString drawing = file(QStringLiteral("drawing.svg"));
    writeFile(drawing, TwoRectSvg);
    // The stock is fitted to the art with the margin the user gives.
    QStringList questions;
    {
        AnswerInputDialog answer(2.0, &questions);
        ASSERT_TRUE(window->LoadProject(drawing, true, true));
    }
    EXPECT_EQ(questions, QStringList { QStringLiteral("Resize Stock") });
    EXPECT_EQ(ShapesOnPage(project(), 0), 2);
    EXPECT_FALSE(UndoManager::Instance().CanUndo());
    const Rect2 art = PageBounds(project());
    EXPECT_NEAR(art.x, 2.0f, 0.01f);
    EXPECT_NEAR(art.y, 2.0f, 0.01f);
    EXPECT_NEAR(theApp.workArea.stockSize.width, 24.0f, 0.01f);
    EXPECT_NEAR(theApp.workArea.stockSize.height, 14.0f, 0.01f);
    EXPECT_EQ(project()->fileName, file(QStringLiteral("drawing.qnpj")));
    EXPECT_TRUE(project()->modified);
    EXPECT_EQ(theApp.preferences->LastImportPath, dir.path());
    EXPECT_EQ(theApp.preferences->RecentFiles, QStringList { drawing });

    // Without remember the project stays untitled and unlisted.
    answers.reply = 1; // discard
    theApp.preferences->RecentFiles.clear();
    {
        AnswerInputDialog cancel(std::nullopt, &questions);
        ASSERT_TRUE(window->LoadProject(drawing, false, false));
    }
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(ShapesOnPage(project(), 0), 2);
    EXPECT_TRUE(project()->fileName.isEmpty());
    EXPECT_TRUE(theApp.preferences->RecentFiles.isEmpty());

    // A file nothing can read leaves an empty project, unnamed and unlisted.
    const QString broken = file(QStringLiteral("broken.svg"));
    writeFile(broken, "<svg");
    answers.requests.clear();
    {
        AnswerInputDialog cancel(std::nullopt, &questions);
        EXPECT_FALSE(window->LoadProject(broken, false, false));
    }
    EXPECT_EQ(ShapesOnPage(project(), 0), 0);
    EXPECT_EQ(questions.size(), 2);
}

TEST_F(MainWindowDocumentsTest, FileOpenOffersProjectsFirstAndOpensTheChosenFile)
{
    const QString drawing = file(QStringLiteral("drawing.svg"));
    writeFile(drawing, TwoRectSvg);
    chooser.replies << drawing;
    QStringList questions;
    {
        AnswerInputDialog cancel(std::nullopt, &questions);
        EXPECT_TRUE(window->on_action_Open_triggered());
    }
    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_EQ(chooser.requests.first().title, QStringLiteral("Open Project"));
    EXPECT_EQ(chooser.requests.first().mode, OpenFile);
    EXPECT_EQ(
        chooser.requests.first().filters.value(0), QStringLiteral("Quenmark Files (*.qnpj *.kxpj2 *.qnt )"));
    EXPECT_EQ(ShapesOnPage(project(), 0), 2);
    EXPECT_EQ(project()->fileName, file(QStringLiteral("drawing.qnpj")));

    // Cancelled, nothing changes.
    Project* before = project();
    EXPECT_FALSE(window->on_action_Open_triggered());
    EXPECT_EQ(project(), before);
}

TEST_F(MainWindowDocumentsTest, AFailedSaveKeepsThePathTheFileAndTheModifiedFlag)
{
    DrawTwoPages();
    const QString path = file(QStringLiteral("box.qnpj"));
    chooser.replies << path;
    ASSERT_TRUE(window->SaveProject(true, false));
    const QByteArray good = contentOf(path);
    project()->AddShape(Square(60, 3), true);
    project()->modified = true;

    // Save As into a folder that is not there.
    chooser.replies << file(QStringLiteral("nowhere/other.qnpj"));
    EXPECT_FALSE(window->SaveProject(true, false));
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests.first().title, QStringLiteral("Save failed"));
    EXPECT_EQ(answers.requests.first().text,
        QStringLiteral("Quenmark was unable to create '%1'").arg(file(QStringLiteral("nowhere/other.qnpj"))));
    EXPECT_EQ(project()->fileName, path);
    EXPECT_TRUE(project()->modified);
    EXPECT_EQ(theApp.preferences->RecentFiles, QStringList { path });
    EXPECT_TRUE(window->AutoSaveTimerRunning());

    // Save As over a folder of that name: the write cannot land.
    const QString taken = file(QStringLiteral("taken.qnpj"));
    ASSERT_TRUE(QDir().mkpath(taken + QStringLiteral("/x")));
    chooser.replies << taken;
    EXPECT_FALSE(window->SaveProject(true, false));
    ASSERT_EQ(answers.requests.size(), 2);
    EXPECT_EQ(answers.requests.last().text,
        QStringLiteral("Quenmark encountered an error when saving '%1'").arg(taken));
    EXPECT_EQ(project()->fileName, path);
    EXPECT_TRUE(project()->modified);
    EXPECT_EQ(contentOf(path), good);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("box.qnpj") });
}

TEST_F(MainWindowDocumentsTest, AutoSaveWritesTheBackupAndTheRestoreFileUntilTheNextSave)
{
    DrawTwoPages();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString restore = AutoSaveFiles::RestoreFilePath(theApp.settingsDir);
    const QString untitled = AutoSaveFiles::UntitledBackupPath(QApplication::applicationPid(), documents);

    window->DoAutoSave();
    EXPECT_EQ(window->AutoSaveFilePath(), untitled);
    EXPECT_TRUE(QFile::exists(untitled));
    EXPECT_EQ(contentOf(restore), ("<untitled>\n" + untitled + "\n").toUtf8());
    EXPECT_TRUE(project()->modified);
    EXPECT_TRUE(project()->fileName.isEmpty());
    window->DoAutoSave(); // the name stays for the life of the project
    EXPECT_EQ(window->AutoSaveFilePath(), untitled);

    const QString path = file(QStringLiteral("box.qnpj"));
    chooser.replies << path;
    ASSERT_TRUE(window->SaveProject(false, false));
    EXPECT_FALSE(QFile::exists(untitled));
    EXPECT_FALSE(QFile::exists(restore));
    EXPECT_TRUE(window->AutoSaveFilePath().isEmpty());

    project()->modified = true;
    window->DoAutoSave();
    const QString backup = file(QStringLiteral("box_backup.qnpj"));
    EXPECT_EQ(window->AutoSaveFilePath(), backup);
    EXPECT_EQ(contentOf(restore), (path + "\n" + backup + "\n").toUtf8());
    EXPECT_TRUE(project()->modified);
    EXPECT_TRUE(project()->fileName == path);

    // Closing removes both as well.
    answers.reply = 1;
    ASSERT_TRUE(window->CloseProject());
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_FALSE(QFile::exists(restore));
    window->NewProject(false);

    // An unmodified project writes nothing.
    window->DoAutoSave();
    EXPECT_TRUE(window->AutoSaveFilePath().isEmpty());
    EXPECT_FALSE(QFile::exists(restore));
}

TEST_F(MainWindowDocumentsTest, ABackupThatCannotBeWrittenLeavesNoRestoreFile)
{
    DrawTwoPages();
    project()->fileName = file(QStringLiteral("gone/box.qnpj"));
    window->DoAutoSave();
    EXPECT_FALSE(QFile::exists(AutoSaveFiles::RestoreFilePath(theApp.settingsDir)));
    EXPECT_TRUE(window->AutoSaveTimerRunning());
    EXPECT_TRUE(answers.requests.isEmpty());
}

TEST_F(MainWindowDocumentsTest, AutoSaveOffNeverArmsTheTimer)
{
    theApp.preferences->AutoSaveSeconds = 0;
    window->StopAutoSaveTimer();
    window->StartAutoSaveTimer();
    EXPECT_FALSE(window->AutoSaveTimerRunning());
}

TEST_F(MainWindowDocumentsTest, DroppedUrlsOpenTheFirstProjectAndStop)
{
    const QString first = file(QStringLiteral("first.qnpj"));
    const QString second = file(QStringLiteral("second.qnpj"));
    for (const QString& path : { first, second }) {
        Project source;
        source.AddShape(Square(0, 10), true);
        ASSERT_TRUE(source.Save(path, 1, QString()));
    }
    const QString drawing = file(QStringLiteral("a.svg"));
    writeFile(drawing, TwoRectSvg);

    // A design file comes in centred on the drop point, as one undo step.
    QMimeData single;
    single.setUrls({ QUrl::fromLocalFile(drawing) });
    window->OpenDroppedUrls(&single, Point2(50, 40));
    ASSERT_EQ(ShapesOnPage(project(), 0), 2);
    const Rect2 art = PageBounds(project());
    EXPECT_NEAR(art.x + art.width / 2, 50.0f, 0.01f);
    EXPECT_NEAR(art.y + art.height / 2, 40.0f, 0.01f);
    EXPECT_EQ(UndoManager::Instance().UndoText(), QStringLiteral("Import a"));

    // The design file is imported before the project replaces it.
    answers.reply = 1; // discard
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(drawing), QUrl::fromLocalFile(first), QUrl::fromLocalFile(second) });
    window->OpenDroppedUrls(&data, Point2(5, 5));
    EXPECT_EQ(asked(), QStringList { QStringLiteral("Save Project?") });
    EXPECT_EQ(project()->fileName, first);
    EXPECT_EQ(ShapesOnPage(project(), 0), 1);
    EXPECT_EQ(theApp.preferences->RecentFiles, QStringList { first });
}

TEST_F(MainWindowDocumentsTest, DroppedBoardFilesComeInAsOneBoard)
{
    const QStringList board { file(QStringLiteral("top.gbr")), file(QStringLiteral("holes.drl")) };
    for (const QString& path : board)
        writeFile(path, "G04 empty*");
    QList<QStringList> batches;
    window->Documents().Importer().runPcbImport = [&](const QStringList& paths, QList<PcbImportFile>&) {
        batches << paths;
        return false; // the user cancelled the board window
    };
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(board[0]), QUrl::fromLocalFile(board[1]) });
    window->OpenDroppedUrls(&data, Point2(5, 5));
    EXPECT_EQ(batches, QList<QStringList> { board });
    EXPECT_EQ(ShapesOnPage(project(), 0), 0);
    EXPECT_TRUE(answers.requests.isEmpty()) << asked().join(u',').toStdString();

    // With a design file among them each file goes its own way.
    const QString drawing = file(QStringLiteral("a.svg"));
    writeFile(drawing, TwoRectSvg);
    data.setUrls({ QUrl::fromLocalFile(board[0]), QUrl::fromLocalFile(drawing) });
    window->OpenDroppedUrls(&data, Point2(5, 5));
    EXPECT_EQ(batches.size(), 1);
    EXPECT_GE(ShapesOnPage(project(), 0), 2);
}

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

TEST_F(MainWindowDocumentsTest, RecentMenusDropDeletedFilesAndShowMnemonicsForNine)
{
    QStringList files;
    for (int i = 0; i < 11; ++i) {
        files << file(QStringLiteral("p%1.qnpj").arg(i));
        QFile f(files.last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    theApp.preferences->RecentFiles = files;
    theApp.preferences->RecentFiles.insert(3, file(QStringLiteral("deleted.qnpj")));
    window->UpdateRecentMenus();
    EXPECT_EQ(theApp.preferences->RecentFiles, files);
    const QList<QAction*> actions = window->RecentProjectsMenu()->actions();
    ASSERT_EQ(actions.size(), 24);
    EXPECT_EQ(actions.at(8)->text(), QStringLiteral("&9 | ") + files.at(8));
    EXPECT_EQ(actions.at(9)->text(), QStringLiteral("10 | ") + files.at(9));
    EXPECT_TRUE(actions.at(10)->isVisible());
    EXPECT_FALSE(actions.at(11)->isVisible());
    EXPECT_FALSE(window->RecentTemplatesMenu()->isEnabled());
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
