// The fillet, dog-bone and T-bone tools driven through the design view with
// the window system's kind of events, at a pixel a millimetre: what the
// pointer shows over corners and reliefs, what a click or a key inserts or
// takes out, and how clicks and bands pick shapes.
#include "editor/widgets/tests/EditWindowTestSupport.h"

#include "editor/ToolCursors.h"
#include "editor/ToolMode.h"
#include "editor/shapetools/CornerTool.h"
#include "editor/shapetools/FilletTool.h"
#include "shapes/parametric/StarShape.h"
#include "shapes/text/TextShape.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>

namespace {

// Compared with the window's hint as whole strings, so a change of wording in the tools has to be
// repeated here. The hover test expects them from the dog-bone and T-bone tools and leaves the
// fillet's hint unchecked.
const QString DogboneTooShort = QStringLiteral("At least one line is not long enough to insert the curve");
const QString DogboneCurved = QStringLiteral("Cannot insert a dog-bone corner into curved shapes");
const QString TboneTooShort = QStringLiteral("The selected line is not long enough to insert the curve");
const QString TboneCurved = QStringLiteral("Cannot insert a T bone corner into curved shapes");

// Cursor ids of the tool cursor table.
constexpr int FilletPoint = 4, NoCurve = 5, NoSpace = 6, CornerPoint = 7, Arrow = 17;

class EditWindowCornerTools : public ViewToolsFixture
{
protected:
    void SetUp() override
    {
        ViewToolsFixture::SetUp();
        // Snapping could pull the pointer to another point, while the tests depend on fractions of
        // a millimetre from a corner.
        prefs.ObjSnapEnabled = false;
        // The radius used unless a test sets another. At a right angle it cuts 2 from each line,
        // so a corner at (20, 0) becomes an arc from (18, 0) to (20, 2).
        window.toolOption = 2;
    }

    // The move comes first because the hover decides what a click would do. Without it, the press
    // would meet whatever the previous position had found.
    void Click(const Point2& at)
    {
        input.Move(at);
        input.Press(at);
        input.Release(at);
    }
    // The cursor as an id of the table; -1 for any other.
    int CursorId() const
    {
        if (edit->cursor().shape() == Qt::ArrowCursor) return Arrow;
        // Ids 0 to 3 are expected by no test here. They are tried so that a failure names the
        // cursor that was shown instead of a bare -1.
        for (const int id : { FilletPoint, NoCurve, NoSpace, CornerPoint, 0, 1, 2, 3 }) {
            if (edit->cursor() == ToolCursorFor(id, false)) return id;
        }
        return -1;
    }
    // Null when the view's tool is no corner tool, as in Select mode.
    CornerTool* Tool() const { return dynamic_cast<CornerTool*>(edit->Tool()); }
    // Path vertices are in the shape's own coordinates, while the pointer helpers take scene
    // points, so the position goes through the world transform.
    static Point2 WorldVertex(Shape* s, int index)
    {
        return s->GetWorldTransform().Map(s->GetPath()->verts()[index].pos);
    }
    // Looks by position, since inserting or removing a relief renumbers the vertices.
    static bool HasVertexNear(PathShape* p, const Point2& q, float tolerance = 0.01f)
    {
        for (const Vert& v : p->verts()) {
            if ((p->GetWorldTransform().Map(v.pos) - q).Length() <= tolerance) return true;
        }
        return false;
    }
    // A line into (x, 0) and on up a cubic whose first handle points straight
    // up: a corner between a line and a curve.
    PathShape* LineIntoCurve(float x)
    {
        auto* p = new PathShape;
        p->AddVert(Point2(x - 10, 0));
        // The arguments are position, outgoing handle and incoming handle. For x = 70 the cubic
        // has the points (70, 0), (70, 4), (76, 10) and (80, 10), so it leaves the line at a right
        // angle.
        p->AddVert(Vert(Point2(x, 0), Point2(x, 4), Point2(x - 5, 0)));
        p->AddVert(Vert(Point2(x + 10, 10), Point2(x + 12, 10), Point2(x + 6, 10)));
        p->AddPrim(Prim::Line, 0, 1);
        p->AddPrim(Prim::Bezier, 1, 2);
        Add(p);
        return p;
    }
    QList<Shape*> PageShapes() const
    {
        QList<Shape*> shapes;
        project.ListCurrentPageShapes(shapes, false);
        return shapes;
    }
};

void ClearPage(Project& project, FakeToolMainWindow& window)
{
    // Cleared before the shapes are deleted, because undo steps and the selection may still refer
    // to them. It also lets each table row count its undo steps from 0.
    UndoManager::Instance().Clear();
    window.selection.shapes.clear();
    QList<Shape*> top;
    // The shapes are gathered first and removed afterwards: removing one while walking the list
    // would spoil its links.
    for (MinNode* n = project.CurrentPage()->shapes.head; n; n = n->next)
        top.append(static_cast<Shape*>(n));
    for (Shape* s : top) {
        project.RemoveShape(s, false);
        delete s;
    }
}

TEST_F(EditWindowCornerTools, TheHoverShowsWhatAClickWouldDo)
{
    QList<Shape*> all;
    all << AddPolyline({ { 0, 0 }, { 20, 0 }, { 20, 20 } });
    // Both lines are 1 long, but a radius of 2 needs 2 of each at a right angle, so no tool can
    // work here.
    all << AddPolyline({ { 40, 0 }, { 41, 0 }, { 41, 1 } });
    all << LineIntoCurve(70);
    // Spans 120 to 140 and 0 to 20, which puts the corner tested below at (140, 20).
    all << AddRect(130, 10, 20, 20);
    // With centre (170, 10) and radius 6, the point (176, 10) tested below is on the outline, so
    // the arrow there is not due to a miss.
    auto* ellipse = new EllipseShape;
    ellipse->Rx = ellipse->Ry = 6;
    ellipse->Transform = Matrix2(Point2(170, 10));
    all << Add(ellipse);
    struct Row
    {
        const char* what;
        // Whole pixels, as the view hands the pointer on.
        Point2 corner; // where the fillet and dog-bone tools look
        Point2 line; // where the T-bone tool looks: on a line near the corner
        int fillet, dogbone, tbone;
        QString dogboneMessage, tboneMessage;
    };
    // The order matters: rows without a message follow rows with one, so an empty hint proves that
    // the old text was taken away. The short lines come twice to show that the refusal returns
    // after the pointer has been over an ellipse.
    const Row rows[] = {
        { "lines too short", { 41, 0 }, { 41, 0 }, NoSpace, NoSpace, NoSpace, DogboneTooShort,
            TboneTooShort },
        { "a right angle", { 20, 0 }, { 20, 1 }, FilletPoint, FilletPoint, FilletPoint, {}, {} },
        // The fillet rounds a line into a curve with its general fillet.
        { "a line into a curve", { 70, 0 }, { 70, 1 }, FilletPoint, NoCurve, NoCurve, DogboneCurved,
            TboneCurved },
        { "a rectangle's corner", { 140, 20 }, { 140, 19 }, FilletPoint, FilletPoint, FilletPoint, {}, {} },
        { "an ellipse", { 176, 10 }, { 176, 10 }, Arrow, Arrow, Arrow, {}, {} },
        { "lines too short again", { 41, 0 }, { 41, 0 }, NoSpace, NoSpace, NoSpace, DogboneTooShort,
            TboneTooShort },
        { "empty space", { 100, 70 }, { 100, 70 }, Arrow, Arrow, Arrow, {}, {} },
    };
    // The modes are cast to int so that they can share one list and be printed by the trace.
    for (const int mode : { int(ToolMode_Fillet), int(ToolMode_Dogbone), int(ToolMode_Tbone) }) {
        SCOPED_TRACE(mode);
        SetMode(mode);
        Select(all);
        // Each mode starts without a hint, so a text left by the mode before cannot satisfy the
        // first row.
        window.hint.clear();
        for (const Row& r : rows) {
            SCOPED_TRACE(r.what);
            input.Move(mode == ToolMode_Tbone ? r.line : r.corner);
            const int expected = mode == ToolMode_Fillet ? r.fillet
                : mode == ToolMode_Dogbone               ? r.dogbone
                                                         : r.tbone;
            EXPECT_EQ(CursorId(), expected);
            // State and cursor must agree: the tool can apply its corner exactly when the pointer
            // shows the FilletPoint cursor.
            EXPECT_EQ(Tool()->State() == CornerTool::CanApply, expected == FilletPoint);
            if (mode == ToolMode_Fillet) continue;
            const QString& message = mode == ToolMode_Dogbone ? r.dogboneMessage : r.tboneMessage;
            EXPECT_EQ(window.hint.toStdString(), message.toStdString());
            if (!message.isEmpty()) {
                EXPECT_EQ(window.hintStyle, 0);
            }
        }
        EXPECT_EQ(UndoCount(), 0) << "hovering changes nothing";
    }
}

TEST_F(EditWindowCornerTools, RectanglesPolygonsAndStarsOfferCornersEllipsesAndTextsNone)
{
    const int font = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(font);
    // If the font file cannot be loaded, the family list is empty and the test ends here, before
    // the text row would use first().
    ASSERT_FALSE(families.isEmpty());
    struct Row
    {
        const char* what;
        // A function and not a finished shape, so that each one is made only when its row runs,
        // after ClearPage has emptied the page.
        std::function<Shape*()> make;
        bool corners;
    };
    const auto centred = [](SizedShape* s, float r) {
        s->Rx = s->Ry = r;
        s->Transform = Matrix2(Point2(50, 50));
        return s;
    };
    const Row rows[] = {
        { "rectangle", [&] { return centred(new RectShape, 15); }, true },
        { "polygon", [&] { return centred(new PolygonShape, 15); }, true },
        { "star", [&] { return centred(new StarShape, 15); }, true },
        { "ellipse", [&] { return centred(new EllipseShape, 15); }, false },
        { "text",
            [&] {
                auto* text = new TextShape;
                text->font.name = families.first();
                text->font.font = QFont(families.first());
                text->Height = 20;
                text->SetText(QStringLiteral("LT"));
                text->Transform = Matrix2(Point2(50, 50));
                return text;
            },
            false },
    };
    // Half the fixture's radius, so that less of each side is needed at the corners of the polygon
    // and the star.
    window.toolOption = 1;
    SetMode(ToolMode_Fillet);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ClearPage(project, window);
        Shape* shape = Add(r.make());
        Select({ shape });
        // Every vertex of the shape's outline: none offers a corner on an
        // ellipse or a text, the first corner of the others does.
        PathShape* outline = shape->GetPath();
        ASSERT_NE(outline, nullptr);
        bool offered = false;
        Point2 first;
        // Stops at the first vertex that offers a corner. For the ellipse and the text it has to
        // run through the whole outline to show that none does.
        for (int v = 0; v < outline->verts().size() && !offered; ++v) {
            input.Move(WorldVertex(shape, v));
            if (CursorId() == FilletPoint) {
                offered = true;
                // Kept in scene coordinates, because the click replaces the shape by a path and
                // its vertex numbers may no longer fit.
                first = WorldVertex(shape, v);
            }
        }
        EXPECT_EQ(offered, r.corners);
        if (!offered) continue;
        Click(first);
        // Conversion and rounding form one step, named after the conversion. Two steps would leave
        // an unrounded path after the first undo.
        EXPECT_EQ(UndoCount(), 1);
        EXPECT_EQ(UndoText(), QStringLiteral("Convert to Path"));
        const QList<Shape*> now = PageShapes();
        ASSERT_EQ(now.size(), 1);
        ASSERT_EQ(now.first()->GetType(), ShapeType::Path);
        EXPECT_FALSE(HasVertexNear(now.first()->GetPath(), first, 0.05f)) << "the corner is rounded";
        UndoManager::Instance().Undo();
        // Compares pointers, so the undo must bring back the very same object and not an equal
        // copy.
        EXPECT_EQ(PageShapes(), QList<Shape*>({ shape })) << "one undo gives the shape back";
    }
}

TEST_F(EditWindowCornerTools, AClickOnAReliefTakesItOut)
{
    // Two ends 30 degrees above and below the x axis, about (25.98, 15) and (25.98, -15). Joined
    // at the origin they form a corner of 60 degrees.
    const float c = 30 * std::cos(float(M_PI) / 6), s = 30 * std::sin(float(M_PI) / 6);
    struct Row
    {
        const char* what;
        int mode;
        std::function<PathShape*()> make;
        // Where the click that inserts the relief goes. It differs from the corner for the T-bone,
        // which is pointed at by a place on the line: (2, 0) for the corner (0, 0).
        Point2 insertAt;
        const char* inserted;
        Point2 relief; // where the pointer finds the relief
        Point2 corner;
    };
    const auto ell = [this] { return AddPolyline({ { 0, 0 }, { 20, 0 }, { 20, 20 } }); };
    const auto square = [this] { return AddPolyline({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true); };
    const Row rows[] = {
        // Inside the arc, nearer to it than to any of its nodes: a control
        // point nearer than the arc would hide it.
        { "fillet", ToolMode_Fillet, ell, { 20, 0 }, "Radius corner", { 19, 1 }, { 20, 0 } },
        { "dog-bone, on its arc", ToolMode_Dogbone, ell, { 20, 0 }, "Radius corner", { 19, 0 }, { 20, 0 } },
        // The arc passes through the old corner with a vertex there.
        { "dog-bone, at the vertex in its arc", ToolMode_Dogbone, ell, { 20, 0 }, "Radius corner", { 20, 0 },
            { 20, 0 } },
        // A slot's sides continue each other's direction: the run is widened
        // over them to reach the corner's lines.
        { "dog-bone slot of an acute corner", ToolMode_Dogbone,
            [&] {
                return AddPolyline({ { c, s }, { 0, 0 }, { c, -s } });
            },
            { 0, 0 }, "Dogbone corner", { 0, 0 }, { 0, 0 } },
        { "T-bone", ToolMode_Tbone, square, { 2, 0 }, "T-bone corner", { 2, -2 }, { 0, 0 } },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ClearPage(project, window);
        PathShape* path = r.make();
        // 3 for the open lines and 4 for the square. Taking the relief out must return to exactly
        // this count.
        const int plain = int(path->verts().size());
        Select({ path });
        SetMode(r.mode);
        Click(r.insertAt);
        // Confirms that the first click inserted the expected kind of relief. Otherwise the
        // removal below would be testing something else.
        ASSERT_EQ(UndoText(), QString::fromLatin1(r.inserted));
        const int withRelief = int(path->verts().size());
        ASSERT_GT(withRelief, plain);

        // A made-up hint is planted, so that finding it empty after the move proves the tool
        // cleared it.
        window.hint = QStringLiteral("left over");
        input.Move(r.relief);
        EXPECT_EQ(CursorId(), CornerPoint);
        if (r.mode != ToolMode_Fillet) {
            EXPECT_TRUE(window.hint.isEmpty());
        }
        Click(r.relief);
        EXPECT_EQ(UndoText(), QStringLiteral("Remove Radiused Corner"));
        // One step for inserting and one for removing, counted from ClearPage.
        EXPECT_EQ(UndoCount(), 2);
        EXPECT_EQ(path->verts().size(), plain);
        EXPECT_TRUE(HasVertexNear(path, r.corner)) << "the sharp corner is back";
        // An arc left in the outline would show up as a primitive of another type, even if the
        // vertex count happened to fit.
        for (const Prim& pr : path->prims())
            EXPECT_EQ(pr.type, Prim::Line);

        UndoManager::Instance().Undo();
        EXPECT_EQ(path->verts().size(), withRelief) << "undo brings the relief back";
        // Leaves the corner tool before the next row's ClearPage deletes the path it was working
        // on.
        SetMode(ToolMode_Select);
    }
}

TEST_F(EditWindowCornerTools, TheNearerOfNodeAndSegmentDecides)
{
    PathShape* path = AddPolyline({ { 0, 0 }, { 20, 0 }, { 20, 20 } });
    Select({ path });
    SetMode(ToolMode_Fillet);
    Click({ 20, 0 });
    ASSERT_EQ(UndoText(), QStringLiteral("Radius corner"));
    // The arc runs from (18, 0) to (20, 2) about (18, 2); its control points
    // lie at (19.1, 0) and (20, 0.9).
    struct Case
    {
        const char* what;
        Point2 at;
        bool removal;
    } cases[] = {
        { "nearer the arc than any node", { 19, 1 }, true },
        { "nearer a control point than the arc", { 19, 0 }, false },
        { "on the arc's end vertex", { 18, 0 }, false },
        { "back on the arc", { 19, 1 }, true },
    };
    // At (19, 1) the arc is 0.59 away and the nearest control point about 1.0, so the arc wins. At
    // (19, 0) the control point is 0.1 away and the arc 0.24, so the node wins. The last case
    // repeats the first to show that the result does not depend on where the pointer was before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input.Move(c.at);
        EXPECT_EQ(CursorId() == CornerPoint, c.removal);
    }
}

TEST_F(EditWindowCornerTools, TheGeneralFilletIsPreviewedOverTheViewOnly)
{
    PathShape* path = LineIntoCurve(70);
    Select({ path });
    SetMode(ToolMode_Fillet);
    auto* fillet = dynamic_cast<FilletTool*>(edit->Tool());
    ASSERT_NE(fillet, nullptr);
    // Paints only the tool's own drawing on a white image the size of the view. The page's shapes
    // are not in it, so a pixel that is not white comes from the preview.
    const auto overlayAt = [&](const Point2& p) {
        QImage image(edit->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Handed over by hand, because the tool is painted here directly and not in the course of
        // the view's own painting.
        fillet->visibleSceneRect = edit->VisibleSceneRect();
        fillet->Paint(&painter, edit->SceneToWidget());
        painter.end();
        return QColor(image.pixel(Pixel(p.x, p.y)));
    };
    input.Move({ 70, 0 });
    ASSERT_EQ(CursorId(), FilletPoint);
    // A line meeting a curve is not the simple case of two straight lines, so the tool has to take
    // the general fillet.
    EXPECT_FALSE(fillet->SimpleFillet());
    EXPECT_FALSE(fillet->RoundCornerPreview().isEmpty());
    EXPECT_EQ(PageShapes(), QList<Shape*>({ path })) << "the preview is no shape of the page";
    // The line runs from (60, 0) to (70, 0), so (63, 0) lies on it, well away from the corner.
    EXPECT_NE(overlayAt({ 63, 0 }), QColor(Qt::white)) << "the previewed outline along the line";
    input.Move({ 40, 60 });
    EXPECT_TRUE(fillet->RoundCornerPreview().isEmpty());
    EXPECT_EQ(overlayAt({ 63, 0 }), QColor(Qt::white));
    Click({ 70, 0 });
    EXPECT_EQ(UndoText(), QStringLiteral("Round Corner"));
    // The result takes the place of the path and is not added beside it.
    EXPECT_EQ(PageShapes().size(), 1);
}

TEST_F(EditWindowCornerTools, ATboneIsFoundWhileItsLinesMeetWithinAHairOfACorner)
{
    // A T-bone pointed at the bottom edge by (2, 0) leaves it running from
    // (4, 0) and the left edge ending at the corner; one pointed at the left
    // edge by (0, 2) leaves the left edge ending at (0, 4) and the bottom
    // edge starting at the corner. Moving the far end of the cut edge by e
    // makes the two lines meet 2e/3 from the corner: within the 0.001
    // squared millimetres of one line's end for e = 0.04, beyond for 0.06.
    struct Row
    {
        const char* what;
        Point2 pointAt, reliefAt, farEnd, shift;
        bool found;
    } rows[] = {
        { "cut into the line after, near the end of the one before", { 2, 0 }, { 2, -2 }, { 10, 0 },
            { 0, 0.04f }, true },
        { "cut into the line after, too far", { 2, 0 }, { 2, -2 }, { 10, 0 }, { 0, 0.06f }, false },
        { "cut into the line before, near the start of the one after", { 0, 2 }, { -2, 2 }, { 0, 10 },
            { 0.04f, 0 }, true },
        { "cut into the line before, too far", { 0, 2 }, { -2, 2 }, { 0, 10 }, { 0.06f, 0 }, false },
    };
    // For e = 0.04 the lines meet 0.027 from the corner, 0.0007 squared, which is within the limit
    // of 0.001. For e = 0.06 it is 0.04, or 0.0016 squared, which is beyond it.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ClearPage(project, window);
        PathShape* square = AddPolyline({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true);
        Select({ square });
        SetMode(ToolMode_Tbone);
        Click(r.pointAt);
        ASSERT_EQ(UndoText(), QStringLiteral("T-bone corner"));
        int far = -1;
        // The T-bone has added vertices, so the far end of the cut edge is found by its position
        // and not by its old index.
        for (int v = 0; v < square->verts().size(); ++v) {
            if ((square->verts()[v].pos - r.farEnd).Length() < 1e-4f) far = v;
        }
        ASSERT_GE(far, 0);
        square->Verts.list[far].pos = r.farEnd + r.shift;
        // The vertex was written straight into the list, so whatever the path has cached about its
        // outline must be dropped before the next hover. No undo step is made, and the insertion
        // stays the latest one.
        square->InvalidateAll();
        const int withRelief = int(square->verts().size());

        input.Move(r.reliefAt);
        // When the lines miss the corner, the relief is not recognised: the pointer shows NoCurve
        // with a message, and the click below removes nothing.
        EXPECT_EQ(CursorId(), r.found ? CornerPoint : NoCurve);
        EXPECT_EQ(window.hint.isEmpty(), r.found);
        Click(r.reliefAt);
        EXPECT_EQ(UndoText() == QStringLiteral("Remove Radiused Corner"), r.found);
        EXPECT_EQ(square->verts().size() < withRelief, r.found);
        SetMode(ToolMode_Select);
    }
}

TEST_F(EditWindowCornerTools, FFilletsTheCornerAtOnceAndDAndTAreTaken)
{
    PathShape* path = AddPolyline({ { 0, 0 }, { 20, 0 }, { 20, 20 } });
    Select({ path });
    SetMode(ToolMode_Fillet);
    input.Move({ 100, 70 });
    // F counts as handled even with nothing to round, so it does not go on to the window.
    EXPECT_TRUE(input.Key(Qt::Key_F, QStringLiteral("f")));
    EXPECT_EQ(UndoCount(), 0) << "no corner under the pointer";

    // 1.4 from the corner and on neither line: the key works on the corner the hover has found,
    // not on the exact pointer position.
    input.Move({ 21, 1 });
    EXPECT_TRUE(input.Key(Qt::Key_F, QStringLiteral("f")));
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Radius corner"));
    EXPECT_TRUE(HasVertexNear(path, { 18, 0 }));
    EXPECT_TRUE(HasVertexNear(path, { 20, 2 }));

    // The free end of the first line, where no two lines meet, so there is no corner to work on. D
    // and T are still taken but add no step.
    input.Move({ 0, 0 });
    for (const int key : { int(Qt::Key_D), int(Qt::Key_T) }) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(input.Key(key, QString(QChar(key).toLower())));
        EXPECT_EQ(UndoCount(), 1);
    }
    EXPECT_FALSE(input.Key(Qt::Key_G, QStringLiteral("g"))) << "other keys go on to the window";
}

TEST_F(EditWindowCornerTools, WithoutARadiusNoTboneGoesIn)
{
    PathShape* square = AddPolyline({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true);
    Select({ square });
    SetMode(ToolMode_Tbone);
    window.toolOption = 0;
    input.Move({ 2, 0 });
    EXPECT_EQ(CursorId(), Arrow);
    // The radius goes to 0 between the hover and the click.
    window.toolOption = 2;
    // Half a millimetre off the edge, so it is a new position and the hover is worked out again
    // with the radius of 2.
    input.Move({ 2, 0.5f });
    ASSERT_EQ(CursorId(), FilletPoint);
    window.toolOption = 0;
    Click({ 2, 0 });
    EXPECT_EQ(UndoCount(), 0);
    // Still the four vertices of the square: the refused click has changed neither the outline
    // nor, as checked next, the selection.
    EXPECT_EQ(square->verts().size(), 4);
    EXPECT_EQ(window.Selection().shapes, QList<Shape*>({ square }));
}

TEST_F(EditWindowCornerTools, ClicksAndBandsPickShapes)
{
    // At a pixel a millimetre, the drag from y = 28 to 32 covers 4 and counts as a click, while
    // the one from 26 to 34 covers 8 and becomes a band.
    prefs.DragSelThreshold = 6;
    RectShape* a = AddRect(30, 30, 20, 20);
    RectShape* b = AddRect(80, 30, 20, 20);
    auto* ellipse = new EllipseShape;
    ellipse->Rx = ellipse->Ry = 8;
    ellipse->Transform = Matrix2(Point2(130, 30));
    Add(ellipse);
    // Edge points 10 from the corners: a click there picks, never rounds.
    const Point2 onA(20, 30), onB(70, 30), onEllipse(122, 30), empty(100, 80);
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    struct Case
    {
        const char* what;
        QList<Shape*> before;
        Qt::KeyboardModifiers held;
        Point2 from, to;
        QList<Shape*> after;
        // Whether the case adds an undo step. In this table it does so exactly when the selection
        // changes.
        bool step;
    };
    // The band from (5, 50) to (150, 5) also encloses the ellipse, which spans 122 to 138, yet
    // only the rectangles are expected: shapes without corners are not picked. The band with Shift
    // encloses b alone and adds it to a.
    const Case cases[] = {
        { "Shift adds", { a }, shift, onB, onB, { a, b }, true },
        { "Shift on a selected shape", { a, b }, shift, onB, onB, { a, b }, false },
        { "Ctrl takes a selected shape out", { a, b }, ctrl, onA, onA, { b }, true },
        { "Ctrl adds another", { a }, ctrl, onB, onB, { a, b }, true },
        { "Ctrl on the only selected shape", { a }, ctrl, onA, onA, { a }, false },
        { "Ctrl and Shift take out", { a, b }, ctrl | shift, onA, onA, { b }, true },
        { "Ctrl and Shift on an unselected shape", { b }, ctrl | shift, onA, onA, { b }, false },
        { "Shift on empty space", { a }, shift, empty, empty, { a }, false },
        { "empty space", { a }, none, empty, empty, { a }, false },
        { "an ellipse has no corners", { a }, none, onEllipse, onEllipse, { a }, false },
        { "a plain click", { a }, none, onB, onB, { b }, true },
        { "a drag below the threshold is a click", { b }, none, { 20, 28 }, { 20, 32 }, { a }, true },
        { "a drag past it is a band holding nothing", { b }, none, { 20, 26 }, { 20, 34 }, { b }, false },
        { "a band holds both rectangles", { a }, none, { 5, 50 }, { 150, 5 }, { a, b }, true },
        { "Shift adds a band's shapes", { a }, shift, { 55, 50 }, { 100, 5 }, { a, b }, true },
    };
    for (const int mode : { int(ToolMode_Fillet), int(ToolMode_Dogbone), int(ToolMode_Tbone) }) {
        SCOPED_TRACE(mode);
        SetMode(mode);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Select(c.before);
            // Read after Select and compared relatively, because steps pile up over the cases and
            // modes.
            const int steps = UndoCount();
            input.Hold(c.held);
            input.Move(c.from);
            input.Press(c.from);
            // The way is covered in four equal moves, as a real drag would be. From y = 26 to 34
            // they reach 28, 30, 32 and 34, and only the last is more than 6 from the press. For a
            // click all four stay in place.
            for (int i = 1; i <= 4; ++i)
                input.Move(Point2::Lerp(c.from, c.to, float(i) / 4.0f));
            input.Release(c.to);
            // Lets go of the keys, so that they do not affect the next case.
            input.Hold(Qt::NoModifier);
            EXPECT_EQ(window.Selection().shapes, c.after);
            EXPECT_EQ(UndoCount() > steps, c.step);
            // A rounded rectangle would have become a path, so the type shows that a click meant
            // for picking cut no corner.
            for (Shape* s : { static_cast<Shape*>(a), static_cast<Shape*>(b) })
                EXPECT_EQ(s->GetType(), ShapeType::Rect) << "nothing was rounded";
        }
    }
}

} // namespace
