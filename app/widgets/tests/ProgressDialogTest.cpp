/*
 * Checks the functions that show, update and close one shared progress dialog. ShowProgressDialog
 * creates it, CurrentProgressDialog gives access to it, and the label, value and close calls act
 * on whichever dialog is open. Closing or replacing leaves the old object to deferred deletion, so
 * the tests deliver those events themselves.
 */
#include "app/widgets/ProgressDialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Polls while running the event loop by hand, because the dialog appears from a timer. Returns
// false if it is still hidden after about ms milliseconds.
bool WaitUntilVisible(QWidget* widget, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!widget->isVisible() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return widget->isVisible();
}

struct ProgressDialogTest : ::testing::Test
{
    void TearDown() override
    {
        // Keeps an open dialog from reaching the next test. No event loop runs here, so the
        // deferred deletion has to be sent explicitly.
        CloseProgressDialog();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

TEST_F(ProgressDialogTest, WithoutMaximumItIsAModalBusyDialogWithoutCancelButton)
{
    ShowProgressDialog(0, QStringLiteral("Building Coordinate Buffer"));
    QProgressDialog* dialog = CurrentProgressDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->minimum(), 0);
    // QProgressDialog shows a busy indicator when minimum and maximum are both 0.
    EXPECT_EQ(dialog->maximum(), 0);
    EXPECT_EQ(dialog->value(), 0);
    EXPECT_EQ(dialog->minimumWidth(), 300);
    EXPECT_EQ(dialog->minimumDuration(), 100);
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(dialog->findChild<QPushButton*>(), nullptr);
    EXPECT_EQ(dialog->labelText(), "Building Coordinate Buffer");
    // Still hidden right after the call, since the minimum duration of 100 ms has not passed.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(WaitUntilVisible(dialog, 10000));
}

TEST_F(ProgressDialogTest, LabelValueAndCloseReachTheOpenDialogOnly)
{
    // Nothing open: nothing happens.
    SetProgressDialogLabel(QStringLiteral("Generating"));
    SetProgressDialogValue(3);
    CloseProgressDialog();
    EXPECT_EQ(CurrentProgressDialog(), nullptr);

    ShowProgressDialog(10, QStringLiteral("Generating"));
    // A QPointer turns null when its object is destroyed, which makes the deletion below
    // observable.
    QPointer<QProgressDialog> dialog = CurrentProgressDialog();
    ASSERT_FALSE(dialog.isNull());
    SetProgressDialogLabel(QStringLiteral("Writing"));
    EXPECT_EQ(dialog->labelText(), "Writing");
    SetProgressDialogValue(4);
    EXPECT_EQ(dialog->value(), 4);
    CloseProgressDialog();
    EXPECT_EQ(CurrentProgressDialog(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(ProgressDialogTest, OpeningAgainReplacesTheOpenDialog)
{
    ShowProgressDialog(5, QStringLiteral("First"));
    QPointer<QProgressDialog> first = CurrentProgressDialog();
    ShowProgressDialog(7, QStringLiteral("Second"));
    QProgressDialog* second = CurrentProgressDialog();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    EXPECT_EQ(second->maximum(), 7);
    EXPECT_EQ(second->labelText(), "Second");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    // The label goes to the new one.
    SetProgressDialogLabel(QStringLiteral("Still second"));
    EXPECT_EQ(second->labelText(), "Still second");
}
