/*
 * Writes points from the public vert into the operation's last begun toolpath, joining each to the
 * one before by a line. BeginPath closes the previous path and the destructor closes the last.
 * Without an open path, points are ignored.
 */
#include "cnc/ToolpathWriter.h"

#include "cnc/OP_INFO.h"

namespace {

bool SameVert(const ToolpathVert& a, const ToolpathVert& b)
{
    return a.x == b.x && a.y == b.y && a.spindle == b.spindle && a.z == b.z && a.feed == b.feed
        && a.spare == b.spare && a.flag == b.flag;
}

} // namespace

ToolpathWriter::ToolpathWriter(OP_INFO* infoIn)
    : info(infoIn)
{
}

ToolpathWriter::~ToolpathWriter()
{
    EndPath();
}

Toolpath* ToolpathWriter::path()
{
    // Looked up by index on each call, because appending to the list can move the toolpaths and
    // leave a kept pointer dangling.
    if (!info || pathIndex < 0 || pathIndex >= info->toolpaths.size()) return nullptr;
    return &info->toolpaths[pathIndex];
}

const ToolpathVert* ToolpathWriter::LastPoint()
{
    Toolpath* p = path();
    return p && !p->verts.isEmpty() ? &p->verts.last() : nullptr;
}

void ToolpathWriter::BeginPath()
{
    EndPath();
    if (!info) return;
    info->toolpaths.append(Toolpath {});
    pathIndex = int(info->toolpaths.size()) - 1;
}

void ToolpathWriter::AddPoint(bool force)
{
    Toolpath* p = path();
    if (!p) return;
    if (!p->verts.isEmpty() && !force && SameVert(p->verts.last(), vert)) return;
    // Taken after the duplicate test, so a skipped point costs no budget.
    if (!info->budget.Take()) return;
    const int added = p->AddVert(vert);
    if (added > 0) p->AddLine(added - 1, added);
}

void ToolpathWriter::EndPath()
{
    Toolpath* p = path();
    if (p && p->lines.isEmpty()) info->toolpaths.removeAt(pathIndex);
    pathIndex = -1;
}

bool ToolpathWriter::Stopped() const
{
    return info && info->budget.Stopped();
}

bool ToolpathWriter::IsNear(float squaredTolerance)
{
    const ToolpathVert* last = LastPoint();
    if (!last) return false;
    const float dx = vert.x - last->x, dy = vert.y - last->y;
    return dx * dx + dy * dy <= squaredTolerance;
}

void ToolpathWriter::AddUnlessPresent()
{
    const ToolpathVert* last = LastPoint();
    if (!last || last->x != vert.x || last->y != vert.y || last->z != vert.z) AddPoint(true);
}
