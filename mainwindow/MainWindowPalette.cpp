// The layer palette: the user's colours, the 32 layer buttons and the current
// layer; the move of the selection to a clicked layer is the design commands'.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/SettingsPaths.h"
#include "core/AppContext.h"
#include "mainwindow/LayerTable.h"
#include "mainwindow/WindowChromeRules.h"
#include "shapes/Layer.h"
#include "shapes/LayerPalette.h"
#include "shapes/Shape.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace {

// A swatch in the layer's colour with its label in a readable colour.
QIcon PaletteIcon(const QColor& colour, const QString& label)
{
    QPixmap pixmap(36, 36);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(80, 80, 80), 1.5));
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(1, 1, 34, 34), 5, 5);
    QFont font = painter.font();
    font.setPixelSize(15);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(colour.lightness() > 140 ? Qt::black : Qt::white);
    painter.drawText(QRect(0, 0, 36, 36), Qt::AlignCenter, label);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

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
    paletteActions.clear();
    for (QAction* action : ui->tbCutPalette->actions())
        if (!action->isSeparator()) paletteActions.append(action);
    UpdatePaletteIcons();
}

void MainWindow::UpdatePaletteIcons()
{
    for (int i = 0; i < paletteActions.size(); ++i) {
        const QString label
            = i < FirstToolLayer ? QString::number(i) : QStringLiteral("T%1").arg(i - FirstToolLayer + 1);
        paletteActions[i]->setIcon(PaletteIcon(PaletteColour(i), label));
    }
}

void MainWindow::SetCurrentLayerIndex(int index)
{
    const int old = theApp.currentLayerIndex;
    const bool guarded = std::exchange(paletteGuard, true);
    if (old != index) {
        if (old >= 0 && old < paletteActions.size()) paletteActions[old]->setChecked(false);
        theApp.currentLayerIndex = index;
    }
    if (index >= 0 && index < paletteActions.size()) paletteActions[index]->setChecked(true);
    paletteGuard = guarded;
}

QToolButton* MainWindow::PaletteButton(int index) const
{
    if (index < 0 || index >= paletteActions.size()) return nullptr;
    return qobject_cast<QToolButton*>(ui->tbCutPalette->widgetForAction(paletteActions[index]));
}

void MainWindow::SetPaletteChecks(int uncheck)
{
    // A refused move: the clicked button goes back, the current one stays.
    paletteGuard = true;
    if (uncheck >= 0 && uncheck < paletteActions.size()) paletteActions[uncheck]->setChecked(false);
    const int current = theApp.currentLayerIndex;
    if (current >= 0 && current < paletteActions.size()) paletteActions[current]->setChecked(true);
    paletteGuard = false;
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
