#include "machine/widgets/MacroEditDialog.h"

#include "machine/widgets/MacroShortcuts.h"
#include "ui_MacroEditDialog.h"

#include "app/widgets/HotkeyRules.h"

#include <QDialogButtonBox>
#include <QPushButton>

MacroEditDialog::MacroEditDialog(const DeviceMacro& m, ShortcutConflictCheck check, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::MacroEditDialog>())
    , conflictCheck(std::move(check))
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(m.Label.isEmpty() ? tr("New Macro") : tr("Edit Macro"));
    ui->leLabel->setText(m.Label);
    ui->pteContent->setPlainText(m.Content);
    ui->ksShortcut->setKeySequence(MacroKeys(m));

    connect(ui->leLabel, &QLineEdit::textEdited, this, &MacroEditDialog::onTextEdited);
    connect(ui->pbClearShortcut, &QPushButton::clicked, this, &MacroEditDialog::onClearShortcutClicked);
    connect(ui->ksShortcut, &QKeySequenceEdit::editingFinished, this,
        &MacroEditDialog::onShortcutEditingFinished);
    connect(
        ui->ksShortcut, &QKeySequenceEdit::keySequenceChanged, this, &MacroEditDialog::onShortcutKeyChanged);
    onTextEdited(ui->leLabel->text());
}

MacroEditDialog::~MacroEditDialog() = default;

void MacroEditDialog::showEvent(QShowEvent* event)
{
    onTextEdited(ui->leLabel->text());
    QDialog::showEvent(event);
}

void MacroEditDialog::onTextEdited(const QString& text)
{
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!text.trimmed().isEmpty());
}

void MacroEditDialog::onClearShortcutClicked()
{
    ui->ksShortcut->clear();
    ui->lblWarning->clear();
}

void MacroEditDialog::onShortcutKeyChanged()
{
    ui->lblWarning->clear();
}

void MacroEditDialog::onShortcutEditingFinished()
{
    ui->lblWarning->clear();
    const QKeySequence keys = ui->ksShortcut->keySequence();
    if (keys.isEmpty()) return;
    const QString shown = keys.toString(QKeySequence::NativeText);
    QString name;
    if (conflictCheck && conflictCheck(keys, name)) {
        ui->ksShortcut->clear();
        ui->lblWarning->setText(tr("%1 is already used by \"%2\". Shortcut cleared.",
            "Inline warning shown in the macro editor when a chosen shortcut collides with an "
            "existing binding")
                                    .arg(shown, name));
    } else if (UsesUnmodifiedKey(keys)) {
        // The macro moves the machine: a bare key would run it while typing.
        ui->ksShortcut->clear();
        ui->lblWarning->setText(tr("%1 uses an un-modified character key. Shortcut cleared.").arg(shown));
    }
}

void MacroEditDialog::macro(DeviceMacro& out) const
{
    const QString label = ui->leLabel->text().trimmed();
    if (!label.isEmpty()) out.Label = label;
    out.Content = ui->pteContent->toPlainText();
    if (!out.Content.endsWith(QLatin1Char('\n'))) out.Content += QLatin1Char('\n');
    out.Shortcut = ui->ksShortcut->keySequence().toString(QKeySequence::PortableText);
}
