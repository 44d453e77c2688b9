#include "app/widgets/FitWidgetOnScreen.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

void FitWidgetOnScreen(QWidget* widget, bool shrink)
{
    if (!widget) return;
    QScreen* screen = widget->screen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    if (available.size().isEmpty() || widget->geometry().size().isEmpty()) return;

    QRect frame = widget->frameGeometry();
    const QRect inner = widget->geometry();
    // Decorations on each side, so that the frame can be placed and the
    // client area derived from it.
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
        frame.right() - inner.right(), frame.bottom() - inner.bottom());
    if (available.contains(frame)) return;

    if (shrink) {
        const QSize hint = widget->sizeHint();
        const QSize minimum = widget->minimumSize();
        const int marginsX = margins.left() + margins.right();
        const int marginsY = margins.top() + margins.bottom();
        if (frame.width() > available.width())
            frame.setWidth(
                marginsX + std::max(minimum.width(), std::min(available.width() - 40, hint.width())));
        if (frame.height() > available.height())
            frame.setHeight(
                marginsY + std::max(minimum.height(), std::min(available.height() - 40, hint.height())));
    }
    frame.moveCenter(available.center());
    widget->setGeometry(frame.marginsRemoved(margins));
}
