#pragma once

// Project shapes for the nesting input tests: polygons and polylines, circles,
// texts in a font every test machine has, and bitmaps. Coordinates in millimetres.

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/RectShape.h"
#include "shapes/text/TextShape.h"

#include <QFontDatabase>
#include <QImage>

#include <initializer_list>
#include <memory>
#include <numbers>

namespace testshapes {

// A path of lines through the points; closed joins the last point to the first.
inline std::unique_ptr<PathShape> Polyline(std::initializer_list<Point2> points, bool closed)
{
    auto p = std::make_unique<PathShape>();
    for (const Point2& q : points)
        p->AddVert(q);
    const int n = static_cast<int>(points.size());
    for (int i = 0; i + 1 < n; ++i)
        p->AddPrim(Prim::Line, i, i + 1);
    if (closed) p->AddPrim(Prim::Line, n - 1, 0);
    return p;
}

inline std::unique_ptr<PathShape> Rect(float left, float bottom, float right, float top)
{
    return Polyline({ { left, bottom }, { right, bottom }, { right, top }, { left, top } }, true);
}

// Appends a closed axis-aligned rectangle as another run of the path.
inline void AddRectRun(PathShape& p, float left, float bottom, float right, float top)
{
    const int a = p.AddVert(Point2(left, bottom));
    const int b = p.AddVert(Point2(right, bottom));
    const int c = p.AddVert(Point2(right, top));
    const int d = p.AddVert(Point2(left, top));
    p.AddPrim(Prim::Line, a, b);
    p.AddPrim(Prim::Line, b, c);
    p.AddPrim(Prim::Line, c, d);
    p.AddPrim(Prim::Line, d, a);
}

// A rectangle as the rectangle tool draws it: half sizes about its centre,
// its place in its transform (turned by degrees about the centre).
inline std::unique_ptr<RectShape> Drawn(
    float left, float bottom, float width, float height, float degrees = 0)
{
    auto r = std::make_unique<RectShape>();
    r->Rx = width / 2;
    r->Ry = height / 2;
    Matrix2 m;
    m.Rotate(-degrees * float(std::numbers::pi) / 180);
    m.Translate(Point2(left + r->Rx, bottom + r->Ry));
    r->Transform = m;
    return r;
}

inline std::unique_ptr<EllipseShape> Circle(float cx, float cy, float r)
{
    auto e = std::make_unique<EllipseShape>();
    e->Rx = e->Ry = r;
    e->Transform = Matrix2(Point2(cx, cy));
    return e;
}

inline QString SansFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

inline std::unique_ptr<TextShape> Text(const QString& s, float height)
{
    auto t = std::make_unique<TextShape>();
    t->font.name = SansFamily();
    t->font.font = QFont(SansFamily());
    t->Height = height;
    t->SetText(s);
    return t;
}

// A bitmap of w x h millimetres centred at (cx, cy), its pixels a checkerboard.
inline std::unique_ptr<BitmapShape> Bitmap(float cx, float cy, float w, float h)
{
    auto b = std::make_unique<BitmapShape>();
    QImage image(8, 8, QImage::Format_Grayscale8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, ((x + y) % 2) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    b->SetImage(image, false, false);
    b->HalfWidth = w / 2;
    b->HalfHeight = h / 2;
    b->Transform = Matrix2(Point2(cx, cy));
    b->Flags |= Shape::OutlineDirty | Shape::BoundsDirty;
    return b;
}

// Publishes a preferences record of the test's own in the application context.
class PreferencesScope
{
public:
    PreferencesScope() { theApp.preferences = &preferences; }
    ~PreferencesScope() { theApp.preferences = nullptr; }
    PreferencesScope(const PreferencesScope&) = delete;
    PreferencesScope& operator=(const PreferencesScope&) = delete;

    Preferences preferences;
};

} // namespace testshapes
