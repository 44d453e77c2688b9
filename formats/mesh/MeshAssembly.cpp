/*
 * Builds a graph of mesh objects and assemblies, and expands it into placed copies. The nodes,
 * their parts and the top placements are added first, linked by the indices the adding methods
 * return. Measure and Expand then run the same depth-first Walk over that graph with different
 * callbacks: one only counts, the other hands each mesh to a MeshPlacement. As both see the same
 * copies in the same order, Measure can refuse a file before Expand copies anything.
 */
#include "formats/mesh/MeshAssembly.h"

#include "formats/mesh/MeshImport.h"
#include "shapes/model/ModelShape.h"

#include <QCoreApplication>

int MeshAssembly::AddObject(const QList<const ModelShape*>& meshes)
{
    // Summed once here, so that Measure adds one number per use of the object instead of visiting
    // its meshes. No entry may be null, and faces added to a mesh later are not counted.
    Node node;
    node.object = true;
    node.meshes = meshes;
    for (const ModelShape* m : meshes)
        node.triangles += m->Faces.size();
    nodes.push_back(std::move(node));
    return int(nodes.size() - 1);
}

int MeshAssembly::AddAssembly()
{
    nodes.emplace_back();
    return int(nodes.size() - 1);
}

void MeshAssembly::AddPart(int assembly, int node, const Matrix3& transform)
{
    // Neither index is checked, here or in Walk: both must come from AddObject or AddAssembly of
    // this same graph.
    nodes[size_t(assembly)].parts.append({ node, transform });
}

void MeshAssembly::AddTop(int node, const Matrix3& transform)
{
    top.append({ node, transform });
}

// Calls onStep before each part it follows and onObject for each object it reaches, with the
// accumulated transform. Either one ends the whole walk by returning false, which Walk passes on.
// If A places B twice and B places an object three times, onObject runs six times.
template<class OnObject, class OnStep> bool MeshAssembly::Walk(OnObject&& onObject, OnStep&& onStep) const
{
    struct Frame
    {
        int node;
        qsizetype next;
        Matrix3 transform;
    };
    std::vector<Frame> stack;
    std::vector<char> onPath(nodes.size(), 0);
    auto enter = [&](int index, const Matrix3& t) {
        const Node& n = nodes[size_t(index)];
        if (n.object) return onObject(n, t);
        // An assembly already on the path is passed over with true, so a cycle loses only that
        // branch and the walk goes on.
        if (!onPath[size_t(index)]) {
            onPath[size_t(index)] = 1;
            stack.push_back({ index, 0, t });
        }
        return true;
    };
    for (const Part& p : top) {
        if (!onStep() || !enter(p.node, p.transform)) return false;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const Node& n = nodes[size_t(frame.node)];
            if (frame.next == n.parts.size()) {
                // Cleared on leaving, so that a sibling may place the same assembly again; only an
                // assembly inside itself is passed over.
                onPath[size_t(frame.node)] = 0;
                stack.pop_back();
                continue;
            }
            const Part& part = n.parts[frame.next++];
            // Entering may grow the stack, and frame with it.
            const Matrix3 t = Matrix3::Multiply(part.transform, frame.transform);
            if (!onStep() || !enter(part.node, t)) return false;
        }
    }
    return true;
}

MeshAssembly::Bound MeshAssembly::Measure() const
{
    qint64 copies = 0, triangles = 0, steps = 0;
    Bound bound = Bound::None;
    Walk(
        [&](const Node& object, const Matrix3&) {
            copies += object.meshes.size();
            triangles += object.triangles;
            // Reaching a budget exactly is allowed, as in MeshPlacement::Place: 100,000 copies
            // pass and one more sets the bound.
            if (copies > MaxPlacedCopies)
                bound = Bound::Copies;
            else if (triangles > MaxPlacedTriangles)
                bound = Bound::Triangles;
            return bound == Bound::None;
        },
        [&] {
            if (++steps <= MaxPlacementSteps) return true;
            bound = Bound::Steps;
            return false;
        });
    return bound;
}

void MeshAssembly::Expand(MeshPlacement& placed) const
{
    Walk(
        [&](const Node& object, const Matrix3& t) {
            for (const ModelShape* mesh : object.meshes)
                if (!placed.Place(mesh, t)) return false;
            return true;
        },
        [] { return true; });
}

QString MeshAssembly::BoundText(Bound bound, const QString& where)
{
    switch (bound) {
    case Bound::None:
        break;
    case Bound::Copies:
        return QCoreApplication::translate(
            "MeshImport", "The file's %1 place more than %L2 copies of its meshes; nothing was imported.")
            .arg(where)
            .arg(MaxPlacedCopies);
    case Bound::Triangles:
        return QCoreApplication::translate(
            "MeshImport", "The file's %1 place more than %L2 triangles; nothing was imported.")
            .arg(where)
            .arg(MaxPlacedTriangles);
    case Bound::Steps:
        return QCoreApplication::translate(
            "MeshImport", "The file's %1 refer to each other more than %L2 times; nothing was imported.")
            .arg(where)
            .arg(MaxPlacementSteps);
    }
    return QString();
}
