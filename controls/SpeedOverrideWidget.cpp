/*
 * Builds the override buttons from one table and turns each click into a signal carrying that
 * button's change code. A click leaves the shown percentage alone; it changes only through
 * setPercent.
 */
#include "controls/SpeedOverrideWidget.h"

#include "controls/ControlsResources.h"
#include "controls/StyleSheetNamed.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// One button: the code it emits, its caption and the resource path of its icon. The caption of
// code 0 is replaced by a translated one when the button is made.
struct OverrideButton
{
    int code;
    const char* text;
    const char* icon;
};

// In code order, -2 first.
constexpr OverrideButton kButtons[] = {
    { -2, "-10%", ":res/icons/arrow-203-down-128.png" },
    { -1, "-1%", ":res/icons/arrow-203-down-128.png" },
    { 0, "Reset", ":res/icons/ccw-2-128.png" },
    { 1, "+1%", ":res/icons/arrow-141-up-128.png" },
    { 2, "+10%", ":res/icons/arrow-141-up-128.png" },
};

} // namespace

SpeedOverrideWidget::SpeedOverrideWidget(int orientation, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_percent(new QLabel(QStringLiteral("100%"), this))
{
    InitControlsResources();
    for (const OverrideButton& entry : kButtons) {
        const QString text = entry.code == 0 ? tr("Reset") : QString::fromLatin1(entry.text);
        auto* button = new QPushButton(QIcon(QString::fromLatin1(entry.icon)), text, this);
        const int code = entry.code;
        connect(button, &QPushButton::clicked, this, [this, code] { emit overrideRequested(code); });
        // Codes -2 to 2 map to indexes 0 to 4, the same shift button() uses. The table must hold
        // each code once, or an entry of the array stays null and the layout loops below would use
        // it.
        m_buttons[code + 2] = button;
    }

    if (orientation == 1) {
        auto* row = new QHBoxLayout(this);
        // The stretch gives the title the spare width, which keeps the percentage next to the
        // buttons.
        row->addWidget(m_title, 1);
        row->addWidget(m_percent);
        for (QPushButton* button : m_buttons) // decreasing first
            row->addWidget(button);
    } else {
        auto* column = new QVBoxLayout(this);
        auto* head = new QHBoxLayout;
        head->addWidget(m_title, 1);
        head->addWidget(m_percent);
        column->addLayout(head);
        for (auto it = m_buttons.rbegin(); it != m_buttons.rend(); ++it) // "+10%" on top
            column->addWidget(*it);
    }
}

void SpeedOverrideWidget::setPercent(int value)
{
    // Only "%1" is a placeholder; the second percent sign stays, so 85 reads "85%".
    m_percent->setText(QStringLiteral("%1%").arg(value));
}

void SpeedOverrideWidget::setTitle(const QString& text)
{
    m_title->setText(text);
    // The other captions are plain numbers and need no translation.
    button(0)->setText(tr("Reset"));
}

void SpeedOverrideWidget::setButtonIconSize(const QSize& size)
{
    for (QPushButton* button : m_buttons)
        button->setIconSize(size);
}

void SpeedOverrideWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Fetched at every show rather than once in the constructor, so the labels take the style that
    // StyleSheetNamed returns at that moment.
    const QString bold = StyleSheetNamed(QStringLiteral("LabelBold"));
    m_title->setStyleSheet(bold);
    m_percent->setStyleSheet(bold);
}
