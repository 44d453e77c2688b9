#include "mainwindow/QuitOnTerminate.h"

#include <QDialog>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// A dialog whose Cancel asks first, as the project setup does: its question
// would wait for a user who is not there.
class AskingDialog : public QDialog
{
public:
    void reject() override { ++rejectCalls; }
    int rejectCalls = 0;
};

} // namespace

TEST(QuitOnTerminate, ATerminationEndsAnOpenDialogWithoutItsQuestion)
{
    QObject owner;
    InstallQuitOnTerminate(&owner);
    AskingDialog outer;
    AskingDialog inner;
    int innerResult = -1;
    // The termination comes while a dialog opened from another one runs.
    QTimer::singleShot(0, &outer, [&] {
        QTimer::singleShot(50, [] { ::raise(SIGTERM); });
        innerResult = inner.exec();
    });
    QTimer failSafe;
    failSafe.setSingleShot(true);
    QObject::connect(&failSafe, &QTimer::timeout, &inner, [&] {
        inner.done(42);
        outer.done(42);
    });
    failSafe.start(10000);
    const int outerResult = outer.exec();
    EXPECT_TRUE(TerminationRequested());
    EXPECT_EQ(innerResult, QDialog::Rejected);
    EXPECT_EQ(outerResult, QDialog::Rejected);
    EXPECT_EQ(inner.rejectCalls, 0);
    EXPECT_EQ(outer.rejectCalls, 0);
}
