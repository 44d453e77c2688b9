#include "formats/widgets/TranslatorMessageBoxes.h"

#include "app/widgets/MessageBoxes.h"
#include "formats/pdf/PDFTranslator.h"
#include "formats/svg/SVGTranslator.h"
#include "shapes/Shape.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QByteArray>

#include <memory>

#include <gtest/gtest.h>

namespace {

class TranslatorMessageBoxesTest : public ::testing::Test
{
protected:
    void SetUp() override { SetMessageBoxResponder(&recorder); }
    void TearDown() override
    {
        SetMessageBoxResponder(nullptr);
        SetDefaultTranslatorReporter(nullptr);
    }
    RecordingMessageBoxResponder recorder;
};

TEST_F(TranslatorMessageBoxesTest, ParseErrorShowsOneCriticalBox)
{
    TranslatorMessageBoxes boxes;
    SVGTranslator translator;
    translator.setReporter(&boxes);
    const QByteArray bad("<svg><rect></svg>");
    EXPECT_EQ(translator.Import(bad.constData(), size_t(bad.size())), nullptr);
    ASSERT_EQ(recorder.requests.size(), 1);
    EXPECT_EQ(recorder.requests[0].icon, AlertIcon::Critical);
    EXPECT_EQ(recorder.requests[0].title, QStringLiteral("Error parsing SVG"));
    EXPECT_TRUE(recorder.requests[0].text.startsWith(QStringLiteral("An error occurred while reading:\n")));
    EXPECT_EQ(recorder.requests[0].buttons.size(), 1);
}

TEST_F(TranslatorMessageBoxesTest, DefaultReporterServesTranslatorsGivenNone)
{
    TranslatorMessageBoxes boxes;
    SetDefaultTranslatorReporter(&boxes);
    SVGTranslator translator;
    const QByteArray bad("<svg");
    EXPECT_EQ(translator.Import(bad.constData(), size_t(bad.size())), nullptr);
    EXPECT_EQ(recorder.requests.size(), 1);

    // The quiet option keeps parse errors out of the user's way.
    SVGTranslator quiet;
    quiet.quiet = true;
    EXPECT_EQ(quiet.Import(bad.constData(), size_t(bad.size())), nullptr);
    EXPECT_EQ(recorder.requests.size(), 1);
}

TEST_F(TranslatorMessageBoxesTest, ContentLeftOutShowsOneWarningBox)
{
    // A page with a square and text in a font the file only names.
    const QByteArray content = "0 0 10 10 re f BT /F1 12 Tf (Hi) Tj (there) Tj ET";
    const QByteArray pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                           "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                           "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] "
                           "/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >> endobj\n"
                           "4 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
                           "5 0 obj << /Length "
        + QByteArray::number(content.size()) + " >> stream\n" + content
        + "\nendstream endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
    TranslatorMessageBoxes boxes;
    PDFTranslator translator;
    translator.setReporter(&boxes);
    std::unique_ptr<Shape> shape(translator.Import(pdf.constData(), size_t(pdf.size())));
    EXPECT_TRUE(shape) << "the square comes in";
    ASSERT_EQ(recorder.requests.size(), 1);
    EXPECT_EQ(recorder.requests[0].icon, AlertIcon::Warning);
    EXPECT_EQ(recorder.requests[0].title, QStringLiteral("PDF Import"));
    EXPECT_TRUE(recorder.requests[0].text.startsWith(QStringLiteral("2 piece(s) of text were left out")));
}

} // namespace
