#include "geometry/TextShapeGeometry.h"

#include "geometry/PathWalker.h"
#include "geometry/ShapeOffsetter.h"
#include "shapes/PathShape.h"
#include "shapes/text/TextShapeServices.h"

namespace {

class PathOutlineWalker : public OutlineWalker
{
public:
    explicit PathOutlineWalker(Shape* shape) { walker.SetPath(shape); }
    bool Advance(float distance) override { return walker.Advance(distance, false); }
    void GetPointAndDirection(Point2& point, Point2& direction) const override
    {
        walker.GetPointAndDirection(point, direction);
    }

private:
    PathWalker walker;
};

Shape* WeldOutline(PathShape& outline)
{
    ShapeOffsetter offsetter;
    offsetter.inputs = { &outline };
    offsetter.delta = 0.0f;
    offsetter.Offset(false, false);
    Shape* result = offsetter.result;
    offsetter.result = nullptr;
    offsetter.inputs.clear();
    return result;
}

const bool installed = (InstallTextShapeGeometry(), true);

} // namespace

void InstallTextShapeGeometry()
{
    TextShapeServices& s = TextShapeServices::Get();
    s.weld = WeldOutline;
    s.walker = [](Shape* shape) -> std::unique_ptr<OutlineWalker> {
        return std::make_unique<PathOutlineWalker>(shape);
    };
}
