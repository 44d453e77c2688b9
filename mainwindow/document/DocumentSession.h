#pragma once

#include "app/SafeFileWriter.h"
#include "core/Point2.h"
#include "mainwindow/AutoSaveFiles.h"
#include "mainwindow/ProjectAutoSave.h"
#include "mainwindow/document/DocumentExport.h"
#include "mainwindow/document/DocumentImport.h"
#include "mainwindow/document/PageTabs.h"
#include "mainwindow/document/PreferencesImport.h"
#include "ui/widgets/docks/PagesPanelHost.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Preferences;
class Project;
class QAction;
class QDialog;
class QMenu;
class QMimeData;
class QTimerEvent;
class QWidget;
class RecentFileMenus;
class Shape;
class UndoNode;
class UserDeviceDef;
namespace LockFiles {
class Lock;
}

// What the document session needs of the window that owns it: the open
// project and the views over it, and the window's message boxes. The window
// keeps the project; the session decides when it is made, read, written and
// closed.
class DocumentSessionHost
{
public:
    virtual ~DocumentSessionHost() = default;

    // The open project; null between a close and the next project.
    virtual Project* sessionProject() const = 0;
    virtual Preferences* sessionPreferences() const = 0;
    // The project replaces the open one; its operations and views follow.
    virtual void adoptProject(std::unique_ptr<Project> project) = 0;
    // The open project goes: the selection, history, operations and views
    // forget it first. Afterwards no project exists.
    virtual void dropProject() = 0;
    // The operation list and its view are emptied for the next project.
    virtual void clearOperations() = 0;
    // The checks and variable texts that belong to one project are reset.
    virtual void resetProjectState() = 0;
    // An open tool dialog and the design view's running tool are cancelled
    // (before the project is saved or closed), or an edit field that has the
    // focus commits its value.
    virtual void cancelTool() = 0;
    virtual void commitEditing() = 0;
    // A new project, or one just read, is shown; zoomToFit frames its shapes.
    virtual void showReplacedProject(bool zoomToFit) = 0;
    // Before the setup of a new project: the edit layout, not the control one.
    virtual void leaveControlLayout() = 0;
    // After the first setup was accepted: the update check and what follows it.
    virtual void runUpdateCheck() = 0;
    virtual void showProjectNotes() = 0;
    // The device the project was saved for becomes current where it can.
    virtual void selectProjectDevice(const QString& deviceName) = 0;
    // A long operation runs (it may pump events half-way): the auto-save
    // check waits for its end.
    virtual bool longOperationRunning() const = 0;
    // True once the program was asked to end (SIGTERM, SIGINT, SIGHUP): nobody is
    // there to answer a question any more.
    virtual bool terminationRequested() const = 0;
    // The window is closing: a question that just returned was ended by the
    // close (a termination ends open dialogs as cancelled), not answered.
    virtual bool windowClosing() const = 0;
    // A short status-bar message; highlit stays until cleared.
    virtual void showDocumentStatus(const QString& text) = 0;
    virtual void showHighlitStatus(const QString& text) = 0;
    virtual void clearHighlitStatus() = 0;
    // A page's new name, from the window's input dialog; ok false when cancelled.
    virtual QString askPageName(const QString& title, const QString& label, const QString& stored, bool* ok)
        = 0;

    // What the import and export need of the design view: the centre of
    // what it shows, whether Shift is held (imports then keep the file's
    // place), the selected shapes and an empty selection.
    virtual Point2 viewCentre() const = 0;
    virtual bool shiftHeld() const = 0;
    virtual QList<Shape*> selectedShapes() const = 0;
    virtual void clearSelection() = 0;
    // The preferences in the window's widgets go to the record and its file;
    // a record just replaced is applied to the window.
    virtual void storePreferences() = 0;
    virtual void applyNewPreferences() = 0;
    // The preferences file to import, empty when cancelled; projectEmpty
    // says whether one may be imported at all.
    virtual QString choosePreferencesFile(bool askBeforeOverwrite, bool projectEmpty) = 0;
    // The stored preferences backup to load, empty when cancelled.
    virtual QString choosePreferencesBackup() = 0;
    // A number from the window's input dialog; ok false when cancelled.
    virtual double askNumber(const QString& title, const QString& label, double value, double minimum,
        double maximum, int decimals, bool* ok)
        = 0;

    // The window's message boxes. Choice answers 0, 1 or 2 by button.
    virtual QWidget* documentDialogParent() = 0;
    virtual void showDocumentError(const QString& title, const QString& text) = 0;
    virtual bool showDocumentWarning(const QString& title, const QString& text, bool askYesNo) = 0;
    virtual bool askDocumentQuestion(const QString& title, const QString& text) = 0;
    virtual int askDocumentChoice(const QString& title, const QString& text, const QString& first,
        const QString& second, const QString& third)
        = 0;
};

// The open project's life cycle as the window runs it: new, open, save,
// close, import and export, the preferences file, the recent-files menus,
// the auto-save and the page commands that the pages panel and the page tabs
// share. Owned by the window, which forwards its File menu commands here.
class DocumentSession : public QObject, public PagesPanelHost
{
    Q_OBJECT

public:
    explicit DocumentSession(DocumentSessionHost& host, QObject* parent = nullptr);
    ~DocumentSession() override;

    // What reading a project file into the open project gave: true, or the
    // reason it failed; the warnings the reader left either way.
    struct ReadResult
    {
        bool loaded = false;
        QString error;
        QStringList warnings;
    };
    static ReadResult ReadProject(Project& project, QIODevice& file);

    // Opens a project (".qnpj"), a template (".qnt", as an untitled project)
    // or imports a design file into a new project; remember records it among
    // the recent files. A file that cannot be read, or a project another
    // window has open, is refused before the open project is closed. Closes
    // the open project first and reports its own errors; true when the file
    // was read.
    bool LoadProject(const QString& path, bool remember, bool showNotes);
    // The open project is saved to the file the path names.
    bool IsOpenProject(const QString& path) const;

    // A new empty project in place of none; showSetup runs the setup.
    void NewProject(bool showSetup);

    // Writes the project, asking for a path when it has none or saveAs is
    // set; a template leaves the project's path and modified flag alone. A
    // file another window has open is not written, and one that another
    // window or program wrote since this window read or last wrote it is
    // replaced only once the user agreed.
    bool SaveProject(bool saveAs, bool asTemplate);

    // Asks to save a modified project; false when the user cancelled or the
    // save failed. Afterwards no project exists until the next one is made.
    // Once the program is asked to end nothing asks: a modified project goes
    // to the auto-save backup, which the next start offers to restore.
    bool CloseProject();

    // The setup dialog of a new project; the edit of the open project's
    // setup (pageMode: the current page's). The dialog follows the
    // "SimpleProjectSetting" and can switch to the other; tests replace the
    // modal run of the dialogs.
    void NewProjectSetup();
    void OpenProjectEditDialog(bool pageMode);
    static std::function<int(QDialog& dialog)> runProjectSetupDialog;

    // File > New and File > Open (false when nothing was chosen or the open
    // project stayed).
    void New();
    bool Open();

    // Projects, device profiles (after the user's word), bundles and design
    // files handed over as URLs (drops, pasted file lists); design files are
    // imported at the scene point.
    void OpenDroppedUrls(const QMimeData* data, const Point2& at);
    // Bundles ("qnzip", "qnvendor") dropped, pasted or chosen as preferences
    // go to the bundle import; unset, they are not opened.
    std::function<void(const QString& path)> importBundle;
    // The centre of what the design view shows, where imports land.
    Point2 ViewCentre() const { return host.viewCentre(); }
    // The device of the last profile opened from a file (owned by the
    // preferences' device list).
    UserDeviceDef* LastLoadedProfileDevice() const { return pendingDevice; }

    // The recent-projects and recent-templates menus in the File menu,
    // before the action; a chosen entry opens its file, and an entry whose
    // file is gone is offered for removal.
    void CreateRecentMenus(QMenu* fileMenu, QAction* before);
    void UpdateRecentMenus();
    void RetranslateRecentMenus();
    QMenu* RecentProjectsMenu() const;
    QMenu* RecentTemplatesMenu() const;
    void OpenRecent(const QString& path);

    // File > Import and the imports of dropped files; File > Export.
    DocumentImport& Importer() { return importer; }
    DocumentExport& Exporter() { return exporter; }
    // The page tabs of the window's form.
    PageTabs& Tabs() { return pageTabs; }

    // Multi-page PDF and Illustrator imports ask for their page, over the
    // host's dialog parent.
    void InstallPdfPagePrompt();

    // A bundle goes to the bundle import; any other file replaces the
    // preferences after the current ones were stored. An empty path still
    // stores, reloads and applies the current preferences. Import asks for
    // the file first, and only offers to store the current preferences
    // while the project holds shapes.
    void ImportPreferencesFile(const QString& path);
    void ImportPreferences(bool askBeforeOverwrite);
    // File > Load Preferences Backup (PreferencesBackupLoad.h).
    void LoadPreferencesBackup();

    // The auto-save: a coarse 10 s check timer, running while the
    // preferences' interval is above 0 and stopped while a save runs; the
    // check, the save itself and the removal of the backup and the restore
    // file.
    void StartAutoSaveTimer();
    void StopAutoSaveTimer();
    bool AutoSaveTimerRunning() const { return autoSaveTimerId != 0; }
    int AutoSaveTimerId() const { return autoSaveTimerId; }
    void AutoSaveTick();
    void DoAutoSave();
    void RemoveRestoreFiles();
    QString AutoSaveFilePath() const { return autoSave.BackupPath(); }
    // After a crash or a termination: offers to load each backup the restore
    // file names, one question each. A declined backup stays on disk and its
    // record stays marked declined, never offered again, so that a later
    // run's auto-save of its project knows the file for its own; a loaded one
    // keeps its record until its project is written again. Records of copies
    // still running are neither offered nor removed, nor those whose backup
    // cannot be reached now (a drive or share not mounted), which a later
    // start offers; and what was not answered (the program ended while a
    // question or the open project's "Save Project?" waited, or that
    // question was cancelled) stays for the next start. Only the
    // first instance looks at the file. Until the offer is over, what a run
    // found at its start is not written over: the auto-save and the backup
    // at termination write only a backup the offer loaded. True when a
    // backup was loaded.
    bool OfferRestoreFromBackup();
    // The start-up checks ended without the offer: the auto-save goes on.
    void ForgoRestoreOffer() { autoSave.AwaitOffer(false); }
    qint64 LastSaveTime() const { return autoSave.LastSave(); }
    void MarkAutoSaved() { autoSave.MarkSaved(); }

    // PagesPanelHost: each command is one undo step; a page left with a
    // stale thumbnail has it rendered again.
    Project* pagesProject() const override;
    void changeToPage(int index) override;
    void appendPage() override;
    void insertPageAfterCurrent() override;
    void duplicatePage(int index) override;
    void removePage(int index) override;
    void movePage(int from, int to) override;
    void renamePage(int index) override;
    void editPageSetup() override;

    // The question before a page is removed; true when the user agreed.
    bool AskRemovePage();
    // The current page, after the question, unless it is the only one.
    void RemoveCurrentPage();
    // A thumbnail refresh when the page's thumbnail is stale.
    void RefreshIfStale(int index);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // The backup an offer was answered Yes: read only when the whole file is
    // a project, and then the session's own. NotAnswered when the open
    // project stayed (its close cancelled) or the program ended meanwhile.
    enum class BackupLoad
    {
        Loaded,
        Unreadable,
        NotAnswered,
    };
    BackupLoad LoadBackup(const AutoSaveFiles::RestoreRecord& record, std::unique_ptr<LockFiles::Lock> claim,
        const QString& folder);
    void ShowUnreadableProject(const QString& path, const QString& error);
    static ProjectAutoSave MakeAutoSave();
    // The program's folder in the user's runtime folder; empty without one.
    static QString RuntimeFolder();
    static void PushPageStep(UndoNode* step);
    bool LoadProjectFile(const QString& path, bool remember, bool showNotes);
    // One file, one window (OpenFileClaim): the lock this window holds is
    // for the path; the project file is open in another window, which the
    // user is told.
    bool ClaimedHere(const QString& path) const;
    bool RefuseOpenElsewhere(const QString& path);
    // The open project's file is the path now, as this window found it
    // there (read, written, or named): the window's lock on it and the
    // version a save may replace.
    void KnowFile(const QString& path, const SafeFileWriter::Version& version);
    void ForgetFile();
    PreferencesImport MakePreferencesImport();

    DocumentSessionHost& host;
    DocumentImport importer { *this, host };
    DocumentExport exporter { host };
    PageTabs pageTabs { *this, host };
    PreferencesImport preferencesImport = MakePreferencesImport();
    ProjectAutoSave autoSave = MakeAutoSave();
    QPointer<RecentFileMenus> recentMenus;
    UserDeviceDef* pendingDevice = nullptr;
    int autoSaveTimerId = 0;
    // The last auto-save found no folder to take its backup; the one after
    // it kept one again.
    bool backupLost = false;
    bool keptAgain = false;
    // The file the project is saved to, the lock on it (none where no lock
    // can be made) and what it was when this window last read or wrote it.
    std::unique_ptr<LockFiles::Lock> fileClaim;
    QString knownPath;
    SafeFileWriter::Version knownVersion;
    // A close whose project opens again at once keeps the lock.
    bool keepingClaim = false;
};
