#pragma once

#include <QList>
#include <QMap>
#include <QPointer>
#include <QStackedWidget>

class QLayout;

// Widgets elsewhere in the window that some pages of a
// SharedHeightStackedWidget show and others hide.
struct VisibilityGroup
{
    QList<QPointer<QWidget>> widgets; // a deleted widget is skipped
    // Per widget position, the visibility it gets when the group is shown;
    // positions beyond the list are shown.
    QList<bool> visibility;
    // Gives the group's width when set; else the widest widget does.
    QPointer<QLayout> widthReference;
    bool defaultVisible = true; // on pages the page map does not name
    QMap<int, bool> pages; // page index to visibility
    bool shown = true; // the group's current state
    int height = 0; // measured: the window height showing the group adds
    int width = 0; // measured
};

// Polishes the widget and its descendants and invalidates their layouts, so
// that the next size hint is computed afresh.
void RefreshWidgetGeometry(QWidget* widget);
// Shows the group's widgets with their remembered visibility, or hides them.
void ApplyGroupVisibility(const VisibilityGroup& group, bool visible);
// The height the group adds to the widget's window when shown (measured by
// switching it over and back), or -1 for a group without widgets. Sets the
// group's width.
int MeasureVisibilityGroup(QWidget* widget, VisibilityGroup& group);

// A stacked widget whose pages share one height that also covers the groups
// of widgets shown on some pages only, so that the window keeps its size
// when the page changes. While the page changes, the window's layout is
// switched off and the window resized once at the end.
class SharedHeightStackedWidget : public QStackedWidget
{
    Q_OBJECT
public:
    explicit SharedHeightStackedWidget(QWidget* parent = nullptr);
    ~SharedHeightStackedWidget() override;

    // The shared height is measured again on the next page change.
    int addVisibilityGroup(const VisibilityGroup& group);
    VisibilityGroup& visibilityGroup(int index) { return groups[index]; }
    int visibilityGroupCount() const { return int(groups.size()); }
    // -1 until measured, and when there are no groups.
    int sharedHeight() const { return shared; }

    // A batch of changes; the outermost end re-lays out and resizes the window.
    void beginUpdate();
    void endUpdate();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private slots:
    void HandleCurrentChanged(int index);

private:
    void recomputeSharedHeight();
    int shownGroupsHeight() const;

    QList<VisibilityGroup> groups;
    int shared = -1;
    int widestGroup = 0;
    int batchDepth = 0;
    bool layoutSwitchedOff = false;
    bool dirty = true;
    bool inPageChange = false;
};
