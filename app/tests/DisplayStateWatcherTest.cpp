/*
 * Invokes the watcher's screen-saver handler by name, without a real screen saver, and checks that
 * active reports state 0 and inactive reports 1.
 */
#include "app/DisplayStateWatcher.h"

#include <QList>

#include <gtest/gtest.h>

TEST(DisplayStateWatcher, AnActiveScreenSaverMeansTheDisplayIsOff)
{
    DisplayStateWatcher watcher;
    QList<int> states;
    QObject::connect(
        &watcher, &DisplayStateWatcher::displayStateChanged, [&states](int state) { states << state; });
    for (bool active : { true, false })
        ASSERT_TRUE(QMetaObject::invokeMethod(&watcher, "screenSaverActiveChanged", Q_ARG(bool, active)));
    EXPECT_EQ(states, QList<int>({ 0, 1 }));
}
