// The keypad jogging, the find keys of the G-code list and the display state.

#include "mainwindow/MainWindow.h"

#include "core/AppContext.h"
#include "machine/tests/MachineTestSupport.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

class MainWindowKeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        window = std::make_unique<MainWindow>();
        window->show();
        QApplication::setActiveWindow(window.get());
        theApp.protocol = &protocol;
        ToolSettings& tools = theApp.toolModel.settings();
        tools.setXYJogDistance(10, nullptr);
        tools.setXYJogSpeed(25, nullptr);
        tools.setContinuousJog(false, nullptr);
        // Nothing editable holds the focus.
        window->setFocus();
        QCoreApplication::processEvents();
        protocol.calls.clear();
    }
    void TearDown() override
    {
        theApp.protocol = nullptr;
        theApp.toolModel.Reset();
        window.reset();
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    // A keypad key as the toolkit delivers it to the widget with the focus.
    static void Keypad(QWidget* target, QEvent::Type type, Qt::Key key, bool autoRepeat = false)
    {
        const QString text = QString::number(key - Qt::Key_0);
        QKeyEvent event(type, key, Qt::KeypadModifier, text, autoRepeat);
        QApplication::sendEvent(target, &event);
    }
    QWidget* Focus() const
    {
        return QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    RecordingProtocol protocol;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowKeyboardTest, KeypadDigitsStepTheMachineButFiveNeverJogs)
{
    const struct
    {
        Qt::Key key;
        const char* call;
    } rows[] = { { Qt::Key_6, "JogXY 10 0 25 0 0" }, { Qt::Key_1, "JogXY -10 -10 25 0 0" },
        { Qt::Key_8, "JogXY 0 10 25 0 0" }, { Qt::Key_5, nullptr } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        protocol.calls.clear();
        Keypad(Focus(), QEvent::KeyPress, row.key);
        Keypad(Focus(), QEvent::KeyRelease, row.key);
        if (row.call)
            EXPECT_EQ(protocol.moves(), QStringList({ row.call }));
        else
            EXPECT_TRUE(protocol.moves().isEmpty()) << protocol.calls.join(", ").toStdString();
    }
}

TEST_F(MainWindowKeyboardTest, KeypadDigitsInANumberFieldOfADialogAreTyped)
{
    QDialog dialog(window.get());
    auto* field = new QDoubleSpinBox(&dialog);
    field->setRange(0, 100);
    field->setValue(0);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(field);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    field->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), field);
    Keypad(field, QEvent::KeyPress, Qt::Key_6);
    EXPECT_TRUE(field->text().contains('6')) << field->text().toStdString();
    EXPECT_TRUE(protocol.moves().isEmpty());
}

TEST_F(MainWindowKeyboardTest, AnotherWindowWithoutAControlPanelGetsNoJogs)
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
}

TEST_F(MainWindowKeyboardTest, HeldKeypadEightRunsOneContinuousJogUntilReleased)
{
    protocol.continuousXY = true;
    theApp.toolModel.settings().setContinuousJog(true, nullptr);
    Keypad(Focus(), QEvent::KeyPress, Qt::Key_8);
    Keypad(Focus(), QEvent::KeyPress, Qt::Key_8, true);
    Keypad(Focus(), QEvent::KeyPress, Qt::Key_8, true);
    EXPECT_EQ(protocol.moves(), QStringList({ "ContinuousJogStart Y 1 25" }));
    Keypad(Focus(), QEvent::KeyRelease, Qt::Key_8, true);
    EXPECT_EQ(protocol.moves().size(), 1);
    Keypad(Focus(), QEvent::KeyRelease, Qt::Key_8);
    EXPECT_TRUE(protocol.calls.contains("ContinuousJogStop")) << protocol.calls.join(", ").toStdString();
    // Diagonals do not hold.
    protocol.calls.clear();
    Keypad(Focus(), QEvent::KeyPress, Qt::Key_9);
    EXPECT_TRUE(protocol.moves().isEmpty());
}

TEST_F(MainWindowKeyboardTest, TheFindKeysOfTheOperationsListRunTheGCodeSearch)
{
    QList<int> searches;
    window->findInGCode = [&searches](int which) { searches << which; };
    auto* list = window->findChild<QListView*>(QStringLiteral("listOperations"));
    ASSERT_NE(list, nullptr);
    list->setFocus();
    QCoreApplication::processEvents();
    for (QKeySequence::StandardKey key :
        { QKeySequence::Find, QKeySequence::FindNext, QKeySequence::FindPrevious }) {
        const QKeyCombination combination = QKeySequence(key)[0];
        QKeyEvent event(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
        QApplication::sendEvent(list, &event);
    }
    EXPECT_EQ(searches, QList<int>({ 0, 1, 2 }));
}

TEST_F(MainWindowKeyboardTest, TheMonitorCountsAsOffUnlessTheDisplayIsOn)
{
    const struct
    {
        int state;
        bool off;
    } rows[] = { { 0, true }, { 1, false }, { 2, true } };
    for (const auto& row : rows) {
        window->SetDisplayState(row.state);
        EXPECT_EQ(window->MonitorOff(), row.off) << row.state;
    }
}

} // namespace
