// Enabling the window's actions by document, selection and mode; the rules
// themselves are in ActionEnablingRules.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/Preferences.h"
#include "controls/QNumEdit.h"
#include "controls/QNumEntry.h"
#include "controls/QXYControl.h"
#include "core/AppContext.h"
#include "editor/ToolMode.h"
#include "editor/UITool.h"
#include "editor/widgets/EditWindow.h"
#include "mainwindow/ActionEnablingRules.h"
#include "project/Project.h"
#include "ui/layers/LayersPanel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QShowEvent>

void MainWindow::EnableDocumentActions(bool enable)
{
    // The states are worked out from the facts passed in and then applied in one go, so which
    // action follows which fact is decided by the rules and not here.
    actionRegistry.Apply(DocumentActionStates(
        enable, SelectionActionsAllowed(ui->ewEdit), theApp.selectionInfo.ShapeMakerPossible));
    numericBar.ToolOptionLabel()->setEnabled(enable);
    // Unlike its label, the field ignores the enable argument and follows the tool mode.
    numericBar.ToolOptionField()->setEnabled(ToolOptionFieldEnabled(ToolMode()));
}

void MainWindow::UpdateSelectionActions()
{
    // Must come first, since the facts below are read from the selection.
    selection.UpdateInfo();
    SelectionEnablingFacts facts = SelectionFactsOf(selection);
    facts.allowed = SelectionActionsAllowed(ui->ewEdit);
    // What can be pasted depends on the preference, so both the system clipboard and the design's
    // own are offered to the rule.
    facts.pasteAvailable = PasteAvailable(m_preferences->UseSystemClipboard,
        QGuiApplication::clipboard()->mimeData(), !design->InternalClipboard().shapes.isEmpty());
    facts.layerSelected = HasSelectedLayer(designDocks.Layers());
    facts.pageHasShapes = m_project && m_project->FirstShapeOfCurrentPage() != nullptr;
    actionRegistry.Apply(SelectionActionStates(facts));
    const bool fields = SelectionFieldsEnabled(facts);
    numericBar.EnableFields(fields);
}

void MainWindow::onSetPositionModeRequested(bool on)
{
    if (on) {
        // The tool mode is set before the actions in both branches, because EnableDocumentActions
        // reads it for the option field. In the other order the field would follow the previous
        // mode.
        SetToolMode(ToolMode_NoTool);
        EnableDocumentActions(false);
    } else {
        SetToolMode(ToolMode_Unset);
        EnableDocumentActions(m_project != nullptr);
    }
}

void MainWindow::showEvent(QShowEvent* event)
{
    // Show events can come more than once in a window's life, so everything called here has to
    // bear repeating.
    QMainWindow::showEvent(event);
    displayChecks.PlaceMainWindowOnFirstShow();
    // Some document commands also need the design view on screen, which it
    // was not while the window was built.
    if (!ControlMode()) EnableDocumentActions(m_project != nullptr);
    fixMenuMnemonicConflicts();
}
