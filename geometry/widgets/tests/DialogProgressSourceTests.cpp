#include "geometry/widgets/DialogProgressSource.h"

#include "testsupport/ShortcutWindow.h"

#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

DialogProgressTask* AsDialog(const std::unique_ptr<ProgressTask>& task)
{
    return dynamic_cast<DialogProgressTask*>(task.get());
}

} // namespace

TEST(DialogProgressSource, TasksAreModalDialogsOverTheParent)
{
    QWidget window;
    DialogProgressSource source(&window);
    std::unique_ptr<ProgressTask> task = source.Begin("Join Lines", 40, 100, true);
    DialogProgressTask* form = AsDialog(task);
    ASSERT_NE(form, nullptr);
    QProgressDialog* dlg = form->dialog();
    EXPECT_EQ(dlg->parentWidget(), &window);
    EXPECT_EQ(dlg->labelText(), "Join Lines");
    EXPECT_EQ(dlg->minimum(), 0);
    EXPECT_EQ(dlg->maximum(), 40);
    EXPECT_EQ(dlg->minimumWidth(), 300);
    EXPECT_EQ(dlg->minimumDuration(), 100);
    EXPECT_NE(dlg->windowModality(), Qt::NonModal);
    EXPECT_FALSE(dlg->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_NE(dlg->findChild<QPushButton*>(), nullptr) << "a cancellable task offers Cancel";

    task->SetValue(10);
    EXPECT_EQ(dlg->value(), 10);
    task->SetMaximum(20);
    EXPECT_EQ(dlg->maximum(), 20);
    EXPECT_FALSE(task->WasCanceled());
    dlg->cancel();
    EXPECT_TRUE(task->WasCanceled());

    QPointer<QProgressDialog> watch(dlg);
    task.reset();
    EXPECT_TRUE(watch.isNull()) << "the dialog ends with its task";
}

TEST(DialogProgressSource, AnUncancellableTaskHasNoCancelAndNeverReportsOne)
{
    DialogProgressSource source(nullptr);
    std::unique_ptr<ProgressTask> task = source.Begin("Comparing shapes...", 5, 200, false);
    QProgressDialog* dlg = AsDialog(task)->dialog();
    EXPECT_EQ(dlg->findChild<QPushButton*>(), nullptr);
    dlg->cancel(); // what Escape does
    EXPECT_FALSE(task->WasCanceled());
}

TEST(DialogProgressSource, Picture)
{
    QWidget window;
    window.resize(500, 300);
    window.show();
    DialogProgressSource source(&window);
    std::unique_ptr<ProgressTask> task = source.Begin("Join Lines", 100, 0, true);
    QProgressDialog* dlg = AsDialog(task)->dialog();
    task->SetValue(40);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    const QImage picture = dlg->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(picture.save(QDir(folder).filePath("join-lines-progress.png")));
    }
}

// The job runs the event loop from its first value on, well before its
// dialog shows: the window's keys stay out of it all along, and a Cancel
// in the dialog still reaches the job.
TEST(DialogProgressSource, KeysDoNotReachTheWindowDuringATaskButCancelDoes)
{
    ShortcutWindow undo(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(undo.Activate());
    undo.Press();
    ASSERT_EQ(undo.fired.count(), 1) << "the key reaches the entry outside a task";

    DialogProgressSource source(&undo.window);
    std::unique_ptr<ProgressTask> task = source.Begin("Join Lines", 10, 60000, true);
    QProgressDialog* dlg = AsDialog(task)->dialog();
    QTimer::singleShot(0, &undo.window, [&undo] { undo.Press(); });
    task->SetValue(1);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(undo.fired.count(), 1);

    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    auto* cancel = dlg->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    QTimer::singleShot(0, dlg, [cancel] { QTest::mouseClick(cancel, Qt::LeftButton); });
    EXPECT_TRUE(task->WasCanceled());

    task.reset();
    ASSERT_TRUE(undo.Activate());
    undo.Press();
    EXPECT_EQ(undo.fired.count(), 2) << "the keys are back once the task ends";
}
