/*
 * Calls the message box functions with a recording responder in place of real windows, to check
 * the request they build and how a reply index becomes their result. The fixture puts the recorder
 * in place before each of its tests and takes it out afterwards; a test sets the reply, makes the
 * call and then reads the recorded requests. The tests outside the fixture use no responder and
 * check markup detection and the icon files in the resources.
 */
#include "app/widgets/MessageBoxes.h"

#include "testsupport/RecordingMessageBoxResponder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class MessageBoxesTest : public ::testing::Test
{
protected:
    void SetUp() override { SetMessageBoxResponder(&recorder); }
    // The responder is set by pointer and the recorder dies with the fixture, so the pointer must
    // not stay behind.
    void TearDown() override { SetMessageBoxResponder(nullptr); }
    RecordingMessageBoxResponder recorder;
};

} // namespace

TEST_F(MessageBoxesTest, YesNoDefaultsAndResults)
{
    // The reply is a button index, with -1 for Escape. Yes is button 0 and No is button 1, so
    // defaultYes false gives default index 1. With OK alone the default index is 0 and the result
    // true, whatever defaultYes and the reply say.
    const struct
    {
        bool ask;
        bool defaultYes;
        int reply;
        bool result;
        int buttons;
        int defaultIndex;
    } cases[] = {
        { true, true, 0, true, 2, 0 },
        { true, false, 0, true, 2, 1 },
        { true, false, 1, false, 2, 1 },
        { true, true, -1, false, 2, 0 },
        { false, false, 0, true, 1, 0 },
        { false, true, -1, true, 1, 0 },
    };
    for (const auto& c : cases) {
        // The recorder lives through all rows; uncleared, the second row would find two requests
        // and first() would still be that of the first row.
        recorder.requests.clear();
        recorder.reply = c.reply;
        EXPECT_EQ(ShowWarning("T", "text", c.ask, c.defaultYes), c.result);
        ASSERT_EQ(recorder.requests.size(), 1);
        const MessageRequest& r = recorder.requests.first();
        EXPECT_EQ(r.icon, AlertIcon::Warning);
        EXPECT_EQ(r.buttons.size(), c.buttons);
        EXPECT_EQ(r.defaultIndex, c.defaultIndex);
    }
}

TEST_F(MessageBoxesTest, EachWrapperCarriesItsIcon)
{
    ShowInfo("a", "b");
    ShowWarning("a", "b");
    ShowCritical("a", "b");
    ShowQuestion("a", "b", false, false);
    ShowMessage(AlertIcon::Tick, "a", "b");
    ASSERT_EQ(recorder.requests.size(), 5);
    // In the order of the calls above, as the requests are matched by position.
    const AlertIcon expected[] = { AlertIcon::Information, AlertIcon::Warning, AlertIcon::Critical,
        AlertIcon::Question, AlertIcon::Tick };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(recorder.requests.at(i).icon, expected[i]);
}

TEST_F(MessageBoxesTest, QuestionChoiceOrdersButtonsAndEscapeRejects)
{
    recorder.reply = -1; // Escape
    // The texts go in as Save, Discard, Cancel, but the buttons are Save, Cancel, Discard. Escape
    // picks Cancel at position 1, and that position is the result; ShowWarningChoice would answer
    // 2 for its third text.
    EXPECT_EQ(ShowQuestionChoice("Save?", "text", "Save", "Discard", "Cancel", 1), 1);
    const MessageRequest& r = recorder.requests.first();
    EXPECT_EQ(r.buttons, (QStringList { "Save", "Cancel", "Discard" }));
    EXPECT_EQ(r.defaultIndex, 1);
    EXPECT_EQ(r.escapeIndex, 1);
    EXPECT_EQ(r.icon, AlertIcon::Question);
    // The second call adds to the same list, which may move its entries, so r is not used from
    // here on.
    recorder.reply = 2;
    EXPECT_EQ(ShowQuestionChoice("Save?", "text", "Save", "Discard", "Cancel", 0), 2);
}

TEST_F(MessageBoxesTest, ChoiceWithAFourthButton)
{
    recorder.reply = 3;
    EXPECT_EQ(ShowChoice(AlertIcon::Warning, "t", "x", "A", "R", "D", "E", 0), 3);
    EXPECT_EQ(recorder.requests.first().buttons, (QStringList { "A", "R", "D", "E" }));
    recorder.requests.clear();
    // Empty texts add no button, leaving only accept and reject.
    ShowChoice(AlertIcon::Warning, "t", "x", "A", "R", QString(), QString(), 0);
    EXPECT_EQ(recorder.requests.first().buttons, (QStringList { "A", "R" }));
}

TEST(MessageTextTest, OnlyRichTextTagsMakeMarkup)
{
    // What counts is a known tag name, not the angle brackets: <untitled> and <drafts> are plain
    // text. Upper case, attributes, a space before the slash and a missing end tag all still count
    // as markup.
    const struct
    {
        const char* text;
        bool markup;
    } cases[] = {
        { "Would you like to load it?\nProject: <untitled>", false },
        { "Could not open /home/me/<drafts>/sign.qn", false },
        { "a < b and c > d", false },
        { "<b>Bold</b> words", true },
        { "One<br>two", true },
        { "One<BR />two", true },
        { "See <a href=\"https://example.org\">the page</a>", true },
        { "<p>A paragraph", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageTextIsMarkup(QString::fromUtf8(c.text)), c.markup) << c.text;
}

TEST(AlertIconsTest, IconsAreInTheResources)
{
    // Registered here so that this test does not depend on an earlier one having done it.
    InitAppWidgetResources();
    for (AlertIcon icon : { AlertIcon::Information, AlertIcon::Question, AlertIcon::Warning,
             AlertIcon::Critical, AlertIcon::Tick })
        EXPECT_TRUE(QFile::exists(AlertIconPath(icon))) << AlertIconPath(icon).toStdString();
    EXPECT_TRUE(AlertIconPath(AlertIcon::None).isEmpty());
}
