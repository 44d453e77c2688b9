#include "ui/imports/RenderDepthWithProgress.h"

#include "app/widgets/InputHold.h"
#include "core/AppContext.h"
#include "project/Project.h"
#include "shapes/model/ModelShape.h"

#include <QCoreApplication>
#include <QProgressDialog>

void RenderDepthWithProgress(const QList<ModelShape*>& models, QWidget* parent)
{
    if (models.isEmpty()) return;
    QProgressDialog dialog(QCoreApplication::translate("RenderDepthWithProgress", "Calculating depth map..."),
        QString(), 0, 100, parent);
    dialog.setCancelButton(nullptr);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(200);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setValue(0);
    // The models are the project's: nothing the user does may free them
    // while the rendering runs the event loop.
    const InputHold hold(&dialog);
    Project* project = theApp.project;
    for (ModelShape* model : models) {
        if (!model || (project && !project->HasShape(model)) || !model->DepthMapDirty) continue;
        dialog.setValue(0);
        model->RefreshDepthMap([&dialog](int percent) {
            dialog.setValue(percent);
            QCoreApplication::processEvents();
        });
    }
    dialog.close();
}
