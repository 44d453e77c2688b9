/*
 * Runs the text options panel against real text shapes in three states: bound with undo steps,
 * bound without them, and bound to nothing. Binding loads values into the controls, and a changed
 * control writes to the bound texts; with nothing bound it only shapes the next text the panel
 * creates. The second argument of setTextShape decides whether edits become undo steps, which the
 * tests count in the fixture's own history. Highlighting a font while the list is open changes the
 * texts for the moment, and closing the list puts their own fonts back.
 */
#include "FontTestSupport.h"

#include "controls/QNumEntry.h"

#include "core/LaserEventType.h"
#include "shapes/PathShape.h"
#include "shapes/text/TextShape.h"
#include "ui/widgets/fonts/QKXFontComboBox.h"
#include "ui/widgets/fonts/QTextOptions.h"
#include "undo/UndoManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

// A control of a form by its object name.
template<class T> T* child(const QObject* parent, const char* name)
{
    // A wrong name or type records a failure but still returns null to the caller.
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
}
// Lets tests pass the owning pointer directly. T is named at the call and W is deduced.
template<class T, class W> T* child(const std::unique_ptr<W>& parent, const char* name)
{
    return child<T>(parent.get(), name);
}

class TextOptions : public FontSandbox
{
protected:
    // The panel is created last, once the test history is installed and rebuild() has run.
    void SetUp() override
    {
        FontSandbox::SetUp();
        savedHistory = theApp.undoManager;
        theApp.undoManager = &history;
        rebuild();
        panel = std::make_unique<QTextOptions>();
    }
    void TearDown() override
    {
        panel.reset();
        history.Clear();
        theApp.undoManager = savedHistory;
        // An open font list sets this global flag. Clearing it here keeps a test that stops early
        // from passing it on to the next one.
        TextEditInProgress = false;
        FontSandbox::TearDown();
    }
    std::unique_ptr<TextShape> text(float height, const QString& family = QStringLiteral("DejaVu Sans"))
    {
        auto t = std::make_unique<TextShape>();
        t->font = registry().systemFont(family);
        t->Height = height;
        t->SetText(QStringLiteral("Ab"));
        return t;
    }
    // Keyboard focus moves between controls only in an active window, so tests that rely on
    // gaining or leaving focus must call this first.
    void showActive()
    {
        panel->show();
        QApplication::setActiveWindow(panel.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    }
    // The controls whose enabled state follows the bound text, fetched as plain widgets because
    // their types differ.
    QList<QWidget*> controls() const
    {
        QList<QWidget*> out;
        for (const char* name : { "fcFont", "sbHeight", "sbLetterSpacing", "sbLineSpacing", "cbHAlign",
                 "cbVAlign", "cbEvalType", "cbBold", "cbItalic", "cbWeld", "cbDistort", "cbRTL",
                 "cbForceUpperCase", "sbVariableOffset" })
            out << child<QWidget>(panel.get(), name);
        return out;
    }
    int steps() const { return history.undoList.count; }

    UndoManager history;
    UndoManager* savedHistory = nullptr;
    std::unique_ptr<QTextOptions> panel;
};

TEST_F(TextOptions, AnUntouchedHeightChangesNothingAndReturnAppliesItToAll)
{
    auto a = text(10);
    auto b = text(20);
    auto box = std::make_unique<PathShape>();
    // The path shape is no text and must be dropped from the binding. The field shows the first
    // text's height, 10, although the second has 20.
    panel->setTextShapes({ box.get(), a.get(), b.get() });
    EXPECT_EQ(panel->boundShapes(), (QList<TextShape*> { a.get(), b.get() }));
    EXPECT_FLOAT_EQ(child<QNumEntry>(panel, "sbHeight")->value(UnitMillimetres, false), 10.0f);
    showActive();

    child<QNumEntry>(panel, "sbHeight")->setFocus();
    child<QComboBox>(panel, "cbHAlign")->setFocus(); // left without editing
    EXPECT_EQ(steps(), 0);
    EXPECT_FLOAT_EQ(b->Height, 20.0f);

    child<QNumEntry>(panel, "sbHeight")->setFocus();
    // Return applies the shown 10 even though nothing was typed: the second text goes from 20 to
    // 10, in one step for both.
    QTest::keyClick(child<QNumEntry>(panel, "sbHeight"), Qt::Key_Return);
    EXPECT_FLOAT_EQ(a->Height, 10.0f);
    EXPECT_FLOAT_EQ(b->Height, 10.0f);
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(history.UndoText(), QStringLiteral("Set text height"));
    // Leaving the field after Return must not apply the same height a second time.
    child<QComboBox>(panel, "cbHAlign")->setFocus();
    EXPECT_EQ(steps(), 1);
    history.Undo();
    EXPECT_FLOAT_EQ(b->Height, 20.0f);
    savePicture(panel.get(), "QTextOptions.png");
}

TEST_F(TextOptions, WithNothingBoundEditsSeedOnlyTheNextText)
{
    auto other = text(10);
    panel->setTextShape(nullptr, false);
    EXPECT_FALSE(panel->isEnabled());
    panel->setEnabled(true); // the text tool is current
    child<QCheckBox>(panel, "cbBold")->click();
    child<QComboBox>(panel, "cbEvalType")->setCurrentIndex(3);
    child<QSpinBox>(panel, "sbVariableOffset")->setValue(7);
    child<QComboBox>(panel, "cbHAlign")->setCurrentIndex(2);
    EXPECT_EQ(steps(), 0);
    // This text was never bound, so the edits must not reach it.
    EXPECT_FALSE(other->Bold);

    const std::unique_ptr<TextShape> made(panel->createTextShape());
    EXPECT_TRUE(made->Bold);
    EXPECT_EQ(made->AlignH, 2);
    EXPECT_EQ(made->VariableOffset, 7);
    EXPECT_EQ(made->VariableType, 0); // never inherited
    EXPECT_EQ(made->font, child<QKXFontComboBox>(panel, "fcFont")->currentFont());
    EXPECT_FLOAT_EQ(made->Height, prefs.DefaultFontHeight);
}

TEST_F(TextOptions, LockedAndAttachedTextsDisableTheirControls)
{
    auto t = text(10);
    auto path = text(5);
    // A locked text disables all controls, a text on a path only the line spacing, and an SHX font
    // only the bold box.
    const struct
    {
        bool locked;
        bool onPath;
        bool shx;
    } cases[]
        = { { false, false, false }, { true, false, false }, { false, true, false }, { false, false, true } };
    // The font is added before rebuild() so that the registry can supply it in the last case.
    addShx(QStringLiteral("romans"));
    rebuild();
    for (const auto& c : cases) {
        t->SetFlag(Shape::Locked, c.locked);
        t->PathLink = c.onPath ? path.get() : nullptr;
        t->font = c.shx ? registry().shxFont(QStringLiteral("romans"))
                        : registry().systemFont(QStringLiteral("DejaVu Sans"));
        panel->setTextShape(t.get(), true);
        for (QWidget* w : controls()) {
            bool enabled = !c.locked;
            if (w == child<QNumEntry>(panel, "sbLineSpacing")) enabled = !c.locked && !c.onPath;
            if (w == child<QCheckBox>(panel, "cbBold")) enabled = !c.locked && !c.shx;
            EXPECT_EQ(w->isEnabled(), enabled)
                << w->objectName().toStdString() << " " << c.locked << c.onPath << c.shx;
        }
    }
    // Clears the link and the lock, so the missing font is the one reason left for refusing the
    // text.
    t->PathLink = nullptr;
    t->SetFlag(Shape::Locked, false);
    t->FontMissing = true; // drawn from its stored outline: not bound on its own
    panel->setTextShape(t.get(), true);
    EXPECT_TRUE(panel->boundShapes().isEmpty());
    EXPECT_FALSE(panel->isEnabled());
}

TEST_F(TextOptions, RightToLeftShowsOnlyWhenEnabled)
{
    auto t = text(10);
    // The setting is read again at each binding, so the box must appear and also go away.
    // isVisibleTo gives the answer without the panel being shown.
    for (bool on : { false, true, false }) {
        prefs.EnableRTL = on;
        panel->setTextShape(t.get(), true);
        EXPECT_EQ(child<QCheckBox>(panel, "cbRTL")->isVisibleTo(panel.get()), on);
    }
}

TEST_F(TextOptions, PreviewingFontsLeavesNoStepsAndClosingRestores)
{
    auto a = text(10, QStringLiteral("DejaVu Sans"));
    auto b = text(12, QStringLiteral("DejaVu Serif"));
    panel->setTextShapes({ a.get(), b.get() });
    QKXFontComboBox* box = child<QKXFontComboBox>(panel, "fcFont");
    const int mono = box->findText(QStringLiteral("Liberation Mono"));
    const int serif = box->findText(QStringLiteral("Liberation Serif"));
    // findText gives -1 for a font that is not listed, which would make the highlight calls below
    // meaningless.
    ASSERT_GT(mono, 0);
    window.events.clear();

    box->showPopup();
    EXPECT_TRUE(TextEditInProgress);
    // Called directly in place of moving over the row in the open list.
    box->onHighlighted(mono);
    EXPECT_EQ(a->font.name, QStringLiteral("Liberation Mono"));
    EXPECT_EQ(b->font.name, QStringLiteral("Liberation Mono"));
    box->onHighlighted(serif);
    EXPECT_EQ(b->font.name, QStringLiteral("Liberation Serif"));
    EXPECT_EQ(steps(), 0);
    // Closing without a choice gives each text its own font back, not one common font, and sends
    // the focus back to the view.
    box->hidePopup();
    EXPECT_FALSE(TextEditInProgress);
    EXPECT_EQ(a->font.name, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(b->font.name, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(steps(), 0);
    EXPECT_TRUE(window.events.contains(int(LE_FOCUS_VIEW)));

    // Choosing a row is one step; choosing the font both have again is none.
    box->setCurrentIndex(mono);
    EXPECT_EQ(a->font.name, QStringLiteral("Liberation Mono"));
    EXPECT_EQ(b->font.name, QStringLiteral("Liberation Mono"));
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(history.UndoText(), QStringLiteral("Set text font"));
    // Setting the same index again would emit no signal, so the handler is called directly to
    // reach its check for an unchanged font.
    box->onCurrentIndexChanged(mono);
    EXPECT_EQ(steps(), 1);
}

TEST_F(TextOptions, ClosingTheListWithNothingBoundKeepsTheFontShown)
{
    panel->setEnabled(true);
    QKXFontComboBox* box = child<QKXFontComboBox>(panel, "fcFont");
    box->setCurrentFont(QStringLiteral("Liberation Serif"));
    box->showPopup();
    // The preview has no text to act on here. After closing, the next text must use Liberation
    // Serif, the font set before, and not the highlighted one.
    box->onHighlighted(box->findText(QStringLiteral("Liberation Mono")));
    box->hidePopup();
    const std::unique_ptr<TextShape> made(panel->createTextShape());
    EXPECT_EQ(made->font.name, QStringLiteral("Liberation Serif"));
    EXPECT_EQ(made->font, box->currentFont());
}

TEST_F(TextOptions, WithoutUndoStepsEditsAreWrittenAndReported)
{
    auto t = text(10);
    panel->setTextShape(t.get(), false);
    window.events.clear();
    // Four edits follow, with the offset changed twice. Each must report one redraw and one edit,
    // which gives the counts of 4 below.
    child<QCheckBox>(panel, "cbItalic")->click();
    child<QComboBox>(panel, "cbVAlign")->setCurrentIndex(2);
    child<QSpinBox>(panel, "sbVariableOffset")->setValue(3);
    child<QSpinBox>(panel, "sbVariableOffset")->setValue(4);
    EXPECT_TRUE(t->Italic);
    EXPECT_EQ(t->AlignV, 2);
    EXPECT_EQ(t->VariableOffset, 4);
    EXPECT_EQ(steps(), 0);
    EXPECT_EQ(window.events.count(int(LE_REDRAW)), 4);
    EXPECT_EQ(window.events.count(int(LE_SHAPES_EDITED)), 4);

    // With undo steps the offset gives one per change.
    panel->setTextShape(t.get(), true);
    child<QSpinBox>(panel, "sbVariableOffset")->setValue(5);
    child<QSpinBox>(panel, "sbVariableOffset")->setValue(6);
    EXPECT_EQ(t->VariableOffset, 6);
    EXPECT_EQ(steps(), 2);
}

} // namespace
