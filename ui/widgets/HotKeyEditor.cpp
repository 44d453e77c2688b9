#include "ui/widgets/HotKeyEditor.h"

#include "ui_HotKeyEditor.h"

#include "app/SettingsPaths.h"
#include "app/widgets/FileDialogs.h"
#include "app/widgets/HotkeyManager.h"
#include "app/widgets/HotkeyRules.h"
#include "app/widgets/MessageBoxes.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

namespace {

constexpr const char HotkeyExtension[] = "qnhk";

} // namespace

HotKeyEditor::HotKeyEditor(HotkeyManager& m, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::HotKeyEditor>())
    , manager(m)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->twCommands->setSortingEnabled(true);
    ui->twCommands->sortByColumn(0, Qt::AscendingOrder);
    uncategorizedName = tr("Uncategorized");
    allowedPlainKeys = PlainShortcutKeys();
    for (QAction* action : manager.registeredActions)
        openingShortcuts.insert(action, action->shortcut());
    LoadCategories();
}

HotKeyEditor::~HotKeyEditor() = default;

void HotKeyEditor::LoadCategories()
{
    ui->lwCategories->clear();
    for (const auto& [key, group] : manager.groups) {
        if (!group || group->actions.isEmpty()) continue;
        QString name;
        if (key.isEmpty()) {
            name = uncategorizedName;
        } else if (group->widget && group->widget->metaObject() == &QMenu::staticMetaObject) {
            name = static_cast<QMenu*>(group->widget)->title().remove(QLatin1Char('&')) + tr(" Menu");
        } else if (group->widget && group->widget->metaObject() == &QToolBar::staticMetaObject) {
            name = group->widget->windowTitle() + tr(" Toolbar");
        }
        auto* item = new QListWidgetItem(name, ui->lwCategories);
        item->setData(Qt::UserRole, key);
    }
    ui->ksEditKey->setEnabled(false);
    if (ui->lwCategories->count() > 0) {
        ui->lwCategories->setCurrentRow(0);
        on_lwCategories_currentRowChanged(0);
    } else {
        ui->twCommands->clear();
    }
}

void HotKeyEditor::AddCommandRow(QAction* action)
{
    auto* row = new QTreeWidgetItem(ui->twCommands);
    row->setText(0, manager.ActionDisplayName(action));
    row->setText(1, action->shortcut().toString(QKeySequence::NativeText));
    row->setToolTip(0, action->toolTip());
    row->setData(0, Qt::UserRole, action->objectName());
}

void HotKeyEditor::on_lwCategories_currentRowChanged(int currentRow)
{
    // A search keeps its results while another category is chosen.
    if (!searchText.isEmpty()) return;
    ui->twCommands->clear();
    if (const QListWidgetItem* item = ui->lwCategories->item(currentRow)) {
        const auto found = manager.groups.find(item->data(Qt::UserRole).toString());
        if (found != manager.groups.end() && found->second)
            for (QAction* action : std::as_const(found->second->actions))
                AddCommandRow(action);
    }
    ui->twCommands->resizeColumnToContents(0);
    ui->twCommands->resizeColumnToContents(1);
}

void HotKeyEditor::showSearchResults()
{
    ui->twCommands->clear();
    for (QAction* action : manager.SearchActions(searchText))
        AddCommandRow(action);
    ui->twCommands->resizeColumnToContents(0);
    ui->twCommands->resizeColumnToContents(1);
}

void HotKeyEditor::on_leSearch_textChanged(const QString& arg1)
{
    searchText = arg1;
    if (!searchText.isEmpty())
        showSearchResults();
    else
        on_lwCategories_currentRowChanged(ui->lwCategories->currentRow());
}

void HotKeyEditor::on_twCommands_itemSelectionChanged()
{
    editingAction = nullptr;
    const QList<QTreeWidgetItem*> selected = ui->twCommands->selectedItems();
    if (selected.size() == 1) {
        if (QAction* action = manager.FindActionByName(selected.first()->data(0, Qt::UserRole).toString())) {
            editingAction = action;
            const QSignalBlocker blocker(ui->ksEditKey);
            ui->ksEditKey->setKeySequence(action->shortcut());
            ui->ksEditKey->setEnabled(true);
        }
        return;
    }
    ui->ksEditKey->clear();
    ui->ksEditKey->setEnabled(false);
}

bool HotKeyEditor::AssignShortcut(const QKeySequence& keys)
{
    if (!editingAction) return false;
    const QString shown = keys.toString(QKeySequence::NativeText);
    if (QAction* holder = manager.FindAction(keys)) {
        ui->lblStatus->setText(tr("%0 is already used by %1")
                                   .replace(QLatin1String("%0"), shown)
                                   .replace(QLatin1String("%1"), manager.ActionDisplayName(holder)));
        ui->ksEditKey->clear();
        return false;
    }
    for (int i = 0; i < keys.count(); ++i) {
        const QString chord = QKeySequence(keys[i]).toString(QKeySequence::PortableText);
        if (chord.isEmpty() || chord.contains(QLatin1String("Alt+")) || chord.contains(QLatin1String("Ctrl+"))
            || allowedPlainKeys.contains(chord))
            continue;
        ui->lblStatus->setText(
            tr("%0 uses an un-modified character key").replace(QLatin1String("%0"), shown));
        ui->ksEditKey->clear();
        return false;
    }
    manager.SetShortcut(editingAction, keys);
    const QList<QTreeWidgetItem*> selected = ui->twCommands->selectedItems();
    if (selected.size() == 1)
        selected.first()->setText(1, editingAction->shortcut().toString(QKeySequence::NativeText));
    return true;
}

void HotKeyEditor::on_ksEditKey_editingFinished()
{
    if (editingAction) AssignShortcut(ui->ksEditKey->keySequence());
}

void HotKeyEditor::on_pbClear_clicked()
{
    if (!editingAction) return;
    ui->ksEditKey->clear();
    AssignShortcut(QKeySequence());
}

QString HotKeyEditor::HotkeyFileFilter() const
{
    return tr("%1 Hotkey file (*.%2)").arg(QStringLiteral("Quenmark"), QLatin1String(HotkeyExtension));
}

void HotKeyEditor::on_pbExport_clicked()
{
    const QStringList chosen = RunExternalFileDialogSimple(this, tr("Export Hotkeys"), HotkeyFileFilter(),
        GetDocumentsDir(), SaveFile, QString(), QLatin1String(HotkeyExtension));
    if (chosen.isEmpty()) return;
    QString error;
    if (!manager.SaveShortcuts(chosen.first(), &error))
        ShowWarning(tr("Export Hotkeys"), error, false, false, this);
}

void HotKeyEditor::on_pbImport_clicked()
{
    const QStringList chosen = RunExternalFileDialogSimple(
        this, tr("Import Hotkeys"), HotkeyFileFilter(), GetDocumentsDir(), OpenFile);
    if (chosen.isEmpty()) return;
    if (LoadActionShortcuts(manager, chosen.first())) LoadCategories();
}

void HotKeyEditor::on_pbResetAll_clicked()
{
    if (!ShowWarning(tr("Are you sure?"),
            tr("This will reset all shortcut keys back to their original values.\nAre you sure?"), true,
            false, this))
        return;
    manager.SyncShortcuts();
    LoadCategories();
}

void HotKeyEditor::on_HotKeyEditor_accepted()
{
    QString error;
    if (!manager.SaveShortcuts(GetSettingsDir() + QStringLiteral("/hotkeys.json"), &error))
        ShowWarning(tr("Hotkey Editor"), error, false, false, this);
}

void HotKeyEditor::reject()
{
    // Shortcuts act while the dialog is open; Cancel takes them back.
    for (auto it = openingShortcuts.cbegin(); it != openingShortcuts.cend(); ++it)
        if (manager.registeredActions.contains(it.key()) && it.key()->shortcut() != it.value())
            manager.SetShortcut(it.key(), it.value());
    QDialog::reject();
}
