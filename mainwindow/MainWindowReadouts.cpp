// The toolbar panels and read-outs of the selection, the units and the
// history; the computations are in ToolbarReadouts.

#include "mainwindow/MainWindow.h"
#include "ui/widgets/docks/ArtBrowser.h"
#include "ui/widgets/fonts/QTextOptions.h"

#include "ui_MainWindow.h"

#include "app/Preferences.h"
#include "app/PreferencesStorage.h"
#include "controls/NumberText.h"
#include "controls/QNumEdit.h"
#include "controls/QNumEntry.h"
#include "controls/QXYControl.h"
#include "core/AppContext.h"
#include "editor/UITool.h"
#include "editor/widgets/EditWindow.h"
#include "mainwindow/DockOptionsPanel.h"
#include "mainwindow/ToolbarReadouts.h"
#include "project/Project.h"
#include "ui/widgets/OriginWidget.h"

#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolBar>

void MainWindow::BuildDockOptionsPanel()
{
    readouts.BuildDockOptions(*ui->tbDocking, theApp.designUnits.type > 1);
}

// The text defaults and docking options of the preferences into the toolbars.
void MainWindow::SyncToolbarOptions()
{
    // The text options and the page tabs join here with their panels.
    readouts.DockOptions()->syncFromPreferences();
}

// The design units on the unit switch and the unit-aware toolbar fields.
void MainWindow::SyncUnitControls()
{
    const bool inches = theApp.designUnits.type > 1;
    {
        const QSignalBlocker mm(numericBar.UnitsMmButton());
        const QSignalBlocker in(numericBar.UnitsInButton());
        numericBar.UnitsMmButton()->setChecked(!inches);
        numericBar.UnitsInButton()->setChecked(inches);
    }
    const int mode = inches ? UnitInches : UnitMillimetres;
    numericBar.ToolOptionField()->setUnits(mode);
    readouts.DockOptions()->setInches(inches);
    numericBar.SizeFields()->setUnits(mode);
    numericBar.PositionFields()->setUnits(mode);
    if (textOptions) textOptions->updateUnits();
}

void MainWindow::UpdateSelectionInfo()
{
    // The design view asks for this after its own edits of the selection.
    selection.UpdateInfo();
    if (m_artBrowser) m_artBrowser->SetSelectionAvailable(!selection.shapes.isEmpty());
    UITool* tool = ui->ewEdit->Tool();
    const bool allow = !tool || tool->AllowSelectionActions();
    const bool shown = !selection.shapes.isEmpty() && allow;
    ui->actionLock_Aspect->setEnabled(shown);
    numericBar.Origin()->setEnabled(shown);
    ui->actionOptimize_selected_shapes->setEnabled(shown);
    if (!shown) return;
    Rect2 bounds;
    design->GetSelectionInfoBounds(bounds);
    readouts.Show(bounds, m_preferences.get(), toolHost.ProjectOriginOffset());
}

void MainWindow::on_EditOriginChanged(ALIGN_H AlignH, ALIGN_V AlignV)
{
    Q_UNUSED(AlignH);
    Q_UNUSED(AlignV);
    if (selection.shapes.isEmpty()) return;
    Rect2 bounds;
    readouts.ShowPosition(
        design->GetSelectionInfoBounds(bounds), m_preferences.get(), toolHost.ProjectOriginOffset());
}

void MainWindow::UpdateUndoRedoTexts()
{
    const UndoRedoTexts texts = UndoRedoActionTexts(theApp.undoManager);
    ui->actionUndo->setText(texts.undo);
    ui->actionUndo->setEnabled(texts.canUndo);
    ui->actionRedo->setText(texts.redo);
    ui->actionRedo->setEnabled(texts.canRedo);
}

void MainWindow::UpdateShortcutToolTips()
{
    static const char* const Pairs[][2] = {
        { "pbStart", "actionStartLaser" },
        { "pbSendFile", "actionSend_to_Laser" },
        { "pbFrame", "actionFrame_Laser" },
        { "pbOFrame", "actionRubber_Band_Frame_Laser" },
        { "pbSaveToUFile", "actionSave_cut_file" },
    };
    // The job panel's buttons are found by name: the panel builds them.
    for (const auto& pair : Pairs)
        ApplyShortcutToolTip(
            findChild<QWidget*>(QLatin1String(pair[0])), findChild<QAction*>(QLatin1String(pair[1])));
}
