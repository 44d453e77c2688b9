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
};

// A group recurses into its children; texts and bar codes carry a variable
// text counter, which no other shape kind has.
void IncrementVariableText(Shape* shape, int n);
