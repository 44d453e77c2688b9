#pragma once

#include "net/WebToolIndex.h"
#include "ui/widgets/WebToolWindow.h"

#include <QIcon>
#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QMenu;
class QWidget;

// The notice shown before a third-party page opens, and the hash under which
// its acceptance is remembered (a changed text is asked again).
QString ThirdPartyNoticeText();
QString ThirdPartyNoticeHash();

// A null icon for empty text or data that is not a PNG picture.
QIcon WebToolIconFromBase64(const QString& text);

// The tools of the Web Tools menu by name (the first of a name wins), each
// with its action and, once opened, its window.
class WebToolsMenu
{
public:
    struct Entry
    {
        WebToolDescription tool;
        std::unique_ptr<QAction> action;
        QPointer<WebToolWindow> window;
    };

    WebToolsMenu();
    ~WebToolsMenu();
    WebToolsMenu(const WebToolsMenu&) = delete;
    WebToolsMenu& operator=(const WebToolsMenu&) = delete;

    // Rebuilds the menu: the documentation action, a separator, the official
    // tools of the index, a separator, the "User Tools" header and the user
    // tools, a separator, the manage action. Official tools (hidden ones
    // included) are kept in *officialTools.
    void Rebuild(QMenu* menu, QAction* documentation, QAction* manage, const QJsonObject& index,
        const QJsonObject& userList, QJsonObject* officialTools);
    // Deletes every entry with its window and action.
    void Clear();

    Entry* find(const QString& name);
    const std::map<QString, Entry>& entries() const { return m_entries; }

    // Called with the tool's name when its action is triggered.
    std::function<void(const QString& name)> openTool;

private:
    void Add(QMenu* menu, const WebToolDescription& tool);
    std::map<QString, Entry> m_entries;
};
