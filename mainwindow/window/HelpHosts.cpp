#include "mainwindow/window/HelpHosts.h"
#include "mainwindow/MainWindow.h"

#include "core/MinNode.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/Shape.h"

void WindowWebToolsHost::importWebToolDownload(const QString& path)
{
    window.ImportFile(path, window.Documents().ViewCentre(), true, false, ALIGN_HCENTER, ALIGN_VCENTER);
}

QList<Shape*> WindowWebToolsHost::svgNestShapes() const
{
    QList<Shape*> shapes = window.Selection().shapes;
    if (shapes.isEmpty() && window.project())
        if (const ProjectPage* page = window.project()->CurrentPage())
            for (MinNode* n = page->shapes.head; n; n = n->next)
                shapes << static_cast<Shape*>(n);
    return shapes;
}

void WindowWebToolsHost::updateDialogActions()
{
    window.UpdateDialogActions();
}
