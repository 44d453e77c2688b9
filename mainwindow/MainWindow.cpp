#include "mainwindow/MainWindow.h"

#include "app/BuildInfo.h"
#include "app/EnvSettings.h"
#include "app/Preferences.h"
#include "app/PreferencesStorage.h"
#include "app/Profiles.h"
#include "app/widgets/MessageBoxes.h"
#include "CoreGui/laser/DeviceProfileBinding.h"
#include "CoreGui/laser/ProtocolHooks.h"
#include "cnc/ProjectOperationsBinding.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/LaserEvent.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/SharedConstants.h"
#include "core/VariableTextSettings.h"
#include "geometry/TextShapeGeometry.h"
#include "geometry/arrangement/PlanarArrangementCache.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/CNCControlWidget.h"
#include "machine/widgets/MachineMessageBoxes.h"
#include "mainwindow/LayerTable.h"
#include "project/Project.h"
#include "project/XmlValues.h"
#include "shapes/ShapeContext.h"
#include "undo/UndoManager.h"
#include "undo/bitmap/UndoReplaceBitmap.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QStatusBar>

MainWindow* MainWindowObject = nullptr;

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_preferences(std::make_unique<Preferences>())
    , m_layers(std::make_unique<LayerTable>())
    , m_registry(std::make_unique<CutRegistry>())
    , m_arrangementCache(std::make_unique<PlanarArrangementCache>())
{
    MainWindowWidget = this;
    MainWindowObject = this;
    MainWindowReceiver = this;

    theApp.preferences = m_preferences.get();
    theApp.cutRegistry = m_registry.get();
    ThePlanarArrangementCache = m_arrangementCache.get();
    m_preferences->SetUnits(1);
    m_preferences->SetDefaultUnits(1);
    // Device profiles name their transport; without the registry every stored
    // device would be dropped on reading.
    InstallDeviceProfileServices();
    InstallProtocolHooks();
    // Texts weld their glyphs and follow paths through the geometry library.
    InstallTextShapeGeometry();
    InstallBitmapReplaceStep();
    // The shape model reports what the user must know (a missing image file).
    ShapeContext::criticalMessage = [](const QString& title, const QString& text) { ShowCritical(title, text); };
    LoadPreferences();
    // Not stored in the preferences: the environment file decides them.
    const EnvSettings env = EnvSettings::Load();
    m_preferences->envHighDpiScaling = env.HighDpiScalingEnabled();
    m_preferences->envScaleRoundToNearest = env.HasScaleRoundingPolicy();

    setStyleSheet(SwitchStyleSheet);
    setWindowTitle(MakeWindowTitle());
    setCentralWidget(new QWidget(this));
    resize(1280, 800);
    AdoptProject(std::make_unique<Project>());
    SetupMachineControl();
}

void MainWindow::SetupMachineControl()
{
    // A child of the window: it goes with it and clears its pointer then.
    TheMachineControl = new Core_MachineControl(this);
    UseMessageBoxes(*TheMachineControl, this);
    m_controlDock = new CNCControlDock(this);
    addDockWidget(Qt::RightDockWidgetArea, m_controlDock);
    CNCControlWidget* panel = m_controlDock->controlWidget();
    panel->connectSignals();
    panel->UpdateUnitLabels();
    panel->ToolSettingsChanged(panel);
    panel->UpdateForDevice(theApp.currentDevice);
}

MainWindow::~MainWindow()
{
    ClearGlobalPointers();
    // The history and the operations point at the project's shapes.
    if (theApp.undoManager) theApp.undoManager->Clear();
    m_operations.reset();
    m_project.reset();
    if (theApp.cutRegistry == m_registry.get()) theApp.cutRegistry = nullptr;
    if (ThePlanarArrangementCache == m_arrangementCache.get()) ThePlanarArrangementCache = nullptr;
    m_registry.reset();
    m_layers.reset();
    if (theApp.preferences == m_preferences.get())
        theApp.preferences = nullptr;
}

void MainWindow::ClearGlobalPointers()
{
    MainWindowWidget = nullptr;
    MainWindowObject = nullptr;
    MainWindowReceiver = nullptr;
    ShapeContext::criticalMessage = nullptr;
}

QString MainWindow::MakeWindowTitle()
{
    QString title = ProgramTitle.isEmpty() ? QStringLiteral("Quenmark") : ProgramTitle;
    if (!UsingCoreProfile && !CurrentProfileName.isEmpty())
        title += QStringLiteral(" - ") + CurrentProfileName;
    return title;
}

namespace {

// Three dot-separated numbers each; false when either is not of that form.
bool IsNewerVersion(const QString& fileVersion, const QString& programVersion)
{
    if (fileVersion.split(u'.').size() != 3 || programVersion.split(u'.').size() != 3) return false;
    return !Project::VersionAtLeast(programVersion, fileVersion);
}

} // namespace

void MainWindow::AdoptProject(std::unique_ptr<Project> project)
{
    if (theApp.undoManager) theApp.undoManager->Clear();
    m_operations.reset();
    // The old project goes first: it releases its shapes' layer and
    // operation counts before the new one counts its own.
    m_project.reset();
    m_project = std::move(project);
    m_project->MakeCurrent();
    ConnectProjectToProtocol(*m_project);
    m_operations = std::make_unique<ProjectOperationsBinding>(*m_project);
}

bool MainWindow::LoadProject(const QString& path, bool asProject, bool showNotes)
{
    Q_UNUSED(showNotes);
    if (!asProject && !path.toLower().endsWith(QLatin1String("qnpj"))) {
        // Design files come in through the importers of the format registry.
        qWarning() << "No importer for" << path;
        return false;
    }
    // The header gives no version unless the first element is a project
    // document. Anything else is refused before the reader starts, which
    // would replace the operations.
    QFile file(path);
    QString appVersion, deviceName;
    if (file.open(QIODevice::ReadOnly)) Project::ReadHeader(&file, appVersion, deviceName);
    if (appVersion.isEmpty()) {
        ShowCritical(tr("Open Project"), tr("Unable to read the project file %1").arg(path), false, false, this);
        return false;
    }

    auto project = std::make_unique<Project>();
    ProjectLoadWarnings.clear();
    GlobalVariableText.Reset();
    const QString programVersion = AppVersionNumber();
    if (IsNewerVersion(appVersion, programVersion)) {
        const QString text = tr("This file was saved with a newer version of %1 (%2).\nIt may not load correctly and "
                                "resaving it could cause data loss.\nContinue?")
                                 .arg(ProgramTitle.isEmpty() ? QStringLiteral("Quenmark") : ProgramTitle, appVersion);
        if (!ShowQuestion(tr("Project created with newer version"), text, true, false, this)) return false;
    }

    // The reader looks for the merge file beside the project, so the name
    // must be known before it runs.
    project->fileName = path;
    QElapsedTimer timer;
    timer.start();
    file.seek(0);
    // Pass the project in before reading: the reader fills the application's
    // operation list, which must belong to the project being read.
    AdoptProject(std::move(project));
    const bool loaded = m_project->Load(&file);
    qInfo() << "Project loaded in" << timer.elapsed() << "ms:" << path;
    if (ProjectLoadWarnings.isEmpty()) {
        if (loaded) statusBar()->showMessage(tr("Project loaded in %1 milliseconds").arg(timer.elapsed()));
    } else {
        ShowWarning(tr("Project file warnings:"), ProjectLoadWarnings.join(u'\n'), false, false, this);
        ProjectLoadWarnings.clear();
    }
    if (loaded) m_project->AdaptMirrorToPreferences();
    return loaded;
}

void MainWindow::ShowHighlitMessage(const QString& text, bool highlight)
{
    // Until the design view has its message overlay, the status bar says it.
    Q_UNUSED(highlight);
    statusBar()->showMessage(text, 5000);
}

bool MainWindow::event(QEvent* event)
{
    const unsigned type = unsigned(event->type());
    // The shape maker's last arrangement is stale once the project changed.
    if (type == LE_PROJECT_MODIFIED || type == LE_PROJECT_MODIFIED_NOREDRAW)
        m_arrangementCache->handleEvent(type);
    return QMainWindow::event(event);
}
