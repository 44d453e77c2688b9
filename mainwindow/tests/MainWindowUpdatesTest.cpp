// The Help menu's update check and saving the camera picture behind the
// design.

#include "mainwindow/MainWindow.h"

#include "CoreGui/laser/Protocol.h"
#include "app/Preferences.h"
#include "app/widgets/FileDialogs.h"
#include "core/AppContext.h"
#include "editor/widgets/EditWindow.h"
#include "net/widgets/CheckForUpdatesDialog.h"
#include "project/Project.h"
#include "shapes/bitmap/BitmapShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include "LoopbackHttpServer.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Hands out the queued paths, one for each file dialog, and keeps the requests for checking. With
// no path left it returns an empty list, as a cancelled file dialog does.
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

class MainWindowUpdatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        theApp.settingsDir = dir.path();
        SetMessageBoxResponder(&answers);
        SetFileDialogResponder(&chooser);
        window = std::make_unique<MainWindow>();
    }
    void TearDown() override
    {
        theApp.protocol = nullptr;
        theApp.runType = 0;
        theApp.controlUnits = savedUnits;
        // The responders stay installed until the window is gone, so that a box or file dialog
        // asked for while it closes is still answered by the test.
        window.reset();
        SetFileDialogResponder(nullptr);
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    QAction* action(const char* name) const { return window->findChild<QAction*>(QLatin1String(name)); }
    // A camera picture behind the design; every pixel differs, so that any flip shows.
    void SetCapture(bool processed)
    {
        auto* capture = new BitmapShape;
        capture->SourceImage = Picture(0);
        // The processed picture shares no colour with the source picture, so the saved file shows
        // which of the two was used.
        if (processed) capture->ProcessedImage = Picture(100);
        window->editWindow()->SetBackgroundCapture(capture, 0.5f);
    }
    static QImage Picture(int base)
    {
        QImage image(3, 2, QImage::Format_RGB32);
        // Red follows the column and green the row: with base 0 the pixel (2, 1) is (80, 40, 7),
        // with base 100 it is (180, 140, 7).
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                image.setPixel(x, y, qRgb(base + x * 40, base + y * 40, 7));
        return image;
    }

    QTemporaryDir dir;
    RecordingMessageBoxResponder answers;
    ScriptedChooser chooser;
    // Initialised with the fixture, before SetUp makes the window, so it holds the units as they
    // were before the test.
    UnitInfo savedUnits = theApp.controlUnits;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(MainWindowUpdatesTest, CheckForUpdatesShowsTheDialogAndForgetsItWhenItCloses)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Reply reply;
        // Version 0.0.1 is lower than the running one, so the check has to end with "up to date".
        reply.body = R"({"win64": {"ver": "0.0.1", "file": "https://x/y.exe"}})";
        return reply;
    });
    QAction* check = action("actionCheck_for_Updates");
    ASSERT_NE(check, nullptr);
    check->trigger();
    QPointer<CheckForUpdatesDialog> dialog = window->UpdateDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parent(), window.get());
    EXPECT_FALSE(dialog->automatic);
    EXPECT_TRUE(dialog->isVisible());
    // The check starts a moment after the dialog shows.
    dialog->endpoints.indexAddress = QString::fromLatin1(server.baseUrl() + "/index.json");
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    // The button box going down to a lone Ok marks the end of the check; the status text is read
    // only after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return buttons->standardButtons() == QDialogButtonBox::Ok; }, 10000));
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("lblStatus"))
                    ->text()
                    .startsWith(QStringLiteral("Your version is up to date.")));

    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(window->UpdateDialog(), nullptr);
    // Objects given to deleteLater are freed when control returns to the event loop, which does
    // not happen inside a test body. Sending the deferred deletes by hand makes the QPointer check
    // below meaningful.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(MainWindowUpdatesTest, AnEarlierDialogClosingLeavesTheLaterOne)
{
    window->ShowUpdateDialog(false);
    QPointer<CheckForUpdatesDialog> first = window->UpdateDialog();
    window->ShowUpdateDialog(false);
    QPointer<CheckForUpdatesDialog> second = window->UpdateDialog();
    ASSERT_NE(first, second);
    // The window may forget a dialog on closing only if it is the one it currently points to;
    // otherwise the later dialog would be lost from UpdateDialog.
    first->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(window->UpdateDialog(), second.data());
    second->reject();
    EXPECT_EQ(window->UpdateDialog(), nullptr);
}

TEST_F(MainWindowUpdatesTest, TheBackgroundCaptureIsSavedAsTheMachineSeesIt)
{
    // Nothing to save: no file is asked for.
    window->SaveBackgroundCapture();
    EXPECT_TRUE(chooser.requests.isEmpty());

    // The first three columns are the input, the last two the flips expected in the file. The
    // picture is turned top to bottom unless mirrorY is set, which cancels that flip; mirrorX
    // alone decides the flip from left to right.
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
        SetCapture(c.processed);
        theApp.preferences->mirrorX = c.mirrorX;
        theApp.preferences->mirrorY = c.mirrorY;
        // Each case writes its own file, from capture0.png to capture3.png. The failure messages
        // print n after this step, so the first case is reported as 1.
        const QString path = dir.filePath(QStringLiteral("capture%1.png").arg(n++));
        chooser.replies << path;
        window->on_actionSave_Background_Capture_triggered();
        const QImage written(path);
        ASSERT_FALSE(written.isNull()) << n;
        const QImage expected = Picture(c.processed ? 100 : 0).mirrored(c.leftRight, c.topBottom);
        // QImage's comparison also takes the format into account, and a loaded PNG may come back
        // in another one. PNG loses nothing, so the pixels can be compared exactly.
        EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), expected) << n;
    }
    // One dialog for each case; the call without a capture at the start added none.
    EXPECT_EQ(chooser.requests.size(), 4);
    EXPECT_EQ(chooser.requests.first().mode, SaveFile);
}
