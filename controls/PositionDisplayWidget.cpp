/*
 * Lays out a title and three axis labels in one grid row and shows stored millimetre values in
 * display units. setPosition merges the given coordinates into m_axes and then calls refresh,
 * which rebuilds texts and styles from that state. The stored values stay unscaled, so a change of
 * units or theme needs nothing but another refresh.
 */
#include "controls/PositionDisplayWidget.h"

#include "controls/ReadoutSlot.h"
#include "controls/StyleSheetNamed.h"
#include "core/AppContext.h"

#include <QGridLayout>
#include <QLabel>

namespace {

constexpr const char* kAxisNames[] = { "X", "Y", "Z" };

} // namespace

PositionDisplayWidget::PositionDisplayWidget(const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(3, 0, 3, 0);
    m_title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_title, 0, 0);
    for (int i = 0; i < 3; ++i) {
        const QString name = QLatin1String(kAxisNames[i]);
        Axis& axis = m_axes[i];
        // This text stands until the first refresh, which replaces it with "--" or with the name
        // and value.
        axis.label = new QLabel(name + QLatin1Char(':'), this);
        axis.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        axis.label->setStyleSheet(StyleSheetNamed(QStringLiteral("PanelLabel") + name));
        // A new position lays out its own slot, not the window.
        grid->addWidget(new ReadoutSlot(axis.label, this), 0, i + 1);
    }
}

void PositionDisplayWidget::setTitle(const QString& text)
{
    m_title->setText(text);
}

void PositionDisplayWidget::setPosition(
    std::optional<float> x, std::optional<float> y, std::optional<float> z)
{
    const std::optional<float> given[] = { x, y, z };
    for (int i = 0; i < 3; ++i) {
        // After (1, 2, 3), a call that gives z = 5 alone leaves 1, 2, 5.
        if (given[i]) {
            m_axes[i].value = *given[i];
            m_axes[i].set = true;
        }
    }
    refresh();
}

void PositionDisplayWidget::refresh()
{
    // Read at each call, not kept, so the texts follow the current units: with a scale of 0.5 a
    // stored 25 reads "X: 12.50".
    const float scale = theApp.controlUnits.distanceScale;
    for (int i = 0; i < 3; ++i) {
        const QString name = QLatin1String(kAxisNames[i]);
        const Axis& axis = m_axes[i];
        // A style sheet set again, even the same one, restyles the label and
        // lays out the window around it: only a changed one is set.
        const QString sheet = StyleSheetNamed(QStringLiteral("PanelLabel") + name);
        if (axis.label->styleSheet() != sheet) axis.label->setStyleSheet(sheet);
        if (axis.set)
            axis.label->setText(
                QStringLiteral("%1: %2").arg(name, QString::number(axis.value * scale, 'f', 2)));
        else
            axis.label->setText(QStringLiteral("--"));
    }
}
