/*
 * Builds an editing widget for each protocol option from the settings JSON, follows the user's
 * edits and writes the values back on request. CreateSettingWidget enters each widget in two maps:
 * by option name for lookups, and by object so that a slot can find its option from sender(). An
 * edit emits SettingChanged and, for a check box, switches the dependent widgets; the JSON stays
 * untouched until StoreSettings reads the widgets. Choice options are handled as an index into two
 * parallel lists, labels and values, so both must keep the same order from building to storing.
 */
#include "ui/widgets/ProtocolSettingsUI.h"

#include "CoreGui/laser/Protocol.h"
#include "app/UiStyle.h"
#include "controls/QNumEntry.h"
#include "core/JsonMembers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ProtocolSettings {

namespace {

// CreateSettingWidget takes the first and last enumerators as the bounds of the known types, so a
// new type must lie between them or the check there must change.
enum OptionType
{
    CheckBox = 0,
    ComboBox = 1,
    LineEdit = 2,
    RadioGroup = 3,
    NumberEntry = 4,
    GroupBox = 5
};
enum ValueKind
{
    BoolValue = 0,
    FloatValue = 1,
    IntValue = 2,
    TextValue = 3
};

// Property of a radio group's container (the chosen index) and of each of
// its buttons (the button's own index).
const char* const RadioIndex = "radIdx";

// The kind of value an option stores: fixed by the widget type, or the
// option's own for the choice types.
int StoredKind(const ProtocolOption& option)
{
    switch (option.Type) {
    case CheckBox:
        return BoolValue;
    case LineEdit:
        return TextValue;
    case NumberEntry:
        return FloatValue;
    // Combo boxes and radio groups land here, as do group boxes and unknown types. The result may
    // therefore lie outside ValueKind; ReadSetting and StoreValue each have a default branch for
    // that.
    default:
        return option.ValueKind;
    }
}

// Each case starts from a zero value of its type, which is the result whenever the JSON reader
// writes nothing into v. An unknown kind gives an invalid QVariant.
QVariant ReadSetting(const QJsonObject& settings, const QString& name, int kind)
{
    const QByteArray key = name.toLatin1();
    // The view only points at the bytes of key, so key must stay a named local for as long as k is
    // used.
    const QLatin1StringView k(key);
    switch (kind) {
    case BoolValue: {
        bool v = false;
        ReadJsonBool(settings, k, v);
        return v;
    }
    case FloatValue: {
        float v = 0.0f;
        ReadJsonFloat(settings, k, v);
        return v;
    }
    case IntValue: {
        int v = 0;
        ReadJsonInt(settings, k, v);
        return v;
    }
    case TextValue: {
        QString v;
        ReadJsonString(settings, k, v);
        return v;
    }
    default:
        return QVariant();
    }
}

// Hands back the pointer it was given, so that a layout can be created and stripped of its margins
// in one expression.
QBoxLayout* BareLayout(QBoxLayout* layout)
{
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

// The option table is taken once, here. Without a protocol it is empty, so RefreshDependencies has
// nothing to walk, and StoreSettings returns at once.
ProtocolSettingsUI::ProtocolSettingsUI(Protocol* p, QJsonObject& s)
    : QObject(nullptr)
    , settings(s)
    , protocol(p)
    , optionTable(p ? p->GetOptionTable() : QList<ProtocolOption>())
{
}

ProtocolSettingsUI::~ProtocolSettingsUI() = default;

// Reads the stored value as the option's kind and looks it up by QVariant equality: an int option
// with the choices 1, 2 and 4 and a stored 4 gives 2. Of duplicate choices the first one wins.
int ProtocolSettingsUI::CurrentValueIndex(const ProtocolOption& option) const
{
    const QVariant stored = ReadSetting(settings, option.Name, StoredKind(option));
    return int(option.ChoiceValues.indexOf(stored));
}

bool ProtocolSettingsUI::StoreValue(const ProtocolOption& option, const QVariant& value)
{
    const QByteArray key = option.Name.toLatin1();
    const QLatin1StringView k(key);
    bool ok = false;
    switch (StoredKind(option)) {
    case BoolValue:
        // canConvert looks at the types, not at the content: any text passes, and toBool then
        // makes false of "", "0" and "false" and true of everything else.
        if (!value.canConvert<bool>()) return false;
        WriteJsonBool(settings, k, value.toBool());
        return true;
    case FloatValue: {
        const float v = value.toFloat(&ok);
        if (!ok) return false;
        WriteJsonFloat(settings, k, v);
        return true;
    }
    case IntValue: {
        // Item data may hold the number as text ("2"); a text with a fraction
        // or letters is no whole number and leaves the setting alone.
        const int v = value.toInt(&ok);
        if (!ok) return false;
        WriteJsonInt(settings, k, v);
        return true;
    }
    case TextValue:
        if (!value.canConvert<QString>()) return false;
        WriteJsonString(settings, k, value.toString());
        return true;
    default:
        return false;
    }
}

// All checks on type and choices come before the first widget is created, so a rejected option
// leaves nothing behind on the page.
QWidget* ProtocolSettingsUI::CreateSettingWidget(const ProtocolOption& option, QWidget* page)
{
    // Recorded even if the option is rejected below; such an option is missing from widgets, and
    // the code that walks the table skips it there.
    options.insert(option.Name, option);
    if (option.Type < CheckBox || option.Type > GroupBox) return nullptr;
    int choice = -1;
    if (option.Type == ComboBox || option.Type == RadioGroup) {
        if (option.ChoiceLabels.size() != option.ChoiceValues.size()) return nullptr;
        choice = CurrentValueIndex(option);
        if (choice < 0) return nullptr;
    }

    // A group's members go straight into its box; every other option gets a
    // row of its own whose spacer pushes label and control to the right.
    QWidget* parent = nullptr;
    QWidget* row = nullptr;
    if (!option.Group.isEmpty()) {
        // Null both for a group that has no widget yet and for a name whose widget is something
        // other than a group box.
        parent = qobject_cast<QGroupBox*>(FindWidget(option.Group));
        if (!parent) return nullptr;
    } else {
        row = new QWidget(page);
        auto* layout = BareLayout(new QHBoxLayout(row));
        // A group box has no spacer beside it and gets 25 pixels of space above, replacing the
        // zero margins that BareLayout has just set.
        if (option.Type == GroupBox)
            layout->setContentsMargins(0, 25, 0, 0);
        else
            layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
        parent = row;
    }

    // From here on parent->layout() is either the row's horizontal layout or the vertical one that
    // CreateGroupBox gave the box.
    QWidget* main = nullptr;
    switch (option.Type) {
    case CheckBox: {
        auto* box = new QCheckBox(option.Label, parent);
        box->setLayoutDirection(Qt::RightToLeft);
        box->setToolTip(option.ToolTip);
        box->setChecked(ReadSetting(settings, option.Name, BoolValue).toBool());
        parent->layout()->addWidget(box);
        // clicked comes from user action and not from setChecked, so ticking the box from code
        // reports no edit.
        connect(box, &QCheckBox::clicked, this, &ProtocolSettingsUI::onProtocolCheckClicked);
        main = box;
        break;
    }
    case ComboBox:
        main = CreateComboBox(option, parent, choice);
        break;
    case LineEdit:
        main = CreateLineEdit(option, parent);
        break;
    case RadioGroup:
        main = CreateRadioGroup(option, parent, choice);
        break;
    case NumberEntry:
        main = CreateNumberEntry(option, parent);
        break;
    case GroupBox:
        main = CreateGroupBox(option, parent);
        break;
    }
    // The key must be the object that the slots look up: the control itself, or for a radio group
    // the container, which onProtocolRadioClicked reaches through the button's parent.
    senderNames.insert(main, option.Name);
    widgets.insert(option.Name, main);
    return row;
}

QWidget* ProtocolSettingsUI::CreateComboBox(const ProtocolOption& option, QWidget* parent, int index)
{
    auto* label = new QLabel(option.Label, parent);
    auto* combo = new QComboBox(parent);
    combo->setToolTip(option.ToolTip);
    for (qsizetype i = 0; i < option.ChoiceLabels.size(); ++i)
        combo->addItem(option.ChoiceLabels.at(i), option.ChoiceValues.at(i));
    combo->setCurrentIndex(index);
    parent->layout()->addWidget(label);
    parent->layout()->addWidget(combo);
    // Connected last, because currentIndexChanged also fires for changes made by code: the first
    // item added already becomes current and would count as an edit.
    connect(combo, &QComboBox::currentIndexChanged, this, &ProtocolSettingsUI::onProtocolComboChanged);
    return combo;
}

QWidget* ProtocolSettingsUI::CreateLineEdit(const ProtocolOption& option, QWidget* parent)
{
    auto* label = new QLabel(option.Label, parent);
    auto* edit = new QLineEdit(parent);
    edit->setToolTip(option.ToolTip);
    // A stored text beyond the limit is cut on loading: with a limit of 3, "abcde" shows as "abc",
    // and StoreSettings then writes "abc".
    edit->setMaxLength(option.MaxLength);
    edit->setText(ReadSetting(settings, option.Name, TextValue).toString());
    parent->layout()->addWidget(label);
    parent->layout()->addWidget(edit);
    // textEdited is not emitted by setText, which lets onProtocolStringChanged replace the text
    // without calling itself again.
    connect(edit, &QLineEdit::textEdited, this, &ProtocolSettingsUI::onProtocolStringChanged);
    return edit;
}

QWidget* ProtocolSettingsUI::CreateRadioGroup(const ProtocolOption& option, QWidget* parent, int index)
{
    auto* container = new QWidget(parent);
    auto* layout = BareLayout(new QVBoxLayout(container));
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    if (!option.Label.isEmpty()) {
        auto* label = new QLabel(option.Label, container);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setLayoutDirection(Qt::LeftToRight);
        layout->addWidget(label);
    }
    for (qsizetype i = 0; i < option.ChoiceLabels.size(); ++i) {
        // The common parent makes the buttons exclusive, and the click slot relies on it to get
        // from a button to its container.
        auto* button = new QRadioButton(option.ChoiceLabels.at(i), container);
        button->setLayoutDirection(Qt::RightToLeft);
        button->setToolTip(option.ToolTip);
        button->setProperty(RadioIndex, int(i));
        button->setChecked(i == index);
        layout->addWidget(button);
        connect(button, &QRadioButton::clicked, this, &ProtocolSettingsUI::onProtocolRadioClicked);
    }
    // Set at creation too, so that StoreSettings finds a valid index even if no button is ever
    // clicked.
    container->setProperty(RadioIndex, index);
    parent->layout()->addWidget(container);
    return container;
}

QWidget* ProtocolSettingsUI::CreateNumberEntry(const ProtocolOption& option, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = BareLayout(new QHBoxLayout(row));
    row->setLayoutDirection(Qt::LeftToRight);
    auto* label = new QLabel(option.Label, row);
    auto* entry = new QNumEntry(row);
    entry->setToolTip(option.ToolTip);
    entry->setMinMax(option.Minimum, option.Maximum, option.Step, option.Decimals, option.UnitsMode);
    // Starts at the option's minimum instead of ReadSetting's zero, which might lie outside the
    // permitted range.
    float value = option.Minimum;
    const QByteArray key = option.Name.toLatin1();
    ReadJsonFloat(settings, QLatin1StringView(key), value);
    // Stored lengths are millimetres whatever the field shows.
    entry->setValue(value, UnitMillimetres);
    const QString suffix = option.UnitsMode == UnitInches ? QStringLiteral("in")
        : option.UnitsMode == UnitNone                    ? QString()
                                                          : QStringLiteral("mm");
    entry->setUnits(option.UnitsMode, suffix);
    layout->addWidget(label);
    layout->addWidget(entry);
    parent->layout()->addWidget(row);
    connect(entry, &QNumEntry::textChanged, this, &ProtocolSettingsUI::onProtocolSpinTextChanged);
    // The entry is returned, not its row, so that lookups, enabling and the cast in StoreSettings
    // reach the field itself.
    return entry;
}

QWidget* ProtocolSettingsUI::CreateGroupBox(const ProtocolOption& option, QWidget* parent)
{
    auto* group = new QGroupBox(option.Label + QLatin1Char(' '), parent);
    // Owned by the group box; members created later add themselves through parent->layout(), which
    // would be null without it.
    new QVBoxLayout(group);
    group->setLayoutDirection(Qt::RightToLeft);
    // The style is read only at this point, so one set later does not reach boxes already built.
    if (style) group->setStyleSheet(style->styleSheet(QStringLiteral("SettingsGrpBox")));
    parent->layout()->addWidget(group);
    return group;
}

// Walks the table in order and lets each shown check box apply its state. If an option names two
// boxes in EnabledBy, the later one in the table decides.
void ProtocolSettingsUI::RefreshDependencies()
{
    for (const ProtocolOption& option : std::as_const(optionTable))
        OnSettingChanged(option.Name, false);
}

void ProtocolSettingsUI::OnSettingChanged(const QString& name, bool emitSignal)
{
    // Goes out before the dependent widgets switch, so a directly connected receiver still sees
    // their old enabled state, and the old JSON value until it calls ApplySettings.
    if (emitSignal) emit SettingChanged(name);
    const auto it = options.constFind(name);
    if (it == options.constEnd() || it->Type != CheckBox) return;
    const auto* box = qobject_cast<QCheckBox*>(FindWidget(name));
    if (!box) return;
    const bool checked = box->isChecked();
    // Only the value widgets switch: labels stay as they are, and a group
    // box takes its members with it.
    for (const ProtocolOption& option : std::as_const(optionTable)) {
        QWidget* widget = FindWidget(option.Name);
        if (!widget) continue;
        // Options that depend only on other check boxes match neither branch and keep their state.
        if (option.EnabledBy.isEmpty())
            widget->setEnabled(true);
        else if (option.EnabledBy.contains(name))
            widget->setEnabled(checked);
    }
}

// Null for a name never entered and also after the page has deleted the widget, since the map
// holds QPointers.
QWidget* ProtocolSettingsUI::FindWidget(const QString& name) const
{
    return widgets.value(name);
}

// Meaningful only inside a slot called by a signal. Otherwise sender() is null and the name comes
// out empty, which the slots take as nothing to report.
QString ProtocolSettingsUI::SenderName() const
{
    return senderNames.value(sender());
}

// The argument is ignored, as in the combo and number slots, because the widget itself keeps the
// new value until StoreSettings reads it.
void ProtocolSettingsUI::onProtocolCheckClicked(bool)
{
    const QString name = SenderName();
    if (!name.isEmpty()) OnSettingChanged(name, true);
}

void ProtocolSettingsUI::onProtocolComboChanged(int)
{
    const QString name = SenderName();
    if (!name.isEmpty()) OnSettingChanged(name, true);
}

void ProtocolSettingsUI::onProtocolSpinTextChanged(QString)
{
    const QString name = SenderName();
    if (!name.isEmpty()) OnSettingChanged(name, true);
}

void ProtocolSettingsUI::onProtocolRadioClicked()
{
    QObject* button = sender();
    QObject* container = button ? button->parent() : nullptr;
    const QString name = senderNames.value(container);
    if (name.isEmpty()) return;
    // StoreSettings reads the choice from the container: a click on the third button puts 2 there.
    container->setProperty(RadioIndex, button->property(RadioIndex));
    OnSettingChanged(name, true);
}

void ProtocolSettingsUI::onProtocolStringChanged(QString text)
{
    const QString name = SenderName();
    if (name.isEmpty()) return;
    const QString allowed = options.value(name).AllowedChars;
    auto* edit = qobject_cast<QLineEdit*>(sender());
    // An empty AllowedChars permits every character.
    if (!allowed.isEmpty() && edit) {
        QString kept;
        // The cursor moves back by one for each character dropped in front of it. With digits
        // allowed, "12a3" and the cursor at 3 become "123" and 2.
        int cursor = edit->cursorPosition();
        const int oldCursor = cursor;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (allowed.contains(text.at(i)))
                kept.append(text.at(i));
            else if (i < oldCursor)
                --cursor;
        }
        // Only when something was dropped, as setText moves the cursor to the end and clears the
        // field's undo history.
        if (kept != text) {
            edit->setText(kept);
            edit->setCursorPosition(cursor);
        }
    }
    OnSettingChanged(name, true);
}

void ProtocolSettingsUI::StoreSettings()
{
    if (!protocol) return;
    // Asked for again instead of using optionTable; the widgets are matched to it by name.
    const QList<ProtocolOption> table = protocol->GetOptionTable();
    for (const ProtocolOption& option : table) {
        QWidget* widget = FindWidget(option.Name);
        if (!widget) continue;
        const QByteArray key = option.Name.toLatin1();
        const QLatin1StringView k(key);
        switch (option.Type) {
        case CheckBox:
            if (const auto* box = qobject_cast<QCheckBox*>(widget))
                WriteJsonBool(settings, k, box->isChecked());
            break;
        case ComboBox:
            if (const auto* combo = qobject_cast<QComboBox*>(widget))
                StoreValue(option, combo->currentData());
            break;
        case LineEdit:
            if (const auto* edit = qobject_cast<QLineEdit*>(widget))
                WriteJsonString(settings, k, edit->text());
            break;
        case RadioGroup: {
            bool ok = false;
            // The index was set against the table of creation time, so it is checked against this
            // table's choices before use.
            const int index = widget->property(RadioIndex).toInt(&ok);
            if (ok && index >= 0 && index < option.ChoiceValues.size())
                StoreValue(option, option.ChoiceValues.at(index));
            break;
        }
        case NumberEntry:
            if (auto* entry = qobject_cast<QNumEntry*>(widget)) {
                // Lengths are requested in millimetres whatever the field shows, matching the
                // setValue call in CreateNumberEntry; plain numbers have no unit to convert.
                const int mode = option.UnitsMode == UnitNone ? UnitNone : UnitMillimetres;
                WriteJsonFloat(settings, k, entry->value(mode, false));
            }
            break;
        default:
            break;
        }
    }
}

} // namespace ProtocolSettings
