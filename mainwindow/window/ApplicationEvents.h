#pragma once

#include <QString>

#include <functional>

class QEvent;

// What the application events ask of the window that receives them: the
// design view, the panels and docks, the project's state and the window's
// own read-outs.
class ApplicationEventHost
{
public:
    virtual ~ApplicationEventHost() = default;

    // The operations list and the design docks see every event first; the
    // job-control dock answers its own rows (true: the event is its).
    virtual void ForwardToPanels(QEvent* event) = 0;
    virtual bool RouteJobControlEvent(QEvent* event) = 0;

    // The design view.
    virtual void RedrawView() = 0;
    virtual void FollowDeviceOrigin() = 0;
    // The view zoomed about the work area's centre and the wireframe style
    // of the preferences checked; the filled view goes off.
    virtual void ResetViewOptions() = 0;
    virtual void NotifyModifiersChanged() = 0;
    virtual void NotifyDocumentChanged() = 0;
    // The current tool, if any, hears that an undo step was applied.
    virtual void NotifyUndoApplied() = 0;
    virtual void FocusView() = 0;
    virtual void ZoomToFit() = 0;
    virtual void SetMachinePosition(float x, float y) = 0;
    virtual void SelectTool() = 0;

    // The window's read-outs and commands.
    virtual void SyncUnitControls() = 0;
    virtual void RefreshControlUnitLabels() = 0;
    virtual void UpdateWindowTitle() = 0;
    virtual void UpdatePageTabsVisibility() = 0;
    virtual void UpdateUndoRedoTexts() = 0;
    virtual void UpdateSelectionInfo() = 0;
    virtual void UpdateSelectionActions() = 0;
    virtual void RefreshTextOptions() = 0;
    virtual void RefreshSelectLayerAction() = 0;
    virtual void SelectLayerShapes() = 0;
    // The troubleshooter opens after the event was handled.
    virtual void OpenTroubleshooterLater() = 0;
    virtual void RestartToolIdleTimer() = 0;
    virtual void PlaySound(const QString& resource) = 0;

    // Another project in the window: the page tabs, the pages and variable
    // text docks, the title, the document actions and the selection's
    // read-outs refreshed.
    virtual void ProjectReplaced() = 0;
    // The project (and, with markPage, its current page) marked modified.
    virtual void MarkProjectModified(bool markPage) = 0;
    // The shape maker's kept arrangement hears of the change.
    virtual void ArrangementChanged(unsigned type) = 0;
    virtual void StartAutoSaveTimer() = 0;
    // A moved or deleted print-and-cut mark ends the alignment.
    virtual void ValidatePrintAndCut() = 0;

    // The preferences record written to disk, or applied again after the
    // settings window changed it.
    virtual void StorePreferences() = 0;
    virtual void ReloadPreferences() = 0;

    // The window came to the front: the clipboard's formats decide paste.
    virtual void CheckClipboard() = 0;
};

// The application events (LaserEvent types 1001 to 1052) that tools, panels,
// undo steps and the device code send the main window, each turned into
// what the window refreshes.
class ApplicationEventRouter
{
public:
    explicit ApplicationEventRouter(ApplicationEventHost& host)
        : host(host)
    {
    }

    static bool IsApplicationEvent(unsigned type);

    // True when the type has a row of the routing table, whatever it did;
    // false for every other type.
    bool Route(QEvent* event);
    // The window was activated.
    void Activated();

    // How the host plays a sound of the resources once; tests replace it.
    std::function<void(const QString& resource)> playSound;

private:
    ApplicationEventHost& host;
};
