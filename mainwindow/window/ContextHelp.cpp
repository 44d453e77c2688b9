/*
 * Finds the help topic for whatever lies under the pointer. TopicUnderPointer collects the pointer
 * position and whether the view is hit, then hands both to TopicAt. That asks the tool mode first
 * and otherwise walks the interface topics in table order, resolving every element to a live
 * widget and testing it with Covers. Widgets are looked up anew on each call, so no widget
 * pointers are cached between calls.
 */
#include "mainwindow/window/ContextHelp.h"

#include "controls/FoldedButton.h"
#include "mainwindow/ContextHelpTopics.h"

#include <QAction>
#include <QCursor>
#include <QDockWidget>
#include <QToolBar>

ContextHelp::ContextHelp(const QWidget& window, const QMap<QString, QDockWidget*>& panels)
    : window(window)
    , panels(panels)
{
}

bool ContextHelp::Covers(const QWidget* widget, const QPoint& cursor)
{
    if (!widget || !widget->isVisible()) return false;
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->frameSize());
    return area.contains(cursor);
}

QString ContextHelp::TopicUnderPointer(const QWidget& view, int toolMode) const
{
    const bool overView = viewUnderMouse ? viewUnderMouse() : view.underMouse();
    return TopicAt(cursorPosition ? cursorPosition() : QCursor::pos(), overView, toolMode);
}

QString ContextHelp::TopicAt(const QPoint& cursor, bool overView, int toolMode) const
{
    // A tool without a topic doesn't end the search: it falls through to the interface elements.
    if (overView) {
        const QString topic = ToolModeHelpTopic(toolMode);
        if (!topic.isEmpty()) return topic;
    }
    const auto elementWidget = [this](const HelpElement& element) -> QWidget* {
        switch (element.kind) {
        case HelpElement::ToolBarAction: {
            auto* bar = window.findChild<QToolBar*>(QLatin1String(element.toolBar));
            auto* action = window.findChild<QAction*>(QLatin1String(element.name));
            if (!bar || !action) return nullptr;
            if (QWidget* button = bar->widgetForAction(action)) return button;
            // An action without a widget of its own on the bar may sit in a folded button, which
            // then stands in for it.
            for (FoldedButton* folded : bar->findChildren<FoldedButton*>())
                if (folded->panelActions().contains(action)) return folded;
            return nullptr;
        }
        case HelpElement::ToolBarWidget: {
            auto* bar = window.findChild<QToolBar*>(QLatin1String(element.toolBar));
            return bar ? bar->findChild<QWidget*>(QLatin1String(element.name)) : nullptr;
        }
        case HelpElement::Widget:
            return window.findChild<QWidget*>(QLatin1String(element.name));
        case HelpElement::Panel:
            return panels.value(QLatin1String(element.name));
        }
        return nullptr;
    };
    // Table order decides when widgets overlap, as a panel and a control inside it do. Elements
    // that resolve to null or to a hidden widget are passed over by Covers.
    for (const HelpTopic& topic : InterfaceHelpTopics())
        for (const HelpElement& element : topic.elements)
            if (Covers(elementWidget(element), cursor)) return QLatin1String(topic.topic);
    return {};
}
