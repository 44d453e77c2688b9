#pragma once

#include <QMainWindow>

#include <memory>

class CNCControlDock;
class CutRegistry;
class LayerTable;
class PlanarArrangementCache;
class Preferences;
class Project;
class ProjectOperationsBinding;

// The program's main window. It owns the preferences record and is the one
// receiver of application events.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Opens a project or imports a design file; reports its own errors.
    bool LoadProject(const QString& path, bool asProject, bool showNotes);

    Project* project() const { return m_project.get(); }
    // The "Move" dock with the machine control panel.
    CNCControlDock* controlDock() const { return m_controlDock; }

    // A short message in the status bar; highlight draws attention to it.
    void ShowHighlitMessage(const QString& text, bool highlight);

    // Clears the process-wide pointers to the window, so that nothing posts
    // to it any more; the window itself lives on until it is destroyed.
    static void ClearGlobalPointers();

    // The window title: the program title, and the profile's name when the
    // program does not run on the core profile.
    static QString MakeWindowTitle();

protected:
    bool event(QEvent* event) override;

private:
    // The window's project replaced by another, its operations with it.
    void AdoptProject(std::unique_ptr<Project> project);
    // The machine-control object and the "Move" dock over it.
    void SetupMachineControl();

    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<LayerTable> m_layers;
    std::unique_ptr<CutRegistry> m_registry;
    std::unique_ptr<Project> m_project;
    std::unique_ptr<ProjectOperationsBinding> m_operations;
    std::unique_ptr<PlanarArrangementCache> m_arrangementCache;
    CNCControlDock* m_controlDock = nullptr;
};

extern MainWindow* MainWindowObject;
