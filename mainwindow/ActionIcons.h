#pragma once

#include <QIcon>

#include <span>

class QObject;

// The standard commands of the window take the icon theme's pictures by their
// freedesktop names; the few commands the form gives no picture take one of
// the window's own drawings. A table rather than the form, so the pictures can
// change without touching the form and a test can walk them.
class ActionIcons
{
public:
    struct Entry
    {
        const char* action;
        // A freedesktop icon name, or a resource path (":/...") of our own drawing.
        const char* icon;
    };

    static std::span<const Entry> table();
    // The icon an entry names; a theme name the theme lacks keeps the fallback.
    static QIcon iconFor(const char* icon, const QIcon& fallback);
    // Sets the table's icons on the window's actions, found by object name.
    static void apply(QObject* window);
};
