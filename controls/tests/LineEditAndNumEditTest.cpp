/*
 * Covers two editing widgets that report in different ways. KXLineEdit emits a verdict together
 * with its cause, which the tests collect with a signal spy and compare as one ordered list.
 * QNumEdit calls a listener, here a strict mock, so a notification without a matching expectation
 * fails the test and silence needs no explicit check.
 */
#include "controls/KXLineEdit.h"
#include "controls/KXSpinBox.h"
#include "controls/QNumEdit.h"
#include "controls/QNumEditChange.h"

#include "LocaleGuard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

using Verdicts = QList<QPair<bool, KXLineEdit::Event>>;

Verdicts verdicts(const QSignalSpy& spy)
{
    Verdicts out;
    for (const QList<QVariant>& args : spy)
        out.append({ args.at(0).toBool(), args.at(1).value<KXLineEdit::Event>() });
    return out;
}

TEST(KXLineEdit, WithoutCallbackNeverEmits)
{
    KXLineEdit edit;
    QSignalSpy spy(&edit, &KXLineEdit::lineEditChanged);
    QTest::keyClicks(&edit, QStringLiteral("abc"));
    edit.setTextChecked(QStringLiteral("new"));
    // Emitting the signal directly stands in for the end of editing, with no need for focus or a
    // shown window.
    emit edit.editingFinished();
    EXPECT_EQ(spy.count(), 0);
}

TEST(KXLineEdit, ReportsVerdictWithItsCause)
{
    KXLineEdit edit;
    // Text shorter than two characters is rejected, so typing "ab" gives false after "a" and true
    // after "b".
    edit.setValidationCallback([](const QString& text) { return text.size() >= 2; });
    QSignalSpy spy(&edit, &KXLineEdit::lineEditChanged);
    QTest::keyClicks(&edit, QStringLiteral("ab"));
    emit edit.editingFinished();
    edit.setTextChecked(QStringLiteral("x"));
    edit.setTextChecked(QStringLiteral("x"));
    const Verdicts expected { { false, KXLineEdit::TextEdited }, { true, KXLineEdit::TextEdited },
        { true, KXLineEdit::EditingDone }, { false, KXLineEdit::TextSet } };
    EXPECT_EQ(verdicts(spy), expected) << "the same text set twice is checked once";
    // An empty callback switches checking off again, and the count stays at the four verdicts
    // above.
    edit.setValidationCallback({});
    QTest::keyClicks(&edit, QStringLiteral("y"));
    EXPECT_EQ(spy.count(), 4);
}

TEST(KXLineEdit, ParentTakesStrongFocus)
{
    QLabel parent;
    // Starts from no focus, so the policy read below can only come from the KXLineEdit
    // constructor.
    parent.setFocusPolicy(Qt::NoFocus);
    KXLineEdit edit(&parent);
    EXPECT_EQ(parent.focusPolicy(), Qt::StrongFocus);
}

class MockNumListener : public QNumEditChange
{
public:
    MOCK_METHOD(void, valueChanged, (QNumEdit*, float), (override));
};

class QNumEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        layout->addWidget(edit);
        layout->addWidget(other);
        edit->setLabel(QStringLiteral("Rotate"));
        edit->setDecimals(2);
        edit->setRange(-360, 360);
        edit->setValue(45.0f);
        window.show();
        window.activateWindow();
        // Focus changes and key handling depend on the window being active, so the tests must not
        // start earlier.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->spinBox()->setFocus();
    }

    // Comes first so that the widgets are created under a locale with a decimal point; the typed
    // "12.5" relies on it.
    LocaleGuard locale;
    ::testing::StrictMock<MockNumListener> listener;
    QWidget window;
    QHBoxLayout* layout = new QHBoxLayout(&window);
    // Created without a parent; adding it to the layout hands it to the window. The listener is
    // declared before the window and so outlives the editor that points to it.
    QNumEdit* edit = new QNumEdit(nullptr, &listener);
    QLineEdit* other = new QLineEdit;
};

TEST_F(QNumEditTest, FormFromDesigner)
{
    EXPECT_EQ(edit->objectName(), QStringLiteral("QNumEdit"));
    EXPECT_EQ(edit->findChild<QLabel*>(QStringLiteral("lblName"))->text(), QStringLiteral("Rotate"));
    EXPECT_EQ(edit->findChild<KXSpinBox*>(QStringLiteral("sbValue")), edit->spinBox());
    EXPECT_EQ(edit->spinBox()->decimals(), 2);
    EXPECT_DOUBLE_EQ(edit->spinBox()->minimum(), -360.0);
}

TEST_F(QNumEditTest, EnterWithoutChangeIsSilent)
{
    // The value is still 45, so Return has nothing to report. Setting 90 from code must be silent
    // too.
    QTest::keyClick(edit->spinBox(), Qt::Key_Return);
    edit->setValue(90.0f);
}

TEST_F(QNumEditTest, ChangedValueReachesTheListenerWhenEditingEnds)
{
    EXPECT_CALL(listener, valueChanged(edit, 12.5f)).Times(1);
    // Selecting everything makes the typed text replace "45.00" instead of being inserted into it.
    edit->spinBox()->selectAll();
    QTest::keyClicks(edit->spinBox(), QStringLiteral("12.5"));
    // Losing focus ends the editing. The listener hears once, with 12.5, and not after each key.
    other->setFocus();
}

TEST_F(QNumEditTest, ShortcutKeyFiresWhileTheSpinBoxHasFocus)
{
    ASSERT_TRUE(edit->spinBox()->hasFocus());
    // Ctrl+A normally selects all text in a line edit, which claims the key ahead of shortcuts.
    // The action fires only if the spin box gives that claim up.
    QAction action(&window);
    // A key the line edit would otherwise take for itself.
    action.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    window.addAction(&action);
    QSignalSpy triggered(&action, &QAction::triggered);
    QTest::keyClick(edit->spinBox(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(triggered.count(), 1);
}

} // namespace
