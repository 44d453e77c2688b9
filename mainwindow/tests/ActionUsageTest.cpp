// The usage events of a window's actions, over a plain widget.

#include "mainwindow/window/ActionUsage.h"

#include "core/AppContext.h"
#include "net/TelemetryStore.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(ActionUsageTest, NamedActionsRecordTheirUseAndLaterOnesDoNot)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TelemetryStore store;
    store.Open(folder.filePath("telemetry.db"));
    ASSERT_TRUE(store.isOpen());
    // Reading a batch leaves the events in the store, so each call counts everything recorded so
    // far: still 1 at the end, after an earlier read.
    const auto events = [&store] {
        QList<qint64> ids;
        return store.ReadBatch(100, &ids).value(QStringLiteral("events")).toArray();
    };
    QWidget window;
    auto* zoom = new QAction(&window);
    zoom->setObjectName(QStringLiteral("actionZoom_In"));
    auto* unnamed = new QAction(&window);
    // Only actions present at this call are followed: actionLater has a name too, yet the count
    // stays at 1.
    RecordActionUse(window);

    // Without a store nothing is recorded, and nothing breaks.
    theApp.telemetryStore = nullptr;
    zoom->trigger();
    // The store is looked up when an action fires, so the connection made above starts recording
    // as soon as this pointer is set.
    theApp.telemetryStore = &store;
    EXPECT_EQ(events().size(), 0);

    zoom->trigger();
    unnamed->trigger();
    QJsonArray recorded = events();
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded.at(0).toObject().value(QStringLiteral("group")).toString(), "ui");
    EXPECT_EQ(recorded.at(0).toObject().value(QStringLiteral("type")).toString(), "actionZoom_In");

    auto* later = new QAction(&window);
    later->setObjectName(QStringLiteral("actionLater"));
    later->trigger();
    EXPECT_EQ(events().size(), 1);
    // theApp outlives this test and store does not, so the pointer must not stay behind.
    theApp.telemetryStore = nullptr;
}

} // namespace
