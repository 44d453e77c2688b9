#include "FormatsTestSupport.h"

#include "formats/registry/ImportBudget.h"
#include "project/Project.h"
#include "shapes/parametric/RectShape.h"

#include <QElapsedTimer>

#include <memory>

#include <gtest/gtest.h>

namespace {

class SvgElementsTest : public ::testing::Test
{
protected:
    // The import of content in a document whose user units are millimetres.
    // A fresh translator for each import; the last one stays for a look.
    // memory: the bound of the import's budget (0: the one a file of that
    // size has).
    SvgResult& Import(const QString& content, qint64 memory = 0)
    {
        translator = std::make_unique<SVGTranslator>();
        budget.reset();
        if (memory > 0) {
            budget = std::make_unique<ImportBudget>();
            budget->SetLimits(memory, ImportBudget::BaseWork);
            translator->setBudget(budget.get());
        }
        result = ImportSvg(SvgDocument(content), translator.get());
        return result;
    }
    static int ChildCount(Shape* s)
    {
        return s && s->GetType() == ShapeType::Group ? static_cast<GroupShape*>(s)->Children.count : 0;
    }
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    std::unique_ptr<ImportBudget> budget;
    std::unique_ptr<SVGTranslator> translator;
    SvgResult result;
};

TEST_F(SvgElementsTest, Groups)
{
    // The root group holds what the walk made.
    SvgResult& one = Import(QStringLiteral("<g><rect width='5' height='5'/></g>"));
    ASSERT_TRUE(one.group());
    EXPECT_EQ(ChildCount(one.shape.get()), 1);
    EXPECT_EQ(static_cast<Shape*>(one.group()->Children.head)->GetType(), ShapeType::Rect)
        << "a group of one gives way";

    SvgResult& two = Import(QStringLiteral("<g><rect width='5' height='5'/><circle r='1'/></g>"));
    Shape* inner = static_cast<Shape*>(two.group()->Children.head);
    ASSERT_EQ(inner->GetType(), ShapeType::Group);
    EXPECT_EQ(ChildCount(inner), 2);
    EXPECT_TRUE(inner->Transform.IsIdentity()) << "members carry document coordinates";

    EXPECT_FALSE(Import(QStringLiteral("<g></g><g><title>t</title></g>")).shape);
    for (const char* kind : { "a", "switch" })
        EXPECT_EQ(
            Import(QStringLiteral("<%1><rect width='5' height='5'/><rect x='9' width='5' height='5'/></%1>")
                       .arg(QString::fromLatin1(kind)))
                .Leaves()
                .size(),
            2)
            << kind;
    EXPECT_EQ(Import(QStringLiteral("<svg:rect width='5' height='5'/>")).Leaves().size(), 1)
        << "prefixed names";
}

TEST_F(SvgElementsTest, OtherElementsLeaveNoTrace)
{
    SvgResult& r = Import(
        QStringLiteral("<title>Drawing</title><desc>x</desc><metadata><rect width='5' height='5'/></metadata>"
                       "<linearGradient id='g'><stop offset='0'/></linearGradient><clipPath id='c'><rect "
                       "width='5' height='5'/></clipPath>"
                       "<mask><rect width='5' height='5'/></mask><rect x='50' "
                       "width='1' height='1'/>"));
    ASSERT_EQ(r.Leaves().size(), 1);
    EXPECT_NEAR(ExactBounds(r.shape.get()).x, 50.0f, 1e-4f);
}

TEST_F(SvgElementsTest, DefinitionsAndUse)
{
    // Not output by itself; output once per use.
    SvgResult& r = Import(QStringLiteral("<defs><rect id='r' width='5' height='5'/></defs>"
                                         "<use href='#r' x='10'/><use xlink:href='#r' x='20' y='1'/>"));
    QList<Shape*> s = r.Leaves();
    ASSERT_EQ(s.size(), 2);
    EXPECT_NEAR(ExactBounds(s[0]).x, 10.0f, 1e-4f);
    EXPECT_NEAR(ExactBounds(s[1]).x, 20.0f, 1e-4f);
    EXPECT_NEAR(ExactBounds(s[1]).Bottom(), -1.0f, 1e-4f);

    // A use with its own transform places the copy under it.
    s = Import(
        QStringLiteral(
            "<defs><rect id='r' width='5' height='5'/></defs><use href='#r' x='2' transform='scale(2)'/>"))
            .Leaves();
    ASSERT_EQ(s.size(), 1);
    EXPECT_NEAR(ExactBounds(s[0]).x, 4.0f, 1e-4f);
    EXPECT_NEAR(ExactBounds(s[0]).width, 10.0f, 1e-4f);

    // A second defs is skipped but still defined on demand.
    s = Import(QStringLiteral("<defs/><defs><circle id='c' r='2'/></defs><use href='#c'/>")).Leaves();
    EXPECT_EQ(s.size(), 1);

    // A use that comes first, and a use of a group the walk already output,
    // both place the same geometry.
    const QString group = QStringLiteral("<g id='g' transform='translate(30,0)'><rect width='5' height='5'/>"
                                         "<rect x='6' width='5' height='5'/></g>");
    s = Import(QStringLiteral("<g transform='translate(0,40)'>%1</g><use href='#g' y='10'/>").arg(group))
            .Leaves();
    ASSERT_EQ(s.size(), 4);
    EXPECT_NEAR(ExactBounds(QList<Shape*> { s[2], s[3] }).x, 30.0f, 1e-4f) << "not moved twice";
    EXPECT_NEAR(ExactBounds(QList<Shape*> { s[2], s[3] }).Bottom(), -10.0f, 1e-4f);
    s = Import(QStringLiteral("<use href='#g' y='10'/><g transform='translate(0,40)'>%1</g>").arg(group))
            .Leaves();
    ASSERT_EQ(s.size(), 4);
    EXPECT_NEAR(ExactBounds(QList<Shape*> { s[0], s[1] }).x, 30.0f, 1e-4f);
}

TEST_F(SvgElementsTest, UsesThatImportNothing)
{
    const char* cases[] = {
        "<defs><rect id='r' width='5' height='5'/></defs><use href='#r' width='0'/>",
        "<use href='other.svg#r'/>",
        "<use href='#missing'/>",
        "<use/>",
        "<g id='self'><use href='#self'/></g>",
        "<defs><g id='a'><use href='#b'/></g><g id='b'><use href='#a'/></g></defs><use href='#a'/>",
    };
    for (const char* c : cases)
        EXPECT_EQ(Import(QString::fromLatin1(c)).Leaves().size(), 0) << c;
}

TEST_F(SvgElementsTest, UseCopiesTakeTheirDefinitionsLayer)
{
    SvgResult& r
        = Import(QStringLiteral("<defs><rect id='r' stroke='#ff0000' width='5' height='5'/>"
                                "<path id='p' d='M0 0 L5 5'/></defs>"
                                "<use href='#r' stroke='#0000ff'/><use href='#p' stroke='#0000ff'/>"));
    QList<Shape*> s = r.Leaves();
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(layers.IndexOf(s[0]->GetLayer()), 2) << "filed with the rect it copies";
    EXPECT_EQ(layers.IndexOf(s[1]->GetLayer()), 1) << "a path definition is not filed: the use's colour";
}

TEST_F(SvgElementsTest, NestedViewports)
{
    SvgResult& r = Import(
        QStringLiteral("<svg viewBox='0 0 10 10' width='20' height='20'><rect width='5' height='5'/></svg>"
                       "<svg width='0' height='5'><rect width='5' height='5'/></svg>"
                       "<rect x='50' width='10%' height='1'/>"));
    QList<Shape*> s = r.Leaves();
    ASSERT_EQ(s.size(), 2) << "the zero-width viewport is skipped with its content";
    EXPECT_NEAR(ExactBounds(s[0]).width, 10.0f, 1e-4f);
    EXPECT_NEAR(ExactBounds(s[1]).width, 10.0f, 1e-4f) << "the outer viewport is back";

    s = Import(QStringLiteral("<svg viewBox='0 0 10 10' width='20'><rect width='5' height='5'/></svg>"))
            .Leaves();
    ASSERT_EQ(s.size(), 1);
    EXPECT_NEAR(ExactBounds(s[0]).width, 5.0f, 1e-4f) << "a width alone is not used";
}

TEST_F(SvgElementsTest, Symbols)
{
    SvgResult& r
        = Import(QStringLiteral("<symbol id='s' viewBox='0 0 10 10'><rect width='10' height='10'/></symbol>"
                                "<use href='#s' width='20' height='40'/>"));
    QList<Shape*> s = r.Leaves();
    ASSERT_EQ(s.size(), 1) << "a symbol is not output by itself";
    EXPECT_NEAR(ExactBounds(s[0]).width, 20.0f, 1e-3f);
    EXPECT_NEAR(ExactBounds(s[0]).height, 40.0f, 1e-3f);

    s = Import(QStringLiteral("<symbol id='s' viewBox='0 0 0 10'><rect width='10' height='10'/></symbol>"
                              "<use href='#s' width='20' height='40'/><rect width='10%' height='1'/>"))
            .Leaves();
    ASSERT_EQ(s.size(), 1);
    EXPECT_NEAR(ExactBounds(s[0]).width, 10.0f, 1e-4f) << "siblings keep the outer viewport";

    // Without a size on the use the symbol keeps its own scale.
    s = Import(
        QStringLiteral(
            "<symbol id='s' viewBox='0 0 10 10'><rect width='4' height='4'/></symbol><use href='#s'/>"))
            .Leaves();
    ASSERT_EQ(s.size(), 1);
    EXPECT_NEAR(ExactBounds(s[0]).width, 4.0f, 1e-3f);
}

TEST_F(SvgElementsTest, ClipPathsAreNeverOutput)
{
    EXPECT_FALSE(Import(QStringLiteral("<clipPath id='c'><rect width='5' height='5'/></clipPath>")).shape);
    EXPECT_TRUE(translator->definitions.contains(QStringLiteral("c")));
    EXPECT_FALSE(Import(QStringLiteral("<defs><rect width='5' height='5'/><text>t</text></defs>")).shape);
}

TEST_F(SvgElementsTest, CopiesPastTheBudgetAreLeftOutAndSaid)
{
    // Ten uses per level: a file of a few hundred bytes makes ten to the
    // power of the levels rectangles, each copy holding its points.
    auto levels = [](int count, const char* leaf) {
        QString content = QStringLiteral("<defs><g id='l0'>%1</g>").arg(QString::fromLatin1(leaf));
        for (int level = 1; level <= count; ++level) {
            content += QStringLiteral("<g id='l%1'>").arg(level);
            for (int i = 0; i < 10; ++i)
                content += QStringLiteral("<use href='#l%1'/>").arg(level - 1);
            content += QStringLiteral("</g>");
        }
        return content
            + QStringLiteral("</defs><use href='#l%1'/><rect x='7' width='2' height='2'/>").arg(count);
    };
    QElapsedTimer timer;
    timer.start();
    // Four levels of copies fit in 40 MiB, the fifth's do not: they are
    // left out, the rectangle after them still comes in, and the import
    // says what it left out.
    SvgResult& r = Import(levels(5, "<rect width='1' height='1'/>"), qint64(40) << 20);
    ASSERT_TRUE(r.shape);
    const QList<Shape*> leaves = r.Leaves();
    EXPECT_LT(leaves.size(), 100001);
    ASSERT_FALSE(leaves.isEmpty());
    EXPECT_EQ(leaves.last()->GetBounds().width, 2.0f) << "the rectangle after the uses";
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].warning);
    EXPECT_EQ(r.messages[0].title, QStringLiteral("SVG Import"));
    EXPECT_TRUE(r.messages[0].text.contains(QStringLiteral("use(s) of other elements were left out")))
        << r.messages[0].text.toStdString();
    EXPECT_TRUE(r.messages[0].text.contains(QStringLiteral("40 MiB"))) << r.messages[0].text.toStdString();
    EXPECT_EQ(Import(levels(4, "<rect width='1' height='1'/>")).Leaves().size(), 10001)
        << "within the budget";
    EXPECT_TRUE(result.messages.isEmpty());

    // Uses of elements that make nothing are not built again for every use.
    timer.restart();
    EXPECT_EQ(Import(levels(12, "<rect width='0' height='1'/>")).Leaves().size(), 1);
    EXPECT_TRUE(result.messages.isEmpty());
    EXPECT_LT(timer.elapsed(), 60000);

    // What a cycle cut short is built whole from elsewhere.
    SvgResult& cyclic
        = Import(QStringLiteral("<defs><g id='a'><use href='#b'/><rect width='1' height='1'/></g>"
                                "<g id='b'><use href='#a'/></g></defs><use href='#a'/><use href='#b'/>"));
    EXPECT_EQ(cyclic.Leaves().size(), 2);
}

TEST_F(SvgElementsTest, NestingDeeperThanAProjectKeepsIsRefusedWithAMessage)
{
    // The document's root and the innermost rectangle count as levels.
    const auto nested = [](int groups) {
        QString content = QStringLiteral("<g>").repeated(groups)
            + QStringLiteral("<rect width='1' height='1'/>") + QStringLiteral("</g>").repeated(groups);
        return content + QStringLiteral("<rect x='5' width='1' height='1'/>");
    };
    struct Case
    {
        int groups;
        bool imported;
    };
    const Case cases[] = {
        { Project::MaxGroupDepth - 2, true },
        { Project::MaxGroupDepth - 1, false },
        { 100000, false },
    };
    for (const Case& c : cases) {
        QElapsedTimer timer;
        timer.start();
        SvgResult& r = Import(nested(c.groups));
        EXPECT_LT(timer.elapsed(), 20000) << c.groups;
        if (c.imported) {
            EXPECT_EQ(r.Leaves().size(), 2) << c.groups;
            EXPECT_TRUE(r.messages.isEmpty()) << c.groups;
            continue;
        }
        EXPECT_FALSE(r.shape) << c.groups;
        ASSERT_EQ(r.messages.size(), 1) << c.groups;
        EXPECT_EQ(r.messages[0].title, QStringLiteral("Error parsing SVG"));
        EXPECT_EQ(r.messages[0].text,
            QStringLiteral("The drawing nests its elements deeper than %1 levels.\n"
                           "Nothing was imported.")
                .arg(Project::MaxGroupDepth));
    }
}

} // namespace
