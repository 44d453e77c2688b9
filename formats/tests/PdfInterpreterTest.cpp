/*
 * Feeds operator lines straight to PdfContentInterpreter, without a PDF around them, and then
 * tests the steps that surround it: placing a page, walking the page tree and telling file kinds
 * apart. In the line tests one interpreter keeps its path, matrix and groups from line to line,
 * and Finish puts the painted shapes into a group that the test inspects. The page and entry tests
 * build documents with qpdf and run the whole PDFTranslator. Readers and choosers installed by a
 * test are replaced before it ends, because they refer to its local variables.
 */
#include "FormatsTestSupport.h"
#include "PdfTestSupport.h"

#include "formats/pdf/PDFTranslator.h"
#include "formats/pdf/PdfContentInterpreter.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <memory>
#include <tuple>

namespace {

// The literal millimetre values below come from this factor: 10 points are 3.53, 20 are 7.06 and
// 612 are 215.9.
constexpr float Pt = 25.4f / 72.0f;

// Lines through the line form of the interpreter; the group it painted.
struct LineRun
{
    // All lines are run during construction, in order and by one interpreter, so a path begun on
    // one line can be painted on a later one. What each line returned is kept for the tests of
    // failing lines.
    explicit LineRun(const std::vector<const char*>& lines)
        : interpreter(layerMap)
    {
        for (const char* line : lines)
            results.push_back(interpreter.ParsePathLine(QByteArray(line)));
    }
    // Called once after the lines have run. The caller owns the returned group and has to keep it
    // while it uses the paths found in it.
    std::unique_ptr<GroupShape> Finish()
    {
        auto group = std::make_unique<GroupShape>();
        interpreter.Finish(group.get());
        return group;
    }
    // Collects paths depth first in drawing order, going into nested groups and passing over other
    // kinds of shape. The list holds plain pointers into the group's tree.
    QList<PathShape*> Paths(GroupShape* group)
    {
        QList<PathShape*> out;
        for (MinNode* n = group->Children.head; n; n = n->next) {
            auto* s = static_cast<Shape*>(n);
            if (s->GetType() == ShapeType::Path) out.append(static_cast<PathShape*>(s));
            if (s->GetType() == ShapeType::Group) out += Paths(static_cast<GroupShape*>(s));
        }
        return out;
    }

    // Must stay declared before the interpreter: members are constructed in declaration order, and
    // the interpreter's constructor is given this map.
    ImportLayerMap layerMap;
    PdfContentInterpreter interpreter;
    std::vector<bool> results;
};

} // namespace

TEST(PdfInterpreter, LinesOfOperators)
{
    ScopedLayerTable layers;
    struct Case
    {
        const char* what;
        std::vector<const char*> lines;
        int shapes;
        int verts;
    };
    // In the BX case both l operators are skipped, which leaves a lone start point and so no
    // shape. BT reaches across lines: "10 0 l" on the second line is skipped too, and only the
    // line after ET is drawn, with 2 vertices.
    const Case cases[] = {
        { "one line a line", { "10 10 m", "110 10 l", "110 60 l", "10 60 l", "h", "f" }, 1, 4 },
        { "all on one line", { "10 10 100 50 re f" }, 1, 4 },
        { "Illustrator spellings", { "0 0 m 10 0 L 10 10 L 0 10 L", "s" }, 1, 4 },
        { "a compatibility section", { "BX /foo 1 2 baz EX 0 0 m 10 0 l S" }, 1, 2 },
        { "BX without EX drops its line", { "0 0 m", "BX 10 0 l 10 10 l", "S" }, 0, 0 },
        { "text objects are skipped", { "BT 0 0 m", "10 0 l", "ET 0 0 m 5 5 l S" }, 1, 2 },
        { "arrays are operand runs", { "[1 2] 0 d 0 0 m 5 5 l S" }, 1, 2 },
        { "a string with blanks", { "(a b c) 0 0 m", "0 0 m 5 5 l S" }, 1, 2 },
        { "np clears", { "0 0 m 5 5 l np S" }, 0, 0 },
    };
    for (const Case& c : cases) {
        LineRun run(c.lines);
        std::unique_ptr<GroupShape> group = run.Finish();
        const QList<PathShape*> paths = run.Paths(group.get());
        ASSERT_EQ(paths.size(), c.shapes) << c.what;
        // A case without shapes has no first path to look at.
        if (c.shapes) {
            EXPECT_EQ(paths[0]->verts().size(), c.verts) << c.what;
        }
    }
}

TEST(PdfInterpreter, MatricesAndMirroringFromThePageOrigin)
{
    ScopedLayerTable layers;
    struct Case
    {
        const char* what;
        std::vector<const char*> lines;
        bool mirror;
        float x0, x1;
    };
    // No page is involved, so mirroring simply negates x: 10 points become -3.53 mm, and shifting
    // by the page is left to others. With Q on an empty stack the factor 3 is dropped and x 10
    // gives 3.53, not 10.58. The translation moves 0 and 10 to 10 and 20 points.
    const Case cases[] = {
        { "mirrored", { "10 0 m 20 0 l S" }, true, -3.53f, -7.06f },
        { "doubled", { "q 2 0 0 2 0 0 cm 10 0 m 20 0 l S Q" }, false, 7.06f, 14.11f },
        { "Q restores", { "q 2 0 0 2 0 0 cm", "Q", "10 0 m 20 0 l S" }, false, 3.53f, 7.06f },
        { "Q on an empty stack is the identity", { "3 0 0 3 0 0 cm Q 10 0 m 20 0 l S" }, false, 3.53f,
            7.06f },
        { "scale", { "gsave 2 2 scale 10 0 m 20 0 l S grestore" }, false, 7.06f, 14.11f },
        { "translate", { "10 0 translate 0 0 m 10 0 l S" }, false, 3.53f, 7.06f },
    };
    for (const Case& c : cases) {
        ImportLayerMap layerMap;
        PdfContentInterpreter interpreter(layerMap);
        interpreter.mirrorX = c.mirror;
        for (const char* line : c.lines)
            interpreter.ParsePathLine(line);
        GroupShape group;
        // Finish returns the number of shapes it handed over. The check has to come before the
        // cast below, which takes the group's head to be a single path.
        ASSERT_EQ(interpreter.Finish(&group), 1u) << c.what;
        const QList<Point2> points = PrimitivePoints(static_cast<PathShape*>(group.Children.head));
        ASSERT_EQ(points.size(), 2) << c.what;
        EXPECT_NEAR(points[0].x, c.x0, 0.005f) << c.what;
        EXPECT_NEAR(points[1].x, c.x1, 0.005f) << c.what;
    }
}

TEST(PdfInterpreter, IllustratorColoursLayersAndGroups)
{
    ScopedLayerTable layers;
    {
        // The last operand of Xx goes with the kind of colour: 0 with four CMYK components, 1 with
        // three RGB ones. The number before it does not lighten the result, as blue with 0.5 is
        // still expected as full blue. The Xk colour is pure magenta, 255 0 255.
        LineRun run({ "1 0 0 Xa", "0 0 m 5 5 l 5 0 l f", "0 0 0 1 (Black) 1 0 Xx", "0 0 m 5 5 l f",
            "0 0 1 (Blue) 0.5 1 Xx", "0 0 m 5 5 l f", "0 1 0 0 Xk", "0 0 m 5 5 l f" });
        // LineRun does not assign layers itself, so this test does it before it reads colours
        // through GetLayer.
        run.layerMap.AssignLayers();
        std::unique_ptr<GroupShape> group = run.Finish();
        const QList<PathShape*> paths = run.Paths(group.get());
        ASSERT_EQ(paths.size(), 4);
        EXPECT_EQ(paths[0]->GetLayer()->colour, QColor(255, 0, 0));
        EXPECT_EQ(paths[1]->GetLayer()->colour, QColor(0, 0, 0));
        EXPECT_EQ(paths[2]->GetLayer()->colour, QColor(0, 0, 255));
        EXPECT_EQ(paths[3]->GetLayer()->colour, QColor(255, 0, 255));
    }
    {
        // A hidden layer is dropped unless hidden layers are wanted.
        for (const bool hidden : { false, true }) {
            ImportLayerMap layerMap;
            PdfContentInterpreter interpreter(layerMap);
            interpreter.importHiddenLayers = hidden;
            for (const char* line :
                { "%", "0 1 1 0 0 0 0 1 0 0 0 Lb", "0 0 m 5 5 l S", "LB", "0 0 m 5 0 l S" })
                interpreter.ParsePathLine(line);
            GroupShape group;
            // The stroke between Lb and LB belongs to the hidden layer and the last one lies
            // outside it, so the count is 1 without hidden layers and 2 with them.
            EXPECT_EQ(interpreter.Finish(&group), hidden ? 2u : 1u) << hidden;
        }
    }
    {
        // Groups stay open across lines. The first pair holds two strokes and remains a group, the
        // second holds one and becomes a bare path, so three strokes give two children.
        LineRun run({ "u", "0 0 m 5 5 l S", "1 1 m 5 5 l S", "U", "u", "0 0 m 9 9 l S", "U" });
        std::unique_ptr<GroupShape> group = run.Finish();
        ASSERT_EQ(group->Children.count, 2);
        EXPECT_EQ(static_cast<Shape*>(group->Children.head)->GetType(), ShapeType::Group);
        EXPECT_EQ(static_cast<Shape*>(group->Children.head->next)->GetType(), ShapeType::Path);
    }
    {
        // U with no group open and nothing drawn fails the line.
        LineRun run({ "U 0 0 m 5 5 l S", "0 0 m 5 5 l S" });
        // Failure belongs to the line, not to the run: the next line is read as usual and supplies
        // the one shape counted below.
        EXPECT_FALSE(run.results[0]);
        EXPECT_TRUE(run.results[1]);
        std::unique_ptr<GroupShape> group = run.Finish();
        EXPECT_EQ(group->Children.count, 1) << "the rest of a failed line is not run";
    }
}

TEST(PdfInterpreter, RasterOperatorGoesToItsReader)
{
    ImportLayerMap layerMap;
    PdfContentInterpreter interpreter(layerMap);
    std::vector<PdfOperand> seen;
    // Copies the operands, because they are looked at after the call has returned.
    interpreter.rasterImage = [&](const std::vector<PdfOperand>& operands) { seen = operands; };
    // The brackets do not count as operands: six matrix numbers and ten others make sixteen. The
    // second call adds one more and reaches the reader with seventeen.
    interpreter.ParsePathLine("[ 1 0 0 1 0 0 ] 0 0 4 2 4 2 8 1 0 0 XI");
    EXPECT_TRUE(seen.empty()) << "sixteen operands are too few";
    interpreter.ParsePathLine("[ 1 0 0 1 0 0 ] 0 0 4 2 4 2 8 1 0 0 1 XI");
    ASSERT_EQ(seen.size(), 17u);
    EXPECT_EQ(seen[10].number, 4.0);
    EXPECT_EQ(seen[11].number, 2.0);
}

TEST(PdfInterpreter, TokensOfALine)
{
    // A slash starts a new name even without a blank before it. A string keeps its parentheses but
    // loses the backslash of an escape, and a dictionary stays one token, blanks included.
    const std::vector<std::string> tokens = TokenizeContentLine("/Name/Other (a \\( b) <</A 1>> 1.5 -2 Do");
    EXPECT_EQ(
        tokens, (std::vector<std::string> { "/Name", "/Other", "(a ( b)", "<</A 1>>", "1.5", "-2", "Do" }));
}

TEST(PdfPages, BoxesLandWithTheirCornerAtTheOrigin)
{
    // A box is given as two corners, not as a corner and a size: 612 by 792 points make 215.9 by
    // 279.4 mm.
    const double letter[4] = { 0, 0, 612, 792 };
    {
        const PdfPagePlacement p = PlacePdfPage(letter, false, false, 600, 400);
        EXPECT_NEAR(p.pageRect.width(), 215.9, 0.01);
        EXPECT_NEAR(p.pageRect.height(), 279.4, 0.01);
        EXPECT_NEAR(p.origin.x, 0.0f, 0.01f);
        EXPECT_NEAR(p.origin.y, 0.0f, 0.01f);
    }
    {
        // Mirrored on a 600 mm area: the page's right edge maps to 0.
        const PdfPagePlacement p = PlacePdfPage(letter, true, false, 600, 400);
        EXPECT_NEAR(p.pageRect.left(), 600 - 215.9, 0.01);
        EXPECT_NEAR(p.origin.x, 215.9f, 0.01f);
        // Mirrored x values are negative, so the page's right edge at -612 points plus an origin
        // of 612 comes to 0.
        EXPECT_NEAR(p.origin.x - 612 * Pt, 0.0f, 0.01f);
    }
    {
        const double shifted[4] = { 100, 50, 712, 842 };
        const PdfPagePlacement p = PlacePdfPage(shifted, false, true, 600, 400);
        // Unmirrored, the origin takes the box's left edge away, so x 100 lands at 0. Mirrored, it
        // adds the upper edge, so y 842 lands at 0 and the lower edge at 50 lands at 792 points.
        EXPECT_NEAR(p.origin.x, -100 * Pt, 0.01f);
        EXPECT_NEAR(p.origin.y, 842 * Pt, 0.01f);
    }
}

TEST(PdfPages, MirroredImportsStayOnTheArea)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    prefs->mirrorX = true;
    prefs->mirrorY = true;
    QPDF pdf;
    pdf.emptyPDF();
    // The ArtBox is larger than the MediaBox and must decide the placement. Mirrored about a width
    // of 300, the rectangle would start at 300 - 612 = -312 points, about -110 mm, instead of 0.
    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 300 300] /ArtBox [0 0 612 792] >>"));
    page.replaceKey("/Contents", pdf.newStream("0 0 612 792 re f"));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    PDFTranslator translator;
    const ImportResult r = ImportWith(translator, PdfBytes(pdf));
    ASSERT_TRUE(r.shape);
    const Rect2 b = ExactBounds(r.shape.get());
    EXPECT_NEAR(b.x, 0.0f, 0.01f);
    EXPECT_NEAR(b.y, 0.0f, 0.01f);
    EXPECT_NEAR(b.width, 215.9f, 0.01f);
    EXPECT_NEAR(b.height, 279.4f, 0.01f);
}

TEST(PdfPages, TwoLevelTreesCountLeaves)
{
    ScopedLayerTable layers;
    // A root with two nodes of three pages each; page n draws a square of n
    // points.
    QPDF pdf;
    pdf.emptyPDF();
    // The tree is put together by hand, since adding pages through qpdf's helper would place them
    // directly under the root.
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    int n = 1;
    for (int node = 0; node < 2; ++node) {
        QPDFObjectHandle inner
            = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages /Count 3 >>"));
        inner.replaceKey("/Parent", root);
        QPDFObjectHandle leaves = QPDFObjectHandle::newArray();
        // n runs on from the first node to the second, so the widths go from 1 to 6 without
        // repeating.
        for (int i = 0; i < 3; ++i, ++n) {
            QPDFObjectHandle page = pdf.makeIndirectObject(
                QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 100 100] >>"));
            page.replaceKey("/Parent", inner);
            // The rectangle is n points wide and always one point high, so the width is what tells
            // the pages apart.
            page.replaceKey("/Contents", pdf.newStream("0 0 " + std::to_string(n) + " 1 re f"));
            leaves.appendItem(page);
        }
        inner.replaceKey("/Kids", leaves);
        kids.appendItem(inner);
    }
    root.replaceKey("/Kids", kids);
    // The count is of leaf pages, six, not of the root's two direct children.
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(6));
    const QByteArray bytes = PdfBytes(pdf);
    PDFTranslator translator;
    // Counted from 0 over all leaves: index 4 passes the three pages of the first node and one of
    // the second, and reaches the page that is 5 points wide.
    translator.forcedPage = 4;
    const ImportResult r = ImportWith(translator, bytes);
    ASSERT_TRUE(r.shape);
    EXPECT_NEAR(ExactBounds(r.shape.get()).width, 5 * Pt, 0.01f) << "the second page of the second node";
}

TEST(PdfEntry, DosEpsHeadersLeadToTheirSection)
{
    ScopedLayerTable layers;
    // Builds a header of four signature bytes and a four-byte offset, lowest byte first, so 30 is
    // written as 1E 00 00 00. Filler of 22 bytes then brings the section to 4 + 4 + 22 = 30. With
    // the bad offset there is no filler and the section begins at byte 8.
    auto dosEps = [](const QByteArray& section, bool goodOffset) {
        QByteArray bytes("\xC5\xD0\xD3\xC6", 4);
        const quint32 offset = goodOffset ? 30 : 0x7FFFFFFF;
        for (int i = 0; i < 4; ++i)
            bytes.append(char((offset >> (8 * i)) & 0xFF));
        bytes.append(QByteArray(goodOffset ? 22 : 0, 'x'));
        bytes.append(section);
        return bytes;
    };
    size_t seenStart = 0;
    int calls = 0;
    PdfPostScriptReader previous
        = SetPdfPostScriptReader([&](PDFTranslator&, const char*, size_t, size_t start) -> Shape* {
              seenStart = start;
              ++calls;
              // The reader may return nothing, and the import then ends without a message.
              return nullptr;
          });
    PDFTranslator translator;
    const ImportResult r = ImportWith(translator, dosEps("%!PS-Adobe-3.0 EPSF-3.0\n%%EOF\n", true));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenStart, 30u) << "reading starts at the PostScript section";
    EXPECT_TRUE(r.messages.isEmpty());
    // An offset past the end reads from byte 8.
    ImportWith(translator, dosEps("%!PS-Adobe-3.0 EPSF-3.0\n", false));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seenStart, 8u);
    // The installed reader refers to seenStart and calls, so the previous one is put back before
    // they go out of scope.
    SetPdfPostScriptReader(std::move(previous));

    size_t start = 0;
    const QByteArray withText = dosEps("% neither\n", true);
    // The kind is judged by the section the header points to, not by the header's own bytes.
    EXPECT_EQ(SniffPdfFile(withText.constData(), size_t(withText.size()), &start), PdfFileKind::OtherPercent);
    EXPECT_EQ(SniffPdfFile("%PDF-1.7\n", 9), PdfFileKind::Pdf);
    // A PDF signature counts only at the very start. Four bytes ahead of it make the data binary.
    EXPECT_EQ(SniffPdfFile("junk%PDF-1.7\n", 13), PdfFileKind::Binary);
}

TEST(PdfEntry, IllustratorDataOnTheFirstPageIsReadWithoutAPrompt)
{
    ScopedLayerTable layers;
    QPDF pdf;
    pdf.emptyPDF();
    for (int i = 0; i < 2; ++i) {
        // Only the first page carries Illustrator data. The reader is handed the /Private
        // dictionary itself, where /N 7 serves as a mark to recognise it by.
        QPDFObjectHandle page = pdf.makeIndirectObject(
            QPDFObjectHandle::parse(i == 0 ? "<< /Type /Page /MediaBox [0 0 100 100] /PieceInfo << "
                                             "/Illustrator << /Private << /N 7 >> >> >> >>"
                                           : "<< /Type /Page /MediaBox [0 0 100 100] >>"));
        page.replaceKey("/Contents", pdf.newStream("0 0 10 10 re f"));
        QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    }
    const QByteArray bytes = PdfBytes(pdf);
    int asked = 0;
    SetPdfPageChooser([&](int, const QString&) {
        ++asked;
        return 1;
    });
    int seen = 0;
    bool give = true;
    float pageWidth = 0.0f;
    PdfIllustratorDataReader previous = SetPdfIllustratorDataReader(
        [&](PDFTranslator&, QPDFObjectHandle data, const PdfPagePlacement& placement) -> Shape* {
            // A missing or non-integer /N gives -1, which fails the comparison with 7 instead of
            // throwing.
            seen = data.getKey("/N").isInteger() ? int(data.getKey("/N").getIntValue()) : -1;
            pageWidth = float(placement.pageRect.width());
            // give is captured by reference, so the second run below can make the same reader
            // refuse its data.
            return give ? new GroupShape : nullptr;
        });
    {
        PDFTranslator translator(QStringLiteral("Illustrator"));
        const ImportResult r = ImportWith(translator, bytes);
        ASSERT_TRUE(r.group());
        EXPECT_EQ(r.group()->Children.count, 0) << "the reader's group, not the page's content";
        EXPECT_EQ(seen, 7);
        EXPECT_NEAR(pageWidth, 100 * Pt, 0.01f);
        EXPECT_EQ(asked, 0);
    }
    {
        // Data the reader cannot use: the PDF content is read, page chosen.
        give = false;
        PDFTranslator translator(QStringLiteral("Illustrator"));
        const ImportResult r = ImportWith(translator, bytes);
        ASSERT_TRUE(r.group());
        EXPECT_EQ(r.group()->Children.count, 1);
        // The first run asked nothing, so a total of 1 means exactly one question in this run.
        EXPECT_EQ(asked, 1);
    }
    // Both hooks refer to local variables and have to go before the test returns.
    SetPdfIllustratorDataReader(std::move(previous));
    SetPdfPageChooser({});
}

TEST(PdfInterpreter, DegenerateSegmentsAndCurves)
{
    ScopedLayerTable layers;
    struct Case
    {
        const char* line;
        int verts;
        std::vector<Prim::Type> prims;
    };
    // In the second case the step of 0.001 point, about 0.00035 mm, is dropped, so the next line
    // runs from the start point and the path has 2 vertices, not 3.
    const Case cases[] = {
        { "10 10 m 10 10 l 110 10 l S", 2, { Prim::Line } },
        { "10 10 m 10.001 10 l 110 10 l S", 2, { Prim::Line } },
        // Controls on the chord: a line; all points on the start: nothing.
        { "10 10 m 20 10 30 10 50 10 c S", 2, { Prim::Line } },
        { "10 10 m 10 10 10 10 10 10 c 50 10 l S", 2, { Prim::Line } },
        { "10 10 m 20 20 30 20 50 10 c S", 2, { Prim::Bezier } },
    };
    for (const Case& c : cases) {
        LineRun run({ c.line });
        std::unique_ptr<GroupShape> group = run.Finish();
        const QList<PathShape*> paths = run.Paths(group.get());
        ASSERT_EQ(paths.size(), 1) << c.line;
        EXPECT_EQ(paths[0]->verts().size(), c.verts) << c.line;
        // The sequence of types is compared as a whole, which checks the number of primitives
        // along with their kinds.
        std::vector<Prim::Type> types;
        for (const Prim& p : paths[0]->prims())
            types.push_back(Prim::Type(p.type));
        EXPECT_EQ(types, c.prims) << c.line;
    }
}

TEST(PdfInterpreter, FillsCloseTheLastSubPath)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    // Fixes the tolerance the cases depend on. An end at 10.2 is 0.2 points or 0.07 mm from the
    // start and merges with it, leaving 3 vertices. One at 10.5 is 0.18 mm away and stays a fourth
    // vertex.
    prefs->DXFAutoClose = 0.1f;
    struct Case
    {
        const char* line;
        // Per painted path: vertices, primitives, closed.
        std::vector<std::tuple<int, int, bool>> paths;
    };
    // The same three points show which operators close: f and f* add the third primitive, while F
    // and S leave the path open with two.
    const Case cases[] = {
        { "10 10 m 110 10 l 110 60 l 10 60 l h f", { { 4, 4, true } } },
        { "10 10 m 110 10 l 110 60 l f", { { 3, 3, true } } },
        { "10 10 m 110 10 l 110 60 l f*", { { 3, 3, true } } },
        { "10 10 m 110 10 l 110 60 l F", { { 3, 2, false } } },
        { "10 10 m 110 10 l 110 60 l S", { { 3, 2, false } } },
        // An end within the closing tolerance (0.1 mm) of the start is it.
        { "10 10 m 110 10 l 110 60 l 10.2 10 l h f", { { 3, 3, true } } },
        { "10 10 m 110 10 l 110 60 l 10.5 10 l h f", { { 4, 4, true } } },
        // Only the last of two sub-paths is closed.
        { "0 0 m 10 0 l 10 10 l 20 0 m 30 0 l 30 10 l f", { { 3, 2, false }, { 3, 3, true } } },
    };
    for (const Case& c : cases) {
        LineRun run({ c.line });
        std::unique_ptr<GroupShape> group = run.Finish();
        const QList<PathShape*> paths = run.Paths(group.get());
        // Each sub-path becomes a path of its own, in drawing order, so the expectations are
        // matched by position.
        ASSERT_EQ(size_t(paths.size()), c.paths.size()) << c.line;
        for (size_t i = 0; i < c.paths.size(); ++i) {
            const auto [verts, prims, closed] = c.paths[i];
            EXPECT_EQ(paths[int(i)]->verts().size(), verts) << c.line << " path " << i;
            EXPECT_EQ(paths[int(i)]->prims().size(), prims) << c.line << " path " << i;
            EXPECT_EQ(paths[int(i)]->IsClosed(), closed) << c.line << " path " << i;
        }
    }
}
