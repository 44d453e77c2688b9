// The application-wide key filter over a plain window: the keypad jogging,
// the operations list's find keys and the edit keys of fields.

#include "mainwindow/window/KeyboardFilter.h"

#include "core/AppContext.h"
#include "machine/Core_MachineControl.h"
#include "machine/tests/MachineTestSupport.h"
#include "machine/widgets/CNCControlWidget.h"

#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The window as the filter sees it: a top-level widget with the operations
// list, and records of the searches asked for.
class FakeKeyboardHost : public KeyboardFilterHost
{
public:
    // The window whose focus allows jogging; the filter compares against it to tell it from other
    // top-level windows.
    const QWidget* JogWindow() const override { return &window; }
    bool ToolHoldsKeys() const override { return toolOpen; }
    const QObject* FindKeyList() const override { return list; }
    void FindInGCode(int which) override { searches << which; }

    QWidget window;
    // Owned by the window as its child. It is declared after the window because its initializer
    // needs the window's address.
    QListView* list = new QListView(&window);
    bool toolOpen = false;
    QList<int> searches;
};

// Puts the filter on the whole application, as the window does.
class ApplicationFilter : public QObject
{
public:
    // Installed on the application object, the filter sees an event before the widget it is meant
    // for. It keeps only a reference, so the KeyboardFilter has to outlive it.
    explicit ApplicationFilter(KeyboardFilter& filter)
        : filter(filter)
    {
        qApp->installEventFilter(this);
    }
    // A true result ends the event here; with false it goes on to the watched object.
    bool eventFilter(QObject* watched, QEvent* event) override { return filter.Filter(watched, event); }

private:
    KeyboardFilter& filter;
};

class KeyboardFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A plain widget accepts no focus by default, so without this the setFocus below would
        // have no effect.
        host.window.setFocusPolicy(Qt::StrongFocus);
        host.window.show();
        QApplication::setActiveWindow(&host.window);
        theApp.protocol = &protocol;
        TheMachineControl = &control;
        ToolSettings& tools = theApp.toolModel.settings();
        // These two values come back in the expected calls: in "JogXY 10 0 25 0 0" the 10 is the
        // distance and the 25 the speed.
        tools.setXYJogDistance(10, nullptr);
        tools.setXYJogSpeed(25, nullptr);
        tools.setContinuousJog(false, nullptr);
        // Nothing editable holds the focus.
        host.window.setFocus();
        // Lets the pending show and focus events run first, so that the records are cleared after
        // the start and each test begins with none.
        QCoreApplication::processEvents();
        protocol.calls.clear();
    }
    void TearDown() override
    {
        // The globals point at members of this fixture, so they are cleared before those members
        // are destroyed.
        TheMachineControl = nullptr;
        theApp.protocol = nullptr;
        theApp.toolModel.Reset();
    }
    // A keypad key as the toolkit delivers it to the widget with the focus.
    static void Keypad(QWidget* target, QEvent::Type type, Qt::Key key, bool autoRepeat = false)
    {
        // The digit's text is its distance from Key_0, so Key_6 gives "6". This holds only for the
        // digit keys.
        const QString text = QString::number(key - Qt::Key_0);
        QKeyEvent event(type, key, Qt::KeypadModifier, text, autoRepeat);
        QApplication::sendEvent(target, &event);
    }
    // Falls back to the window when no widget has the focus, as can happen when the platform does
    // not activate the window.
    QWidget* Focus() { return QApplication::focusWidget() ? QApplication::focusWidget() : &host.window; }
    void Click(QWidget* target, Qt::Key key)
    {
        Keypad(target, QEvent::KeyPress, key);
        Keypad(target, QEvent::KeyRelease, key);
    }

    FakeKeyboardHost host;
    RecordingProtocol protocol;
    Core_MachineControl control;
    // The order of these members counts: the filter needs the host, and the installed one needs
    // the filter. Destruction runs the other way, so the application stops filtering before the
    // filter and the window go.
    KeyboardFilter filter { host };
    ApplicationFilter installed { filter };
};

TEST_F(KeyboardFilterTest, KeypadDigitsStepTheMachineButFiveNeverJogs)
{
    // The digits stand for directions as they lie on the keypad: 6 is +x, 8 is +y, and 1 is both
    // axes negative. A null call means that no move may be recorded.
    const struct
    {
        Qt::Key key;
        const char* call;
    } rows[] = { { Qt::Key_6, "JogXY 10 0 25 0 0" }, { Qt::Key_1, "JogXY -10 -10 25 0 0" },
        { Qt::Key_8, "JogXY 0 10 25 0 0" }, { Qt::Key_5, nullptr } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        protocol.calls.clear();
        Click(Focus(), row.key);
        if (row.call)
            EXPECT_EQ(protocol.moves(), QStringList({ row.call }));
        else
            EXPECT_TRUE(protocol.moves().isEmpty()) << protocol.calls.join(", ").toStdString();
    }
}

// Without the keypad flag a digit is a digit; an open web tool or tool
// window keeps the keypad too.
TEST_F(KeyboardFilterTest, PlainDigitsAndAnOpenToolNeverJog)
{
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_6, Qt::NoModifier, QStringLiteral("6"));
    QApplication::sendEvent(Focus(), &plain);
    EXPECT_TRUE(protocol.moves().isEmpty());
    host.toolOpen = true;
    Click(Focus(), Qt::Key_6);
    EXPECT_TRUE(protocol.moves().isEmpty());
    host.toolOpen = false;
    // The same key jogs again once the tool is closed, which shows that the flag was what held it
    // back.
    Click(Focus(), Qt::Key_6);
    EXPECT_EQ(protocol.moves().size(), 1);
}

TEST_F(KeyboardFilterTest, KeypadDigitsInANumberFieldOfADialogAreTyped)
{
    QDialog dialog(&host.window);
    auto* field = new QDoubleSpinBox(&dialog);
    field->setRange(0, 100);
    field->setValue(0);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(field);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    field->setFocus();
    QCoreApplication::processEvents();
    // Asserted because the test would say nothing about typing if the field did not have the
    // focus.
    ASSERT_EQ(QApplication::focusWidget(), field);
    Keypad(field, QEvent::KeyPress, Qt::Key_6);
    // Only the digit is looked for, since the rest of the text depends on the decimals and on
    // where the cursor stood.
    EXPECT_TRUE(field->text().contains('6')) << field->text().toStdString();
    EXPECT_TRUE(protocol.moves().isEmpty());
}

// Another top-level window jogs only while it shows a control panel.
TEST_F(KeyboardFilterTest, AnotherWindowJogsOnlyWithAVisibleControlPanel)
{
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    QApplication::setActiveWindow(&other);
    other.setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), &other);
    Keypad(&other, QEvent::KeyPress, Qt::Key_6);
    EXPECT_TRUE(protocol.moves().isEmpty());

    // The window, the focus and the key are the same as before; the visible panel is the only
    // difference, so it must be what allows the jog.
    auto* panel = new CNCControlWidget(&other);
    panel->show();
    other.setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), &other);
    Keypad(&other, QEvent::KeyPress, Qt::Key_6);
    EXPECT_EQ(protocol.moves(), QStringList({ "JogXY 10 0 25 0 0" }));
}

TEST_F(KeyboardFilterTest, HeldKeypadEightRunsOneContinuousJogUntilReleased)
{
    // The protocol has to support a continuous jog and the tool setting has to ask for it; this
    // test turns on both.
    protocol.continuousXY = true;
    theApp.toolModel.settings().setContinuousJog(true, nullptr);
    Keypad(Focus(), QEvent::KeyPress, Qt::Key_8);
    // A held key arrives as further presses marked as auto-repeat. They must not start the jog
    // again, so one start is recorded for three presses.
    Keypad(Focus(), QEvent::KeyPress, Qt::Key_8, true);
    Keypad(Focus(), QEvent::KeyPress, Qt::Key_8, true);
    EXPECT_EQ(protocol.moves(), QStringList({ "ContinuousJogStart Y 1 25" }));
    // Some platforms also send releases while a key is held. One marked as auto-repeat adds no
    // move; the real release below is the one that must stop the machine.
    Keypad(Focus(), QEvent::KeyRelease, Qt::Key_8, true);
    EXPECT_EQ(protocol.moves().size(), 1);
    Keypad(Focus(), QEvent::KeyRelease, Qt::Key_8);
    EXPECT_TRUE(protocol.calls.contains("ContinuousJogStop")) << protocol.calls.join(", ").toStdString();
    // Diagonals do not hold.
    protocol.calls.clear();
    // With continuous jog on, a diagonal key does not fall back to a single step either: it moves
    // nothing.
    Keypad(Focus(), QEvent::KeyPress, Qt::Key_9);
    EXPECT_TRUE(protocol.moves().isEmpty());
}

// Without the machine-control object nothing jogs and nothing breaks.
TEST_F(KeyboardFilterTest, WithoutTheMachineControlTheKeypadGoesOn)
{
    TheMachineControl = nullptr;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_6, Qt::KeypadModifier, QStringLiteral("6"));
    // The filter is called directly to see its result: false leaves the key to the widget instead
    // of swallowing it.
    EXPECT_FALSE(filter.Filter(Focus(), &press));
    EXPECT_TRUE(protocol.calls.isEmpty());
}

TEST_F(KeyboardFilterTest, TheFindKeysOfTheOperationsListRunTheGCodeSearch)
{
    host.list->setFocus();
    QCoreApplication::processEvents();
    for (QKeySequence::StandardKey key :
        { QKeySequence::Find, QKeySequence::FindNext, QKeySequence::FindPrevious }) {
        // The key is taken from the platform's own binding, so the test does not depend on which
        // keys a system uses for searching.
        const QKeyCombination combination = QKeySequence(key)[0];
        // Qt sends this event before it looks for a shortcut. Accepting it makes the key arrive as
        // an ordinary key press, so the window's find shortcut does not take it from the list.
        QKeyEvent override(QEvent::ShortcutOverride, combination.key(), combination.keyboardModifiers());
        EXPECT_TRUE(filter.Filter(host.list, &override));
        EXPECT_TRUE(override.isAccepted());
        QKeyEvent event(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
        QApplication::sendEvent(host.list, &event);
    }
    // Six events give three searches: the override only claims the key, and the press after it
    // runs the search. The numbers follow the loop: 0 finds, 1 goes to the next and 2 to the
    // previous.
    EXPECT_EQ(host.searches, QList<int>({ 0, 1, 2 }));
    // Elsewhere the find keys stay the window's shortcuts.
    const QKeyCombination find = QKeySequence(QKeySequence::Find)[0];
    QKeyEvent override(QEvent::ShortcutOverride, find.key(), find.keyboardModifiers());
    EXPECT_FALSE(filter.Filter(&host.window, &override));
}

// A focused field keeps its edit keys from the window's shortcuts; a
// read-only field does not.
TEST_F(KeyboardFilterTest, AFocusedFieldKeepsItsEditKeys)
{
    auto* field = new QLineEdit(&host.window);
    field->show();
    field->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), field);
    const QKeyCombination selectAll = QKeySequence(QKeySequence::SelectAll)[0];
    QKeyEvent override(QEvent::ShortcutOverride, selectAll.key(), selectAll.keyboardModifiers());
    EXPECT_TRUE(filter.Filter(field, &override));
    EXPECT_TRUE(override.isAccepted());
    // Ctrl+R is no edit key, so the filter does not claim it even though the field has the focus.
    QKeyEvent other(QEvent::ShortcutOverride, Qt::Key_R, Qt::ControlModifier);
    other.ignore();
    EXPECT_FALSE(filter.Filter(field, &other));
    // The same key on the same field as above now gets the opposite answer, so the read-only state
    // alone decides.
    field->setReadOnly(true);
    QKeyEvent readOnly(QEvent::ShortcutOverride, selectAll.key(), selectAll.keyboardModifiers());
    EXPECT_FALSE(filter.Filter(field, &readOnly));
}

} // namespace
