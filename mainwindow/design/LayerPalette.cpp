// The layer palette's buttons.

#include "mainwindow/design/LayerPalette.h"

#include "app/Core_Theme.h"
#include "app/widgets/LayerIcons.h"
#include "core/AppContext.h"
#include "shapes/Layer.h"
#include "shapes/LayerPalette.h"

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <utility>

namespace {

// A swatch in the layer's colour with its label in a readable colour.
QIcon SwatchIcon(const QColor& colour, const QString& label)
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

void LayerPalette::SetActions(const QList<QAction*>& list)
{
    actions = list;
}

void LayerPalette::UpdateIcons()
{
    for (int i = 0; i < actions.size(); ++i) {
        const QString label
            = i < FirstToolLayer ? QString::number(i) : QStringLiteral("T%1").arg(i - FirstToolLayer + 1);
        actions[i]->setIcon(SwatchIcon(PaletteColour(i), label));
    }
}

void LayerPalette::SetCurrentLayerIndex(int index)
{
    const int old = theApp.currentLayerIndex;
    const bool guarded = std::exchange(guard, true);
    if (old != index) {
        if (old >= 0 && old < actions.size()) actions[old]->setChecked(false);
        theApp.currentLayerIndex = index;
    }
    if (index >= 0 && index < actions.size()) actions[index]->setChecked(true);
    guard = guarded;
}

void LayerPalette::RestoreChecks(int uncheck)
{
    guard = true;
    if (uncheck >= 0 && uncheck < actions.size()) actions[uncheck]->setChecked(false);
    const int current = theApp.currentLayerIndex;
    if (current >= 0 && current < actions.size()) actions[current]->setChecked(true);
    guard = false;
}

void LayerPalette::UpdateLayerIcons()
{
    if (theApp.theme) {
        SetLayerIcons(MakeLayerIcons(*theApp.theme));
        return;
    }
    SetLayerIcons(MakeLayerIcons(Core_Theme()));
}
