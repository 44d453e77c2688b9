#include "app/BuildInfo.h"
#include "app/Core_Theme.h"
#include "app/CrashReport.h"
#include "app/DebugLog.h"
#include "app/EnvSettings.h"
#include "app/FileAssociations.h"
#include "app/InstanceOptions.h"
#include "app/PowerMode.h"
#include "app/PreReleaseTransfer.h"
#include "app/Profiles.h"
#include "app/SettingsPaths.h"
#include "app/SingleInstance.h"
#include "app/SupportReport.h"
#include "app/UiStyle.h"
#include "app/widgets/Core_StyleOverrides.h"
#include "app/widgets/InputHold.h"
#include "app/widgets/KXApplication.h"
#include "app/widgets/MessageBoxes.h"
#include "app/widgets/ProfileManager.h"
#include "controls/TouchOskFilter.h"
#include "core/AppContext.h"
#include "core/StartupTables.h"
#include "formats/registry/TranslatorReporter.h"
#include "formats/widgets/TranslatorMessageBoxes.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/QuitOnTerminate.h"
#include "mainwindow/Startup.h"
#include "mainwindow/commands/FullNestTestRun.h"
#include "mainwindow/machine/WindowCommandPort.h"
#include "net/Core_Docs.h"
#include "net/Core_WebToolsLoader.h"
#include "net/TelemetryStore.h"
#include "net/UsageUpload.h"
#include "net/rest/RestServer.h"
#include "net/services/MemoryDiagnostic.h"
#include "shapes/bitmap/BitmapShape.h"
#include "ui/nesting/SvgNestRoundTrip.h"
#include "ui/webtools/WebToolsRegistration.h"
#include "ui/widgets/HelpDialogs.h"

#include <QDebug>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMessageBox>
#include <QSplashScreen>
#include <QStyleHints>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void debugLine(const char* text)
{
    if (DebugLogEnabled) qDebug() << text;
}

void tellCrash(const QString& reportPath, const QString& stackText)
{
    QString text;
    if (!reportPath.isEmpty()) {
        text = QStringLiteral(
            "Quenmark has crashed and a crash report has been saved.\n"
            "Next time you start Quenmark, please use Help > Report a Problem to send it to us,\n"
            "or email %1 with a description of what you were doing.\n-----\n")
                   .arg(QStringLiteral(QM_SUPPORT_EMAIL));
    } else {
        text = QStringLiteral("Quenmark has crashed.\n\n");
    }
    text += stackText;
    std::fputs(text.toLocal8Bit().constData(), stderr);
    // Without a display nobody could close the box.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quenmark Stack Trace"), text, QMessageBox::Ok);
    box.exec();
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything slow: a termination during start-up must end the
    // program in order, never by the signal's default.
    CatchTerminateSignals();
    InstallLogMessageHandler();
    ConnectEventTraceToLog();
    ConnectToolModel(theApp.toolModel);

    const StartupOptions options = ScanStartupArguments(argc, argv);
    if (options.debugLog) SetDebugLog(true);

    EnvSettings::Load().Apply();

    QCoreApplication::setApplicationName(ProductName);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    QCoreApplication::setAttribute(Qt::AA_DontShowShortcutsInContextMenus, false);

    auto app = std::make_unique<KXApplication>(argc, argv);
    InstallTouchOskFilter();
    QCoreApplication::setAttribute(Qt::AA_DontShowIconsInMenus, false);
    InitAppWidgetResources();

    app->setStyle(new Core_StyleOverrides());

    auto theme = std::make_unique<Core_Theme>();
    ApplyStartupTheme(*theme, GetCurrentThemeFile(), Core_Theme::systemSchemeIsLight());
    theApp.theme = theme.get();
    theApp.uiStyle = &UiStyle::global();
    UiStyle::global().setTheme(theApp.theme);

    theApp.releaseMode = DecideReleaseMode(GetSettingsDir(), qgetenv("KX_FORCERELEASEMODE"));
    ProgramTitle = MakeProgramTitle();

    InstallCrashHandler(CrashReportFolder());
    SetCrashNotice(tellCrash);

    auto instanceOptions = std::make_unique<InstanceOptions>();
    instanceOptions->Load(GetSettingsDir() + QLatin1Char('/') + QLatin1String(InstanceOptions::FileName));

    InstanceLock instanceLock;
    if (!options.forceNew) {
        // A lock held elsewhere may still have nobody to take the file: only
        // the running window's "OK" ends this start.
        const bool acquired = TakeInstanceLock(instanceLock);
        if (!acquired && instanceOptions->ReuseSingleInstance
            && ForwardToRunningInstance(QCoreApplication::arguments(), true)) {
            debugLine("2nd instance detected");
            RemoveCrashHandler();
            app.reset();
            return 0;
        }
        debugLine("No 2nd instance detected");
    } else {
        instanceLock.acquire();
    }
    debugLine("Mutex created");
    // Release builds only; the call itself checks.
    RegisterFileAssociations();

    LoadTimerFunctions();
    debugLine("Timer functions linked");

    const bool dark = SplashIsDark(*theme, Core_Theme::systemSchemeIsDark());
    QPixmap splashPixmap = MakeSplashPixmap(
        dark, dark ? theme->paletteColor(QPalette::Window, QPalette::Active) : QColor(Qt::white));
    debugLine("Splash image created");
    splashPixmap.setDevicePixelRatio(app->devicePixelRatio());
    splashPixmap = splashPixmap.scaled(820, 462, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QCoreApplication::processEvents();
    debugLine("Events processed");

    // File associations belong to the desktop's own files on this platform.
    debugLine("File associations set");

    bool restarted = false;
    if (ResolveProfileAtStartup(
            CurrentProfileKey, CurrentProfileName, CurrentProfileIcon, UsingCoreProfile)) {
        QVariantMap profiles;
        QString error;
        if (!LoadProfiles(profiles, error)) {
            debugLine("Profile load error:");
            if (DebugLogEnabled) qDebug() << error;
        } else if (UsingCoreProfile && profiles.value(ShowAtStartKey).toBool()) {
            restarted = ShowProfileManager(true);
        }
    }

    PreReleaseTransferUi transferUi;
    transferUi.ask
        = [](const QString& title, const QString& text) { return ShowInfo(title, text, true, false); };
    transferUi.tell = [](const QString& title, const QString& text) { ShowInfo(title, text); };
    TransferReleasePreferences(transferUi);

    auto splash = std::make_unique<QSplashScreen>(splashPixmap);
    QElapsedTimer splashTimer;
    if (!restarted) {
        splashTimer.start();
        splash->show();
    }

    // Qt's own limit (256 MB) refuses ordinary large scans; an image past
    // what any copy of it in the design may take is refused anyway, and this
    // keeps every other reader of pictures within the same bound.
    QImageReader::setAllocationLimit(int(MaxImageBytes / (1024 * 1024)));

    // Help and the Web Tools menu read the lists kept from earlier runs.
    auto docs = std::make_unique<Core_Docs>();
    TheDocs = docs.get();
    docs->Load();
    auto webTools = std::make_unique<Core_WebToolsLoader>();

    // A terminate request caught since start-up or during the window's
    // construction waits in the signal pipe until events are processed, then
    // closes the program.
    InstallQuitOnTerminate(app.get());
    // The local REST servers the window starts at its first show.
    SetRestServerFactory(MakeRestServer);
    auto mainWindow = std::make_unique<MainWindow>();
    // The web tools' windows come from the one library that links the web
    // engine; the menu enables its tools once it can make their windows.
    RegisterWebToolsDialogs();
    mainWindow->Web().makeWebTool = MakeWebTool;
    // The external nesting page opens in the desktop's browser.
    SvgNestRoundTrip::SetUrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
    mainWindow->Web().InstallSvgNest();
    mainWindow->SetWebTools(webTools.get());
    // The command port and the first-show work, only for the program's own
    // window: a window under test would otherwise run the licence agreement
    // and the first-run help modally.
    RegisterHelpDialogs();
    mainWindow->Machine().CommandPort().Open(CommandPort);
    // A second start of this user and session hands its file over here.
    mainWindow->Machine().CommandPort().ListenForHandOver(HandOverSocketPath());
    // The window is on screen and the event loop runs by then: the window is
    // shown before the loop is entered.
    QTimer::singleShot(10, mainWindow.get(), &MainWindow::main_first_shown);
    auto translatorMessages = std::make_unique<TranslatorMessageBoxes>(mainWindow.get());
    SetDefaultTranslatorReporter(translatorMessages.get());
    app->setFileOpenHandler([window = mainWindow.get()](const QString& path) {
        if (MainWindowObject) window->LoadProject(path, true, true);
    });
    debugLine("Main window created");
    TelemetryStore telemetry;
    theApp.telemetryStore = &telemetry;
    telemetry.Open();
    // Determined once now, so the reports of this run find it.
    telemetry.GpuName();
    // Nothing starts while the build names no usage service.
    StartUsageUpload();
    // A crash report carries it; taken once the preferences are loaded.
    SupportDataText = BuildSupportReport(AppVersionNumber(), *theApp.preferences);

    // "--memory-diagnostic" watches the heap with sentinel blocks and writes
    // what it finds to the debug log; "--memory-diagnostic=inject" corrupts
    // its own blocks too, to show the detection at work.
    std::unique_ptr<MemoryDiagnostic> memoryDiagnostic;
    for (const QString& argument : QCoreApplication::arguments()) {
        if (argument == QLatin1String("--memory-diagnostic")
            || argument == QLatin1String("--memory-diagnostic=inject")) {
            memoryDiagnostic
                = std::make_unique<MemoryDiagnostic>(true, argument.endsWith(QLatin1String("=inject")));
            break;
        }
    }

    int exitCode = 0;
    if (restarted) {
        splash->close();
    } else {
        while (splashTimer.nsecsElapsed() < 1250000000LL)
            QThread::msleep(100);
        mainWindow->show();
        debugLine("Main window shown");
        splash->close();
        // "--fullnest-test=<seconds>" nests the page unattended with the
        // arguments after it, then ends the program.
        int nestSeconds = 0;
        QStringList nestArguments;
        if (FindFullNestTestSwitch(QCoreApplication::arguments(), nestSeconds, nestArguments))
            QMetaObject::invokeMethod(mainWindow.get(), "runFullNestTest", Qt::QueuedConnection,
                Q_ARG(int, nestSeconds), Q_ARG(QStringList, nestArguments));
        // A termination during start-up already closed the window, unless
        // a job held it: then the loop carries it out.
        if (!TerminationRequested() || InputHold::EndPending()) exitCode = app->exec();
        // A termination whose changes no folder would take is no success.
        if (WorkLostAtTermination()) exitCode = EXIT_FAILURE;
    }

    memoryDiagnostic.reset();
    instanceOptions.reset();
    MainWindow::ClearGlobalPointers();
    instanceLock.release();
    UnloadTimerFunctions();
    app->setFileOpenHandler({});
    SetDefaultTranslatorReporter(nullptr);
    translatorMessages.reset();
    mainWindow.reset();
    UnregisterWebToolsDialogs();
    webTools.reset();
    TheDocs = nullptr;
    docs.reset();
    theApp.telemetryStore = nullptr;
    splash.reset();
    theApp.uiStyle = nullptr;
    UiStyle::global().setTheme(nullptr);
    theApp.theme = nullptr;
    theme.reset();
    RemoveCrashHandler();
    app.reset();
    return exitCode;
}
