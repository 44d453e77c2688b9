// A text a document's bound leaves out as the document is read, beside each
// kind of shape that names it: the path it follows, a bitmap it crops, an
// array it is a source of, a group, a pair of the older attributes. Read as
// a project is opened and as its shapes are imported or pasted, the text
// goes with its warning, and what stays is left naming nothing that went;
// then it is selected, nudged, undone and redone, saved, and grouped and
// moved as an import places it.
#include "core/ShapeSelection.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/XmlValues.h"
#include "project/tests/ProjectTestSupport.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/ImportBudget.h"
#include "shapes/Layer.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "shapes/tests/ShxTestFont.h"
#include "shapes/text/FontRegistry.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoMoveShapes.h"
#include "undo/UndoShapeHost.h"

#include <QBuffer>
#include <QImage>
#include <QSet>

#include <functional>

namespace {

// Every "X" of the heavy font draws 10,000 strokes, of the light one 10.
const QString Heavy = QStringLiteral("leftout-heavy");
const QString Light = QStringLiteral("leftout-light");

const KXFont& FontNamed(const QString& name)
{
    static const KXFont heavy = StrokeFont(Heavy, 10'000);
    static const KXFont light = StrokeFont(Light, 10);
    return name == Heavy ? heavy : light;
}

class LeftOutTextsTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        ProjectLoadWarnings.clear();
        for (const QString& name : { Heavy, Light }) {
            ASSERT_TRUE(FontNamed(name).isShx());
            FontRegistry::Instance().addFont(FontNamed(name));
        }
    }
    void TearDown() override
    {
        window.selection.shapes.clear();
        UndoManager::Instance().Clear();
        FontRegistry::Instance().removeShxFonts();
        ProjectLoadWarnings.clear();
        RegistryFixture::TearDown();
    }

    ScopedLayerTable layers;
    TestSelectionHost window;
};

TextShape* Text(const QString& font, const QString& str)
{
    auto* t = new TextShape;
    t->font = FontNamed(font);
    t->Height = 10;
    t->SetText(str);
    t->SetLayer(theApp.GetCutSetting(2));
    return t;
}

PathShape* Placed(PathShape* p)
{
    p->SetLayer(theApp.GetCutSetting(1));
    return p;
}

BitmapShape* Bitmap()
{
    QImage grey(20, 10, QImage::Format_Grayscale8);
    grey.fill(0);
    grey.setDotsPerMeterX(1000);
    grey.setDotsPerMeterY(1000);
    auto* b = new BitmapShape;
    EXPECT_TRUE(b->SetImage(grey, false, true));
    b->SetLayer(theApp.GetCutSetting(3));
    return b;
}

// The document a project holding the shapes saves.
QByteArray Saved(const std::function<void(Project&)>& fill)
{
    Project source;
    fill(source);
    return SaveProjectBytes(source);
}

void CollectTree(Shape* s, QList<Shape*>& out)
{
    out.append(s);
    if (s->GetType() == ShapeType::Group)
        for (MinNode* n = static_cast<GroupShape*>(s)->Children.head; n; n = n->next)
            CollectTree(static_cast<Shape*>(n), out);
}

QList<Shape*> TopShapes(const Project& p)
{
    QList<Shape*> out;
    for (MinNode* n = p.CurrentPage()->shapes.head; n; n = n->next)
        out.append(static_cast<Shape*>(n));
    return out;
}

// Every pointer a shape that stays holds to another shape names one that
// stays: compared, never followed.
void ExpectNamesOnlyWhatStays(const QList<Shape*>& tops)
{
    QList<Shape*> all;
    for (Shape* s : tops)
        CollectTree(s, all);
    const QSet<const Shape*> live(all.cbegin(), all.cend());
    const auto stays = [&live](const Shape* s) { return !s || live.contains(s); };
    for (Shape* s : all) {
        const std::string kind = s->TypeName().toStdString();
        EXPECT_TRUE(stays(s->HasFlag(Shape::IsUsedBy) ? s->UsedBy : nullptr)) << kind << ": its user went";
        EXPECT_TRUE(stays(s->LinkedShape())) << kind << ": what it follows went";
        EXPECT_TRUE(stays(s->OwnerArray)) << kind << ": its array went";
        EXPECT_TRUE(stays(s->Parent) || tops.contains(s)) << kind << ": its group went";
        if (s->GetType() == ShapeType::VirtualArray) {
            for (const Shape* source : static_cast<ArrayShape*>(s)->Sources)
                EXPECT_TRUE(stays(source)) << "a source of the array went";
            for (const Shape* source : static_cast<ArrayShape*>(s)->Params.ArraySources)
                EXPECT_TRUE(stays(source)) << "a source the array draws went";
        }
        if (s->GetType() == ShapeType::Text) {
            EXPECT_NE(static_cast<TextShape*>(s)->font.name, Heavy) << "the text past the bound was kept";
        }
    }
}

struct Row
{
    const char* kind;
    QByteArray document;
    // What the shapes that stay show afterwards, in page order.
    std::function<void(const QList<Shape*>& tops)> check;
};

} // namespace

TEST_F(LeftOutTextsTest, ATextLeftOutAsItIsReadLeavesNothingThatNamesIt)
{
    const QList<Row> rows {
        { "the path it follows", Saved([](Project& p) {
             p.AddShape(Placed(MakeSquare(0, 0, 10)), false);
             PathShape* path = Placed(MakePolyline({ { 0, 0 }, { 1000, 0 } }, false));
             TextShape* text = Text(Heavy, QStringLiteral("XXX"));
             p.AddShape(text, false);
             p.AddShape(path, false);
             LinkShapePair(text, path);
         }),
            [](const QList<Shape*>& tops) {
                ASSERT_EQ(tops.size(), 2);
                EXPECT_FALSE(tops[1]->HasFlag(Shape::IsUsedBy));
            } },
        { "a bitmap it crops", Saved([](Project& p) {
             BitmapShape* bitmap = Bitmap();
             TextShape* text = Text(Heavy, QStringLiteral("X"));
             p.AddShape(bitmap, false);
             p.AddShape(text, false);
             LinkShapePair(bitmap, text);
         }),
            [](const QList<Shape*>& tops) {
                ASSERT_EQ(tops.size(), 1);
                auto* bitmap = static_cast<BitmapShape*>(tops[0]);
                EXPECT_EQ(bitmap->CropShape, nullptr);
                EXPECT_FALSE(bitmap->HasFlag(Shape::UsesShape));
                EXPECT_EQ(bitmap->GetProcessedImage().format(), QImage::Format_Grayscale8);
            } },
        { "an array it is a source of, with a square", Saved([](Project& p) {
             PathShape* square = Placed(MakeSquare(0, 0, 10));
             TextShape* text = Text(Heavy, QStringLiteral("X"));
             p.AddShape(square, false);
             p.AddShape(text, false);
             auto* array = new ArrayShape;
             array->Params.Columns = 3;
             array->Params.Rows = 2;
             array->AddSourceShapes({ square, text });
             p.AddShape(array, false);
         }),
            [](const QList<Shape*>& tops) {
                ASSERT_EQ(tops.size(), 2);
                ASSERT_EQ(tops[1]->GetType(), ShapeType::VirtualArray);
                EXPECT_EQ(static_cast<ArrayShape*>(tops[1])->Sources, QList<Shape*> { tops[0] });
                EXPECT_EQ(tops[0]->OwnerArray, tops[1]);
            } },
        { "a group it is a member of, with a text kept before it along a path", Saved([](Project& p) {
             PathShape* path = Placed(MakePolyline({ { 0, 0 }, { 1000, 0 } }, false));
             TextShape* kept = Text(Light, QStringLiteral("XX"));
             auto* group = new GroupShape;
             group->AddChild(kept, false);
             group->AddChild(Placed(MakeSquare(0, 0, 10)), false);
             group->AddChild(Text(Heavy, QStringLiteral("X")), false);
             p.AddShape(group, false);
             p.AddShape(path, false);
             LinkShapePair(kept, path);
         }),
            [](const QList<Shape*>& tops) {
                ASSERT_EQ(tops.size(), 2);
                ASSERT_EQ(tops[0]->GetType(), ShapeType::Group);
                auto* group = static_cast<GroupShape*>(tops[0]);
                ASSERT_EQ(group->Children.count, 2);
                EXPECT_EQ(static_cast<Shape*>(group->Children.head)->LinkedShape(), tops[1]);
                EXPECT_EQ(tops[1]->UsedBy, group->Children.head);
            } },
        { "a path paired with it by the older attributes",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuenmarkProject AppVersion=\"1.0.0\" "
            "FormatVersion=\"1\"><Shape Type=\"Path\" LayerIndex=\"1\" UsedByShape=\"4\"><VertList>V0 "
            "0V1000 0</VertList><PrimList>LineOpen</PrimList></Shape><Shape Type=\"Text\" LayerIndex=\"2\" "
            "Font=\""
                + Heavy.toUtf8()
                + "\" FontFlags=\"2\" H=\"10\" Str=\"XXX\" UsesShape=\"4\"/></QuenmarkProject>",
            [](const QList<Shape*>& tops) {
                ASSERT_EQ(tops.size(), 1);
                EXPECT_FALSE(tops[0]->HasFlag(Shape::IsUsedBy));
            } },
        // Laid out within the bound as it is read, not unbounded once drawn.
        { "no shape, the path it names not being in the file",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuenmarkProject AppVersion=\"1.0.0\" "
            "FormatVersion=\"1\"><Shape Type=\"Path\" LayerIndex=\"1\"><VertList>V0 "
            "0V1000 0</VertList><PrimList>LineOpen</PrimList></Shape><Shape Type=\"Text\" LayerIndex=\"2\" "
            "Font=\""
                + Heavy.toUtf8() + "\" FontFlags=\"2\" H=\"10\" Str=\"XXX\" PathID=\"7\"/></QuenmarkProject>",
            [](const QList<Shape*>& tops) {
                ASSERT_EQ(tops.size(), 1);
                EXPECT_EQ(tops[0]->GetType(), ShapeType::Path);
            } },
    };

    for (const Row& row : rows) {
        for (const bool opened : { true, false }) {
            SCOPED_TRACE(std::string(row.kind) + (opened ? ", opened" : ", read as shapes"));
            ProjectLoadWarnings.clear();
            {
                Project p;
                p.MakeCurrent();
                {
                    // One "X" of the heavy font is more than the document's
                    // texts may hold; the light one's are not.
                    ImportBudget limit;
                    limit.SetLimits(5'000 * ImportBudget::PointBytes, 1'000'000);
                    const ImportBudget::Counting counting(limit);
                    QByteArray bytes = row.document;
                    QBuffer buffer(&bytes);
                    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
                    ASSERT_TRUE(opened ? p.Load(&buffer) : p.ReadShapeList(&buffer, false));
                }
                EXPECT_TRUE(p.TextsLeftOutOnRead().startsWith(QStringLiteral("1 text(s) were left out")))
                    << p.TextsLeftOutOnRead().toStdString();
                EXPECT_TRUE(ProjectLoadWarnings.contains(p.TextsLeftOutOnRead()))
                    << ProjectLoadWarnings.join(u'\n').toStdString();
                QList<Shape*> tops = TopShapes(p);
                ExpectNamesOnlyWhatStays(tops);
                row.check(tops);
                // The pages count what they hold on its layers, and only that.
                int leaves = 0;
                for (Shape* s : tops) {
                    QList<Shape*> tree;
                    CollectTree(s, tree);
                    for (Shape* t : tree)
                        leaves += t->GetType() != ShapeType::Group && t->GetLayer();
                }
                int counted = 0;
                for (const Layer& layer : layers)
                    counted += layer.useCount;
                EXPECT_EQ(counted, opened ? leaves : 0);

                // Selected, nudged, undone and redone, drawn and saved.
                window.SetSelection(tops);
                UndoManager::Instance().Push(new UndoMoveShapes(window.selection.shapes, Point2(1, 0)));
                UndoManager::Instance().Undo();
                UndoManager::Instance().Redo();
                window.selection.UpdateInfo();
                for (Shape* s : tops) {
                    QList<Shape*> tree;
                    CollectTree(s, tree);
                    for (Shape* t : tree) {
                        t->GetPath();
                        t->GetBounds();
                    }
                }
                const QByteArray again = SaveProjectBytes(p);
                EXPECT_FALSE(again.contains(Heavy.toUtf8()));
                window.selection.Clear();
                UndoManager::Instance().Clear();

                // Grouped and moved as File > Import places what it read.
                auto* group = new GroupShape;
                for (Shape* s : tops) {
                    p.RemoveShape(s, false);
                    group->AddChild(s, false);
                }
                group->UpdateBounds(0);
                group->Translate(Point2(10, 10));
                group->GetBounds();
                p.AddShape(group, false);
            }
            for (const Layer& layer : layers)
                EXPECT_EQ(layer.useCount, 0) << layer.index;
        }
    }
}
