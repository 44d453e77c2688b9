/*
 * Builds the caption, spin box and preset menu, and keeps the spin box as the one place where the
 * value lives. Typed values and chosen presets both change the spin box, whose signal is passed on
 * as valueChanged; setValue goes around that signal. The preset list and the menu actions are
 * matched by position, so subclasses can swap the list through usePresets without rebuilding the
 * menu.
 */
#include "controls/EasyFloatWidget.h"

#include "controls/StyleSheetNamed.h"
#include "core/widgets/SpinBoxValues.h"

#include <QAction>
#include <QBoxLayout>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace {

QString presetText(float value)
{
    // Six significant digits hide the noise of the float: 0.1f widens to 0.100000001..., yet reads
    // "0.1".
    return QString::number(value, 'g', 6);
}

} // namespace

EasyFloatWidget::EasyFloatWidget(
    const QString& caption, const QList<float>& presets, int layout, QWidget* parent)
    : QWidget(parent)
    , m_spinBox(new QDoubleSpinBox(this))
    , m_caption(new QLabel(caption, this))
    , m_presets(presets)
    , m_menuButton(new QPushButton(this))
    , m_menu(new QMenu(this))
{
    QBoxLayout* outer = nullptr;
    if (layout == 1) {
        m_caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        outer = new QHBoxLayout(this);
    } else {
        m_caption->setAlignment(Qt::AlignCenter);
        outer = new QVBoxLayout(this);
    }
    m_menuButton->setStyleSheet(StyleSheetNamed(QStringLiteral("EasyFloatWidgetMnuButton")));
    m_menuButton->setMenu(m_menu);
    auto* field = new QHBoxLayout;
    field->addWidget(m_spinBox);
    field->addWidget(m_menuButton);
    outer->setContentsMargins(3, 0, 3, 0);
    outer->addWidget(m_caption);
    outer->addLayout(field);

    // The actions are made here only; their order in m_presetActions is what later turns a
    // triggered action into an index.
    for (float preset : m_presets) {
        auto* action = new QAction(presetText(preset), this);
        connect(action, &QAction::triggered, this, &EasyFloatWidget::_onActionTriggered);
        m_presetActions.append(action);
        m_menu->addAction(action);
    }
    if (layout == 2) outer->addStretch();

    connect(m_spinBox, &QDoubleSpinBox::valueChanged, this,
        [this](double value) { emit valueChanged(static_cast<float>(value)); });
}

EasyFloatWidget::EasyFloatWidget(QWidget* parent)
    : EasyFloatWidget(tr("Number"), { 0.1f, 1.0f, 10.0f, 100.0f }, 2, parent)
{
}

void EasyFloatWidget::updateUnits()
{
    SetSpinBoxValuesKeep(m_spinBox, 0.0f, 1000.0f, 5.0f, 1);
}

void EasyFloatWidget::setCaption(const QString& text)
{
    m_caption->setText(text);
}

void EasyFloatWidget::setUnitText(const QString& text)
{
    m_unitText = text;
    m_spinBox->setSuffix(m_showUnits ? m_unitText : QString());
}

void EasyFloatWidget::setShowUnits(bool show)
{
    // The text itself stays in m_unitText, so units that are hidden and shown again need no new
    // setUnitText.
    m_spinBox->setSuffix(show ? m_unitText : QString());
    m_showUnits = show;
}

void EasyFloatWidget::setValue(float value)
{
    // The blocker silences the spin box and with it the forwarding lambda, so an owner can write a
    // converted value back without being notified of its own change.
    const QSignalBlocker blocker(m_spinBox);
    m_spinBox->setValue(value);
}

float EasyFloatWidget::value() const
{
    return static_cast<float>(m_spinBox->value());
}

void EasyFloatWidget::_onButtonClicked()
{
    choosePreset(m_presetButtons.indexOf(sender()));
}

void EasyFloatWidget::_onActionTriggered()
{
    choosePreset(m_presetActions.indexOf(qobject_cast<QAction*>(sender())));
}

// Unlike setValue this leaves the signals on, so a preset that changes the number is reported like
// typed input. An index of -1, from a sender that is not in the list, does nothing.
void EasyFloatWidget::choosePreset(int index)
{
    // The menu has one action per entry of the constructor's list; a list in
    // force that is shorter leaves the extra actions without effect.
    if (index >= 0 && index < m_presets.size()) m_spinBox->setValue(m_presets.at(index));
}

void EasyFloatWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int side = m_spinBox->height();
    m_menuButton->setMinimumSize(side, side);
    m_menuButton->setMaximumSize(side, side);
}

void EasyFloatWidget::usePresets(const QList<float>& presets, const QString& unitLabel)
{
    m_presets = presets;
    for (int i = 0; i < m_presetActions.size() && i < m_presets.size(); ++i)
        m_presetActions.at(i)->setText(QStringLiteral("%1 %2").arg(presetText(m_presets.at(i)), unitLabel));
    // The leading space separates number and unit, as in "1.0 mm".
    setUnitText(QStringLiteral(" %1").arg(unitLabel));
}
