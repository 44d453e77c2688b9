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
        // A stroke that comes back to its start closes; one there and
        // back stays open.
        PsRun r("0 0 m 10 0 l 10 10 l 0 0 l S 0 0 m 10 0 l 0 0 l S 0 0 5 0 360 arc S");
        ASSERT_EQ(r.Paths().size(), 3);
        EXPECT_TRUE(r.Paths()[0]->IsClosed());
        EXPECT_EQ(r.Paths()[0]->prims().size(), 3);
        EXPECT_FALSE(r.Paths()[1]->IsClosed());
        EXPECT_TRUE(r.Paths()[2]->IsClosed());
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
        // Points keep the matrix of the time they were added: a later one
        // moves only what follows.
        PsRun r("0 0 moveto 10 0 lineto 100 50 translate 0 0 lineto stroke");
        ASSERT_EQ(r.Paths().size(), 1);
        ASSERT_EQ(r.Paths()[0]->verts().size(), 3);
        ExpectPoint(r.Paths()[0]->verts()[0].pos, 0, 0, "start");
        ExpectPoint(r.Paths()[0]->verts()[1].pos, 10, 0, "before the translate");
        ExpectPoint(r.Paths()[0]->verts()[2].pos, 100, 50, "after it");
    }
    {
        // Relative moves and lines go their distance through the matrix of
        // now, from wherever the current point was put.
        PsRun r("10 10 moveto 2 2 scale 5 0 rlineto 0 5 rmoveto -5 0 rlineto 0 0 2 2 4 0 rcurveto stroke");
        ASSERT_EQ(r.Paths().size(), 2);
        ExpectPoint(r.Paths()[0]->verts()[1].pos, 20, 10, "rlineto");
        ExpectPoint(r.Paths()[1]->verts()[0].pos, 20, 20, "rmoveto");
        ExpectPoint(r.Paths()[1]->verts()[1].pos, 10, 20, "rlineto");
        ExpectPoint(r.Paths()[1]->verts()[2].pos, 18, 20, "rcurveto");
        ExpectPoint(r.eps.CurrentPoint(), 9, 10, "the current point in the user space of now");
    }
}

TEST(PostScriptInterpreter, ProceduresAndNesting)
{
    // A self-calling procedure runs 16 levels deep, and the program stops
    // there: the count after it does not run on what the calls left.
    EXPECT_EQ(Stack("/r { 1 r } def r count"), QList<double>(EPSTranslator::MaxProcedureDepth, 1.0));
    // def takes the name and the value on the stack, whatever the value:
    // a string, a number or a procedure that a later def gives a name.
    PsRun r("/a (text) def { 0 0 m 5 5 l } /p exch def a p stroke");
    EXPECT_EQ(r.Paths().size(), 1);
    ASSERT_FALSE(r.eps.OperandStack().isEmpty());
    EXPECT_EQ(r.eps.OperandStack().last().kind, PsOperand::String);
    EXPECT_EQ(r.eps.OperandStack().last().text, QByteArray("text"));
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

// Calls (a procedure run by its name, or by exec) nest at most
// MaxProcedureDepth deep; the bodies of conditionals and loops are no calls.
// A program that goes deeper stops at that point, whatever way it nests.
TEST(PostScriptInterpreter, CallsNestToTheirBound)
{
    struct Case
    {
        const char* program;
        QList<double> stack;
        bool cut;
    };
    const Case cases[] = {
        // Each call runs its body through ifelse: 16 calls of 16 levels.
        { "/f { dup 0 gt { 1 sub f } { pop 7 } ifelse } def 15 f", { 7 }, false },
        { "/f { dup 0 gt { 1 sub f } { pop 7 } ifelse } def 16 f 8", { 0 }, true },
        // Loops and conditionals inside one call are no deeper a call.
        { "/g { 1 { 1 { true { true { 5 } if } if } repeat } repeat } def /h { g } def h", { 5 }, false },
        // exec is a call; a body that runs itself again and again stops.
        { "{ 1 } exec { { { 2 } exec } exec } exec", { 1, 2 }, false },
        { "{ dup exec } dup exec 9", {}, true },
        // A body that runs itself through if makes no call but still nests
        // no deeper than the machine's stack allows.
        { "{ dup true exch if } dup true exch if 9", {}, true },
        // Names defined as one another, without end.
        { "/a /b cvx def /b /a cvx def a 9", {}, true },
        // An executable array run by its name is a call too.
        { "/a [ 1 /a cvx ] cvx def a count", QList<double>(EPSTranslator::MaxProcedureDepth, 1.0), true },
    };
    for (const Case& c : cases) {
        PsRun r(c.program);
        // What the calls left before the bound, and nothing after it.
        EXPECT_EQ(r.eps.Operands(), c.stack) << c.program;
        const QString said = r.eps.LeftOutText();
        if (c.cut)
            EXPECT_TRUE(said.startsWith(QStringLiteral("The file was not read to its end"))) << c.program;
        else
            EXPECT_TRUE(said.isEmpty()) << c.program << ": " << said.toStdString();
    }
}

// What a program may spend grows with its text outside loops, so a long
// file is read to its end; a loop's rounds still get the fixed bound,
// however long the text before them.
TEST(PostScriptInterpreter, LoopsKeepTheFixedBoundInALongProgram)
{
    QByteArray program;
    for (int i = 0; i < 200000; ++i)
        program += "1 pop\n";
    program += "0 { 1 add } loop";
    PsRun alone("0 { 1 add } loop");
    PsRun late(program.constData());
    ASSERT_EQ(alone.eps.Operands().size(), 1);
    EXPECT_GT(alone.eps.Operands()[0], 1e6);
    EXPECT_EQ(late.eps.Operands(), alone.eps.Operands());
    for (const PsRun* r : { &alone, &late })
        EXPECT_TRUE(r->eps.LeftOutText().startsWith(QStringLiteral("The file was not read to its end")));
}

// Executable and literal operands as PostScript has them: cvx and cvlit set
// the attribute, xcheck reads it, and exec, a name's lookup, if and the
// loops run an executable array's elements, while an array only pushed (by
// load, or as an element of an array that runs) is not run.
TEST(PostScriptInterpreter, ExecutableArraysRun)
{
    struct Case
    {
        const char* program;
        QList<double> stack;
    };
    const Case cases[] = {
        { "[ 1 2 ] cvx exec", { 1, 2 } },
        { "[ 1 2 ] exec length", { 2 } },
        { "/a [ 3 4 ] cvx def a a", { 3, 4, 3, 4 } },
        { "/a [ 3 4 ] cvx def /a load length /a load xcheck", { 2, 1 } },
        { "/a [ 3 4 ] def a length", { 2 } },
        // potrace's way of keeping a point under a name.
        { "/s { [ 4 2 roll ] cvx def } def 5 6 /p s p p", { 5, 6, 5, 6 } },
        { "[ [ 5 ] cvx ] cvx exec dup length exch exec", { 1, 5 } },
        { "[ 9 /dup cvx /mul load ] cvx exec", { 81 } },
        { "true [ 8 ] cvx if false [ 1 ] cvx [ 2 ] cvx ifelse", { 8, 2 } },
        { "0 3 [ 1 /add cvx ] cvx repeat", { 3 } },
        { "0 1 1 3 [ /add cvx ] cvx for", { 6 } },
        { "true [ 8 ] if count", { 1, 2 } },
        // A literal operand that runs is pushed again.
        { "{ 6 } cvlit exec xcheck { 6 } cvlit cvx exec", { 0, 6 } },
        { "/n 7 def /n cvx exec /n exec /n eq 5 exec", { 7, 1, 5 } },
        { "/moveto load cvlit exec xcheck", { 0 } },
        { "(1 2 add) cvx exec (3) exec length", { 3, 1 } },
        // An array that changes itself as it runs runs on with the change,
        // as in Ghostscript.
        { "/a [ 1 /b cvx 3 ] cvx def /b { /a load 2 7 put } def a", { 1, 7 } },
        { "{ 1 } xcheck [ 1 ] xcheck /n xcheck /n cvx xcheck 5 xcheck (s) cvx xcheck", { 1, 0, 0, 1, 0, 1 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stack(c.program), c.stack) << c.program;
    // Neither is an operator the interpreter lacks.
    EXPECT_TRUE(PsRun("[ 1 ] cvx cvlit xcheck pop").eps.MissingOperators().isEmpty());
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
        { "/a 1 def 3 dict begin /a 2 def nosuchdict begin end a end a", { 2, 1 } },
        // A procedure's own dictionary, put in place of the number its body
        // begins with: it is the same one each time the procedure runs.
        { "/sq { 0 begin /v exch def v v mul end } dup 0 2 dict put def 3 sq 4 sq countdictstack",
            { 9, 16, 1 } },
        { "/c { 0 begin /n where { pop n 1 add } { 1 } ifelse /n exch def n end } dup 0 1 dict put def c c c",
            { 1, 2, 3 } },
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
        { "1 2 3 4 5 6 6 array astore aload pop", { 1, 2, 3, 4, 5, 6 } },
        { "1 2 3 4 5 rectclip", { 1 } },
        { "1e1 -2.5E-1 +.5 1.2.3", { 10, -0.25, 0.5, 0 } },
        { "matrix aload pop", { 1, 0, 0, 1, 0, 0 } },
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
        EXPECT_EQ(r.eps.Ctm(), EPSTranslator::DefaultMatrix);
        EXPECT_EQ(r.eps.Colour(), QColor(0, 0, 0));
        ASSERT_EQ(r.Paths().size(), 1) << "grestore keeps the path";
        ExpectPoint(r.Paths()[0]->verts()[1].pos, 10, 0, "end");
    }
    {
        PsRun r("3 4 moveto gsave newpath grestore");
        EXPECT_TRUE(r.eps.HasCurrentPoint()) << "the current point is part of the saved state";
        ExpectPoint(r.eps.CurrentPoint(), 3, 4, "its coordinates");
        ASSERT_EQ(r.eps.Path().size(), 1) << "and so is the path";
    }
    {
        // The path a state keeps is the one gsave saw, however the current
        // path changes after it.
        PsRun r("0 0 moveto 10 0 lineto gsave 20 0 lineto 5 5 moveto grestore 0 10 lineto");
        ASSERT_EQ(r.eps.Path().size(), 1);
        ASSERT_EQ(r.eps.Path()[0].points.size(), 3);
        ExpectPoint(r.eps.Path()[0].points[2].ToPoint2() / float(EPSTranslator::DeviceResolution), 0, 10,
            "drawn on from the point gsave saw");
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

// Arrays are objects of their own: one operand, which def keeps under a
// name, and whose copies share the elements. Matrices are arrays of six
// numbers that the transform operators read and fill.
TEST(PostScriptInterpreter, ArraysAndMatrices)
{
    constexpr double R = EPSTranslator::DeviceResolution;
    struct Case
    {
        const char* program;
        QList<double> stack;
    };
    const Case cases[] = {
        { "[1 2 3] length [ 1 [2 3] ] length [] length", { 3, 2, 0 } },
        { "[1 2 3] 1 get /a 3 array def a 0 7 put a 0 get a 5 get", { 2, 7 } },
        { "/m matrix def /n 5 def m length n", { 6, 5 } },
        { "[1 2] dup 0 9 put 0 get [1 2] [1 2] eq [1 2] dup eq", { 9, 0, 1 } },
        { "/b [4 5] def 1 b { add } forall", { 10 } },
        // Device space has DeviceResolution pixels to the point.
        { "2 3 scale 5 7 transform", { 10 * R, 21 * R } },
        { "2 3 scale 10 21 itransform", { 5 / R, 7 / R } },
        { "2 3 scale 10 20 translate 1 1 dtransform 1 1 transform", { 2 * R, 3 * R, 22 * R, 63 * R } },
        { "4 2 scale 8 8 idtransform", { 2 / R, 4 / R } },
        { "matrix defaultmatrix aload pop", { R, 0, 0, R, 0, 0 } },
        { "matrix currentmatrix aload pop 5 5 translate initmatrix matrix currentmatrix aload pop",
            { R, 0, 0, R, 0, 0, R, 0, 0, R, 0, 0 } },
        // A prolog's rounding to device pixels moves a point by less than
        // a hundredth of a point.
        { "100.333 50.777 transform round exch round exch itransform", { 100.33, 50.78 } },
        { "1 1 [2 0 0 4 5 6] transform 7 10 [2 0 0 4 5 6] itransform", { 7, 10, 1, 1 } },
        { "[2 0 0 4 5 6] matrix invertmatrix aload pop", { 0.5, 0, 0, 0.25, -2.5, -1.5 } },
        { "[2 0 0 2 0 0] [1 0 0 1 5 5] matrix concatmatrix aload pop", { 2, 0, 0, 2, 5, 5 } },
        // A matrix kept under a name, filled and set again, as a prolog
        // saves the CTM around a scaled drawing.
        { "/TM matrix def 5 6 translate TM currentmatrix pop 3 3 scale TM setmatrix 0 0 transform",
            { 5 * R, 6 * R } },
        { "10 0 translate [2 0 0 2 0 0] concat 1 0 transform initmatrix 1 0 transform", { 12 * R, 0, R, 0 } },
        { "matrix currentmatrix matrix defaultmatrix eq", { 0 } },
        { "save 5 5 translate restore 0 0 transform", { 0, 0 } },
        { "1 0 0 1 7 8 cm 0 0 transform", { 7 * R, 8 * R } },
        { "[1 0 0 1 0 0] setmatrix 3 4 transform", { 3, 4 } },
    };
    for (const Case& c : cases) {
        const QList<double> stack = Stack(c.program);
        ASSERT_EQ(stack.size(), c.stack.size()) << c.program;
        for (qsizetype i = 0; i < stack.size(); ++i)
            EXPECT_NEAR(stack[i], c.stack[i], 1e-5) << c.program << " at " << i;
    }
    // An array is one operand, whatever it holds.
    PsRun r("/a [1 2 3] def 10 20 moveto 30 40 lineto stroke");
    EXPECT_TRUE(r.eps.OperandStack().isEmpty());
    EXPECT_EQ(r.Paths().size(), 1);
    EXPECT_EQ(Stack("[1 2] type /arraytype eq null type /nulltype eq"), QList<double>({ 1, 1 }));
}

// The interpreter frees every array its program made when it is done:
// when the next import resets it or when it goes. Arrays that hold
// themselves or one another are among them, which counting references
// never frees, and so are arrays nested half a million deep, which freed
// one inside the other would run past the end of the stack. Each program
// leaves an array on the stack.
TEST(PostScriptInterpreter, ArraysAreFreedWithTheirProgram)
{
    const QByteArray nested = QByteArray("[ ").repeated(100000) + QByteArray("] ").repeated(100000);
    const QByteArray programs[] = {
        "/a 1 array def a 0 a put a",
        "/a 1 array def /b [ a ] def a 0 b put a",
        // A dictionary that holds itself and an array that holds it.
        "/d 2 dict def d /d d put /a 1 array def a 0 d put d /a a put a",
        "/a 6 array def a 0 a put a 1 matrix put a 2 get 0 a put a cvx /a exch def /a load",
        "/a null def 500000 { [ a ] /a exch def } repeat a",
        nested,
    };
    for (const QByteArray& program : programs) {
        for (const bool reset : { true, false }) {
            std::weak_ptr<std::vector<PsOperand>> left;
            {
                PsRun r(program.constData());
                ASSERT_FALSE(r.eps.OperandStack().isEmpty()) << program.left(60).constData();
                ASSERT_EQ(r.eps.OperandStack().last().kind, PsOperand::Array) << program.left(60).constData();
                left = r.eps.OperandStack().last().array;
                if (reset) {
                    r.eps.Reset();
                    EXPECT_TRUE(left.expired()) << program.left(60).constData() << " after a reset";
                }
            }
            EXPECT_TRUE(left.expired()) << program.left(60).constData();
        }
    }
}

// What the program's objects hold is counted in the memory account where
// it is made, once however many operands share it, and given back with
// the program: each program holds at least what it made, within the
// overheads of its kind.
TEST(PostScriptInterpreter, WhatTheProgramHoldsIsCounted)
{
    constexpr qint64 Operand = sizeof(PsOperand);
    constexpr qint64 Entry = EPSTranslator::EntryBytes;
    constexpr qint64 Table = EPSTranslator::DictionaryBytes;
    struct Case
    {
        const char* program;
        qint64 least, most;
    };
    const Case cases[] = {
        { "/s 65535 string def", 65535 + Table + Entry, 65535 + Table + Entry + 256 },
        { "/s 65535 string def /t s def s s s", 65535 + Table + 2 * Entry + 3 * Operand,
            65535 + Table + 2 * Entry + 3 * Operand + 256 },
        // A part that is the whole shares its bytes.
        { "/s 65535 string def s 0 65535 getinterval", 65535 + Table + Entry + Operand,
            65535 + Table + Entry + Operand + 256 },
        { "/a 1000 array def", 1000 * Operand + Table + Entry, 1000 * Operand + Table + Entry + 256 },
        { "[ 1 2 3 4 5 6 7 8 ] [ 1 2 ]", 10 * Operand + 2 * Operand, 12 * Operand + 512 },
        { "matrix", 7 * Operand, 7 * Operand + 256 },
        { "<< /a 1 /b 2 /c 3 >>", Table + 3 * Entry + Operand, Table + 3 * Entry + Operand + 256 },
        { "newpath 0 0 moveto 1 1 10000 { dup lineto } for", 10001 * (16 + 4), 2 * 10001 * (16 + 4) + 1024 },
        { "newpath 0 0 moveto 1 1 10000 { dup lineto } for gsave 1 1 lineto", 2 * 10001 * (16 + 4),
            4 * 10001 * (16 + 4) + 2048 },
        { "1000 { gsave } repeat", 1000 * qint64(sizeof(PsGraphicsState)),
            1000 * qint64(sizeof(PsGraphicsState)) + 256 },
        { "("
          "0123456789012345678901234567890123456789012345678901234567890123456789"
          ") dup",
            70 + 2 * Operand, 70 + 2 * Operand + 256 },
    };
    const qint64 empty = EPSTranslator().MemoryHeld();
    for (const Case& c : cases) {
        PsRun r(c.program);
        const qint64 held = r.eps.MemoryHeld() - empty;
        EXPECT_GE(held, c.least) << c.program;
        EXPECT_LE(held, c.most) << c.program;
        // The peak is taken where memory is asked for; the operands pushed
        // since ask for none.
        EXPECT_GE(r.eps.MemoryPeak(), r.eps.MemoryHeld() - 4 * Operand) << c.program;
        r.eps.Reset();
        EXPECT_EQ(r.eps.MemoryHeld(), empty) << c.program << ": given back";
    }
}

TEST(PostScriptInterpreter, LoopsRunTheirBodies)
{
    struct Case
    {
        const char* program;
        QList<double> stack;
    };
    const Case cases[] = {
        { "0 1 1 4 { add } for", { 10 } },
        { "0 10 -5 0 { add } for", { 15 } },
        { "0 3 { 1 add } repeat 0 -1 { 1 add } repeat", { 3, 0 } },
        { "0 { 1 add dup 5 eq { exit } if } loop", { 5 } },
        { "0 [1 2 3] { add } forall 0 (ab) { add } forall", { 6, 195 } },
        { "0 [1 2 3] { dup 2 eq { pop exit } if add } forall", { 1 } },
        // The elements are read as the walk reaches them, as Ghostscript
        // reads them: a body that changes the array sees the change.
        { "/a [ 1 2 3 ] def 0 a { add a 2 10 put } forall", { 13 } },
        // Exit leaves only the innermost loop; outside any loop it does
        // nothing.
        { "0 1 1 3 { pop 0 { 1 add dup 2 eq { exit } if } loop add } for", { 6 } },
        { "1 exit 2", { 1, 2 } },
        { "{ 4 } stopped", { 4, 0 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stack(c.program), c.stack) << c.program;
    {
        // A loop that draws, as plotting prologs draw grids.
        PsRun r("0 10 20 { 0 moveto 0 5 rlineto stroke } for");
        ASSERT_EQ(r.Paths().size(), 3);
        EXPECT_NEAR(r.Paths()[2]->verts()[0].pos.x, 20, 1e-4);
    }
    {
        // A loop without end stops at the work limit, with what it drew.
        PsRun r("0 0 m 5 5 l S { 1 pop } loop 9 9 m 1 1 l S");
        EXPECT_EQ(r.Paths().size(), 1);
    }
}

// A name the program runs that is neither built in nor defined is an
// operator the interpreter lacks: it is kept for the warning, once, and the
// program goes on.
TEST(PostScriptInterpreter, OperatorsItLacksAreNoted)
{
    struct Case
    {
        const char* program;
        QList<QByteArray> missing;
    };
    const Case cases[] = {
        { "0 0 moveto 10 10 lineto stroke", {} },
        { "0 0 moveto frobnicate 10 10 lineto frobnicate stroke zap", { "frobnicate", "zap" } },
        // Radix numbers, as ps2write writes them, are no operators.
        { "16#00010000 pop 8#777 pop 16#FG 37#1", { "16#FG", "37#1" } },
        // Defined names, operators loaded under other names and names only
        // asked for are no operators lacking.
        { "/p { 1 pop } def p /mv /moveto load def 1 2 mv /nosuch where pop", {} },
        // An image is no operator lacking (it draws nothing here), and the
        // data it reads is no name.
        { "/picstr 4 string def 2 2 8 [2 0 0 2 0 0] { currentfile picstr readhexstring pop } image\n"
          "ffe0c0d0ffe0c0d0\n",
            {} },
        // Device settings draw nothing and are not asked for.
        { "<< /PageSize [ 595 842 ] /ImagingBBox null >> setpagedevice true setstrokeadjust", {} },
    };
    for (const Case& c : cases) {
        PsRun r(c.program);
        EXPECT_EQ(r.eps.MissingOperators(), c.missing) << c.program;
    }
}

TEST(PostScriptInterpreter, ComparisonsAndLogic)
{
    struct Case
    {
        const char* program;
        QList<double> stack;
    };
    const Case cases[] = {
        { "3 4 lt 4 4 lt 4 4 le 5 4 le", { 1, 0, 1, 0 } },
        { "5 4 gt 4 4 gt 4 4 ge 3 4 ge", { 1, 0, 1, 0 } },
        { "-1.5 -1 lt 2 2.0 eq 2 3 ne", { 1, 1, 1 } },
        // Strings by their bytes.
        { "(abc) (abd) lt (b) (abc) gt (ab) (abc) le (abc) (abc) ge (abc) (ab) lt", { 1, 1, 1, 1, 0 } },
        { "(abc) (abc) eq (abc) (abd) ne (a) (a) ne", { 1, 1, 0 } },
        // A name equals the string of its text; a number no string.
        { "/abc (abc) eq /abc /abd eq 1 (1) eq", { 1, 0, 0 } },
        // Unlike kinds are not ordered: the operands stay.
        { "1 (1) lt count", { 1, 2 } },
        { "true not false not true false and true false or true true xor", { 0, 1, 0, 1, 0 } },
        { "12 10 and 12 10 or 12 10 xor 0 not", { 8, 14, 6, -1 } },
        // Radix numbers: the digits are the bits of a 32-bit integer.
        { "16#ff 2#101 36#Z 8#777 16#FFFFFFFF 16#80000000", { 255, 5, 35, 511, -1, -2147483648.0 } },
        { "3 4 lt { 1 } { 2 } ifelse (a) (b) gt { 3 } { 4 } ifelse", { 1, 4 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stack(c.program), c.stack) << c.program;
}

TEST(PostScriptInterpreter, LevelGuardsAndLookups)
{
    struct Case
    {
        const char* program;
        QList<double> stack;
    };
    const Case cases[] = {
        // cairo's guard, as its prologs begin.
        { "/languagelevel where { pop languagelevel } { 1 } ifelse", { 3 } },
        { "/nosuchoperator where", { 0 } },
        { "/x 5 def /x where { /x known } if", { 1 } },
        { "systemdict /moveto known systemdict /nosuch known", { 1, 0 } },
        // An operator loaded under another name, as Ghostscript's prolog
        // names PDF's.
        { "/mv /moveto load def /ln /lineto load def 1 2 mv 3 4 ln currentpoint", { 3, 4 } },
        { "/d 2 dict def d /k 7 put d /k get d /none get count", { 7, 1 } },
        { "<< /a 1 /b 2 >> dup /b get exch /a get", { 2, 1 } },
        { "/p { 6 } def //p exec /q //p def q", { 6, 6 } },
        { "/v 1 def 3 dict begin /v 2 store end v", { 2 } },
        { "mark 1 2 counttomark 3 mark 4 cleartomark", { 1, 2, 2, 3 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stack(c.program), c.stack) << c.program;

    // A level-2 printer's guard that would end the page runs only on a
    // level-1 interpreter.
    for (const char* guard :
        { "/languagelevel where { pop languagelevel } { 1 } ifelse 2 lt { (level 2) show "
          "showpage quit } if",
            "languagelevel 3 lt { showpage } if", "/setpagedevice where { pop showpage } if" }) {
        const std::string program = std::string(guard) + " 0 0 m 10 10 l S";
        PsRun r(program.c_str());
        EXPECT_EQ(r.Paths().size(), 1) << guard;
        EXPECT_EQ(r.eps.TextPieces(), 0) << guard;
    }
}

// A program reads its own text from where its reading operators run: after
// the white-space character that ends their name. What they read is no
// program, and the program goes on after it. Filters of the text and
// strings read the same way. The stacks are Ghostscript's (their numbers
// and booleans).
TEST(PostScriptInterpreter, FilesReadTheProgramsOwnText)
{
    struct Case
    {
        const char* program;
        QList<double> stack;
    };
    const Case cases[] = {
        { "currentfile read\nApop", { 65 } },
        { "currentfile 3 string readstring\n]{(pop length", { 3 } },
        { "currentfile 20 string readline\n12 34\npop token pop exch token pop exch pop exch", { 34, 12 } },
        { "currentfile 2 string readhexstring\n5d 7b\npop dup 0 get exch 1 get", { 93, 123 } },
        // A filter ends at its end of data, whose marker goes with it.
        { "currentfile /ASCII85Decode filter dup 12 string readstring\n](%[!](%[!~>\npop length exch status",
            { 8, 0 } },
        { "currentfile /ASCIIHexDecode filter dup 8 string readstring\n5d7b 2>\npop length exch status",
            { 3, 0 } },
        { "currentfile 0 (END) /SubFileDecode filter dup 20 string readstring\n]{(%END\npop length exch "
          "status",
            { 4, 0 } },
        { "(  12 (a) 3.5 ) token pop exch token pop exch token pop exch token exch pop", { 12, 0 } },
        { "(ab]c) 1 2 getinterval dup length exch 0 get", { 2, 98 } },
        // Flushed, the program's own text has nothing left to run.
        { "currentfile dup status exch flushfile\n1 2 3", { 1 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stack(c.program), c.stack) << c.program;
}

TEST(PostScriptInterpreter, OperatorsOfEndedDictionaries)
{
    // Ghostscript's layout: the page operators are kept in a dictionary
    // that its prolog ends, to begin it again from a procedure that reads
    // the page from the file itself.
    const char* prolog
        = "10 dict dup begin /EPS2Write true def end "
          "/Operators 50 dict begin "
          "/box { 4 2 roll moveto exch dup 0 rlineto 0 3 -1 roll rlineto neg 0 rlineto closepath } def "
          "/fillit /fill load def "
          "/stream { //Reader /Operators get begin currentfile exec showpage } def "
          "/ET { grestore } def "
          "currentdict end readonly def ";
    {
        const std::string program = std::string(prolog) + "10 20 30 40 box fillit";
        PsRun r(program.c_str());
        ASSERT_EQ(r.Paths().size(), 1) << "box and fillit come from the ended dictionary";
        const Rect2 box = ExactBounds(r.Paths()[0]);
        EXPECT_NEAR(box.x, 10, 1e-4);
        EXPECT_NEAR(box.y, 20, 1e-4);
        EXPECT_NEAR(box.width, 30, 1e-4);
        EXPECT_NEAR(box.height, 40, 1e-4);
        EXPECT_EQ(r.eps.DictionaryStackDepth(), 1);
    }
    {
        // A procedure of such a dictionary that uses what the interpreter
        // does not know is not run: this one would end the page. A
        // built-in operator keeps its own meaning.
        const std::string program
            = std::string(prolog) + "<< /Length 10 >> stream 1 0 0 1 50 0 cm q 0 0 m 10 0 l ET S";
        PsRun r(program.c_str());
        ASSERT_EQ(r.Paths().size(), 1);
        EXPECT_NEAR(r.Paths()[0]->verts()[0].pos.x, 50, 1e-4) << "ET restored no state";
    }
    {
        // The dictionary stack still comes first.
        const std::string program = std::string(prolog) + "/box { pop pop pop pop } def 10 20 30 40 box f";
        EXPECT_TRUE(PsRun(program.c_str()).Paths().isEmpty());
    }
}

TEST(PostScriptInterpreter, TextIsCounted)
{
    struct Case
    {
        const char* program;
        int pieces;
    };
    const Case cases[] = {
        { "0 0 moveto (Hello) show", 1 },
        // A plotting library sets each label glyph by glyph.
        { "gsave 0 0 m /H glyphshow 6 0 m /i glyphshow grestore gsave 0 9 m /x glyphshow grestore", 2 },
        { "(a) show 0 0 m 5 5 l S (b) show", 2 },
        // PDF's text operators, and a prolog that shows through its own.
        { "BT /F1 12 Tf 10 10 Td (one) Tj ET BT [(t) -250 (wo)] TJ ET BT 1 2 (x) \" ET", 3 },
        { "/Tj { show } def BT (a) Tj ET", 1 },
        { "1 0 (a) ashow 1 0 32 (b c) widthshow", 1 },
        // A drawing editor's lines of text, each placed by the descent it
        // reads from the font's box and matrix.
        { "/fd /Helvetica findfont 18 scalefont dup setfont def\n"
          "/desc fd begin 0 /FontBBox load 1 get FontMatrix end transform exch pop def\n"
          "[(a) (b)] { 0 desc moveto show } forall",
            1 },
        { "0 0 m 5 5 l S", 0 },
    };
    for (const Case& c : cases) {
        PsRun r(c.program);
        EXPECT_EQ(r.eps.TextPieces(), c.pieces) << c.program;
        EXPECT_TRUE(r.eps.OperandStack().isEmpty()) << c.program << ": the operands went";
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
        { "(s (nested) \\) } \\101\\\n) <41 4> << /K 1 >> [ ] //N", { 7, 7, 9, 2, 0, 10, 4, 5, 8, 6 },
            { "s (nested) ) } A", "A@", "<<", "K", "1", ">>", "[", "]", "N", "" } },
        // A brace in a string or a comment belongs to neither the body nor
        // the text after it.
        { "{ (}) % }\n x } y", { 3, 1, 6 }, { " (}) % }\n x ", "y", "" } },
        { "{ <~a%b~> } <~c>d~>", { 3, 7, 6 }, { " <~a%b~> ", "c>d", "" } },
        { "/ {", { 2, 3, 6 }, { "", "", "" } },
        { ") x", { 6 }, { "" } },
        // Radix numbers are numbers; what does not read as one is a name.
        { "16#00010000 36#Zz 16#FG -16#1 1e2#1", { 0, 0, 1, 1, 1, 6 },
            { "16#00010000", "36#Zz", "16#FG", "-16#1", "1e2#1", "" } },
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
