#pragma once

#include <QString>

#include <vector>

// The documentation topics that F1 opens for what is under the pointer.

// The topic of a drawing tool while the pointer is over the design view;
// empty for a tool mode without one.
QString ToolModeHelpTopic(int toolMode);

// One element of the window that has a topic.
struct HelpElement
{
    enum Kind
    {
        // The button a tool bar shows for an action: its own, or the folded
        // button that holds it.
        ToolBarAction,
        // A widget the window put into a tool bar (by object name).
        ToolBarWidget,
        // A widget of the window by object name (docks, tool bars, status bar).
        Widget,
        // A side panel by its key in the panel registry.
        Panel,
    };
    Kind kind;
    // The tool bar of the first two kinds; empty otherwise.
    const char* toolBar;
    // The action, widget or panel key.
    const char* name;
};

struct HelpTopic
{
    const char* topic;
    std::vector<HelpElement> elements;
};

// Every interface topic, in the order they are tested: the first element
// under the pointer wins.
const std::vector<HelpTopic>& InterfaceHelpTopics();
