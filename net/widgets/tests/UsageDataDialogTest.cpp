// The usage-data viewer over a store in a temporary folder. Run with
// QM_SCREENSHOT_DIR set (under a real X server) to save a picture of it.

#include "net/widgets/UsageDataDialog.h"

#include "app/Preferences.h"
#include "app/QJsonModel.h"
#include "core/AppContext.h"
#include "net/TelemetryStore.h"
#include "net/UsageUpload.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

class UsageDataDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedMode = theApp.releaseMode;
        theApp.preferences = &preferences;
        store.Open(dir.filePath(QStringLiteral("telemetry.db")));
        theApp.telemetryStore = &store;
        store.AddEvent(QStringLiteral("ui"), QStringLiteral("actionOpen"));
        store.AddEvent(QStringLiteral("ui"), QStringLiteral("actionSave"), R"({"pages": 2})");
        SetMessageBoxResponder(&answers);
    }
    void TearDown() override
    {
        SetMessageBoxResponder(nullptr);
        theApp.telemetryStore = nullptr;
        theApp.preferences = nullptr;
        theApp.releaseMode = savedMode;
    }
    // Top-level keys and the row count of "events".
    static QMap<QString, int> topLevel(const QJsonModel& model)
    {
        QMap<QString, int> keys;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row, 0);
            keys.insert(model.data(index).toString(), model.rowCount(index));
        }
        return keys;
    }

    QTemporaryDir dir;
    Preferences preferences;
    TelemetryStore store;
    RecordingMessageBoxResponder answers;
    bool savedMode = false;
};

} // namespace

TEST_F(UsageDataDialogTest, ShowsTheReportAndClearsOnlyOnYes)
{
    theApp.releaseMode = true;
    UsageDataDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Usage Data");
    EXPECT_EQ(dialog.size(), QSize(620, 520));
    const QMap<QString, int> before = topLevel(*dialog.model());
    EXPECT_EQ(before.keys(), (QStringList { "devices", "events", "sender", "session", "settings" }));
    EXPECT_EQ(before.value("events"), 2);
    auto* tree = dialog.findChild<QTreeView*>("tvUsageData");
    EXPECT_EQ(tree->editTriggers(), QAbstractItemView::NoEditTriggers);

    answers.reply = 1; // No
    dialog.findChild<QPushButton*>("pbClearData")->click();
    EXPECT_EQ(topLevel(*dialog.model()).value("events"), 2);
    answers.reply = 0; // Yes
    dialog.findChild<QPushButton*>("pbClearData")->click();
    ASSERT_EQ(answers.requests.size(), 2);
    EXPECT_EQ(answers.requests[0].title, "Clear Collected Data");
    EXPECT_EQ(
        answers.requests[0].text, "Delete all usage data collected on this device? This cannot be undone.");
    const QMap<QString, int> after = topLevel(*dialog.model());
    EXPECT_EQ(after.keys(), before.keys());
    EXPECT_EQ(after.value("events"), 0);
    EXPECT_EQ(store.FullReport().value("events").toArray().size(), 0);
}

// Usage data is the user's choice, but for a pre-release build that has a
// usage service to report to (a build from source has none).
TEST_F(UsageDataDialogTest, TheSwitchFollowsTheBuild)
{
    for (const bool release : { true, false }) {
        SCOPED_TRACE(release);
        theApp.releaseMode = release;
        preferences.TelemetryEnabled = !release;
        UsageDataDialog dialog;
        auto* sendSwitch = dialog.findChild<QCheckBox*>("cbSendUsageData");
        auto* clear = dialog.findChild<QPushButton*>("pbClearData");
        const bool mandatory = !release && !UsageSubmitUrl().isEmpty();
        if (!mandatory) {
            EXPECT_EQ(sendSwitch->isChecked(), !release);
            EXPECT_TRUE(sendSwitch->isEnabled());
            EXPECT_TRUE(clear->isEnabled());
            sendSwitch->click();
            EXPECT_EQ(preferences.TelemetryEnabled, release);
            sendSwitch->click();
            EXPECT_EQ(preferences.TelemetryEnabled, !release);
        } else {
            EXPECT_TRUE(sendSwitch->isChecked());
            EXPECT_FALSE(sendSwitch->isEnabled());
            EXPECT_EQ(sendSwitch->toolTip(),
                "Usage data is always sent for this pre-release build to help us stabilize it.");
            EXPECT_FALSE(clear->isEnabled());
            EXPECT_EQ(clear->toolTip(), "Usage data can't be cleared on pre-release builds.");
        }
    }
}

// The explanation says what happens to the data in this build with this
// switch, never a rule of another kind of build.
TEST_F(UsageDataDialogTest, TheExplanationIsTrueToTheBuildAndTheSwitch)
{
    const QString recorded = QStringLiteral("This is the anonymous usage data recorded on this device. ");
    const struct
    {
        bool hasService, mandatory, sending;
        const char* rest;
    } cases[] = {
        { false, false, false,
            "This build has no usage service, so it is never sent; it stays on this device until you clear "
            "it." },
        { false, false, true,
            "This build has no usage service, so it is never sent; it stays on this device until you clear "
            "it." },
        { true, true, true, "This pre-release build always sends it to Quenmark." },
        { true, false, true, "It is sent to Quenmark because \"Send\" is on." },
        { true, false, false,
            "It is not sent because \"Send\" is off, and it is deleted when you close the app." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rest);
        EXPECT_EQ(UsageDataDialog::Explanation(QStringLiteral("Send"), c.hasService, c.mandatory, c.sending),
            recorded + QLatin1String(c.rest));
    }

    // The dialog shows the case of this build and follows its switch.
    theApp.releaseMode = true;
    preferences.TelemetryEnabled = false;
    UsageDataDialog dialog;
    auto* label = dialog.findChild<QLabel*>("lblExplanation");
    auto* sendSwitch = dialog.findChild<QCheckBox*>("cbSendUsageData");
    ASSERT_TRUE(label && sendSwitch);
    const bool service = !UsageSubmitUrl().isEmpty();
    EXPECT_EQ(label->text(), UsageDataDialog::Explanation(sendSwitch->text(), service, false, false));
    EXPECT_FALSE(label->text().contains("pre-release"));
    sendSwitch->click();
    EXPECT_EQ(label->text(), UsageDataDialog::Explanation(sendSwitch->text(), service, false, true));
}

TEST_F(UsageDataDialogTest, CopyPutsTheReportOnTheClipboard)
{
    UsageDataDialog dialog;
    QGuiApplication::clipboard()->clear();
    dialog.findChild<QPushButton*>("pbCopyJson")->click();
    const QJsonDocument copied = QJsonDocument::fromJson(QGuiApplication::clipboard()->text().toUtf8());
    ASSERT_TRUE(copied.isObject());
    EXPECT_EQ(copied.object().value("events").toArray().size(), 2);
}

TEST_F(UsageDataDialogTest, Picture)
{
    const QByteArray folder = qgetenv("QM_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    theApp.releaseMode = true;
    UsageDataDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_TRUE(dialog.grab().save(QString::fromLocal8Bit(folder) + "/usage-data.png"));
}
