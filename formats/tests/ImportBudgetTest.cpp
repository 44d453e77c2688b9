#include "FormatsTestSupport.h"
#include "PdfTestSupport.h"

#include "formats/pdf/PDFTranslator.h"
#include "formats/pdf/PdfContentInterpreter.h"
#include "formats/pdf/PdfImages.h"
#include "formats/postscript/AITranslator.h"
#include "formats/registry/ImportBudget.h"
#include "formats/registry/TranslatorRegistry.h"
#include "shapes/GroupShape.h"
#include "shapes/bitmap/BitmapShape.h"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace {

std::string Repeat(const std::string& text, int count)
{
    std::string out;
    out.reserve(text.size() * size_t(count));
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

QByteArray Written(QPDF& pdf)
{
    return PdfBytes(pdf);
}

// A page drawing a line and /F0, where form k draws form k + 1 fan times
// and the last form draws leaf: levels deep, fan^levels leaves.
QByteArray FormFanOut(int levels, int fan, const std::string& leaf)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle below;
    for (int k = levels - 1; k >= 0; --k) {
        const bool last = k == levels - 1;
        QPDFObjectHandle form = pdf.newStream(last ? leaf : Repeat("/F Do\n", fan));
        form.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] >>"));
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        if (!last) {
            QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
            xobjects.replaceKey("/F", below);
            resources.replaceKey("/XObject", xobjects);
        }
        form.getDict().replaceKey("/Resources", resources);
        below = form;
    }
    QPDFObjectHandle page
        = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] >>"));
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/F0", below);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", pdf.newStream(std::string("0 0 m 50 50 l S\n/F0 Do\n")));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    return Written(pdf);
}

// A page of content, its form /Fm0 of its own content and its image /Im0
// (keys of the image dictionary, data as stored).
QByteArray Page(const std::string& content, const std::string& form = std::string(),
    const std::string& imageKeys = std::string(), const std::string& imageData = std::string())
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle image;
    if (!imageKeys.empty()) {
        image = pdf.newStream();
        image.replaceStreamData(imageData, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        QPDFObjectHandle dict
            = QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Image " + imageKeys + " >>");
        for (const std::string& key : dict.getKeys())
            image.getDict().replaceKey(key, dict.getKey(key));
        xobjects.replaceKey("/Im0", image);
    }
    if (!form.empty()) {
        QPDFObjectHandle f = pdf.newStream(form);
        f.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] >>"));
        if (image.isStream()) {
            QPDFObjectHandle inner = QPDFObjectHandle::newDictionary();
            inner.replaceKey("/Im0", image);
            QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
            resources.replaceKey("/XObject", inner);
            f.getDict().replaceKey("/Resources", resources);
        }
        xobjects.replaceKey("/Fm0", f);
    }
    QPDFObjectHandle page
        = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] >>"));
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", pdf.newStream(content));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    return PdfBytes(pdf, PdfStreams::AsMade);
}

QByteArray Ai(const QByteArray& body)
{
    return "%!PS-Adobe-3.0\n%AI5_FileFormat 3\n%%EndComments\n" + body;
}

// The shapes a result holds as the user counts them: groups are not shapes.
qint64 Shapes(const ImportResult& r)
{
    qint64 leaves = 0;
    for (const Shape* s : r.Leaves())
        leaves += s->GetType() != ShapeType::Group;
    return leaves;
}

// An import on a budget the test keeps, its bounds lowered, its progress
// callback counting the asks and saying stop at stopAt (0: never).
struct BudgetRun
{
    qint64 memory = ImportBudget::BaseMemory;
    qint64 work = ImportBudget::BaseWork;
    int stopAt = 0;
    std::function<void()> onAsk;

    int asked = 0;
    std::unique_ptr<ImportBudget> budget;
    ImportResult result;

    BudgetRun& Run(Translator& translator, const QByteArray& file)
    {
        budget = std::make_unique<ImportBudget>([this](int32_t, int32_t) {
            ++asked;
            if (onAsk) onAsk();
            return stopAt == 0 || asked < stopAt;
        });
        budget->SetLimits(memory, work);
        translator.setBudget(budget.get());
        result = ImportWith(translator, file);
        translator.setBudget(nullptr);
        return *this;
    }
};

} // namespace

// Work asks the callback once an interval has been spent since the last
// ask, and a stop it answers holds from then on; memory holds until its
// bound, and what is given back fits again.
TEST(ImportBudget, WorkAsksAndMemoryHolds)
{
    int asked = 0;
    bool go = true;
    ImportBudget budget([&](int32_t, int32_t) {
        ++asked;
        return go;
    });
    budget.SetLimits(1000, 10 * ImportBudget::ProgressInterval);
    for (int i = 0; i < 4 * ImportBudget::ProgressInterval; ++i)
        ASSERT_TRUE(budget.Spend(1));
    EXPECT_EQ(asked, 4);
    EXPECT_TRUE(budget.Hold(600));
    EXPECT_FALSE(budget.Fits(401));
    budget.Release(200);
    EXPECT_TRUE(budget.Fits(600));
    EXPECT_TRUE(budget.Hold(600));
    EXPECT_FALSE(budget.Stopped());
    EXPECT_FALSE(budget.Hold(1));
    EXPECT_EQ(budget.Reason(), ImportBudget::Stop::Memory);
    EXPECT_FALSE(budget.Spend(1)) << "a stopped import spends nothing more";
    EXPECT_TRUE(budget.Message(3).contains(QStringLiteral("first 3 shape")));
    EXPECT_TRUE(budget.Message(0).contains(QStringLiteral("Nothing was imported")));

    ImportBudget work([&](int32_t, int32_t) { return go; });
    work.SetLimits(1000, 100);
    EXPECT_TRUE(work.Spend(100));
    EXPECT_FALSE(work.Spend(1));
    EXPECT_EQ(work.Reason(), ImportBudget::Stop::Work);
    EXPECT_TRUE(work.Message(1).contains(QStringLiteral("repeats its drawing")));

    go = false;
    ImportBudget cancelled([&](int32_t, int32_t) { return go; });
    EXPECT_TRUE(cancelled.Spend(ImportBudget::ProgressInterval - 1));
    EXPECT_FALSE(cancelled.Spend(1));
    EXPECT_EQ(cancelled.Reason(), ImportBudget::Stop::Cancelled);
    EXPECT_TRUE(cancelled.Message(5).isEmpty()) << "a stop the user asked for needs no message";
}

// Drawings that would hold or do more than the budget stop where it runs
// out, keep what they drew until then, and say so in one message: a page
// of many lines, forms drawing forms (the small files that took the
// memory), a form that draws itself, a long form drawn many times, and
// compressed Illustrator art. Whatever the drawing, the callback was asked
// as the work was spent.
TEST(ImportBudget, DrawingsPastTheBudgetStopWithWhatTheyKept)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    const QByteArray selfDrawing = [] {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFObjectHandle form = pdf.newStream(std::string("0 0 m 1 1 l S\n") + Repeat("/F1 Do\n", 10));
        form.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] >>"));
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/F1", form);
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
        form.getDict().replaceKey("/Resources", resources);
        QPDFObjectHandle page
            = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] >>"));
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", pdf.newStream(std::string("10 10 m 100 10 l S\n/F1 Do\n")));
        QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
        return Written(pdf);
    }();
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<Translator>()> make;
        QByteArray file;
        qint64 memory;
        qint64 work;
        ImportBudget::Stop stop;
        qint64 atLeast = 100;
    };
    const auto pdf = [] { return std::make_unique<PDFTranslator>(); };
    const auto ai = [] { return std::make_unique<AITranslator>(); };
    const qint64 lowMemory = qint64(2) << 20;
    const qint64 lowWork = 400'000;
    const Case cases[] = {
        { "a page of lines", pdf, Page(Repeat("0 0 m 1 1 l S\n", 40'000)), lowMemory, ImportBudget::BaseWork,
            ImportBudget::Stop::Memory },
        { "forms ten deep, each drawing the one below ten times", pdf, FormFanOut(10, 10, "0 0 m 1 1 l S\n"),
            ImportBudget::BaseMemory, lowWork, ImportBudget::Stop::Work },
        { "forms ten deep drawing lines, memory first", pdf, FormFanOut(10, 10, "0 0 m 1 1 l S\n"), lowMemory,
            ImportBudget::BaseWork, ImportBudget::Stop::Memory },
        { "forms that draw nothing", pdf, FormFanOut(12, 10, "0 0 m n\n"), ImportBudget::BaseMemory, lowWork,
            ImportBudget::Stop::Work, 1 },
        { "a form that draws itself", pdf, selfDrawing, ImportBudget::BaseMemory, lowWork,
            ImportBudget::Stop::Work },
        { "a long form drawn many times", pdf,
            Page(Repeat("/Fm0 Do\n", 3000), Repeat("0 0 m 1 1 l S\n", 2000)), lowMemory,
            ImportBudget::BaseWork, ImportBudget::Stop::Memory },
        { "compressed Illustrator art", ai,
            Ai("%AI12_CompressedData" + Zlib(Ai(QByteArray("0 0 m\n1 1 L\nS\n").repeated(100'000)))),
            lowMemory, ImportBudget::BaseWork, ImportBudget::Stop::Memory },
    };
    for (const Case& c : cases) {
        std::unique_ptr<Translator> translator = c.make();
        BudgetRun run;
        run.memory = c.memory;
        run.work = c.work;
        run.Run(*translator, c.file);
        const ImportBudget& budget = *run.budget;
        EXPECT_EQ(budget.Reason(), c.stop) << c.name;
        const qint64 kept = Shapes(run.result);
        EXPECT_GE(kept, c.atLeast) << c.name << ": the shapes before the bound stay";
        ASSERT_EQ(run.result.messages.size(), 1) << c.name;
        EXPECT_TRUE(run.result.messages[0].warning) << c.name;
        EXPECT_EQ(run.result.messages[0].title, ImportBudget::Title()) << c.name;
        EXPECT_EQ(run.result.messages[0].text, budget.Message(kept)) << c.name;
        EXPECT_TRUE(run.result.messages[0].text.contains(QString::number(kept))) << c.name;
        EXPECT_LE(budget.Peak(), c.memory + (qint64(64) << 10)) << c.name;
        EXPECT_LE(budget.Work(), budget.WorkLimit() + ImportBudget::ProgressInterval) << c.name;
        // Every interval of work asked once (an operator spends a few steps
        // past the ask at most).
        EXPECT_EQ(run.asked, budget.Asks()) << c.name;
        EXPECT_GE(budget.Asks() + 1, budget.Work() / (ImportBudget::ProgressInterval + 64)) << c.name;
    }
}

// Cancel is heard in a fan-out of forms as on the page itself: asked as
// the forms' work is spent, a stop ends the import there with nothing and
// no message. The fan-out draws a line at each of its 10^8 leaves; before
// the callback was asked inside forms it never was, and the import ran
// until the memory was gone.
TEST(ImportBudget, AStopAskedInAFormFanOutIsHeardThere)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    const QByteArray file = FormFanOut(8, 10, "0 0 m 1 1 l S\n");
    ASSERT_LT(file.size(), 3000);
    for (const int stopAt : { 1, 2, 5 }) {
        PDFTranslator pdf;
        int asked = 0;
        pdf.setProgressCallback([&](int32_t, int32_t) { return ++asked < stopAt; });
        const ImportResult r = ImportWith(pdf, file);
        EXPECT_FALSE(r.shape) << stopAt;
        EXPECT_TRUE(r.messages.isEmpty()) << stopAt;
        EXPECT_EQ(asked, stopAt);
    }
    // The work between two asks stays within an interval, however the forms
    // nest.
    PDFTranslator pdf;
    BudgetRun run;
    qint64 last = 0, widest = 0;
    run.stopAt = 40;
    run.onAsk = [&] {
        widest = std::max(widest, run.budget->Work() - last);
        last = run.budget->Work();
    };
    run.Run(pdf, file);
    EXPECT_FALSE(run.result.shape);
    EXPECT_EQ(run.asked, 40);
    EXPECT_LE(widest, ImportBudget::ProgressInterval + 64);
}

// A form is parsed on its first use and runs from its parsed operators
// later: drawn a thousand times it gives a thousand copies of its drawing,
// and the text it adds to the work bound is its own once. An inline image
// in it is decoded once.
TEST(ImportBudget, AFormIsParsedOnce)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    const std::string form
        = "1 0 0 rg 0 0 10 10 re f 0 0 m 5 5 l S BI /W 2 /H 1 /BPC 8 /CS /G ID \x10\x20 EI";
    const std::string content = Repeat("1 0 0 1 1 0 cm /Fm0 Do\n", 1000);
    PDFTranslator translator;
    BudgetRun run;
    run.Run(translator, Page(content, form));
    ASSERT_TRUE(run.result.group());
    EXPECT_TRUE(run.result.messages.isEmpty());
    const QList<Shape*> leaves = run.result.Leaves();
    int paths = 0;
    std::set<const uchar*> pictures;
    for (Shape* s : leaves) {
        if (s->GetType() == ShapeType::Path) ++paths;
        if (s->GetType() == ShapeType::Bitmap)
            pictures.insert(static_cast<BitmapShape*>(s)->SourceImage.constBits());
    }
    EXPECT_EQ(paths, 2000);
    EXPECT_EQ(leaves.size() - paths, 1000);
    EXPECT_EQ(pictures.size(), 1u) << "every bitmap shares the one picture";
    const qint64 text = qint64(content.size() + form.size()) + 2;
    EXPECT_EQ(run.budget->WorkLimit(), ImportBudget::BaseWork + ImportBudget::WorkPerByte * text);
}

// An image is decoded once and shared by every bitmap that draws it, page
// and forms alike: a picture drawn a hundred times holds its memory once.
// One that would not fit in what the pictures' bound has left is left out
// before anything of it is decoded, with a message, and the drawing goes on.
TEST(ImportBudget, PicturesAreDecodedOnceOrLeftOutBeforeTheirDecode)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    const std::string keys = "/Width 1000 /Height 1000 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter "
                             "/FlateDecode";
    const std::string data = Zlib(std::string(1'000'000, '\x40'));
    {
        PDFTranslator translator;
        BudgetRun run;
        run.Run(translator,
            Page(Repeat("/Im0 Do 1 0 0 1 2 0 cm\n", 50) + Repeat("/Fm0 Do\n", 50), "/Im0 Do", keys, data));
        ASSERT_TRUE(run.result.group());
        std::set<const uchar*> pictures;
        int bitmaps = 0;
        for (Shape* s : run.result.Leaves()) {
            if (s->GetType() != ShapeType::Bitmap) continue;
            ++bitmaps;
            pictures.insert(static_cast<BitmapShape*>(s)->SourceImage.constBits());
        }
        EXPECT_EQ(bitmaps, 100);
        EXPECT_EQ(pictures.size(), 1u);
        const QImage picture(1000, 1000, QImage::Format_Grayscale8);
        EXPECT_EQ(run.budget->Pictures().Held(), PictureBudget::PictureHeldBytes(picture))
            << "one picture held, not a hundred";
        EXPECT_LT(run.budget->Held(), 100 * 2 * ImportBudget::PictureOverhead)
            << "and a share for each bitmap";
    }
    {
        const PictureBudget::ScopedDefault bound(2'000'000);
        PDFTranslator translator;
        BudgetRun run;
        run.Run(translator,
            Page("0 0 m 10 10 l S /Im0 Do 0 0 m 20 0 l S", std::string(),
                "/Width 4000 /Height 4000 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter "
                "/FlateDecode",
                Zlib(std::string(16'000'000, '\0'))));
        EXPECT_EQ(run.result.Paths().size(), 2) << "the drawing around it comes in";
        ASSERT_EQ(run.result.messages.size(), 1);
        EXPECT_TRUE(run.result.messages[0].warning);
        EXPECT_EQ(run.result.messages[0].text, run.budget->PicturesLeftOut(1));
        EXPECT_LT(run.budget->Peak(), 100'000) << "nothing of it was decoded";
        EXPECT_LT(run.budget->Work(), 10'000) << "nor its data unpacked";
    }
}

// What the content opens and leaves open holds memory as long as it is
// open: a million saved states (q) or groups (u) of 2 MB of text, never
// closed, stop the import at the memory bound with its message, the line
// drawn before them kept; closed again, they hold nothing at the end.
TEST(ImportBudget, SavedStatesAndGroupsOpenHoldTheirMemory)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    const std::string line = "10 10 m 100 10 l S\n";
    for (const char* op : { "q ", "u " }) {
        SCOPED_TRACE(op);
        PDFTranslator translator;
        BudgetRun run;
        run.memory = 16 << 20;
        run.Run(translator, Page(line + Repeat(op, 1'000'000)));
        ASSERT_EQ(run.result.Paths().size(), 1);
        ASSERT_EQ(run.result.messages.size(), 1);
        EXPECT_EQ(run.result.messages[0].text, run.budget->Message(1));
        EXPECT_EQ(run.budget->Reason(), ImportBudget::Stop::Memory);
    }
    PDFTranslator translator;
    BudgetRun run;
    run.memory = 16 << 20;
    run.Run(translator, Page(line + Repeat("q Q u U ", 1'000'000)));
    EXPECT_EQ(run.result.Paths().size(), 1);
    EXPECT_TRUE(run.result.messages.isEmpty());
}

// An allocation that fails anywhere inside an import ends that import with
// a message and frees what it made; the program goes on.
TEST(ImportBudget, AnAllocationFailureEndsTheImportWithAMessage)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<Translator>()> make;
        QByteArray file;
    };
    const Case cases[] = {
        { "PDF forms", [] { return std::make_unique<PDFTranslator>(); },
            FormFanOut(6, 10, "0 0 m 1 1 l S\n") },
        { "compressed Illustrator art", [] { return std::make_unique<AITranslator>(); },
            Ai("%AI12_CompressedData" + Zlib(Ai(QByteArray("0 0 m\n1 1 L\nS\n").repeated(20'000)))) },
    };
    for (const Case& c : cases) {
        std::unique_ptr<Translator> translator = c.make();
        int asked = 0;
        translator->setProgressCallback([&](int32_t, int32_t) -> bool {
            if (++asked == 3) throw std::bad_alloc();
            return true;
        });
        const ImportResult r = ImportWith(*translator, c.file);
        EXPECT_FALSE(r.shape) << c.name;
        ASSERT_EQ(r.messages.size(), 1) << c.name;
        EXPECT_FALSE(r.messages[0].warning) << c.name;
        EXPECT_TRUE(r.messages[0].text.contains(QStringLiteral("out of memory"))) << c.name;
        EXPECT_TRUE(r.messages[0].text.contains(QStringLiteral("Nothing was imported"))) << c.name;
    }
}

// Illustrator's raster sections: 50,000 that begin and never end look for
// their end marker once, not each through the rest of the file, and the
// art after them comes in; begins that each name another end are searched
// for each, and spend by what they search, so that such a file ends at the
// work bound with its message.
TEST(ImportBudget, UnendedRastersAreSearchedForOnce)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    {
        const QByteArray file = Ai(QByteArray("%AI5_BeginRaster\n").repeated(50'000) + "0 0 m\n72 0 L\nS\n");
        AITranslator translator;
        BudgetRun run;
        run.Run(translator, file);
        EXPECT_EQ(run.result.Paths().size(), 1);
        EXPECT_TRUE(run.result.messages.isEmpty());
        EXPECT_LT(run.budget->Work(), 2 * (file.size() / AITranslator::LineBytesPerStep + 50'000 + 1000));
    }
    {
        QByteArray body;
        for (int i = 0; i < 20'000; ++i)
            body += "%AI5_BeginRaster " + QByteArray::number(i) + "\n";
        AITranslator translator;
        BudgetRun run;
        run.work = 2'000'000;
        run.Run(translator, Ai("0 0 m\n72 0 L\nS\n" + body));
        EXPECT_EQ(run.budget->Reason(), ImportBudget::Stop::Work);
        EXPECT_EQ(run.result.Paths().size(), 1);
        ASSERT_EQ(run.result.messages.size(), 1);
        EXPECT_EQ(run.result.messages[0].text, run.budget->Message(1));
    }
}

// Compressed Illustrator art is text the import holds while it reads it:
// text that would hold more than the budget has left is not unpacked past
// it, and the file is refused with the budget's message.
TEST(ImportBudget, CompressedTextPastTheBudgetIsRefused)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    const QByteArray art = Ai(QByteArray("0 0 m\n1 1 L\nS\n").repeated(100'000));
    AITranslator translator;
    BudgetRun run;
    run.memory = art.size() / 2;
    run.Run(translator, Ai("%AI12_CompressedData" + Zlib(art)));
    EXPECT_FALSE(run.result.shape);
    EXPECT_EQ(run.budget->Reason(), ImportBudget::Stop::Memory);
    ASSERT_EQ(run.result.messages.size(), 1);
    EXPECT_FALSE(run.result.messages[0].warning);
    EXPECT_EQ(run.result.messages[0].text, run.budget->Message(0));
    EXPECT_LT(run.budget->Work(), art.size() / 2 / 1024 + 1000) << "unpacked no further than the budget";
}

namespace {

QByteArray Strokes(int count)
{
    QByteArray plot = "IN;SP1;";
    for (int i = 0; i < count; ++i)
        plot += "PU" + QByteArray::number(i % 1000 * 40) + "," + QByteArray::number(i / 1000 * 40) + ";PD"
            + QByteArray::number(i % 1000 * 40 + 30) + "," + QByteArray::number(i / 1000 * 40 + 30) + ";";
    return plot;
}

QByteArray Hits(int count)
{
    QByteArray drill = "M48\nMETRIC\nT1C0.5\n%\nT1\n";
    for (int i = 0; i < count; ++i)
        drill += "X" + QByteArray::number(i % 1000) + ".0Y" + QByteArray::number(i / 1000) + ".0\n";
    return drill + "M30\n";
}

QByteArray Moves(int count)
{
    QByteArray gcode = "G21 G90\nM3 S1000\n";
    for (int i = 0; i < count; ++i)
        gcode += "G1 X" + QByteArray::number(i % 2) + " Y" + QByteArray::number(i % 1000) + "\n";
    return gcode;
}

QByteArray SignCutPaths(int count)
{
    QByteArray paths;
    for (int i = 0; i < count; ++i) {
        const QByteArray x = QByteArray::number(i % 1000);
        const QByteArray y = QByteArray::number(i / 1000);
        paths += "<Path><Nodes><Node status=\"0\" point=\"" + x + ";" + y + "\" bez1=\"" + x + ";" + y
            + "\" bez2=\"" + x + ";" + y + "\"/><Node status=\"0\" point=\"" + x + ";" + y + "5\" bez1=\"" + x
            + ";" + y + "\" bez2=\"" + x + ";" + y + "5\"/></Nodes></Path>";
    }
    return "<?xml version=\"1.0\"?><SignCut Version=\"2.1\"><Image><Scale x=\"1\" y=\"1\"/><Paths>" + paths
        + "</Paths></Image></SignCut>";
}

QByteArray Tracks(int count)
{
    QByteArray gerber = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.1*%\nD10*\n";
    for (int i = 0; i < count; ++i)
        gerber += "X" + QByteArray::number(i % 1000 * 1'000'000) + "Y"
            + QByteArray::number(i / 1000 * 1'000'000) + "D02*X"
            + QByteArray::number(i % 1000 * 1'000'000 + 500'000) + "Y"
            + QByteArray::number(i / 1000 * 1'000'000 + 500'000) + "D01*\n";
    return gerber + "M02*\n";
}

} // namespace

// Plotter, drill, G-code, SignCut Pro and PCB drawings hold every shape and
// point they make in the import's budget, and the working memory of the
// strokes a PCB layer unites before it unites them: past a low bound each
// stops there, keeps what it made (a board whose strokes do not fit keeps
// nothing) and says so, having held little more than the bound whenever it
// was asked. Before, the first four held whatever their files drew, and the
// board united its strokes first.
TEST(ImportBudget, EveryReaderHoldsWhatItMakesAndStopsAtTheBound)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    struct Case
    {
        const char* extension;
        QByteArray file;
        qint64 atLeast;
    };
    const qint64 bound = qint64(2) << 20;
    const Case cases[] = {
        { "plt", Strokes(20'000), 100 },
        { "drl", Hits(20'000), 100 },
        { "nc", Moves(200'000), 1 },
        { "scpro2", SignCutPaths(20'000), 100 },
        { "gbr", Tracks(20'000), 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        std::unique_ptr<Translator> translator(CreateTranslator(QLatin1String(c.extension), 1));
        ASSERT_TRUE(translator);
        BudgetRun run;
        run.memory = bound;
        const qint64 before = HeapInUse();
        qint64 most = 0;
        run.onAsk = [&] { most = std::max(most, HeapInUse() - before); };
        run.Run(*translator, c.file);
        const ImportBudget& budget = *run.budget;
        EXPECT_EQ(budget.Reason(), ImportBudget::Stop::Memory);
        EXPECT_LE(most, 2 * bound + (qint64(4) << 20)) << "held while it read";
        const qint64 kept = Shapes(run.result);
        EXPECT_GE(kept, c.atLeast);
        if (run.result.messages.size() != 1) {
            ADD_FAILURE() << run.result.messages.size() << " messages";
            continue;
        }
        EXPECT_EQ(run.result.messages[0].warning, kept > 0);
        EXPECT_EQ(run.result.messages[0].text, budget.Message(kept));
        if (c.atLeast > 0) {
            EXPECT_LE(budget.Peak(), bound + (qint64(256) << 10));
        }
    }
}

// A Gerber sweep is charged for setting itself up (its edges made, sorted
// and joined into bounds) before it says anything: a macro that exposes a
// triangle and clears it again, hundreds of times over, is united one
// small sweep a primitive, none of them long enough to report its own
// work, and every aperture that uses the macro does all of it again. So a
// board of a few KB whose apertures repeat the macro ends at the work
// bound with the budget's word, as its cost says, rather than running on
// while the budget hears of nearly nothing.
TEST(ImportBudget, GerberSweepsAreChargedForTheirSetUp)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    QByteArray gerber = "%FSLAX46Y46*%\n%MOMM*%\n%AMTRI*";
    for (int i = 0; i < 400; ++i)
        gerber += "4," + QByteArray(i % 2 == 0 ? "1" : "0") + ",3,0,0,0.4,1,-0.3,0.7,0,0,0*";
    gerber += "%\n";
    const int apertures = 100;
    for (int a = 0; a < apertures; ++a)
        gerber += "%ADD" + QByteArray::number(10 + a) + "TRI*%\nD" + QByteArray::number(10 + a) + "*\nX"
            + QByteArray::number(a * 3'000'000) + "Y0D03*\n";
    gerber += "%ADD200C,0.1*%\nD200*\nX0Y5000000D02*X5000000Y5000000D01*\nM02*\n";
    std::unique_ptr<Translator> translator(CreateTranslator(QStringLiteral("gbr"), 1));
    ASSERT_TRUE(translator);
    BudgetRun run;
    run.work = 1'000'000;
    run.Run(*translator, gerber);
    const ImportBudget& budget = *run.budget;
    EXPECT_EQ(budget.Reason(), ImportBudget::Stop::Work)
        << "the board's sweeps counted " << budget.Work() << " of " << budget.WorkLimit();
    ASSERT_EQ(run.result.messages.size(), 1);
    EXPECT_EQ(run.result.messages[0].text, budget.Message(Shapes(run.result)));
}

// One pen command of many points holds the path it draws, grown as it is
// read, and nothing of the text the points were read from: whenever the
// progress is asked while the path grows, the heap holds little more than
// the path, and past a low bound the import stops there, having counted
// the points as they came. Before, the command's text was read whole into
// strings and a list of every field (one PD of 10^7 pairs, 40 MB, held
// 1.4 GB), and without the points held as they grow the budget heard of
// them only once the path was done.
TEST(ImportBudget, APenPathHoldsItsPointsAsItGrowsNotItsText)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    const int pairs = 300'000;
    QByteArray plot = "IN;SP1;PU0,0;PD";
    plot.reserve(pairs * 20);
    // Numbers as a plotter driver writes them, with decimals: the text of
    // a pair is about as long as the point it draws.
    for (int i = 0; i < pairs; ++i)
        plot += QByteArray::number(i % 4000 + 0.125, 'f', 3) + ","
            + QByteArray::number(i / 4000 * 3 + 0.875, 'f', 3) + ",";
    plot += "0,0;PU;";
    const qint64 drawing = qint64(pairs) * qint64(sizeof(Vert) + sizeof(Prim));
    struct Case
    {
        const char* name;
        qint64 memory;
    };
    const qint64 low = qint64(2) << 20;
    const Case cases[] = { { "within the budget", ImportBudget::BaseMemory }, { "past a low bound", low } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Translator> translator(CreateTranslator(QStringLiteral("plt"), 1));
        ASSERT_TRUE(translator);
        BudgetRun run;
        run.memory = c.memory;
        const qint64 before = HeapInUse();
        qint64 most = 0;
        run.onAsk = [&] { most = std::max(most, HeapInUse() - before); };
        run.Run(*translator, plot);
        const ImportBudget& budget = *run.budget;
        EXPECT_GE(run.asked, c.memory == low ? 1 : pairs / 4 / ImportBudget::ProgressInterval)
            << "asked while the path grew";
        if (c.memory == low) {
            EXPECT_EQ(budget.Reason(), ImportBudget::Stop::Memory);
            EXPECT_LE(budget.Peak(), low + (qint64(256) << 10)) << "the points were held as they came";
            EXPECT_LE(most, 2 * low + (qint64(4) << 20)) << "held while it read";
            ASSERT_EQ(run.result.messages.size(), 1);
            EXPECT_EQ(run.result.messages[0].text, budget.Message(0));
        } else {
            EXPECT_EQ(budget.Reason(), ImportBudget::Stop::None);
            ASSERT_EQ(run.result.Paths().size(), 1);
            EXPECT_EQ(run.result.Paths()[0]->prims().size(), pairs + 1);
            EXPECT_LE(most, drawing + drawing / 2 + (qint64(4) << 20))
                << "the path is " << drawing << " bytes; the reading held " << most;
        }
    }
}

// The XML mesh readers hold what they read, not their file's text: the
// readers read it a piece at a time, and the unpacked 3MF part is held in
// the budget while it is read. Before, each held the whole text decoded,
// the AMF reader twice (its materials are read first), some ten times what
// the budget counted.
TEST(ImportBudget, XmlMeshesHoldWhatTheyRead)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    const int vertices = 60'000;
    QByteArray amf = "<?xml version=\"1.0\"?><amf unit=\"millimeter\"><object id=\"0\"><mesh><vertices>";
    QByteArray model = "<?xml version=\"1.0\"?><model unit=\"millimeter\"><resources><object id=\"1\" "
                       "type=\"model\"><mesh><vertices>";
    for (int i = 0; i < vertices; ++i) {
        const QByteArray x = QByteArray::number(i % 1000);
        const QByteArray y = QByteArray::number(i / 1000);
        amf += "<vertex><coordinates><x>" + x + "</x><y>" + y + "</y><z>0</z></coordinates></vertex>";
        model += "<vertex x=\"" + x + "\" y=\"" + y + "\" z=\"0\"/>";
    }
    amf += "</vertices><volume>";
    model += "</vertices><triangles>";
    for (int i = 0; i + 1001 < vertices; ++i) {
        const QByteArray a = QByteArray::number(i), b = QByteArray::number(i + 1),
                         c = QByteArray::number(i + 1000);
        amf += "<triangle><v1>" + a + "</v1><v2>" + b + "</v2><v3>" + c + "</v3></triangle>";
        model += "<triangle v1=\"" + a + "\" v2=\"" + b + "\" v3=\"" + c + "\"/>";
    }
    amf += "</volume></mesh></object></amf>";
    model += "</triangles></mesh></object></resources><build><item objectid=\"1\"/></build></model>";
    struct Case
    {
        const char* extension;
        QByteArray file;
    };
    const Case cases[] = { { "amf", amf }, { "3mf", ThreeMfPackage(model) } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        std::unique_ptr<Translator> translator(CreateTranslator(QLatin1String(c.extension), 1));
        ASSERT_TRUE(translator);
        const qint64 before = HeapInUse();
        qint64 most = 0;
        const auto sample = [&](int32_t, int32_t) {
            most = std::max(most, HeapInUse() - before);
            return true;
        };
        ImportBudget budget(sample);
        translator->setBudget(&budget);
        translator->setProgressCallback(sample);
        ImportResult r = ImportWith(*translator, c.file);
        translator->setBudget(nullptr);
        ASSERT_TRUE(r.shape);
        EXPECT_LE(most, 2 * budget.Peak() + (qint64(4) << 20))
            << "the reading held " << most << " bytes, its budget counted " << budget.Peak();
    }
}
