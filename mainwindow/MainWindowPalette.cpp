// The layer palette: the user's colours and the 32 layer buttons of the
// palette toolbar; their checks and the move of the selection to a clicked
// layer are the design commands'.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/SettingsPaths.h"
#include "core/AppContext.h"
#include "mainwindow/LayerTable.h"
#include "mainwindow/WindowChromeRules.h"
#include "mainwindow/design/LayerPalette.h"

#include <QFile>
#include <QToolButton>

void MainWindow::LoadPalette()
{
    theApp.currentLayerIndex = -1;
    QFile file(GetSettingsDir() + QStringLiteral("/palette.json"));
    if (file.exists() && file.open(QIODevice::ReadOnly)) ApplyPaletteDocument(file.readAll());
    BuildLayerTable();
}

void MainWindow::BuildLayerTable()
{
    // The table publishes its 32 layers in the application context.
    m_layers.reset();
    m_layers = std::make_unique<LayerTable>();
    QList<QAction*> buttons;
    for (QAction* action : ui->tbCutPalette->actions())
        if (!action->isSeparator()) buttons.append(action);
    design->Palette().SetActions(buttons);
    UpdatePaletteIcons();
}

void MainWindow::UpdatePaletteIcons()
{
    design->Palette().UpdateIcons();
}

void MainWindow::SetCurrentLayerIndex(int index)
{
    design->Palette().SetCurrentLayerIndex(index);
}

QToolButton* MainWindow::PaletteButton(int index) const
{
    const QList<QAction*>& buttons = design->Palette().Actions();
    if (index < 0 || index >= buttons.size()) return nullptr;
    return qobject_cast<QToolButton*>(ui->tbCutPalette->widgetForAction(buttons[index]));
}

void MainWindow::on_actionCut_0_triggered()
{
    AssignSelectionToLayer(0);
}

void MainWindow::on_actionCut_1_triggered()
{
    AssignSelectionToLayer(1);
}

void MainWindow::on_actionCut_2_triggered()
{
    AssignSelectionToLayer(2);
}

void MainWindow::on_actionCut_3_triggered()
{
    AssignSelectionToLayer(3);
}

void MainWindow::on_actionCut_4_triggered()
{
    AssignSelectionToLayer(4);
}

void MainWindow::on_actionCut_5_triggered()
{
    AssignSelectionToLayer(5);
}

void MainWindow::on_actionCut_6_triggered()
{
    AssignSelectionToLayer(6);
}

void MainWindow::on_actionCut_7_triggered()
{
    AssignSelectionToLayer(7);
}

void MainWindow::on_actionCut_8_triggered()
{
    AssignSelectionToLayer(8);
}

void MainWindow::on_actionCut_9_triggered()
{
    AssignSelectionToLayer(9);
}

void MainWindow::on_actionCut_10_triggered()
{
    AssignSelectionToLayer(10);
}

void MainWindow::on_actionCut_11_triggered()
{
    AssignSelectionToLayer(11);
}

void MainWindow::on_actionCut_12_triggered()
{
    AssignSelectionToLayer(12);
}

void MainWindow::on_actionCut_13_triggered()
{
    AssignSelectionToLayer(13);
}

void MainWindow::on_actionCut_14_triggered()
{
    AssignSelectionToLayer(14);
}

void MainWindow::on_actionCut_15_triggered()
{
    AssignSelectionToLayer(15);
}

void MainWindow::on_actionCut_16_triggered()
{
    AssignSelectionToLayer(16);
}

void MainWindow::on_actionCut_17_triggered()
{
    AssignSelectionToLayer(17);
}

void MainWindow::on_actionCut_18_triggered()
{
    AssignSelectionToLayer(18);
}

void MainWindow::on_actionCut_19_triggered()
{
    AssignSelectionToLayer(19);
}

void MainWindow::on_actionCut_20_triggered()
{
    AssignSelectionToLayer(20);
}

void MainWindow::on_actionCut_21_triggered()
{
    AssignSelectionToLayer(21);
}

void MainWindow::on_actionCut_22_triggered()
{
    AssignSelectionToLayer(22);
}

void MainWindow::on_actionCut_23_triggered()
{
    AssignSelectionToLayer(23);
}

void MainWindow::on_actionCut_24_triggered()
{
    AssignSelectionToLayer(24);
}

void MainWindow::on_actionCut_25_triggered()
{
    AssignSelectionToLayer(25);
}

void MainWindow::on_actionCut_26_triggered()
{
    AssignSelectionToLayer(26);
}

void MainWindow::on_actionCut_27_triggered()
{
    AssignSelectionToLayer(27);
}

void MainWindow::on_actionCut_28_triggered()
{
    AssignSelectionToLayer(28);
}

void MainWindow::on_actionCut_29_triggered()
{
    AssignSelectionToLayer(29);
}

void MainWindow::on_actionToolCut_1_triggered()
{
    AssignSelectionToLayer(30);
}

void MainWindow::on_actionToolCut_2_triggered()
{
    AssignSelectionToLayer(31);
}
