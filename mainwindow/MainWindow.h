#pragma once

#include <QMainWindow>

#include <memory>

class Preferences;

// The program's main window. It owns the preferences record and is the one
// receiver of application events.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Opens a project or imports a design file.
    bool LoadProject(const QString& path, bool addToRecent, bool askToSave);

    // Clears the process-wide pointers to the window, so that nothing posts
    // to it any more; the window itself lives on until it is destroyed.
    static void ClearGlobalPointers();

    // The window title: the program title, and the profile's name when the
    // program does not run on the core profile.
    static QString MakeWindowTitle();

protected:
    bool event(QEvent* event) override;

private:
    std::unique_ptr<Preferences> m_preferences;
};

extern MainWindow* MainWindowObject;
