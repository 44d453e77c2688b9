// The Braille editor over the real liblouis tables: live writes and
// preview, foreign and unsafe table names, the inch ranges, and what
// closing leaves in the shape.
#include "ui/assistants/BrailleDialog.h"
#include "ui/assistants/BrailleWidget.h"

#include "AssistantTestSupport.h"

#include "controls/QNumEntry.h"
#include "core/AppContext.h"
#include "shapes/text/BrailleShape.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// Opens the editor on a Braille shape and works its child widgets by object name. Edits reach the
// shape while the dialog is open, and the label texts show what the translation made of them.
class BrailleEditor : public AssistantFixture
{
protected:
    void TearDown() override
    {
        dialog.reset();
        // designUnits is global and would carry the inch setting into later tests.
        theApp.designUnits = savedUnits;
        AssistantFixture::TearDown();
    }
    BrailleShape* AddBraille(const QString& text, const QString& table = QStringLiteral("en-ueb-g2.ctb"))
    {
        auto* braille = new BrailleShape;
        braille->Text = text;
        braille->Table = table;
        // The fields are written directly, so the shape has to be told before it is added and
        // shown.
        braille->SettingsChanged();
        Add(braille);
        return braille;
    }
    void Open(BrailleShape* shape)
    {
        dialog = std::make_unique<BrailleDialog>();
        dialog->widget()->setShape(shape);
        dialog->show();
    }
    template<class T> T* Child(const char* name) const { return dialog->findChild<T*>(QLatin1String(name)); }
    QString Preview() const { return Child<QLabel>("lblPreview")->text(); }
    // Asks whether the label itself is hidden, whatever the state of the dialog's own window.
    bool ErrorShown() const { return Child<QLabel>("lblError")->isVisibleTo(dialog.get()); }
    // Accepts the Unicode Braille block U+2800 to U+28FF and line breaks. Empty text fails, so a
    // preview that shows nothing cannot pass as translated.
    static bool AllCells(const QString& text)
    {
        for (QChar c : text)
            if (c != u'\n' && (c.unicode() < 0x2800 || c.unicode() > 0x28FF)) return false;
        return !text.isEmpty();
    }

    std::unique_ptr<BrailleDialog> dialog;
    // Copied when the fixture is built, before a test body can change the units.
    UnitInfo savedUnits = theApp.designUnits;
};

} // namespace

TEST_F(BrailleEditor, TypingWritesTheShapeAndPreviewsCells)
{
    BrailleShape* braille = AddBraille(QStringLiteral("Exit"));
    Open(braille);
    EXPECT_TRUE(AllCells(Preview())) << Preview().toStdString();
    EXPECT_FALSE(ErrorShown());
    EXPECT_EQ(Child<QComboBox>("cmbTable")->currentData().toString(), QStringLiteral("en-ueb-g2.ctb"));

    auto* text = Child<QPlainTextEdit>("pteText");
    const QString before = Preview();
    text->moveCursor(QTextCursor::End);
    text->insertPlainText(QStringLiteral("s"));
    EXPECT_EQ(braille->Text, QStringLiteral("Exits"));
    EXPECT_NE(Preview(), before);
    EXPECT_TRUE(AllCells(Preview()));
    text->setPlainText(QString());
    // No text is not an error: the preview is empty and the error stays hidden, unlike an unknown
    // table, where the preview is empty and the error shows.
    EXPECT_TRUE(Preview().isEmpty());
    EXPECT_FALSE(ErrorShown());
}

TEST_F(BrailleEditor, SizeFieldsWriteWhenEditingFinishes)
{
    BrailleShape* braille = AddBraille(QStringLiteral("a"));
    Open(braille);
    auto* diameter = Child<QNumEntry>("sbDotDiameter");
    EXPECT_FLOAT_EQ(diameter->value(UnitMillimetres, false), 1.5f);
    diameter->lineEdit()->setText(QStringLiteral("2"));
    EXPECT_FLOAT_EQ(braille->DotDiameter, 1.5f);
    // Setting the text from code does not end an edit, so the signal that Enter or a loss of focus
    // would cause is sent by hand.
    emit diameter->editingFinished();
    EXPECT_FLOAT_EQ(braille->DotDiameter, 2.0f);
    EXPECT_TRUE(dialog->widget()->isModified());
}

TEST_F(BrailleEditor, TablesOutsideTheListShowTheErrorOnly)
{
    // Three of the names wrap a listed table in a path. A lookup that cut the path off would find
    // en-ueb-g2.ctb and show a preview, so names have to match whole.
    const QString names[] = { QStringLiteral("xx-unknown.ctb"), QStringLiteral("../en-ueb-g2.ctb"),
        QStringLiteral("sub/en-ueb-g2.ctb"), QStringLiteral("..\\en-ueb-g2.ctb") };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        BrailleShape* braille = AddBraille(QStringLiteral("Exit"), name);
        Open(braille);
        auto* tables = Child<QComboBox>("cmbTable");
        // A name not in the list is added as the last entry, both as text and as data, so the box
        // can show it without changing the shape.
        EXPECT_EQ(tables->findData(name), tables->count() - 1);
        EXPECT_EQ(tables->findText(name), tables->count() - 1);
        EXPECT_EQ(tables->currentData().toString(), name);
        EXPECT_TRUE(Preview().isEmpty());
        EXPECT_TRUE(ErrorShown());
        // The name stays the shape's own through an edit.
        Child<QPlainTextEdit>("pteText")->setPlainText(QStringLiteral("Exits"));
        EXPECT_EQ(braille->Table, name);
        EXPECT_TRUE(ErrorShown());
        dialog->reject();
    }
}

TEST_F(BrailleEditor, InchUnitsShowInchRangesAndReadMillimetres)
{
    // Set before the dialog is opened, so that the fields are set up in inches.
    theApp.designUnits.type = 2;
    BrailleShape* braille = AddBraille(QStringLiteral("a"));
    Open(braille);
    auto* diameter = Child<QNumEntry>("sbDotDiameter");
    EXPECT_EQ(diameter->unitMode(), int(UnitInches));
    // The limits are 0.1 mm and 20 mm: 0.1 / 25.4 = 0.0039 and 20 / 25.4 = 0.7874.
    EXPECT_NEAR(diameter->inchMin, 0.0039, 1e-4);
    EXPECT_NEAR(diameter->inchMax, 0.7874, 1e-4);
    EXPECT_EQ(diameter->inchDecimals, 4);
    EXPECT_FLOAT_EQ(diameter->inchStep, 0.005f);
    EXPECT_EQ(diameter->lineEdit()->text(), QStringLiteral("0.0591"));
    // Shown rounded, an untouched size is not changed by another edit.
    Child<QPlainTextEdit>("pteText")->setPlainText(QStringLiteral("b"));
    // 1.5 mm is 0.05906 inch and shows as 0.0591, which reads back as 1.501 mm. The stored size
    // must therefore not be read from the field unless that field was edited.
    EXPECT_FLOAT_EQ(braille->DotDiameter, 1.5f);
    EXPECT_FLOAT_EQ(dialog->Values().dotDiameter, 1.5f);
    diameter->lineEdit()->setText(QStringLiteral("0.1"));
    emit diameter->editingFinished();
    EXPECT_NEAR(braille->DotDiameter, 2.54, 1e-3);
}

TEST_F(BrailleEditor, ClosingPutsTheShapeBack)
{
    BrailleShape* braille = AddBraille(QStringLiteral("Exit"));
    const BrailleSettings before = braille->GetSettings();
    for (int result : { int(QDialog::Rejected), int(QDialog::Accepted) }) {
        SCOPED_TRACE(result);
        Open(braille);
        Child<QPlainTextEdit>("pteText")->setPlainText(QStringLiteral("Entrance"));
        Child<QComboBox>("cmbTable")->setCurrentIndex(0);
        EXPECT_EQ(braille->Text, QStringLiteral("Entrance"));
        dialog->done(result);
        // Accepting restores the shape as well and makes no undo step. The new settings live on in
        // Values(), and applying them is left to the caller.
        EXPECT_EQ(braille->GetSettings(), before);
        EXPECT_EQ(dialog->Values().text, QStringLiteral("Entrance"));
        EXPECT_FALSE(UndoManager::Instance().CanUndo());
    }
    Open(braille);
    // Filling the fields from the shape must not count as an edit.
    EXPECT_FALSE(dialog->widget()->isModified());
}
