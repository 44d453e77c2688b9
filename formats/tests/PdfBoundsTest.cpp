#include "FormatsTestSupport.h"
#include "PdfTestSupport.h"

#include "formats/pdf/PDFTranslator.h"
#include "formats/pdf/PdfFont.h"
#include "formats/registry/ImportBudget.h"
#include "testsupport/ProcessBounds.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

const QByteArray Line = "10 10 m 100 10 l S\n";

QByteArray DejaVu()
{
    QFile f(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

int AddDescriptor(PdfWriter& w)
{
    const QByteArray program = DejaVu();
    const int file = w.Stream("/Length1 " + QByteArray::number(program.size()), program);
    return w.Add("<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [0 0 1000 1000] "
                 "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 "
        + PdfRef(file) + " >>");
}

// A simple TrueType font of the codes A to H (object 4) with a ToUnicode
// CMap of the given ranges' text.
QByteArray SimpleFontPage(const QByteArray& content, const QByteArray& cmap)
{
    return PdfPageFile(content, "<< /Font << /F1 4 0 R >> >>", "[0 0 200 200]", [&](PdfWriter& w) {
        const int descriptor = AddDescriptor(w);
        const int toUnicode = w.Stream("", cmap);
        w.Add(
            "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 65 /LastChar 72 /Widths [600 "
            "600 600 600 600 600 600 600] /FontDescriptor "
            + PdfRef(descriptor) + " /ToUnicode " + PdfRef(toUnicode) + " >>");
    });
}

// A composite font (object 4) with the /W given.
QByteArray CompositeFontPage(const QByteArray& content, const QByteArray& widths)
{
    return PdfPageFile(content, "<< /Font << /F1 4 0 R >> >>", "[0 0 200 200]", [&](PdfWriter& w) {
        const int descriptor = AddDescriptor(w);
        const int cid = w.Add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << "
                              "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
            + PdfRef(descriptor) + " /W " + widths + " >>");
        w.Add("<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H /DescendantFonts ["
            + PdfRef(cid) + "] >>");
    });
}

struct BudgetedImport
{
    std::unique_ptr<ImportBudget> budget;
    ImportResult result;
};

BudgetedImport ImportOnBudget(
    const QByteArray& file, qint64 work = ImportBudget::BaseWork, qint64 memory = ImportBudget::BaseMemory)
{
    BudgetedImport run;
    run.budget = std::make_unique<ImportBudget>();
    run.budget->SetLimits(memory, work);
    PDFTranslator pdf;
    pdf.setBudget(run.budget.get());
    run.result = ImportWith(pdf, file);
    pdf.setBudget(nullptr);
    return run;
}

} // namespace

// The page tree is walked with a stack of its own: a tree 100,000 levels
// deep (a 958 KB file ended the program in the page walk) gives its page
// like a flat one, a tree whose kids lead back to a node gives each page
// once, and pages come in the order of their kids.
TEST(PdfBounds, PageTreesOfAnyDepthGiveTheirPages)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    PdfWriter deep;
    const int depth = 100'000;
    for (int k = 0; k < depth; ++k)
        deep.Add("<< /Type /Pages /Kids [" + PdfRef(k + 2) + "] /Count 1 >>");
    deep.Add("<< /Type /Page /Parent " + PdfRef(depth) + " /MediaBox [0 0 200 200] /Contents "
        + PdfRef(depth + 2) + " >>");
    deep.Stream("", Line);
    const QByteArray deepFile = deep.Finish(deep.Add("<< /Type /Catalog /Pages 1 0 R >>"));

    PdfWriter loop;
    loop.Stream("", Line);
    loop.Stream("", "10 10 m 10 100 l S\n");
    loop.Add("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 2 >>");
    loop.Add("<< /Type /Page /Parent 3 0 R /MediaBox [0 0 200 200] /Contents 1 0 R >>");
    loop.Add("<< /Type /Pages /Parent 3 0 R /Kids [3 0 R 6 0 R] /Count 1 >>");
    loop.Add("<< /Type /Page /Parent 5 0 R /MediaBox [0 0 200 200] /Contents 2 0 R >>");
    const QByteArray loopFile = loop.Finish(loop.Add("<< /Type /Catalog /Pages 3 0 R >>"));

    struct Case
    {
        const char* name;
        const QByteArray& file;
        int page;
        float width; // of the one line the page draws
    };
    const Case cases[] = {
        { "100,000 levels deep", deepFile, 0, 90 * 25.4f / 72 },
        { "kids back to the root, first page", loopFile, 0, 90 * 25.4f / 72 },
        { "kids back to the root, second page", loopFile, 1, 0 },
        { "kids back to the root, past the last page", loopFile, 5, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PDFTranslator pdf;
        pdf.forcedPage = c.page;
        const ImportResult r = ImportWith(pdf, c.file);
        ASSERT_EQ(r.Paths().size(), 1);
        EXPECT_NEAR(ExactBounds(r.Paths()[0]).width, c.width, 1e-3);
        EXPECT_TRUE(r.messages.isEmpty());
    }
}

// Code tables cost the text that gives them, not the codes they cover: a
// later range takes the codes it shares with an earlier one, each code is
// written once, codes past the table are left out.
TEST(PdfBounds, CodeRangesFillEachCodeOnce)
{
    std::vector<uint32_t> table(16, 0);
    FillPdfCodeRanges<uint32_t>(table,
        { { 0, 15, 100, true }, { 4, 7, 7, false }, { 6, 1000, 50, true }, { 20, 30, 9, false },
            { 3, 2, 1, false } });
    const std::vector<uint32_t> expected { 100, 101, 102, 103, 7, 7, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59 };
    EXPECT_EQ(table, expected);

    const std::vector<PdfCodeRange> ranges
        = ParsePdfToUnicode("2 beginbfchar <01> <0041> <02> <D83DDE00> endbfchar\n"
                            "2 beginbfrange <10> <12> <0061> <20> <21> [<0030> <0031>] endbfrange\n"
                            "% <03> <0042> is a comment\n1 beginbfchar <04> notHex endbfchar\n");
    std::vector<uint32_t> unicode(256, 0);
    FillPdfCodeRanges(unicode, ranges);
    EXPECT_EQ(unicode[1], 0x41u);
    EXPECT_EQ(unicode[2], 0x1F600u);
    EXPECT_EQ(unicode[0x11], 0x62u);
    EXPECT_EQ(unicode[0x12], 0x63u);
    EXPECT_EQ(unicode[0x21], 0x31u);
    EXPECT_EQ(unicode[3], 0u);
    EXPECT_EQ(unicode[4], 0u);
}

// A font's tables are read on the import's budget: a ToUnicode CMap of
// 100,000 ranges of every code, and a /W of as many, read in a few steps a
// range and draw their glyphs (each took a minute or more, the stop never
// heard), and past a lowered work bound they stop the import with its
// message, as the rest of the page does.
TEST(PdfBounds, FontTablesSpendTheBudgetByTheirText)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    const QByteArray ranges
        = "100000 beginbfrange\n" + QByteArray("<0000> <FFFF> <0041>\n").repeated(100'000) + "endbfrange\n";
    const QByteArray cmapFile = SimpleFontPage(Line + "BT /F1 12 Tf 10 100 Td (ABC) Tj ET\n", ranges);
    const QByteArray widthsFile = CompositeFontPage(Line + "BT /F1 12 Tf 10 100 Td <002400250026> Tj ET\n",
        "[" + QByteArray("0 65535 500 ").repeated(100'000) + "]");
    for (const QByteArray* file : { &cmapFile, &widthsFile }) {
        const BudgetedImport whole = ImportOnBudget(*file);
        EXPECT_TRUE(whole.result.messages.isEmpty());
        EXPECT_EQ(whole.result.Paths().size(), 4) << "the line and the three glyphs";
        EXPECT_GE(whole.budget->Work(), 100'000) << "each range spent";
        EXPECT_LE(whole.budget->Work(), 1'000'000);

        const BudgetedImport stopped = ImportOnBudget(*file, 50'000);
        EXPECT_EQ(stopped.budget->Reason(), ImportBudget::Stop::Work);
        ASSERT_EQ(stopped.result.messages.size(), 1);
        EXPECT_EQ(stopped.result.messages[0].title, ImportBudget::Title());
    }
}

// A font dictionary written into the resources is read once however often
// the text chooses it: chosen 2,000 times, its program is held once (read
// again at each choice, 2.2 KB of file took 5.2 GB).
TEST(PdfBounds, AFontWrittenInPlaceIsReadOnce)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    const QByteArray file = PdfPageFile(
        Line + "BT 10 100 Td\n" + QByteArray("/F1 12 Tf (A) Tj\n").repeated(2000) + "ET\n",
        "<< /Font << /F1 << /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 65 /LastChar 65 "
        "/Widths [600] /FontDescriptor 2 0 R >> >> >>",
        "[0 0 200 200]", [](PdfWriter& w) { AddDescriptor(w); });
    const BudgetedImport run = ImportOnBudget(file);
    EXPECT_TRUE(run.result.messages.isEmpty());
    EXPECT_EQ(run.result.Paths().size(), 2001);
    EXPECT_LT(run.budget->Peak(), qint64(16) << 20) << "the program held once";
}

// Objects nested deeper than the document's reader follows are named, not
// lost without a word: resources of 100,000 nested dictionaries, a MediaBox
// of 200,000 nested arrays. A value of the page tree nested so (a key of
// the page, of a node of the tree, of the catalog) is passed over as it is
// in the content, and the page comes in without it; before, the reader
// read the whole dictionary holding it as null, and the page was lost.
TEST(PdfBounds, ObjectsNestedPastTheReaderAreNamed)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    struct Case
    {
        const char* name;
        QByteArray file;
        int paths;
    };
    const QByteArray deep = QByteArray("[").repeated(100'000) + QByteArray("]").repeated(100'000);
    const auto tree
        = [&](const QByteArray& pageKey, const QByteArray& nodeKey, const QByteArray& catalogKey) {
              PdfWriter w;
              const int contents = w.Stream("", Line);
              w.Add("<< /Type /Page /Parent 3 0 R /MediaBox [0 0 200 200] /Contents " + PdfRef(contents)
                  + pageKey + " >>");
              w.Add("<< /Type /Pages /Kids [2 0 R] /Count 1" + nodeKey + " >>");
              return w.Finish(w.Add("<< /Type /Catalog /Pages 3 0 R" + catalogKey + " >>"));
          };
    const auto inObjectStream = [&] {
        PdfXrefStreamWriter w;
        w.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
        w.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        const QByteArray table = "3 0 ";
        w.Stream(4, "", Line);
        w.Stream(5, "/Type /ObjStm /N 1 /First " + QByteArray::number(table.size()),
            table + "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /PieceInfo " + deep
                + " >>");
        w.InStream(3, 5);
        return w.Finish(1, 6);
    };
    const Case cases[] = {
        { "a key of the page", tree(" /PieceInfo " + deep, "", ""), 1 },
        { "a key of the page, the page in an object stream", inObjectStream(), 1 },
        { "a key of a node of the page tree", tree("", " /Extra << /A " + deep + " >>", ""), 1 },
        { "a key of the catalog", tree("", "", " /Names " + deep), 1 },
        { "keys of the page, of its node and of the catalog at once",
            tree(" /Rotate 0 /PieceInfo " + deep + " /Annots " + deep, " /Extra " + deep, " /Extra " + deep),
            1 },
        { "resources, the page drawing only through them",
            PdfPageFile("/F0 Do\n",
                "<< /XObject << /F0 " + QByteArray("<< /A ").repeated(100'000)
                    + QByteArray(">> ").repeated(100'000) + ">> >>"),
            0 },
        { "a page box, the page drawing a line",
            PdfPageFile(Line, "<< >>",
                QByteArray("[").repeated(200'000) + "0 0 200 200" + QByteArray("]").repeated(200'000)),
            1 },
        { "resources in an object of their own, beside a line",
            PdfPageFile(Line, "1 0 R", "[0 0 200 200]",
                [](PdfWriter& w) {
                    w.Add("<< /XObject << /F0 " + QByteArray("<< /A ").repeated(100'000)
                        + QByteArray(">> ").repeated(100'000) + ">> >>");
                }),
            1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PDFTranslator pdf;
        const ImportResult r = ImportWith(pdf, c.file);
        EXPECT_EQ(r.Paths().size(), c.paths);
        ASSERT_EQ(r.messages.size(), 1);
        EXPECT_EQ(r.messages[0].warning, c.paths > 0);
        EXPECT_TRUE(r.messages[0].text.contains(QLatin1String("more than 500 levels deep")))
            << r.messages[0].text.toStdString();
    }
}

// A page tree whose nodes name many objects that read as null (written
// so, or nested too deep) is walked in time that grows with them: each is
// looked up once in the document's table, not the table copied for each.
TEST(PdfBounds, ManyNullKidsOfThePageTreeCostWhatTheyHold)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    const auto file = [](int n) {
        PdfWriter w;
        const int contents = w.Stream("", Line);
        const int page = w.Add("<< /Type /Page /Parent " + QByteArray::number(n + 3)
            + " 0 R /MediaBox [0 0 200 200] /Contents " + PdfRef(contents) + " >>");
        QByteArray kids;
        for (int k = 0; k < n; ++k)
            kids += PdfRef(w.Add("null")) + ' ';
        w.Add("<< /Type /Pages /Kids [" + kids + PdfRef(page) + "] /Count 1 >>");
        return w.Finish(w.Add("<< /Type /Catalog /Pages " + QByteArray::number(n + 3) + " 0 R >>"));
    };
    double ms[2] = { 1e30, 1e30 };
    const int sizes[2] = { 1000, 10'000 };
    for (int s = 0; s < 2; ++s) {
        const QByteArray text = file(sizes[s]);
        // The least of three, as a busy machine stretches some.
        for (int round = 0; round < 3; ++round) {
            PDFTranslator pdf;
            const double start = ProcessBounds::CpuMs();
            const ImportResult r = ImportWith(pdf, text);
            ms[s] = std::min(ms[s], ProcessBounds::CpuMs() - start);
            ASSERT_EQ(r.Paths().size(), 1);
        }
    }
    EXPECT_LT(ms[1], 30 * ms[0]) << ms[0] << " ms for " << sizes[0] << " kids, " << ms[1] << " ms for "
                                 << sizes[1];
}

// Kids of the page tree that read as null, nested too deep, all in one
// object stream: each is read again from the stream, which is undone and
// its table read once for all of them, so that twenty times the kids take
// some twenty times the work (each stream undone again, and its table read
// again up to the kid, took four hundred times).
TEST(PdfBounds, DeepKidsInOneObjectStreamCostWhatTheyHold)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    const QByteArray deep = QByteArray("[").repeated(510) + QByteArray("]").repeated(510);
    const auto file = [&](int n) {
        PdfXrefStreamWriter w;
        w.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
        QByteArray kids, table, objects;
        for (int k = 0; k < n; ++k) {
            const int number = 10 + k;
            kids += PdfRef(number) + ' ';
            table += QByteArray::number(number) + ' ' + QByteArray::number(objects.size()) + ' ';
            objects += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /PieceInfo "
                + deep + " >>\n";
            w.InStream(number, 5, k);
        }
        w.Add(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(n) + " >>");
        w.Stream(4, "", Line);
        w.Stream(5,
            "/Type /ObjStm /N " + QByteArray::number(n) + " /First " + QByteArray::number(table.size()),
            table + objects);
        return w.Finish(1, 10 + n);
    };
    qint64 work[2] = { 0, 0 };
    const int sizes[2] = { 100, 2000 };
    for (int s = 0; s < 2; ++s) {
        const BudgetedImport run = ImportOnBudget(file(sizes[s]), qint64(1) << 40);
        EXPECT_NE(run.budget->Reason(), ImportBudget::Stop::Work);
        EXPECT_FALSE(run.result.Paths().isEmpty());
        work[s] = run.budget->Work();
    }
    EXPECT_LT(work[1], 30 * work[0]) << work[0] << " steps for " << sizes[0] << " kids, " << work[1]
                                     << " steps for " << sizes[1];
}

namespace {

// A page drawing a line, its objects numbered 1 (catalog) to 4 (content),
// with the table's entries as the case gives them.
QByteArray ChainedPage(const std::function<void(PdfXrefStreamWriter&)>& place, int xref)
{
    PdfXrefStreamWriter w;
    w.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    place(w);
    return w.Finish(1, xref);
}

const QByteArray PageDictionary = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>";

// The page (3) in object stream 5, 5 in 6, and so on, depth streams in all;
// the last lies in the table's own stream, which is no object stream.
QByteArray PageInChainedObjectStreams(int depth)
{
    return ChainedPage(
        [&](PdfXrefStreamWriter& w) {
            w.Stream(4, "", Line);
            w.InStream(3, 5);
            for (int k = 5; k < 5 + depth; ++k)
                w.InStream(k, k + 1);
        },
        5 + depth);
}

} // namespace

// The toolkit reads an object by first reading what reading it needs, by
// recursion: object streams lying in one another 10,000 deep (a 22 KB file)
// ended the program, 5,000 deep said only that the document had no pages.
// The chains are walked first with a stack of their own: objects in object
// streams inside object streams are named as unreadable, whatever the
// depth, and a stream whose length stands behind 100,000 others is read
// from the bottom up and draws.
TEST(PdfBounds, ObjectsBehindChainsOfAnyDepthAreReadOrNamed)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    const auto lengthChain = [](bool loop, bool misplaced = false) {
        // The content's /Length is stream 5, whose /Length is stream 6 ...
        // and the last's an integer, or the content again. Misplaced, the
        // table is wrong about where the streams are, and the toolkit
        // rebuilds it from the file's text when it reads the first.
        return ChainedPage(
            [&](PdfXrefStreamWriter& w) {
                w.Add(3, PageDictionary);
                w.Add(4, "<< /Length 5 0 R >>\nstream\n" + Line + "\nendstream");
                const int last = 5 + 100'000;
                for (int k = 5; k < last; ++k)
                    w.Add(k, "<< /Length " + QByteArray::number(k + 1) + " 0 R >>\nstream\nxx\nendstream");
                w.Add(
                    last, loop ? QByteArray("<< /Length 4 0 R >>\nstream\nxx\nendstream") : QByteArray("2"));
                for (int k = 4; misplaced && k <= last; ++k)
                    w.Misplace(k, 20);
            },
            5 + 100'001);
    };
    // One object stream holding the page, as writers make them.
    QByteArray objectStream = "3 0 " + PageDictionary;
    const QByteArray oneStream = ChainedPage(
        [&](PdfXrefStreamWriter& w) {
            w.Stream(4, "", Line);
            w.Stream(5, "/Type /ObjStm /N 1 /First 4", objectStream);
            w.InStream(3, 5);
        },
        6);
    struct Case
    {
        const char* name;
        QByteArray file;
        int paths;
        const char* said; // empty: nothing
    };
    const Case cases[] = {
        { "the page in one object stream", oneStream, 1, "" },
        { "the page in object streams 5,000 deep", PageInChainedObjectStreams(5'000), 0,
            "5000 object(s) of the document lie in object streams stored inside other object streams" },
        { "the page in object streams 10,000 deep", PageInChainedObjectStreams(10'000), 0,
            "10000 object(s) of the document lie in object streams stored inside other object streams" },
        { "the page in object streams 100,000 deep", PageInChainedObjectStreams(100'000), 0,
            "100000 object(s) of the document lie in object streams stored inside other object streams" },
        { "the content's length behind 100,000 streams", lengthChain(false), 1,
            "3030 object(s) of the document cannot be read: reading each needs more than 32 other objects "
            "read first, one for the next." },
        { "the content's length behind 100,000 streams, the table wrong about where they are",
            lengthChain(false, true), 1,
            "3030 object(s) of the document cannot be read: reading each needs more than 32 other objects "
            "read first, one for the next." },
        { "the content's length in a loop of 100,002 streams", lengthChain(true), 1,
            "3031 object(s) of the document cannot be read: reading each needs more than 32 other objects "
            "read first, one for the next." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PDFTranslator pdf;
        const ImportResult r = ImportWith(pdf, c.file);
        EXPECT_EQ(r.Paths().size(), c.paths);
        if (!*c.said) {
            EXPECT_TRUE(r.messages.isEmpty()) << r.messages.value(0).text.toStdString();
            continue;
        }
        ASSERT_EQ(r.messages.size(), 1);
        EXPECT_EQ(r.messages[0].warning, c.paths > 0);
        EXPECT_TRUE(r.messages[0].text.startsWith(QString::fromUtf8(c.said)))
            << r.messages[0].text.toStdString();
        EXPECT_TRUE(r.messages[0].text.endsWith(c.paths > 0 ? QLatin1String("What they held was left out.")
                                                            : QLatin1String("Nothing was imported.")))
            << r.messages[0].text.toStdString();
    }
}
