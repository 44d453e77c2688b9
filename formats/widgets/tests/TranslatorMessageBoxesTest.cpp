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

TEST_F(TranslatorMessageBoxesTest, HeldMessagesWaitForTheImportToEnd)
{
    {
        TranslatorMessageBoxes boxes;
        boxes.Hold();
        boxes.ShowWarning(QStringLiteral("First"), QStringLiteral("a"));
        boxes.ShowCritical(QStringLiteral("Second"), QStringLiteral("b"));
        EXPECT_TRUE(recorder.requests.isEmpty()) << "nothing opens while the import runs";
        boxes.Release();
        ASSERT_EQ(recorder.requests.size(), 2);
        EXPECT_EQ(recorder.requests[0].title, QStringLiteral("First"));
        EXPECT_EQ(recorder.requests[0].icon, AlertIcon::Warning);
        EXPECT_EQ(recorder.requests[1].title, QStringLiteral("Second"));
        EXPECT_EQ(recorder.requests[1].icon, AlertIcon::Critical);
        boxes.ShowWarning(QStringLiteral("Third"), QStringLiteral("c"));
        EXPECT_EQ(recorder.requests.size(), 3) << "after the release messages show at once";
        boxes.Hold();
        boxes.ShowWarning(QStringLiteral("Fourth"), QStringLiteral("d"));
        EXPECT_EQ(recorder.requests.size(), 3);
    }
    // What was still held shows when the reporter goes.
    ASSERT_EQ(recorder.requests.size(), 4);
    EXPECT_EQ(recorder.requests[3].title, QStringLiteral("Fourth"));
}

} // namespace
