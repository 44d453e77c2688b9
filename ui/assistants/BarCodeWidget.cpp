/*
 * Edits one bar code live: a control's handler stores its value in the current* members,
 * WriteSettings or WriteData passes it on to the bound shape, and Refresh redraws the outline and
 * shows the error and the evaluated text. The initial* members keep what setShape found, for
 * isModified and for done, which puts it back. setShape has to come before the dialog is shown,
 * because showEvent fills the controls from those copies. While updating is set, nothing is
 * written to the shape, so code can fill controls without editing it.
 */
#include "ui/assistants/BarCodeWidget.h"

#include "ui_BarCodeWidget.h"

#include "app/Preferences.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/ToolPreferences.h"
#include "ui/assistants/BarCodePayloads.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMap>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardItemModel>

namespace {

// The payload tabs, index 1 and 2, are enabled for this type alone.
constexpr int QrCodeType = 58;
constexpr int DataMatrixType = 71;
constexpr int GS1Index = BarCodeShape::GS1InputMode;

QString OptionText(const char* text)
{
    // Text without a translation in this context comes back as it was passed in.
    return QCoreApplication::translate("BarCodeTypes", text);
}

// Names may be shorter than Values, and a slider can stop between listed values; both cases show
// the bare number. With Values {1, 2} and one name, 1 shows that name and 2 shows "2".
QString ValueText(const BarCodeOption& option, int value)
{
    const qsizetype at = option.Values.indexOf(value);
    if (at >= 0 && at < option.Names.size()) return OptionText(option.Names[at].toUtf8().constData());
    return QString::number(value);
}

} // namespace

BarCodeWidget::BarCodeWidget(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::BarCodeWidget>())
{
    // setupUi also connects the slots named on_object_signal, so handlers can run from here on,
    // before a shape is bound; hence their null tests.
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The rest of the code addresses tabs 0 to 2 by index. Removing tab 3 moves the next one into
    // its place, so five tabs take two passes.
    while (ui->twTabs->count() > 3)
        ui->twTabs->removeTab(3);
    FillTypeList();
}

// Defined here, where Ui::BarCodeWidget is a complete type; the unique_ptr could not delete it
// from the header's forward declaration.
BarCodeWidget::~BarCodeWidget() = default;

void BarCodeWidget::FillTypeList()
{
    ui->cmbBarcodeType->clear();
    // QString's ordering is by character code: case-sensitive, as wanted.
    QMap<QString, int> byName;
    // The translated name is the key, so of two types with the same name only the later one would
    // be listed.
    for (const BarCodeTypeInfo& info : BarCodeTypes())
        byName.insert(info.TranslatedName(), info.Symbology);
    {
        // The first addItem makes item 0 current and would fire the type handler. ChangeType(0) is
        // run by hand afterwards, with updating set so that it leaves the options alone.
        const QSignalBlocker block(ui->cmbBarcodeType);
        for (auto it = byName.cbegin(); it != byName.cend(); ++it)
            ui->cmbBarcodeType->addItem(it.key(), it.value());
    }
    updating = true;
    ChangeType(0);
    updating = false;
}

// Takes two copies of the shape's state, so isModified is false right after binding. The controls
// are not touched until showEvent. A null shape unbinds, and the write methods then do nothing.
void BarCodeWidget::setShape(BarCodeShape* shape)
{
    bound = shape;
    if (!shape) return;
    initialData = currentData = shape->Content;
    initialEvalType = currentEvalType = shape->VariableMode;
    initialOffset = currentOffset = shape->VariableOffset;
    initialSettings = currentSettings = shape->GetSettings();
}

bool BarCodeWidget::isModified() const
{
    // Compared with the copies and not with the shape, which already carries the live edits.
    return currentData != initialData || currentEvalType != initialEvalType || currentOffset != initialOffset
        || !(currentSettings == initialSettings);
}

BarCodeDialogValues BarCodeWidget::Values() const
{
    // Still valid after done, which resets the shape but not the current* members.
    return { currentData, currentEvalType, currentOffset, currentSettings };
}

void BarCodeWidget::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. Filling again from initialData would then throw away the edits made so far.
    if (event->spontaneous()) return;
    resize(width(), sizeHint().height());

    updating = true;
    {
        // Setting an index that is already current sends no signal, so the signal is blocked and
        // ChangeType is called directly, once in either case. A type missing from the list gives
        // index -1, which ChangeType accepts.
        const QSignalBlocker block(ui->cmbBarcodeType);
        ui->cmbBarcodeType->setCurrentIndex(ui->cmbBarcodeType->findData(currentSettings.barCodeType));
    }
    ChangeType(ui->cmbBarcodeType->currentIndex());
    const QString text = QString::fromUtf8(initialData);
    ui->teContent->setPlainText(text);
    ui->teLine->setText(text);
    updating = false;
    // Has to follow the reset of updating, since StoreRawText returns at once while it is set.
    StoreRawText();
    UpdateCharactersRemaining(text);

    ui->cbEvalType->setCurrentIndex(initialEvalType);
    ui->sbVariableOffset->setValue(initialOffset);
    ui->cbShowText->setChecked(currentSettings.showText);
    ui->cbProcessControlChars->setChecked(currentSettings.processControlChars);
    ui->cbInputMode->setCurrentIndex(currentSettings.inputMode);

    // The prefix picks the parser and the parser's result picks the tab. Data with a known prefix
    // that does not parse leaves both tab and focus as they were.
    const bool wifi = currentData.startsWith("WIFI:");
    const bool contact = currentData.startsWith("MECARD:");
    if (wifi && parseWifiPayload()) {
        ui->twTabs->setCurrentIndex(1);
        ui->leSSID->setFocus();
    } else if (!wifi && contact && parseContactPayload()) {
        ui->twTabs->setCurrentIndex(2);
        ui->leFirstName->setFocus();
    } else if (!wifi && !contact) {
        ui->teContent->setFocus();
    }

    updating = true;
    RebuildOptions();
    ui->cbProcessControlChars->setEnabled(ui->cbInputMode->currentIndex() != GS1Index);
    updating = false;
}

void BarCodeWidget::done(int result)
{
    // Accepting and rejecting both end here. The shape is restored before QDialog::done sends its
    // signals, so whoever reacts to them finds the shape as it was bound and takes the new state
    // from Values().
    if (bound) {
        bound->Content = initialData;
        bound->SettingsChanged();
        bound->VariableMode = initialEvalType;
        bound->SettingsChanged();
        bound->VariableOffset = initialOffset;
        bound->SettingsChanged();
        bound->SetSettings(initialSettings);
        bound->SettingsChanged();
        bound->Rebuild();
    }
    if (result == QDialog::Accepted) {
        // The next new bar code starts from these.
        Preferences& prefs = ToolPrefs();
        prefs.LastBarCode_EvalType = currentEvalType;
        prefs.LastBarCode_VarOffset = currentOffset;
        prefs.LastBarCode_CodeType = currentSettings.barCodeType;
        prefs.LastBarCode_ShowText = currentSettings.showText;
        prefs.LastBarCode_Opt1 = currentSettings.option1;
        prefs.LastBarCode_Opt2 = currentSettings.option2;
        prefs.LastBarCode_Opt3 = currentSettings.option3;
        prefs.LastBarCode_ProcessControlChars = currentSettings.processControlChars;
        prefs.LastBarCode_InputMode = currentSettings.inputMode;
    }
    QDialog::done(result);
}

// ---- Type and options.

void BarCodeWidget::on_cmbBarcodeType_currentIndexChanged(int index)
{
    ChangeType(index);
}

// Runs on a user's choice and, with updating set, while the dialog fills itself. Only the user's
// choice resets the three options; filling keeps the stored ones.
void BarCodeWidget::ChangeType(int index)
{
    // Without an item (a type the list lacks) the shape keeps its type.
    const int type = index >= 0 ? ui->cmbBarcodeType->itemData(index).toInt() : currentSettings.barCodeType;
    ui->twTabs->setTabEnabled(1, type == QrCodeType);
    ui->twTabs->setTabEnabled(2, type == QrCodeType);
    currentSettings.barCodeType = type;
    // Loaded before the steps below, which all read the new type's limits and options. An unknown
    // type gets a default-constructed entry.
    typeInfo = BarCodeTypes().value(type, BarCodeTypeInfo {});
    if (!updating) {
        // Option numbers mean different things per type, so old values are not carried over. An
        // enabled Switch starts at its default; otherwise option 1 becomes -1 and options 2 and 3
        // become 0.
        const auto reset = [this](int n, int otherwise) {
            const BarCodeOption& o = typeInfo.Options[size_t(n)];
            return o.Enabled && o.Kind == BarCodeOption::Switch ? o.Default : otherwise;
        };
        currentSettings.option1 = reset(0, -1);
        currentSettings.option2 = reset(1, 0);
        currentSettings.option3 = reset(2, 0);
    }
    UpdateCharactersRemaining(ui->teContent->toPlainText());
    ui->teContent->setVisible(!typeInfo.SingleLine);
    ui->teLine->setVisible(typeInfo.SingleLine);
    ui->cbShowText->setVisible(typeInfo.CanShowText);
    // A combo box uses a QStandardItemModel unless given another model; disabling the item keeps
    // it in the list but stops it being picked.
    if (auto* model = qobject_cast<QStandardItemModel*>(ui->cbInputMode->model()))
        if (QStandardItem* gs1 = model->item(GS1Index)) gs1->setEnabled(typeInfo.SupportsGS1);
    if (currentSettings.inputMode == GS1Index && !typeInfo.SupportsGS1) {
        currentSettings.inputMode = 0;
        // Blocked because the handler would write the shape halfway through the type change;
        // WriteSettings below does it once, with all values in place.
        const QSignalBlocker block(ui->cbInputMode);
        ui->cbInputMode->setCurrentIndex(0);
    }
    // After the reset above, so that the new controls show the new values.
    RebuildOptions();
    ui->cbProcessControlChars->setEnabled(ui->cbInputMode->currentIndex() != GS1Index);
    WriteSettings();
    Refresh();
}

// Replaces the three option rows with controls for typeInfo. It deletes the old controls outright,
// so it must not be called from a handler of one of them: the sender would be destroyed during its
// own signal. OptionChecked and OptionValue therefore never call it.
void BarCodeWidget::RebuildOptions()
{
    QHBoxLayout* const rows[] = { ui->layOpt1, ui->layOpt2, ui->layOpt3 };
    for (QHBoxLayout* row : rows) {
        while (QLayoutItem* item = row->takeAt(0)) {
            // takeAt hands over the layout item, and deleting that item does not delete the widget
            // it holds, so both are deleted.
            delete item->widget();
            delete item;
        }
    }
    // These pointed into the rows just deleted. OptionValue and ApplyDataMatrixRule test them for
    // null.
    valueLabels = {};
    option3Box = nullptr;

    int32_t* const values[]
        = { &currentSettings.option1, &currentSettings.option2, &currentSettings.option3 };
    using Slot = void (BarCodeWidget::*)(int);
    const Slot slides[]
        = { &BarCodeWidget::opt1_slide, &BarCodeWidget::opt2_slide, &BarCodeWidget::opt3_slide };
    const Slot checks[]
        = { &BarCodeWidget::opt1_checked, &BarCodeWidget::opt2_checked, &BarCodeWidget::opt3_checked };
    for (int n = 0; n < 3; ++n) {
        const BarCodeOption& option = typeInfo.Options[size_t(n)];
        // An empty list has to be skipped here, as the slider below takes its first and last
        // elements.
        if (!option.Enabled || option.Values.isEmpty()) continue;
        QHBoxLayout* row = rows[n];
        const QString label = OptionText(option.Label.toUtf8().constData());
        const int value = *values[n];
        switch (option.Kind) {
        case BarCodeOption::Choice: {
            auto* title = new QLabel(QStringLiteral("<b>%1</b>").arg(label), this);
            auto* slider = new QSlider(Qt::Horizontal, this);
            // Values has to be in ascending order, since its ends become the slider's range.
            slider->setRange(option.Values.first(), option.Values.last());
            auto* shown = new QLabel(this);
            valueLabels[size_t(n)] = shown;
            connect(slider, &QSlider::valueChanged, this, slides[n]);
            // A value outside the range shows the default; what is stored
            // stays until the user moves the slider.
            const int at = value >= slider->minimum() && value <= slider->maximum() ? value : option.Default;
            {
                // The slot is already connected, and without the blocker a fallback to the default
                // would be stored as if the user had chosen it.
                const QSignalBlocker block(slider);
                slider->setValue(at);
            }
            shown->setText(ValueText(option, at));
            row->addWidget(title);
            row->addWidget(slider);
            row->addWidget(shown);
            break;
        }
        case BarCodeOption::Switch: {
            auto* box = new QCheckBox(label, this);
            // Set before the connection is made, so this does not count as a click. With fewer
            // than two values the box starts unchecked.
            box->setChecked(option.Values.size() > 1 && value == option.Values[1]);
            connect(box, &QCheckBox::stateChanged, this, checks[n]);
            if (n == 2) option3Box = box;
            row->addWidget(box);
            break;
        }
        case BarCodeOption::GeneratedChoice: {
            auto* title = new QLabel(QStringLiteral("<b>%1</b>").arg(label), this);
            auto* list = new QComboBox(this);
            list->setObjectName(QStringLiteral("cmbOpt%1").arg(n + 1));
            for (int v : option.Values)
                list->addItem(ValueText(option, v), v);
            int at = list->findData(value);
            // As with the slider, a stored value that is not listed only shows the default and
            // stays stored until the user picks another. If the default is not listed either, the
            // index is -1 and nothing is selected.
            if (at < 0) at = list->findData(option.Default);
            list->setCurrentIndex(at);
            // Connected last, because the first addItem and setCurrentIndex both change the index.
            // The item's data is passed on, not its position: the third entry of {0, 4, 8} stores
            // 8, not 2.
            connect(list, &QComboBox::currentIndexChanged, this,
                [this, list, n](int i) { OptionValue(n, list->itemData(i).toInt()); });
            row->addWidget(title);
            row->addWidget(list);
            break;
        }
        default:
            break;
        }
        for (int i = 0; i < row->count(); ++i)
            row->setStretch(i, 1);
    }
    ApplyDataMatrixRule();
}

void BarCodeWidget::ApplyDataMatrixRule()
{
    // A fixed symbol size decides the shape: squareness is no choice then.
    if (option3Box)
        option3Box->setEnabled(
            !(currentSettings.barCodeType == DataMatrixType && currentSettings.option2 != 0));
}

// Unchecking stores -1 for the first option and 0 for the others, the same neutral values
// ChangeType falls back to.
void BarCodeWidget::OptionChecked(int n, bool checked)
{
    const BarCodeOption& option = typeInfo.Options[size_t(n)];
    int32_t* const values[]
        = { &currentSettings.option1, &currentSettings.option2, &currentSettings.option3 };
    *values[n] = checked ? option.Default : (n == 0 ? -1 : 0);
    WriteSettings();
    Refresh();
}

// Serves sliders and generated lists alike. Only slider rows have a value label, so the pointer is
// null for a list. The rule is applied again because option 2 may be what changed, and it decides
// whether the third row's box is enabled.
void BarCodeWidget::OptionValue(int n, int value)
{
    int32_t* const values[]
        = { &currentSettings.option1, &currentSettings.option2, &currentSettings.option3 };
    *values[n] = value;
    if (QLabel* shown = valueLabels[size_t(n)]) shown->setText(ValueText(typeInfo.Options[size_t(n)], value));
    ApplyDataMatrixRule();
    WriteSettings();
    Refresh();
}

void BarCodeWidget::opt1_checked(int state)
{
    // The signal carries a state but no row number, so there is one small slot per row to supply
    // it.
    OptionChecked(0, state == Qt::Checked);
}
void BarCodeWidget::opt2_checked(int state)
{
    OptionChecked(1, state == Qt::Checked);
}
void BarCodeWidget::opt3_checked(int state)
{
    OptionChecked(2, state == Qt::Checked);
}
void BarCodeWidget::opt1_slide(int value)
{
    OptionValue(0, value);
}
void BarCodeWidget::opt2_slide(int value)
{
    OptionValue(1, value);
}
void BarCodeWidget::opt3_slide(int value)
{
    OptionValue(2, value);
}

// ---- Content.

void BarCodeWidget::on_teContent_textChanged()
{
    // Both editors hold the same text, so a type that swaps one for the other keeps what was
    // typed. The flag stops the copy from coming back through the other editor's handler, and is
    // cleared before StoreRawText, which needs it off.
    if (updating || !bound) return;
    updating = true;
    ui->teLine->setText(ui->teContent->toPlainText());
    updating = false;
    StoreRawText();
}

void BarCodeWidget::on_teLine_textChanged(const QString& text)
{
    if (updating || !bound) return;
    updating = true;
    // The copy has to come first: StoreRawText reads teContent, whichever editor was typed in.
    ui->teContent->setPlainText(text);
    updating = false;
    StoreRawText();
}

void BarCodeWidget::StoreRawText()
{
    if (updating || !bound) return;
    QByteArray bytes = ui->teContent->toPlainText().toUtf8();
    // The editors keep what was typed; only what is encoded is cut.
    if (UpdateCharactersRemaining(QString::fromUtf8(bytes)) < 0) bytes = CutUtf8(bytes, typeInfo.MaxLength);
    currentData = bytes;
    WriteData();
    Refresh();
}

// Returns a negative number when the text is too long. With a limit of 20 and 23 letters the label
// reads "-3 / 20" in dark red, and StoreRawText cuts the data.
int BarCodeWidget::UpdateCharactersRemaining(const QString& text)
{
    const int remaining = typeInfo.MaxLength - int(text.size());
    ui->lCharactersRemaining->setText(QStringLiteral("%1 / %2").arg(remaining).arg(typeInfo.MaxLength));
    if (remaining < 0) {
        QPalette palette = ui->lCharactersRemaining->palette();
        palette.setColor(QPalette::WindowText, QColor(140, 0, 0));
        ui->lCharactersRemaining->setPalette(palette);
    } else {
        // The dialog's own palette brings the normal colour back once the text fits again.
        ui->lCharactersRemaining->setPalette(palette());
    }
    return remaining;
}

// Entry for the payload tabs. The raw editors are not updated here; they catch up when the first
// tab is clicked.
void BarCodeWidget::SetCurrentData(const QByteArray& data)
{
    currentData = data;
    WriteData();
    Refresh();
}

// ---- Other controls.

void BarCodeWidget::on_cbShowText_toggled(bool checked)
{
    currentSettings.showText = checked;
    WriteSettings();
    Refresh();
}

void BarCodeWidget::on_cbProcessControlChars_toggled(bool checked)
{
    currentSettings.processControlChars = checked;
    WriteSettings();
    Refresh();
}

void BarCodeWidget::on_cbInputMode_currentIndexChanged(int index)
{
    currentSettings.inputMode = index;
    WriteSettings();
    // GS1 data keeps its control-character names as typed.
    ui->cbProcessControlChars->setEnabled(index != GS1Index);
    Refresh();
}

void BarCodeWidget::on_cbEvalType_currentIndexChanged(int index)
{
    if (updating || !bound) return;
    // Kept before the comparison, so Values() is right even when the shape already holds this
    // mode.
    currentEvalType = index;
    if (bound->VariableMode == index) return;
    bound->VariableMode = index;
    bound->SettingsChanged();
    Refresh();
}

void BarCodeWidget::on_sbVariableOffset_valueChanged(int value)
{
    if (updating || !bound) return;
    currentOffset = value;
    if (bound->VariableOffset == value) return;
    bound->VariableOffset = value;
    bound->SettingsChanged();
    Refresh();
}

void BarCodeWidget::on_twTabs_tabBarClicked(int index)
{
    // Sent for clicks only, so showEvent, which switches tabs in code, does its own parsing. Each
    // tab is filled from currentData, which lets an edit made on one tab appear on the next. A
    // click beside the tabs gives -1 and matches no branch.
    if (index == 0) {
        const QString text = QString::fromUtf8(currentData);
        updating = true;
        ui->teContent->setPlainText(text);
        ui->teLine->setText(text);
        updating = false;
        StoreRawText();
    } else if (index == 1) {
        parseWifiPayload();
    } else if (index == 2) {
        parseContactPayload();
    }
}

// ---- Writing the shape.

void BarCodeWidget::WriteSettings()
{
    // Filling the controls repeats what the shape holds: no change then.
    if (updating || !bound || bound->GetSettings() == currentSettings) return;
    bound->SetSettings(currentSettings);
    bound->SettingsChanged();
    bound->Rebuild();
}

void BarCodeWidget::WriteData()
{
    // The comparison spares a rebuild when the text is stored again unchanged, as on returning to
    // the first tab.
    if (updating || !bound || bound->Content == currentData) return;
    bound->Content = currentData;
    bound->SettingsChanged();
    bound->Rebuild();
}

void BarCodeWidget::Refresh()
{
    if (!bound) return;
    // Drawn afresh also while the controls are being filled, when nothing
    // was written: the error text belongs to the latest drawing. Only the
    // outline is redone, so merely opening the editor changes nothing.
    bound->LastError.clear();
    // GetPath is called for its effect and its result is dropped: with the outline marked dirty it
    // draws again. LastError is cleared before and read after, so an old message cannot linger.
    bound->SetFlag(Shape::OutlineDirty, true);
    bound->GetPath();
    const QString error = bound->LastError;
    // The label shows rich text, so the message is escaped; a "<" in it would otherwise be read as
    // markup.
    ui->lblError->setText(QStringLiteral("<font color='red'>Error: %1</font>").arg(error.toHtmlEscaped()));
    ui->lblError->setVisible(!error.isEmpty());
    ui->lblEvaluatedText->setText(EvaluatedTextMarkup(QString::fromUtf8(bound->EvaluatedContent())));
    sendLaserEvent(LE_REDRAW);
}

// ---- Payload tabs.

void BarCodeWidget::buildWifiPayload()
{
    const QByteArray payload = BuildWifiPayload({ ui->leSSID->text(), ui->lePassword->text(),
        ui->cbAuthType->currentIndex(), ui->cbHidden->isChecked() });
    // An empty result leaves the present content in place.
    if (!payload.isEmpty()) SetCurrentData(payload);
}

void BarCodeWidget::buildContactPayload()
{
    const QByteArray payload
        = BuildContactPayload({ ui->leFirstName->text(), ui->leLastName->text(), ui->leAddress->text(),
            ui->lePhone->text(), ui->leEmail->text(), ui->leNote->text(), ui->leURL->text() });
    if (!payload.isEmpty()) SetCurrentData(payload);
}

bool BarCodeWidget::parseWifiPayload()
{
    // Starts from what the controls show, so a field the parser does not set is written back
    // unchanged, also when parsing fails.
    WifiPayloadFields fields { ui->leSSID->text(), ui->lePassword->text(), ui->cbAuthType->currentIndex(),
        ui->cbHidden->isChecked() };
    const bool parsed = ParseWifiPayload(currentData, fields);
    // Setting the list or the check box fires its handler. Without the flag, a new authType would
    // build a payload while cbHidden still had its old state and overwrite currentData.
    fillingFields = true;
    ui->leSSID->setText(fields.ssid);
    ui->lePassword->setText(fields.password);
    ui->cbAuthType->setCurrentIndex(fields.authType);
    ui->cbHidden->setChecked(fields.hidden);
    fillingFields = false;
    return parsed;
}

bool BarCodeWidget::parseContactPayload()
{
    // These are all line edits, and setText does not send editingFinished, so no flag is needed
    // here.
    ContactPayloadFields fields { ui->leFirstName->text(), ui->leLastName->text(), ui->leAddress->text(),
        ui->lePhone->text(), ui->leEmail->text(), ui->leNote->text(), ui->leURL->text() };
    const bool parsed = ParseContactPayload(currentData, fields);
    ui->leFirstName->setText(fields.firstName);
    ui->leLastName->setText(fields.lastName);
    ui->leAddress->setText(fields.address);
    ui->lePhone->setText(fields.phone);
    ui->leEmail->setText(fields.email);
    ui->leNote->setText(fields.note);
    ui->leURL->setText(fields.url);
    return parsed;
}

void BarCodeWidget::on_leSSID_editingFinished()
{
    buildWifiPayload();
}
void BarCodeWidget::on_lePassword_editingFinished()
{
    buildWifiPayload();
}

void BarCodeWidget::on_cbHidden_stateChanged(int)
{
    if (!fillingFields) buildWifiPayload();
}

void BarCodeWidget::on_cbAuthType_currentIndexChanged(int)
{
    if (!fillingFields) buildWifiPayload();
}

void BarCodeWidget::on_leFirstName_editingFinished()
{
    buildContactPayload();
}
void BarCodeWidget::on_leLastName_editingFinished()
{
    buildContactPayload();
}
void BarCodeWidget::on_leAddress_editingFinished()
{
    buildContactPayload();
}
void BarCodeWidget::on_lePhone_editingFinished()
{
    buildContactPayload();
}
void BarCodeWidget::on_leEmail_editingFinished()
{
    buildContactPayload();
}
void BarCodeWidget::on_leNote_editingFinished()
{
    buildContactPayload();
}
void BarCodeWidget::on_leURL_editingFinished()
{
    buildContactPayload();
}
