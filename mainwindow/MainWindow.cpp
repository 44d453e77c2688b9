#include "mainwindow/MainWindow.h"

#include "app/BuildInfo.h"
#include "app/EnvSettings.h"
#include "app/Preferences.h"
#include "app/PreferencesStorage.h"
#include "app/Profiles.h"
#include "core/AppContext.h"
#include "core/AppContext.h"
#include "core/LaserEvent.h"
#include "core/LaserEventDelivery.h"
#include "core/SharedConstants.h"

#include <QDebug>

MainWindow* MainWindowObject = nullptr;

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_preferences(std::make_unique<Preferences>())
{
    MainWindowWidget = this;
    MainWindowObject = this;
    MainWindowReceiver = this;

    theApp.preferences = m_preferences.get();
    m_preferences->SetUnits(1);
    m_preferences->SetDefaultUnits(1);
    LoadPreferences();
    // Not stored in the preferences: the environment file decides them.
    const EnvSettings env = EnvSettings::Load();
    m_preferences->envHighDpiScaling = env.HighDpiScalingEnabled();
    m_preferences->envScaleRoundToNearest = env.HasScaleRoundingPolicy();

    setStyleSheet(SwitchStyleSheet);
    setWindowTitle(MakeWindowTitle());
    setCentralWidget(new QWidget(this));
    resize(1280, 800);
}

MainWindow::~MainWindow()
{
    ClearGlobalPointers();
    if (theApp.preferences == m_preferences.get())
        theApp.preferences = nullptr;
}

void MainWindow::ClearGlobalPointers()
{
    MainWindowWidget = nullptr;
    MainWindowObject = nullptr;
    MainWindowReceiver = nullptr;
}

QString MainWindow::MakeWindowTitle()
{
    QString title = ProgramTitle.isEmpty() ? QStringLiteral("Quenmark") : ProgramTitle;
    if (!UsingCoreProfile && !CurrentProfileName.isEmpty())
        title += QStringLiteral(" - ") + CurrentProfileName;
    return title;
}

bool MainWindow::LoadProject(const QString& path, bool addToRecent, bool askToSave)
{
    // Project files are read by a library that does not exist yet.
    qDebug() << "Open request for" << path;
    return false;
}

bool MainWindow::event(QEvent* event)
{
    return QMainWindow::event(event);
}
