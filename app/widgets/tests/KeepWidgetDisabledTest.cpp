/*
 * Enables a guarded push button by several routes and expects it to be disabled again once the
 * enabling calls have returned. Each route is a function in a test parameter, run against a fresh
 * parent that holds the guarded button and an unguarded sibling. Two further tests cover the
 * guard's lifetime, which is tied to its widget, and its indifference to events of a widget it
 * does not guard.
 */
#include "app/widgets/KeepWidgetDisabled.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct EnableCase
{
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::function<void(QWidget& parent, QPushButton& button)> enable;
};

class KeepWidgetDisabledTest : public ::testing::TestWithParam<EnableCase>
{
};

TEST_P(KeepWidgetDisabledTest, TheGuardedWidgetStaysDisabledOnceTheEventIsDelivered)
{
    QWidget parent;
    auto* button = new QPushButton(&parent);
    auto* sibling = new QPushButton(&parent);
    // The pointer is not kept: the guard is a child of the button and goes when the parent deletes
    // its children.
    new KeepWidgetDisabled(button);
    ASSERT_FALSE(button->isEnabled());

    GetParam().enable(parent, *button);

    EXPECT_FALSE(button->isEnabled());
    // Looks at the button's own state below the parent; isEnabled() alone would also be false
    // under a disabled parent.
    EXPECT_FALSE(button->isEnabledTo(&parent));
    // Only the guarded widget is held: its sibling follows the parent.
    EXPECT_EQ(sibling->isEnabled(), parent.isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Enables, KeepWidgetDisabledTest,
    ::testing::Values(EnableCase { "Directly", [](QWidget&, QPushButton& b) { b.setEnabled(true); } },
        EnableCase { "ThroughSetDisabled", [](QWidget&, QPushButton& b) { b.setDisabled(false); } },
        EnableCase { "ThroughItsParent",
            [](QWidget& p, QPushButton&) {
                // Qt enables children along with their parent, except those that were disabled on
                // their own account.
                p.setEnabled(false);
                p.setEnabled(true);
            } },
        EnableCase { "DirectlyWhileTheParentIsDisabled",
            [](QWidget& p, QPushButton& b) {
                // The button's own request cannot take effect under a disabled parent. It comes
                // through only when the parent is enabled, and that is when the guard must act.
                p.setEnabled(false);
                b.setEnabled(true);
                p.setEnabled(true);
            } },
        EnableCase { "RepeatedlyAfterAShow",
            [](QWidget& p, QPushButton& b) {
                p.show();
                for (int i = 0; i < 3; ++i)
                    b.setEnabled(true);
            } }),
    [](const ::testing::TestParamInfo<EnableCase>& info) { return std::string(info.param.name); });

TEST(KeepWidgetDisabledLifetime, DeletingTheWidgetDeletesItsGuard)
{
    auto* button = new QPushButton;
    // A QPointer turns null when its object is destroyed, so the guard's end can be tested without
    // touching a dead pointer.
    QPointer<QObject> guard = new KeepWidgetDisabled(button);
    EXPECT_EQ(guard->parent(), button);
    delete button;
    EXPECT_TRUE(guard.isNull());
}

TEST(KeepWidgetDisabledLifetime, EventsOfOtherWidgetsPassUntouched)
{
    QPushButton guardedButton;
    QPushButton other;
    KeepWidgetDisabled* guard = new KeepWidgetDisabled(&guardedButton);
    // A guard installed on a second widget by mistake must not disable that one.
    other.installEventFilter(guard);
    // Disabled first so that the enabling call is a real change and sends an event through the
    // guard.
    other.setEnabled(false);
    other.setEnabled(true);
    EXPECT_TRUE(other.isEnabled());
    other.removeEventFilter(guard);
}

} // namespace
