#include "mainwindow/ActionRegistry.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

QAction* NamedAction(QObject* parent, const char* name)
{
    auto* action = new QAction(parent);
    action->setObjectName(QLatin1String(name));
    return action;
}

QMenu* NamedMenu(QWidget* parent, const char* name)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QLatin1String(name));
    return menu;
}

TEST(ActionRegistry, IdsNameTheFirstActionOrMenuRegistered)
{
    QWidget root;
    QAction* copy = NamedAction(&root, "actionCopy");
    QAction* secondCopy = NamedAction(&root, "actionCopy");
    QMenu* edit = NamedMenu(&root, "menuEdit");
    NamedAction(&root, "");
    ActionRegistry registry;
    registry.RegisterAll(&root);
    EXPECT_EQ(registry.Action(QStringLiteral("actionCopy")), copy);
    EXPECT_EQ(registry.Menu(QStringLiteral("menuEdit")), edit);
    EXPECT_EQ(registry.Action(QStringLiteral("menuEdit")), nullptr);
    EXPECT_EQ(registry.Action(QStringLiteral("actionMissing")), nullptr);
    EXPECT_EQ(registry.Action(QString()), nullptr);
    // A taken id is refused; an unnamed action has no id to take.
    EXPECT_FALSE(registry.Register(secondCopy));
    QAction unnamed;
    EXPECT_FALSE(registry.Register(&unnamed));
    QAction own;
    own.setObjectName(QStringLiteral("actionOwn"));
    EXPECT_TRUE(registry.Register(&own));
    EXPECT_TRUE(registry.Register(&own));
    EXPECT_EQ(registry.Action(QStringLiteral("actionOwn")), &own);
}

TEST(ActionRegistry, ActionsMadeLaterAreFoundAndDeletedOnesDropOut)
{
    QWidget root;
    ActionRegistry registry;
    registry.RegisterAll(&root);
    QAction* later = NamedAction(&root, "actionLater");
    EXPECT_EQ(registry.Action(QStringLiteral("actionLater")), later);
    delete later;
    EXPECT_EQ(registry.Action(QStringLiteral("actionLater")), nullptr);
    // The id is free again for the next action of that name.
    QAction* again = NamedAction(&root, "actionLater");
    EXPECT_EQ(registry.Action(QStringLiteral("actionLater")), again);
    registry.Apply({ { "actionLater", false } });
    EXPECT_FALSE(again->isEnabled());
}

TEST(ActionRegistry, StatesReachTheNamedActionsAndMenusOnly)
{
    QWidget root;
    QAction* copy = NamedAction(&root, "actionCopy");
    QMenu* edit = NamedMenu(&root, "menuEdit");
    QAction* other = NamedAction(&root, "actionOther");
    // An action and a menu of one name: the action takes the state.
    QAction* shared = NamedAction(&root, "shared");
    QMenu* sharedMenu = NamedMenu(&root, "shared");
    QAction* dialog = NamedAction(&root, "actionDialog");
    dialog->setProperty(DialogMissingProperty, true);
    ActionRegistry registry;
    registry.RegisterAll(&root);

    registry.Apply({ { "actionCopy", false }, { "menuEdit", false }, { "actionMissing", false },
        { "shared", false }, { "actionDialog", false } });
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_TRUE(other->isEnabled());
    EXPECT_FALSE(shared->isEnabled());
    EXPECT_TRUE(sharedMenu->isEnabled());

    registry.Apply({ { "actionCopy", true }, { "menuEdit", true }, { "actionDialog", true } });
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(edit->isEnabled());
    // Without its dialog an action is never enabled.
    EXPECT_FALSE(dialog->isEnabled());
}

TEST(ActionRegistry, AppliedStatesMatchTheRuleSetsOnAWholeForm)
{
    // The same states through the registry and through the free function
    // leave a form's actions alike.
    auto makeForm = [] {
        auto form = std::make_unique<QWidget>();
        for (const char* name : { "action_New", "action_Open", "action_Save", "actionExit", "actionCopy",
                 "actionPaste", "actionUndo", "actionRedo", "actionSelect_All" })
            NamedAction(form.get(), name);
        for (const char* name : { "menuFile", "menuEdit", "menuTools", "menuArrange" })
            NamedMenu(form.get(), name);
        return form;
    };
    for (bool control : { true, false }) {
        SCOPED_TRACE(control);
        const auto viaFunction = makeForm();
        const auto viaRegistry = makeForm();
        ApplyActionStates(viaFunction.get(), ControlModeStates(control));
        ActionRegistry registry;
        registry.RegisterAll(viaRegistry.get());
        registry.Apply(ControlModeStates(control));
        const QList<QAction*> a = viaFunction->findChildren<QAction*>();
        const QList<QAction*> b = viaRegistry->findChildren<QAction*>();
        ASSERT_EQ(a.size(), b.size());
        for (qsizetype i = 0; i < a.size(); ++i)
            EXPECT_EQ(a[i]->isEnabled(), b[i]->isEnabled()) << a[i]->objectName().toStdString();
    }
}

} // namespace
