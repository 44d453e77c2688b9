// Relations the structural steps keep: texts and the paths they follow,
// arrays and their sources, parametric sizes, operations and use counts.
#include "app/Preferences.h"
#include "core/LaserEventDelivery.h"
#include "core/ShapeSelection.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/tests/ProjectTestSupport.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/parametric/RectShape.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoAddNewShapes.h"
#include "undo/UndoDeleteListOfShapes.h"
#include "undo/UndoDeleteShapes.h"
#include "undo/UndoGroupShapes.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeRules.h"
#include "undo/UndoUngroupShapes.h"
#include "undo/parametric/UndoConvertToPath.h"
#include "undo/text/UndoChangeTextString.h"

#include <algorithm>
#include <cmath>

namespace {

using Shapes = QList<Shape*>;

bool sameList(const Shapes& a, const Shapes& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

class LinksTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        ASSERT_FALSE(TestSansFamily().isEmpty());
        theApp.preferences = &prefs;
        project.MakeCurrent();
    }
    void TearDown() override
    {
        selection.selection.shapes.clear();
        history.Clear();
        theApp.preferences = nullptr;
        RegistryFixture::TearDown();
    }
    Shapes page() const
    {
        Shapes out;
        for (MinNode* n = project.CurrentPage()->shapes.head; n; n = n->next)
            out.append(static_cast<Shape*>(n));
        return out;
    }
    PathShape* addLine(float y, float length = 100)
    {
        PathShape* s = MakePolyline({ { 0, y }, { length, y } }, false);
        project.AddShape(s, true);
        return s;
    }
    TextShape* addText(const QString& s, float height = 10)
    {
        auto* t = new TextShape;
        t->font.name = TestSansFamily();
        t->font.font = QFont(TestSansFamily());
        t->Height = height;
        t->SetText(s);
        project.AddShape(t, true);
        return t;
    }
    Preferences prefs;
    TestSelectionHost selection;
    Project project;
    UndoManager history;
};

} // namespace

TEST_F(LinksTest, DeletingAFollowedPathUnlinksTheTextAndUndoRelinksIt)
{
    PathShape* path = addLine(0);
    TextShape* text = addText(QStringLiteral("Along"));
    UndoShapeRules::Link(text, path);
    history.Push(new UndoDeleteShapes(path));
    EXPECT_EQ(text->LinkedShape(), nullptr);
    EXPECT_FALSE(text->HasFlag(Shape::UsesShape));
    EXPECT_EQ(project.LinkedShape(text), nullptr);
    history.Undo();
    EXPECT_EQ(text->LinkedShape(), path);
    EXPECT_TRUE(text->HasFlag(Shape::UsesShape));
    EXPECT_EQ(path->UsedBy, text);
    EXPECT_EQ(project.LinkedShape(text), path);

    history.Push(new UndoDeleteShapes({ text }, false));
    EXPECT_FALSE(path->HasFlag(Shape::IsUsedBy));
    history.Undo();
    EXPECT_EQ(path->UsedBy, text);
}

TEST_F(LinksTest, DeletingATextJustEmptiedRestoresItsString)
{
    TextShape* text = addText(QStringLiteral("Hello"));
    TextShape* other = addText(QStringLiteral("Other"));
    history.Push(new UndoChangeTextString(text, QStringLiteral("  ")));
    history.Push(new UndoDeleteShapes(text));
    EXPECT_EQ(history.undoList.count, 1);
    EXPECT_EQ(history.UndoText(), QStringLiteral("Delete selection"));
    history.Undo();
    EXPECT_TRUE(project.HasShape(text));
    EXPECT_EQ(text->Text, QStringLiteral("Hello"));

    history.Clear();
    history.Push(new UndoChangeTextString(other, QString()));
    history.Push(new UndoDeleteShapes(text)); // another text
    EXPECT_EQ(history.undoList.count, 2);
    history.Undo();
    history.Clear();
    history.Push(new UndoChangeTextString(text, QStringLiteral("x")));
    history.Push(new UndoDeleteShapes(text)); // not emptied
    EXPECT_EQ(history.undoList.count, 2);
}

TEST_F(LinksTest, DeletingAShapeGivesItsOperationItsPlaceInTheJobBack)
{
    auto* cut = new TestCut;
    registry.AddCut(cut);
    PathShape* s = MakePolyline({ { 0, 0 }, { 1, 1 } }, false);
    registry.AssignShape(s, cut);
    project.AddShape(s, true);
    cut->buildIndex = 3;
    history.Push(new UndoDeleteShapes(s));
    EXPECT_EQ(cut->useCount, 0);
    EXPECT_EQ(cut->buildIndex, -1) << "no shape uses it any more";
    history.Undo();
    EXPECT_EQ(cut->useCount, 1);
    EXPECT_EQ(cut->buildIndex, 3);
}

TEST_F(LinksTest, GroupingATextBringsItsPathFirst)
{
    PathShape* path = addLine(0);
    PathShape* other = addLine(5);
    TextShape* text = addText(QStringLiteral("T"));
    UndoShapeRules::Link(text, path);
    auto* step = new UndoGroupShapes({ text });
    history.Push(step);
    ASSERT_EQ(step->members.size(), 2);
    EXPECT_EQ(step->members[0].shape, path);
    EXPECT_EQ(step->members[1].shape, text);
    EXPECT_TRUE(sameList(page(), { other, step->group }));
    history.Undo();
    EXPECT_TRUE(sameList(page(), { path, other, text }));
}

TEST_F(LinksTest, GroupingAllSourcesOfAnArrayMakesTheGroupItsSource)
{
    Shapes sources { addLine(0), addLine(1), addLine(2) };
    auto* array = new ArrayShape;
    project.AddShape(array, false);
    array->AddSourceShapes(sources);
    auto* step = new UndoGroupShapes(sources);
    history.Push(step);
    EXPECT_TRUE(sameList(array->Sources, { step->group }));
    EXPECT_EQ(step->group->OwnerArray, array);
    for (Shape* s : sources)
        EXPECT_EQ(s->OwnerArray, nullptr);
    history.Undo();
    EXPECT_EQ(QSet<Shape*>(array->Sources.begin(), array->Sources.end()),
        QSet<Shape*>(sources.begin(), sources.end()));
    for (Shape* s : sources)
        EXPECT_EQ(s->OwnerArray, array);
    history.Redo();
    history.Undo();
    array->ReleaseSources();
}

TEST_F(LinksTest, UngroupingAScaledGroupSizesARectangleItself)
{
    auto* rect = new RectShape;
    rect->Rx = 10;
    rect->Ry = 5;
    auto* group = new GroupShape;
    group->AddChild(rect, false);
    group->SetTransform(Matrix2(2, 0, 0, 2, 7, 0));
    project.AddShape(group, false);
    history.Push(new UndoUngroupShapes({ group }, true));
    EXPECT_FLOAT_EQ(rect->Rx, 20);
    EXPECT_FLOAT_EQ(rect->Ry, 10);
    EXPECT_FLOAT_EQ(rect->Transform.m11, 1) << "no scale left in the transform";
    EXPECT_FLOAT_EQ(rect->Transform.dx, 7);
    EXPECT_TRUE(sameList(selection.selection.shapes, { rect }));
    history.Undo();
    EXPECT_FLOAT_EQ(rect->Rx, 10);
    EXPECT_FLOAT_EQ(rect->Ry, 5);
    EXPECT_TRUE(rect->Transform.IsIdentity());
    EXPECT_EQ(rect->Parent, group);
}

TEST_F(LinksTest, UngroupingAGroupThatATextFollowsUnlinksThemUntilUndo)
{
    auto* group = new GroupShape;
    group->AddChild(MakePolyline({ { 0, 0 }, { 50, 0 } }, false), false);
    project.AddShape(group, false);
    TextShape* text = addText(QStringLiteral("T"));
    UndoShapeRules::Link(text, group);
    history.Push(new UndoUngroupShapes({ group }, false));
    EXPECT_EQ(text->LinkedShape(), nullptr);
    EXPECT_EQ(project.LinkedShape(text), nullptr);
    history.Undo();
    EXPECT_EQ(text->LinkedShape(), group);
    EXPECT_EQ(group->UsedBy, text);
    EXPECT_EQ(project.LinkedShape(group), text);
}

TEST_F(LinksTest, ConvertingATextGivesOnePathPerRunInItsPlaces)
{
    PathShape* before = addLine(0);
    TextShape* text = addText(QStringLiteral("oo"));
    PathShape* after = addLine(9);
    auto* cut = new TestCut;
    registry.AddCut(cut);
    registry.AssignShape(text, cut);
    selection.SetSelection({ before, text, after });
    auto* step = new UndoConvertToPath(text);
    history.Push(step);
    const int runs = int(step->paths.size());
    ASSERT_GE(runs, 4) << "two letters o, each an outer and an inner run";
    Shapes expected { before };
    for (PathShape* p : step->paths)
        expected << p;
    expected << after;
    EXPECT_TRUE(sameList(page(), expected));
    Shapes selected { before };
    for (PathShape* p : step->paths)
        selected << p;
    selected << after;
    EXPECT_TRUE(sameList(selection.selection.shapes, selected));
    EXPECT_EQ(registry.ShapesOf(cut).size(), runs);
    EXPECT_FALSE(project.HasShape(text));
    history.Undo();
    EXPECT_TRUE(sameList(page(), { before, text, after }));
    EXPECT_TRUE(sameList(selection.selection.shapes, { before, text, after }));
    EXPECT_TRUE(sameList(registry.ShapesOf(cut), { text }));
    history.Redo();
    EXPECT_FALSE(project.HasShape(text));
}

TEST_F(LinksTest, ConvertingAnUnselectedFollowedShapeKeepsTheTextOnTheNewPath)
{
    RectShape* rect = new RectShape;
    rect->Rx = 30;
    rect->Ry = 10;
    project.AddShape(rect, true);
    TextShape* text = addText(QStringLiteral("Around"));
    UndoShapeRules::Link(text, rect);
    selection.SetSelection({ text });
    auto* step = new UndoConvertToPath(rect);
    history.Push(step);
    ASSERT_EQ(step->paths.size(), 1);
    EXPECT_TRUE(sameList(selection.selection.shapes, { text }));
    EXPECT_EQ(text->LinkedShape(), step->paths.first());
    EXPECT_EQ(step->paths.first()->UsedBy, text);
    EXPECT_EQ(project.LinkedShape(text), step->paths.first());
    history.Undo();
    EXPECT_EQ(text->LinkedShape(), rect);
    EXPECT_EQ(rect->UsedBy, text);
    EXPECT_FALSE(step->paths.first()->HasFlag(Shape::IsUsedBy));
    EXPECT_EQ(project.LinkedShape(text), rect);
}

TEST_F(LinksTest, UseCountsFollowShapesInAndOutOfGroups)
{
    Layer layer;
    auto* group = new GroupShape;
    PathShape* a = MakePolyline({ { 0, 0 }, { 1, 0 } }, false);
    PathShape* b = MakePolyline({ { 0, 1 }, { 1, 1 } }, false);
    a->SetLayer(&layer);
    b->SetLayer(&layer);
    group->AddChild(a, false);
    group->AddChild(b, false);
    history.Push(new UndoAddNewShapes(group, nullptr, true));
    EXPECT_EQ(layer.useCount, 2);
    history.Push(new UndoDeleteListOfShapes({ a }, false));
    EXPECT_EQ(layer.useCount, 1) << "a member left its group";
    history.Undo();
    EXPECT_EQ(layer.useCount, 2);
    history.Undo();
    EXPECT_EQ(layer.useCount, 0);
    history.Redo();
    EXPECT_EQ(layer.useCount, 2);
    history.Clear();
    project.RemoveShape(group, true);
    delete group;
}
