// A termination (SIGTERM, or SIGHUP as the terminal goes, through the
// program's own handler) or a close of the main window that comes while a
// job runs the event loop for its progress waits for the job: the job holds
// plain pointers to the page's shapes, or changes the preferences' devices.
// Once the job has returned it is carried out, ahead of anything the job
// would open next (its preview, its question): the termination writes the
// backup and ends the event loop, the close asks about the unsaved work.

#include "JobWindowFixture.h"

#include "app/Preferences.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/FileDialogs.h"
#include "app/widgets/InputHold.h"
#include "mainwindow/AutoSaveFiles.h"
#include "mainwindow/QuitOnTerminate.h"
#include "mainwindow/machine/MachineSession.h"
#include "mainwindow/tests/OutlineProfile.h"
#include "mainwindow/tests/WindowTestShapes.h"
#include "net/bundles/BundleManifest.h"
#include "net/bundles/ZipWriter.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "ui/preview/widgets/PreviewDialog.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <functional>

namespace {

// Every file chooser answers with the one file.
class OneFile : public FileDialogResponder
{
public:
    QStringList answer(const FileDialogRequest&) override { return { path }; }
    QString path;
};

enum class End
{
    None,
    Termination,
    Hangup,
    Close,
};

const char* EndName(End end)
{
    switch (end) {
    case End::None:
        return "NoEnd";
    case End::Termination:
        return "Termination";
    case End::Hangup:
        return "Hangup";
    case End::Close:
        return "Close";
    }
    return "";
}

class EndDuringJobsTest;

struct JobRow
{
    const char* name;
    // Lays out the page and the files the job needs.
    std::function<void(EndDuringJobsTest&)> prepare;
    const char* action;
    // The job got as far as its own end: its dialog opened, its question
    // was asked, its shapes came in.
    std::function<bool(const EndDuringJobsTest&)> reachedItsEnd;
};

class EndDuringJobsTest : public JobWindowFixture,
                          public ::testing::WithParamInterface<std::tuple<JobRow, End>>
{
public:
    using JobWindowFixture::answers;
    using JobWindowFixture::window;

    void SetUp() override
    {
        JobWindowFixture::SetUp();
        SetFileDialogResponder(&files);
        // The bundle import's dialog takes the whole bundle, as the user's
        // Import would.
        savedRunModal = DialogFactory::instance().runModal;
        DialogFactory::instance().runModal = [this](QDialog& dialog) {
            if (dialog.objectName() != QLatin1String("BundleImportDialog")) return savedRunModal(dialog);
            ++bundleDialogs;
            auto* import = dialog.findChild<QPushButton*>(QStringLiteral("pbImport"));
            if (!import) return int(QDialog::Rejected);
            import->click();
            return dialog.result();
        };
        window->Machine().runPreviewDialog = [this](PreviewDialog& dialog) {
            ++previews;
            dialog.done(QDialog::Rejected);
        };
        window->resize(1000, 700);
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        DialogFactory::instance().runModal = savedRunModal;
        SetFileDialogResponder(nullptr);
        JobWindowFixture::TearDown();
    }

    Project& project() const { return *window->project(); }

    QList<Shape*> AddBoxes(int count, float dx = 0.0f)
    {
        QList<Shape*> boxes;
        for (int i = 0; i < count; ++i) {
            PathShape* box = MakeRect(2.0f + 9.0f * float(i % 20) + dx, 2.0f + 9.0f * float(i / 20), 6, 6);
            box->SetLayer(theApp.layers.value(0));
            project().AddShape(box, false);
            boxes << box;
        }
        return boxes;
    }

    // An Illustrator file long enough for its reader to report progress
    // many times.
    void WriteLongIllustratorFile()
    {
        files.path = settings.filePath(QStringLiteral("long.ai"));
        QFile file(files.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%!PS-Adobe-3.0\n%%Creator: Adobe Illustrator(R) 8.0\n%AI5_ArtSize: 200 200\n"
                   "%%BoundingBox: 0 0 200 200\n%%EndComments\n%%EndProlog\n%%BeginSetup\n%%EndSetup\n");
        for (int i = 0; i < 20000; ++i) {
            file.write(QByteArrayLiteral("%comment line ") + QByteArray::number(i) + '\n');
            if (i % 1000 == 0) file.write("10 10 m\n60 10 L\nS\n");
        }
        file.write("%%PageTrailer\n%%Trailer\n%%EOF\n");
    }

    // A bundle of many device profiles: its read and its import report
    // progress once a device.
    void WriteBundleOfDevices(int count)
    {
        // The device list the import changes chooses its own current device:
        // the recording one of the fixture is not among them.
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        files.path = settings.filePath(QStringLiteral("devices.qnzip"));
        ZipWriter zip(files.path);
        ASSERT_TRUE(zip.IsOpen());
        QJsonArray items;
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("Router %1").arg(i);
            const QString entry = QStringLiteral("device%1.json").arg(i);
            const QJsonObject profile { { "Name", "Custom GCode" }, { "DisplayName", name },
                { "GUID", QStringLiteral("DEVBUNDLE%1").arg(i) }, { "Width", 600.0 }, { "Height", 400.0 },
                { "Type", "Serial" } };
            const QByteArray bytes = QJsonDocument(QJsonObject { { "DeviceList", QJsonArray { profile } } })
                                         .toJson(QJsonDocument::Compact);
            ASSERT_TRUE(zip.AddData(entry, bytes));
            items.append(QJsonObject { { "action", "import-device" }, { "name", name }, { "filename", entry },
                { "group", "Devices" }, { "size", bytes.size() } });
        }
        const QJsonObject manifest { { "KestrixSoftware",
            QJsonObject { { "version", QJsonObject { { "Bundle", "1.0" }, { "Quenmark", "0.0.1" } } },
                { "manifest", items }, { "guid", "bundle01" } } } };
        ASSERT_TRUE(zip.AddData(QLatin1String(BundleManifestName), QJsonDocument(manifest).toJson()));
        ASSERT_TRUE(zip.close());
        devicesBefore = int(window->WindowPreferences().DeviceList.size());
    }

    OneFile files;
    std::function<int(QDialog&)> savedRunModal;
    int previews = 0;
    int shapesBefore = 0;
    int bundleDialogs = 0;
    int devicesBefore = 0;
};

} // namespace

TEST_P(EndDuringJobsTest, TheEndWaitsForTheJobAndComesBeforeItsNextDialog)
{
    const JobRow& row = std::get<0>(GetParam());
    const End end = std::get<1>(GetParam());
    row.prepare(*this);
    project().fileName = settings.filePath(QStringLiteral("work.qnpj"));
    project().modified = true;
    shapesBefore = project().CountPageShapes();
    const QString backup = AutoSaveFiles::ProjectBackupPath(project().fileName);
    ASSERT_FALSE(QFile::exists(backup));
    QAction* action = window->findChild<QAction*>(QLatin1String(row.action));
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    // The program's own handler, installed before any signal is sent. A run
    // under nohup ignores the hang-up from the start, and the program then
    // keeps ignoring it: this one must see it.
    if (end == End::Hangup) std::signal(SIGHUP, SIG_DFL);
    InstallQuitOnTerminate(window.get());
    answers.reply = 1; // "&Discard" when the close asks

    // The termination or the window system's close comes as soon as the
    // job holds the input, from inside the job's own look at the events.
    bool sent = false;
    bool closeHeld = false;
    QTimer inside;
    inside.setInterval(0);
    QObject::connect(&inside, &QTimer::timeout, [&] {
        if (sent || !InputHold::Active()) return;
        sent = true;
        if (end == End::Termination) ::raise(SIGTERM);
        if (end == End::Hangup) ::raise(SIGHUP);
        // The handler's byte is read at once, while the job still holds the
        // input: this look may be the job's last one.
        if (end == End::Termination || end == End::Hangup) QCoreApplication::processEvents();
        if (end == End::Close) closeHeld = !window->windowHandle()->close();
    });
    inside.start();

    QElapsedTimer clock;
    clock.start();
    qint64 jobEnded = -1;
    bool terminationHandledInside = false;
    bool openAtJobEnd = false;
    bool pendingAtJobEnd = false;
    QTimer::singleShot(0, window.get(), [&] {
        action->trigger();
        jobEnded = clock.elapsed();
        terminationHandledInside = TerminationRequested();
        openAtJobEnd = window->isVisible();
        pendingAtJobEnd = InputHold::EndPending();
        if (end == End::None) QCoreApplication::exit(0);
    });
    // A close answered "Discard" ends the last window; the test ends the
    // loop if the application does not.
    QTimer closed;
    closed.setInterval(10);
    QObject::connect(&closed, &QTimer::timeout, [&] {
        if (end == End::Close && jobEnded >= 0 && !window->isVisible()) QCoreApplication::exit(0);
    });
    closed.start();
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(60000);
    const int result = QCoreApplication::exec();
    const qint64 loopEnded = clock.elapsed();
    inside.stop();
    closed.stop();

    RecordProperty("jobMs", int(jobEnded));
    RecordProperty("jobEndToLoopEndMs", int(loopEnded - jobEnded));
    ASSERT_EQ(result, 0) << "the event loop did not end";
    ASSERT_GE(jobEnded, 0);
    EXPECT_FALSE(InputHold::Active());
    EXPECT_FALSE(InputHold::EndPending());
    switch (end) {
    case End::None:
        EXPECT_TRUE(row.reachedItsEnd(*this));
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(QFile::exists(backup));
        break;
    case End::Termination:
    case End::Hangup:
        ASSERT_TRUE(sent) << "the job held no input";
        EXPECT_TRUE(terminationHandledInside) << "the job ended before the handler ran";
        EXPECT_TRUE(openAtJobEnd) << "the window closed under the job";
        EXPECT_TRUE(pendingAtJobEnd);
        EXPECT_LT(loopEnded - jobEnded, 3000) << "ms from the job's end to the loop's";
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(QFile::exists(backup));
        EXPECT_EQ(previews, 0);
        EXPECT_EQ(bundleDialogs, 0);
        EXPECT_TRUE(answers.requests.isEmpty()) << qPrintable(answers.requests.value(0).title);
        break;
    case End::Close:
        ASSERT_TRUE(sent) << "the job held no input";
        EXPECT_TRUE(closeHeld);
        EXPECT_TRUE(openAtJobEnd) << "the window closed under the job";
        EXPECT_TRUE(pendingAtJobEnd);
        EXPECT_LT(loopEnded - jobEnded, 3000) << "ms from the job's end to the close";
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(previews, 0);
        EXPECT_EQ(bundleDialogs, 0);
        ASSERT_EQ(answers.requests.size(), 1);
        EXPECT_EQ(answers.requests.first().title, QStringLiteral("Save Project?"));
        EXPECT_FALSE(QFile::exists(backup));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, EndDuringJobsTest,
    ::testing::Combine(
        ::testing::Values(JobRow { "ToolpathBuildAndPreview",
                              [](EndDuringJobsTest& t) { AddOutlineProfile(t.AddBoxes(240)); },
                              "actionPreview", [](const EndDuringJobsTest& t) { return t.previews == 1; } },
            JobRow { "DeleteDuplicates",
                [](EndDuringJobsTest& t) {
                    t.AddBoxes(200);
                    t.AddBoxes(200);
                },
                "actionDelete_Duplicate_Shapes",
                [](const EndDuringJobsTest& t) {
                    return t.answers.requests.size() == 1
                        && t.answers.requests.first().title == QStringLiteral("Duplicates found");
                } },
            JobRow { "FileImport",
                [](EndDuringJobsTest& t) {
                    t.AddBoxes(1);
                    t.WriteLongIllustratorFile();
                },
                "actionImport",
                [](const EndDuringJobsTest& t) { return t.project().CountPageShapes() > t.shapesBefore; } },
            JobRow { "BundleImport",
                [](EndDuringJobsTest& t) {
                    t.AddBoxes(1);
                    t.WriteBundleOfDevices(400);
                },
                "actionImport_Bundle",
                [](const EndDuringJobsTest& t) {
                    return t.bundleDialogs == 1
                        && t.window->WindowPreferences().DeviceList.size() == t.devicesBefore + 400;
                } }),
        ::testing::Values(End::None, End::Termination, End::Hangup, End::Close)),
    [](const ::testing::TestParamInfo<std::tuple<JobRow, End>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + EndName(std::get<1>(info.param));
    });

namespace {

// A shown message box runs an event loop of its own: a termination read
// there must not close the project under the import that asked.
class TerminatingAtTheQuestion : public MessageBoxResponder
{
public:
    int answer(const MessageRequest& request) override
    {
        asked << request.title;
        if (!sent) {
            sent = true;
            ::raise(SIGTERM);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            pendingInside = InputHold::EndPending();
        }
        return request.escapeIndex < 0 ? 0 : request.escapeIndex;
    }
    QStringList asked;
    bool sent = false;
    bool pendingInside = false;
};

class EndAtAnImportMessageTest : public JobWindowFixture
{
};

} // namespace

TEST_F(EndAtAnImportMessageTest, ATerminationWhileTheImportsMessageWaitsComesOnceItsShapesAreIn)
{
    // A line, then a program error: the import reports it and keeps the line.
    OneFile files;
    files.path = settings.filePath(QStringLiteral("broken.eps"));
    {
        QFile file(files.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 300 300\n"
                   "newpath 0 0 moveto 100 0 lineto stroke\n{ ] } loop\n");
    }
    SetFileDialogResponder(&files);
    TerminatingAtTheQuestion box;
    SetMessageBoxResponder(&box);
    Project& project = *window->project();
    project.fileName = settings.filePath(QStringLiteral("work.qnpj"));
    project.modified = true;
    const QString backup = AutoSaveFiles::ProjectBackupPath(project.fileName);
    InstallQuitOnTerminate(window.get());
    window->show();
    QCoreApplication::processEvents();

    QAction* action = window->findChild<QAction*>(QStringLiteral("actionImport"));
    ASSERT_NE(action, nullptr);
    bool openAfterImport = false;
    int shapesAfterImport = -1;
    QTimer::singleShot(0, window.get(), [&] {
        action->trigger();
        openAfterImport = window->isVisible();
        if (window->project()) shapesAfterImport = window->project()->CountPageShapes();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(60000);
    const int result = QCoreApplication::exec();
    SetFileDialogResponder(nullptr);
    SetMessageBoxResponder(&answers);

    ASSERT_EQ(result, 0) << "the event loop did not end";
    ASSERT_TRUE(box.sent) << "the import asked nothing";
    EXPECT_TRUE(box.pendingInside) << "the termination was carried out inside the import";
    EXPECT_TRUE(openAfterImport) << "the window closed under the import";
    EXPECT_EQ(shapesAfterImport, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(InputHold::Active());
    ASSERT_TRUE(QFile::exists(backup));
    QFile saved(backup);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("<Shape")) << "the imported line went into the backup";
}
