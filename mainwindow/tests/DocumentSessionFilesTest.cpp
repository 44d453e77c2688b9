// The open project's life cycle as the session runs it over a fake window:
// save, open, close, templates, design files opened as projects, the
// auto-save, dropped files and the recent-files menus.

#include "mainwindow/document/DocumentSession.h"

#include "CoreGui/laser/DeviceProfileBinding.h"
#include "app/LockFiles.h"
#include "app/OpenFileClaim.h"
#include "app/Preferences.h"
#include "app/SafeFileWriter.h"
#include "app/SingleInstance.h"
#include "app/UserDeviceDef.h"
#include "app/tests/TakingTurns.h"
#include "app/widgets/FileDialogs.h"
#include "cnc/Cut_Profile.h"
#include "cnc/ProjectOperationsBinding.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "mainwindow/AutoSaveFiles.h"
#include "mainwindow/tests/DocumentSessionFixture.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "undo/UndoManager.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

namespace {

int ShapesOnPage(const Project* project, int page)
{
    int n = 0;
    for (MinNode* node = project->Page(page)->shapes.head; node; node = node->next)
        ++n;
    return n;
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
}

Rect2 PageBounds(const Project* project)
{
    return Bounds(PageShapes(project, 0));
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The session over the fake window, whose message boxes are the
// application's (answered by the responder), with the recent-files menus in
// a File menu of its own.
class DocumentFilesTest : public DocumentSessionFixture
{
protected:
    void SetUp() override
    {
        DocumentSessionFixture::SetUp();
        host.realBoxes = true;
        SetMessageBoxResponder(&answers);
        host.preferences.AutoSaveSeconds = 120;
        session.CreateRecentMenus(&fileMenu, fileMenu.addAction(QStringLiteral("Open")));
    }
    void TearDown() override
    {
        DocumentSessionFixture::TearDown();
        SetMessageBoxResponder(nullptr);
    }
    Project* project() const { return host.project.get(); }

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
    // A saved project of two squares, one of them cut by a profile. Made in
    // a project of its own, so the session's project is left alone.
    QString WriteProjectFile(const QString& name)
    {
        const QString path = file(name);
        Project source;
        ProjectOperationsBinding binding(source);
        auto* profile = new Cut_Profile;
        profile->name = QStringLiteral("outline");
        theApp.cutRegistry->AddCut(profile);
        PathShape* cut = Square(0, 10);
        source.AddShape(cut, true);
        source.AddShape(Square(20, 5), true);
        theApp.cutRegistry->AssignShape(cut, profile);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        EXPECT_TRUE(source.Save(&out, 1, QString()));
        theApp.cutRegistry->Clear();
        return path;
    }
    QStringList asked() const
    {
        QStringList titles;
        for (const MessageRequest& r : answers.requests)
            titles << r.title;
        return titles;
    }

    RecordingMessageBoxResponder answers;
    QMenu fileMenu;
};

} // namespace

TEST_F(DocumentFilesTest, SaveAsNewAndReopenFromRecentProjectsGiveTheSameProject)
{
    DrawTwoPages();
    const QString path = file(QStringLiteral("box.qnpj"));
    chooser.replies << QStringList { path };
    ASSERT_TRUE(session.SaveProject(true, false));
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
    session.New();
    EXPECT_TRUE(answers.requests.isEmpty());
    ASSERT_NE(project(), nullptr);
    EXPECT_TRUE(project()->fileName.isEmpty());
    EXPECT_EQ(project()->PageCount(), 1);
    EXPECT_EQ(ShapesOnPage(project(), 0), 0);
    EXPECT_TRUE(theApp.cutRegistry->Cuts().isEmpty());

    QMenu* recent = session.RecentProjectsMenu();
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

TEST_F(DocumentFilesTest, AnUntitledProjectAsksForAPathEvenWithoutSaveAs)
{
    for (const QString& name : { QString(), QStringLiteral("<untitled>") }) {
        project()->fileName = name;
        chooser.requests.clear();
        EXPECT_FALSE(session.SaveProject(false, false)); // the chooser is cancelled
        ASSERT_EQ(chooser.requests.size(), 1);
        EXPECT_EQ(chooser.requests.first().folder,
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        EXPECT_EQ(project()->fileName, name);
    }
    // A titled project is written where it is, without a chooser.
    project()->fileName = file(QStringLiteral("titled.qnpj"));
    chooser.requests.clear();
    EXPECT_TRUE(session.SaveProject(false, false));
    EXPECT_TRUE(chooser.requests.isEmpty());
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("titled.qnpj"))));
    // The next chooser starts at the project's folder and name.
    EXPECT_FALSE(session.SaveProject(true, false));
    EXPECT_EQ(chooser.requests.last().folder, dir.path());
    EXPECT_EQ(chooser.requests.last().proposedName, QStringLiteral("titled"));
}

TEST_F(DocumentFilesTest, ClosingAModifiedProjectAsksToSave)
{
    DrawTwoPages();
    project()->SetCurrentPage(0);

    answers.reply = 2; // Cancel
    EXPECT_FALSE(session.CloseProject());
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
    EXPECT_FALSE(session.CloseProject());
    EXPECT_NE(project(), nullptr);

    // Save with a path writes and closes.
    chooser.replies << QStringList { file(QStringLiteral("kept.qnpj")) };
    EXPECT_TRUE(session.CloseProject());
    EXPECT_EQ(project(), nullptr);
    EXPECT_EQ(theApp.project, nullptr);
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("kept.qnpj"))));
    session.NewProject(false);

    // Discard closes without writing.
    DrawTwoPages();
    project()->SetCurrentPage(0);
    answers.requests.clear();
    answers.reply = 1;
    EXPECT_TRUE(session.CloseProject());
    EXPECT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(project(), nullptr);
}

TEST_F(DocumentFilesTest, AModifiedProjectWithAnEmptyCurrentPageClosesWithoutAsking)
{
    DrawTwoPages();
    project()->SetCurrentPage(project()->AppendPage());
    EXPECT_TRUE(session.CloseProject());
    EXPECT_TRUE(answers.requests.isEmpty());
}

TEST_F(DocumentFilesTest, AMissingFileLeavesTheOpenProjectAndSaysSo)
{
    DrawTwoPages();
    const Project* open = project();
    const QString missing = file(QStringLiteral("missing.qnpj"));
    EXPECT_FALSE(session.LoadProject(missing, true, true));
    ASSERT_EQ(answers.requests.size(), 1) << "no save question: nothing is closed";
    EXPECT_EQ(answers.requests.first().title, QStringLiteral("Project not found"));
    EXPECT_EQ(answers.requests.first().text, QStringLiteral("The file '%1' could not be found").arg(missing));
    EXPECT_EQ(answers.requests.first().icon, AlertIcon::Critical);
    ASSERT_EQ(project(), open);
    EXPECT_EQ(ShapesOnPage(project(), 0), 2);
    EXPECT_TRUE(project()->modified);
    EXPECT_TRUE(theApp.preferences->RecentFiles.isEmpty());
}

TEST_F(DocumentFilesTest, AFileThatCannotBeReadIsExplainedBeforeTheNewProjectSetup)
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
            : saved(DocumentSession::runProjectSetupDialog)
        {
            DocumentSession::runProjectSetupDialog = std::move(record);
        }
        ~SetupRecorder() { DocumentSession::runProjectSetupDialog = saved; }
        std::function<int(QDialog&)> saved;
    } recorder([&](QDialog&) {
        seen << asked().join(u'|');
        return int(QDialog::Accepted);
    });
    for (const Case& c : cases) {
        answers.requests.clear();
        seen.clear();
        EXPECT_FALSE(session.LoadProject(c.path, true, true));
        EXPECT_EQ(seen, c.seen) << c.path.toStdString();
        ASSERT_NE(project(), nullptr);
        EXPECT_EQ(ShapesOnPage(project(), 0), 0);
    }
}

TEST_F(DocumentFilesTest, ADamagedFileIsRefusedNamingWhereItBreaks)
{
    const QString broken = file(QStringLiteral("broken.qnpj"));
    writeFile(broken, "<?xml version=\"1.0\"?>\n<Project>\n<Shapes>\n</Project>\n");
    const auto saved = DocumentSession::runProjectSetupDialog;
    DocumentSession::runProjectSetupDialog = [](QDialog&) { return int(QDialog::Accepted); };
    answers.requests.clear();
    EXPECT_FALSE(session.LoadProject(broken, true, true));
    DocumentSession::runProjectSetupDialog = saved;
    ASSERT_EQ(asked(), QStringList { QStringLiteral("Open Project") });
    const QString text = answers.requests.first().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Unable to read the project file ") + broken))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("line 4"))) << text.toStdString();
}

TEST_F(DocumentFilesTest, AShapeListOpenedAsAProjectSaysItIsOneToImport)
{
    const QString list = file(QStringLiteral("parts.qnpj"));
    writeFile(list, "<?xml version=\"1.0\"?>\n<QuenmarkShapes FormatVersion=\"1\"/>\n");
    const auto saved = DocumentSession::runProjectSetupDialog;
    DocumentSession::runProjectSetupDialog = [](QDialog&) { return int(QDialog::Accepted); };
    answers.requests.clear();
    EXPECT_FALSE(session.LoadProject(list, true, true));
    DocumentSession::runProjectSetupDialog = saved;
    ASSERT_EQ(asked(), QStringList { QStringLiteral("Open Project") });
    EXPECT_EQ(answers.requests.first().text,
        QStringLiteral("Unable to read the project file ") + list
            + QStringLiteral("\nThe file is a shape list, not a project: import it into a project instead"));
}

TEST_F(DocumentFilesTest, OpeningAProjectRemovesWhatAKilledSaveLeftBesideIt)
{
    DrawTwoPages();
    const QString path = file(QStringLiteral("box.qnpj"));
    chooser.replies << QStringList { path };
    ASSERT_TRUE(session.SaveProject(true, false));
    const QByteArray complete = contentOf(path);
    // The program killed half way through the next save.
    writeFile(path + QStringLiteral(".new"), complete.left(complete.size() / 2));
    session.New();
    ASSERT_TRUE(session.LoadProject(path, true, true));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".new")));
    EXPECT_EQ(contentOf(path), complete);
    ASSERT_NE(project(), nullptr);
    EXPECT_EQ(project()->fileName, path);
    EXPECT_EQ(project()->PageCount(), 2);
}

TEST_F(DocumentFilesTest, SavesKeepThePreviousVersionBesideTheFile)
{
    DrawTwoPages();
    const QString path = file(QStringLiteral("box.qnpj"));
    chooser.replies << QStringList { path };
    ASSERT_TRUE(session.SaveProject(true, false));
    const QByteArray first = contentOf(path);
    project()->AddShape(Square(60, 3), true);
    project()->modified = true;

    // The auto-save keeps its earlier backup the same way.
    session.DoAutoSave();
    const QString backup = file(QStringLiteral("box_backup.qnpj"));
    const QByteArray firstBackup = contentOf(backup);
    project()->AddShape(Square(70, 3), true);
    session.DoAutoSave();
    EXPECT_EQ(contentOf(backup + QStringLiteral(".old")), firstBackup);
    EXPECT_NE(contentOf(backup), firstBackup);

    // File > Save: the previous project is the ".old"; the backups go.
    ASSERT_TRUE(session.SaveProject(false, false));
    EXPECT_EQ(contentOf(path + QStringLiteral(".old")), first);
    EXPECT_NE(contentOf(path), first);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
        (QStringList { QStringLiteral("box.qnpj"), QStringLiteral("box.qnpj.old") }));
}

TEST_F(DocumentFilesTest, ATemplateSaveLeavesTheProjectAsItWas)
{
    DrawTwoPages();
    project()->fileName = QStringLiteral("<untitled>");
    theApp.preferences->LastProjectPath = QStringLiteral("/elsewhere");
    const QString plate = file(QStringLiteral("plate.qnt"));
    chooser.replies << QStringList { plate };
    ASSERT_TRUE(session.SaveProject(false, true));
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
    EXPECT_TRUE(session.RecentTemplatesMenu()->actions().first()->isVisible());

    // Opened, it gives an untitled project listed among the templates only.
    project()->modified = false;
    ASSERT_TRUE(session.LoadProject(plate, true, true));
    EXPECT_TRUE(project()->fileName.isEmpty());
    EXPECT_EQ(ShapesOnPage(project(), 0) + ShapesOnPage(project(), 1), 3);
    EXPECT_EQ(theApp.preferences->RecentTemplates, QStringList { plate });
    EXPECT_TRUE(theApp.preferences->RecentFiles.isEmpty());
}

TEST_F(DocumentFilesTest, ADesignFileOpensAsAModifiedProjectNamedAfterIt)
{
    const QString drawing = file(QStringLiteral("drawing.svg"));
    writeFile(drawing, TwoRectSvg);
    // The stock is fitted to the art with the margin the user gives.
    {
        host.numberGiven = 2.0;
        ASSERT_TRUE(session.LoadProject(drawing, true, true));
    }
    EXPECT_EQ(host.numbers, QStringList { QStringLiteral("Resize Stock") });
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
        host.numberGiven.reset();
        ASSERT_TRUE(session.LoadProject(drawing, false, false));
    }
    EXPECT_EQ(host.numbers.size(), 2);
    EXPECT_EQ(ShapesOnPage(project(), 0), 2);
    EXPECT_TRUE(project()->fileName.isEmpty());
    EXPECT_TRUE(theApp.preferences->RecentFiles.isEmpty());

    // A file nothing can read leaves an empty project, unnamed and unlisted.
    const QString broken = file(QStringLiteral("broken.svg"));
    writeFile(broken, "<svg");
    answers.requests.clear();
    {
        host.numberGiven.reset();
        EXPECT_FALSE(session.LoadProject(broken, false, false));
    }
    EXPECT_EQ(ShapesOnPage(project(), 0), 0);
    EXPECT_EQ(host.numbers.size(), 2);
}

TEST_F(DocumentFilesTest, FileOpenOffersProjectsFirstAndOpensTheChosenFile)
{
    const QString drawing = file(QStringLiteral("drawing.svg"));
    writeFile(drawing, TwoRectSvg);
    chooser.replies << QStringList { drawing };
    {
        host.numberGiven.reset();
        EXPECT_TRUE(session.Open());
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
    EXPECT_FALSE(session.Open());
    EXPECT_EQ(project(), before);
}

TEST_F(DocumentFilesTest, AFailedSaveKeepsThePathTheFileAndTheModifiedFlag)
{
    DrawTwoPages();
    const QString path = file(QStringLiteral("box.qnpj"));
    chooser.replies << QStringList { path };
    ASSERT_TRUE(session.SaveProject(true, false));
    const QByteArray good = contentOf(path);
    project()->AddShape(Square(60, 3), true);
    project()->modified = true;

    // Save As into a folder that is not there.
    chooser.replies << QStringList { file(QStringLiteral("nowhere/other.qnpj")) };
    EXPECT_FALSE(session.SaveProject(true, false));
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests.first().title, QStringLiteral("Save failed"));
    // The reason follows the message.
    EXPECT_EQ(answers.requests.first().text,
        QStringLiteral(
            "Quenmark was unable to create '%1'\n\nUnable to open %1.new: No such file or directory")
            .arg(file(QStringLiteral("nowhere/other.qnpj"))));
    EXPECT_EQ(project()->fileName, path);
    EXPECT_TRUE(project()->modified);
    EXPECT_EQ(theApp.preferences->RecentFiles, QStringList { path });
    EXPECT_TRUE(session.AutoSaveTimerRunning());

    // Save As over a folder of that name: the write cannot land.
    const QString taken = file(QStringLiteral("taken.qnpj"));
    ASSERT_TRUE(QDir().mkpath(taken + QStringLiteral("/x")));
    chooser.replies << QStringList { taken };
    EXPECT_FALSE(session.SaveProject(true, false));
    ASSERT_EQ(answers.requests.size(), 2);
    EXPECT_TRUE(answers.requests.last().text.startsWith(
        QStringLiteral("Quenmark encountered an error when saving '%1'\n\nUnable to ").arg(taken)))
        << answers.requests.last().text.toStdString();
    EXPECT_EQ(project()->fileName, path);
    EXPECT_TRUE(project()->modified);
    EXPECT_EQ(contentOf(path), good);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("box.qnpj") });
}

TEST_F(DocumentFilesTest, AutoSaveWritesTheBackupAndTheRestoreFileUntilTheNextSave)
{
    DrawTwoPages();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString restore = AutoSaveFiles::RestoreFilePath(theApp.settingsDir);
    const QString untitled = AutoSaveFiles::UntitledBackupPath(QApplication::applicationPid(), documents);

    session.DoAutoSave();
    EXPECT_EQ(session.AutoSaveFilePath(), untitled);
    EXPECT_TRUE(QFile::exists(untitled));
    EXPECT_EQ(contentOf(restore), ("<untitled>\n" + untitled + "\n").toUtf8());
    EXPECT_TRUE(project()->modified);
    EXPECT_TRUE(project()->fileName.isEmpty());
    session.DoAutoSave(); // the name stays for the life of the project
    EXPECT_EQ(session.AutoSaveFilePath(), untitled);

    const QString path = file(QStringLiteral("box.qnpj"));
    chooser.replies << QStringList { path };
    ASSERT_TRUE(session.SaveProject(false, false));
    EXPECT_FALSE(QFile::exists(untitled));
    EXPECT_FALSE(QFile::exists(restore));
    EXPECT_TRUE(session.AutoSaveFilePath().isEmpty());

    project()->modified = true;
    session.DoAutoSave();
    const QString backup = file(QStringLiteral("box_backup.qnpj"));
    EXPECT_EQ(session.AutoSaveFilePath(), backup);
    EXPECT_EQ(contentOf(restore), (path + "\n" + backup + "\n").toUtf8());
    EXPECT_TRUE(project()->modified);
    EXPECT_TRUE(project()->fileName == path);

    // Closing removes both as well.
    answers.reply = 1;
    ASSERT_TRUE(session.CloseProject());
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_FALSE(QFile::exists(restore));
    session.NewProject(false);

    // An unmodified project writes nothing.
    session.DoAutoSave();
    EXPECT_TRUE(session.AutoSaveFilePath().isEmpty());
    EXPECT_FALSE(QFile::exists(restore));
}

// SIGTERM while the project holds unsaved work: no question waits for a user
// who is not there; the work goes to the auto-save backup and the restore
// file, which the next start reads.
TEST_F(DocumentFilesTest, ATerminationAsksNothingAndLeavesTheBackupForTheNextStart)
{
    const QString saved = file(QStringLiteral("box.qnpj"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const struct
    {
        QString projectPath;
        QString restoredName; // as the restore file names the project
        QString backup;
    } cases[] = {
        { QString(), QStringLiteral("<untitled>"),
            AutoSaveFiles::UntitledBackupPath(QApplication::applicationPid(), documents) },
        { saved, saved, file(QStringLiteral("box_backup.qnpj")) },
    };
    const QString restore = AutoSaveFiles::RestoreFilePath(theApp.settingsDir);
    writeFile(saved, "old");
    const bool wasFirst = IsFirstInstance();
    SetFirstInstance(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.restoredName.toStdString());
        DrawTwoPages();
        project()->fileName = c.projectPath;
        answers.requests.clear();
        host.terminating = true;
        EXPECT_TRUE(session.CloseProject());
        EXPECT_TRUE(answers.requests.isEmpty());
        EXPECT_EQ(project(), nullptr);
        EXPECT_EQ(contentOf(saved), "old"); // the project's own file stays as it was

        // The next start's check: the restore file names the backup, and the
        // offer to load it brings the work back.
        QString projectPath, backupPath;
        ASSERT_TRUE(AutoSaveFiles::ReadRestoreFile(restore, projectPath, backupPath));
        EXPECT_EQ(projectPath, c.restoredName);
        EXPECT_EQ(backupPath, c.backup);
        host.terminating = false;
        answers.reply = 0; // load it
        DocumentSession nextStart { host };
        ASSERT_TRUE(nextStart.OfferRestoreFromBackup());
        EXPECT_EQ(asked(), QStringList { QStringLiteral("Restore File Found") });
        EXPECT_TRUE(answers.requests.first().text.endsWith("\nProject: " + c.restoredName));
        ASSERT_NE(project(), nullptr);
        EXPECT_EQ(ShapesOnPage(project(), 0), 2);
        EXPECT_EQ(ShapesOnPage(project(), 1), 1);
        EXPECT_EQ(project()->fileName, c.projectPath);
        EXPECT_TRUE(project()->modified);
        // The record stays until the project is written again: its close
        // (here without a question) removes both.
        EXPECT_TRUE(QFile::exists(restore));
        project()->modified = false;
        EXPECT_TRUE(nextStart.CloseProject());
        EXPECT_FALSE(QFile::exists(restore));
        EXPECT_FALSE(QFile::exists(c.backup));
        answers.requests.clear();
        session.NewProject(false);
    }

    SetFirstInstance(wasFirst);

    // A normal close still asks.
    DrawTwoPages();
    answers.reply = 2;
    EXPECT_FALSE(session.CloseProject());
    EXPECT_EQ(asked(), QStringList { QStringLiteral("Save Project?") });
    EXPECT_FALSE(QFile::exists(restore));
}

// The backup the restore file names cannot be read: the error says so, and
// the empty project that replaces it is not taken for the user's project,
// whose file a save would then empty. The backup stays for another look.
TEST_F(DocumentFilesTest, ADamagedBackupIsNotTakenForTheProject)
{
    const QString saved = file(QStringLiteral("box.qnpj"));
    writeFile(saved, "the user's project");
    const QString backup = AutoSaveFiles::ProjectBackupPath(saved);
    writeFile(backup, "<?xml version=\"1.0\"?>\n<Project>\n<Shapes>\n</Project>\n");
    const QString restore = AutoSaveFiles::RestoreFilePath(theApp.settingsDir);
    writeFile(restore, AutoSaveFiles::RestoreText(saved, backup));
    const bool wasFirst = IsFirstInstance();
    SetFirstInstance(true);
    const auto savedSetup = DocumentSession::runProjectSetupDialog;
    DocumentSession::runProjectSetupDialog = [](QDialog&) { return int(QDialog::Accepted); };
    answers.requests.clear();
    answers.reply = 0; // load it
    EXPECT_FALSE(session.OfferRestoreFromBackup());
    DocumentSession::runProjectSetupDialog = savedSetup;
    SetFirstInstance(wasFirst);
    EXPECT_EQ(
        asked(), (QStringList { QStringLiteral("Restore File Found"), QStringLiteral("Open Project") }));
    ASSERT_NE(project(), nullptr);
    EXPECT_TRUE(project()->fileName.isEmpty());
    EXPECT_FALSE(project()->modified);
    EXPECT_EQ(contentOf(saved), "the user's project");
    EXPECT_TRUE(QFile::exists(backup));
    EXPECT_FALSE(QFile::exists(restore));
}

namespace {

// The termination handler ends an open box as cancelled: the box's Escape.
class TerminationDuringTheQuestion : public MessageBoxResponder
{
public:
    explicit TerminationDuringTheQuestion(FakeDocumentHost& hostIn)
        : host(hostIn)
    {
    }
    int answer(const MessageRequest& request) override
    {
        titles << request.title;
        host.terminating = true;
        return request.escapeIndex;
    }
    FakeDocumentHost& host;
    QStringList titles;
};

} // namespace

// The user closed the window and "Save Project?" is open when the session
// ends: the cancelled box does not keep the work in memory only.
TEST_F(DocumentFilesTest, ATerminationDuringTheSaveQuestionLeavesTheBackup)
{
    const QString saved = file(QStringLiteral("box.qnpj"));
    writeFile(saved, "old");
    DrawTwoPages();
    project()->fileName = saved;
    TerminationDuringTheQuestion during(host);
    SetMessageBoxResponder(&during);
    EXPECT_TRUE(session.CloseProject());
    SetMessageBoxResponder(&answers);
    EXPECT_EQ(during.titles, QStringList { QStringLiteral("Save Project?") });
    EXPECT_EQ(project(), nullptr);
    EXPECT_EQ(contentOf(saved), "old");
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("box_backup.qnpj"))));
    host.terminating = false;
}

namespace {

// The offer's questions answered in turn: a button's index, or the end of
// the program while the question waits (the box then gives its Escape).
constexpr int EndsTheProgram = -2;

class ScriptedOfferAnswers : public MessageBoxResponder
{
public:
    explicit ScriptedOfferAnswers(FakeDocumentHost& hostIn)
        : host(hostIn)
    {
    }
    int answer(const MessageRequest& request) override
    {
        titles << request.title;
        const int step = script.isEmpty() ? request.escapeIndex : script.takeFirst();
        if (step != EndsTheProgram) return step;
        host.terminating = true;
        return request.escapeIndex;
    }
    FakeDocumentHost& host;
    QList<int> script;
    QStringList titles;
};

} // namespace

// Three backups of three copies that crashed, offered one after another:
// a record the user answered No to stays, marked declined with the backup as
// it is, and is not offered again. A loaded one stays until its project is
// written again; a question the end of the program cut short, and a "Save
// Project?" cancelled or cut short before a load, are no answer.
TEST_F(DocumentFilesTest, ADeclinedBackupKeepsItsRecordMarkedAndOnlyTheRestIsOfferedAgain)
{
    using AutoSaveFiles::RestoreRecord;
    const QString restore = AutoSaveFiles::RestoreFilePath(theApp.settingsDir);
    QList<RestoreRecord> records;
    for (const char* name : { "walk1.qnpj", "walk2.qnpj", "walk3.qnpj" }) {
        const QString project = file(QString::fromLatin1(name));
        records << RestoreRecord { project, AutoSaveFiles::ProjectBackupPath(project) };
    }
    const auto crashed = [&] {
        for (int i = 0; i < records.size(); ++i) {
            Project work;
            for (int n = 0; n <= i; ++n)
                work.AddShape(Square(20.0f * float(n), 10), true);
            ASSERT_TRUE(work.Save(records[i].backupPath, 1, QString()));
        }
        writeFile(restore, AutoSaveFiles::RestoreText(records));
    };
    const auto shapesIn = [](const QString& backup) {
        Project read;
        QFile file(backup);
        return file.open(QIODevice::ReadOnly) && read.Load(&file) ? read.CountPageShapes() : -1;
    };
    const int yes = 0, no = 1, cancel = 2;
    const struct
    {
        const char* name;
        QList<int> script;
        QStringList asked;
        QList<int> left;
        // Among them, those marked declined.
        QList<int> declined;
        int openShapes; // of the project open afterwards; -1: none
    } cases[] = {
        { "Yes, Yes and Cancel at Save Project?, No", { yes, yes, cancel, no },
            { "Restore File Found", "Restore File Found", "Save Project?", "Restore File Found" },
            { 0, 1, 2 }, { 2 }, 1 },
        { "Yes, the end at the second question", { yes, EndsTheProgram },
            { "Restore File Found", "Restore File Found" }, { 0, 1, 2 }, {}, -1 },
        { "Yes, Yes and the end at Save Project?", { yes, yes, EndsTheProgram },
            { "Restore File Found", "Restore File Found", "Save Project?" }, { 0, 1, 2 }, {}, -1 },
        { "No to all", { no, no, no }, { "Restore File Found", "Restore File Found", "Restore File Found" },
            { 0, 1, 2 }, { 0, 1, 2 }, 0 },
    };
    const bool wasFirst = IsFirstInstance();
    SetFirstInstance(true);
    ScriptedOfferAnswers offer(host);
    SetMessageBoxResponder(&offer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        crashed();
        offer.titles.clear();
        offer.script = c.script;
        host.terminating = false;
        session.NewProject(false);
        {
            DocumentSession nextStart { host };
            nextStart.OfferRestoreFromBackup();
            EXPECT_EQ(offer.titles, c.asked);
            // The window's close at the end of the program, where it came.
            if (host.terminating && project()) {
                EXPECT_TRUE(nextStart.CloseProject());
            }
            EXPECT_EQ(project() ? project()->CountPageShapes() : -1, c.openShapes);
            QList<RestoreRecord> left;
            for (const int i : c.left) {
                left << records[i];
                if (c.declined.contains(i)) {
                    EXPECT_TRUE(AutoSaveFiles::MarkDeclined(left.last()));
                }
            }
            EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(restore), left);
            // Every backup stays on disk, the restored one with its work.
            for (int i = 0; i < records.size(); ++i)
                EXPECT_EQ(shapesIn(records[i].backupPath), i + 1) << i;
            host.dropProject();
        }
        // Ended without its save or close (the kill of a copy): what it kept
        // is offered again, but for what was declined.
        {
            offer.titles.clear();
            offer.script = { no, no, no };
            host.terminating = false;
            DocumentSession later { host };
            later.OfferRestoreFromBackup();
            EXPECT_EQ(offer.titles.size(), c.left.size() - c.declined.size());
            EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(restore).size(), c.left.size());
        }
        for (const RestoreRecord& record : records)
            QFile::remove(record.backupPath);
        QFile::remove(restore);
    }
    SetMessageBoxResponder(&answers);
    SetFirstInstance(wasFirst);
    host.terminating = false;
}

// The auto-save lets the event loop paint its message: what runs meanwhile
// (a file handed over, the end of the program) may close the project it
// was about to write.
TEST_F(DocumentFilesTest, AnAutoSaveWritesTheProjectThatIsOpenAfterItsMessage)
{
    const QString restore = AutoSaveFiles::RestoreFilePath(theApp.settingsDir);
    const struct
    {
        const char* name;
        // What comes in while the message is painted.
        std::function<void()> meanwhile;
        bool written;
    } cases[] = {
        { "closed", [&] { host.dropProject(); }, false },
        { "replaced by an untouched one", [&] { session.NewProject(false); }, false },
        { "left as it was", [] {}, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.NewProject(false);
        DrawTwoPages();
        QTimer::singleShot(0, c.meanwhile);
        session.DoAutoSave();
        EXPECT_EQ(QFile::exists(restore), c.written);
        EXPECT_TRUE(session.AutoSaveTimerRunning());
        session.RemoveRestoreFiles();
    }
}

// The project's folder is gone (its drive pulled): the backup goes to the
// documents folder under a record naming the project, and the status bar,
// not a box, says where.
TEST_F(DocumentFilesTest, ABackupItsProjectsFolderCannotTakeGoesAmongTheDocuments)
{
    DrawTwoPages();
    const QString box = file(QStringLiteral("gone/box.qnpj"));
    project()->fileName = box;
    session.DoAutoSave();
    const QString away = session.AutoSaveFilePath();
    EXPECT_EQ(QFileInfo(away).absolutePath(),
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).absolutePath());
    EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(AutoSaveFiles::RestoreFilePath(theApp.settingsDir)),
        (QList<AutoSaveFiles::RestoreRecord> { { box, away } }));
    EXPECT_TRUE(host.highlit.contains(away)) << host.highlit.toStdString();
    EXPECT_TRUE(session.AutoSaveTimerRunning());
    EXPECT_TRUE(answers.requests.isEmpty());
    session.RemoveRestoreFiles();
    EXPECT_FALSE(QFile::exists(away));
}

// Another program saves the project's file, or its backup, at the moment the
// session does (a second copy with the project open), each writing in pieces
// while the other writes: the file is one of the two saves whole, the one
// that did not land says so, and ".old" is the version before both.
TEST_F(DocumentFilesTest, ASaveThatMeetsAnotherSaveOfItsFileNeverMixes)
{
    const struct
    {
        const char* name;
        bool autoSave;
        bool sessionFirst;
    } cases[] = {
        { "the project save, then the other", false, true },
        { "the other, then the project save", false, false },
        { "the auto-save, then the other", true, true },
        { "the other, then the auto-save", true, false },
    };
    const QByteArray other = "the other copy's save " + QByteArray(4 * 256 * 1024, 'B');
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers.reply = 1;
        ASSERT_TRUE(session.CloseProject());
        session.NewProject(false);
        answers.requests.clear();
        // Shapes without operations, whose tools would take a new id at
        // each save, and notes large enough to reach the file in pieces.
        project()->AddShape(Square(0, 10), true);
        project()->AddShape(Square(20, 5), true);
        project()->notes = QString(1024 * 1024, u'n');
        const QString path = file(QStringLiteral("walk%1.qnpj").arg(++n));
        chooser.replies << QStringList { path };
        ASSERT_TRUE(session.SaveProject(true, false));
        project()->notes = QString(1024 * 1024, u'm');
        project()->modified = true;
        const QString target = c.autoSave ? file(QStringLiteral("walk%1_backup.qnpj").arg(n)) : path;
        if (c.autoSave) session.DoAutoSave();
        ASSERT_TRUE(QFile::exists(target));
        const QByteArray before = contentOf(target);
        project()->notes = QString(1024 * 1024, u'w');

        TakingTurns turns;
        SafeFileWriter::Outcome otherOutcome = SafeFileWriter::Outcome::Written;
        QString otherError;
        std::thread otherCopy([&] {
            if (c.sessionFirst) turns.awaitFirstPiece(0);
            turns.join(1);
            otherOutcome = SafeFileWriter::replace(
                target,
                [&](QIODevice& device) {
                    for (qsizetype at = 0; at < other.size(); at += 64 * 1024)
                        if (device.write(other.mid(at, 64 * 1024)) < 0) return false;
                    return true;
                },
                &otherError);
            turns.leave(1);
        });
        if (!c.sessionFirst) turns.awaitFirstPiece(1);
        turns.join(0);
        bool saved = true;
        if (c.autoSave)
            session.DoAutoSave();
        else
            saved = session.SaveProject(false, false);
        turns.leave(0);
        otherCopy.join();

        // The session's save as the file would hold it.
        QBuffer expected;
        expected.open(QIODevice::WriteOnly);
        ASSERT_TRUE(project()->Save(&expected, host.preferences.ProjectSaveVersion, QString()));
        // Where the auto-save went elsewhere, the version before is its own
        // earlier backup, which it removes as superseded.
        if (c.autoSave && !c.sessionFirst)
            EXPECT_FALSE(QFile::exists(target + QStringLiteral(".old")));
        else
            EXPECT_EQ(contentOf(target + QStringLiteral(".old")), before);
        if (c.sessionFirst) {
            EXPECT_GT(turns.piecesOf(0), 2);
            EXPECT_TRUE(saved);
            EXPECT_TRUE(contentOf(target) == expected.data()) << "the session's save, whole";

            EXPECT_EQ(otherOutcome, SafeFileWriter::Outcome::CannotCreate);
            EXPECT_TRUE(otherError.contains(QStringLiteral("another save"))) << otherError.toStdString();
            EXPECT_EQ(c.autoSave ? session.AutoSaveFilePath() : project()->fileName, target);
            continue;
        }
        EXPECT_EQ(otherOutcome, SafeFileWriter::Outcome::Written) << otherError.toStdString();
        EXPECT_TRUE(contentOf(target) == other) << "the other copy's save, whole";
        if (c.autoSave) {
            // The work is kept all the same, among the documents.
            const QString away = session.AutoSaveFilePath();
            EXPECT_NE(away, target);
            EXPECT_TRUE(contentOf(away) == expected.data());
            EXPECT_TRUE(AutoSaveFiles::ReadRestoreRecords(AutoSaveFiles::RestoreFilePath(theApp.settingsDir))
                            .contains(AutoSaveFiles::RestoreRecord { path, away }));
        } else {
            EXPECT_FALSE(saved);
            ASSERT_EQ(answers.requests.size(), 1);
            EXPECT_EQ(answers.requests.first().title, QStringLiteral("Save failed"));
            EXPECT_TRUE(
                answers.requests.first().text.contains(QStringLiteral("another save of it is in progress")))
                << answers.requests.first().text.toStdString();
            EXPECT_TRUE(project()->modified);
        }
    }
}

TEST_F(DocumentFilesTest, DroppedUrlsOpenTheFirstProjectAndStop)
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
    session.OpenDroppedUrls(&single, Point2(50, 40));
    ASSERT_EQ(ShapesOnPage(project(), 0), 2);
    const Rect2 art = PageBounds(project());
    EXPECT_NEAR(art.x + art.width / 2, 50.0f, 0.01f);
    EXPECT_NEAR(art.y + art.height / 2, 40.0f, 0.01f);
    EXPECT_EQ(UndoManager::Instance().UndoText(), QStringLiteral("Import a"));

    // The design file is imported before the project replaces it.
    answers.reply = 1; // discard
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(drawing), QUrl::fromLocalFile(first), QUrl::fromLocalFile(second) });
    session.OpenDroppedUrls(&data, Point2(5, 5));
    EXPECT_EQ(asked(), QStringList { QStringLiteral("Save Project?") });
    EXPECT_EQ(project()->fileName, first);
    EXPECT_EQ(ShapesOnPage(project(), 0), 1);
    EXPECT_EQ(theApp.preferences->RecentFiles, QStringList { first });
}

TEST_F(DocumentFilesTest, TheNotesShowOnLoadOnlyWhenTheProjectAndTheLoadAskForThem)
{
    project()->AddShape(Square(0, 10), true);
    project()->SetNotes(QStringLiteral("first line\nsecond line"));
    project()->SetShowNotesOnLoad(1);
    const QString path = file(QStringLiteral("notes.qnpj"));
    chooser.replies << QStringList { path };
    ASSERT_TRUE(session.SaveProject(true, false));
    const QByteArray bytes = contentOf(path);
    ASSERT_TRUE(bytes.contains("ShowOnLoad=\"1\""));

    const struct
    {
        const char* showOnLoad;
        bool askNotes;
        bool expected;
    } cases[] = { { "1", true, true }, { "1", false, false }, { "0", true, false }, { "2", true, false },
        { "one", true, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.showOnLoad) + (c.askNotes ? " asked" : ""));
        writeFile(path,
            QByteArray(bytes).replace("ShowOnLoad=\"1\"", QByteArray("ShowOnLoad=\"") + c.showOnLoad + "\""));
        host.notesShown = 0;
        ASSERT_TRUE(session.LoadProject(path, true, c.askNotes));
        EXPECT_EQ(host.notesShown, c.expected ? 1 : 0);
        EXPECT_EQ(project()->notes, QStringLiteral("first line\nsecond line"));
    }
}

// A profile names its transport: the program's device profile services read it.
TEST_F(DocumentFilesTest, ADroppedDeviceProfileAsksFirst)
{
    InstallDeviceProfileServices();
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
    session.OpenDroppedUrls(&data, Point2());
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(theApp.preferences->DeviceList.size(), before);
    EXPECT_EQ(session.LastLoadedProfileDevice(), nullptr);

    answers.reply = 0;
    session.OpenDroppedUrls(&data, Point2());
    ASSERT_EQ(theApp.preferences->DeviceList.size(), before + 1);
    ASSERT_NE(session.LastLoadedProfileDevice(), nullptr);
    EXPECT_EQ(session.LastLoadedProfileDevice()->DisplayName, QStringLiteral("Dropped"));
}

TEST_F(DocumentFilesTest, DroppedBoardFilesComeInAsOneBoard)
{
    const QStringList board { file(QStringLiteral("top.gbr")), file(QStringLiteral("holes.drl")) };
    for (const QString& path : board)
        writeFile(path, "G04 empty*");
    QList<QStringList> batches;
    session.Importer().runPcbImport = [&](const QStringList& paths, QList<PcbImportFile>&) {
        batches << paths;
        return false; // the user cancelled the board window
    };
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(board[0]), QUrl::fromLocalFile(board[1]) });
    session.OpenDroppedUrls(&data, Point2(5, 5));
    EXPECT_EQ(batches, QList<QStringList> { board });
    EXPECT_EQ(ShapesOnPage(project(), 0), 0);
    EXPECT_TRUE(answers.requests.isEmpty()) << asked().join(u',').toStdString();

    // With a design file among them each file goes its own way.
    const QString drawing = file(QStringLiteral("a.svg"));
    writeFile(drawing, TwoRectSvg);
    data.setUrls({ QUrl::fromLocalFile(board[0]), QUrl::fromLocalFile(drawing) });
    session.OpenDroppedUrls(&data, Point2(5, 5));
    EXPECT_EQ(batches.size(), 1);
    EXPECT_GE(ShapesOnPage(project(), 0), 2);
}

TEST_F(DocumentFilesTest, RecentMenusDropDeletedFilesAndShowMnemonicsForNine)
{
    QStringList files;
    for (int i = 0; i < 11; ++i) {
        files << file(QStringLiteral("p%1.qnpj").arg(i));
        QFile f(files.last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    theApp.preferences->RecentFiles = files;
    theApp.preferences->RecentFiles.insert(3, file(QStringLiteral("deleted.qnpj")));
    session.UpdateRecentMenus();
    EXPECT_EQ(theApp.preferences->RecentFiles, files);
    const QList<QAction*> actions = session.RecentProjectsMenu()->actions();
    ASSERT_EQ(actions.size(), 24);
    EXPECT_EQ(actions.at(8)->text(), QStringLiteral("&9 | ") + files.at(8));
    EXPECT_EQ(actions.at(9)->text(), QStringLiteral("10 | ") + files.at(9));
    EXPECT_TRUE(actions.at(10)->isVisible());
    EXPECT_FALSE(actions.at(11)->isVisible());
    EXPECT_FALSE(session.RecentTemplatesMenu()->isEnabled());
}

TEST_F(DocumentFilesTest, LoadsShapesAndOperations)
{
    const QString path = WriteProjectFile(QStringLiteral("two.qnpj"));
    ASSERT_TRUE(session.LoadProject(path, true, true));
    const Project* loaded = project();
    EXPECT_EQ(theApp.project, loaded);
    EXPECT_EQ(loaded->fileName, path);
    EXPECT_EQ(ShapesOnPage(loaded, 0), 2);
    ASSERT_EQ(theApp.cutRegistry->Cuts().size(), 1);
    CutSetting* profile = theApp.cutRegistry->Cuts().first();
    EXPECT_EQ(profile->name, QStringLiteral("outline"));
    EXPECT_EQ(theApp.cutRegistry->ShapesOf(profile).size(), 1);
    EXPECT_TRUE(answers.requests.isEmpty());
}

TEST_F(DocumentFilesTest, AFileThatIsNoProjectGivesANewEmptyProject)
{
    ASSERT_TRUE(session.LoadProject(WriteProjectFile(QStringLiteral("a.qnpj")), true, true));
    const QString junk = file(QStringLiteral("junk.qnpj"));
    writeFile(junk, "<notAProject/>");

    EXPECT_FALSE(session.LoadProject(junk, true, true));
    ASSERT_NE(project(), nullptr);
    EXPECT_EQ(ShapesOnPage(project(), 0), 0);
    EXPECT_TRUE(project()->fileName.isEmpty());
    EXPECT_TRUE(theApp.cutRegistry->Cuts().isEmpty());
    EXPECT_FALSE(session.LoadProject(file(QStringLiteral("missing.qnpj")), true, true));
    ASSERT_EQ(answers.requests.size(), 2);
    EXPECT_EQ(answers.requests.first().icon, AlertIcon::Critical);
    EXPECT_EQ(answers.requests.last().title, QStringLiteral("Project not found"));
}

TEST_F(DocumentFilesTest, AFileFromANewerVersionAsksFirst)
{
    const QString path = WriteProjectFile(QStringLiteral("new.qnpj"));
    QByteArray bytes = contentOf(path);
    const qsizetype at = bytes.indexOf("AppVersion=\"");
    ASSERT_GE(at, 0);
    const qsizetype end = bytes.indexOf('"', at + 12);
    bytes.replace(at + 12, end - at - 12, "999.0.0");
    writeFile(path, bytes);

    answers.reply = 1; // No
    EXPECT_FALSE(session.LoadProject(path, true, true));
    ASSERT_NE(project(), nullptr);
    EXPECT_EQ(ShapesOnPage(project(), 0), 0);
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests.first().title, QStringLiteral("Project created with newer version"));
    EXPECT_TRUE(answers.requests.first().text.contains(QStringLiteral("(999.0.0)")));

    answers.reply = 0; // Yes
    EXPECT_TRUE(session.LoadProject(path, true, true));
    EXPECT_EQ(ShapesOnPage(project(), 0), 2);
}

// A camera picture behind the design; every pixel differs, so that any flip shows.
static QImage CapturePicture(int base)
{
    QImage image(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, qRgb(base + x * 40, base + y * 40, 7));
    return image;
}

TEST_F(DocumentFilesTest, TheBackgroundCaptureIsSavedAsTheMachineSeesIt)
{
    // Nothing to save: no file is asked for.
    session.Exporter().SaveBackgroundCapture(nullptr);
    BitmapShape empty;
    session.Exporter().SaveBackgroundCapture(&empty);
    EXPECT_TRUE(chooser.requests.isEmpty());

    const struct
    {
        bool processed, mirrorX, mirrorY;
        bool leftRight, topBottom;
    } cases[] = {
        { false, false, false, false, true },
        { false, true, false, true, true },
        { false, false, true, false, false },
        { true, true, true, true, false },
    };
    int n = 0;
    for (const auto& c : cases) {
        BitmapShape capture;
        capture.SourceImage = CapturePicture(0);
        if (c.processed) capture.ProcessedImage = CapturePicture(100);
        host.preferences.mirrorX = c.mirrorX;
        host.preferences.mirrorY = c.mirrorY;
        const QString path = file(QStringLiteral("capture%1.png").arg(n++));
        chooser.replies << QStringList { path };
        session.Exporter().SaveBackgroundCapture(&capture);
        const QImage written(path);
        ASSERT_FALSE(written.isNull()) << n;
        const QImage expected = CapturePicture(c.processed ? 100 : 0).mirrored(c.leftRight, c.topBottom);
        EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), expected) << n;
    }
    EXPECT_EQ(chooser.requests.size(), 4);
    EXPECT_EQ(chooser.requests.first().mode, SaveFile);
}

// One project file, one window: a project another window has open (one that
// a second start found busy or stopped, or a start with "--forcenew") is
// refused with a word by any of its names, through File > Open as well, and
// the open project stays; a Save As onto it is refused too. This window opens
// its own file again and keeps it; once the other window lets go, the
// project opens here, and a project closed is let go of.
TEST_F(DocumentFilesTest, AProjectOpenInAnotherWindowIsNeverOpenedHereToo)
{
    const QString path = WriteProjectFile(QStringLiteral("shared.qnpj"));
    const QByteArray before = contentOf(path);
    const QString link = file(QStringLiteral("link.qnpj"));
    ASSERT_TRUE(QFile::link(path, link));
    const QString mine = SavedProject(QStringLiteral("mine.qnpj"));
    bool elsewhere = false;
    std::unique_ptr<LockFiles::Lock> otherWindow = OpenFileClaim::Take(path, &elsewhere);
    ASSERT_NE(otherWindow, nullptr) << "a runtime folder for the locks";

    for (const QString& name : { path, link }) {
        SCOPED_TRACE(name.toStdString());
        answers.requests.clear();
        EXPECT_FALSE(session.LoadProject(name, true, true));
        EXPECT_EQ(asked(), QStringList { "Project open in another window" });
        EXPECT_TRUE(answers.requests.value(0).text.contains(name));
        EXPECT_EQ(project()->fileName, mine);
    }
    answers.requests.clear();
    chooser.replies << QStringList { path };
    EXPECT_FALSE(session.Open());
    EXPECT_EQ(asked(), QStringList { "Project open in another window" });
    EXPECT_EQ(project()->fileName, mine);

    answers.requests.clear();
    project()->modified = true;
    chooser.replies << QStringList { link };
    EXPECT_FALSE(session.SaveProject(true, false));
    EXPECT_EQ(asked(), QStringList { "Save failed" });
    EXPECT_TRUE(answers.requests.value(0).text.contains(QStringLiteral("open in another")));
    EXPECT_EQ(contentOf(path), before);
    EXPECT_EQ(project()->fileName, mine);
    project()->modified = false;

    answers.requests.clear();
    EXPECT_TRUE(session.LoadProject(mine, true, true));
    EXPECT_TRUE(answers.requests.isEmpty()) << asked().join(", ").toStdString();
    EXPECT_EQ(OpenFileClaim::Take(mine, &elsewhere), nullptr);
    EXPECT_TRUE(elsewhere) << "this window keeps its own file";

    otherWindow.reset();
    EXPECT_TRUE(session.LoadProject(link, true, true));
    EXPECT_EQ(project()->fileName, link);
    EXPECT_EQ(OpenFileClaim::Take(path, &elsewhere), nullptr);
    EXPECT_TRUE(elsewhere);
    EXPECT_NE(OpenFileClaim::Take(mine, &elsewhere), nullptr) << "the file this window closed";
    EXPECT_TRUE(session.CloseProject());
    EXPECT_NE(OpenFileClaim::Take(path, &elsewhere), nullptr);
}

namespace {

// Presses the named button of the question about a file written since, and
// the default of any other box.
class ChangedOnDiskAnswer : public MessageBoxResponder
{
public:
    int answer(const MessageRequest& request) override
    {
        titles << request.title;
        if (request.title != QLatin1String("Project changed on disk")) return request.defaultIndex;
        return int(request.buttons.indexOf(button));
    }
    QString button;
    QStringList titles;
};

} // namespace

// A save replaces only the version this window read or last wrote. Another
// window's save of the file since (or a program's) is replaced once the user
// says so; Save As keeps both, Cancel keeps the file and the changes. Also
// for the project file a design file's import is named after, made since.
TEST_F(DocumentFilesTest, ASaveAfterAnotherWindowsSaveOfTheFileAsksBeforeReplacingIt)
{
    ChangedOnDiskAnswer asks;
    SetMessageBoxResponder(&asks);
    const struct
    {
        const char* name;
        const char* button;
        bool saved;
        bool replaced;
    } cases[] = {
        { "cancelled", "&Cancel", false, false },
        { "saved under another name", "Save &As...", true, false },
        { "replaced", "&Replace", true, true },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = SavedProject(QStringLiteral("walk%1.qnpj").arg(++n));
        const QString elsewhere = file(QStringLiteral("elsewhere%1.qnpj").arg(n));
        // Another window's save, while this one changed the project.
        ASSERT_TRUE(SafeFileWriter::write(path, QByteArray("another window's work")));
        project()->AddShape(SessionSquare(30, 5), true);
        project()->modified = true;
        asks.titles.clear();
        asks.button = QString::fromLatin1(c.button);
        if (c.saved && !c.replaced) chooser.replies << QStringList { elsewhere };
        EXPECT_EQ(session.SaveProject(false, false), c.saved);
        EXPECT_EQ(asks.titles, QStringList { "Project changed on disk" });
        EXPECT_EQ(contentOf(path) == "another window's work", !c.replaced);
        EXPECT_EQ(project()->modified, !c.saved);
        EXPECT_EQ(project()->fileName, QString(c.saved && !c.replaced ? elsewhere : path));
        if (c.replaced) {
            EXPECT_EQ(contentOf(path + QStringLiteral(".old")), "another window's work");
        }
        EXPECT_EQ(QFile::exists(elsewhere), c.saved && !c.replaced);
        if (!c.saved) continue;
        // Saved again with nobody writing between: nothing is asked.
        asks.titles.clear();
        project()->modified = true;
        EXPECT_TRUE(session.SaveProject(false, false));
        EXPECT_TRUE(asks.titles.isEmpty()) << asks.titles.join(", ").toStdString();
    }

    // A design file opens as a project named after it; a project of that
    // name another window wrote meanwhile is not replaced unasked.
    const QString svg = file(QStringLiteral("sign.svg"));
    Write(svg, TwoRectSvg);
    ASSERT_TRUE(session.LoadProject(svg, true, false));
    const QString named = file(QStringLiteral("sign.qnpj"));
    ASSERT_EQ(project()->fileName, named);
    Write(named, "another window's sign");
    asks.titles.clear();
    asks.button = QStringLiteral("&Cancel");
    EXPECT_FALSE(session.SaveProject(false, false));
    EXPECT_EQ(asks.titles.value(0), "Project changed on disk");
    EXPECT_EQ(contentOf(named), "another window's sign");
    SetMessageBoxResponder(&answers);
}
