/*
 * Binds the text dialog to a TextShape and follows an edit from the editor into the shape. A
 * change reaches the shape at once with a fast update and starts a timer, and when the timer runs
 * out one full layout follows. TextEditInProgress is a global flag that stays set while that
 * layout is pending and gets its earlier value back if the dialog goes first. The paste test uses
 * the editor control alone and goes through the application's clipboard.
 */
#include "FontTestSupport.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "core/LaserEventType.h"
#include "shapes/text/TextShape.h"
#include "ui/widgets/fonts/EditTextDialog.h"
#include "ui/widgets/fonts/FontDialogs.h"
#include "ui/widgets/fonts/KXTextEdit.h"
#include "ui/widgets/fonts/QTextOptions.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QMimeData>
#include <QTest>

#include <QTimer>
#include <memory>

namespace {

// A control of a form by its object name.
template<class T> T* child(const QObject* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
}
template<class T, class W> T* child(const std::unique_ptr<W>& parent, const char* name)
{
    return child<T>(parent.get(), name);
}

class EditText : public FontSandbox
{
protected:
    void SetUp() override
    {
        FontSandbox::SetUp();
        // Comes before the lookup below, because the shape takes its font from the registry.
        rebuild();
        shape.font = registry().systemFont(QStringLiteral("DejaVu Sans"));
        shape.Height = 10.0f;
        shape.SetText(QStringLiteral("Hello"));
        TextEditInProgress = false;
    }
    void TearDown() override
    {
        // The flag outlives a single test, and TheFlagGoesBackEvenWithTheLayoutPending finishes
        // with it set, so it is cleared here for whatever runs next.
        TextEditInProgress = false;
        FontSandbox::TearDown();
    }
    // The fast updates and the full layouts the dialog asked for so far.
    int fast() const { return window.events.count(int(LE_SELECTION_CHANGED)); }
    // Belongs to the fixture, so it outlives the dialogs that the tests create as locals and bind
    // to it.
    TextShape shape;
};

TEST_F(EditText, BindingAndTypingLayOutInFullAfterThePause)
{
    // The factory can make the text editor only after this call, which is undone at the end of the
    // test.
    RegisterFontDialogs();
    std::unique_ptr<QDialog> made
        = DialogFactory::instance().make(QLatin1String(DialogNames::TextEditor), nullptr, &shape);
    ASSERT_TRUE(made);
    auto* dialog = qobject_cast<EditTextDialog*>(made.get());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dynamic_cast<TextEditToolDialog*>(made.get()), dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit Text Shape"));
    EXPECT_EQ(child<KXTextEdit>(dialog, "textEdit")->toPlainText(), QStringLiteral("Hello"));
    EXPECT_EQ(dialog->PreviousState().Text, QStringLiteral("Hello"));
    EXPECT_EQ(child<QTextOptions>(dialog, "txtOptions")->boundShapes(), QList<TextShape*> { &shape });
    // The bound text once, fast; the full layout follows.
    EXPECT_EQ(fast(), 1);
    EXPECT_TRUE(TextEditInProgress);
    EXPECT_TRUE(dialog->renderTimer->isActive());
    EXPECT_EQ(dialog->renderTimer->interval(), EditTextDialog::RenderDelayMs);
    QTRY_VERIFY_WITH_TIMEOUT(!TextEditInProgress, 2000);
    // The full layout sends the same event as a fast update, so the count goes from 1 to 2 once
    // the flag has dropped.
    EXPECT_EQ(fast(), 2);

    dialog->show();
    // A widget reports hasFocus() only in an active window, and the Tab check below relies on
    // that.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    child<KXTextEdit>(dialog, "textEdit")->setFocus();
    child<KXTextEdit>(dialog, "textEdit")->moveCursor(QTextCursor::End);
    QTest::keyClicks(child<KXTextEdit>(dialog, "textEdit"), QStringLiteral("abc"));
    EXPECT_EQ(shape.Text, QStringLiteral("Helloabc"));
    // Three keys bring three fast updates, from 2 to 5. The full layout still waits, since typing
    // keeps the flag set.
    EXPECT_EQ(fast(), 5);
    EXPECT_TRUE(TextEditInProgress);
    QTRY_VERIFY_WITH_TIMEOUT(!TextEditInProgress, 2000);
    EXPECT_EQ(fast(), 6); // one full layout for the burst

    // Tab neither inserts nor leaves the editor.
    QTest::keyClick(child<KXTextEdit>(dialog, "textEdit"), Qt::Key_Tab);
    EXPECT_EQ(child<KXTextEdit>(dialog, "textEdit")->toPlainText(), QStringLiteral("Helloabc"));
    EXPECT_TRUE(child<KXTextEdit>(dialog, "textEdit")->hasFocus());

    // The variable-text controls belong to the toolbar's panel only.
    QTextOptions* options = child<QTextOptions>(dialog, "txtOptions");
    for (const char* name : { "cbEvalType", "sbVariableOffset", "lblVariableOffset" })
        EXPECT_FALSE(options->findChild<QWidget*>(QString::fromLatin1(name))->isVisible()) << name;
    EXPECT_TRUE(options->isEnabled());
    savePicture(dialog, "EditTextDialog.png");
    UnregisterFontDialogs();
    EXPECT_FALSE(DialogFactory::instance().has(QLatin1String(DialogNames::TextEditor)));
}

TEST_F(EditText, TheFlagGoesBackEvenWithTheLayoutPending)
{
    // Both starting values are tried, because a dialog that simply cleared the flag on its way out
    // would pass with false alone.
    for (bool before : { false, true }) {
        TextEditInProgress = before;
        auto dialog = std::make_unique<EditTextDialog>();
        dialog->setTextShape(&shape);
        ASSERT_TRUE(dialog->renderTimer->isActive());
        EXPECT_TRUE(TextEditInProgress);
        // The dialog is destroyed while its timer is still running, so the full layout never gets
        // its turn to restore the flag.
        dialog.reset();
        EXPECT_EQ(TextEditInProgress, before);
    }
}

TEST_F(EditText, PastedTextIsPlainWithTabsExpanded)
{
    const struct
    {
        const char* before;
        // A position in the whole text, not within the line. In the last case 5 is the end of the
        // second line, which is column 2 there.
        int column;
        const char* pasted;
        const char* result;
    } cases[] = {
        { "ab", 2, "\tx", "ab  x" },
        { "abcd", 4, "\tx", "abcd    x" },
        { "ab", 2, "x\n\ty", "abx\n    y" },
        { "", 0, "a\tb\t\tc", "a   b       c" },
        { "ab\ncd", 5, "\t", "ab\ncd  " },
    };
    // A tab fills up to the next multiple of four columns, counted from the start of its line.
    // After "ab" it gives two spaces, after "abcd" four. In "a\tb\t\tc" the first tab runs from
    // column 1 to 4, and the next two from 5 to 8 and from 8 to 12, which puts seven spaces after
    // the b.
    KXTextEdit edit;
    for (const auto& c : cases) {
        edit.setPlainText(QString::fromLatin1(c.before));
        QTextCursor cursor = edit.textCursor();
        // textCursor() returns a copy, so the moved cursor takes effect only when it is set back.
        cursor.setPosition(c.column);
        edit.setTextCursor(cursor);
        // The clipboard takes ownership of the data, so a new object is made for each case and
        // none is deleted here.
        auto* data = new QMimeData;
        data->setText(QString::fromLatin1(c.pasted));
        QApplication::clipboard()->setMimeData(data);
        edit.paste();
        EXPECT_EQ(edit.toPlainText(), QString::fromLatin1(c.result)) << c.pasted;
    }

    edit.setPlainText(QStringLiteral("keep"));
    auto* rich = new QMimeData;
    // The clipboard offers both forms at once, so the editor has a choice and must take the plain
    // one.
    rich->setHtml(QStringLiteral("<b>bold</b> <i>text</i>"));
    rich->setText(QStringLiteral("bold text"));
    QApplication::clipboard()->setMimeData(rich);
    edit.moveCursor(QTextCursor::End);
    edit.paste();
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("keepbold text"));
    EXPECT_FALSE(edit.toHtml().contains(QStringLiteral("font-weight:700")));

    auto* image = new QMimeData;
    // An image without any text leaves the editor's content as it was.
    image->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QApplication::clipboard()->setMimeData(image);
    edit.paste();
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("keepbold text"));
}

} // namespace
