#include "geometry/widgets/DialogProgress.h"

#include "testsupport/ShortcutWindow.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

TEST(DialogProgress, NestingDialogForm)
{
    std::unique_ptr<QProgressDialog> dlg(DialogProgress::CreateNestingDialog(nullptr));
    EXPECT_EQ(dlg->labelText(), "Computing Inner/Outer shapes...");
    EXPECT_EQ(dlg->minimum(), 0);
    EXPECT_EQ(dlg->maximum(), 1000);
    EXPECT_EQ(dlg->minimumWidth(), 300);
    EXPECT_EQ(dlg->minimumDuration(), 300);
    EXPECT_NE(dlg->windowModality(), Qt::NonModal);
    EXPECT_EQ(dlg->value(), 0);
    EXPECT_FALSE(dlg->windowFlags() & Qt::WindowContextHelpButtonHint);
}

TEST(DialogProgress, ForwardsValuesAndCancel)
{
    QProgressDialog dlg;
    dlg.setRange(0, 100);
    DialogProgress progress(&dlg);
    progress.SetValue(40);
    EXPECT_EQ(dlg.value(), 40);
    EXPECT_FALSE(progress.WasCanceled());
    dlg.cancel();
    EXPECT_TRUE(progress.WasCanceled());
}

TEST(DialogProgress, SurvivesTheDialogGoingAway)
{
    auto* dlg = new QProgressDialog;
    DialogProgress progress(dlg);
    delete dlg;
    progress.SetValue(5);
    EXPECT_FALSE(progress.WasCanceled());
}

TEST(DialogProgress, TheWindowsKeysWaitForTheWork)
{
    ShortcutWindow selectAll(Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(selectAll.Activate());
    {
        std::unique_ptr<QProgressDialog> dlg(DialogProgress::CreateNestingDialog(&selectAll.window));
        DialogProgress progress(dlg.get());
        QTimer::singleShot(0, &selectAll.window, [&selectAll] { selectAll.Press(); });
        progress.SetValue(10);
        EXPECT_FALSE(progress.WasCanceled());
        EXPECT_EQ(selectAll.fired.count(), 0);
    }
    selectAll.Press();
    EXPECT_EQ(selectAll.fired.count(), 1);
}
