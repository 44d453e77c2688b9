// The main window's slots that do their own work: the edit keys that first
// look at the keyboard focus, undo and redo past the current tool, the
// view-style and debug switches. The shape edits, stepping the selection
// with Tab and the array commands are the design commands'; jogging and the
// job shortcuts are the machine session's (machine/JobCommands.h).

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/Preferences.h"
#include "app/Profiles.h"
#include "app/SettingsPaths.h"
#include "app/widgets/MessageBoxes.h"
#include "app/widgets/ProfileManager.h"
#include "controls/QNumEntry.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/ToolMode.h"
#include "editor/UITool.h"
#include "editor/widgets/EditWindow.h"
#include "project/Project.h"
#include "undo/UndoManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QShortcut>
#include <QSpinBox>
#include <QUrl>

namespace {

// The number field holding the keyboard focus in the window, if any.
QWidget* FocusedNumberField(const QWidget& window)
{
    // Exactly these classes: their own line edit takes the edit keys.
    QWidget* focus = window.focusWidget();
    if (!focus) return nullptr;
    const QMetaObject* type = focus->metaObject();
    if (type == &QNumEntry::staticMetaObject || type == &QDoubleSpinBox::staticMetaObject
        || type == &QSpinBox::staticMetaObject)
        return focus;
    return nullptr;
}

} // namespace

void MainWindow::on_actionSelect_All_triggered()
{
    if (QWidget* field = FocusedNumberField(*this)) {
        if (auto* edit = field->findChild<QLineEdit*>()) edit->selectAll();
        return;
    }
    design->SelectAllShapes();
}

void MainWindow::on_actionUndo_triggered()
{
    if (UITool* tool = ui->ewEdit->Tool(); tool && (tool->IsBusy() || !tool->AllowUndo())) return;
    if (theApp.undoManager && theApp.undoManager->CanUndo()) theApp.undoManager->Undo();
}

void MainWindow::on_actionRedo_triggered()
{
    if (UITool* tool = ui->ewEdit->Tool(); tool && (tool->IsBusy() || !tool->AllowRedo())) return;
    if (theApp.undoManager && theApp.undoManager->CanRedo()) theApp.undoManager->Redo();
}

void MainWindow::on_actionExit_triggered()
{
    if (ControlMode()) SetControlMode(false);
    close();
}

void MainWindow::on_actionOpen_prefs_folder_triggered()
{
    const QString folder = GetSettingsDir();
    // Without a desktop program for folders the request fails quietly; the
    // user still needs to know where the files are.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) return;
    ShowWarning(tr("Open Prefs Folder"),
        tr("The preferences folder could not be opened: no program to show folders was found.\n\n"
           "The folder is:\n%1")
            .arg(QDir::toNativeSeparators(folder)),
        false, false, this);
}

void MainWindow::on_actionLoad_Prefs_Backup_triggered()
{
    documents->LoadPreferencesBackup();
}

void MainWindow::on_actionNew_Window_triggered()
{
    RestartWithProfile(GetSettingsDir(), false, QString());
}

void MainWindow::on_actionProfile_Manager_triggered()
{
    ShowProfileManager(false);
    RebuildProfilesMenu();
}

void MainWindow::on_actionView_Wireframe_Coarse_triggered()
{
    m_preferences->Antialiasing = false;
    m_preferences->FilledView = false;
    sendLaserEvent(LE_VIEW_OPTIONS);
}

void MainWindow::on_actionView_Wireframe_Smooth_triggered()
{
    m_preferences->Antialiasing = true;
    m_preferences->FilledView = false;
    sendLaserEvent(LE_VIEW_OPTIONS);
}

void MainWindow::on_actionDebug_Drawing_triggered(bool on)
{
    theApp.drawingDebug.enabled = on;
    ui->ewEdit->RequestRepaint();
    for (QAction* action :
        { ui->actionDebug_BezierPoints, ui->actionDebug_BoundingBox, ui->actionDebug_ClosingPrim })
        action->setVisible(on);
}

void MainWindow::on_actionDebug_BezierPoints_triggered(bool on)
{
    theApp.drawingDebug.bezierPoints = on;
    update();
}

void MainWindow::on_actionDebug_BoundingBox_triggered(bool on)
{
    theApp.drawingDebug.boundingBoxes = on;
    update();
}

void MainWindow::on_actionDebug_ClosingPrim_triggered(bool on)
{
    theApp.drawingDebug.closingPrimitives = on;
    update();
}
