#include "app/widgets/HotkeyManager.h"

#include "app/JsonDocumentFile.h"
#include "app/KeyNames.h"
#include "core/AppContext.h"

#include <QAction>
#include <QDebug>
#include <QMenu>
#include <QToolBar>
#include <QWidget>

namespace {

// The process's manager lives as long as the program, past the window.
HotkeyManager theHotkeys;
const bool hotkeysPublished = (TheHotkeyTable = &theHotkeys, true);

const QString MenuBarName = QStringLiteral("menuBar");

bool IsPlainMenu(const QWidget* widget)
{
    return widget && widget->metaObject() == &QMenu::staticMetaObject && widget->objectName() != MenuBarName;
}

} // namespace

HotkeyManager::~HotkeyManager()
{
    Clear();
}

void HotkeyManager::Setup(QWidget* window, const QString& hotkeyFile)
{
    excludedNames = { QStringLiteral("actionView_Style"), QStringLiteral("actionTest_Fire_Rureredi"),
        QStringLiteral("actionCapture_Camera_Image"), QStringLiteral("actionCamera_Chooser"),
        QStringLiteral("actionSave_Background_Capture"), QStringLiteral("actionSave_Processed_Bitmap") };
    indentedNames = { QStringLiteral("actionView_Filled_Coarse"), QStringLiteral("actionView_Filled_Smooth"),
        QStringLiteral("actionView_Wireframe_Coarse"), QStringLiteral("actionView_Wireframe_Smooth") };
    Clear();
    RegisterActions(window, 0);
    defaultKeyIndex = keyIndex;
    defaultShortcuts.clear();
    for (QAction* action : std::as_const(keyIndex))
        if (!action->shortcut().isEmpty()) defaultShortcuts.insert(action, action->shortcut());
    LoadActionShortcuts(*this, hotkeyFile);
    for (QAction* action : std::as_const(registeredActions))
        UpdateToolTip(action);
}

void HotkeyManager::RegisterActions(QWidget* widget, int depth)
{
    if (!widget) return;
    QString groupName;
    if (IsPlainMenu(widget)) {
        groupName = widget->objectName();
        for (QWidget* parent = widget->parentWidget(); IsPlainMenu(parent); parent = parent->parentWidget())
            groupName = parent->objectName();
    }
    if (widget->metaObject() == &QToolBar::staticMetaObject) {
        groupName = widget->objectName();
        // Its buttons fold actions that the menus register.
        if (groupName == QLatin1String("tbArrangement")) return;
    }

    std::unique_ptr<HotkeyGroup>& group = groups[groupName];
    if (!group) {
        group = std::make_unique<HotkeyGroup>();
        group->name = groupName;
        group->widget = groupName.isEmpty() ? nullptr : widget;
    }

    for (QAction* action : widget->actions()) {
        const QString name = action->objectName();
        if (name.isEmpty()) continue;
        if (groupName.isEmpty() && registeredActions.contains(action)) continue;
        if (excludedNames.contains(name)) continue;
        if (group->actions.contains(name)) continue;
        group->actions.insert(name, action);
        registeredActions.insert(action);
        actionsByName.insert(name, action);
        if (!action->shortcut().isEmpty()) keyIndex.insert(action->shortcut(), action);
    }

    for (QObject* child : widget->children())
        if (child->isWidgetType()) RegisterActions(static_cast<QWidget*>(child), depth + 1);
}

void HotkeyManager::Clear()
{
    groups.clear();
    registeredActions.clear();
    actionsByName.clear();
    keyIndex.clear();
    baseToolTips.clear();
}

QAction* HotkeyManager::FindActionByName(const QString& objectName) const
{
    return actionsByName.value(objectName);
}

QAction* HotkeyManager::FindAction(const QKeySequence& keys) const
{
    if (keys.isEmpty()) return nullptr;
    return keyIndex.value(keys);
}

QList<QAction*> HotkeyManager::SearchActions(const QString& text) const
{
    QList<QAction*> found;
    for (QAction* action : registeredActions)
        if (action->text().contains(text, Qt::CaseInsensitive)
            || action->objectName().contains(text, Qt::CaseInsensitive))
            found.append(action);
    return found;
}

QString HotkeyManager::ActionDisplayName(const QAction* action) const
{
    if (!action) return QString();
    QString name = action->text();
    name.remove(u'&');
    const QString objectName = action->objectName();
    if (indentedNames.contains(objectName) && objectName.startsWith(QLatin1String("actionView_")))
        name.remove(QStringLiteral("-  "));
    return name;
}

void HotkeyManager::SetShortcut(QAction* action, const QKeySequence& keys)
{
    if (!action) return;
    if (!action->shortcut().isEmpty()) keyIndex.remove(action->shortcut());
    if (!keys.isEmpty()) keyIndex.insert(keys, action);
    action->setShortcut(keys);
    UpdateToolTip(action);
}

void HotkeyManager::SyncShortcuts()
{
    for (QAction* action : std::as_const(registeredActions)) {
        const QKeySequence current = action->shortcut();
        const auto found = defaultShortcuts.constFind(action);
        const bool hasDefault = found != defaultShortcuts.cend();
        if (current.isEmpty()) {
            if (hasDefault) SetShortcut(action, *found);
        } else if (!hasDefault) {
            SetShortcut(action, QKeySequence());
        } else if (*found != current) {
            SetShortcut(action, *found);
        }
    }
}

bool HotkeyManager::SaveShortcuts(const QString& path, QString* error) const
{
    QVariantMap members;
    for (QAction* action : registeredActions) {
        const QKeySequence current = action->shortcut();
        const auto found = defaultShortcuts.constFind(action);
        const bool hasDefault = found != defaultShortcuts.cend();
        if (current.isEmpty()) {
            if (hasDefault) members.insert(action->objectName(), QString());
        } else if (!hasDefault || *found != current) {
            members.insert(action->objectName(), current.toString(QKeySequence::PortableText));
        }
    }
    JsonDocumentFile file;
    file.SetRoot(members);
    if (file.Save(path)) return true;
    if (error) *error = file.ErrorText();
    return false;
}

void HotkeyManager::UpdateToolTip(QAction* action)
{
    if (!action) return;
    auto base = baseToolTips.constFind(action);
    if (base == baseToolTips.cend()) base = baseToolTips.insert(action, action->toolTip());
    if (base->isEmpty()) return;

    const QString keys = action->shortcut().toString(QKeySequence::NativeText);
    QString tip = *base;
    tip.replace(QLatin1String("{shortcut}"), keys);
    tip = ExpandKeyNames(tip);
    if (tip != *base) {
        action->setToolTip(tip);
        return;
    }
    // Rich text and several lines are laid out by their authors.
    if (base->startsWith(u'<') || base->contains(u'\n')) return;
    action->setToolTip(keys.isEmpty() ? *base : *base + QStringLiteral(" (") + keys + u')');
}

QKeySequence HotkeyFromPortableText(const QString& text)
{
    const QKeySequence keys = QKeySequence::fromString(text, QKeySequence::PortableText);
    for (int i = 0; i < keys.count(); ++i)
        if (keys[i].key() == Qt::Key_unknown) return QKeySequence();
    return keys;
}

bool LoadActionShortcuts(HotkeyManager& manager, const QString& path)
{
    // The reader logs a parse error itself.
    JsonDocumentFile file;
    if (!file.Load(path)) return false;
    const QVariantMap members = file.Root().toMap();
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        QAction* action = manager.FindActionByName(it.key());
        if (!action) {
            qDebug() << "Action not found:" << it.key();
            continue;
        }
        const QString text = it.value().typeId() == QMetaType::QString ? it.value().toString() : QString();
        manager.SetShortcut(action, HotkeyFromPortableText(text));
    }
    return true;
}
