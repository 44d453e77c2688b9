#pragma once

#include <QMap>
#include <QPoint>
#include <QString>

#include <functional>

class QDockWidget;
class QWidget;

// F1: the documentation topic of whatever of the window is under the
// pointer (ContextHelpTopics.h holds the topics). The side panels are found
// by their stored keys in the map, which must outlive this.
class ContextHelp
{
public:
    ContextHelp(const QWidget& window, const QMap<QString, QDockWidget*>& panels);

    // Over the design view, the topic of its tool when it has one; else the
    // first interface element under the cursor gives it. Empty when none.
    QString TopicAt(const QPoint& cursor, bool overView, int toolMode) const;
    // The topic at the pointer, the view being the design view.
    QString TopicUnderPointer(const QWidget& view, int toolMode) const;

    // The pointer's global position and whether the design view is under it;
    // unset, QCursor and QWidget::underMouse answer. Tests set both.
    std::function<QPoint()> cursorPosition;
    std::function<bool()> viewUnderMouse;

    // The widget is shown and its frame holds the global point.
    static bool Covers(const QWidget* widget, const QPoint& cursor);

private:
    const QWidget& window;
    const QMap<QString, QDockWidget*>& panels;
};
