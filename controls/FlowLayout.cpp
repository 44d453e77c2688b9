/*
 * Arranges items in rows by one routine, arrangeItems, which serves both measuring and placing. Qt
 * asks heightForWidth for the height at a given width, then setGeometry repeats the same walk and
 * moves the items, so the two cannot disagree. Spacings come from the constructor, or else from
 * the parent or the style.
 */
#include "controls/FlowLayout.h"

#include <QWidget>

FlowLayout::FlowLayout(int margin, int horizontalSpacing, int verticalSpacing)
    : m_horizontalSpacing(horizontalSpacing)
    , m_verticalSpacing(verticalSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items, and QLayout's destructor does not delete them. Deleting a
    // widget's item leaves the widget alone.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrangeItems(QRect(0, 0, width, 0), false);
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrangeItems(rect, true);
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
    // Only the largest single item counts, since the layout can always wrap down to one column;
    // the real height comes from heightForWidth.
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

int FlowLayout::horizontalSpacing() const
{
    return m_horizontalSpacing >= 0 ? m_horizontalSpacing
                                    : defaultSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const
{
    return m_verticalSpacing >= 0 ? m_verticalSpacing : defaultSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int FlowLayout::defaultSpacing(QStyle::PixelMetric metric) const
{
    QObject* owner = parent();
    // Without a parent there is no style to ask; spacingFor takes -1 as no answer and goes on to
    // the item's own widget.
    if (!owner) return -1;
    if (owner->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(owner);
        return widget->style()->pixelMetric(metric, nullptr, widget);
    }
    // A layout's parent is either a widget or another layout, which makes this cast valid.
    return static_cast<QLayout*>(owner)->spacing();
}

int FlowLayout::spacingFor(const QLayoutItem* item, int own, Qt::Orientation orientation) const
{
    if (own >= 0) return own;
    const int spacing = defaultSpacing(orientation == Qt::Horizontal ? QStyle::PM_LayoutHorizontalSpacing
                                                                     : QStyle::PM_LayoutVerticalSpacing);
    if (spacing != -1) return spacing;
    const QWidget* widget = item->widget();
    if (!widget) return 0;
    return widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, orientation);
}

// With an area 100 wide at 0, spacing 10 and three items of 40 by 20, the first two go to x 0 and
// 50. The third would start at 100 and end at 140, past the right edge, so it moves to x 0, y 30,
// and the height used is 50 plus margins.
int FlowLayout::arrangeItems(const QRect& rect, bool place) const
{
    const QMargins margins = contentsMargins();
    const QRect area = rect.adjusted(margins.left(), margins.top(), -margins.right(), -margins.bottom());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    bool lineHasItem = false;
    for (QLayoutItem* item : m_items) {
        const int spaceX = spacingFor(item, m_horizontalSpacing, Qt::Horizontal);
        const int spaceY = spacingFor(item, m_verticalSpacing, Qt::Vertical);
        const QSize hint = item->sizeHint();
        // The very first item is never wrapped, so one wider than the area does not leave an empty
        // row above it.
        if (x + hint.width() > area.right() && lineHasItem) {
            x = area.x();
            y += lineHeight + spaceY;
            lineHeight = 0;
        }
        lineHasItem = true;
        if (place) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + spaceX;
        lineHeight = std::max(lineHeight, hint.height());
    }
    // y started below the top margin, so that margin is already included; an empty layout returns
    // just the two margins.
    return y + lineHeight - rect.y() + margins.bottom();
}
