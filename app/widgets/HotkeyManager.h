#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <map>
#include <memory>

class QAction;
class QWidget;

// The actions of one menu (with all its submenus) or one tool bar. The group
// with the empty name holds the actions met anywhere else; it has no widget.
struct HotkeyGroup
{
    QString name;
    QWidget* widget = nullptr;
    QMap<QString, QAction*> actions;
};

// Every named action of the main window with the shortcut it had when the
// window was built (its default) and the shortcut it has now. The user's own
// shortcuts live in a hotkey file: a JSON object from action object names to
// key sequences in portable text, holding only the actions that differ from
// their defaults ("" for a default that was removed). The manager keeps each
// action's tool tip showing its current keys: "{shortcut}" in a tool tip is
// replaced by them, and a plain one-line tool tip gets them in parentheses.
//
// One manager serves the whole process (TheHotkeyTable); the actions belong
// to the window's form and are never deleted here. GUI thread only.
class HotkeyManager
{
public:
    HotkeyManager() = default;
    ~HotkeyManager();
    HotkeyManager(const HotkeyManager&) = delete;
    HotkeyManager& operator=(const HotkeyManager&) = delete;

    // The whole set-up for a window whose actions carry their defaults:
    // registers them, takes the defaults, applies the hotkey file (a missing
    // one changes nothing) and rewrites every tool tip.
    void Setup(QWidget* window, const QString& hotkeyFile);

    // The actions of the widget and of all widgets below it; the tool bar
    // "tbArrangement" and everything inside it is left out.
    void RegisterActions(QWidget* widget, int depth);
    // Forgets the registered actions, groups, bindings and base tool tips;
    // the excluded and indented names and the defaults stay.
    void Clear();

    QAction* FindActionByName(const QString& objectName) const;
    // The action bound last to exactly this sequence; null for an empty one.
    QAction* FindAction(const QKeySequence& keys) const;
    // Actions whose text (with its ampersands) or else object name contains
    // the text, ignoring case; in no particular order.
    QList<QAction*> SearchActions(const QString& text) const;
    QString ActionDisplayName(const QAction* action) const;

    // Binds the sequence (empty removes the shortcut) without checking
    // whether another action holds it.
    void SetShortcut(QAction* action, const QKeySequence& keys);
    // Every registered action gets its default shortcut back.
    void SyncShortcuts();
    // Writes the actions whose shortcut differs from their default; false
    // when the file cannot be written, with the reason in error.
    bool SaveShortcuts(const QString& path, QString* error = nullptr) const;
    void UpdateToolTip(QAction* action);

    // The tool tip the action had before the manager first rewrote it.
    QString BaseToolTip(const QAction* action) const { return baseToolTips.value(action); }
    bool HasDefault(const QAction* action) const { return defaultShortcuts.contains(action); }
    QKeySequence DefaultShortcut(const QAction* action) const { return defaultShortcuts.value(action); }

    QSet<QString> excludedNames;
    QSet<QString> indentedNames;
    std::map<QString, std::unique_ptr<HotkeyGroup>> groups;
    QMap<QString, QAction*> actionsByName;
    QMap<QKeySequence, QAction*> keyIndex;
    QMap<QKeySequence, QAction*> defaultKeyIndex;
    QMap<const QAction*, QKeySequence> defaultShortcuts;
    QSet<QAction*> registeredActions;
    QMap<const QAction*, QString> baseToolTips;
};

// Applies a hotkey file, members in ascending order of their names; names of
// no registered action are logged and skipped. False when the file cannot be
// read or is not JSON.
bool LoadActionShortcuts(HotkeyManager& manager, const QString& path);

// A key sequence of a hotkey file; text that names no key gives the empty
// sequence.
QKeySequence HotkeyFromPortableText(const QString& text);
