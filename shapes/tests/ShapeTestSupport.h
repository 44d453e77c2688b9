#pragma once

#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/CutSettingServices.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"
#include "testsupport/CapturedMessages.h"

#include <gtest/gtest.h>

#include <QFontDatabase>

#include <initializer_list>

// Links a text to its path or a bitmap to its boundary, as a project does.
inline void LinkShapePair(Shape* user, Shape* used)
{
    user->SetLinkedShape(used);
    user->SetFlag(Shape::UsesShape, true);
    used->UsedBy = user;
    used->SetFlag(Shape::IsUsedBy, true);
    user->InvalidateAll();
}

// The operation classes live above the shape model. This stand-in takes
// their place in the shape tests and installs the services they install.
class CutSetting
{
public:
    explicit CutSetting(int type = 0)
        : type(type)
    {
        static const bool installed = Install();
        (void)installed;
    }
    virtual ~CutSetting() = default;

    int type;
    bool doOutput = true;
    bool Active = true;
    uint8_t ShapesModified = 0;
    bool doAutoUseLayer = false;
    uint8_t autoUseLayer = 0;
    int clears = 0; // how often the toolpath was dropped
    int useCount = 0;
    bool tabsOn = false;
    int buildIndex = 0;

private:
    static bool Install()
    {
        CutSettingServices& s = CutSettingServices::Get();
        s.doOutput = [](const CutSetting* c) { return c->doOutput; };
        s.active = [](const CutSetting* c) { return c->Active; };
        s.autoUseLayer = [](const CutSetting* c) { return c->doAutoUseLayer ? int(c->autoUseLayer) : -1; };
        s.type = [](const CutSetting* c) { return c->type; };
        s.shapesModified = [](const CutSetting* c) { return c->ShapesModified; };
        s.setShapesModified = [](CutSetting* c, uint8_t v) { c->ShapesModified = v; };
        s.clearResults = [](CutSetting* c) { ++c->clears; };
        s.destroy = [](CutSetting* c) { delete c; };
        s.changeUseCount = [](CutSetting* c, int delta) {
            c->useCount += delta;
            if (delta < 0 && c->useCount == 0) c->buildIndex = -1;
            return c->useCount;
        };
        s.tabsEnabled = [](const CutSetting* c) { return c->tabsOn; };
        s.setTabsEnabled = [](CutSetting* c, bool on) { c->tabsOn = on; };
        s.buildIndex = [](const CutSetting* c) { return c->buildIndex; };
        s.setBuildIndex = [](CutSetting* c, int index) { c->buildIndex = index; };
        return true;
    }
};
using TestCut = CutSetting;

// Publishes a registry of the test's own in the application context.
class RegistryFixture : public ::testing::Test
{
protected:
    void SetUp() override { theApp.cutRegistry = &registry; }
    void TearDown() override { theApp.cutRegistry = nullptr; }
    CutRegistry registry;
};

// A path of lines through the points; closed joins the last point to vertex 0.
inline PathShape* MakePolyline(std::initializer_list<Point2> pts, bool closed)
{
    auto* p = new PathShape;
    for (const Point2& q : pts)
        p->AddVert(q);
    const int n = int(pts.size());
    for (int i = 0; i + 1 < n; ++i)
        p->AddPrim(Prim::Line, i, i + 1);
    if (closed) p->AddPrim(Prim::Line, n - 1, 0);
    return p;
}

inline PathShape* MakeSquare(float x, float y, float side, bool ccw = true)
{
    if (ccw)
        return MakePolyline({ { x, y }, { x + side, y }, { x + side, y + side }, { x, y + side } }, true);
    return MakePolyline({ { x, y }, { x, y + side }, { x + side, y + side }, { x + side, y } }, true);
}

// One cubic from a to b with the given controls, appended to the path.
inline void AddCurve(PathShape& p, Point2 a, Point2 c0, Point2 c1, Point2 b)
{
    Vert va;
    va.pos = a;
    va.c0 = c0;
    va.c1 = a;
    Vert vb;
    vb.pos = b;
    vb.c0 = b;
    vb.c1 = c1;
    const int i = p.AddVert(va);
    const int j = p.AddVert(vb);
    p.AddPrim(Prim::Bezier, i, j);
}

// A system font every test machine has, loaded once; empty when it is missing.
inline QString TestSansFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}
