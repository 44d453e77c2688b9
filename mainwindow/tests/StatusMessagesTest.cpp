// The status bar's messages over a plain status bar: the tools' message and
// the indicator of the output modes.

#include "mainwindow/window/StatusMessages.h"

#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/UiStyle.h"
#include "core/AppContext.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace {

// Fixture that hands the messages object bare labels and actions, so each check reads the widgets
// directly instead of going through a main window. The protocol is the exception: it is reached
// through the global theApp, which outlives a test.
class StatusMessagesTest : public ::testing::Test
{
protected:
    // The mode test ends with this global pointing at a protocol on its own stack, so without the
    // reset a later test could read a destroyed object.
    void TearDown() override { theApp.protocol = nullptr; }

    QStatusBar bar;
    // The bar owns both labels through Qt parenting.
    QLabel* status = new QLabel(&bar);
    QLabel* modes = new QLabel(&bar);
    QAction alignScaled;
    QAction alignUnscaled;
    QAction printAndCut;
    // Declared last because it is built from references and pointers to the members above; reverse
    // destruction then removes it before them.
    StatusMessages messages { bar, *status, *modes, { &alignScaled, &alignUnscaled, &printAndCut } };
};

TEST_F(StatusMessagesTest, ToolMessagesAreClearedOnlyByTheTools)
{
    status->setText(QStringLiteral("Idle"));
    // Nothing is highlit yet, so clearing must leave the ordinary "Idle" text alone.
    messages.ClearHighlit();
    EXPECT_EQ(status->text(), "Idle");
    EXPECT_FALSE(messages.HighlitShown());

    messages.ShowHighlit(QStringLiteral("Click to place"), true);
    EXPECT_EQ(status->text(), "Click to place");
    EXPECT_EQ(status->styleSheet(), UiStyle::global().styleSheet("LabelStatusInfo"));
    EXPECT_TRUE(messages.HighlitShown());
    // Replaces the shown message with no clear between, and false switches the style from info to
    // success.
    messages.ShowHighlit(QStringLiteral("Done"), false);
    EXPECT_EQ(status->styleSheet(), UiStyle::global().styleSheet("LabelStatusSuccess"));
    messages.ClearHighlit();
    EXPECT_TRUE(status->text().isEmpty());
    EXPECT_EQ(status->styleSheet(), UiStyle::global().styleSheet("LabelStatusNormal"));
    EXPECT_FALSE(messages.HighlitShown());
}

// Either alignment to the targets is print and cut; without a protocol no
// mode is on, whatever the commands say.
TEST_F(StatusMessagesTest, TheModeIndicatorShowsPrintAndCut)
{
    // setChecked has no effect on an action that is not checkable.
    alignScaled.setCheckable(true);
    alignUnscaled.setCheckable(true);
    const QImage on = QIcon(":/res/icons/print_and_cut-on.png").pixmap(QSize(24, 24)).toImage();
    const QImage off = QIcon(":/res/icons/print_and_cut.png").pixmap(QSize(24, 24)).toImage();
    ASSERT_FALSE(on.isNull());
    // If both icons rendered alike, the image comparisons below would prove nothing.
    ASSERT_NE(on, off);
    Protocol_GCode_Custom protocol(0);
    theApp.protocol = &protocol;
    for (QAction* checked : { &alignScaled, &alignUnscaled }) {
        alignScaled.setChecked(checked == &alignScaled);
        alignUnscaled.setChecked(checked == &alignUnscaled);
        messages.UpdateModeIndicators();
        EXPECT_EQ(modes->text(), "Enabled Mode(s): Print and Cut");
        EXPECT_EQ(modes->styleSheet(), UiStyle::global().styleSheet("LabelStatusSuccess"));
        EXPECT_EQ(printAndCut.icon().pixmap(QSize(24, 24)).toImage(), on);
    }

    // alignUnscaled is still checked from the last pass, so only the null protocol can blank the
    // indicator here.
    theApp.protocol = nullptr;
    messages.UpdateModeIndicators();
    EXPECT_TRUE(modes->text().isEmpty());
    EXPECT_EQ(modes->styleSheet(), UiStyle::global().styleSheet("LabelStatusNormal"));
    EXPECT_EQ(printAndCut.icon().pixmap(QSize(24, 24)).toImage(), off);

    // With the protocol back, the unchecked actions alone must keep the text empty.
    theApp.protocol = &protocol;
    alignScaled.setChecked(false);
    alignUnscaled.setChecked(false);
    messages.UpdateModeIndicators();
    EXPECT_TRUE(modes->text().isEmpty());
}

} // namespace
