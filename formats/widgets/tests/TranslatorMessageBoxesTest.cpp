#include "formats/widgets/TranslatorMessageBoxes.h"

#include "app/widgets/MessageBoxes.h"
#include "formats/svg/SVGTranslator.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QByteArray>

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

} // namespace
