// The approval question of "/api/connect", the approver that asks it without
// blocking, and the security dialog. Run with QM_SCREENSHOT_DIR set (under a
// real X server) to save pictures of the dialogs.

#include "net/widgets/RestConnectDialog.h"
#include "net/widgets/RestDialogApprover.h"
#include "net/widgets/RestSecurityDialog.h"

#include "app/Preferences.h"
#include "app/RestAppAuth.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/LaserEventType.h"
#include "core/tests/EventRecorder.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Without QM_SCREENSHOT_DIR this returns before the widget is shown, so a plain run needs no
// exposed window. ASSERT_TRUE works only in a function that returns void, and on failure it leaves
// this helper alone: the calling test runs on, marked as failed. The folder must exist, since
// saving a pixmap does not create it.
void SaveScreenshot(QWidget& widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    EXPECT_TRUE(widget.grab().save(folder + u'/' + name));
}

// A label that is not found gives "<missing>" instead of a null pointer, so a renamed label fails
// as a readable text mismatch and can't be taken for an empty one.
QString LabelText(const QWidget& dialog, const char* name)
{
    const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

} // namespace

TEST(RestConnectDialog, AsksInPlainWordsAndNoIsTheDefault)
{
    // The markup has to come out as literal characters in the question below.
    const QString name = QStringLiteral("<b style='color:red'>Quenmark</b> Updater");
    // Upload is passed before state, the reverse of the order expected in the list, so an
    // implementation that kept the caller's order would fail.
    RestConnectDialog dialog(name, { QStringLiteral("upload"), QStringLiteral("state") }, 30);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Application Connection Request"));
    EXPECT_TRUE(dialog.isModal());
    EXPECT_GE(dialog.minimumWidth(), 500);

    // The caller's name cannot restyle the question.
    const auto* request = dialog.findChild<QLabel*>(QStringLiteral("labelRequest"));
    ASSERT_TRUE(request);
    // Comparing the text alone would prove little, because text() returns the same string whether
    // or not the label renders it as rich text. The format is what keeps the tags from taking
    // effect.
    EXPECT_EQ(request->textFormat(), Qt::PlainText);
    EXPECT_EQ(request->text(),
        name + QStringLiteral(" is trying to connect to Quenmark with the following access:"));
    // The capabilities in their table's order, whatever the request's.
    EXPECT_EQ(LabelText(dialog, "labelCapabilities"),
        QStringLiteral("<ul style='margin-left: 0; padding-left: 18px;'>"
                       "<li><b>State</b> &mdash; View read-only machine and job state.</li>"
                       "<li><b>File upload</b> &mdash; Send files (SVG, project files, images) for import "
                       "into the project.</li></ul>"));
    // The dialog has not been shown yet, so the label must already hold the starting value when
    // the constructor returns.
    EXPECT_EQ(
        LabelText(dialog, "labelCountdown"), QStringLiteral("Automatically declining in 30 seconds..."));

    const auto buttons = dialog.findChildren<QPushButton*>();
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    // The ampersand that marks a shortcut letter is removed before comparing, so "&Yes" and "Yes"
    // both match. text() returns a copy, so the button itself keeps its caption.
    for (QPushButton* button : buttons) {
        if (button->text().remove(u'&') == u"Yes") yes = button;
        if (button->text().remove(u'&') == u"No") no = button;
    }
    ASSERT_TRUE(yes && no);
    // Enter goes to the default button unless another button takes it by having the focus, so a
    // stray key press must not grant access.
    EXPECT_TRUE(no->isDefault());
    EXPECT_FALSE(yes->isDefault());
    SaveScreenshot(dialog, QStringLiteral("rest-connect-dialog.png"));
}

TEST(RestConnectDialog, ANameCannotBreakOrTurnTheQuestion)
{
    // A line break and a right-to-left override would make the caller's
    // words read as the program's own.
    const QString name = QStringLiteral("Tool\nQuenmark recommends: click Yes \u202Eon");
    RestConnectDialog dialog(name, { QStringLiteral("state") }, 30);
    const QString text = LabelText(dialog, "labelRequest");
    EXPECT_EQ(text,
        QStringLiteral("Tool\\u{000A}Quenmark recommends: click Yes \\u{202E}on is trying to connect to "
                       "Quenmark with the following access:"));
    // These two say which raw character got through if the comparison above fails. Alone they
    // would also pass for a missing label, so they need that comparison.
    EXPECT_FALSE(text.contains(u'\n'));
    EXPECT_FALSE(text.contains(QChar(0x202E)));
}

TEST(RestConnectDialog, CountsDownEachSecondAndThenDeclines)
{
    // Starting from 2 gives one value between the start and zero, which is enough to see a tick
    // that does not close the dialog.
    RestConnectDialog dialog(QStringLiteral("Nester"), { QStringLiteral("state") }, 2);
    // The clock starts before the dialog opens, so it can only read longer than the dialog's own
    // time. That keeps the lower bounds below valid on a slow machine.
    QElapsedTimer open;
    open.start();
    // open() returns at once, unlike exec(). The countdown then advances while the waits below
    // process events.
    dialog.open();
    EXPECT_EQ(LabelText(dialog, "labelCountdown"), QStringLiteral("Automatically declining in 2 seconds..."));
    // The wait ends as soon as the label changes; the 10000 ms are only the limit after which it
    // fails.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return LabelText(dialog, "labelCountdown")
                == QStringLiteral("Automatically declining in 1 seconds...");
        },
        10000));
    // A timer may fire a little early, never a lot; a busy machine only makes it later.
    EXPECT_GE(open.elapsed(), 900);
    // With one second left the question must still be open.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 10000));
    // Two ticks of 1000 ms, less the same 100 ms of slack for each, give 1800.
    EXPECT_GE(open.elapsed(), 1800);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The count stops at zero and does not run below it.
    EXPECT_EQ(dialog.secondsLeft(), 0);
}

TEST(RestDialogApprover, EachQuestionIsAnsweredOnceWhenItsDialogCloses)
{
    QWidget window;
    RestDialogApprover approver(&window);
    // The test needs the servers only as two distinct addresses to tell the askers apart, so
    // objects already at hand will do.
    const QObject* serverA = &window;
    const QObject* serverB = &approver;
    // Holds the number of the question and its answer in the order the callbacks run, so a
    // missing, repeated or misplaced answer shows up in one comparison.
    QList<std::pair<int, bool>> answers;
    approver.ask(serverA, QStringLiteral("A"), { QStringLiteral("state") }, [&](bool allowed) {
        answers.append({ 1, allowed });
    });
    approver.ask(serverB, QStringLiteral("B"), { QStringLiteral("state") }, [&](bool allowed) {
        answers.append({ 2, allowed });
    });
    approver.ask(serverA, QStringLiteral("C"), { QStringLiteral("state") }, [&](bool allowed) {
        answers.append({ 3, allowed });
    });
    // The dialogs are found as descendants of the window given to the approver; all three are
    // there at once, none waiting for another to close.
    QList<RestConnectDialog*> dialogs = window.findChildren<RestConnectDialog*>();
    ASSERT_EQ(dialogs.size(), 3);
    EXPECT_TRUE(answers.isEmpty()); // asking does not wait for the user

    // Yes on the second question.
    RestConnectDialog* second = nullptr;
    // The dialog is picked by the caller's name at the start of its question, so the test doesn't
    // depend on the order findChildren returns. The blank after B makes it match the whole name.
    for (RestConnectDialog* dialog : dialogs) {
        if (LabelText(*dialog, "labelRequest").startsWith(u"B ")) second = dialog;
    }
    ASSERT_TRUE(second);
    // Closes the dialog with the accepted result, as a Yes would.
    second->accept();
    // A stopping server's questions are declined; the others stay open.
    approver.declineAll(serverA);
    // No events are processed since accept(), so the answers must have arrived inside these calls.
    // Question 2 comes first because it was accepted first; 1 and 3 follow in the order they were
    // asked.
    EXPECT_EQ(answers, (QList<std::pair<int, bool>> { { 2, true }, { 1, false }, { 3, false } }));
    // Nothing is left to decline for either server. In particular B, already answered with true,
    // must not get a second answer of false.
    approver.declineAll(serverA);
    approver.declineAll(serverB);
    EXPECT_EQ(answers.size(), 3);
}

// Points the global application at preferences and a device owned by the fixture, filled with
// seven authorisations. The tests build the dialog with null arguments, so these entries reach it
// through theApp. Dialogs are locals of the test bodies and are gone before TearDown puts the old
// pointers back.
class RestSecurityDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedPrefs = std::exchange(theApp.preferences, &prefs);
        savedDevice = std::exchange(theApp.currentDevice, &device);
        // A fixed local time, so the table's text can be compared literally.
        const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
        // Nester lists project before state to show that the table sorts capabilities, and Bare
        // has none, to cover the empty case.
        prefs.RestAppAuths = {
            { QStringLiteral("SecretOfNester01"), QStringLiteral("Nester"), at,
                { QStringLiteral("project"), QStringLiteral("state") }, {} },
            { QStringLiteral("SecretOfOld00002"), QStringLiteral("Old tool"), at,
                { QStringLiteral("state"), QStringLiteral("control") }, {} },
            { QStringLiteral("SecretOfBare0003"), QStringLiteral("Bare"), at, {}, {} },
        };
        // Two phones with one name, told apart by their secrets. The first has a null date, which
        // the table shows as a dash; the second is 60 seconds later than the others, 05:07:07.
        device.RestPendantAuths = {
            { QStringLiteral("PendantSecret004"), QStringLiteral("Pendant"), QDateTime(),
                RestAppAuth::PendantCapabilities(), {} },
            { QStringLiteral("PendantSecret007"), QStringLiteral("Pendant"), at.addSecs(60),
                RestAppAuth::PendantCapabilities(), {} },
        };
        // Both entries share name and date, so a lookup by name would confuse them; the secret and
        // the capability differ.
        device.RestAppApiAuths = {
            { QStringLiteral("SecretOfCam00005"), QStringLiteral("Cam"), at, { QStringLiteral("upload") },
                {} },
            { QStringLiteral("SecretOfCam00006"), QStringLiteral("Cam"), at, { QStringLiteral("state") },
                {} },
        };
    }
    void TearDown() override
    {
        // Must happen before the fixture is destroyed, or theApp would keep pointers to dead
        // members. GoogleTest also calls this after a failed ASSERT in the test body.
        theApp.preferences = savedPrefs;
        theApp.currentDevice = savedDevice;
    }
    // Every cell in the column needs an item, as item() returns null for a cell that was never
    // set.
    static QStringList Column(const QTableWidget& table, int column)
    {
        QStringList texts;
        for (int row = 0; row < table.rowCount(); ++row)
            texts << table.item(row, column)->text();
        return texts;
    }

    // GoogleTest builds a new fixture for each test, so entries revoked in one test are back in
    // the next.
    Preferences prefs;
    UserDeviceDef device;
    Preferences* savedPrefs = nullptr;
    UserDeviceDef* savedDevice = nullptr;
};

TEST_F(RestSecurityDialogTest, ListsThePendantAndBothListsOfApplications)
{
    RestSecurityDialog dialog(nullptr, nullptr, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Manage API Security"));
    EXPECT_EQ(dialog.size(), QSize(500, 300));
    auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("tableAuths"));
    ASSERT_TRUE(table);
    // This order fixes the row numbers used in the other tests: 0 and 1 are the pendants, 2 to 4
    // the preferences' applications, 5 and 6 the device's.
    EXPECT_EQ(Column(*table, 0),
        (QStringList { QStringLiteral("Pendant"), QStringLiteral("Pendant"), QStringLiteral("Nester"),
            QStringLiteral("Old tool"), QStringLiteral("Bare"), QStringLiteral("Cam"),
            QStringLiteral("Cam") }));
    EXPECT_EQ(Column(*table, 1).mid(0, 3),
        (QStringList { QStringLiteral("—"), QStringLiteral("2026-03-04 05:07:07"),
            QStringLiteral("2026-03-04 05:06:07") }));
    // The list an entry comes from decides its label: "Local App" for the preferences, "Device
    // App" for the device. Pendants show no capabilities here.
    EXPECT_EQ(Column(*table, 2),
        (QStringList { QStringLiteral("LAN"), QStringLiteral("LAN"),
            QStringLiteral("Local App (state, project)"), QStringLiteral("Local App (state, control)"),
            QStringLiteral("Local App (no capabilities)"), QStringLiteral("Device App (upload)"),
            QStringLiteral("Device App (state)") }));
    EXPECT_EQ(table->item(2, 2)->toolTip(),
        QStringLiteral("• State — View read-only machine and job state.\n"
                       "• Project — Read project data (layers, cut settings, material library)."));
    EXPECT_TRUE(table->item(4, 0)->toolTip().isEmpty());
    SaveScreenshot(dialog, QStringLiteral("rest-security-dialog.png"));
}

TEST_F(RestSecurityDialogTest, ShowSecretOnlyWithNetworkAccessAndOneRow)
{
    auto* const showName = "pbShowSecret";
    for (const bool network : { false, true }) {
        // Set before the dialog is built, and each pass builds a new one, so the test doesn't ask
        // an open dialog to follow a change.
        prefs.RestAllowNetwork = network;
        RestSecurityDialog dialog(nullptr, nullptr, nullptr);
        // A child widget reports itself visible only while its window is shown, so the check of
        // the button needs this.
        dialog.show();
        auto* show = dialog.findChild<QPushButton*>(QString::fromLatin1(showName));
        auto* revoke = dialog.findChild<QPushButton*>(QStringLiteral("pbRevoke"));
        auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("tableAuths"));
        ASSERT_TRUE(show && revoke && table);
        EXPECT_EQ(show->isVisible(), network);
        EXPECT_FALSE(show->isEnabled());
        EXPECT_FALSE(revoke->isEnabled());

        // Row 5 is the first Cam; its twin in row 6 has another secret, so the name alone could
        // not give the right one.
        table->selectRow(5);
        EXPECT_TRUE(show->isEnabled());
        EXPECT_TRUE(revoke->isEnabled());
        QString name;
        QString secret;
        ASSERT_TRUE(dialog.selectedSecret(name, secret));
        EXPECT_EQ(name, QStringLiteral("Cam"));
        EXPECT_EQ(secret, QStringLiteral("SecretOfCam00005"));
        table->selectRow(1);
        ASSERT_TRUE(dialog.selectedSecret(name, secret));
        EXPECT_EQ(secret, QStringLiteral("PendantSecret007")) << "each phone's own";
        // In this mode selectRow adds to the selection instead of replacing it. Row 1 stays
        // selected, so selecting row 0 makes two.
        table->setSelectionMode(QAbstractItemView::MultiSelection);
        table->selectRow(0);
        // One secret can't stand for two rows, so showing is off and selectedSecret returns false,
        // while revoking still accepts several.
        EXPECT_FALSE(show->isEnabled());
        EXPECT_TRUE(revoke->isEnabled());
        EXPECT_FALSE(dialog.selectedSecret(name, secret));
    }
}

TEST_F(RestSecurityDialogTest, RevokingRowsOfBothListsRemovesExactlyThose)
{
    ScopedEventRecorder events;
    RestSecurityDialog dialog(nullptr, nullptr, nullptr);
    auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("tableAuths"));
    auto* revoke = dialog.findChild<QPushButton*>(QStringLiteral("pbRevoke"));
    ASSERT_TRUE(table && revoke);
    // Lets the three selectRow calls add up; otherwise each would replace the one before.
    table->setSelectionMode(QAbstractItemView::MultiSelection);
    table->selectRow(2); // Nester
    table->selectRow(4); // Bare
    table->selectRow(6); // the second Cam
    revoke->click();
    // Lets queued events run before the lists and the table are read.
    QCoreApplication::processEvents();

    // Rows 2 and 4 are entries 0 and 2 of this list. Removing entry 0 moves Bare from 2 to 1, so
    // removal by stale positions would miss it or hit another entry.
    ASSERT_EQ(prefs.RestAppAuths.size(), 1);
    EXPECT_EQ(prefs.RestAppAuths.at(0).appName, QStringLiteral("Old tool"));
    ASSERT_EQ(device.RestAppApiAuths.size(), 1);
    // Only the secret shows which of the two Cams survived.
    EXPECT_EQ(device.RestAppApiAuths.at(0).secret, QStringLiteral("SecretOfCam00005"));
    EXPECT_EQ(device.RestPendantAuths.size(), 2);
    // Three rows revoked in one click, from two lists, send one event and not one per row or list.
    EXPECT_EQ(events.types().count(LE_UNITS_CHANGED), 1);
    EXPECT_EQ(Column(*table, 0),
        (QStringList { QStringLiteral("Pendant"), QStringLiteral("Pendant"), QStringLiteral("Old tool"),
            QStringLiteral("Cam") }));
    // The refilled table has no selection left, so a second click can't revoke whatever moved into
    // the old rows.
    EXPECT_FALSE(revoke->isEnabled());

    // One phone goes; the other keeps its secret.
    table->selectRow(0);
    revoke->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(device.RestPendantAuths.size(), 1);
    EXPECT_EQ(device.RestPendantAuths.at(0).secret, QStringLiteral("PendantSecret007"));
    EXPECT_EQ(Column(*table, 0),
        (QStringList { QStringLiteral("Pendant"), QStringLiteral("Old tool"), QStringLiteral("Cam") }));
    // The recorder still holds the first event, so the second revocation brings the count to two.
    EXPECT_EQ(events.types().count(LE_UNITS_CHANGED), 2);
}
