// Text settings, strings, bends, path links and baking: merges of one drag,
// and undo giving every text its own former value.
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/LaserEventType.h"
#include "shapes/PathShape.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoManager.h"
#include "undo/tests/UndoTestSupport.h"
#include "undo/text/UndoApplyPathToText.h"
#include "undo/text/UndoBakeVariableText.h"
#include "undo/text/UndoChangeTextBend.h"
#include "undo/text/UndoChangeTextProperty.h"
#include "undo/text/UndoChangeTextString.h"
#include "undo/text/UndoEditTextShape.h"
#include "undo/text/UndoRemoveBackupPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

std::unique_ptr<TextShape> text(const QString& s, float height)
{
    auto t = std::make_unique<TextShape>();
    t->font.name = TestSansFamily();
    t->font.font = QFont(TestSansFamily());
    t->Height = height;
    t->SetText(s);
    return t;
}

class TextStepsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(TestSansFamily().isEmpty());
        theApp.preferences = &prefs;
    }
    void TearDown() override
    {
        history.Clear();
        theApp.preferences = nullptr;
    }
    Preferences prefs;
    EventRecorder events;
    UndoManager history;
    std::unique_ptr<TextShape> a = text(QStringLiteral("Ab"), 10);
    std::unique_ptr<TextShape> b = text(QStringLiteral("Cd"), 20);
    std::unique_ptr<TextShape> c = text(QStringLiteral("Ef"), 30);
};

} // namespace

TEST_F(TextStepsTest, DraggingAHeightFieldIsOneEntryThatRestoresEachHeight)
{
    const QList<TextShape*> all { a.get(), b.get(), c.get() };
    for (float h : { 11.0f, 12.0f, 13.0f })
        history.Push(new UndoChangeTextProperty(all, h, UndoChangeTextProperty::Height));
    EXPECT_EQ(history.undoList.count, 1);
    EXPECT_EQ(history.UndoText(), QStringLiteral("Set text height"));
    for (TextShape* t : all)
        EXPECT_FLOAT_EQ(t->Height, 13.0f);
    history.Undo();
    EXPECT_FLOAT_EQ(a->Height, 10.0f);
    EXPECT_FLOAT_EQ(b->Height, 20.0f);
    EXPECT_FLOAT_EQ(c->Height, 30.0f);
    history.Redo();
    EXPECT_FLOAT_EQ(b->Height, 13.0f);
}

TEST_F(TextStepsTest, AHeightBeyondAWorkAreaIsBroughtWithinIt)
{
    const QList<TextShape*> all { a.get(), b.get() };
    struct Case
    {
        float entered;
        float height;
    };
    const Case cases[] = {
        { 1e8f, TextShape::MaxHeight },
        { -1e8f, -TextShape::MaxHeight },
        { TextShape::MaxHeight, TextShape::MaxHeight },
        { 40.0f, 40.0f },
    };
    for (const Case& c : cases) {
        history.Push(new UndoChangeTextProperty(all, c.entered, UndoChangeTextProperty::Height));
        for (TextShape* t : all)
            EXPECT_FLOAT_EQ(t->Height, c.height) << c.entered;
        history.Undo();
        EXPECT_FLOAT_EQ(a->Height, 10.0f);
        EXPECT_FLOAT_EQ(b->Height, 20.0f);
    }
}

TEST_F(TextStepsTest, OnlyTheSameSettingOfTheSameTextsMerges)
{
    struct Case
    {
        const char* label;
        std::function<UndoNode*()> first;
        std::function<UndoNode*()> second;
        int entries;
    };
    const QList<TextShape*> ab { a.get(), b.get() };
    const QList<TextShape*> ba { b.get(), a.get() };
    const QList<TextShape*> justA { a.get() };
    const Case cases[] = {
        { "height then spacing",
            [&] { return new UndoChangeTextProperty(ab, 5.0f, UndoChangeTextProperty::Height); },
            [&] { return new UndoChangeTextProperty(ab, 5.0f, UndoChangeTextProperty::LetterSpacing); }, 2 },
        { "texts A and B, then A alone",
            [&] { return new UndoChangeTextProperty(ab, 5.0f, UndoChangeTextProperty::Height); },
            [&] { return new UndoChangeTextProperty(justA, 6.0f, UndoChangeTextProperty::Height); }, 2 },
        { "same texts in another order",
            [&] { return new UndoChangeTextProperty(ab, 5.0f, UndoChangeTextProperty::Height); },
            [&] { return new UndoChangeTextProperty(ba, 6.0f, UndoChangeTextProperty::Height); }, 2 },
        { "two bold switches",
            [&] { return new UndoChangeTextProperty(ab, true, UndoChangeTextProperty::Bold); },
            [&] { return new UndoChangeTextProperty(ab, false, UndoChangeTextProperty::Bold); }, 2 },
        { "two alignments", [&] { return new UndoChangeTextProperty(ab, 1, UndoChangeTextProperty::AlignH); },
            [&] { return new UndoChangeTextProperty(ab, 2, UndoChangeTextProperty::AlignH); }, 2 },
        { "two fonts", [&] { return new UndoChangeTextProperty(ab, a->font); },
            [&] { return new UndoChangeTextProperty(ab, b->font); }, 1 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        history.Clear();
        history.Push(k.first());
        history.Push(k.second());
        EXPECT_EQ(history.undoList.count, k.entries);
        while (history.CanUndo())
            history.Undo();
        EXPECT_FLOAT_EQ(a->Height, 10.0f);
        EXPECT_FALSE(a->Bold);
        EXPECT_EQ(a->AlignH, 0);
    }
}

TEST_F(TextStepsTest, EverySettingKindWritesItsFieldAndUndoesIt)
{
    struct Case
    {
        int kind;
        std::function<UndoNode*(const QList<TextShape*>&)> make;
        std::function<double(const TextShape&)> read;
        double value;
        const char* name;
    };
    const Case cases[] = {
        { 2, [](auto& l) { return new UndoChangeTextProperty(l, 7.0f, 2); },
            [](auto& t) { return t.LetterSpacing; }, 7, "Set text spacing" },
        { 3, [](auto& l) { return new UndoChangeTextProperty(l, 8.0f, 3); },
            [](auto& t) { return t.LineSpacing; }, 8, "Set line spacing" },
        { 5, [](auto& l) { return new UndoChangeTextProperty(l, 2, 5); }, [](auto& t) { return t.AlignV; }, 2,
            "Set text V-align" },
        { 7, [](auto& l) { return new UndoChangeTextProperty(l, true, 7); }, [](auto& t) { return t.Italic; },
            1, "Set text italic" },
        { 8, [](auto& l) { return new UndoChangeTextProperty(l, false, 8); }, [](auto& t) { return t.Weld; },
            0, "Set text auto-weld" },
        { 9, [](auto& l) { return new UndoChangeTextProperty(l, true, 9); },
            [](auto& t) { return t.BendDistort; }, 1, "Set text bend distort" },
        { 10, [](auto& l) { return new UndoChangeTextProperty(l, true, 10); },
            [](auto& t) { return t.ForceCase; }, 1, "Set text force upper case" },
        { 11, [](auto& l) { return new UndoChangeTextProperty(l, 2, 11); },
            [](auto& t) { return t.VariableType; }, 2, "Set text evaluation type" },
        { 12, [](auto& l) { return new UndoChangeTextProperty(l, 5, 12); },
            [](auto& t) { return t.VariableOffset; }, 5, "Set text variable offset" },
        { 13, [](auto& l) { return new UndoChangeTextProperty(l, true, 13); },
            [](auto& t) { return t.RightToLeft; }, 1, "Set text Right-to-Left" },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const double before = k.read(*a);
        std::unique_ptr<UndoNode> step(k.make({ a.get() }));
        EXPECT_EQ(step->DisplayName(), QString::fromLatin1(k.name));
        EXPECT_EQ(k.read(*a), k.value);
        step->Undo();
        EXPECT_EQ(k.read(*a), before);
    }
}

TEST_F(TextStepsTest, AKindOfTheWrongValueTypeChangesNothing)
{
    UndoChangeTextProperty step({ a.get() }, 3, UndoChangeTextProperty::Bold);
    EXPECT_TRUE(step.shapes.isEmpty());
    EXPECT_FALSE(a->Bold);
    UndoChangeTextProperty unknown({ a.get() }, true, 42);
    EXPECT_TRUE(unknown.DisplayName().isEmpty());
}

TEST_F(TextStepsTest, StringEditsAndBendDrags)
{
    history.Push(new UndoChangeTextString(a.get(), QStringLiteral("x\ty")));
    EXPECT_EQ(a->Text, QStringLiteral("x y"));
    for (float s : { 1.0f, 2.0f, 3.0f })
        history.Push(new UndoChangeTextBend(a.get(), true, Point2(40, s)));
    history.Push(new UndoChangeTextBend(b.get(), true, Point2(40, 9)));
    EXPECT_EQ(history.undoList.count, 3) << "one string edit, one bend drag of each text";
    EXPECT_TRUE(a->BendSet);
    EXPECT_FLOAT_EQ(a->BendSagitta, 3.0f);
    history.Undo();
    EXPECT_FALSE(b->BendSet);
    history.Undo();
    EXPECT_FALSE(a->BendSet);
    EXPECT_FLOAT_EQ(a->BendSagitta, 0.0f);
    history.Undo();
    EXPECT_EQ(a->Text, QStringLiteral("Ab"));
}

TEST_F(TextStepsTest, ApplyingAPathDropsTheRotationAndUndoGivesItBack)
{
    Matrix2 turned;
    turned.SetRotation(0.5f);
    turned.SetTranslation(Point2(3, 4));
    a->SetTransform(turned);
    PathShape path;
    path.AddVert(Vert(Point2(0, 0)));
    path.AddVert(Vert(Point2(100, 0)));
    path.AddPrim(Prim::Line, 0, 1);
    UndoApplyPathToText step(a.get(), &path);
    EXPECT_EQ(a->LinkedShape(), &path);
    EXPECT_TRUE(a->HasFlag(Shape::UsesShape));
    EXPECT_EQ(path.UsedBy, a.get());
    EXPECT_TRUE(path.HasFlag(Shape::IsUsedBy));
    EXPECT_FLOAT_EQ(a->Transform.m12, 0.0f);
    step.Undo();
    EXPECT_EQ(a->LinkedShape(), nullptr);
    EXPECT_FALSE(path.HasFlag(Shape::IsUsedBy));
    EXPECT_FLOAT_EQ(a->Transform.m11, turned.m11);
    EXPECT_FLOAT_EQ(a->Transform.m12, turned.m12);
    EXPECT_FLOAT_EQ(a->Transform.dx, 3.0f);
}

TEST_F(TextStepsTest, BakingTurnsVariableTextIntoItsExpansion)
{
    a->SetText(QStringLiteral("'SN'-0ddd"));
    a->VariableType = 3; // a serial number
    a->VariableOffset = 7;
    b->VariableType = 0;
    PathShape other;
    UndoBakeVariableText step({ a.get(), b.get(), &other });
    ASSERT_EQ(step.texts.size(), 1);
    EXPECT_EQ(a->VariableType, 0);
    EXPECT_TRUE(a->Text.startsWith(QStringLiteral("SN-0"))) << qPrintable(a->Text);
    EXPECT_FALSE(EvaluateVariableText) << "the switch is put back";
    step.Undo();
    EXPECT_EQ(a->Text, QStringLiteral("'SN'-0ddd"));
    EXPECT_EQ(a->VariableType, 3);

    events.types.clear();
    UndoBakeVariableText none({ b.get() });
    EXPECT_TRUE(none.texts.isEmpty());
    EXPECT_EQ(events.types, (std::vector<unsigned> { LE_PROJECT_MODIFIED_NOREDRAW }));
}

TEST_F(TextStepsTest, EditingAWholeTextSwapsEveryField)
{
    auto* edited = new TextShape;
    *edited = *a;
    edited->SetText(QStringLiteral("new"));
    edited->Height = 42;
    edited->Bold = true;
    {
        UndoEditTextShape step(a.get(), edited);
        EXPECT_EQ(a->Text, QStringLiteral("new"));
        EXPECT_FLOAT_EQ(a->Height, 42);
        step.Undo();
        EXPECT_EQ(a->Text, QStringLiteral("Ab"));
        EXPECT_FLOAT_EQ(a->Height, 10);
        EXPECT_FALSE(a->Bold);
        step.Redo();
        EXPECT_TRUE(a->Bold);
    }
    EXPECT_EQ(a->Text, QStringLiteral("new")) << "the step owned only its copies";
}

TEST_F(TextStepsTest, ConvertingToTextDropsTheBackupOutlineKeptByTheStep)
{
    auto* backup = new PathShape;
    a->BackupPath = backup;
    a->FontMissing = true;
    a->MissingFontName = QStringLiteral("Gone");
    a->MissingFontFlags = 7;
    history.Push(new UndoRemoveBackupPath(a.get()));
    EXPECT_FALSE(a->FontMissing);
    EXPECT_EQ(a->BackupPath, nullptr);
    EXPECT_TRUE(a->MissingFontName.isEmpty());
    history.Undo();
    EXPECT_EQ(a->BackupPath, backup);
    EXPECT_EQ(a->MissingFontFlags, 7);
    history.Redo();
    a.reset(); // the text goes first, as when a later step deletes it
    history.Clear(); // the applied step deletes the outline it holds; ASan checks both
}

namespace {

TEST_F(TextStepsTest, EveryChangeReportsTheFontOfTheChangedTexts)
{
    QStringList reported;
    UndoChangeTextProperty::recordRecentFont = [&reported](const KXFont& font) { reported << font.name; };
    KXFont chosen = a->font;
    chosen.name = QStringLiteral("Chosen");
    b->font.name = QStringLiteral("Of b");
    history.Push(new UndoChangeTextProperty({ a.get() }, chosen));
    history.Push(new UndoChangeTextProperty({ b.get(), a.get() }, 12.0f, UndoChangeTextProperty::Height));
    history.Push(new UndoChangeTextProperty({ b.get() }, true, UndoChangeTextProperty::Bold));
    UndoChangeTextProperty::recordRecentFont = nullptr;
    EXPECT_EQ(reported, (QStringList { "Chosen", "Of b", "Of b" }));
}

} // namespace
