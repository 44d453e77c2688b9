#include "ui/imports/RenderDepthWithProgress.h"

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
