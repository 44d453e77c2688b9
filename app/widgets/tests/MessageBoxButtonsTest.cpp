// Message boxes shown for real (offscreen) and answered by pressing their
// buttons or keys from inside the box's own event loop.

#include "app/widgets/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Runs act on the next message box once it is shown.
void onNextBox(std::function<void(QMessageBox*)> act)
{
    // Showing a box blocks in the box's own event loop, so the answer has to be set up beforehand
    // and delivered by a timer running inside that loop. The timer is on the heap because it
    // outlives this function.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // No visible message box yet: leave the timer running and look again at the next tick.
        if (!box || !box->isVisible()) return;
        // Stopped before act runs, so that one box is answered once even if act handles further
        // events. deleteLater() is used because the timer is still emitting the signal that called
        // this code.
        timer->stop();
        timer->deleteLater();
        act(box);
    });
    timer->start();
}

// Compares the text exactly as it was set, mnemonic sign included, so the Yes button is found as
// "&Yes" and not as "Yes". Gives null when no button matches.
QAbstractButton* buttonWithText(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

// How the user answers: a button by its text, a key, or the window's close.
struct Answer
{
    const char* press = nullptr; // button text
    Qt::Key key = Qt::Key_unknown;

    // A button text takes precedence over a key; with neither set the window is closed.
    void operator()(QMessageBox* box) const
    {
        if (press) {
            QAbstractButton* button = buttonWithText(box, QString::fromUtf8(press));
            if (button) {
                button->click();
                return;
            }
            ADD_FAILURE() << "no button " << press;
            // The box must be closed even though the test has failed, since the call that shows it
            // would otherwise never return.
            box->close();
        } else if (key != Qt::Key_unknown) {
            QTest::keyClick(box, key);
        } else {
            box->close();
        }
    }
};

Answer press(const char* text)
{
    return Answer { text, Qt::Key_unknown };
}
Answer key(Qt::Key k)
{
    return Answer { nullptr, k };
}
// Neither text nor key is set, which the call operator takes as closing the window.
const Answer closeWindow {};

// What the shown box looked like.
struct Seen
{
    QStringList buttons;
    QString defaultButton;
    QString escapeButton;
    Qt::TextFormat format = Qt::AutoText;
    int minimumWidth = 0;
    int width = 0;
    // Stays -1 when no spacer is found, which no expected width can match by chance.
    int spacerWidth = -1; // of a spacer spanning the last row of the grid
    QPixmap picture;
};

// Copies everything into plain values while the box is still open, so the tests can compare them
// after it has gone.
Seen look(QMessageBox* box)
{
    Seen seen;
    for (QAbstractButton* b : box->buttons())
        seen.buttons << b->text();
    // A box may have no default or escape button. The text then stays empty, which the default
    // index test relies on for indexes out of range.
    if (box->defaultButton()) seen.defaultButton = box->defaultButton()->text();
    if (box->escapeButton()) seen.escapeButton = box->escapeButton()->text();
    seen.format = box->textFormat();
    seen.minimumWidth = box->minimumWidth();
    seen.width = box->width();
    seen.picture = box->iconPixmap();
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        // A spacer spanning several columns is returned for each column it covers, so finding it
        // repeatedly just stores the same width again.
        for (int column = 0; column < grid->columnCount(); ++column) {
            QLayoutItem* item = grid->itemAtPosition(grid->rowCount() - 1, column);
            if (item && item->spacerItem()) seen.spacerWidth = item->spacerItem()->sizeHint().width();
        }
    }
    return seen;
}

// Shows a box through show, answers it and returns what it showed.
template<typename Show> Seen answer(const Answer& how, Show show)
{
    Seen seen;
    // seen can be captured by reference because show() returns only after the box has been
    // answered. The box is looked at first, as how then closes it.
    onNextBox([&seen, how](QMessageBox* box) {
        seen = look(box);
        how(box);
    });
    show();
    return seen;
}

// A parent on a screen of another pixel ratio.
class ScaledParent : public QWidget
{
public:
    explicit ScaledParent(qreal ratio)
        : ratio(ratio)
    {
    }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        // The plain metric holds whole numbers only, so 1.5 is reported as 1. The scaled metric
        // carries the fraction: 1.5 times 65536 is 98304, which Qt divides back to 1.5.
        if (m == PdmDevicePixelRatio) return int(ratio);
        if (m == PdmDevicePixelRatioScaled) return int(ratio * devicePixelRatioFScale());
        return QWidget::metric(m);
    }

private:
    qreal ratio;
};

} // namespace

TEST(MessageBoxButtons, ChoiceResultsOfTheOldChoiceAndTheThreeButtonWrappers)
{
    // ShowChoice answers the button's position (accept, reject, destructive);
    // the wrappers answer in the order of their texts, the third rejecting.
    const struct
    {
        bool wrapper;
        Answer how;
        int result;
    } cases[] = {
        { false, press("Accept"), 0 },
        { false, press("Reject"), 1 },
        { false, press("Destroy"), 2 },
        { false, key(Qt::Key_Escape), 1 },
        { false, closeWindow, 1 },
        { true, press("first"), 0 },
        { true, press("second"), 1 },
        { true, press("third"), 2 },
        { true, key(Qt::Key_Escape), 2 },
        { true, closeWindow, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how.press ? c.how.press : c.how.key == Qt::Key_Escape ? "Escape" : "close");
        // Not a result any row expects, so a call that leaves it unset is noticed.
        int result = -1;
        Seen seen;
        if (c.wrapper) {
            seen = answer(
                c.how, [&] { result = ShowWarningChoice("T", "text", "first", "second", "third", 0); });
            // Escape and closing the window follow this button: result 2 for the wrapper, against
            // 1 for ShowChoice, whose escape button is the second text.
            EXPECT_EQ(seen.escapeButton, "third");
            EXPECT_EQ(seen.buttons.size(), 3);
        } else {
            seen = answer(c.how, [&] {
                result = ShowChoice(
                    AlertIcon::Warning, "T", "text", "Accept", "Reject", "Destroy", QString(), 0);
            });
            EXPECT_EQ(seen.escapeButton, "Reject");
            EXPECT_EQ(seen.buttons.size(), 3) << "an empty extra text adds no button";
        }
        EXPECT_EQ(result, c.result);
    }
    // The critical wrapper numbers its answers in the order of its texts too: the second gives 1.
    int critical = -1;
    answer(
        press("second"), [&] { critical = ShowCriticalChoice("T", "text", "first", "second", "third", 0); });
    EXPECT_EQ(critical, 1);
}

TEST(MessageBoxButtons, DefaultIndexOfTheThreeButtonWrappers)
{
    // The default index counts button positions (accept, reject, destructive), not the order of
    // the texts. The third text is the rejecting one, at position 1, and the second text is at
    // position 2, so index 1 picks "third" and index 2 picks "second". An index outside 0 to 2
    // leaves the box without a default.
    const struct
    {
        int index;
        const char* defaultButton;
    } cases[] = { { 0, "first" }, { 1, "third" }, { 2, "second" }, { 3, "" }, { -1, "" } };
    for (const auto& c : cases) {
        const Seen seen = answer(
            press("first"), [&] { ShowWarningChoice("T", "x", "first", "second", "third", c.index); });
        EXPECT_EQ(seen.defaultButton, QString::fromUtf8(c.defaultButton)) << c.index;
    }
    // ShowChoice takes its texts in button order already, so index 1 is simply the second text.
    const Seen old
        = answer(press("A"), [] { ShowChoice(AlertIcon::Warning, "T", "x", "A", "R", "D", QString(), 1); });
    EXPECT_EQ(old.defaultButton, "R");
}

TEST(MessageBoxButtons, YesNoAndOkBoxes)
{
    // With a question, Escape and closing the window count as No even where Yes is the default,
    // and the bare keys Y and N answer without Alt. A box with only OK gives true however it is
    // left, and ignores defaultYes.
    const struct
    {
        bool ask;
        bool defaultYes;
        Answer how;
        bool result;
    } cases[] = {
        { true, true, press("&Yes"), true },
        { true, true, press("&No"), false },
        { true, true, key(Qt::Key_Escape), false },
        { true, true, closeWindow, false },
        { true, false, key(Qt::Key_Y), true },
        { true, true, key(Qt::Key_N), false },
        { false, false, press("OK"), true },
        { false, false, key(Qt::Key_Escape), true },
        { false, true, closeWindow, true },
    };
    for (const auto& c : cases) {
        // Starts as the opposite of what is expected, so the comparison passes only if the call
        // really returned the right value.
        bool result = !c.result;
        const Seen seen = answer(c.how, [&] { result = ShowWarning("T", "text", c.ask, c.defaultYes); });
        EXPECT_EQ(result, c.result) << c.ask << c.defaultYes << (c.how.press ? c.how.press : "key/close");
        if (c.ask) {
            EXPECT_EQ(seen.buttons.size(), 2);
            EXPECT_EQ(seen.defaultButton, c.defaultYes ? "&Yes" : "&No");
            EXPECT_EQ(seen.escapeButton, "&No");
        } else {
            EXPECT_EQ(seen.buttons.size(), 1);
        }
    }
}

TEST(MessageBoxButtons, TwoButtonWrappers)
{
    const struct
    {
        bool warning;
        bool defaultAccept;
        Answer how;
        bool result;
    } cases[] = {
        { false, true, press("Go"), true },
        { false, true, press("Stop"), false },
        { true, false, press("Go"), true },
        { true, false, key(Qt::Key_Escape), false },
        { true, true, closeWindow, false },
    };
    for (const auto& c : cases) {
        bool result = !c.result;
        const Seen seen = answer(c.how, [&] {
            result = c.warning ? ShowWarningTwoButtons("T", "text", "Go", "Stop", c.defaultAccept)
                               : ShowInfoChoice("T", "text", "Go", "Stop", c.defaultAccept);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(seen.defaultButton, c.defaultAccept ? "Go" : "Stop");
        EXPECT_EQ(seen.escapeButton, "Stop");
        // AlertPixmap() hands out shared pictures at the ratio loaded last. The box had no parent
        // and so used the application's ratio; loading at that same ratio makes the two images
        // comparable.
        LoadAlertIcons(qApp->devicePixelRatio());
        EXPECT_EQ(seen.picture.toImage(),
            AlertPixmap(c.warning ? AlertIcon::Warning : AlertIcon::Information).toImage());
    }
}

TEST(MessageBoxButtons, MarkupMakesRichText)
{
    const struct
    {
        const char* text;
        Qt::TextFormat format;
    } cases[] = {
        { "a <b>bold</b> word", Qt::RichText },
        { "less: 3 < 4", Qt::AutoText },
        { "3 < 4 and 5 > 2", Qt::RichText }, // no markup meant, still rich text
        { "plain", Qt::AutoText },
    };
    for (const auto& c : cases) {
        const Seen seen = answer(press("OK"), [&] { ShowInfo("T", QString::fromUtf8(c.text)); });
        EXPECT_EQ(seen.format, c.format) << c.text;
    }
}

TEST(MessageBoxButtons, EveryBoxIsWideAndChoicesHaveAMinimumWidth)
{
    // The text is a single letter, so the width cannot come from the text; it comes from the
    // spacer in the layout's last row.
    const Seen message = answer(press("OK"), [] { ShowCritical("T", "x"); });
    EXPECT_EQ(message.spacerWidth, 600);
    EXPECT_GE(message.width, 600);

    const Seen two = answer(press("Go"), [] { ShowWarningTwoButtons("T", "x", "Go", "Stop", true); });
    EXPECT_EQ(two.spacerWidth, 600);
    EXPECT_GE(two.minimumWidth, 500);
    EXPECT_GE(two.width, 600);

    const Seen three = answer(press("a"), [] { ShowWarningChoice("T", "x", "a", "b", "c", 0); });
    EXPECT_EQ(three.spacerWidth, 600);
    EXPECT_GE(three.minimumWidth, 500);
}

TEST(MessageBoxButtons, PicturesTakeTheParentsRatioOrTheApplications)
{
    // Shown on screens of ratio 1 and 1.5 the picture covers the same device
    // pixels; all five shared pictures follow the last box.
    ScaledParent sharp(1.5);
    ScaledParent plain(1.0);
    // The ratio changes between the two passes, so the second box has to bring the pictures from 1
    // to 1.5.
    for (ScaledParent* parent : { &plain, &sharp }) {
        const Seen seen = answer(press("OK"), [&] { ShowWarning("T", "x", false, false, parent); });
        const qreal ratio = parent->devicePixelRatio();
        // The size is in device pixels and stays 64 at both ratios. At 1.5 the picture therefore
        // takes up about 43 logical pixels (64 / 1.5).
        EXPECT_EQ(seen.picture.size(), QSize(64, 64)) << ratio;
        EXPECT_DOUBLE_EQ(seen.picture.devicePixelRatio(), ratio);
        for (AlertIcon icon : { AlertIcon::Information, AlertIcon::Question, AlertIcon::Warning,
                 AlertIcon::Critical, AlertIcon::Tick }) {
            EXPECT_FALSE(AlertPixmap(icon).isNull());
            EXPECT_DOUBLE_EQ(AlertPixmap(icon).devicePixelRatio(), ratio);
        }
    }
    // A box without a parent goes back to the application's ratio, replacing the 1.5 left by the
    // loop.
    answer(press("OK"), [] { ShowWarning("T", "x"); });
    EXPECT_DOUBLE_EQ(AlertPixmap(AlertIcon::Tick).devicePixelRatio(), qApp->devicePixelRatio());
}

TEST(MessageBoxButtons, PicturesAreLoadedOnce)
{
    // Makes sure the pictures are in memory before the resources are taken away.
    LoadAlertIcons(1.0);
    // With the resources gone a second load would give null pictures.
    Q_CLEANUP_RESOURCE(appwidgets);
    LoadAlertIcons(2.0);
    const QPixmap warning = AlertPixmap(AlertIcon::Warning);
    // Registers the resources again before anything is checked, so that other tests find the
    // picture files whatever the outcome here.
    InitAppWidgetResources();
    EXPECT_FALSE(warning.isNull());
    EXPECT_DOUBLE_EQ(warning.devicePixelRatio(), 2.0);
    // The pictures are shared between tests, so the ratio of 2.0 is not left behind.
    LoadAlertIcons(1.0);
}

TEST(MessageBoxButtons, ThreeButtonWarningScreenshot)
{
    // Empty when the variable is not set; the box is then still shown and grabbed, but no file is
    // written.
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    QImage picture;
    onNextBox([&picture](QMessageBox* box) {
        // Grabbed before the click, because the click closes the box. Cancel is the third text,
        // hence the result 2.
        picture = box->grab().toImage();
        buttonWithText(box, "Cancel")->click();
    });
    EXPECT_EQ(ShowWarningChoice("Unsaved Changes",
                  "The project <b>Sign.qnpj</b> has unsaved changes.<br/>Save them before closing?", "Save",
                  "Discard", "Cancel", 0),
        2);
    EXPECT_FALSE(picture.isNull());
    if (!folder.isEmpty()) {
        const QString path = QDir(folder).filePath(QStringLiteral("warning-choice.png"));
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
    }
}
