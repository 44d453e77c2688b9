/*
 * Builds the panel's buttons from the action list, then animates the panel between sizes. The
 * constructor fills the grid, gives all buttons one size and records the resulting size hint as
 * the full size, so the contents must be complete by then. The folding flag steers the rest: it
 * decides whether the end of an animation is reported as HideFinished, and it silences the leave
 * and outside-press handling. Pointer entry and exit go back to the owning button, which keeps the
 * fold timer.
 */
#include "controls/FoldedButtonPanel.h"

#include "app/UiStyle.h"
#include "controls/FoldedButton.h"
#include "core/AppContext.h"

#include <QAction>
#include <QApplication>
#include <QEasingCurve>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include <cmath>

// The panel has no parent widget, so it is not destroyed with its button; m_button is a QPointer
// that turns null then, hence the tests before each use.
FoldedButtonPanel::FoldedButtonPanel(FoldedButton* button, const QList<QAction*>& actions,
    const QStringList& captions, int rows, int columns, const QSize& iconSize, const QString& title)
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_button(button)
    , m_grid(new QGridLayout(this))
    , m_animation(this, "panelSize")
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    // Tool tips normally appear only in active windows, and this one is shown without being
    // activated.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setMouseTracking(true);
    setAutoFillBackground(true);
    setStyleSheet(
        QStringLiteral("FoldedButtonPanel {  background: palette(window);  border: 1px solid palette(mid);  "
                       "border-radius: 4px;}FoldedButtonPanel QToolButton {  background: palette(button);}"));

    m_grid->setContentsMargins(2, 2, 2, 2);
    m_grid->setSpacing(2);
    // Without a constraint from the layout the panel can become smaller than its contents, which
    // folding needs.
    m_grid->setSizeConstraint(QLayout::SetNoConstraint);

    const int n = static_cast<int>(actions.size());
    if (rows <= 0 || columns <= 0) {
        // A near-square grid: 7 actions give ceil(2.65) = 3 columns and (7 + 2) / 3 = 3 rows, the
        // last holding one button. The max keeps the division below valid for an empty list.
        columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n)))));
        rows = (n + columns - 1) / columns;
    }
    auto captionOf = [&](int i) { return i < captions.size() ? captions[i] : QString(); };
    int next = 0;
    int row = 0;
    for (; row < rows && next < n; ++row) {
        if (n - next < columns) {
            // A short last row is centred, and hidden actions leave no gap in it.
            auto* strip = new QHBoxLayout;
            strip->setSpacing(2);
            strip->setContentsMargins(0, 0, 0, 0);
            strip->addStretch();
            for (; next < n; ++next) {
                if (actions[next]->isVisible())
                    strip->addWidget(makeButton(actions[next], captionOf(next), iconSize));
            }
            strip->addStretch();
            m_grid->addLayout(strip, row, 0, 1, columns);
            continue;
        }
        // In a full row a hidden action still uses up its column, so its cell stays empty.
        for (int column = 0; column < columns; ++column, ++next) {
            if (actions[next]->isVisible())
                m_grid->addWidget(makeButton(actions[next], captionOf(next), iconSize), row, column);
        }
    }

    QSize largest;
    for (QToolButton* b : std::as_const(m_buttons))
        largest = largest.expandedTo(b->sizeHint());
    for (QToolButton* b : std::as_const(m_buttons))
        b->setFixedSize(largest);

    if (!title.isEmpty()) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setEnabled(false);
        // The loop leaves row at the first unused grid row, so the title goes below the buttons.
        m_grid->addWidget(line, row, 0, 1, columns);
        auto* label = new QLabel(title, this);
        label->setAlignment(Qt::AlignCenter);
        QFont font = label->font();
        const float base = theApp.uiStyle ? theApp.uiStyle->baseFontSize() : UiStyle::global().baseFontSize();
        font.setPixelSize(std::max(1, static_cast<int>(base + 1.0f)));
        label->setFont(font);
        m_grid->addWidget(label, row + 1, 0, 1, columns);
    }

    // Taken last, because the hint must include the equalised buttons and the title.
    m_fullSize = sizeHint();
    m_animation.setDuration(100);
    m_animation.setEasingCurve(QEasingCurve::OutQuad);
    connect(&m_animation, &QPropertyAnimation::finished, this, [this] {
        if (m_folding) emit HideFinished();
    });
    qApp->installEventFilter(this);
}

FoldedButtonPanel::~FoldedButtonPanel() = default;

QToolButton* FoldedButtonPanel::makeButton(QAction* action, const QString& caption, const QSize& iconSize)
{
    auto* b = new QToolButton(this);
    b->setDefaultAction(action);
    b->setAutoRaise(true);
    b->setIconSize(iconSize);
    if (!caption.isEmpty()) {
        // Must follow setDefaultAction, which sets the button's text from the action.
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
    connect(
        b, &QToolButton::triggered, this, [this](QAction* triggered) { emit ActionTriggered(triggered); });
    m_buttons.append(b);
    return b;
}

void FoldedButtonPanel::animateTo(const QSize& target)
{
    m_animation.stop();
    // Read from size(), since the panelSize getter returns the full size; a fold interrupted
    // halfway thus reverses from where it stands.
    m_animation.setStartValue(size());
    m_animation.setEndValue(target);
    m_animation.start();
}

void FoldedButtonPanel::enterEvent(QEnterEvent* event)
{
    // Cancels the check begun when the pointer left the button on its way here.
    if (m_button) m_button->stopHideCheck();
    QFrame::enterEvent(event);
}

void FoldedButtonPanel::leaveEvent(QEvent* event)
{
    if (m_button && !m_folding) m_button->startHideCheck();
    QFrame::leaveEvent(event);
}

bool FoldedButtonPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && !m_folding) {
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        // A press on the button is left to the button, which toggles the panel itself.
        const bool onButton = m_button && m_button->rect().contains(m_button->mapFromGlobal(global));
        // Deferred deletion, as the panel is still inside its own event filter; the press goes on
        // to its target.
        if (!frameGeometry().contains(global) && !onButton) deleteLater();
    }
    return QFrame::eventFilter(watched, event);
}
