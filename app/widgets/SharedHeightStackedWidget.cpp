/*
 * Keeps a window at one size while the pages of a stack show or hide widgets elsewhere in it. Each
 * group's height is measured by toggling it, the tallest sum of a page and its groups becomes the
 * shared height, and the size hints return that height less the groups now shown. A page change
 * switches the window's layout off, measures if groups were added, toggles the groups and then
 * lays out once. All of this relies on each group's shown flag matching what its widgets display.
 */
#include "app/widgets/SharedHeightStackedWidget.h"

#include <QLayout>

namespace {

bool visibleOnPage(const VisibilityGroup& group, int page)
{
    return group.pages.value(page, group.defaultVisible);
}

} // namespace

void RefreshWidgetGeometry(QWidget* widget)
{
    if (!widget) return;
    widget->ensurePolished();
    const QList<QWidget*> descendants = widget->findChildren<QWidget*>();
    for (QWidget* child : descendants) {
        child->ensurePolished();
        child->updateGeometry();
    }
    // updateGeometry() does not notify the parent's layout for an explicitly hidden widget, so the
    // layouts are invalidated directly as well.
    if (QLayout* layout = widget->layout()) layout->invalidate();
    // Inner layouts are children of the layouts holding them.
    for (QLayout* layout : widget->findChildren<QLayout*>())
        layout->invalidate();
}

// With two widgets and a visibility list of {false}, showing the group leaves the first hidden and
// shows the second; hiding it hides both. group.shown is not updated here, so a lasting change
// must set it too.
void ApplyGroupVisibility(const VisibilityGroup& group, bool visible)
{
    for (int i = 0; i < group.widgets.size(); ++i) {
        QWidget* widget = group.widgets.at(i);
        if (!widget) continue;
        widget->setVisible(visible && group.visibility.value(i, true));
    }
}

int MeasureVisibilityGroup(QWidget* widget, VisibilityGroup& group)
{
    QWidget* window = widget ? widget->window() : nullptr;
    if (!window || group.widgets.isEmpty()) return -1;
    const bool shown = group.shown;
    RefreshWidgetGeometry(window);
    const int now = window->sizeHint().height();
    // group.shown keeps its value during the trial, so a stack's own hint subtracts the same
    // amount in both readings and cancels out of the difference.
    ApplyGroupVisibility(group, !shown);
    RefreshWidgetGeometry(window);
    const int switched = window->sizeHint().height();
    // A layout leaves hidden widgets out of its hint, so the reference width is read while the
    // group is visible: here for a hidden group, after switching back for a shown one.
    if (group.widthReference && !shown) group.width = group.widthReference->sizeHint().width();
    ApplyGroupVisibility(group, shown);
    RefreshWidgetGeometry(window);
    if (group.widthReference) {
        if (shown) group.width = group.widthReference->sizeHint().width();
    } else {
        int width = 0;
        for (const QPointer<QWidget>& member : group.widgets) {
            if (member) width = qMax(width, member->sizeHint().width());
        }
        group.width = width;
    }
    return shown ? now - switched : switched - now;
}

SharedHeightStackedWidget::SharedHeightStackedWidget(QWidget* parent)
    : QStackedWidget(parent)
{
    connect(this, &QStackedWidget::currentChanged, this, &SharedHeightStackedWidget::HandleCurrentChanged);
}

SharedHeightStackedWidget::~SharedHeightStackedWidget() = default;

int SharedHeightStackedWidget::addVisibilityGroup(const VisibilityGroup& group)
{
    groups << group;
    dirty = true;
    return int(groups.size()) - 1;
}

void SharedHeightStackedWidget::beginUpdate()
{
    // Only the outermost begin acts. A layout that is already off is not recorded, so endUpdate()
    // leaves it off and does not resize the window.
    if (batchDepth++ > 0) return;
    layoutSwitchedOff = false;
    QWidget* w = window();
    if (w != this && w->layout() && w->layout()->isEnabled()) {
        w->layout()->setEnabled(false);
        layoutSwitchedOff = true;
    }
}

void SharedHeightStackedWidget::endUpdate()
{
    if (batchDepth == 0 || --batchDepth > 0) return;
    QWidget* w = window();
    if (w == this) return;
    if (layoutSwitchedOff && w->layout()) {
        w->layout()->setEnabled(true);
        RefreshWidgetGeometry(w);
        w->adjustSize();
        layoutSwitchedOff = false;
    } else {
        RefreshWidgetGeometry(w);
    }
}

void SharedHeightStackedWidget::HandleCurrentChanged(int index)
{
    // Showing or hiding a group may change the page again; that change is
    // not followed.
    if (inPageChange) return;
    inPageChange = true;
    beginUpdate();
    if (dirty) recomputeSharedHeight();
    for (VisibilityGroup& group : groups) {
        const bool visible = visibleOnPage(group, index);
        if (visible != group.shown) {
            ApplyGroupVisibility(group, visible);
            group.shown = visible;
        }
    }
    // The shown flags feed the size hints, so the stack announces its new hint only after they are
    // updated.
    updateGeometry();
    endUpdate();
    inPageChange = false;
}

void SharedHeightStackedWidget::recomputeSharedHeight()
{
    dirty = false;
    if (groups.isEmpty()) {
        shared = -1;
        widestGroup = 0;
        return;
    }
    RefreshWidgetGeometry(this);
    widestGroup = 0;
    for (VisibilityGroup& group : groups) {
        group.height = MeasureVisibilityGroup(this, group);
        widestGroup = qMax(widestGroup, group.width);
    }
    int tallestPage = 0;
    for (int i = 0; i < count(); ++i)
        tallestPage = qMax(tallestPage, widget(i)->sizeHint().height());
    // The frame and margins the stack adds around its pages.
    const int extra = QFrame::sizeHint().height() - tallestPage;
    // With a page of 200 whose group adds 60 and a page of 240 without it, the shared height is
    // 260. The stack then asks for 200 on the first page and 260 on the second, and the window
    // needs 260 for both.
    int height = 0;
    for (int i = 0; i < count(); ++i) {
        int pageHeight = widget(i)->sizeHint().height() + (extra >= 1 ? extra : 0);
        for (const VisibilityGroup& group : groups) {
            if (group.height > 0 && visibleOnPage(group, i)) pageHeight += group.height;
        }
        height = qMax(height, pageHeight);
    }
    shared = height;
}

int SharedHeightStackedWidget::shownGroupsHeight() const
{
    int height = 0;
    for (const VisibilityGroup& group : groups) {
        if (group.shown && group.height > 0) height += group.height;
    }
    return height;
}

QSize SharedHeightStackedWidget::sizeHint() const
{
    QSize hint = QFrame::sizeHint();
    if (!groups.isEmpty() && shared != -1) {
        hint.setWidth(qMax(hint.width(), widestGroup));
        hint.setHeight(shared - shownGroupsHeight());
    }
    return hint;
}

QSize SharedHeightStackedWidget::minimumSizeHint() const
{
    QSize hint = QWidget::minimumSizeHint();
    if (!groups.isEmpty() && shared != -1) {
        hint.setWidth(qMax(QFrame::sizeHint().width(), widestGroup));
        hint.setHeight(shared - shownGroupsHeight());
    }
    return hint;
}
