#pragma once

#include "core/Matrix3.h"

#include <QList>
#include <QString>

#include <vector>

class MeshPlacement;
class ModelShape;

// Past this many parts followed, the expansion of an import's placements
// stops even when it placed little: references to nothing, to empty objects
// or round cycles cost a walk as well.
constexpr qint64 MaxPlacementSteps = 10'000'000;

// A file's placements as a graph: objects (the meshes they hold) and
// assemblies that place objects and other assemblies with transforms (AMF
// constellations, 3MF component objects), expanded into placed copies. Every
// use of a node is expanded again with its own transform; a node that is
// being expanded higher up the current path is passed over, so that cycles
// end. The walks keep their own stack: nesting as deep as the file likes
// costs memory, not the thread's stack.
class MeshAssembly
{
public:
    // A node placing these meshes, which are not owned and must outlive Expand.
    int AddObject(const QList<const ModelShape*>& meshes);
    int AddAssembly();
    // Part of an assembly: the node placed with the transform, which applies
    // before the assembly's own.
    void AddPart(int assembly, int node, const Matrix3& transform);
    // What the import places at the top.
    void AddTop(int node, const Matrix3& transform);

    enum class Bound
    {
        None,
        Copies,
        Triangles,
        Steps
    };
    // Walks the expansion without copying anything, counting copies,
    // triangles and parts followed; stops at the first budget passed.
    Bound Measure() const;
    // Places every copy; only after Measure found no bound passed.
    void Expand(MeshPlacement& placed) const;

    // Why an import stopped at the bound; where names what places the
    // copies in the format ("constellations").
    static QString BoundText(Bound bound, const QString& where);

private:
    struct Part
    {
        int node;
        Matrix3 transform;
    };
    struct Node
    {
        bool object = false;
        QList<const ModelShape*> meshes;
        qint64 triangles = 0;
        QList<Part> parts;
    };
    template<class OnObject, class OnStep> bool Walk(OnObject&& onObject, OnStep&& onStep) const;

    std::vector<Node> nodes;
    QList<Part> top;
};
