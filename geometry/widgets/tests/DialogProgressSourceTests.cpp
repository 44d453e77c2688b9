#include "geometry/widgets/DialogProgressSource.h"

#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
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
