// The Pack Wise command driven by the Pack Wise window and its real strip
// nester: what the window shows when a page ends is what the page gets.

#include "ui/nesting/PackwiseDialog.h"

#include "nesting/tests/NestCommandFixture.h"

#include "nesting/Packwise.h"
#include "nesting/StripOptimizer.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

using namespace testshapes;

namespace {

// A closed polygon of n corners on a circle (every other one at the inner
// radius for a star).
std::unique_ptr<PathShape> Ring(float cx, float cy, float outer, float inner, int n)
{
    auto p = std::make_unique<PathShape>();
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n + std::numbers::pi / 2;
        const double r = i % 2 ? inner : outer;
        p->AddVert(Point2(float(cx + r * std::cos(a)), float(cy + r * std::sin(a))));
    }
    for (int i = 0; i < n; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % n);
    return p;
}

std::unique_ptr<EllipseShape> Ellipse(float cx, float cy, float rx, float ry)
{
    auto e = std::make_unique<EllipseShape>();
    e->Rx = rx;
    e->Ry = ry;
    e->Transform = Matrix2(Point2(cx, cy));
    return e;
}

class PackwiseWindowCommandTest : public NestCommandFixture
{
protected:
    PackwiseWindowCommandTest()
        : NestCommandFixture(QStringLiteral("Pack Wise Unsuccessful"), false)
    {
    }

    static Rect2 BoundsOf(Shape* shape)
    {
        shape->InvalidateAll();
        return shape->GetBounds();
    }
    template<class T> T* Child(const char* name) { return window.findChild<T*>(QLatin1String(name)); }

    // Two five-point stars, two hexagons, two ellipses, a 30 x 25 rectangle
    // and a triangle, all about 30 across, and extra 30 x 25 rectangles, into
    // a 120 x 90 target with a padding of 2 on Express, further pages
    // allowed. When the first page ends, the window shows the layout and the
    // count that page gets; parts left over go to a page of their own.
    // The parts placed on the first page, of how many.
    std::pair<int, int> NestAndCompare(int extraRectangles)
    {
        prefs.DockPadding = 2;
        prefs.NestMultisheet = true;
        Add(Rect(0, 0, 120, 90));
        QList<Shape*> parts;
        QList<Shape*> curves;
        for (int i = 0; i < 2; ++i) {
            const float x = 200 + 100.0f * i;
            parts.append(Add(Ring(x, 20, 16, 6.5f, 10)));
            parts.append(Add(Ring(x, 60, 15, 15, 6)));
            Shape* e = Ellipse(x, 100, 15, 11).release();
            e->SetLayer(&layer);
            project.AddShape(e, true);
            selection.append(e);
            parts.append(e);
            curves.append(e);
        }
        parts.append(Add(Rect(400, 0, 430, 25)));
        parts.append(Add(Polyline({ { 400, 50 }, { 432, 50 }, { 416, 78 } }, true)));
        for (int i = 0; i < extraRectangles; ++i)
            parts.append(Add(Rect(500, 40.0f * i, 530, 40.0f * i + 25)));
        const int total = int(parts.size());

        QString shownPlaced;
        std::vector<Rect2> shown;
        QObject::connect(&window, &QDialog::finished, [&] {
            if (!shown.empty()) return; // the first page's end only
            shownPlaced = Child<QLabel>("lblPlaced")->text();
            for (Shape* p : parts)
                shown.push_back(BoundsOf(p));
        });
        QTimer::singleShot(0, &window, [this] {
            Child<QComboBox>("cmbOptimize")->setCurrentIndex(0); // Express
            Child<QPushButton>("pbStart")->click();
        });
        PackwiseSelection(selection, prefs, project, history, window);

        EXPECT_EQ(shown.size(), std::size_t(total)) << "the window ended the page itself";
        if (shown.size() != std::size_t(total)) return { 0, total };
        const Rect2 target = Rect2::FromCoords(0, 0, 120, 90);
        const QList<Shape*> home = PageShapes(0);
        int inside = 0;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const Rect2 now = BoundsOf(parts[i]);
            const Rect2& then = shown[std::size_t(i)];
            if (home.contains(parts[i])) {
                ++inside;
                // An ellipse bulges out of the chords of the copy the nester
                // saw by a few thousandths.
                const float slack = curves.contains(parts[i]) ? 0.01f : 1e-3f;
                EXPECT_TRUE(target.ContainsRectNear(now, slack)) << i;
                EXPECT_NEAR(now.x, then.x, 1e-3f) << i << ": applied where it was shown";
                EXPECT_NEAR(now.y, then.y, 1e-3f) << i << ": applied where it was shown";
            } else {
                EXPECT_LE(then.Right(), target.x + 1e-3f) << i << ": shown waiting left of the target";
            }
        }
        EXPECT_GE(inside, 1);
        EXPECT_EQ(shownPlaced, QStringLiteral("Placed: %1 / %2").arg(inside).arg(total));
        // Each page has its 15 s: on a busy machine they place fewer, and the
        // parts the first page left may take more than one further page.
        EXPECT_EQ(project.PageCount() > 1, inside < total) << project.PageCount() << " pages";
        qsizetype rest = 0;
        for (int page = 1; page < project.PageCount(); ++page) {
            const qsizetype onPage = PageShapes(page).size();
            EXPECT_GE(onPage, 2) << "page " << page << ": a target copy and at least one part";
            rest += onPage - 1;
        }
        EXPECT_EQ(rest, total - inside) << "the parts left, each on one further page";
        return { inside, total };
    }

    PackwiseDialog window;
};

} // namespace

TEST_F(PackwiseWindowCommandTest, EightPartsEndOnTheLayoutThePageGets)
{
    NestAndCompare(0);
}

// Eight more rectangles than the target holds: some wait for the next page.
TEST_F(PackwiseWindowCommandTest, PartsTheTargetCannotHoldAreNeitherShownNorCountedAsPlaced)
{
    const auto [inside, total] = NestAndCompare(8);
    EXPECT_LT(inside, total);
}

// A 48 in panel drawn beside a 48 in target a file drew 300 m out, whose
// floats there hold its height 0.0125 lower than the panel's: the window's
// own nester allows for where the sheet's edges lie, as the command's page
// does, and the panel is placed standing on the target.
TEST_F(PackwiseWindowCommandTest, APanelBesideATargetAFileDrewFarOutIsPlacedStanding)
{
    prefs.DockQuickNestLockRotation = true;
    const float foot = 300000, inches48 = 48 * 25.4f;
    Shape* target = Add(Rect(foot, foot, foot + 3048, foot + inches48));
    Shape* panel = Drawn(foot + 3200, foot, 79.375f, inches48).release();
    panel->SetLayer(&layer);
    project.AddShape(panel, true);
    selection.append(panel);
    QTimer::singleShot(0, &window, [this] {
        Child<QComboBox>("cmbOptimize")->setCurrentIndex(0); // Express
        Child<QPushButton>("pbStart")->click();
    });
    PackwiseSelection(selection, prefs, project, history, window);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    const Rect2 sheet = BoundsOf(target), b = BoundsOf(panel);
    // Out of the sheet by no more than the tolerance at the sheet's reach
    // and the float step there where the panel lands.
    const double slack = 3 * double(std::nextafter(foot + 3048, 1e30f) - (foot + 3048));
    EXPECT_TRUE(b.x >= sheet.x - slack && b.y >= sheet.y - slack && b.Right() <= sheet.Right() + slack
        && b.Bottom() <= sheet.Bottom() + slack)
        << b.x << ", " << b.y << " to " << b.Right() << ", " << b.Bottom();
    EXPECT_NEAR(b.height, sheet.height, slack) << "standing";
}

// A rip as long as a 4 x 8 ft sheet drawn with the rectangle tool, beside
// two small parts, through the window's own nester: the window counts all
// three placed and the page keeps them, the strip along the sheet's whole
// length.
TEST_F(PackwiseWindowCommandTest, AStripAsLongAsTheSheetIsPlacedAndCounted)
{
    prefs.DockQuickNestLockRotation = true;
    const float length = 96 * 25.4f, height = 48 * 25.4f;
    QList<Shape*> parts;
    Shape* target = nullptr;
    for (Shape* s : std::initializer_list<Shape*> { Drawn(0, 0, length, height).release(),
             Drawn(3000, 2000, length, 300).release(), Drawn(3000, 4000, 200, 150).release(),
             Drawn(3300, 4000, 200, 150).release() }) {
        s->SetLayer(&layer);
        project.AddShape(s, true);
        selection.append(s);
        if (target)
            parts.append(s);
        else
            target = s;
    }
    QString shownPlaced;
    QObject::connect(&window, &QDialog::finished, [&] { shownPlaced = Child<QLabel>("lblPlaced")->text(); });
    QTimer::singleShot(0, &window, [this] {
        Child<QComboBox>("cmbOptimize")->setCurrentIndex(0); // Express
        Child<QPushButton>("pbStart")->click();
    });
    PackwiseSelection(selection, prefs, project, history, window);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    EXPECT_EQ(shownPlaced, QStringLiteral("Placed: 3 / 3"));
    const Rect2 sheet = BoundsOf(target);
    // Out of the sheet by no more than the tolerance where the floats of
    // its length lie.
    const double slack = 2 * double(std::nextafter(length, 1e30f) - length);
    for (Shape* part : parts) {
        const Rect2 b = BoundsOf(part);
        EXPECT_TRUE(b.x >= sheet.x - slack && b.y >= sheet.y - slack && b.Right() <= sheet.Right() + slack
            && b.Bottom() <= sheet.Bottom() + slack)
            << b.x << ", " << b.y << " to " << b.Right() << ", " << b.Bottom();
    }
    EXPECT_NEAR(BoundsOf(parts[0]).width, sheet.width, slack) << "along the whole sheet";
}

// Parts that fill the sheet to its edge through the window's own nester:
// the shared case's 600 x 30.1 strip drawn on a 600 x 300 sheet a file
// gives (laid 3e-4 past the sheet's end, it was left out), two half-sheet
// rips as a file 5 m and 100 m from a 4 x 8 ft sheet at the origin (their
// floats there a step higher than 609.6 each), and twelve 101.6 rips drawn
// to fill that sheet. The window counts every part placed, no message
// speaks of parts left, and each lies on the sheet by the tolerance of the
// floats of its points and of the sheet's edges.
TEST_F(PackwiseWindowCommandTest, PartsThatFillTheSheetToItsEdgeArePlacedAndCounted)
{
    prefs.DockQuickNestLockRotation = true;
    const float length = 96 * 25.4f, height = 48 * 25.4f;
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<Shape>()> target;
        std::function<std::vector<std::unique_ptr<Shape>>()> parts;
        double reach; // where the floats of the parts or of the sheet's edges lie farthest out
    } cases[] = {
        { "a 600 x 30.1 strip drawn on a 600 x 300 sheet", [] { return Rect(0, 0, 600, 300); },
            [] {
                std::vector<std::unique_ptr<Shape>> out;
                out.push_back(Drawn(0, 600, 600, 30.1f));
                return out;
            },
            600 },
        { "two 609.6 rips as a file 5 m out", [&] { return Rect(0, 0, length, height); },
            [&] {
                std::vector<std::unique_ptr<Shape>> out;
                out.push_back(Rect(5000, 6300, 5000 + length, 6909.6f));
                out.push_back(Rect(5000, 6919.6f, 5000 + length, 7529.2f));
                return out;
            },
            7529.2 },
        { "two 609.6 rips as a file 100 m out", [&] { return Rect(0, 0, length, height); },
            [&] {
                std::vector<std::unique_ptr<Shape>> out;
                out.push_back(Rect(100000, 101300, 100000 + length, 101909.6f));
                out.push_back(Rect(100000, 101919.6f, 100000 + length, 102529.2f));
                return out;
            },
            102529.2 },
        { "twelve 101.6 rips drawn", [&] { return Drawn(0, 0, length, height); },
            [&] {
                std::vector<std::unique_ptr<Shape>> out;
                for (int k = 0; k < 12; ++k)
                    out.push_back(Drawn(3000, 2000 + 121.6f * k, length, 101.6f));
                return out;
            },
            length },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Messages().clear();
        selection.clear();
        history.Clear();
        Shape* target = Add(c.target());
        QList<Shape*> parts;
        for (std::unique_ptr<Shape>& part : c.parts())
            parts.append(Add(std::move(part)));
        PackwiseDialog live;
        QString shownPlaced;
        QObject::connect(&live, &QDialog::finished,
            [&] { shownPlaced = live.findChild<QLabel*>(QStringLiteral("lblPlaced"))->text(); });
        QTimer::singleShot(0, &live, [&live] {
            live.findChild<QComboBox*>(QStringLiteral("cmbOptimize"))->setCurrentIndex(0); // Express
            live.findChild<QPushButton*>(QStringLiteral("pbStart"))->click();
        });
        PackwiseSelection(selection, prefs, project, history, live);
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
        EXPECT_EQ(shownPlaced, QStringLiteral("Placed: %1 / %1").arg(parts.size()));
        const Rect2 sheet = BoundsOf(target);
        const double slack = StripOpt::HeightToleranceAt(c.reach)
            + double(std::nextafter(sheet.Right(), 1e30f) - sheet.Right());
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const Rect2 b = BoundsOf(parts[i]);
            EXPECT_TRUE(b.x >= sheet.x - slack && b.y >= sheet.y - slack && b.Right() <= sheet.Right() + slack
                && b.Bottom() <= sheet.Bottom() + slack)
                << "part " << i << ": " << b.x << ", " << b.y << " to " << b.Right() << ", " << b.Bottom();
        }
    }
}
