#include "FormatsTestSupport.h"
#include "PdfTestSupport.h"

#include "formats/pdf/PDFTranslator.h"
#include "formats/postscript/AITranslator.h"
#include "formats/postscript/EPSTranslator.h"
#include "shapes/GroupShape.h"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <functional>
#include <memory>

namespace {

QByteArray Repeated(const QByteArray& head, const QByteArray& line, int count)
{
    QByteArray out = head;
    for (int i = 0; i < count; ++i)
        out += line;
    return out;
}

QByteArray PdfPage(const std::string& content)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle page
        = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 400 400] >>"));
    page.replaceKey("/Contents", pdf.newStream(content));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    return PdfBytes(pdf);
}

// A stop at the first ask ends the import there: nothing imported, no
// message, and no more than a progress interval of work past the ask.
void ExpectAStopAtTheFirstAskEndsIt(const QByteArray& file)
{
    EPSTranslator eps;
    int asked = 0;
    eps.setProgressCallback([&](int32_t, int32_t) {
        ++asked;
        return false;
    });
    const ImportResult r = ImportWith(eps, file);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(r.shape);
    EXPECT_TRUE(r.messages.isEmpty());
    EXPECT_LT(eps.Work(), 2 * EPSTranslator::ProgressInterval) << "stopped where it was asked";
}

struct ProgressCase
{
    const char* name;
    std::function<std::unique_ptr<Translator>()> make;
    QByteArray file;
};

TEST(ImportProgress, PostScriptIllustratorAndPdfReportAndCancel)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    const ProgressCase cases[] = {
        { "EPS", [] { return std::make_unique<EPSTranslator>(); },
            Repeated("%!PS-Adobe-3.0 EPSF-3.0\n%%EndComments\n", "0 0 moveto 10 10 lineto stroke\n", 4000) },
        { "PostScript Illustrator", [] { return std::make_unique<AITranslator>(); },
            Repeated("%!PS-Adobe-3.0\n%AI5_FileFormat 3\n%%EndComments\n", "0 0 m\n10 10 L\nS\n", 1500) },
        { "PDF", [] { return std::make_unique<PDFTranslator>(); },
            PdfPage(Repeated("", "0 0 m 10 10 l S\n", 2000).toStdString()) },
    };
    for (const ProgressCase& c : cases) {
        QList<double> reports;
        {
            std::unique_ptr<Translator> translator = c.make();
            translator->setProgressCallback([&](int32_t done, int32_t total) {
                reports.append(total > 0 ? double(done) / total : -1.0);
                return true;
            });
            const ImportResult r = ImportWith(*translator, c.file);
            ASSERT_TRUE(r.group()) << c.name;
            EXPECT_GT(r.group()->CountDescendants(), 1000) << c.name;
        }
        ASSERT_GE(reports.size(), 2) << c.name;
        for (qsizetype i = 0; i < reports.size(); ++i) {
            EXPECT_GE(reports[i], 0.0) << c.name << " " << i;
            EXPECT_LE(reports[i], 1.0) << c.name << " " << i;
            if (i > 0) {
                EXPECT_GE(reports[i], reports[i - 1]) << c.name << " " << i;
            }
        }

        // Cancelling at the first report imports nothing.
        std::unique_ptr<Translator> translator = c.make();
        int asked = 0;
        translator->setProgressCallback([&](int32_t, int32_t) {
            ++asked;
            return false;
        });
        const ImportResult r = ImportWith(*translator, c.file);
        EXPECT_FALSE(r.shape) << c.name;
        EXPECT_EQ(asked, 1) << c.name;
        EXPECT_TRUE(r.messages.isEmpty()) << c.name;
    }
}

// A PostScript program that is one loop at the top level asks the callback
// while the loop runs, and stops there when it says so.
TEST(ImportProgress, PostScriptLoopsAskAndCancel)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    const QByteArray file = "%!PS-Adobe-3.0 EPSF-3.0\n%%EndComments\n0 0 moveto 10 10 lineto stroke\n"
                            "1 1 100000000 { pop newpath 0 0 moveto 10 10 lineto stroke } for\n";
    EPSTranslator eps;
    int asked = 0;
    eps.setProgressCallback([&](int32_t done, int32_t total) {
        ++asked;
        EXPECT_GE(done, 0);
        EXPECT_LE(done, total);
        return asked < 3;
    });
    const ImportResult r = ImportWith(eps, file);
    EXPECT_EQ(asked, 3) << "asked while the loop ran, and not after it said stop";
    EXPECT_FALSE(r.shape);
    EXPECT_TRUE(r.messages.isEmpty());
}

// The bytes of a chain of filters are spent at every level, where the work
// is done, and that spending asks the callback: a single read through six
// levels of run lengths, each giving 64 bytes for every two it takes and
// none of them hexadecimal, asks it while the read runs (the program's own
// text has not moved on meanwhile), and stops there when it says so.
TEST(ImportProgress, PostScriptChainsOfFiltersAskAndCancel)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    const QByteArray file = "%!PS-Adobe-3.0 EPSF-3.0\n%%EndComments\n0 0 moveto 10 10 lineto stroke\n"
                            "/f (\\201\\201) "
        + QByteArray("/RunLengthDecode filter ").repeated(6) + "/ASCIIHexDecode filter def f read\n";
    {
        EPSTranslator eps;
        int atTheRead = 0;
        qint64 before = 0;
        eps.setProgressCallback([&](int32_t done, int32_t) {
            if (done > 900) {
                ++atTheRead;
                EXPECT_GE(eps.Work(), before + EPSTranslator::ProgressInterval) << "asked by the work done";
            }
            before = eps.Work();
            return true;
        });
        const ImportResult r = ImportWith(eps, file);
        EXPECT_TRUE(r.shape);
        EXPECT_GE(atTheRead, int(EPSTranslator::MaxWork / EPSTranslator::ProgressInterval) - 1)
            << "asked while the read ran, to the work limit";
    }
    ExpectAStopAtTheFirstAskEndsIt(file);
}

// A section of lines is counted where its data is read, which may take the
// rest of a long file: the callback is asked while the count runs (the
// program's own text has not moved on meanwhile), and the count stops there
// when it says so.
TEST(ImportProgress, PostScriptSectionsOfLinesAskAndCancel)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    const QByteArray file = "%!PS-Adobe-3.0 EPSF-3.0\n%%EndComments\n0 0 moveto 10 10 lineto stroke\n"
                            "%%BeginData: 99999999 Binary Lines\n"
                            "currentfile /ASCIIHexDecode filter flushfile 00>\n"
        + QByteArray(4 << 20, '\n');
    {
        EPSTranslator eps;
        int atTheStart = 0;
        eps.setProgressCallback([&](int32_t done, int32_t) {
            if (done == 0) ++atTheStart;
            return true;
        });
        const ImportResult r = ImportWith(eps, file);
        EXPECT_TRUE(r.shape);
        EXPECT_GE(atTheStart, 8) << "asked while the lines were counted";
    }
    // The count would spend a step for every TextBytesPerStep of its 4 MB.
    ExpectAStopAtTheFirstAskEndsIt(file);
}

} // namespace
