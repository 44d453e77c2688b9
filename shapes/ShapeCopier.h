#pragma once

#include <QList>
#include <QMap>

class Project;
class Shape;
class ShapeCopyCallback;

// Duplicates a list of shapes and restores the links between the copies that
// a single shape's Clone cannot. The caller owns the copies, the shapes that
// listed shapes follow or are cropped by among them: Copy adds those to the
// list first, so that a text or bitmap copy always has its partner's copy.
class ShapeCopier
{
public:
    ShapeCopier() = default;

    // A non-zero increment advances the variable content of every copy.
    void Copy(const QList<Shape*>& list, int increment);
    void CopyOne(Shape* shape, int increment);
    // Appends to list the shapes that a shape of the list follows (a text's
    // path, a bitmap's crop boundary) unless the list already holds them,
    // directly or inside a listed group.
    static void CollectLinkedShapes(Shape* shape, QList<Shape*>& list);
    void RelinkPaths();
    void RelinkArrays();
    // Records the relinked pairs in the project's link table; call it after
    // the copies were added to the project.
    void CopyResources();
    // The project forgets the links CopyResources recorded; call it before
    // the copies leave the project.
    void UnlinkUsers();
    // Unlinks, forgets the relinked pairs and deletes every copy, taking it
    // off its page first when asked. Arrays among the copies let go of their
    // copied sources first.
    void DeleteCopies(bool removeFromProject);
    // Serial numbers and record offsets of the copy and its descendants move
    // on by increment.
    static void AdvanceSerials(Shape* copy, int increment);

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

// Extends the list by the virtual arrays its shapes are sources of, each
// once, after the listed shapes and in the order their first source appears.
// A shape that is only in an array because a source follows it (a text's
// path, a bitmap's crop boundary) brings no array.
void AppendArraysUsingShapes(QList<Shape*>& shapes);

// Copies of the shapes with their links re-established among the copies,
// followed by a copy of each array the shapes are sources of, whose sources
// are the copies only; an array listed with none of its sources is dropped.
// The caller owns every shape returned.
QList<Shape*> CloneShapesWithArrays(const QList<Shape*>& shapes);

// The shape's own IncrementVariableText: a group recurses into its children,
// texts and bar codes count on; null is ignored.
void IncrementVariableText(Shape* shape, int n);
