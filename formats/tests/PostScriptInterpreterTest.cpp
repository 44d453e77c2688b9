#include "FormatsTestSupport.h"

#include "formats/pdf/PdfContentInterpreter.h"
#include "formats/postscript/EPSTranslator.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Runs a program in points (the translator's output transform is the
// identity until an import sets it) and hands back what it painted.
struct PsRun
{
    EPSTranslator eps;
    std::unique_ptr<GroupShape> group = std::make_unique<GroupShape>();

    explicit PsRun(const char* program)
    {
        eps.Reset();
        eps.SetTarget(group.get());
        eps.RunProgram(program, qint64(std::strlen(program)), 0);
        eps.SetTarget(nullptr);
    }
    QList<PathShape*> Paths() const
    {
        QList<PathShape*> out;
        for (MinNode* n = group->Children.head; n; n = n->next)
            out.append(static_cast<PathShape*>(n));
        return out;
    }
};

QList<double> Stack(const char* program)
{
    return PsRun(program).eps.Operands();
}

void ExpectPoint(const Point2& p, float x, float y, const char* what)
{
    EXPECT_NEAR(p.x, x, 1e-4) << what;
    EXPECT_NEAR(p.y, y, 1e-4) << what;
}

TEST(PostScriptInterpreter, PathsAndPainting)
{
    {
        PsRun r("10 20 moveto 30 40 lineto stroke");
        ASSERT_EQ(r.Paths().size(), 1);
        const PathShape* p = r.Paths()[0];
        ASSERT_EQ(p->verts().size(), 2);
        ASSERT_EQ(p->prims().size(), 1);
        EXPECT_EQ(p->prims()[0].type, Prim::Line);
        EXPECT_EQ(p->prims()[0].p1, 1) << "a stroke leaves the path open";
        ExpectPoint(p->verts()[0].pos, 10, 20, "start");
        ExpectPoint(p->verts()[1].pos, 30, 40, "end");
    }
    {
        PsRun r("0 0 moveto 10 0 lineto 10 10 lineto f");
        ASSERT_EQ(r.Paths().size(), 1);
        const PathShape* p = r.Paths()[0];
        EXPECT_EQ(p->verts().size(), 3);
        ASSERT_EQ(p->prims().size(), 3) << "the fill adds the line back to the start";
        EXPECT_EQ(p->prims()[2].p0, 2);
        EXPECT_EQ(p->prims()[2].p1, 0);
    }
    {
        // The last point lies on the first: no extra segment, the last line
        // ends on the first vertex.
        PsRun r("0 0 m 10 0 l 10 10 l 0.001 0.001 l h S");
        ASSERT_EQ(r.Paths().size(), 1);
        const PathShape* p = r.Paths()[0];
        EXPECT_EQ(p->verts().size(), 3);
        ASSERT_EQ(p->prims().size(), 3);
        EXPECT_EQ(p->prims()[2].p1, 0);
    }
    {
        PsRun r("/sq { 0 0 m 10 0 l 10 10 l 0 10 l h } def sq f");
        ASSERT_EQ(r.Paths().size(), 1);
        EXPECT_EQ(r.Paths()[0]->verts().size(), 4);
        EXPECT_EQ(r.Paths()[0]->prims().size(), 4);
    }
    {
        // Clipping discards the path; a single operand does not move.
        EXPECT_TRUE(PsRun("0 0 m 10 0 l 10 10 l clip f").Paths().isEmpty());
        PsRun r("5 moveto stroke");
        EXPECT_TRUE(r.Paths().isEmpty());
        EXPECT_EQ(r.eps.Operands(), QList<double>({ 5 }));
    }
    {
        // The CTM at painting time moves the whole path.
        PsRun r("0 0 moveto 10 0 lineto 100 50 translate stroke");
        ASSERT_EQ(r.Paths().size(), 1);
        ExpectPoint(r.Paths()[0]->verts()[0].pos, 100, 50, "start");
        ExpectPoint(r.Paths()[0]->verts()[1].pos, 110, 50, "end");
    }
}

TEST(PostScriptInterpreter, ProceduresAndNesting)
{
    // A self-calling procedure runs 16 levels deep and stops.
    QList<double> expected(16, 1.0);
    expected.append(16);
    EXPECT_EQ(Stack("/r { 1 r } def r count"), expected);
    // A literal name stays pending until the next procedure body, unless
    // it was given one number.
    PsRun r("/a (text) def 7 { 0 0 m 5 5 l } a stroke");
    EXPECT_EQ(r.Paths().size(), 1);
    EXPECT_EQ(Stack("/n 5 def n n add"), QList<double>({ 10 }));
    // Conditions pick procedure bodies, as compound-path procedures use
    // them.
    EXPECT_EQ(Stack("1 { 7 } if 0 { 8 } if 0 { 1 } { 2 } ifelse"), QList<double>({ 7, 2 }));
    EXPECT_EQ(Stack("/state 1 def state 1 eq { 3 } if state 0 eq { 4 } if"), QList<double>({ 3 }));
    // A procedure overrides the built-in operator of its name.
    EXPECT_EQ(Stack("/add { mul } def 3 4 add"), QList<double>({ 12 }));
    // A program that calls itself over and over stops at the work limit.
    PsRun big("/a { a a a a a a a a } def a 0 0 m 1 1 l S");
    SUCCEED();
}

TEST(PostScriptInterpreter, DictionaryStack)
{
    struct Case
    {
        const char* program;
        QList<double> stack;
    };
    const Case cases[] = {
        // A name resolves in the innermost dictionary that holds it.
        { "/x 1 def 5 dict begin /x 2 def x end x", { 2, 1 } },
        { "/p { 7 } def 5 dict begin /p { 8 } def p end p", { 8, 7 } },
        // A dictionary kept under a name is begun again by that name.
        { "/d 3 dict def d begin /q { 4 } def end q d begin q end", { 4 } },
        { "2 dict dup begin /v 5 def end begin v end", { 5 } },
        { "/w 6 def 2 dict begin currentdict end begin w end", { 6 } },
        { "countdictstack 2 dict begin countdictstack end countdictstack", { 1, 2, 1 } },
        // The user dictionary never ends; a begin of something unknown still
        // has its own end.
        { "/a 1 def end end a", { 1 } },
        { "/a 1 def 3 dict begin /a 2 def 9 begin end a end a", { 9, 2, 1 } },
        { "userdict begin /u 3 def end u", { 3 } },
        // Dictionaries are no numbers for arithmetic, but move on the stack.
        { "1 2 dict add count", { 1, 2 } },
        { "4 2 dict exch 1 index pop count", { 4, 2 } },
        { "2 dict dup eq 1 dict 1 dict eq", { 1, 0 } },
        // A font: its dictionary is left by definefont and popped.
        { "/F 10 dict begin /FontType 3 def currentdict end definefont pop count", { 0 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stack(c.program), c.stack) << c.program;

    // A Type 3 font's glyph named like a prolog operator stays in its
    // character dictionary: the prolog's l still draws.
    PsRun r("/l { lineto } def 10 dict begin /CharStrings 2 dict dup begin /l { 0 0 m 1 1 l } def end "
            "readonly def currentdict end definefont pop 0 0 moveto 5 5 l 10 0 l stroke");
    ASSERT_EQ(r.Paths().size(), 1);
    EXPECT_EQ(r.Paths()[0]->prims().size(), 2);
    EXPECT_EQ(r.eps.DictionaryStackDepth(), 1);
}

TEST(PostScriptInterpreter, StackAndArithmetic)
{
    struct Case
    {
        const char* program;
        QList<double> stack;
    };
    const Case cases[] = {
        { "1 2 3 4 5 2 copy", { 1, 2, 3, 4, 5, 4, 5 } },
        { "1 2 3 3 1 roll", { 3, 1, 2 } },
        { "1 2 3 3 -1 roll", { 2, 3, 1 } },
        { "1 2 3 4 2 5 roll", { 1, 2, 4, 3 } },
        { "1 2 3 4 9 1 roll", { 1, 2, 3, 4 } },
        { "1 2 3 1 index", { 1, 2, 3, 2 } },
        { "4 0 div 5 0 mod -4 sqrt", { 0, 0, 0 } },
        { "7 2 div 7 2 mod -7 2 mod", { 3.5, 1, -1 } },
        { "2.5 round -2.5 round -2.7 truncate 2.2 ceiling -2.2 floor", { 3, -3, -2, 3, -3 } },
        { "3 neg -3 abs", { -3, 3 } },
        { "1 2 exch dup 3 eq 2 2 ne true false", { 2, 1, 0, 0, 1, 0 } },
        { "1 2 3 pop clear 9 count", { 9, 1 } },
        { "1 2 3 4 5 6 6 array astore", { 1, 2, 3, 4, 5, 6 } },
        { "1 2 3 4 5 rectclip", { 1 } },
        { "1e1 -2.5E-1 +.5 1.2.3", { 10, -0.25, 0.5, 0 } },
        { "matrix", { 1, 0, 0, 1, 0, 0 } },
        { "3 4 moveto currentpoint", { 3, 4 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stack(c.program), c.stack) << c.program;
    const QList<double> trig = Stack("1 1 atan 0 -1 atan 90 sin 180 cos");
    ASSERT_EQ(trig.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(trig[i], (QList<double> { 45, 180, 1, -1 })[i], 1e-5) << i;
}

TEST(PostScriptInterpreter, ArcsColoursAndGraphicsState)
{
    {
        PsRun r("0 0 10 0 360 arc stroke");
        ASSERT_EQ(r.Paths().size(), 1);
        const PathShape* p = r.Paths()[0];
        ExpectPoint(p->verts()[0].pos, 10, 0, "the arc starts at angle 0");
        ASSERT_EQ(p->prims().size(), 4);
        for (const Prim& prim : p->prims())
            EXPECT_EQ(prim.type, Prim::Bezier);
        ExpectPoint(p->verts()[1].pos, 0, 10, "first quarter");
    }
    {
        PsRun r("0 0 10 90 90 arc");
        ASSERT_EQ(r.eps.Path().size(), 1);
        EXPECT_EQ(r.eps.Path()[0].kinds, std::vector<int>({ 0 }));
        ExpectPoint(r.eps.CurrentPoint(), 0, 10, "a zero sweep only moves");
    }
    EXPECT_EQ(PsRun("0.5 setgray").eps.Colour(), QColor(128, 128, 128));
    EXPECT_EQ(PsRun("1.2 0 0 rg").eps.Colour(), QColor(255, 0, 0));
    EXPECT_EQ(PsRun("0 1 1 0 k").eps.Colour(), QColor(255, 0, 0));
    {
        PsRun r("0 0 moveto gsave 5 5 translate 1 0 0 setrgbcolor grestore 10 0 lineto stroke");
        EXPECT_TRUE(r.eps.Ctm().IsIdentity());
        EXPECT_EQ(r.eps.Colour(), QColor(0, 0, 0));
        ASSERT_EQ(r.Paths().size(), 1) << "grestore keeps the path";
        ExpectPoint(r.Paths()[0]->verts()[1].pos, 10, 0, "end");
    }
    {
        PsRun r("3 4 moveto gsave newpath grestore");
        EXPECT_FALSE(r.eps.HasCurrentPoint()) << "the flag is not part of the saved state";
        ExpectPoint(r.eps.CurrentPoint(), 3, 4, "the coordinates are");
    }
    {
        // The rectangle procedure of cairo's prolog, which needs roll.
        PsRun r("/re { exch dup neg 3 1 roll 5 3 roll moveto 0 rlineto 0 exch rlineto 0 rlineto closepath } "
                "bind def "
                "/cm { 6 array astore concat } bind def 1 0 0 -1 0 100 cm 10 20 30 40 re f");
        ASSERT_EQ(r.Paths().size(), 1);
        const Rect2 box = ExactBounds(r.Paths()[0]);
        EXPECT_NEAR(box.x, 10, 1e-4);
        EXPECT_NEAR(box.Right(), 40, 1e-4);
        EXPECT_NEAR(box.y, 40, 1e-4);
        EXPECT_NEAR(box.Bottom(), 80, 1e-4);
    }
}

TEST(PostScriptTokens, ScannerKinds)
{
    struct Case
    {
        const char* text;
        QList<int> kinds;
        QList<QByteArray> texts;
    };
    const Case cases[] = {
        { "/sq { 0 { 1 } m } def", { 2, 3, 1, 6 }, { "sq", " 0 { 1 } m ", "def", "" } },
        { "1.5e-3 -x +.5", { 0, 1, 0, 6 }, { "1.5e-3", "-x", "+.5", "" } },
        { "a % note\nb\n%%EOF c", { 1, 1, 6 }, { "a", "b", "%%EOF c" } },
        { "(s (nested) \\) } ) <41 42> << /K 1 >> [ ]", { 2, 0, 4, 5, 6 }, { "K", "1", "[", "]", "" } },
        { "/ {", { 2, 3, 6 }, { "", "", "" } },
        { ") x", { 6 }, { "" } },
    };
    for (const Case& c : cases) {
        EPSTranslator eps;
        eps.SetText(c.text, qint64(std::strlen(c.text)));
        QList<int> kinds;
        QList<QByteArray> texts;
        for (int i = 0; i < 10; ++i) {
            QByteArray token;
            const int kind = eps.NextToken(token);
            kinds.append(kind);
            texts.append(token);
            if (kind == EPSTranslator::EndToken) break;
        }
        EXPECT_EQ(kinds, c.kinds) << c.text;
        EXPECT_EQ(texts, c.texts) << c.text;
    }
}

TEST(PostScriptTokens, LineSplitting)
{
    struct Case
    {
        QByteArray line;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        { "12 /Name (a \\) b) Tj", { "12", "/Name", "(a ) b)", "Tj" } },
        { "<< /A 1 /B 2 >> BDC", { "<< /A 1 /B 2 >>", "BDC" } },
        { "/A/B 1 0 0 rg", { "/A", "/B", "1", "0", "0", "rg" } },
        { "(open to the end", { "(open to the end" } },
        { "<4142> Tj [1 2]", { "<4142>", "Tj", "[1", "2]" } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TokenizeContentLine(c.line), c.tokens) << c.line.constData();
    }
}

} // namespace
