/*
 * Turns one SettingEntry into a visible row: texts, an editor chosen by kind, and a reset button.
 * The constructor builds the editor, reads the stored value and shows it without signalling; after
 * that, edits pass through onEditorChanged, which previews the value, updates the modified mark
 * and emits changed. The updating flag is shared by these paths and tells a value set by code from
 * one entered by the user. Nothing here calls the entry's setter; the owner asks isChanged and
 * currentValue and decides about storing. Distances and lengths are handed out in millimetres
 * whatever unit is shown.
 */
#include "ui/widgets/settings/SettingRow.h"

#include "app/KeyNames.h"
#include "controls/QNumEntry.h"
#include "core/AppContext.h"
#include "shapes/text/KXFont.h"
#include "ui/widgets/fonts/QKXFontComboBox.h"
#include "ui/widgets/settings/SettingsBrowser.h"
#include "ui/widgets/settings/SettingsCheckBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

// Strips the markup, so a search for a word such as "br" does not match a tag.
QString plainText(const QString& text)
{
    if (Qt::mightBeRichText(text)) return QTextDocumentFragment::fromHtml(text).toPlainText();
    return text;
}

// Reduces the application's unit number to the two modes of QNumEntry: above 1 is inches (1), the
// rest millimetres (0). This is the same split as in CommonSettings::DesignUnits.
int lengthUnitMode()
{
    return theApp.designUnits.type > 1 ? 1 : 0;
}

// A style sheet rule that depends on a property is not evaluated again when the property changes.
// Removing and reapplying the style forces that.
void repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

QString SettingRow::expandKeyNames(QString text)
{
    return ::ExpandKeyNames(std::move(text));
}

// The order matters: the editor has to exist before it is laid out, filtered, searched for texts
// and given its value, and the reset button before updateModified shows or hides it.
SettingRow::SettingRow(const SettingEntry& settingEntry, SettingsBrowser* owner, QWidget* parent)
    : QFrame(parent)
    , entry(settingEntry)
    , browser(owner)
{
    setObjectName(QStringLiteral("SettingRow"));
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_Hover);
    setProperty("modified", false);

    const QString title = expandKeyNames(entry.title);
    const QString description = expandKeyNames(entry.description);
    titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("SettingTitle"));
    titleLabel->setWordWrap(true);
    descriptionLabel = new QLabel(description, this);
    descriptionLabel->setObjectName(QStringLiteral("SettingDescription"));
    descriptionLabel->setWordWrap(true);
    descriptionLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    descriptionLabel->setVisible(!description.isEmpty());
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    texts->addWidget(titleLabel);
    texts->addWidget(descriptionLabel);

    buildEditor();

    resetButton = new QToolButton(this);
    resetButton->setObjectName(QStringLiteral("SettingReset"));
    resetButton->setAutoRaise(true);
    resetButton->setIcon(QIcon(QStringLiteral(":/res/icons/ccw-2-128.png")));
    resetButton->setIconSize({ 16, 16 });
    resetButton->setToolTip(QCoreApplication::translate("SettingsDialog", "Reset to default"));
    resetButton->setCursor(Qt::PointingHandCursor);
    resetButton->setFixedSize(24, 24);
    // Keeps the button's space while it is hidden, so the editor does not shift sideways when the
    // value leaves its default.
    QSizePolicy keepPlace = resetButton->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    resetButton->setSizePolicy(keepPlace);
    resetButton->hide();
    connect(resetButton, &QToolButton::clicked, this, [this] { reset(); });

    if (entry.stacked) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 10, 12, 12);
        layout->setSpacing(8);
        layout->addLayout(texts);
        if (editor) layout->addWidget(editor);
    } else {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 10, 12, 10);
        layout->setSpacing(16);
        layout->addLayout(texts, 1);
        if (editor) {
            if (entry.kind != SettingKind::Bool) editor->setFixedWidth(240);
            layout->addWidget(editor, 0, Qt::AlignVCenter);
        }
        layout->addWidget(resetButton, 0, Qt::AlignVCenter);
    }

    if (editor) {
        editor->setEnabled(entry.enabled);
        // The filter also covers the inner widgets, such as the slider inside its container,
        // because they receive the wheel events themselves.
        QList<QWidget*> watched { editor };
        watched += editor->findChildren<QWidget*>();
        for (QWidget* widget : watched) {
            widget->installEventFilter(this);
            // The wheel scrolls the page until the user clicks into an editor.
            if (widget->focusPolicy() == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
        }
    }

    // Has to follow buildEditor, since a custom editor adds its own labels, buttons and list
    // entries to the text.
    collectSearchText();

    if (entry.get) {
        originalValue = entry.get();
        // Raised around setValue so that showing the stored value neither runs the preview nor
        // emits changed.
        updating = true;
        setValue(originalValue);
        updating = false;
    }
    updateModified();
}

// Sets editor to the widget that writeValue and currentValue later cast to by kind, so a change of
// widget type here has to be made there too. Signals are generally connected after the range or
// the items are set, because that set-up can itself change the value.
void SettingRow::buildEditor()
{
    switch (entry.kind) {
    case SettingKind::Bool: {
        auto* box = new SettingsCheckBox(this);
        box->setCursor(Qt::PointingHandCursor);
        box->setAttribute(Qt::WA_Hover);
        connect(box, &QCheckBox::toggled, this, [this] { onEditorChanged(); });
        editor = box;
        break;
    }
    case SettingKind::Slider: {
        auto* container = new QWidget(this);
        auto* layout = new QHBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* slider = new QSlider(Qt::Horizontal, container);
        slider->setObjectName(QStringLiteral("SettingSlider"));
        // A range from 7 to 24 moves the slider from 0 to 7 straight away. The signal is not
        // connected yet, so this does not count as an edit.
        slider->setRange(int(entry.min), int(entry.max));
        slider->setPageStep(1);
        slider->setTickPosition(QSlider::NoTicks);
        valueLabel = new QLabel(container);
        valueLabel->setObjectName(QStringLiteral("SettingSliderValue"));
        valueLabel->setMinimumWidth(70);
        valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(slider, 1);
        layout->addWidget(valueLabel);
        connect(slider, &QSlider::valueChanged, this, [this] {
            updateSliderLabel();
            onEditorChanged();
        });
        // Pairs with the test in onEditorChanged, which holds the preview back during a drag. This
        // delivers it once, with the final value.
        if (entry.liveOnRelease && entry.onChange) {
            connect(slider, &QSlider::sliderReleased, this, [this] { entry.onChange(currentValue()); });
        }
        editor = container;
        updateSliderLabel();
        break;
    }
    case SettingKind::Int: {
        auto* spin = new QSpinBox(this);
        spin->setRange(int(entry.min), int(entry.max));
        const int step = int(entry.step);
        // A step of 0 would leave the arrows without effect, so anything below 2 becomes 1.
        spin->setSingleStep(step < 2 ? 1 : step);
        if (!entry.suffix.isEmpty()) spin->setSuffix(entry.suffix);
        connect(spin, &QSpinBox::valueChanged, this, [this] { onEditorChanged(); });
        editor = spin;
        break;
    }
    case SettingKind::Double: {
        auto* spin = new QDoubleSpinBox(this);
        // Comes before the range, because the spin box rounds its limits to the decimals in force.
        spin->setDecimals(entry.decimals);
        spin->setRange(entry.min, entry.max);
        spin->setSingleStep(entry.step);
        if (!entry.suffix.isEmpty()) spin->setSuffix(entry.suffix);
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this] { onEditorChanged(); });
        editor = spin;
        break;
    }
    case SettingKind::Distance: {
        auto* spin = new QDoubleSpinBox(this);
        editor = spin;
        setUpDistanceEditor();
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, spin](double shown) {
            if (updating) return;
            // Divides by the scale the shown number was made with, which is kept on the spin box,
            // because theApp.designUnits may have changed since. With a scale of 0.1, a shown 2.5
            // becomes 25 mm.
            distanceValue = float(shown / spin->property("distanceScale").toDouble());
            onEditorChanged();
        });
        break;
    }
    case SettingKind::Length: {
        auto* entryField = new QNumEntry(this);
        entryField->metricMin = 0.01f;
        entryField->metricMax = 2000.0f;
        entryField->metricStep = 2.5f;
        entryField->metricDecimals = 2;
        entryField->inchMin = 0.001f;
        entryField->inchMax = 75.0f;
        entryField->inchStep = 0.0625f;
        entryField->inchDecimals = 4;
        editor = entryField;
        setUpLengthUnits();
        connect(entryField, &QNumEntry::textChanged, this, [this] { onEditorChanged(); });
        break;
    }
    case SettingKind::Choice: {
        auto* combo = new QComboBox(this);
        for (const auto& option : entry.options)
            combo->addItem(option.first, option.second);
        // Connected after the items are in, because adding the first one selects it and would
        // signal a change.
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { onEditorChanged(); });
        editor = combo;
        break;
    }
    case SettingKind::Font: {
        auto* combo = new QKXFontComboBox(this);
        // Stepping with the wheel or the arrow keys changes the font without
        // a current-index signal; this one comes for every way of choosing.
        connect(combo, &QKXFontComboBox::currentKXFontChanged, this, [this](const KXFont& font) {
            if (updating) return;
            fontValue = font.name;
            onEditorChanged();
        });
        combo->_q_updateModel();
        fontValue = combo->currentFont().name;
        editor = combo;
        break;
    }
    case SettingKind::Text: {
        auto* line = new QLineEdit(this);
        if (entry.maxLength > 0) line->setMaxLength(entry.maxLength);
        if (!entry.allowedChars.isEmpty()) {
            // The characters are escaped so that they stand for themselves: "0-9" allows 0, the
            // hyphen and 9, not the digits between them. The star lets the field be empty.
            const QRegularExpression pattern(
                QLatin1Char('[') + QRegularExpression::escape(entry.allowedChars) + QStringLiteral("]*"));
            line->setValidator(new QRegularExpressionValidator(pattern, line));
        }
        connect(line, &QLineEdit::textChanged, this, [this] { onEditorChanged(); });
        editor = line;
        break;
    }
    case SettingKind::Button: {
        auto* button = new QPushButton(entry.buttonText, this);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this] {
            if (entry.action) entry.action(*this);
        });
        editor = button;
        break;
    }
    case SettingKind::Custom:
        // The builder gets a row that has its labels but no reset button yet. It may return null;
        // the row then shows only its texts, and the other methods test for that.
        editor = entry.builder ? entry.builder(*this) : nullptr;
        if (editor) editor->setParent(this);
        break;
    }
}

// Fits the spin box to the current design units, starting from distanceValue and not from the
// shown number, so rounding does not build up when units are switched back and forth. It needs
// editor to be set.
void SettingRow::setUpDistanceEditor()
{
    auto* spin = qobject_cast<QDoubleSpinBox*>(editor);
    if (!spin) return;
    const UnitInfo& units = theApp.designUnits;
    // Unscaled first, so that the conversion starts from millimetres.
    const QSignalBlocker block(spin);
    // The wide range and six decimals keep the millimetre value from being clipped or rounded
    // before it is converted.
    spin->setRange(-1e9, 1e9);
    spin->setDecimals(6);
    spin->setValue(distanceValue);
    units.SetDistanceSpinBox(spin, float(entry.min), float(entry.max), float(entry.step), entry.decimals);
    spin->setSuffix(units.abbreviation.isEmpty() ? QString() : QLatin1Char(' ') + units.abbreviation);
    spin->setProperty("distanceScale", double(units.distanceScale));
}

void SettingRow::setUpLengthUnits()
{
    auto* field = qobject_cast<QNumEntry*>(editor);
    if (!field) return;
    // The flag is held while the units change, and the minimum width is then set once for the mode
    // the field ended in.
    field->deferMinimumWidth = true;
    field->setUnits(lengthUnitMode(), QString());
    field->deferMinimumWidth = false;
    field->updateMinimumWidth(field->unitMode());
}

void SettingRow::collectSearchText()
{
    QStringList parts { expandKeyNames(entry.title), plainText(expandKeyNames(entry.description)),
        entry.buttonText };
    for (const auto& option : entry.options)
        parts << option.first;
    // Only custom editors are scanned, as the texts of the other kinds come from the entry itself.
    // findChildren does not include the editor, so an editor that is itself a combo box, like the
    // theme list, is added by hand.
    if (entry.kind == SettingKind::Custom && editor) {
        for (QLabel* label : editor->findChildren<QLabel*>())
            parts << plainText(label->text());
        for (QAbstractButton* button : editor->findChildren<QAbstractButton*>())
            parts << button->text() << plainText(button->toolTip());
        for (QGroupBox* group : editor->findChildren<QGroupBox*>())
            parts << group->title();
        QList<QComboBox*> combos = editor->findChildren<QComboBox*>();
        if (auto* self = qobject_cast<QComboBox*>(editor)) combos.prepend(self);
        for (QComboBox* combo : combos) {
            for (int i = 0; i < combo->count(); ++i)
                parts << combo->itemText(i);
        }
    }
    searchText = parts.join(QLatin1Char(' ')).toLower();
}

// Shows a value and then reports it as one edit, however many signals the widget sends while it is
// written. An invalid value is ignored. If updating was already set, the report is left out and
// the flag stays set for the outer caller.
void SettingRow::setValue(const QVariant& value)
{
    if (!editor || !value.isValid()) return;
    const bool wasUpdating = updating;
    updating = true;
    writeValue(value);
    updating = wasUpdating;
    if (!wasUpdating) onEditorChanged();
}

void SettingRow::writeValue(const QVariant& value)
{
    switch (entry.kind) {
    case SettingKind::Bool:
        static_cast<QCheckBox*>(editor)->setChecked(value.toBool());
        break;
    case SettingKind::Slider:
        if (auto* slider = editor->findChild<QSlider*>(QStringLiteral("SettingSlider"))) {
            slider->setValue(value.toInt());
            updateSliderLabel();
        }
        break;
    case SettingKind::Int:
        static_cast<QSpinBox*>(editor)->setValue(value.toInt());
        break;
    case SettingKind::Double:
        static_cast<QDoubleSpinBox*>(editor)->setValue(value.toDouble());
        break;
    case SettingKind::Distance:
        // Keeps the exact millimetres beside the rounded display. If 1 mm were shown as 0.04 inch,
        // reading it back from the box would give 1.016 mm.
        distanceValue = value.toFloat();
        static_cast<QDoubleSpinBox*>(editor)->setValue(
            double(distanceValue) * theApp.designUnits.distanceScale);
        break;
    case SettingKind::Length: {
        auto* field = static_cast<QNumEntry*>(editor);
        const float mm = value.toFloat();
        // The field holds the number in its own unit: 50.8 mm is shown as 2 in inch mode, and
        // currentValue multiplies by 25.4 to get 50.8 again.
        field->setDisplayValue(field->unitMode() == 1 ? mm / 25.4f : mm);
        break;
    }
    case SettingKind::Choice: {
        auto* combo = static_cast<QComboBox*>(editor);
        // Looks the value up among the option data. If none matches, the selection stays as it
        // was.
        for (int i = 0; i < combo->count(); ++i) {
            if (SettingValuesEqual(combo->itemData(i), value)) {
                combo->setCurrentIndex(i);
                break;
            }
        }
        break;
    }
    case SettingKind::Font:
        // A family the registry lacks shows its stand-in but reads back as
        // given, so that OK does not store the stand-in unasked.
        fontValue = value.toString();
        static_cast<QKXFontComboBox*>(editor)->setCurrentFont(fontValue);
        break;
    case SettingKind::Text:
        static_cast<QLineEdit*>(editor)->setText(value.toString());
        break;
    case SettingKind::Button:
    case SettingKind::Custom:
        break;
    }
}

// Gives the value in the form the entry's setter expects, not as displayed. Button and Custom rows
// give an invalid value, as does a row without an editor.
QVariant SettingRow::currentValue() const
{
    if (!editor) return {};
    switch (entry.kind) {
    case SettingKind::Bool:
        return static_cast<QCheckBox*>(editor)->isChecked();
    case SettingKind::Slider:
        if (auto* slider = editor->findChild<QSlider*>(QStringLiteral("SettingSlider")))
            return slider->value();
        return {};
    case SettingKind::Int:
        return static_cast<QSpinBox*>(editor)->value();
    case SettingKind::Double:
        return static_cast<QDoubleSpinBox*>(editor)->value();
    case SettingKind::Distance:
        return distanceValue;
    case SettingKind::Length: {
        auto* field = static_cast<QNumEntry*>(editor);
        const float entered = field->valueAsEntered(false);
        return field->unitMode() == 1 ? entered * 25.4f : entered;
    }
    case SettingKind::Choice:
        return static_cast<QComboBox*>(editor)->currentData();
    case SettingKind::Font:
        return fontValue;
    case SettingKind::Text:
        return static_cast<QLineEdit*>(editor)->text();
    case SettingKind::Button:
    case SettingKind::Custom:
        return {};
    }
    return {};
}

// Compares with the value the row started with, while updateModified compares with the default. A
// grid snap stored as 5 with a default of 1 is marked modified but is not changed. A row without a
// starting value never counts as changed.
bool SettingRow::isChanged() const
{
    if (!originalValue.isValid()) return false;
    return !SettingValuesEqual(originalValue, currentValue());
}

// Goes through setValue, so a reset is previewed and signalled like an edit by hand. Nothing is
// stored, and an entry without a default is left alone.
void SettingRow::reset()
{
    const QVariant value = entry.effectiveDefault();
    if (value.isValid()) setValue(value);
}

bool SettingRow::sliderHeld() const
{
    const auto* slider = editor ? editor->findChild<QSlider*>(QStringLiteral("SettingSlider")) : nullptr;
    return slider && slider->isSliderDown();
}

void SettingRow::onEditorChanged()
{
    if (updating) return;
    // Only a slider being dragged holds the preview back. Moving it with the keys does not set the
    // held state, so the preview then runs at once.
    if (entry.onChange && !(entry.kind == SettingKind::Slider && entry.liveOnRelease && sliderHeld()))
        entry.onChange(currentValue());
    updateModified();
    emit changed(this);
}

void SettingRow::updateModified()
{
    bool modified = false;
    // A disabled editor does not count as modified, since its value could not be reset by the user
    // anyway.
    if (entry.kind != SettingKind::Button && entry.kind != SettingKind::Custom && editor
        && editor->isEnabled()) {
        const QVariant fallback = entry.effectiveDefault();
        modified = fallback.isValid() && !SettingValuesEqual(fallback, currentValue());
    }
    if (resetButton) resetButton->setVisible(modified && !entry.stacked);
    // Restyling is done only when the state flips, not at each keystroke or slider step.
    if (property("modified").toBool() != modified) {
        setProperty("modified", modified);
        repolish(this);
    }
}

// Shows the label at value minus minimum, or the number itself when there is none. With a minimum
// of 0 and four labels, value 2 shows the third.
void SettingRow::updateSliderLabel()
{
    if (!valueLabel) return;
    const auto* slider = editor ? editor->findChild<QSlider*>(QStringLiteral("SettingSlider")) : nullptr;
    // Finds the slider through the row as long as editor has not been assigned.
    if (!slider) slider = findChild<QSlider*>(QStringLiteral("SettingSlider"));
    if (!slider) return;
    const int index = slider->value() - int(entry.min);
    if (index >= 0 && index < entry.valueLabels.size())
        valueLabel->setText(entry.valueLabels.at(index));
    else
        valueLabel->setText(QString::number(slider->value()));
}

bool SettingRow::eventFilter(QObject* watched, QEvent* event)
{
    // The enabled state can change after construction, and the modified mark depends on it.
    if (event->type() == QEvent::EnabledChange && watched == editor) {
        updateModified();
    } else if (event->type() == QEvent::Wheel) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Over an editor without focus the wheel goes to the page's scroll bar, and returning true
        // keeps the editor from changing its value as well. Once the editor has focus, the event
        // passes through.
        if (widget && !widget->hasFocus() && browser && browser->scrollArea) {
            QApplication::sendEvent(browser->scrollArea->verticalScrollBar(), event);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
