// The window's key filter wired to the machine control and the G-code list,
// the edit keys of the tool bar's number fields, and the display state.

#include "mainwindow/MainWindow.h"

#include "controls/KXSpinBox.h"
#include "controls/QNumEdit.h"
#include "controls/QNumEntry.h"
#include "controls/QXYControl.h"
#include "core/AppContext.h"
#include "machine/tests/MachineTestSupport.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "undo/UndoManager.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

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

// The edit keys typed in a number field of the tool bar act on the field:
// Ctrl+A selects its text, Ctrl+Z takes back its typing; the window's shapes
// and history stay as they were.
TEST_F(MainWindowKeyboardTest, EditKeysInTheToolBarsNumberFieldsActOnTheField)
{
    Project* project = window->project();
    ASSERT_NE(project, nullptr);
    auto square = [](float x) {
        auto* p = new PathShape;
        for (const Point2& c :
            { Point2 { x, 0 }, Point2 { x + 10, 0 }, Point2 { x + 10, 10 }, Point2 { x, 10 } })
            p->AddVert(c);
        for (int i = 0; i < 4; ++i)
            p->AddPrim(Prim::Line, i, (i + 1) % 4);
        p->SetLayer(theApp.layers.value(2));
        return p;
    };
    Shape* first = square(0);
    project->AddShape(first, true);
    project->AddShape(square(20), true);
    auto selectFirst = [&] {
        window->SetSelection({ first });
        QCoreApplication::processEvents();
    };

    // Outside a field the window's Select All takes every shape.
    selectFirst();
    window->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(window->Selection().shapes.size(), 2) << "the test needs the window's shortcut to fire";

    auto* rotate = window->findChild<QNumEdit*>(QStringLiteral("rotateField"));
    auto* position = window->findChild<QXYControl*>(QStringLiteral("positionFields"));
    ASSERT_TRUE(rotate && position);
    const QList<QNumEntry*> xy = position->findChildren<QNumEntry*>();
    ASSERT_FALSE(xy.isEmpty());
    const std::pair<const char*, QWidget*> fields[] = {
        { "Rotate", rotate->spinBox() },
        { "XPos", xy.first() },
    };
    for (const auto& [name, field] : fields) {
        SCOPED_TRACE(name);
        selectFirst();
        ASSERT_TRUE(field->isEnabled());
        field->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), field);
        auto* edit = field->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        UndoManager& history = UndoManager::Instance();
        ASSERT_TRUE(history.CanUndo()) << "the window's Select All left a step to take back";
        const QString lastStep = history.UndoText();

        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->Selection().shapes, QList<Shape*> { first });
        EXPECT_EQ(edit->selectedText(), edit->text());

        QTest::keyClicks(field, QStringLiteral("1"));
        const QString typed = edit->text();
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_NE(edit->text(), typed) << "the field took back its typing";
        EXPECT_FALSE(history.CanRedo()) << "the window's history was not taken back";
        EXPECT_EQ(history.UndoText(), lastStep);
        EXPECT_EQ(window->Selection().shapes, QList<Shape*> { first });
    }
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
