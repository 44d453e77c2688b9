// The Help menu's update check, saving the camera picture behind the design
// and framing a job with the machine head.

#include "mainwindow/MainWindow.h"

#include "CoreGui/laser/JobSettings.h"
#include "CoreGui/laser/Protocol.h"
#include "app/Preferences.h"
#include "app/widgets/FileDialogs.h"
#include "cnc/ProjectOperationsBinding.h"
#include "controls/EasySpeedWidget.h"
#include "core/AppContext.h"
#include "core/Rect2.h"
#include "editor/widgets/EditWindow.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/CNCControlWidget.h"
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

// Keeps what it was asked to trace.
class FramingProtocol : public Protocol
{
public:
    void SetConnection(Connection*) override { }
    bool Init() override { return true; }
    QString GetName() override { return QStringLiteral("Framing"); }
    QString GetOutputFileTypeName() override { return QString(); }
    QStringList GetOutputFileExtensions() override { return {}; }
    int SendJob(const QByteArray&, int, int) override { return 0; }
    bool GenerateCuts(const CutBuilder&, const JobSettings&, QByteArray&, bool) override { return false; }
    bool ShowTightFrame(const QList<QPointF>& outline, const JobSettings& settings, float feed, float power,
        bool keepFiring, bool log) override
    {
        calls << Call { outline, settings, feed, power, keepFiring, log };
        return true;
    }
    struct Call
    {
        QList<QPointF> outline;
        JobSettings settings;
        float feed = 0, power = 0;
        bool keepFiring = true, log = true;
    };
    QList<Call> calls;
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
        if (processed) capture->ProcessedImage = Picture(100);
        window->editWindow()->SetBackgroundCapture(capture, 0.5f);
    }
    static QImage Picture(int base)
    {
        QImage image(3, 2, QImage::Format_RGB32);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                image.setPixel(x, y, qRgb(base + x * 40, base + y * 40, 7));
        return image;
    }

    QTemporaryDir dir;
    RecordingMessageBoxResponder answers;
    ScriptedChooser chooser;
    UnitInfo savedUnits = theApp.controlUnits;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(MainWindowUpdatesTest, CheckForUpdatesShowsTheDialogAndForgetsItWhenItCloses)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Reply reply;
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return buttons->standardButtons() == QDialogButtonBox::Ok; }, 10000));
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("lblStatus"))
                    ->text()
                    .startsWith(QStringLiteral("Your version is up to date.")));

    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(window->UpdateDialog(), nullptr);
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
        const QString path = dir.filePath(QStringLiteral("capture%1.png").arg(n++));
        chooser.replies << path;
        window->on_actionSave_Background_Capture_triggered();
        const QImage written(path);
        ASSERT_FALSE(written.isNull()) << n;
        const QImage expected = Picture(c.processed ? 100 : 0).mirrored(c.leftRight, c.topBottom);
        EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), expected) << n;
    }
    EXPECT_EQ(chooser.requests.size(), 4);
    EXPECT_EQ(chooser.requests.first().mode, SaveFile);
}

TEST_F(MainWindowUpdatesTest, ARectangleIsFramedAtItsCornersWithTheProjectsJobSettings)
{
    FramingProtocol protocol;
    EXPECT_FALSE(window->FrameRectangle(Rect2::FromCoords(10, 20, 40, 60), 0.5f));
    theApp.protocol = &protocol;

    ProjectOperationsBinding::Current()->cncSetup.StockWidth = 200;
    ProjectOperationsBinding::Current()->cncSetup.StockHeight = 100;
    ProjectOperationsBinding::Current()->cncSetup.ProjectOrigin = 2;
    window->project()->uiPrefs.alignH = 2;
    window->project()->uiPrefs.alignV = 1;
    theApp.preferences->mirrorX = true;
    theApp.preferences->mirrorY = false;
    theApp.controlUnits.speedScale = 60.0f;
    EasySpeedWidget* speed = window->controlDock()->controlWidget()->xySpeed();
    speed->updateUnits();
    speed->setValue(1200.0f);

    ASSERT_TRUE(window->FrameRectangle(Rect2::FromCoords(10, 20, 40, 60), 0.5f));
    EXPECT_EQ(theApp.runType, 2);
    ASSERT_EQ(protocol.calls.size(), 1);
    const FramingProtocol::Call& call = protocol.calls.first();
    EXPECT_EQ(call.outline,
        (QList<QPointF> { QPointF(10, 20), QPointF(40, 20), QPointF(40, 60), QPointF(10, 60) }));
    EXPECT_FLOAT_EQ(call.feed, 20.0f);
    EXPECT_FLOAT_EQ(call.power, 0.5f);
    EXPECT_FALSE(call.keepFiring);
    EXPECT_FALSE(call.log);
    const JobSettings& s = call.settings;
    EXPECT_FLOAT_EQ(s.originX, 0.0f);
    EXPECT_FLOAT_EQ(s.originY, 0.0f);
    EXPECT_FLOAT_EQ(s.originOffsetX, 100.0f);
    EXPECT_FLOAT_EQ(s.originOffsetY, 50.0f);
    EXPECT_EQ(s.originType, 2);
    EXPECT_EQ(s.optimisation1, 2);
    EXPECT_EQ(s.optimisation2, 1);
    EXPECT_EQ(s.mirrorX, 1);
    EXPECT_EQ(s.mirrorY, 0);
    EXPECT_FLOAT_EQ(s.startZ, 0.0f);
    EXPECT_EQ(s.rotaryOn, 0);
    EXPECT_EQ(s.rotaryAxisIndex, 1);
    EXPECT_FLOAT_EQ(s.rotaryUnitsPerTurn, 360.0f);
    EXPECT_FLOAT_EQ(s.rotaryTurnDiameter, 100.0f);

    // A jog speed of 0 still frames, at 50.
    speed->setValue(0.0f);
    ASSERT_TRUE(window->FrameRectangle(Rect2::FromCoords(0, 0, 1, 1), 0.0f));
    EXPECT_FLOAT_EQ(protocol.calls.last().feed, 50.0f);
}

TEST_F(MainWindowUpdatesTest, AnOutlineIsFramedWithTheSettingsItIsGiven)
{
    FramingProtocol protocol;
    theApp.protocol = &protocol;
    JobSettings settings;
    // The frame lifts to the job's safe height: above the stock top, or
    // above its bottom when Z is zeroed on the bed.
    CNCProjectSetup& setup = ProjectOperationsBinding::Current()->cncSetup;
    setup.SafeZ = 6;
    setup.MaxDepth = 18;
    setup.Z_Zero = 1;
    window->MakeFrameSettings(settings, Point2(3, 4), 1.5f);
    EXPECT_FLOAT_EQ(settings.safeZ, 24.0f);
    setup.Z_Zero = 0;
    window->MakeFrameSettings(settings, Point2(3, 4), 1.5f);
    EXPECT_FLOAT_EQ(settings.safeZ, 6.0f);
    EXPECT_FLOAT_EQ(settings.originX, 3.0f);
    EXPECT_FLOAT_EQ(settings.originY, 4.0f);
    EXPECT_FLOAT_EQ(settings.startZ, 1.5f);
    settings.startFrom = 1;
    const QList<QPointF> outline { QPointF(0, 0), QPointF(5, 0), QPointF(0, 5) };
    ASSERT_TRUE(window->FrameOutline(outline, settings, 0.25f));
    ASSERT_EQ(protocol.calls.size(), 1);
    EXPECT_EQ(protocol.calls.first().outline, outline);
    EXPECT_FLOAT_EQ(protocol.calls.first().settings.originX, 3.0f);
    EXPECT_EQ(protocol.calls.first().settings.startFrom, 1);
    EXPECT_FLOAT_EQ(protocol.calls.first().power, 0.25f);
    // An outline frame leaves the run type to its caller.
    EXPECT_EQ(theApp.runType, 0);
}
