#include "mainwindow/WebToolsMenu.h"

#include <QAction>
#include <QCryptographicHash>
#include <QMenu>
#include <QObject>
#include <QPixmap>
#include <QWidget>

QString ThirdPartyNoticeText()
{
    return QStringLiteral(
        "This feature may provide access to or display third-party websites or services operated "
        "independently "
        "from Kestrix. Kestrix does not control and is not responsible for the availability, content, "
        "functionality, security, privacy practices, transactions or any operations of such third-party "
        "websites.<br/><br/>Your interaction with such services may be subject to separate third-party terms "
        "and "
        "privacy policies, and you are responsible for reviewing and complying with such terms.<br/><br/>By "
        "continuing, you acknowledge that (a) this feature is governed by the third party's applicable terms "
        "and "
        "privacy policy; and (b) Kestrix is not responsible for any loss, damage, data breach, interruption, "
        "or "
        "other issue arising from your use of the third-party website or services.");
}

QString ThirdPartyNoticeHash()
{
    return QString::fromLatin1(
        QCryptographicHash::hash(ThirdPartyNoticeText().toUtf8(), QCryptographicHash::Md5).toBase64());
}

QIcon WebToolIconFromBase64(const QString& text)
{
    if (text.isEmpty()) return {};
    QPixmap pixmap;
    if (!pixmap.loadFromData(QByteArray::fromBase64(text.toLatin1()), "PNG")) return {};
    return QIcon(pixmap);
}

WebToolsMenu::WebToolsMenu() = default;

WebToolsMenu::~WebToolsMenu()
{
    Clear();
}

void WebToolsMenu::Clear()
{
    for (auto& [name, entry] : m_entries)
        if (entry.window) delete entry.window.data();
    m_entries.clear();
}

WebToolsMenu::Entry* WebToolsMenu::find(const QString& name)
{
    const auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : &it->second;
}

void WebToolsMenu::Add(QMenu* menu, const WebToolDescription& tool)
{
    if (m_entries.count(tool.name)) return;
    Entry& entry = m_entries[tool.name];
    entry.tool = tool;
    entry.action = std::make_unique<QAction>(tool.name);
    const QIcon icon = WebToolIconFromBase64(tool.icon);
    if (!icon.isNull()) entry.action->setIcon(icon);
    const QString name = tool.name;
    QObject::connect(entry.action.get(), &QAction::triggered, [this, name] {
        if (openTool) openTool(name);
    });

    // A category joins a submenu of its own group only: the walk stops at
    // the separator before the group.
    if (tool.category.isEmpty()) {
        menu->addAction(entry.action.get());
        return;
    }
    const QList<QAction*> actions = menu->actions();
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        if ((*it)->isSeparator()) break;
        if ((*it)->menu() && (*it)->menu()->title() == tool.category) {
            (*it)->menu()->addAction(entry.action.get());
            return;
        }
    }
    QMenu* submenu = menu->addMenu(tool.category);
    submenu->addAction(entry.action.get());
}

void WebToolsMenu::Rebuild(QMenu* menu, QAction* documentation, QAction* manage, const QJsonObject& index,
    const QJsonObject& userList, QJsonObject* officialTools)
{
    Clear();
    // The documentation and manage actions belong to the window: take them
    // out before the menu deletes what it owns.
    menu->removeAction(documentation);
    menu->removeAction(manage);
    for (QMenu* submenu : menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        delete submenu;
    menu->clear();
    if (officialTools) *officialTools = QJsonObject();

    for (const WebToolDescription& tool :
        ParseWebTools(index, false, HiddenOfficialTools(userList), officialTools))
        Add(menu, tool);
    const QList<QAction*> official = menu->actions();
    menu->insertAction(official.isEmpty() ? nullptr : official.first(), documentation);
    menu->insertSeparator(official.isEmpty() ? nullptr : official.first());

    const std::size_t officialCount = m_entries.size();
    if (officialCount) menu->addSeparator();
    const int userStart = int(menu->actions().size());

    QJsonObject userTools = userList;
    userTools.remove(QLatin1String("HiddenOfficialTools"));
    for (const WebToolDescription& tool : ParseWebTools(userTools, true, {}))
        Add(menu, tool);
    if (m_entries.size() > officialCount) {
        const QList<QAction*> actions = menu->actions();
        auto* header = new QAction(QObject::tr("User Tools"), menu);
        header->setEnabled(false);
        menu->insertAction(userStart < actions.size() ? actions.at(userStart) : nullptr, header);
        menu->addSeparator();
    }
    menu->addAction(manage);
    menu->menuAction()->setVisible(true);
}
