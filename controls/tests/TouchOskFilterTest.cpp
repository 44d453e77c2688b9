/*
 * Drives a TouchOskFilter with synthetic input and checks when it asks for the keyboard and when
 * it selects a field's text. The fixture installs the filter on qApp, so a press or key sent to a
 * plain label passes through it first, and the focus change that follows is judged by that last
 * input. RecordingFilter answers the hardware and keyboard queries from plain fields and counts
 * the show requests. The order matters: input first, then focus, then the expectations.
 */
#include "controls/TouchOskFilter.h"

#include "controls/QNumEntry.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

namespace {

// One touch screen for the whole run, freed with the application.
QPointingDevice* touchScreen()
{
    // The lambda runs on the first call only. It needs a live qApp, which becomes the device's
    // parent and so its owner.
    static QPointingDevice* device = [] {
        QPointingDevice* d = QTest::createTouchDevice();
        d->setParent(qApp);
        return d;
    }();
    return device;
}

// Overrides the three virtual hooks, so the results depend neither on the machine's hardware nor
// on a real keyboard opening.
class RecordingFilter : public TouchOskFilter
{
public:
    bool touchScreen = true;
    bool visible = false;
    int shown = 0;

    // The qualified call bypasses the override below, so the real detection can be tested even
    // though touchScreen is a fixed answer.
    bool systemHasTouchScreen() const { return TouchOskFilter::hasTouchScreen(); }

protected:
    bool hasTouchScreen() const override { return touchScreen; }
    bool keyboardVisible() const override { return visible; }
    void showKeyboard() override { ++shown; }
};

class TouchOskFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(surface);
        layout->addWidget(entry);
        layout->addWidget(spin);
        layout->addWidget(edit);
        layout->addWidget(check);
        entry->setDisplayValue(12.5f);
        spin->setValue(3.0);
        edit->setText(QStringLiteral("Profile"));
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Focus is parked on the check box before the filter is installed, so this change is not
        // seen by it and shown starts at 0.
        check->setFocus();
        qApp->installEventFilter(&filter);
    }
    void TearDown() override { qApp->removeEventFilter(&filter); }

    // sendEvent delivers synchronously, so the filter has already noted the device when this
    // returns.
    void pressWith(const QPointingDevice* device)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), surface->mapToGlobal(QPointF(2, 2)),
            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, device);
        QCoreApplication::sendEvent(surface, &press);
    }
    void typeKey()
    {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &key);
    }
    void focus(QWidget* widget)
    {
        // Moving away first makes sure a field gains focus even if it already had it. With the
        // mouse reason a QLineEdit does not select its text by itself, as it does for Tab, so a
        // selection found later comes from the filter.
        check->setFocus(Qt::MouseFocusReason);
        widget->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }
    static bool wholeTextSelected(QLineEdit* line)
    {
        // Without the first test an empty field would pass, since its empty selection equals its
        // empty text.
        return !line->text().isEmpty() && line->selectedText() == line->text();
    }

    const QPointingDevice* touch = touchScreen();
    RecordingFilter filter;
    QWidget window;
    // The widgets are owned by window once SetUp has added them to its layout.
    QLabel* surface = new QLabel(QStringLiteral("surface"));
    QNumEntry* entry = new QNumEntry;
    QDoubleSpinBox* spin = new QDoubleSpinBox;
    QLineEdit* edit = new QLineEdit;
    QCheckBox* check = new QCheckBox(QStringLiteral("box"));
};

TEST_F(TouchOskFilterTest, TouchFocusOnANumberFieldShowsTheKeyboardAndSelects)
{
    pressWith(touch);
    EXPECT_TRUE(filter.lastInputWasTouch());
    focus(entry);
    EXPECT_EQ(filter.shown, 1);
    EXPECT_TRUE(wholeTextSelected(entry->lineEdit()));
}

TEST_F(TouchOskFilterTest, MouseOrKeyboardFocusOnlySelects)
{
    typeKey();
    EXPECT_FALSE(filter.lastInputWasTouch());
    focus(edit);
    EXPECT_EQ(filter.shown, 0);
    EXPECT_TRUE(wholeTextSelected(edit));

    pressWith(touch);
    // The mouse press has to undo the touch press just before it: only the latest input counts.
    pressWith(QPointingDevice::primaryPointingDevice());
    EXPECT_FALSE(filter.lastInputWasTouch());
    focus(spin);
    EXPECT_EQ(filter.shown, 0);
    // QDoubleSpinBox keeps lineEdit() protected, so the inner editor is found as a child.
    EXPECT_TRUE(wholeTextSelected(spin->findChild<QLineEdit*>()));
}

TEST_F(TouchOskFilterTest, KeyboardAlreadyShowingIsNotOpenedAgain)
{
    filter.visible = true;
    pressWith(touch);
    focus(spin);
    EXPECT_EQ(filter.shown, 0);
    // A visible keyboard suppresses only the show request; the text is still selected.
    EXPECT_TRUE(wholeTextSelected(spin->findChild<QLineEdit*>()));
}

TEST_F(TouchOskFilterTest, OtherWidgetsNeverTriggerAnything)
{
    pressWith(touch);
    focus(check);
    EXPECT_EQ(filter.shown, 0);
    EXPECT_EQ(TouchOskFilter::fieldFor(check), nullptr);
    EXPECT_EQ(TouchOskFilter::fieldFor(entry->lineEdit()), entry)
        << "a spin box's line edit stands for the box";
}

// Builds its own window instead of using the fixture, and takes the filter off qApp before the
// checks.
TEST(TouchOskFilterNoTouch, WithoutATouchScreenNothingHappens)
{
    RecordingFilter filter;
    filter.touchScreen = false;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QCheckBox;
    auto* edit = new QLineEdit(QStringLiteral("text"));
    layout->addWidget(other);
    layout->addWidget(edit);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    qApp->installEventFilter(&filter);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier, touchScreen());
    QCoreApplication::sendEvent(other, &press);
    other->setFocus();
    edit->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&filter);
    EXPECT_EQ(filter.shown, 0);
    EXPECT_TRUE(edit->selectedText().isEmpty()) << "not even the selection";
}

TEST(TouchOskFilterDevices, ATouchDeviceCountsAsATouchScreen)
{
    // Called for its side effect: the device must be registered before the system is asked.
    touchScreen();
    RecordingFilter filter;
    EXPECT_TRUE(filter.systemHasTouchScreen());
}

TEST(TouchOskFilterInstall, InstallingTwiceKeepsOneFilter)
{
    InstallTouchOskFilter();
    InstallTouchOskFilter();
    // An installed filter is expected as a direct child of qApp, so a second one would show up in
    // this count.
    const QList<TouchOskFilter*> filters
        = qApp->findChildren<TouchOskFilter*>(QString(), Qt::FindDirectChildrenOnly);
    EXPECT_EQ(filters.size(), 1);
    // The other tests run without it.
    qDeleteAll(filters);
}

} // namespace
