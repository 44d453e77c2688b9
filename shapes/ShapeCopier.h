#pragma once

#include <QList>
#include <QMap>

class Project;
class Shape;
class ShapeCopyCallback;

// Duplicates a list of shapes and restores the links between the copies that
// a single shape's Clone cannot. The caller owns the copies.
class ShapeCopier
{
public:
    ShapeCopier() = default;

    void Copy(const QList<Shape*>& list, int increment);
    void CopyOne(Shape* shape, int increment);
    // Appends to list the shapes that a shape of the list follows (a text's
    // path, a bitmap's crop boundary) unless the list already holds them,
    // directly or inside a listed group.
    static void CollectLinkedShapes(Shape* shape, QList<Shape*>& list);
    void RelinkPaths();
    void RelinkArrays();
    void CopyResources();

    QList<Shape*> Copies;
    Project* project = nullptr;
    QMap<const Shape*, int> SourceIndex;
    QList<Shape*> FlatCopies;
    QList<Shape*> LinkUsers;
    QList<Shape*> LinkUsed;
    ShapeCopyCallback* Callback = nullptr;

private:
    Shape* CopyOf(const Shape* source) const;
    void CollectLinkPairs(const Shape* source);
};

// A group recurses into its children; a text adds n to its variable-text
// offset, a bar code to its counter (and rebuilds its outline).
void IncrementVariableText(Shape* shape, int n);
