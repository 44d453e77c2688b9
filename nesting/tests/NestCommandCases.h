#pragma once

// The shapes of the nesting commands' fault cases, as the case files give
// them (kind "file", "drawn" or "group"), and how exactly a sheet and the
// parts on it are known where their floats lie.

#include "NestCommandFixture.h"
#include "NestingTestShapes.h"
#include "WorkerNestHandler.h"

#include "nesting/Packwise.h"
#include "nesting/QuickNest.h"

#include "core/DRect2.h"
#include "shapes/GroupShape.h"
#include "shapes/parametric/RectShape.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace nestcases {

using namespace testshapes;

// A shape as a case gives it: a file's closed polyline through its corners
// rounded to floats where they lie (with further rings of the same path: a
// hole inside it, or a loop of its own beside it), a rectangle as the
// rectangle tool draws it (its corner at x, y, turned about its centre), or
// a group of drawn rectangles moved to x, y by the group's transform.
struct Piece
{
    enum Kind
    {
        File,
        Drawn,
        Group
    } kind
        = Drawn;
    double x = 0, y = 0, w = 0, h = 0;
    double degrees = 0;
    std::vector<Piece> children {};
    bool full = false; // as high as the sheet
    std::vector<Piece> rings {}; // a file's further rings, x, y, w, h each
};

inline Piece FileAt(double x, double y, double w, double h, bool full = false)
{
    return { Piece::File, x, y, w, h, 0, {}, full };
}
inline Piece DrawnAt(double x, double y, double w, double h, bool full = false, double degrees = 0)
{
    return { Piece::Drawn, x, y, w, h, degrees, {}, full };
}

inline std::unique_ptr<Shape> Make(const Piece& p)
{
    switch (p.kind) {
    case Piece::File: {
        auto path = Polyline({ { float(p.x), float(p.y) }, { float(p.x + p.w), float(p.y) },
                                 { float(p.x + p.w), float(p.y + p.h) }, { float(p.x), float(p.y + p.h) } },
            true);
        for (const Piece& ring : p.rings)
            AddRectRun(*path, float(ring.x), float(ring.y), float(ring.x + ring.w), float(ring.y + ring.h));
        return path;
    }
    case Piece::Drawn:
        return Drawn(float(p.x), float(p.y), float(p.w), float(p.h), float(p.degrees));
    case Piece::Group: {
        auto group = std::make_unique<GroupShape>();
        for (const Piece& child : p.children)
            group->AddChild(Make(child).release(), false);
        group->Transform = Matrix2(Point2(float(p.x), float(p.y)));
        group->InvalidateAll();
        return group;
    }
    }
    return nullptr;
}

// The largest coordinate at which the piece's floats were rounded: where a
// file's points lie, a drawn rectangle's half sizes about its centre turned
// as drawn, a group's children where they lie in the group.
inline double Reach(const Piece& p)
{
    switch (p.kind) {
    case Piece::File: {
        double reach
            = std::max({ std::fabs(p.x), std::fabs(p.y), std::fabs(p.x + p.w), std::fabs(p.y + p.h) });
        for (const Piece& ring : p.rings)
            reach = std::max(reach, Reach(ring));
        return reach;
    }
    case Piece::Drawn: {
        const double a = p.degrees * std::numbers::pi / 180, c = std::fabs(std::cos(a)),
                     s = std::fabs(std::sin(a));
        return std::max(p.w / 2 * c + p.h / 2 * s, p.w / 2 * s + p.h / 2 * c);
    }
    case Piece::Group: {
        double reach = 0;
        for (const Piece& child : p.children)
            reach = std::max({ reach, std::fabs(child.x), std::fabs(child.y), std::fabs(child.x + child.w),
                std::fabs(child.y + child.h) });
        return reach;
    }
    }
    return 0;
}

// The target as drawn, in double: a drawn rectangle by its centre and half
// sizes (exchanged where it was turned a quarter), a file's polyline where
// its floats put it.
inline DRect2 SheetAsDrawn(const Piece& target)
{
    DRect2 out;
    if (target.kind == Piece::Drawn) {
        const bool turned = std::fmod(std::fabs(target.degrees), 180.0) == 90.0;
        double rx = float(target.w / 2), ry = float(target.h / 2);
        const double cx = double(float(target.x + rx)), cy = double(float(target.y + ry));
        if (turned) {
            std::swap(rx, ry);
            out.x = cx - rx;
            out.y = cy - ry;
            out.width = 2 * rx;
            out.height = 2 * ry;
            return out;
        }
        out.x = double(float(target.x + rx)) - rx;
        out.y = double(float(target.y + ry)) - ry;
        out.width = 2 * rx;
        out.height = 2 * ry;
    } else {
        out.x = float(target.x);
        out.y = float(target.y);
        out.width = double(float(target.x + target.w)) - out.x;
        out.height = double(float(target.y + target.h)) - out.y;
    }
    return out;
}

// Where the floats of the sheet's bottom and top edges lie: a file's in the
// design, a drawn rectangle's about its centre.
inline double SheetReach(const Piece& target)
{
    if (target.kind == Piece::Drawn)
        return std::fmod(std::fabs(target.degrees), 180.0) == 90.0 ? target.w / 2 : target.h / 2;
    return std::max(std::fabs(target.y), std::fabs(target.y + target.h));
}

inline double FloatStepAt(double v)
{
    const float f = float(std::fabs(v));
    return double(std::nextafter(f, 1e30f)) - double(f);
}

// The commands' fixture run on case shapes.
class CaseCommandFixture : public NestCommandFixture
{
protected:
    CaseCommandFixture()
        : NestCommandFixture(QStringLiteral("Pack Wise Unsuccessful"), true)
    {
    }

    // Draws the target and the parts afresh, selected, and runs one command
    // on them under the preferences as they are (Pack Wise through a handler
    // that searches until the page keeps its layout, at the step of turns,
    // for at most the search's limit of seconds); gives the parts' shapes,
    // and in reach the largest coordinate at which the floats of the parts
    // or of the sheet's edges were rounded.
    QList<Shape*> RunCommand(bool packWise, const Piece& target, const std::vector<Piece>& pieces, float step,
        double& reach, int seconds)
    {
        selection.clear();
        Messages().clear();
        ExpectedTitle()
            = packWise ? QStringLiteral("Pack Wise Unsuccessful") : QStringLiteral("Quick Nest Unsuccessful");
        prefs.DockQuickNestLockRotation = step == 0;
        Add(Make(target));
        QList<Shape*> parts;
        reach = SheetReach(target);
        for (const Piece& p : pieces) {
            parts.append(Add(Make(p)));
            reach = std::max(reach, Reach(p));
        }
        if (packWise) {
            WorkerHandler handler;
            handler.step = step;
            handler.untilItFits = true;
            handler.seconds = seconds;
            PackwiseSelection(selection, prefs, project, history, handler);
        } else {
            QuickNestSelection(selection, prefs, history);
        }
        return parts;
    }
};

} // namespace nestcases
