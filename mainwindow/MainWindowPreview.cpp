// The job preview of the window: preview mode opens the preview dialog over
// the built job.

#include "mainwindow/MainWindow.h"

#include "machine/JobDispatcher.h"
#include "ui/preview/widgets/PreviewDialog.h"

void MainWindow::SetupJobPreview()
{
    m_jobs->runPreview = [this](CutBuilder& builder, const Point2& origin, bool) {
        PreviewDialog dialog(this);
        dialog.setWindowFlag(Qt::Window);
        dialog.SetJob(&builder, origin);
        if (runPreviewDialog)
            runPreviewDialog(dialog);
        else
            dialog.exec();
        // Nothing more follows from the preview.
        JobDispatcher::PreviewAnswer answer;
        answer.accepted = dialog.result() == QDialog::Accepted;
        return answer;
    };
}
