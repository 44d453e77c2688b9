/*
 * Bakes a path's transform into its vertices, with the earlier vertices and transform kept for
 * undo. The constructor performs the first bake, and a path with an identity transform makes a
 * step that does nothing.
 */
#include "undo/UndoBakeTransform.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/PathShape.h"

#include <QCoreApplication>

UndoBakeTransform::UndoBakeTransform(PathShape* path)
    : path(path)
    , savedTransform(path->Transform)
    , applies(!path->Transform.IsIdentity())
{
    if (!applies) return;
    // Must be copied before Bake overwrites the vertices.
    savedVerts = path->Verts.list;
    Bake();
}

QString UndoBakeTransform::DisplayName() const
{
    return QCoreApplication::translate(
        "UndoBakeTransform", "Bake transform", "undo name for 'Bake vertex transforms'");
}

void UndoBakeTransform::Bake()
{
    path->BakeTransform(0);
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoBakeTransform::Redo()
{
    if (applies) Bake();
}

void UndoBakeTransform::Undo()
{
    if (!applies) return;
    // Vertices and transform go back together: the old transform on baked vertices would count
    // twice.
    path->Verts.Replace(savedVerts);
    path->SetTransform(savedTransform);
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}
