#pragma once

// Small shapes for the window tests and a look at what a page holds.
#include "core/AppContext.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"

#include <QList>

// A closed square path on layer 2 with its lower left corner at (x, 0).
inline PathShape* Square(float x, float side)
{
    auto* p = new PathShape;
    p->AddVert(Point2 { x, 0 });
    p->AddVert(Point2 { x + side, 0 });
    p->AddVert(Point2 { x + side, side });
    p->AddVert(Point2 { x, side });
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    p->SetLayer(theApp.layers.value(2));
    return p;
}

// The top-level shapes of a page (the current one for -1), in page order.
inline QList<Shape*> PageShapes(const Project* project, int pageIndex = -1)
{
    QList<Shape*> shapes;
    const ProjectPage* page = !project ? nullptr
        : pageIndex < 0                ? project->CurrentPage()
                                       : project->Page(pageIndex);
    if (page)
        for (MinNode* n = page->shapes.head; n; n = n->next)
            shapes << static_cast<Shape*>(n);
    return shapes;
}
