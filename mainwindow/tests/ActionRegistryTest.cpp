/*
 * Tests the registry that finds a window's actions and menus by object name, applies enabled
 * states to them and sets the hotkey manager up over a window. The first tests build small widget
 * trees, register them and then look up, add, delete or switch objects. The hotkey tests go
 * through process-wide pointers and the settings folder, which the fixture sets before a window is
 * made and puts back afterwards. They then destroy windows in different orders to see which
 * actions the manager still knows.
 */
#include "mainwindow/ActionRegistry.h"

#include "app/widgets/HotkeyManager.h"
#include "core/AppContext.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The parent owns the action. An empty name gives an action that no id can reach.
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
    // Both copies are children of the root, so this pass meets the name twice and has to keep the
    // first without failing on the second.
    registry.RegisterAll(&root);
    EXPECT_EQ(registry.Action(QStringLiteral("actionCopy")), copy);
    EXPECT_EQ(registry.Menu(QStringLiteral("menuEdit")), edit);
    // Actions and menus are looked up separately: a menu's id yields no action.
    EXPECT_EQ(registry.Action(QStringLiteral("menuEdit")), nullptr);
    EXPECT_EQ(registry.Action(QStringLiteral("actionMissing")), nullptr);
    EXPECT_EQ(registry.Action(QString()), nullptr);
    // A taken id is refused; an unnamed action has no id to take.
    EXPECT_FALSE(registry.Register(secondCopy));
    QAction unnamed;
    EXPECT_FALSE(registry.Register(&unnamed));
    QAction own;
    own.setObjectName(QStringLiteral("actionOwn"));
    // Registering the same action twice succeeds, because a name counts as taken only when a
    // different object holds it.
    EXPECT_TRUE(registry.Register(&own));
    EXPECT_TRUE(registry.Register(&own));
    EXPECT_EQ(registry.Action(QStringLiteral("actionOwn")), &own);
}

TEST(ActionRegistry, ActionsMadeLaterAreFoundAndDeletedOnesDropOut)
{
    QWidget root;
    ActionRegistry registry;
    registry.RegisterAll(&root);
    // Created after RegisterAll and never registered by hand, so the lookup itself has to find it.
    QAction* later = NamedAction(&root, "actionLater");
    EXPECT_EQ(registry.Action(QStringLiteral("actionLater")), later);
    delete later;
    // The registry must give null here and not a pointer to the deleted action.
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
    // Marks the action as one whose dialog is missing. Apply may disable it, but a later state of
    // true must leave it disabled.
    dialog->setProperty(DialogMissingProperty, true);
    ActionRegistry registry;
    registry.RegisterAll(&root);

    registry.Apply({ { "actionCopy", false }, { "menuEdit", false }, { "actionMissing", false },
        { "shared", false }, { "actionDialog", false } });
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_TRUE(other->isEnabled());
    EXPECT_FALSE(shared->isEnabled());
    // The menu shares its name with an action that was just disabled; staying enabled shows that
    // the state stopped at the action.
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
        // Both forms are built anew in each round, so the states applied for one value of control
        // cannot hide a difference in the next.
        const auto viaFunction = makeForm();
        const auto viaRegistry = makeForm();
        ApplyActionStates(viaFunction.get(), ControlModeStates(control));
        ActionRegistry registry;
        registry.RegisterAll(viaRegistry.get());
        registry.Apply(ControlModeStates(control));
        // Both forms create their children in the same order, so equal indexes mean equal actions.
        // The search is recursive and a QMenu's menuAction is a child of the menu, so the menus
        // are compared too.
        const QList<QAction*> a = viaFunction->findChildren<QAction*>();
        const QList<QAction*> b = viaRegistry->findChildren<QAction*>();
        // A fatal check, because the loop below indexes both lists by the size of the first.
        ASSERT_EQ(a.size(), b.size());
        for (qsizetype i = 0; i < a.size(); ++i)
            EXPECT_EQ(a[i]->isEnabled(), b[i]->isEnabled()) << a[i]->objectName().toStdString();
    }
}

// The process's hotkey manager over a window, "hotkeys.json" of a temporary
// settings folder giving actionCopy its own key.
struct ActionRegistryHotkeys : testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        QFile file(settings.filePath(QStringLiteral("hotkeys.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Differs from the Ctrl+C that Window gives the action, so a test can tell which of the
        // two keys is in force.
        file.write(R"({ "actionCopy": "Ctrl+K" })");
        file.close();
        theApp.settingsDir = settings.path();
        previousTable = TheHotkeyTable;
        // The fixture's manager starts empty and stands in for the program's table, whose entries
        // the tests therefore leave alone.
        TheHotkeyTable = &manager;
    }
    void TearDown() override
    {
        // The program's own table, which later tests of this process use.
        TheHotkeyTable = previousTable;
        // The windows are locals of the test bodies and are gone by now, so the global pointer
        // must not keep the address of one.
        MainWindowWidget = nullptr;
        theApp.settingsDir.clear();
    }
    // A window with actionCopy on Ctrl+C, the manager set up over it.
    std::unique_ptr<QWidget> Window(ActionRegistry& registry)
    {
        auto window = std::make_unique<QWidget>();
        QAction* copy = NamedAction(window.get(), "actionCopy");
        // Has to be set before SetupHotkeys, so that the manager can record Ctrl+C as the default
        // before the key from the file replaces it.
        copy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
        window->addAction(copy);
        MainWindowWidget = window.get();
        registry.SetupHotkeys(*window);
        return window;
    }

    QTemporaryDir settings;
    HotkeyManager manager;
    HotkeyManager* previousTable = nullptr;
};

TEST_F(ActionRegistryHotkeys, TheUsersKeysApplyAndTheManagerLetsTheActionsGoWithTheWindow)
{
    ActionRegistry registry;
    std::unique_ptr<QWidget> window = Window(registry);
    QAction* copy = manager.FindActionByName(QStringLiteral("actionCopy"));
    ASSERT_NE(copy, nullptr);
    // The key from the file is in force, while the one set on the form survives as the default to
    // return to.
    EXPECT_EQ(copy->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
    EXPECT_EQ(manager.DefaultShortcut(copy), QKeySequence(QStringLiteral("Ctrl+C")));
    // Again after a change of language: the same window, the same keys.
    registry.SetupHotkeys(*window);
    EXPECT_EQ(manager.FindActionByName(QStringLiteral("actionCopy")), copy);
    EXPECT_EQ(copy->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
    window.reset();
    // The manager outlives the window, so an entry left behind would point to a deleted action.
    EXPECT_TRUE(manager.actionsByName.isEmpty());
}

TEST_F(ActionRegistryHotkeys, AWindowThatGoesAfterAnotherTookTheManagerOverLeavesItAlone)
{
    ActionRegistry first;
    std::unique_ptr<QWidget> old = Window(first);
    ActionRegistry second;
    // This setup replaces the first window's actionCopy in the manager with an action of the same
    // name.
    std::unique_ptr<QWidget> current = Window(second);
    QAction* copy = manager.FindActionByName(QStringLiteral("actionCopy"));
    ASSERT_NE(copy, nullptr);
    // Both actions have the same name and key, so the parent is what tells them apart.
    EXPECT_EQ(copy->parent(), current.get());
    old.reset();
    // The old window may take only its own actions along; removing by name would drop the current
    // window's entry too.
    EXPECT_EQ(manager.FindActionByName(QStringLiteral("actionCopy")), copy);
    current.reset();
    EXPECT_TRUE(manager.actionsByName.isEmpty());
}

TEST_F(ActionRegistryHotkeys, WithoutAManagerNothingHappens)
{
    // Cleared before the window is made, so SetupHotkeys meets a null manager. The action then
    // keeps Ctrl+C although the settings file asks for Ctrl+K.
    TheHotkeyTable = nullptr;
    ActionRegistry registry;
    std::unique_ptr<QWidget> window = Window(registry);
    EXPECT_EQ(window->actions().first()->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
}

} // namespace
