// The bar code editor over a real zint bar code: the type list, what a type
// change resets, the GS1 and DataMatrix rules, the character limit, the
// payload tabs, and what Cancel and OK leave in the shape and preferences.
#include "ui/assistants/BarCodeWidget.h"

#include "AssistantTestSupport.h"

#include "app/Preferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>

namespace {

// Works the bar code editor through its child widgets, found by object name, and compares three
// places: the values the dialog returns, the shape, which follows the edits while the editor is
// open, and the preferences, which OK writes and Cancel leaves alone. A test makes a shape with
// AddCode, hands it to Open, then changes controls and emits by hand the signals that a setter
// does not send. Widgets of the option rows depend on the type, so they are looked up again after
// a type change.
class BarCodeEditor : public AssistantFixture
{
protected:
    void TearDown() override
    {
        // The dialog was given a shape from the fixture, so it is destroyed before the base class
        // tears down.
        dialog.reset();
        AssistantFixture::TearDown();
    }
    BarCodeShape* AddCode(int type, const QByteArray& content)
    {
        auto* code = new BarCodeShape;
        code->HalfWidth = code->HalfHeight = 10;
        code->BarCodeType = type;
        code->Content = content;
        // The fields above were written directly, so the shape has to be told that its settings
        // changed.
        code->SettingsChanged();
        Add(code);
        return code;
    }
    void Open(BarCodeShape* code)
    {
        // Opening again destroys the previous dialog, so widget pointers fetched from it dangle
        // and must be looked up anew.
        dialog = std::make_unique<BarCodeWidget>();
        dialog->setShape(code);
        dialog->show();
    }
    // Gives null when no child has that name and class. Layouts can be found this way too, since
    // they are QObjects.
    template<class T> T* Child(const char* name) const { return dialog->findChild<T*>(QLatin1String(name)); }
    QComboBox* Types() const { return Child<QComboBox>("cmbBarcodeType"); }
    // The list is sorted by name, so an entry is found by its type number and not by position. A
    // type that is not listed gives index -1, which deselects everything.
    void ChooseType(int type) { Types()->setCurrentIndex(Types()->findData(type)); }
    QSlider* Slider(int row) const
    {
        // Null means either that the row's layout is missing or that it holds no slider; the tests
        // read both as "this type offers no slider here". Spacers and nested layouts have no
        // widget and are passed over.
        QLayout* lay = Child<QLayout>(row == 1 ? "layOpt1" : row == 2 ? "layOpt2" : "layOpt3");
        for (int i = 0; lay && i < lay->count(); ++i)
            if (auto* s = qobject_cast<QSlider*>(lay->itemAt(i)->widget())) return s;
        return nullptr;
    }
    QCheckBox* OptionBox(int row) const
    {
        QLayout* lay = Child<QLayout>(row == 1 ? "layOpt1" : row == 2 ? "layOpt2" : "layOpt3");
        for (int i = 0; lay && i < lay->count(); ++i)
            if (auto* s = qobject_cast<QCheckBox*>(lay->itemAt(i)->widget())) return s;
        return nullptr;
    }
    static void Finish(QLineEdit* edit, const QString& text)
    {
        edit->setText(text);
        // setText() does not emit editingFinished, which a user's Enter or loss of focus would, so
        // it is sent here.
        emit edit->editingFinished();
    }

    std::unique_ptr<BarCodeWidget> dialog;
};

} // namespace

TEST_F(BarCodeEditor, TypeListIsSortedByNameWithTheTypeAsData)
{
    Open(AddCode(58, "x"));
    QComboBox* types = Types();
    ASSERT_GT(types->count(), 20);
    // The strict comparison also rules out two types with the same name.
    for (int i = 1; i < types->count(); ++i)
        EXPECT_LT(types->itemText(i - 1), types->itemText(i));
    EXPECT_EQ(types->currentData().toInt(), 58);
    EXPECT_EQ(types->currentText(), QStringLiteral("QR Code"));
    EXPECT_EQ(types->itemData(types->findText(QStringLiteral("EAN"))).toInt(), 13);
}

TEST_F(BarCodeEditor, QrCodeToEanResetsOptionsAndEditors)
{
    BarCodeShape* code = AddCode(58, "12345");
    // Set before Open, so the slider has to pick up the shape's own value and not a default.
    code->Option1 = 3;
    Open(code);
    auto* tabs = Child<QTabWidget>("twTabs");
    EXPECT_TRUE(tabs->isTabEnabled(1));
    EXPECT_TRUE(tabs->isTabEnabled(2));
    EXPECT_TRUE(Child<QPlainTextEdit>("teContent")->isVisible());
    ASSERT_NE(Slider(1), nullptr);
    EXPECT_EQ(Slider(1)->value(), 3);

    ChooseType(13);
    // A type change resets the options rather than carrying them over: the 3 set above becomes -1.
    const BarCodeSettings s = dialog->Values().settings;
    EXPECT_EQ(s.barCodeType, 13);
    EXPECT_EQ(s.option1, -1);
    EXPECT_EQ(s.option2, 0);
    ASSERT_NE(Slider(2), nullptr);
    // The slider rests at 7 although the stored option is 0; the number is stored only once the
    // slider is moved, as with the 9 below.
    EXPECT_EQ(Slider(2)->value(), 7);
    EXPECT_EQ(Slider(1), nullptr);
    EXPECT_FALSE(tabs->isTabEnabled(1));
    EXPECT_FALSE(tabs->isTabEnabled(2));
    EXPECT_TRUE(Child<QLineEdit>("teLine")->isVisible());
    EXPECT_FALSE(Child<QPlainTextEdit>("teContent")->isVisible());
    // Live: the shape has the new type while the editor is open.
    EXPECT_EQ(code->BarCodeType, 13);

    // Moving the slider stores its value and names it.
    Slider(2)->setValue(9);
    EXPECT_EQ(dialog->Values().settings.option2, 9);
    EXPECT_EQ(code->Option2, 9);
}

TEST_F(BarCodeEditor, DataMatrixSizeDisablesForceSquare)
{
    Open(AddCode(58, "abc"));
    // The editor opens on another type first, so the values checked next come from the type change
    // and not from the shape.
    ChooseType(71);
    BarCodeSettings s = dialog->Values().settings;
    EXPECT_EQ(s.option2, 0);
    EXPECT_EQ(s.option3, 100);
    QCheckBox* square = OptionBox(3);
    ASSERT_NE(square, nullptr);
    EXPECT_TRUE(square->isChecked());
    EXPECT_TRUE(square->isEnabled());

    auto* sizes = Child<QComboBox>("cmbOpt2");
    ASSERT_NE(sizes, nullptr);
    EXPECT_EQ(sizes->itemText(0), QStringLiteral("Auto"));
    EXPECT_EQ(sizes->itemText(31), QStringLiteral("8 x 48 (DMRE)"));
    sizes->setCurrentIndex(5);
    // The index in the size list is the stored option: 5 is a fixed size and turns the square box
    // off, while 0, "Auto", turns it on again.
    EXPECT_EQ(dialog->Values().settings.option2, 5);
    EXPECT_FALSE(square->isEnabled());
    sizes->setCurrentIndex(0);
    EXPECT_TRUE(square->isEnabled());

    square->setChecked(false);
    // The box stores 100 when checked and 0 when not, not 1 and 0.
    EXPECT_EQ(dialog->Values().settings.option3, 0);
    square->setChecked(true);
    EXPECT_EQ(dialog->Values().settings.option3, 100);
}

TEST_F(BarCodeEditor, Gs1FallsBackToDataOnATypeWithoutIt)
{
    Open(AddCode(58, "abc"));
    auto* mode = Child<QComboBox>("cbInputMode");
    auto* control = Child<QCheckBox>("cbProcessControlChars");
    // Entry 2 is GS1. It locks the control character box, and going to entry 1 releases it.
    mode->setCurrentIndex(2);
    EXPECT_EQ(dialog->Values().settings.inputMode, 2);
    EXPECT_FALSE(control->isEnabled());
    mode->setCurrentIndex(1);
    EXPECT_TRUE(control->isEnabled());
    mode->setCurrentIndex(2);

    int modeChanges = 0;
    // Connected after the mode was set, so it counts only what the type change causes. The
    // fallback to entry 0 emits no signal, which means the editor must release the control
    // character box itself instead of relying on the combo's handler.
    QObject::connect(mode, &QComboBox::currentIndexChanged, [&] { ++modeChanges; });
    ChooseType(13); // EAN: no GS1
    EXPECT_EQ(modeChanges, 0);
    EXPECT_EQ(mode->currentIndex(), 0);
    EXPECT_EQ(dialog->Values().settings.inputMode, 0);
    EXPECT_TRUE(control->isEnabled());
    auto* model = qobject_cast<QStandardItemModel*>(mode->model());
    ASSERT_NE(model, nullptr);
    // The entry stays in the list but cannot be picked, and it comes back with a type that
    // supports GS1.
    EXPECT_FALSE(model->item(2)->isEnabled());
    ChooseType(71);
    EXPECT_TRUE(model->item(2)->isEnabled());
}

TEST_F(BarCodeEditor, ContentOverTheLimitIsCutInTheStoredDataOnly)
{
    BarCodeShape* code = AddCode(58, "x");
    Open(code);
    auto* editor = Child<QPlainTextEdit>("teContent");
    editor->setPlainText(QString(4001, u'a'));
    EXPECT_EQ(dialog->Values().content, QByteArray(4000, 'a'));
    EXPECT_EQ(code->Content, QByteArray(4000, 'a'));
    // The user's text is not shortened. The counter goes negative instead: 4000 - 4001 = -1.
    EXPECT_EQ(editor->toPlainText().size(), 4001);
    EXPECT_EQ(Child<QLabel>("lCharactersRemaining")->text(), QStringLiteral("-1 / 4000"));

    // A euro sign straddling the limit goes as a whole.
    editor->setPlainText(QString(3998, u'a') + QString::fromUtf8("\xe2\x82\xac") + QStringLiteral("bb"));
    // The sign would take bytes 3999 to 4001, one past the limit. The cut falls at 3998, leaving
    // two bytes unused, and the "bb" behind it is dropped as well.
    EXPECT_EQ(dialog->Values().content, QByteArray(3998, 'a'));

    editor->setPlainText(QStringLiteral("a<b"));
    // The count is taken from the typed text, 4000 - 3, and not from the escaped markup, which is
    // longer.
    EXPECT_EQ(Child<QLabel>("lCharactersRemaining")->text(), QStringLiteral("3997 / 4000"));
    EXPECT_EQ(Child<QLineEdit>("teLine")->text(), QStringLiteral("a<b"));
    EXPECT_EQ(Child<QLabel>("lblEvaluatedText")->text(), QStringLiteral("a&lt;b"));
}

TEST_F(BarCodeEditor, ControlCharactersShowInRedInTheEvaluatedText)
{
    BarCodeShape* code = AddCode(58, "x");
    Open(code);
    // With this box on, the names US and ENQ in angle brackets become the codes 0x1f and 0x05,
    // which the label then marks.
    Child<QCheckBox>("cbProcessControlChars")->setChecked(true);
    Child<QPlainTextEdit>("teContent")->setPlainText(QStringLiteral("A<US>B<ENQ>"));
    EXPECT_EQ(Child<QLabel>("lblEvaluatedText")->text(),
        QStringLiteral("A<font color='red'>\\x1f</font>B<font color='red'>\\x05</font>"));
}

TEST_F(BarCodeEditor, RenderErrorsShowAndClear)
{
    Open(AddCode(13, "123"));
    auto* error = Child<QLabel>("lblError");
    Child<QLineEdit>("teLine")->setText(QStringLiteral("letters"));
    // isVisibleTo() asks whether the label would show inside the dialog, whatever the state of the
    // windows around it.
    EXPECT_TRUE(error->isVisibleTo(dialog.get()));
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("<font color='red'>Error: ")));
    Child<QLineEdit>("teLine")->setText(QStringLiteral("123456"));
    EXPECT_FALSE(error->isVisibleTo(dialog.get()));
}

TEST_F(BarCodeEditor, CancelRestoresTheShapeAndOkStoresPreferences)
{
    BarCodeShape* code = AddCode(58, "start");
    // Changed before Open, so 2 belongs to the state that Cancel has to bring back.
    code->VariableOffset = 2;
    const QByteArray content = code->Content;
    const BarCodeSettings settings = code->GetSettings();
    Open(code);
    Child<QPlainTextEdit>("teContent")->setPlainText(QStringLiteral("changed"));
    ChooseType(71);
    Child<QComboBox>("cbEvalType")->setCurrentIndex(3);
    Child<QSpinBox>("sbVariableOffset")->setValue(9);
    EXPECT_TRUE(dialog->isModified());
    EXPECT_EQ(code->VariableOffset, 9);
    // Neither the old type 58 nor the new type 71, so a Cancel that wrote either of them would
    // show.
    prefs.LastBarCode_CodeType = 20;
    dialog->reject();
    EXPECT_EQ(code->Content, content);
    EXPECT_EQ(code->GetSettings(), settings);
    EXPECT_EQ(code->VariableMode, 0);
    EXPECT_EQ(code->VariableOffset, 2);
    EXPECT_EQ(prefs.LastBarCode_CodeType, 20);
    // The live edits reached the shape without leaving an undo step behind.
    EXPECT_FALSE(UndoManager::Instance().CanUndo());

    // OK untouched: no change, but the preferences follow.
    Open(code);
    EXPECT_FALSE(dialog->isModified());
    dialog->accept();
    EXPECT_EQ(code->Content, content);
    // The preference still held 20 from above, so 58 can only come from this OK, although nothing
    // was modified.
    EXPECT_EQ(prefs.LastBarCode_CodeType, 58);
    EXPECT_EQ(prefs.LastBarCode_VarOffset, 2);
    EXPECT_EQ(prefs.LastBarCode_Opt1, settings.option1);
    EXPECT_FALSE(UndoManager::Instance().CanUndo());
}

TEST_F(BarCodeEditor, WifiTabBuildsAndReads)
{
    BarCodeShape* code = AddCode(58, "plain text");
    Open(code);
    auto* tabs = Child<QTabWidget>("twTabs");
    EXPECT_EQ(tabs->currentIndex(), 0);
    auto* ssid = Child<QLineEdit>("leSSID");
    ssid->setText(QStringLiteral("old"));
    // Emitting the signal stands for the click that makes the tab read the content. "plain text"
    // is no WIFI payload, so the name field clears while the content stays as it was.
    emit tabs->tabBarClicked(1);
    EXPECT_TRUE(ssid->text().isEmpty());
    EXPECT_EQ(code->Content, QByteArray("plain text"));

    Child<QComboBox>("cbAuthType")->setCurrentIndex(2);
    Finish(Child<QLineEdit>("lePassword"), QStringLiteral("secret"));
    Child<QCheckBox>("cbHidden")->setChecked(true);
    Finish(ssid, QStringLiteral("Shop"));
    // Type 2 is "nopass", so the password is left out of the payload, yet its field keeps the text
    // in case the type is changed back.
    EXPECT_EQ(dialog->Values().content, QByteArray("WIFI:S:Shop;T:nopass;H:true;;"));
    EXPECT_EQ(code->Content, dialog->Values().content);
    EXPECT_EQ(Child<QLineEdit>("lePassword")->text(), QStringLiteral("secret"));
    // The raw editors show it when their tab is clicked.
    EXPECT_EQ(Child<QPlainTextEdit>("teContent")->toPlainText(), QStringLiteral("plain text"));
    emit tabs->tabBarClicked(0);
    EXPECT_EQ(
        Child<QPlainTextEdit>("teContent")->toPlainText(), QStringLiteral("WIFI:S:Shop;T:nopass;H:true;;"));
    // Cancel writes the old content back to the shape, so it has to come before the new payload is
    // assigned or it would overwrite it.
    dialog->reject();

    // Opening on a payload: its tab, filled in, the data as it was.
    code->Content = "WIFI:T:WEP;S:Shop;;";
    Open(code);
    EXPECT_EQ(tabs = Child<QTabWidget>("twTabs"), tabs);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(Child<QComboBox>("cbAuthType")->currentIndex(), 1);
    EXPECT_EQ(Child<QLineEdit>("leSSID")->text(), QStringLiteral("Shop"));
    // T still stands before S. Had opening rebuilt the payload from the fields, S would come first
    // and the dialog would count as modified.
    EXPECT_EQ(dialog->Values().content, QByteArray("WIFI:T:WEP;S:Shop;;"));
    EXPECT_FALSE(dialog->isModified());
}

TEST_F(BarCodeEditor, ContactTabBuildsAndOpensOnItsPayload)
{
    BarCodeShape* code = AddCode(58, "MECARD:N:Doe,Ann;;");
    Open(code);
    EXPECT_EQ(Child<QTabWidget>("twTabs")->currentIndex(), 2);
    EXPECT_EQ(Child<QLineEdit>("leFirstName")->text(), QStringLiteral("Ann"));
    Finish(Child<QLineEdit>("lePhone"), QStringLiteral("123"));
    // Finishing one field rebuilds the payload from all of them, so the name read on opening has
    // to survive beside the new number.
    EXPECT_EQ(code->Content, QByteArray("MECARD:N:Doe,Ann;TEL:123;;"));
}

TEST_F(BarCodeEditor, ATypeMissingFromTheTableOffersNothing)
{
    BarCodeShape* code = AddCode(999, "abc");
    Open(code);
    // An unknown type is kept as it is and not replaced by the first entry of the list.
    EXPECT_EQ(dialog->Values().settings.barCodeType, 999);
    EXPECT_EQ(Slider(1), nullptr);
    EXPECT_EQ(Slider(2), nullptr);
    EXPECT_EQ(OptionBox(3), nullptr);
    EXPECT_TRUE(Child<QPlainTextEdit>("teContent")->isVisible());
    // With no table entry the limit is 0, so three characters count as 0 - 3 = -3.
    EXPECT_EQ(Child<QLabel>("lCharactersRemaining")->text(), QStringLiteral("-3 / 0"));
    dialog->reject();
    EXPECT_EQ(code->BarCodeType, 999);
    EXPECT_EQ(code->Content, QByteArray("abc"));
}
