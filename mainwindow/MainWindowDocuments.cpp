// The life cycle of the open project: new, open, save, save as template and
// close, and the files handed over as URLs.

#include "core/StartupTables.h"
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "CoreGui/laser/ProtocolHooks.h"
#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "app/SafeFileWriter.h"
#include "app/SettingsPaths.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/FileDialogs.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/ProjectOperationsBinding.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/VariableTextSettings.h"
#include "editor/widgets/EditWindow.h"
#include "formats/registry/TranslatorRegistry.h"
#include "mainwindow/AutoSaveFiles.h"
#include "project/Project.h"
#include "project/XmlValues.h"
#include "shapes/Layer.h"
#include "shapes/Shape.h"
#include "undo/UndoManager.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QUrl>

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

// The device a project was saved for becomes current when the job panel lists
// it: choosing its entry switches as the user's own choice would. Otherwise the
// status line and the console say so, once for this load.
void SelectProjectDevice(QWidget* jobPanel, ProtocolMessageQueue& messages, const QString& deviceName)
{
    const UserDeviceDef* current = theApp.currentDevice;
    if (!current || deviceName.isEmpty() || deviceName == current->DisplayName) return;
    auto* devices = jobPanel->findChild<QComboBox*>(QStringLiteral("cbDeviceList"));
    const int row = devices ? devices->findText(deviceName, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1;
    if (row >= 0) {
        // The list may show the entry already while another device is current.
        if (row == devices->currentIndex()) {
            const QSignalBlocker blocker(devices);
            devices->setCurrentIndex(-1);
        }
        devices->setCurrentIndex(row);
        return;
    }
    messages.Post(-1,
        QCoreApplication::translate("MainWindow",
            "The project was made for the device \"%1\", which is not in the "
            "device list; it stays with \"%2\".")
            .arg(deviceName, current->DisplayName));
}

} // namespace

void MainWindow::ResetProjectState()
{
    ui->actionAlign_Output_to_Targets->setChecked(false);
    ui->actionAlign_Output_to_Targets_no_scaling->setChecked(false);
    GlobalVariableText.Reset();
}

void MainWindow::NewProject(bool showSetup)
{
    ResetOperationsView();
    if (m_registry) m_registry->Clear();
    AdoptProject(std::make_unique<Project>());
    m_project->fileName.clear();
    m_project->modified = false;
    m_project->mirrorGiven = true;
    m_project->mirrorX = m_preferences->mirrorX;
    m_project->mirrorY = m_preferences->mirrorY;
    ResetProjectState();
    for (Layer* layer : std::as_const(theApp.layers)) {
        if (!layer) continue;
        layer->hide = 0;
        layer->fade = 0;
        layer->name.clear();
    }
    ApplySimpleMode(m_preferences->SimpleMode);
    sendLaserEvent(LE_PROJECT_REPLACED);
    sendLaserEvent(LE_REDRAW);
    ui->ewEdit->RequestRepaint();
    if (showSetup) NewProjectSetup();
}

void MainWindow::on_action_New_triggered()
{
    if (!CloseProject()) return;
    NewProject(false);
    NewProjectSetup();
}

bool MainWindow::on_action_Open_triggered()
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
    const QStringList chosen = RunExternalFileDialog(
        this, tr("Open Project"), filters, &filterIndex, m_preferences->LastProjectPath, OpenFile);
    if (chosen.isEmpty() || chosen.first().isEmpty()) return false;
    if (!CloseProject()) return false;
    LoadProject(chosen.first(), true, true);
    return true;
}

bool MainWindow::LoadProject(const QString& path, bool remember, bool showNotes)
{
    if (!CloseProject()) return false;
    ProjectLoadWarnings.clear();

    // What a save cut short left beside the project is no version of it.
    const QString extension = extensionOf(path);
    const bool isTemplate = extension == u"qnt";
    const bool isProject = extension == u"qnpj";
    if (isProject || isTemplate) SafeFileWriter::removeUnfinished(path);

    QFile file(path);
    // The error comes first: the setup of the new project that replaces the
    // file would otherwise stand before it, unexplained.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        NewProject(false);
        ShowCritical(
            tr("Project not found"), tr("The file '%1' could not be found").arg(path), false, false, this);
        NewProjectSetup();
        return false;
    }
    ResetProjectState();
    bool loaded = false;

    if (!isProject && !isTemplate) {
        if (m_registry) m_registry->Clear();
        AdoptProject(std::make_unique<Project>());
        const Point2 centre(m_project->GetBaseSetup().width * 0.5f, m_project->GetBaseSetup().height * 0.5f);
        if (ImportFile(path, centre, false, false, ALIGN_HCENTER, ALIGN_VCENTER)) {
            loaded = true;
            AskResizeStockToArt();
        }
        if (remember) {
            const QFileInfo info(path);
            m_project->fileName = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".qnpj");
            m_project->modified = true;
            m_preferences->LastImportPath = info.path();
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
            declined = !ShowWarning(tr("Project created with newer version"), text, true, false, this);
        }
        file.seek(0);
        SelectProjectDevice(ui->dwBottom, messageQueue, deviceName);
        if (declined) {
            NewProject(true);
        } else {
            auto project = std::make_unique<Project>();
            // The reader looks for the merge file beside the project.
            if (!isTemplate) project->fileName = path;
            // The reader fills the application's operation list, which must
            // belong to the project being read.
            if (m_registry) m_registry->Clear();
            AdoptProject(std::move(project));
            QElapsedTimer timer;
            timer.start();
            loaded = m_project->Load(&file);
            if (!loaded) {
                // Said before the project is replaced, which forgets it.
                const QString reason = m_project->LoadError();
                NewProject(false);
                QString text = tr("Unable to read the project file %1").arg(path);
                if (!reason.isEmpty()) text += QStringLiteral("\n") + reason;
                ShowCritical(tr("Open Project"), text, false, false, this);
                NewProjectSetup();
            } else {
                qInfo() << "Import:" << timer.elapsed() << "msecs";
                m_project->modified = false;
                if (isTemplate) m_project->fileName.clear();
                if (remember && isProject) m_preferences->LastProjectPath = QFileInfo(path).path();
                if (ProjectLoadWarnings.isEmpty()) {
                    qInfo().noquote() << tr("Project loaded in %1 milliseconds").arg(timer.elapsed());
                } else {
                    QString text;
                    for (const QString& warning : std::as_const(ProjectLoadWarnings))
                        text += warning + u'\n';
                    ShowWarning(tr("Project file warnings:"), text.trimmed(), false, false, this);
                    ProjectLoadWarnings.clear();
                }
                m_project->AdaptMirrorToPreferences();
            }
        }
    }
    file.close();

    if (isTemplate)
        m_preferences->AddRecentTemplate(path);
    else if (remember)
        m_preferences->AddRecentFile(path);
    UpdateRecentMenus();

    sendLaserEvent(LE_PROJECT_REPLACED);
    sendLaserEvent(LE_REDRAW);
    ApplySimpleMode(m_preferences->SimpleMode);
    if (loaded) ui->ewEdit->ZoomToFit();
    ui->ewEdit->RequestRepaint();
    if (loaded && showNotes && m_project && m_project->showNotesOnLoad == 1) on_action_ShowNotes_triggered();
    return loaded;
}

bool MainWindow::SaveProject(bool saveAs, bool asTemplate)
{
    if (!m_project) return false;
    // An edit field that has the focus commits its value.
    ui->ewEdit->setFocus();

    const QString extension = asTemplate ? QStringLiteral("qnt") : QStringLiteral("qnpj");
    QString target;
    if (!saveAs && !asTemplate && !AutoSaveFiles::IsUntitled(m_project->fileName)) {
        target = m_project->fileName;
    } else {
        QString folder, name;
        if (!AutoSaveFiles::IsUntitled(m_project->fileName)) {
            const QFileInfo info(m_project->fileName);
            folder = info.path();
            name = info.completeBaseName();
        } else if (!m_preferences->LastProjectPath.isEmpty()) {
            folder = m_preferences->LastProjectPath;
        } else {
            folder = GetDocumentsDir();
        }
        const QString filter = asTemplate ? tr("%1 Project Template (*.%2)").arg(ProductName, extension)
                                          : tr("%1 Project (*.%2)").arg(ProductName, extension);
        const QStringList chosen = RunExternalFileDialogSimple(this,
            asTemplate ? tr("Save Template") : tr("Save Project"), filter, folder, SaveFile, name, extension);
        if (chosen.isEmpty() || chosen.first().isEmpty()) return false;
        target = chosen.first();
    }

    StopAutoSaveTimer();
    const QString deviceName = theApp.currentDevice ? theApp.currentDevice->DisplayName : QString();
    QString error;
    // The previous version stays beside the file as its ".old".
    const SafeFileWriter::Outcome result = SafeFileWriter::replace(
        target,
        [&](QIODevice& device) {
            m_project->UpdateProjectThumbnail();
            // A template carries every layer, used or not.
            m_project->writeAllLayers = asTemplate;
            const bool written = m_project->Save(&device, m_preferences->ProjectSaveVersion, deviceName);
            m_project->writeAllLayers = false;
            return written;
        },
        &error);
    if (result != SafeFileWriter::Outcome::Written) {
        qWarning() << "Save of" << target << "failed:" << error;
        const QString text = result == SafeFileWriter::Outcome::CannotCreate
            ? tr("%1 was unable to create '%2'").arg(ProductName, target)
            : tr("%1 encountered an error when saving '%2'").arg(ProductName, target);
        ShowCritical(tr("Save failed"), text, false, false, this);
        StartAutoSaveTimer();
        return false;
    }

    if (asTemplate) {
        m_preferences->AddRecentTemplate(target);
    } else {
        // Taken only now: after a failed write the next save and the recent
        // list would name a file that is not there.
        m_project->fileName = target;
        m_preferences->LastProjectPath = QFileInfo(target).path();
        m_preferences->ProjectSaveVersion
            = target.endsWith(QLatin1String("kxpj"), Qt::CaseInsensitive) ? 0 : 1;
        const QString message = tr("Project file saved as %1.").arg(QFileInfo(target).completeBaseName());
        statusBar()->showMessage(message, 5000);
        qInfo().noquote() << message;
        m_preferences->AddRecentFile(target);
        m_project->modified = false;
        sendLaserEvent(LE_PROJECT_REPLACED);
    }
    UpdateRecentMenus();
    RemoveRestoreFiles();
    autoSave.MarkSaved();
    return true;
}

bool MainWindow::CloseProject()
{
    ui->ewEdit->CancelTool();
    if (m_project && m_project->modified && m_project->CountPageShapes() > 0) {
        const int answer = ShowWarningChoice(tr("Save Project?"),
            tr("Your project has been modified\n\nWould you like to save before closing?"), tr("&Save"),
            tr("&Discard"), tr("&Cancel"), 0, this);
        if (answer == 2) return false;
        if (answer == 0 && !SaveProject(false, false)) return false;
    }

    ResetOperationsView();
    selection.Clear();
    if (theApp.undoManager) theApp.undoManager->Clear();
    ShareProjectStockWithProtocol(nullptr);
    m_operations.reset();
    ui->ewEdit->BindProject(nullptr);
    m_project.reset();

    RemoveRestoreFiles();

    ui->ewEdit->ClearBackgroundCapture();
    if (m_registry) m_registry->Clear();
    if (theApp.undoManager) theApp.undoManager->Clear();
    for (Layer* layer : std::as_const(theApp.layers))
        if (layer) layer->useCount = 0;
    UpdateSelectionInfo();
    sendLaserEvent(LE_SELECTION_CHANGED);
    sendLaserEvent(LE_PROJECT_REPLACED);

    if (const int live = Shape::LiveShapeCount())
        qWarning() << "Shape count after close (should be zero):" << live;
    return true;
}

void MainWindow::on_action_Save_triggered()
{
    if (m_project) SaveProject(false, false);
}

void MainWindow::on_actionSave_As_triggered()
{
    if (m_project) SaveProject(true, false);
}

void MainWindow::on_actionSave_As_Template_triggered()
{
    if (m_project) SaveProject(true, true);
}

void MainWindow::OpenDroppedUrls(const QMimeData* data, const Point2& at)
{
    if (!data) return;
    // The files of one board come in together, layered.
    if (ImportDroppedPcbFiles(data, at)) return;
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
            if (!ShowQuestion(tr("Load Device Profile?"),
                    tr("Load the device profile '%1'?\n\nA device profile holds the commands sent to "
                       "your machine. Load it only when you trust where it came from.")
                        .arg(QFileInfo(path).fileName()),
                    true, false, this))
                return;
            if (UserDeviceDef* device = m_preferences->LoadDeviceProfile(path)) {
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
        if (IsImportableFile(extension)) ImportFile(path, at, true, false, ALIGN_HCENTER, ALIGN_VCENTER);
    }
}
