// The life cycle of the open project: new, open, save, save as template and
// close, the project setup dialogs, dropped files, the preferences file, the
// recent-files menus, the auto-save and the page commands.

#include "mainwindow/document/DocumentSession.h"

#include "app/BuildInfo.h"
#include "app/DebugLog.h"
#include "app/LockFiles.h"
#include "app/OpenFileClaim.h"
#include "app/Preferences.h"
#include "app/PreferencesStorage.h"
#include "app/SafeFileWriter.h"
#include "app/SettingsPaths.h"
#include "app/SingleInstance.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/FileDialogs.h"
#include "cnc/CutSetting.h"
#include "cnc/ProjectOperationsBinding.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/StartupTables.h"
#include "formats/registry/TranslatorRegistry.h"
#include "mainwindow/AutoSaveFiles.h"
#include "mainwindow/QuitOnTerminate.h"
#include "mainwindow/RecentFileMenus.h"
#include "mainwindow/document/PdfPagePrompt.h"
#include "mainwindow/document/PreferencesBackupLoad.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/XmlValues.h"
#include "project/undo/UndoAddPage.h"
#include "project/undo/UndoChangePage.h"
#include "project/undo/UndoDuplicatePage.h"
#include "project/undo/UndoMovePage.h"
#include "project/undo/UndoRemovePage.h"
#include "project/undo/UndoRenamePage.h"
#include "shapes/Layer.h"
#include "shapes/Shape.h"
#include "ui/device/widgets/ProjectSetup.h"
#include "ui/device/widgets/ProjectSetupHost.h"
#include "ui/device/widgets/StackedProjectSetup.h"
#include "undo/UndoManager.h"
#include "undo/UndoNode.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QMenu>
#include <QMetaObject>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QStandardPaths>
#include <QTimerEvent>
#include <QUrl>

#include <algorithm>
#include <new>
#include <utility>

namespace {

// The text after the last dot, lower-cased.
QString extensionOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// Three dot-separated numbers each; false when either is not of that form.
bool IsNewerVersion(const QString& fileVersion, const QString& programVersion)
{
    if (fileVersion.split(u'.').size() != 3 || programVersion.split(u'.').size() != 3) return false;
    return !Project::VersionAtLeast(programVersion, fileVersion);
}

} // namespace

DocumentSession::DocumentSession(DocumentSessionHost& host, QObject* parent)
    : QObject(parent)
    , host(host)
{
    setObjectName(QStringLiteral("documentSession"));
    // What the last run left is offered by the start-up checks, which come
    // after the file of the command line was opened: until then it is kept.
    // A second instance never offers it, and so waits for nothing.
    const QStringList folders = autoSave.RecordFolders();
    autoSave.AwaitOffer(IsFirstInstance()
        && std::any_of(folders.begin(), folders.end(),
            [](const QString& folder) { return QFile::exists(AutoSaveFiles::RestoreFilePath(folder)); }));
}

DocumentSession::~DocumentSession() = default;

ProjectAutoSave DocumentSession::MakeAutoSave()
{
    ProjectAutoSave made(
        [] { return GetSettingsDir(); }, [] { return GetDocumentsDir(); }, QApplication::applicationPid());
    // Past the documents folder, the program's own folders, which a sandbox
    // that mounts the home read-only keeps writable, then the runtime
    // folder, which a read-only home leaves too (kept until the log-out).
    made.SetFallbacks(
        [] {
            QString state = qEnvironmentVariable("XDG_STATE_HOME");
            if (state.isEmpty()) state = QDir::homePath() + QStringLiteral("/.local/state");
            QStringList folders { state + u'/' + ProductName + QStringLiteral("/AutoSave"),
                GetSettingsDir() + QStringLiteral("/AutoSave") };
            if (const QString runtime = RuntimeFolder(); !runtime.isEmpty()) folders << runtime;
            return folders;
        },
        [] { return RuntimeFolder(); });
    return made;
}

QString DocumentSession::RuntimeFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QString() : runtime + u'/' + ProductName;
}

DocumentSession::ReadResult DocumentSession::ReadProject(Project& project, QIODevice& file)
{
    ReadResult result;
    ProjectLoadWarnings.clear();
    try {
        result.loaded = project.Load(&file);
        if (!result.loaded) result.error = project.LoadError();
    } catch (const std::bad_alloc&) {
        // What the reader built goes with the project the caller replaces.
        result.loaded = false;
        result.error = tr("There is not enough memory to read it.");
    }
    result.warnings = std::exchange(ProjectLoadWarnings, {});
    return result;
}

void DocumentSession::NewProject(bool showSetup)
{
    Preferences* preferences = host.sessionPreferences();
    ForgetFile();
    host.clearOperations();
    host.adoptProject(std::make_unique<Project>());
    Project* project = host.sessionProject();
    project->fileName.clear();
    project->modified = false;
    project->mirrorGiven = true;
    project->mirrorX = preferences->mirrorX;
    project->mirrorY = preferences->mirrorY;
    host.resetProjectState();
    for (Layer* layer : std::as_const(theApp.layers)) {
        if (!layer) continue;
        layer->hide = 0;
        layer->fade = 0;
        layer->name.clear();
    }
    host.showReplacedProject(false);
    if (showSetup) NewProjectSetup();
}

void DocumentSession::New()
{
    if (!CloseProject()) return;
    NewProject(false);
    NewProjectSetup();
}

bool DocumentSession::Open()
{
    QString patterns;
    for (const char* extension : { "qnpj", "kxpj2", "qnt" })
        patterns += QStringLiteral("*.") + QLatin1String(extension) + u' ';
    QStringList filters { tr("%1 Files (%2)").arg(ProductName, patterns) };
    const QString vector = VectorImportPatterns();
    if (!vector.isEmpty()) filters << tr("Vector Files (%1)").arg(vector);
    const QString images = ImageImportPatterns();
    if (!images.isEmpty()) filters << tr("Image Files (%1)").arg(images);
    int filterIndex = 0;
    const QStringList chosen = RunExternalFileDialog(host.documentDialogParent(), tr("Open Project"), filters,
        &filterIndex, host.sessionPreferences()->LastProjectPath, OpenFile);
    if (chosen.isEmpty() || chosen.first().isEmpty()) return false;
    if (RefuseOpenElsewhere(chosen.first()) || !CloseProject()) return false;
    LoadProject(chosen.first(), true, true);
    return true;
}

bool DocumentSession::IsOpenProject(const QString& path) const
{
    const Project* project = host.sessionProject();
    return project && !AutoSaveFiles::IsUntitled(project->fileName)
        && OpenFileClaim::SameFile(project->fileName, path);
}

bool DocumentSession::ClaimedHere(const QString& path) const
{
    return fileClaim && fileClaim->isLocked() && fileClaim->fileName() == OpenFileClaim::LockPath(path);
}

namespace {

QString OpenElsewhereText(const QString& path)
{
    qInfo().noquote() << "Project open in another window:" << path;
    return QCoreApplication::translate("DocumentSession",
        "'%1' is open in another %2 window. A project is open in one window at a time: switch to that "
        "window to work on it.")
        .arg(path, ProductName);
}

} // namespace

bool DocumentSession::RefuseOpenElsewhere(const QString& path)
{
    if (extensionOf(path) != u"qnpj" || ClaimedHere(path)) return false;
    bool elsewhere = false;
    // A look only: the lock is had again once the file is opened.
    OpenFileClaim::Take(path, &elsewhere);
    if (elsewhere) host.showDocumentError(tr("Project open in another window"), OpenElsewhereText(path));
    return elsewhere;
}

void DocumentSession::KnowFile(const QString& path, const SafeFileWriter::Version& version)
{
    knownPath = path;
    knownVersion = version;
    if (ClaimedHere(path)) return;
    // None where another window has the file: a save there is refused.
    bool elsewhere = false;
    fileClaim = OpenFileClaim::Take(path, &elsewhere);
}

void DocumentSession::ForgetFile()
{
    knownPath.clear();
    knownVersion = {};
    if (!keepingClaim) fileClaim.reset();
}

bool DocumentSession::LoadProject(const QString& path, bool remember, bool showNotes)
{
    // A file that cannot be read leaves the open project as it is.
    {
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly)) {
            host.showDocumentError(tr("Project not found"), tr("The file '%1' could not be found").arg(path));
            return false;
        }
    }
    // One file, one window: the lock is had before the open project goes,
    // and a window that opens its own file again keeps it meanwhile.
    const bool reopening = ClaimedHere(path);
    std::unique_ptr<LockFiles::Lock> claim;
    if (extensionOf(path) == u"qnpj" && !reopening) {
        bool elsewhere = false;
        claim = OpenFileClaim::Take(path, &elsewhere);
        if (elsewhere) {
            host.showDocumentError(tr("Project open in another window"), OpenElsewhereText(path));
            return false;
        }
    }
    {
        const QScopedValueRollback<bool> keep(keepingClaim, reopening);
        if (!CloseProject()) return false;
    }
    if (claim) fileClaim = std::move(claim);
    return LoadProjectFile(path, remember, showNotes);
}

bool DocumentSession::LoadProjectFile(const QString& path, bool remember, bool showNotes)
{
    Preferences* preferences = host.sessionPreferences();
    // What a save cut short left beside the project is no version of it.
    const QString extension = extensionOf(path);
    const bool isTemplate = extension == u"qnt";
    const bool isProject = extension == u"qnpj";
    if (isProject || isTemplate) SafeFileWriter::removeUnfinished(path);
    // And beside it, what a first auto-save cut short left: it has no record.
    if (isProject)
        ProjectAutoSave::RemoveUnfinished(
            GetSettingsDir(), QFileInfo(path).absolutePath(), path, autoSave.AwayFolders());

    QFile file(path);
    // The error comes first: the setup of the new project that replaces the
    // file would otherwise stand before it, unexplained.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        NewProject(false);
        host.showDocumentError(tr("Project not found"), tr("The file '%1' could not be found").arg(path));
        NewProjectSetup();
        return false;
    }
    host.resetProjectState();
    bool loaded = false;

    if (!isProject && !isTemplate) {
        host.clearOperations();
        host.adoptProject(std::make_unique<Project>());
        Project* project = host.sessionProject();
        const Point2 centre(project->GetBaseSetup().width * 0.5f, project->GetBaseSetup().height * 0.5f);
        if (importer.ImportFile(path, centre, false, false, ALIGN_HCENTER, ALIGN_VCENTER)) {
            loaded = true;
            importer.AskResizeStockToArt();
        }
        if (remember && host.sessionProject()) {
            const QFileInfo info(path);
            host.sessionProject()->fileName
                = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".qnpj");
            host.sessionProject()->modified = true;
            preferences->LastImportPath = info.path();
            // A project of that name written later is no version this window
            // may replace unasked.
            KnowFile(
                host.sessionProject()->fileName, SafeFileWriter::versionOf(host.sessionProject()->fileName));
        }
    } else {
        QString appVersion, deviceName;
        Project::ReadHeader(&file, appVersion, deviceName);
        bool declined = false;
        if (IsNewerVersion(appVersion, AppVersionNumber())) {
            const QString text
                = tr("This file was saved with a newer version of %1 (%2).\nIt may not load correctly "
                     "and resaving it could cause data loss.\nContinue?")
                      .arg(ProductName, appVersion);
            declined = !host.showDocumentWarning(tr("Project created with newer version"), text, true);
        }
        file.seek(0);
        host.selectProjectDevice(deviceName);
        if (declined) {
            NewProject(true);
        } else {
            auto made = std::make_unique<Project>();
            // The reader looks for the merge file beside the project.
            if (!isTemplate) made->fileName = path;
            // The reader fills the application's operation list, which must
            // belong to the project being read.
            host.clearOperations();
            host.adoptProject(std::move(made));
            Project* project = host.sessionProject();
            QElapsedTimer timer;
            timer.start();
            const ReadResult read = ReadProject(*project, file);
            loaded = read.loaded;
            if (!loaded) {
                NewProject(false);
                ShowUnreadableProject(path, read.error);
                NewProjectSetup();
            } else {
                qInfo() << "Import:" << timer.elapsed() << "msecs";
                project->modified = false;
                // What a save may replace: the file as it was read.
                if (isTemplate) {
                    project->fileName.clear();
                    ForgetFile();
                } else {
                    KnowFile(path, SafeFileWriter::versionOfDescriptor(file.handle()));
                }
                if (remember && isProject) preferences->LastProjectPath = QFileInfo(path).path();
                if (read.warnings.isEmpty()) {
                    qInfo().noquote() << tr("Project loaded in %1 milliseconds").arg(timer.elapsed());
                } else {
                    QString text;
                    for (const QString& warning : read.warnings)
                        text += warning + u'\n';
                    host.showDocumentWarning(tr("Project file warnings:"), text.trimmed(), false);
                }
                project->AdaptMirrorToPreferences();
            }
        }
    }
    file.close();

    // Only a file that was read goes to the recent lists.
    if (loaded) {
        if (isTemplate)
            preferences->AddRecentTemplate(path);
        else if (remember)
            preferences->AddRecentFile(path);
    }
    UpdateRecentMenus();

    host.showReplacedProject(loaded);
    const Project* project = host.sessionProject();
    if (loaded && showNotes && project && project->showNotesOnLoad == 1) host.showProjectNotes();
    return loaded;
}

bool DocumentSession::SaveProject(bool saveAs, bool asTemplate)
{
    Project* project = host.sessionProject();
    if (!project) return false;
    Preferences* preferences = host.sessionPreferences();
    host.commitEditing();

    const QString extension = asTemplate ? QStringLiteral("qnt") : QStringLiteral("qnpj");
    QString target;
    if (!saveAs && !asTemplate && !AutoSaveFiles::IsUntitled(project->fileName)) {
        target = project->fileName;
    } else {
        QString folder, name;
        if (!AutoSaveFiles::IsUntitled(project->fileName)) {
            const QFileInfo info(project->fileName);
            folder = info.path();
            name = info.completeBaseName();
        } else if (!preferences->LastProjectPath.isEmpty()) {
            folder = preferences->LastProjectPath;
        } else {
            folder = GetDocumentsDir();
        }
        const QString filter = asTemplate ? tr("%1 Project Template (*.%2)").arg(ProductName, extension)
                                          : tr("%1 Project (*.%2)").arg(ProductName, extension);
        const QStringList chosen = RunExternalFileDialogSimple(host.documentDialogParent(),
            asTemplate ? tr("Save Template") : tr("Save Project"), filter, folder, SaveFile, name, extension);
        if (chosen.isEmpty() || chosen.first().isEmpty()) return false;
        target = chosen.first();
    }

    // One file, one window: a project another window has open is saved there.
    std::unique_ptr<LockFiles::Lock> claim;
    if (!asTemplate && !ClaimedHere(target)) {
        bool elsewhere = false;
        claim = OpenFileClaim::Take(target, &elsewhere);
        if (elsewhere) {
            host.showDocumentError(tr("Save failed"),
                OpenElsewhereText(target) + QStringLiteral("\n\n")
                    + tr("Save this project under another name."));
            return false;
        }
    }

    StopAutoSaveTimer();
    const QString deviceName = theApp.currentDevice ? theApp.currentDevice->DisplayName : QString();
    QString error;
    // What was there when this window read or last wrote the file is what it
    // replaces; any other file chosen now, as it is now.
    SafeFileWriter::Version expected = !asTemplate && OpenFileClaim::SameFile(knownPath, target)
        ? knownVersion
        : SafeFileWriter::versionOf(target);
    SafeFileWriter::Version written;
    SafeFileWriter::Outcome result;
    for (;;) {
        SafeFileWriter::Version found;
        // The previous version stays beside the file as its ".old".
        result = SafeFileWriter::replaceVersion(
            target, expected,
            [&](QIODevice& device) {
                project->UpdateProjectThumbnail();
                // A template carries every layer, used or not.
                project->writeAllLayers = asTemplate;
                const bool saved = project->Save(&device, preferences->ProjectSaveVersion, deviceName);
                project->writeAllLayers = false;
                return saved;
            },
            &error, &found, &written);
        if (result != SafeFileWriter::Outcome::Changed) break;
        // Another window or program wrote it meanwhile: its work is not
        // replaced unasked.
        qInfo().noquote() << error;
        const int answer = host.askDocumentChoice(tr("Project changed on disk"),
            tr("'%1' was written by another window or program since this window opened or last saved "
               "it.\n\nSave this project under another name, or replace that version with it?")
                .arg(target),
            tr("Save &As..."), tr("&Replace"), tr("&Cancel"));
        if (host.terminationRequested() || answer == 2) {
            StartAutoSaveTimer();
            return false;
        }
        if (answer == 0) {
            StartAutoSaveTimer();
            return SaveProject(true, asTemplate);
        }
        expected = found;
    }
    if (result != SafeFileWriter::Outcome::Written) {
        qWarning().noquote() << "Save of" << target << "failed:" << error;
        QString text = result == SafeFileWriter::Outcome::CannotCreate
            ? tr("%1 was unable to create '%2'").arg(ProductName, target)
            : tr("%1 encountered an error when saving '%2'").arg(ProductName, target);
        if (!error.isEmpty()) text += QStringLiteral("\n\n") + error;
        host.showDocumentError(tr("Save failed"), text);
        StartAutoSaveTimer();
        return false;
    }

    if (asTemplate) {
        preferences->AddRecentTemplate(target);
    } else {
        // Taken only now: after a failed write the next save and the recent
        // list would name a file that is not there.
        project->fileName = target;
        if (claim) fileClaim = std::move(claim);
        KnowFile(target, written);
        preferences->LastProjectPath = QFileInfo(target).path();
        preferences->ProjectSaveVersion = target.endsWith(QLatin1String("kxpj"), Qt::CaseInsensitive) ? 0 : 1;
        const QString message = tr("Project file saved as %1.").arg(QFileInfo(target).completeBaseName());
        host.showDocumentStatus(message);
        qInfo().noquote() << message;
        preferences->AddRecentFile(target);
        project->modified = false;
        sendLaserEvent(LE_PROJECT_REPLACED);
    }
    UpdateRecentMenus();
    autoSave.RemoveFiles(asTemplate ? QString() : target);
    // The work is in its file: what the status bar said of lost auto-saves
    // is over.
    if (!asTemplate && std::exchange(backupLost, false)) host.clearHighlitStatus();
    autoSave.MarkSaved();
    return true;
}

bool DocumentSession::CloseProject()
{
    host.cancelTool();
    Project* project = host.sessionProject();
    if (project && project->modified && host.terminationRequested()) {
        // The same backup and restore file the auto-save writes: the next
        // start finds them, so they stay after the close.
        autoSave.ChooseBackup(project->fileName);
        QString error;
        if (!autoSave.Write(*project, host.sessionPreferences()->ProjectSaveVersion, &error)) {
            // Nobody sees the window any more: the log and the exit status
            // say that the changes are lost.
            qCritical().noquote() << "Backup at termination failed, the changes are lost:" << error;
            ReportWorkLostAtTermination();
        } else {
            qInfo() << "Backup at termination:" << autoSave.BackupPath();
        }
        autoSave.LeaveForNextStart();
        host.dropProject();
        ForgetFile();
        return true;
    }
    const QString closing = project ? project->fileName : QString();
    if (project && project->modified && project->CountPageShapes() > 0) {
        const int answer = host.askDocumentChoice(tr("Save Project?"),
            tr("Your project has been modified\n\nWould you like to save before closing?"), tr("&Save"),
            tr("&Discard"), tr("&Cancel"));
        // A termination that came while the question was open ended it as
        // cancelled: the program ends all the same, and the work goes to the
        // backup as it does without the question.
        if (host.terminationRequested()) return CloseProject();
        if (answer == 2) return false;
        // A save the end of the program cut short: the work goes to the
        // backup all the same.
        if (answer == 0 && !SaveProject(false, false)) return host.terminationRequested() && CloseProject();
    }
    host.dropProject();
    ForgetFile();
    autoSave.RemoveFiles(closing);
    if (const int live = Shape::LiveShapeCount())
        qWarning() << "Shape count after close (should be zero):" << live;
    return true;
}

void DocumentSession::OpenDroppedUrls(const QMimeData* data, const Point2& at)
{
    if (!data) return;
    // The files of one board come in together, layered.
    if (importer.ImportDroppedPcbFiles(data, at)) return;
    for (const QUrl& url : data->urls()) {
        const QString path = url.toLocalFile();
        if (path.isEmpty()) continue;
        const QString extension = extensionOf(path.toLower());
        if (extension == u"qnpj") {
            LoadProject(path, true, true);
            return;
        }
        if (extension == u"qndev") {
            // A profile carries the G-code the machine runs, and the drop or
            // paste may come from any program: the user decides.
            if (!host.askDocumentQuestion(tr("Load Device Profile?"),
                    tr("Load the device profile '%1'?\n\nA device profile holds the commands sent to "
                       "your machine. Load it only when you trust where it came from.")
                        .arg(QFileInfo(path).fileName())))
                return;
            if (UserDeviceDef* device = host.sessionPreferences()->LoadDeviceProfile(path)) {
                pendingDevice = device;
                sendLaserEvent(LE_UNITS_CHANGED);
                sendLaserEvent(LE_DEVICES_CHANGED);
            }
            return;
        }
        if (extension == u"qnzip" || extension == u"qnvendor") {
            if (importBundle) importBundle(path);
            return;
        }
        if (IsImportableFile(extension))
            importer.ImportFile(path, at, true, false, ALIGN_HCENTER, ALIGN_VCENTER);
    }
}

// ---- The prompts of the import and the preferences file.

void DocumentSession::InstallPdfPagePrompt()
{
    ::InstallPdfPagePrompt(host.documentDialogParent());
}

PreferencesImport DocumentSession::MakePreferencesImport()
{
    PreferencesImport::Steps steps;
    steps.importBundle = [this](const QString& path) {
        if (importBundle) importBundle(path);
    };
    steps.storeCurrent = [this] { host.storePreferences(); };
    steps.replaceWith = [](const QString& path) { RestorePrefsFromFile(path); };
    steps.applyNew = [this] { host.applyNewPreferences(); };
    steps.choose = [this](bool askBeforeOverwrite, bool projectEmpty) {
        return host.choosePreferencesFile(askBeforeOverwrite, projectEmpty);
    };
    steps.projectEmpty = [this] {
        const Project* project = host.sessionProject();
        return !project || project->IsEmpty();
    };
    return PreferencesImport(std::move(steps));
}

void DocumentSession::ImportPreferencesFile(const QString& path)
{
    preferencesImport.ImportFile(path);
}

void DocumentSession::ImportPreferences(bool askBeforeOverwrite)
{
    preferencesImport.Import(askBeforeOverwrite);
}

void DocumentSession::LoadPreferencesBackup()
{
    PreferencesBackupLoad load;
    load.projectEmpty = [this] {
        const Project* project = host.sessionProject();
        return !project || project->IsEmpty();
    };
    load.warn
        = [this](const QString& title, const QString& text) { host.showDocumentWarning(title, text, false); };
    load.choose = [this] { return host.choosePreferencesBackup(); };
    load.import = [this](const QString& path) { ImportPreferencesFile(path); };
    load.Run();
}

// ---- The project setup dialogs.

namespace {

// The session as the dialogs see it, installed while one runs.
class SessionSetupHost : public ProjectSetupHost
{
public:
    explicit SessionSetupHost(DocumentSession& session)
        : session(session)
        , previous(ProjectSetupHost::instance())
    {
        install(this);
    }
    ~SessionSetupHost() override { install(previous); }
    SessionSetupHost(const SessionSetupHost&) = delete;
    SessionSetupHost& operator=(const SessionSetupHost&) = delete;

    bool CloseProject() override { return session.CloseProject(); }
    void NewProject() override { session.NewProject(false); }
    bool OpenProjectFile() override { return session.Open(); }
    bool LoadProject(const QString& path) override { return session.LoadProject(path, true, true); }

private:
    DocumentSession& session;
    ProjectSetupHost* previous;
};

} // namespace

std::function<int(QDialog& dialog)> DocumentSession::runProjectSetupDialog
    = [](QDialog& dialog) { return dialog.exec(); };

void DocumentSession::NewProjectSetup()
{
    host.leaveControlLayout();
    const SessionSetupHost setupHost(*this);
    Preferences* preferences = host.sessionPreferences();
    QWidget* parent = host.documentDialogParent();
    if (DebugLogEnabled) qDebug() << "New project setup shown";
    int result = 0;
    for (;;) {
        if (preferences->SimpleProjectSetting) {
            StackedProjectSetup dialog(parent, false);
            result = runProjectSetupDialog(dialog);
        } else {
            ProjectSetup dialog(parent, false);
            result = runProjectSetupDialog(dialog);
        }
        if (result != 2) break;
        preferences->SimpleProjectSetting = !preferences->SimpleProjectSetting;
    }
    if (result == 1) {
        host.runUpdateCheck();
        return;
    }
    const WorkArea::Size stock = theApp.workArea.stockSize;
    // Cancelled before any project was set up: there is nothing to work on.
    // Queued, so that it also ends a program whose event loop has not begun.
    if (!(stock.width > 0 && stock.height > 0))
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(-1); }, Qt::QueuedConnection);
}

void DocumentSession::OpenProjectEditDialog(bool pageMode)
{
    const SessionSetupHost setupHost(*this);
    Preferences* preferences = host.sessionPreferences();
    QWidget* parent = host.documentDialogParent();
    for (;;) {
        int result = 0;
        if (pageMode || !preferences->SimpleProjectSetting) {
            ProjectSetup dialog(parent, true);
            if (pageMode) dialog.ShowPageSetup();
            result = runProjectSetupDialog(dialog);
        } else {
            StackedProjectSetup dialog(parent, true);
            result = runProjectSetupDialog(dialog);
        }
        if (result != 2) break;
        preferences->SimpleProjectSetting = !preferences->SimpleProjectSetting;
    }
    // The operations' depths follow the stock thickness.
    const ProjectOperationsBinding* binding = ProjectOperationsBinding::Current();
    if (!binding || !theApp.cutRegistry) return;
    for (CutSetting* op : theApp.cutRegistry->Cuts())
        op->ApplyStockThickness(binding->cncSetup.MaxDepth);
}

// ---- The recent-files menus.

void DocumentSession::CreateRecentMenus(QMenu* fileMenu, QAction* before)
{
    recentMenus = new RecentFileMenus(fileMenu, before, [this](const QString& path) { OpenRecent(path); });
}

void DocumentSession::UpdateRecentMenus()
{
    if (recentMenus) recentMenus->Update(host.sessionPreferences());
}

void DocumentSession::RetranslateRecentMenus()
{
    if (recentMenus) recentMenus->Retranslate();
}

QMenu* DocumentSession::RecentProjectsMenu() const
{
    return recentMenus ? recentMenus->Projects() : nullptr;
}

QMenu* DocumentSession::RecentTemplatesMenu() const
{
    return recentMenus ? recentMenus->Templates() : nullptr;
}

void DocumentSession::OpenRecent(const QString& path)
{
    if (path.isEmpty()) return;
    // The entry may name a file that went since the menu was filled: the
    // open project stays, and the entry goes only when the user agrees.
    if (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable()) {
        if (host.askDocumentQuestion(tr("Project not found"),
                tr("The file '%1' could not be found.\n\nRemove it from the recent files?").arg(path))) {
            Preferences* preferences = host.sessionPreferences();
            preferences->RecentFiles.removeAll(path);
            preferences->RecentTemplates.removeAll(path);
            UpdateRecentMenus();
        }
        return;
    }
    LoadProject(path, true, true);
}

// ---- The auto-save.

void DocumentSession::StartAutoSaveTimer()
{
    const Preferences* preferences = host.sessionPreferences();
    if (autoSaveTimerId || !preferences || preferences->AutoSaveSeconds <= 0) return;
    autoSaveTimerId = startTimer(10000, Qt::CoarseTimer);
    autoSave.MarkSaved();
}

void DocumentSession::StopAutoSaveTimer()
{
    if (!autoSaveTimerId) return;
    killTimer(autoSaveTimerId);
    autoSaveTimerId = 0;
}

void DocumentSession::timerEvent(QTimerEvent* event)
{
    if (!autoSaveTimerId || event->timerId() != autoSaveTimerId) {
        QObject::timerEvent(event);
        return;
    }
    if (!host.longOperationRunning()) AutoSaveTick();
}

void DocumentSession::AutoSaveTick()
{
    const Preferences* preferences = host.sessionPreferences();
    const Project* project = host.sessionProject();
    if (!preferences || !project || !project->modified) return;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // A due save waits for the dialog, which may be editing the project.
    if (QApplication::activeModalWidget()) {
        autoSave.Postpone(10);
        return;
    }
    if (preferences->AutoSaveSeconds != 0 && now - autoSave.LastSave() >= preferences->AutoSaveSeconds)
        DoAutoSave();
}

void DocumentSession::DoAutoSave()
{
    Project* project = host.sessionProject();
    if (!project) return;
    if (!project->modified) {
        autoSave.MarkSaved();
        return;
    }
    if (autoSave.OfferPending()) {
        qInfo() << "DoAutoSave: put off until the backup of the last run was offered";
        autoSave.MarkSaved();
        return;
    }
    StopAutoSaveTimer();
    host.showHighlitStatus(tr("Auto-save in progress..."));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // The events that painted the message may have closed or replaced the
    // project (a file handed over by the command port, the end of the
    // program, the offer of the last run's backup): it is asked again.
    project = host.sessionProject();
    if (project && project->modified && !autoSave.OfferPending()) {
        autoSave.ChooseBackup(project->fileName);
        qInfo() << "DoAutoSave:" << autoSave.BackupPath();
        QString error;
        const bool kept = autoSave.Write(*project, host.sessionPreferences()->ProjectSaveVersion, &error);
        if (!kept && !backupLost) qWarning().noquote() << "Auto-save failed:" << error;
        keptAgain = kept && backupLost;
        backupLost = !kept;
    }

    host.clearHighlitStatus();
    // While no folder takes the backup the status bar says so, from the
    // first failed auto-save until one is kept again, which it says once;
    // as it says once where a backup went when its place would not take it.
    const QString away = autoSave.TakeAwayNotice();
    if (backupLost) {
        host.showHighlitStatus(tr("Your changes are not being kept: no folder can take the auto-save "
                                  "backup. Save the project where it can be written."));
    } else if (keptAgain) {
        host.showHighlitStatus(
            tr("Your changes are kept again: the auto-save backup is at %1").arg(autoSave.BackupPath()));
        keptAgain = false;
    } else if (!away.isEmpty()) {
        host.showHighlitStatus(
            tr("The project's folder cannot be written: its auto-save backup is kept at %1").arg(away));
    }
    StartAutoSaveTimer();
}

bool DocumentSession::OfferRestoreFromBackup()
{
    // A second instance would offer the first one's backup.
    if (!IsFirstInstance()) return false;
    // Each record with the folder of its restore file (the settings folder,
    // or the runtime folder where that could not be written).
    struct Found
    {
        AutoSaveFiles::RestoreRecord record;
        QString folder;
        QString project;
        qint64 writtenMs = 0;
    };
    QList<Found> found;
    QStringList folders;
    for (const QString& folder : autoSave.RecordFolders()) {
        const QString restorePath = AutoSaveFiles::RestoreFilePath(folder);
        QFile file(restorePath);
        if (!file.open(QIODevice::ReadOnly)) continue;
        file.close();
        folders << folder;
        for (const AutoSaveFiles::RestoreRecord& record : AutoSaveFiles::ReadRestoreRecords(restorePath)) {
            const QFileInfo backup(record.backupPath);
            found.append({ record, folder, AutoSaveFiles::ProjectKey(record.projectPath),
                backup.exists() ? backup.lastModified().toMSecsSinceEpoch() : 0 });
        }
    }
    if (folders.isEmpty()) {
        autoSave.AwaitOffer(false);
        return false;
    }
    // Two backups of one project (two copies that ran it) are offered
    // together, the newest first, each saying which it is.
    QMap<QString, qsizetype> firstOf;
    QMap<QString, int> offers;
    for (qsizetype i = 0; i < found.size(); ++i) {
        const Found& f = found.at(i);
        if (f.project.isEmpty()) continue;
        if (!firstOf.contains(f.project)) firstOf.insert(f.project, i);
        // Only what no running copy holds is offered.
        if (f.record.IsComplete() && !f.record.declined
            && ProjectAutoSave::ClaimRecord(f.folder, f.record.backupPath))
            ++offers[f.project];
    }
    QList<qsizetype> order;
    for (qsizetype i = 0; i < found.size(); ++i)
        order << i;
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const qsizetype groupA = found[a].project.isEmpty() ? a : firstOf.value(found[a].project);
        const qsizetype groupB = found[b].project.isEmpty() ? b : firstOf.value(found[b].project);
        if (groupA != groupB) return groupA < groupB;
        return found[a].writtenMs > found[b].writtenMs;
    });

    const QStringList away = autoSave.AwayFolders();
    bool loaded = false;
    // Read once: a record declined now, or one that names no backup to
    // offer, goes. A running copy's stays, and so does every record the
    // user did not answer: the program ended while it was asked, or the
    // close of the open project before a load was cancelled. A loaded one
    // stays until its project is written again (auto-save, save or close),
    // so that a crash meanwhile still finds it.
    QList<std::pair<QString, AutoSaveFiles::RestoreRecord>> done;
    QList<std::pair<QString, AutoSaveFiles::RestoreRecord>> declined;
    for (const qsizetype index : std::as_const(order)) {
        const AutoSaveFiles::RestoreRecord& record = found.at(index).record;
        const QString& folder = found.at(index).folder;
        if (host.windowClosing()) break;
        if (!record.IsComplete()) {
            done.append({ folder, record });
            continue;
        }
        std::unique_ptr<LockFiles::Lock> claim = ProjectAutoSave::ClaimRecord(folder, record.backupPath);
        if (!claim) continue;
        // Held now: a write of it that a kill cut short left no backup.
        SafeFileWriter::removeUnfinished(record.backupPath);
        if (!QFile::exists(record.backupPath)) {
            // A stick or a share not mounted yet: offered once it is back.
            if (AutoSaveFiles::BackupOutOfReach(record, away)) {
                qInfo().noquote() << "Restore file: the backup of" << record.projectPath << "at"
                                  << record.backupPath << "cannot be reached now; kept for a later start";
                continue;
            }
            qInfo().noquote() << "Restore file: the backup of" << record.projectPath << "at"
                              << record.backupPath << "is gone; its record goes";
            done.append({ folder, record });
            continue;
        }
        // The record names any file: only a backup of the auto-save's own
        // making is loaded as one and, once the project is saved, removed.
        if (!AutoSaveFiles::IsBackupName(record.projectPath, record.backupPath, away)) {
            qWarning() << "Restore file names no backup of its project, left as it is:" << record.backupPath;
            done.append({ folder, record });
            continue;
        }
        // Declined at an earlier start: the program's own while it is the
        // file declined, for the project's next auto-save to replace; one
        // written over since is someone else's.
        if (record.declined) {
            if (AutoSaveFiles::IsTheFileDeclined(record))
                autoSave.Declined(record.backupPath);
            else
                done.append({ folder, record });
            continue;
        }
        QString text = tr("It appears your last project wasn't closed properly, but we have a backup.\nWould "
                          "you like to load it?\nProject: %1")
                           .arg(record.projectPath);
        if (offers.value(found.at(index).project) > 1)
            text += tr("\nBackup: %1, written %2")
                        .arg(record.backupPath,
                            QLocale().toString(QDateTime::fromMSecsSinceEpoch(found.at(index).writtenMs),
                                QLocale::LongFormat));
        const bool yes = host.askDocumentQuestion(tr("Restore File Found"), text);
        // The end of the program ended the question: that is no answer, and
        // the backup and its record stay for the next start.
        if (host.windowClosing()) break;
        if (!yes) {
            // Declined, the backup stays on disk for the next auto-save of
            // its project to replace, in this run or a later one.
            autoSave.Declined(record.backupPath);
            declined.append({ folder, record });
            continue;
        }
        switch (LoadBackup(record, std::move(claim), folder)) {
        case BackupLoad::Loaded:
            loaded = true;
            break;
        case BackupLoad::Unreadable:
            done.append({ folder, record });
            break;
        case BackupLoad::NotAnswered:
            break;
        }
    }
    for (const QString& folder : std::as_const(folders)) {
        const auto in = [&](const QList<std::pair<QString, AutoSaveFiles::RestoreRecord>>& list,
                            const AutoSaveFiles::RestoreRecord& record) {
            return list.contains(std::pair<QString, AutoSaveFiles::RestoreRecord> { folder, record });
        };
        QList<AutoSaveFiles::RestoreRecord> gone;
        AutoSaveFiles::EditRestoreFile(
            AutoSaveFiles::RestoreFilePath(folder), [&](QList<AutoSaveFiles::RestoreRecord>& records) {
                for (AutoSaveFiles::RestoreRecord& record : records) {
                    if (in(declined, record) && !AutoSaveFiles::MarkDeclined(record)) gone << record;
                }
                records.removeIf([&](const AutoSaveFiles::RestoreRecord& record) {
                    return in(done, record) || gone.contains(record);
                });
            });
    }
    // An untitled project's first backup that a kill cut short has no record.
    for (const QString& folder : away)
        ProjectAutoSave::RemoveUnfinished(GetSettingsDir(), folder, QString(), away);
    autoSave.AwaitOffer(false);
    return loaded;
}

DocumentSession::BackupLoad DocumentSession::LoadBackup(
    const AutoSaveFiles::RestoreRecord& record, std::unique_ptr<LockFiles::Lock> claim, const QString& folder)
{
    // A backup that would not load leaves the open project as it is (the
    // file the command line opened), rather than an empty one in its place.
    {
        QFile file(record.backupPath);
        QString error;
        if (!file.open(QIODevice::ReadOnly) || !Project::CheckDocument(&file, &error)) {
            ShowUnreadableProject(record.backupPath, error);
            return BackupLoad::Unreadable;
        }
    }
    // The open project closes first, as before any project is opened: its
    // "Save Project?" cancelled, or ended by the end of the program, is no
    // answer to the offer.
    if (!CloseProject() || host.windowClosing()) return BackupLoad::NotAnswered;
    if (!LoadProjectFile(record.backupPath, false, true)) return BackupLoad::Unreadable;
    Project* project = host.sessionProject();
    // Closed again while it loaded (the program ended at a warning): the
    // backup and its record stay for the next start.
    if (!project) return BackupLoad::NotAnswered;
    // Saving goes to the project's own file, not over the backup; a project
    // never saved stays without one, so that Save asks.
    project->fileName = AutoSaveFiles::IsUntitled(record.projectPath) ? QString() : record.projectPath;
    project->modified = true;
    // The backup says nothing of the file it came from: what is there now is
    // what a save replaces unasked.
    if (project->fileName.isEmpty())
        ForgetFile();
    else
        KnowFile(project->fileName, SafeFileWriter::versionOf(project->fileName));
    autoSave.TakeOver(record.projectPath, record.backupPath, std::move(claim), folder);
    sendLaserEvent(LE_PROJECT_REPLACED);
    sendLaserEvent(LE_REDRAW);
    return BackupLoad::Loaded;
}

void DocumentSession::ShowUnreadableProject(const QString& path, const QString& error)
{
    QString text = tr("Unable to read the project file %1").arg(path);
    if (!error.isEmpty()) text += QStringLiteral("\n") + error;
    host.showDocumentError(tr("Open Project"), text);
}

void DocumentSession::RemoveRestoreFiles()
{
    autoSave.RemoveFiles();
}

// ---- The pages: the commands the pages panel and the page tabs share.

Project* DocumentSession::pagesProject() const
{
    return host.sessionProject();
}

void DocumentSession::PushPageStep(UndoNode* step)
{
    // Page steps apply themselves when made; the history only keeps them.
    if (theApp.undoManager)
        theApp.undoManager->Push(step);
    else
        delete step;
}

void DocumentSession::RefreshIfStale(int index)
{
    const Project* project = host.sessionProject();
    const ProjectPage* page = project ? project->Page(index) : nullptr;
    if (page && page->thumbnailStale) pageTabs.ScheduleThumbnailRefresh();
}

void DocumentSession::changeToPage(int index)
{
    const Project* project = host.sessionProject();
    if (!project || index < 0 || index == project->currentPage) return;
    RefreshIfStale(project->currentPage);
    PushPageStep(new UndoChangePage(index));
}

void DocumentSession::appendPage()
{
    const Project* project = host.sessionProject();
    if (!project) return;
    RefreshIfStale(project->currentPage);
    PushPageStep(new UndoAddPage(-1));
}

void DocumentSession::insertPageAfterCurrent()
{
    const Project* project = host.sessionProject();
    if (!project) return;
    RefreshIfStale(project->currentPage);
    // After the current page, whichever tab the menu was opened on.
    PushPageStep(new UndoAddPage(project->currentPage + 1));
}

void DocumentSession::duplicatePage(int index)
{
    const Project* project = host.sessionProject();
    if (!project || !project->Page(index)) return;
    RefreshIfStale(project->currentPage);
    PushPageStep(new UndoDuplicatePage(index));
}

void DocumentSession::removePage(int index)
{
    const Project* project = host.sessionProject();
    if (!project || project->PageCount() < 2 || !project->Page(index)) return;
    PushPageStep(new UndoRemovePage(index));
}

void DocumentSession::movePage(int from, int to)
{
    const Project* project = host.sessionProject();
    if (!project || from < 0 || to < 0 || from == to || !project->Page(from) || !project->Page(to)) return;
    PushPageStep(new UndoMovePage(from, to));
}

void DocumentSession::renamePage(int index)
{
    const Project* project = host.sessionProject();
    if (!project || !project->Page(index)) return;
    const QString stored = project->PageStoredName(index);
    bool ok = false;
    const QString text = host.askPageName(tr("Rename Page"),
        tr("Page name (leave blank for default \"Page %1\"):").arg(index + 1), stored, &ok);
    if (!ok) return;
    const QString name = text.trimmed();
    if (name == stored) return;
    PushPageStep(new UndoRenamePage(index, name));
}

void DocumentSession::editPageSetup()
{
    OpenProjectEditDialog(true);
}

bool DocumentSession::AskRemovePage()
{
    return host.showDocumentWarning(tr("Delete Page"),
        tr("Are you sure you want to delete this page?\n(You can use Undo to recover it if needed)"), true);
}

void DocumentSession::RemoveCurrentPage()
{
    const Project* project = host.sessionProject();
    if (!project || project->PageCount() < 2 || !project->CurrentPage()) return;
    if (AskRemovePage()) removePage(project->currentPage);
}
