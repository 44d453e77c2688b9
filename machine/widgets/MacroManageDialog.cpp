#include "machine/widgets/MacroManageDialog.h"

#include "machine/widgets/MacroEditDialog.h"
#include "machine/widgets/MacroShortcuts.h"
#include "ui_MacroManageDialog.h"

#include "app/widgets/HotkeyRules.h"
#include "app/widgets/MessageBoxes.h"

#include <QListWidgetItem>
#include <QPushButton>

namespace {

constexpr int ContentRole = Qt::UserRole;
constexpr int ShortcutRole = Qt::UserRole + 1;
constexpr int LabelRole = Qt::UserRole + 2;

} // namespace

MacroManageDialog::MacroManageDialog(const QList<DeviceMacro>& macros, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::MacroManageDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    for (const DeviceMacro& macro : macros)
        addItem(macro);

    connect(ui->lwMacros, &QListWidget::currentRowChanged, this, &MacroManageDialog::onCurrentRowChanged);
    connect(ui->lwMacros, &QListWidget::itemDoubleClicked, this, &MacroManageDialog::onItemDoubleClicked);
    connect(ui->pbAdd, &QPushButton::clicked, this, &MacroManageDialog::onAddClicked);
    connect(ui->pbEdit, &QPushButton::clicked, this, &MacroManageDialog::onEditClicked);
    connect(ui->pbDelete, &QPushButton::clicked, this, &MacroManageDialog::onDeleteClicked);
    connect(ui->pbMoveUp, &QPushButton::clicked, this, &MacroManageDialog::onUpClicked);
    connect(ui->pbMoveDown, &QPushButton::clicked, this, &MacroManageDialog::onDownClicked);
    onCurrentRowChanged();
}

MacroManageDialog::~MacroManageDialog() = default;

void MacroManageDialog::showEvent(QShowEvent* event)
{
    onCurrentRowChanged();
    QDialog::showEvent(event);
}

int MacroManageDialog::count() const
{
    return ui->lwMacros->count();
}

void MacroManageDialog::addItem(const DeviceMacro& macro)
{
    auto* item = new QListWidgetItem(ui->lwMacros);
    setItem(item, macro);
}

void MacroManageDialog::setItem(QListWidgetItem* item, const DeviceMacro& macro)
{
    item->setText(MacroItemText(macro));
    item->setData(ContentRole, macro.Content);
    item->setData(ShortcutRole, macro.Shortcut);
    item->setData(LabelRole, macro.Label);
}

DeviceMacro MacroManageDialog::macroAt(int row) const
{
    DeviceMacro macro;
    const QListWidgetItem* item = ui->lwMacros->item(row);
    if (!item) return macro;
    macro.Content = item->data(ContentRole).toString();
    macro.Shortcut = item->data(ShortcutRole).toString();
    macro.Label = item->data(LabelRole).toString();
    if (macro.Label.isEmpty()) macro.Label = item->text();
    return macro;
}

void MacroManageDialog::writeMacros(QList<DeviceMacro>& macros) const
{
    macros.clear();
    for (int row = 0; row < count(); ++row)
        macros.append(macroAt(row));
}

bool MacroManageDialog::shortcutConflict(int skipRow, const QKeySequence& keys, QString& name) const
{
    if (keys.isEmpty()) return false;
    for (int row = 0; row < count(); ++row) {
        if (row == skipRow) continue;
        const QListWidgetItem* item = ui->lwMacros->item(row);
        const QString shortcut = item->data(ShortcutRole).toString();
        if (shortcut.isEmpty()) continue;
        if (QKeySequence::fromString(shortcut, QKeySequence::NativeText).matches(keys)
            == QKeySequence::ExactMatch) {
            name = item->data(LabelRole).toString();
            if (name.isEmpty()) name = item->text();
            return true;
        }
    }
    return FindShortcutConflict(keys, name);
}

void MacroManageDialog::checkShortcut(int skipRow, DeviceMacro& macro)
{
    if (macro.Shortcut.isEmpty()) return;
    const QKeySequence keys = MacroKeys(macro);
    const QString shown = keys.toString(QKeySequence::NativeText);
    QString name;
    if (shortcutConflict(skipRow, keys, name)) {
        ShowWarning(tr("Shortcut Already In Use", "Title of a warning shown when a macro shortcut collides"),
            tr("The shortcut %1 is already used by \"%2\". The shortcut for this macro has been cleared.")
                .arg(shown, name),
            false, false, this);
        macro.Shortcut.clear();
    } else if (UsesUnmodifiedKey(keys)) {
        ShowWarning(tr("Shortcut Not Allowed"),
            tr("The shortcut %1 uses an un-modified character key. The shortcut for this macro has been "
               "cleared.")
                .arg(shown),
            false, false, this);
        macro.Shortcut.clear();
    }
}

void MacroManageDialog::onCurrentRowChanged()
{
    const int r = ui->lwMacros->currentRow();
    const int n = count();
    const bool valid = r >= 0 && r < n;
    ui->pbEdit->setEnabled(valid);
    ui->pbDelete->setEnabled(valid);
    ui->pbMoveUp->setEnabled(valid && r > 0);
    ui->pbMoveDown->setEnabled(valid && r < n - 1);
}

void MacroManageDialog::onAddClicked()
{
    auto* editor = new MacroEditDialog(
        DeviceMacro(),
        [this](const QKeySequence& keys, QString& name) { return shortcutConflict(-1, keys, name); }, this);
    connect(editor, &QDialog::finished, this, &MacroManageDialog::onAddFinished);
    editor->setWindowModality(Qt::WindowModal);
    editor->open();
}

void MacroManageDialog::onAddFinished(int result)
{
    auto* editor = qobject_cast<MacroEditDialog*>(sender());
    if (!editor) return;
    editor->deleteLater();
    if (result != QDialog::Accepted) return;
    DeviceMacro macro;
    editor->macro(macro);
    checkShortcut(-1, macro);
    addItem(macro);
    ui->lwMacros->setCurrentRow(count() - 1);
}

void MacroManageDialog::onEditClicked()
{
    const int row = ui->lwMacros->currentRow();
    if (row < 0 || row >= count()) return;
    auto* editor = new MacroEditDialog(
        macroAt(row),
        [this, row](const QKeySequence& keys, QString& name) { return shortcutConflict(row, keys, name); },
        this);
    connect(editor, &QDialog::finished, this, &MacroManageDialog::onEditFinished);
    editor->setWindowModality(Qt::WindowModal);
    editor->open();
}

void MacroManageDialog::onItemDoubleClicked(QListWidgetItem*)
{
    onEditClicked();
}

void MacroManageDialog::onEditFinished(int result)
{
    auto* editor = qobject_cast<MacroEditDialog*>(sender());
    if (editor) editor->deleteLater();
    const int row = ui->lwMacros->currentRow();
    if (editor && result == QDialog::Accepted && row >= 0 && row < count()) {
        DeviceMacro macro = macroAt(row);
        editor->macro(macro);
        checkShortcut(row, macro);
        setItem(ui->lwMacros->item(row), macro);
    }
    onCurrentRowChanged();
}

void MacroManageDialog::onDeleteClicked()
{
    const int row = ui->lwMacros->currentRow();
    if (row >= 0 && row < count()) delete ui->lwMacros->takeItem(row);
    onCurrentRowChanged();
}

void MacroManageDialog::swapRows(int a, int b)
{
    if (a < 0 || b < 0 || a >= count() || b >= count()) return;
    const DeviceMacro first = macroAt(a);
    const DeviceMacro second = macroAt(b);
    setItem(ui->lwMacros->item(a), second);
    setItem(ui->lwMacros->item(b), first);
    ui->lwMacros->setCurrentRow(b);
}

void MacroManageDialog::onUpClicked()
{
    const int row = ui->lwMacros->currentRow();
    swapRows(row, row - 1);
    onCurrentRowChanged();
}

void MacroManageDialog::onDownClicked()
{
    const int row = ui->lwMacros->currentRow();
    swapRows(row, row + 1);
    onCurrentRowChanged();
}
