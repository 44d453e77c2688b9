/*
 * Folds a content frame open and shut by animating its maximum height between 0 and the height its
 * layout asks for. The header button's checked state is the single record of open or shut; each
 * toggle passes through onHeaderToggled, which measures the content, picks a direction and starts
 * the animation. onAnimationFinished then lifts the height limit of an opened frame.
 */
#include "controls/QExpandingFrame.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPropertyAnimation>
#include <QToolButton>

namespace {

constexpr int kUnlimitedHeight = 16777215; // QWIDGETSIZE_MAX

} // namespace

QExpandingFrame::QExpandingFrame(QWidget* parent, bool expanded)
    : QFrame(parent)
    , m_headerButton(new QToolButton(this))
    , m_layout(new QVBoxLayout(this))
{
    m_headerButton->setCheckable(true);
    m_headerButton->setStyleSheet(headerStyle);
    m_headerButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_headerButton->setArrowType(Qt::RightArrow);
    // The signal goes first: a frame that springs back shut then reports its
    // final state last.
    connect(m_headerButton, &QToolButton::toggled, this, &QExpandingFrame::expandedChanged);
    connect(m_headerButton, &QToolButton::toggled, this, &QExpandingFrame::onHeaderToggled);
    m_layout->addWidget(m_headerButton);

    auto* content = new QFrame(this);
    new QVBoxLayout(content);
    m_content = content;
    m_layout->addWidget(m_content);
    m_expandedHeight = m_content->height();

    buildAnimation();
    connect(&m_animationGroup, &QAbstractAnimation::finished, this, &QExpandingFrame::onAnimationFinished);

    if (expanded) {
        // The content is still empty here, so letting onHeaderToggled run would uncheck the button
        // again. With the signal blocked, the arrow and the height limit are set by hand.
        const QSignalBlocker blocker(m_headerButton);
        m_headerButton->setChecked(true);
        m_headerButton->setArrowType(Qt::DownArrow);
        m_content->setMaximumHeight(kUnlimitedHeight);
    }
}

void QExpandingFrame::setTitle(const QString& title)
{
    m_headerButton->setText(QLatin1Char(' ') + title);
}

void QExpandingFrame::addContentWidget(QWidget* widget)
{
    m_content->layout()->addWidget(widget);
    m_expandedHeight += widget->height();
    refreshExpandedHeight();
}

bool QExpandingFrame::isExpanded() const
{
    return m_headerButton->isChecked();
}

bool QExpandingFrame::hasContent() const
{
    return m_content && m_content->layout() && m_content->layout()->count() > 0;
}

void QExpandingFrame::buildAnimation()
{
    if (!m_content) return;
    // takeAnimation hands ownership to the caller, so the old animation is deleted here.
    if (m_animationGroup.animationCount() > 0) delete m_animationGroup.takeAnimation(0);
    auto* animation = new QPropertyAnimation(m_content, "maximumHeight");
    const QMargins margins = m_content->contentsMargins();
    animation->setStartValue(0);
    // A provisional end value: refreshExpandedHeight replaces it before a toggle starts the
    // animation.
    animation->setEndValue(margins.top() + m_content->height() + margins.bottom());
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setDuration(duration);
    m_animationGroup.addAnimation(animation);
    // Layout requests are normally posted; delivering them at each step lets
    // the frame's ancestors resize along with the animation.
    connect(animation, &QVariantAnimation::valueChanged, this, [this] {
        for (QWidget* widget = this; widget; widget = widget->parentWidget())
            QCoreApplication::sendPostedEvents(widget, QEvent::LayoutRequest);
    });
    if (!m_headerButton->isChecked()) m_content->setMaximumHeight(0);
}

void QExpandingFrame::onHeaderToggled(bool checked)
{
    m_headerButton->setArrowType(checked ? Qt::DownArrow : Qt::RightArrow);
    // Unchecking, and checking a frame without content, both count as closing.
    const bool expands = checked && hasContent();
    // Measured before the start, since the content or its width may have changed since the last
    // toggle.
    refreshExpandedHeight();
    // A toggle during a run turns the animation round where it stands, because start() does
    // nothing while it is already running.
    m_animationGroup.setDirection(expands ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    // Running backwards from the end would open a shut frame for a moment.
    const bool shut
        = m_content->maximumHeight() == 0 && m_animationGroup.state() != QAbstractAnimation::Running;
    if (expands || !shut) m_animationGroup.start();
    // For an empty frame this calls the slot once more with checked false; expands is then false
    // too, the states agree and the recursion ends.
    if (m_headerButton->isChecked() != expands) m_headerButton->setChecked(expands);
}

void QExpandingFrame::onAnimationFinished()
{
    // Without lifting the limit, an open frame could not grow when its content does. After
    // closing, the limit stays at 0.
    if (m_animationGroup.direction() == QAbstractAnimation::Forward && hasContent())
        m_content->setMaximumHeight(kUnlimitedHeight);
}

void QExpandingFrame::refreshExpandedHeight()
{
    if (!m_content) return;
    const int width = m_content->width();
    // Wrapping content needs more height the narrower it is, so the real width counts; before
    // there is one, the size hint serves.
    m_expandedHeight = m_content->hasHeightForWidth() && width >= 1 ? m_content->heightForWidth(width)
                                                                    : m_content->sizeHint().height();
    if (m_animationGroup.animationCount() > 0)
        if (auto* animation = qobject_cast<QPropertyAnimation*>(m_animationGroup.animationAt(0)))
            animation->setEndValue(m_expandedHeight);
}
