/*
 * Turns the cut operations into G-code files whose names come from a template the user types or
 * picks as a preset. The template is parsed once, each operation with output gets a path from it,
 * and operations that share a path are collected in groups, which Export hands to the writer
 * together with the job runner. Typing applies the template after a short delay, a preset at once,
 * so Export first applies a pending template, or groups would still belong to the former one. The
 * preset box and the template field follow each other with signals blocked, to keep one from
 * answering the other.
 */
#include "ui/operations/widgets/OperationsExport.h"

#include "ui_OperationsExport.h"

#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/CutSetting.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "project/Project.h"
#include "ui/operations/widgets/OperationsView.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QJsonValue>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStyle>

namespace {

// Emoji pictures would need a colour emoji font, which most desktops lack:
// the rows carry icons, and the syntax table a check mark every text font has.
const QString SplitMark = QStringLiteral("\u2713");

// The style's own icon steps in where the desktop has no icon theme or the theme lacks this name.
// It needs a running QApplication, so no icon may be built during static initialisation.
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QLatin1String(name), QApplication::style()->standardIcon(fallback));
}

QIcon FileIcon()
{
    return ThemeIcon("text-x-generic", QStyle::SP_FileIcon);
}

QIcon FolderIcon()
{
    return ThemeIcon("folder", QStyle::SP_DirIcon);
}

void SetOperationIcon(QTreeWidgetItem* item, const CutSetting* operation)
{
    item->setIcon(0, OperationsView::TypeIcon(operation->GetType()));
}

// No device, or a device without the setting, counts as having no tool changer, so the warning in
// applyCurrentFormat is shown rather than left out.
bool DeviceHasToolChanger()
{
    return theApp.currentDevice
        && theApp.currentDevice->Settings.value(QLatin1String("HasATC")).toBool(false);
}

// The folder of the project's file, else the documents folder.
QString ProjectFolder()
{
    const Project* project = theApp.project;
    // A project that was never given a file name has no folder of its own and falls through to the
    // documents folder.
    if (project && !project->fileName.isEmpty()) return QFileInfo(project->fileName).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Returns the format of the first built-in entry in store order, or an empty string if there is
// none. The position in entries() is also the index that formatOf takes.
QString FirstBuiltInFormat(const OperationsExportPresets& presets)
{
    const QList<OperationsExportPresets::Entry>& entries = presets.entries();
    for (int i = 0; i < entries.size(); ++i)
        if (OperationsExportPresets::stateOf(entries[i].data) == OperationsExportPresets::BuiltIn)
            return presets.formatOf(i);
    return QString();
}

// Accepts both kinds of slash, since a template may hold either. The result is the index of the
// last one, 3 for "a/b\c.nc", or -1 for a bare file name.
qsizetype LastSeparator(const QString& path)
{
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

} // namespace

// The two dialogs are reached through members, so a caller can put its own functions in their
// place. The widgets must exist before initPanel fills them, and initPanel must set the template
// before collectOperations works out file names from it.
OperationsExport::OperationsExport(JobRunner runner, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::OperationsExport>())
    , runJob(std::move(runner))
{
    askText = [this](const QString& title, const QString& label, const QString& text, bool* ok) {
        return QInputDialog::getText(this, title, label, QLineEdit::Normal, text, ok);
    };
    // An empty string means that the user cancelled; on_tbPathSelect_clicked then keeps the old
    // path.
    chooseFolder = [this](const QString& start) {
        QFileDialog dialog(this);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setDirectory(start);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().first();
    };
    ui->setupUi(this);
    initPanel();
    collectOperations();
}

// Defined here, where Ui::OperationsExport is a complete type, because the unique_ptr that holds
// the form needs that to delete it.
OperationsExport::~OperationsExport() = default;

// The registry's order is the cutting order used for numbering, for the trees and for the writer.
// Without a registry the list is empty and the panel simply has no rows.
QList<CutSetting*> OperationsExport::orderedOperations() const
{
    return theApp.cutRegistry ? theApp.cutRegistry->Cuts() : QList<CutSetting*>();
}

void OperationsExport::initPanel()
{
    // Every change of the template restarts this timer, so the trees are rebuilt once, 250 ms
    // after the last keystroke, and not for each letter.
    formatTimer.setSingleShot(true);
    formatTimer.setInterval(250);
    formatTimer.setTimerType(Qt::CoarseTimer);
    connect(&formatTimer, &QTimer::timeout, this, &OperationsExport::applyCurrentFormat);
    ui->twSyntax->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    addSyntax();
    // The tool buttons take their enabled state from these actions, which is why setPresetState
    // only has to switch the actions.
    ui->tbPresetSave->setDefaultAction(ui->actionPreset_Save);
    ui->tbPresetRename->setDefaultAction(ui->actionPreset_Rename);
    ui->tbPresetDelete->setDefaultAction(ui->actionPreset_Delete);
    // The preset entries must be there before the template is set further down, because setting it
    // looks for the entry that matches.
    populatePresets();
    ui->tabWidget->setCurrentWidget(ui->tabFiles);

    ui->tvFiles->setHeaderLabels({ tr("File Operations", "list of cut operations for a file"),
        tr("Mode", "cut type"), tr("Tool", "tool description") });
    const int fileWidths[] = { 400, 150, 150 };
    for (int column = 0; column < 3; ++column)
        ui->tvFiles->setColumnWidth(column, fileWidths[column]);
    ui->tvOperations->setHeaderLabels({ tr("Operation", "cut name"), tr("Mode", "cut type"),
        tr("Tool", "tool description"), tr("File", "output file") });
    const int operationWidths[] = { 200, 100, 100, 400 };
    for (int column = 0; column < 4; ++column)
        ui->tvOperations->setColumnWidth(column, operationWidths[column]);
    const int syntaxWidths[] = { 150, 50, 600 };
    for (int column = 0; column < 3; ++column)
        ui->twSyntax->setColumnWidth(column, syntaxWidths[column]);

    ui->leWarning->clear();
    ui->leWarning->hide();
    {
        const int edge = ui->leWarning->fontMetrics().height();
        ui->lbWarningIcon->setPixmap(
            ThemeIcon("dialog-warning", QStyle::SP_MessageBoxWarning).pixmap(QSize(edge, edge)));
        ui->lbWarningIcon->hide();
    }
    ui->tbPathSelect->setIcon(ThemeIcon("document-open-folder", QStyle::SP_DirOpenIcon));
    ui->tbPathSelect->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const UserDeviceDef* device = theApp.currentDevice;
    // Connected before the folder is filled in, so that the first setText already brings the
    // export button up to date.
    connect(ui->lePath, &QLineEdit::textChanged, this, &OperationsExport::updateExportButton);
    // The last export's folder and template; the first time, the project's
    // folder and the first preset, so that the panel opens ready to write.
    QString folder = device ? device->LastMachineExportPath : QString();
    if (folder.isEmpty()) folder = ProjectFolder();
    ui->lePath->setText(QDir::toNativeSeparators(folder));
    QString format = device ? device->LastMachineExportFormat : QString();
    if (format.isEmpty()) format = FirstBuiltInFormat(presetStore);
    {
        // Cleared silently so that the setText below is a real change and emits textChanged, even
        // if the form came with the same text.
        const QSignalBlocker blocker(ui->leFormatString);
        ui->leFormatString->clear();
    }
    ui->leFormatString->setText(format);
    // An empty template changes nothing in the cleared field, so no signal comes and the handler
    // has to be called by hand to set the preset actions and the button.
    if (format.isEmpty()) on_leFormatString_textChanged(format);
}

void OperationsExport::addSyntax()
{
    QTableWidget* table = ui->twSyntax;
    table->setRowCount(0);
    // The syntax object calls back once per code and each call appends a row. Column 0 keeps the
    // code with its braces, because a double-click inserts that cell's text as it stands.
    names.addSyntax([table](const OperationsExportSyntax::SyntaxEntry& entry) {
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(QLatin1Char('{') + entry.name + QLatin1Char('}')));
        auto* splits
            = new QTableWidgetItem(entry.flags & OperationsExportSyntax::Splits ? SplitMark : QString());
        splits->setTextAlignment(Qt::AlignCenter);
        table->setItem(row, 1, splits);
        table->setItem(row, 2, new QTableWidgetItem(entry.description));
    });
}

// Rebuilds the operations list from the registry. Numbering gets the complete list, including
// operations whose output is off, while only those with output get a row. The file column stays
// empty until applyCurrentFormat fills it at the end.
void OperationsExport::collectOperations()
{
    const QList<CutSetting*> ordered = orderedOperations();
    names.number(ordered);
    ui->tvOperations->clear();
    for (CutSetting* op : ordered)
        if (op->doOutput) addOperationRow(op);
    applyCurrentFormat();
}

void OperationsExport::addOperationRow(CutSetting* operation)
{
    auto* item = new CutSettingTreeItem(operation);
    item->setText(0, operation->name);
    SetOperationIcon(item, operation);
    item->setData(0, Qt::UserRole, QVariant::fromValue(qint64(reinterpret_cast<quintptr>(operation))));
    item->setText(1, CutSetting::TypeDisplayName(operation->GetType()));
    const cncToolDef& tool = operation->ToolDef;
    item->setText(2, tr("%1 %2").arg(cncToolDef::KindDisplayName(tool.type), tool.DiameterText(false)));
    ui->tvOperations->addTopLevelItem(item);
}

// Brings everything that depends on the template in line with the text in the field: the parsed
// form, the file column, the files tree with its groups, and the tool changer warning. The parsing
// has to come first, as the names are made from its result.
void OperationsExport::applyCurrentFormat()
{
    parsed = names.parseFormat(ui->leFormatString->text());
    QTreeWidget* rows = ui->tvOperations;
    for (int i = 0; i < rows->topLevelItemCount(); ++i) {
        auto* item = static_cast<CutSettingTreeItem*>(rows->topLevelItem(i));
        const QString path = fileNameFor(item->operation);
        item->setText(3, path);
        // An empty path means the operation will be written to no file; its cell then shows
        // neither text nor icon.
        item->setIcon(3, path.isEmpty() ? QIcon() : FileIcon());
    }
    rebuildFilesTree();

    QString warning;
    // The warning needs all three: at least two tools, a template that does not split the output,
    // and no tool changer. With one tool, or with a splitting template, it stays hidden.
    if (names.toolCount() >= 2 && !OperationsExportSyntax::splitsOutput(parsed) && !DeviceHasToolChanger())
        warning = tr("You do not have an Automatic Tool Changer and have not split the files on Sequence, "
                     "Operation or "
                     "Tool index",
            "automatic tool changer warning message");
    ui->leWarning->setText(warning);
    ui->leWarning->setVisible(!warning.isEmpty());
    ui->lbWarningIcon->setVisible(!warning.isEmpty());
}

// Builds the files tree and the groups in one pass, so that what the user sees is what gets
// exported. Operations are appended in registry order, so a group such as "a.nc" holds its
// operations in the order they are cut.
void OperationsExport::rebuildFilesTree()
{
    // The index holds bare pointers to the tree's items, so it must be emptied whenever the tree
    // is cleared; a leftover entry would point to a deleted item.
    treeIndex.clear();
    groups.clear();
    ui->tvFiles->clear();
    for (CutSetting* op : orderedOperations()) {
        if (!op->doOutput) continue;
        const QString path = fileNameFor(op);
        // An operation without a file name joins no group and is left out of the export.
        if (path.isEmpty()) continue;
        QTreeWidgetItem* file = fileTreeItem(path, false);
        groups[path].append(op);
        auto* row = new CutSettingTreeItem(op);
        row->setText(0, op->name);
        SetOperationIcon(row, op);
        row->setText(1, CutSetting::TypeDisplayName(op->GetType()));
        row->setText(2, op->ToolDef.DisplayName());
        file->addChild(row);
    }
    ui->tvFiles->expandAll();
}

// Finds or creates the row of a path, creating missing parent folders by calling itself. For
// "jobs/top/a.nc" it makes the leaf "a.nc", then asks for the folder "jobs/top", which in turn
// asks for "jobs"; "jobs" has no parent and becomes a top-level row. A second file in "jobs/top"
// finds that folder in treeIndex and is added beside the first.
QTreeWidgetItem* OperationsExport::fileTreeItem(const QString& path, bool folder)
{
    if (QTreeWidgetItem* item = treeIndex.value(path)) return item;
    const qsizetype cut = LastSeparator(path);
    auto* item = new QTreeWidgetItem;
    // Without a separator cut is -1, so mid starts at 0 and the whole path is the row's text.
    item->setText(0, path.mid(cut + 1));
    item->setIcon(0, folder ? FolderIcon() : FileIcon());
    const QString parent = cut < 0 ? QString() : path.left(cut);
    // The current folder and the root get no row of their own: "./a.nc" and "/a.nc" both stand at
    // the top level.
    if (!parent.isEmpty() && parent != QLatin1String(".") && parent != QLatin1String("/"))
        fileTreeItem(parent, true)->addChild(item);
    else
        ui->tvFiles->addTopLevelItem(item);
    treeIndex.insert(path, item);
    // Only files open a group. A folder must not, since each key of groups is taken as an output
    // file.
    if (!folder && !groups.contains(path)) groups.insert(path, {});
    return item;
}

// Writes the groups below the chosen folder and returns whether that succeeded. Failures have been
// reported to the user by the time it returns false, so callers need no message of their own.
bool OperationsExport::Export()
{
    // A template typed within the last 250 ms is not in groups yet; without this step the files
    // would get the names of the previous template.
    if (formatTimer.isActive()) {
        formatTimer.stop();
        applyCurrentFormat();
    }
    const QString folder = ui->lePath->text();
    const QString format = ui->leFormatString->text();
    if (!CreateMissingFolder(folder)) return false;
    const OperationsExportWriter::Result result
        = OperationsExportWriter::Export(folder, groups, orderedOperations(), runJob);
    // Kept on failure as well, so exportSummary speaks of the latest attempt and not of an earlier
    // one.
    written = result.written;
    if (!result.ok) {
        if (result.critical)
            ShowCritical(result.title, result.text);
        else
            ShowWarning(result.title, result.text);
        return false;
    }
    // Remembered only after a successful export, so a mistyped folder or template does not become
    // the next default.
    if (UserDeviceDef* device = theApp.currentDevice) {
        device->LastMachineExportPath = folder;
        device->LastMachineExportFormat = format;
    }
    return true;
}

// Returns true when the export may go on. It refuses a path that names a file, and it asks before
// creating anything; declining ends the export without touching the disk.
bool OperationsExport::CreateMissingFolder(const QString& folder)
{
    // An empty folder is the writer's to refuse, with its own message.
    if (folder.trimmed().isEmpty() || QFileInfo(folder).isDir()) return true;
    const QString shown = QDir::toNativeSeparators(folder);
    if (QFileInfo::exists(folder)) {
        ShowCritical(tr("Export failed"), tr("'%1' is a file, not a folder").arg(shown));
        return false;
    }
    if (!ShowWarning(tr("Create Folder"),
            tr("The export directory '%1' does not exist. Do you want to create it?").arg(shown), true, true,
            this))
        return false;
    // mkpath also creates missing parent folders, so a path several levels deep works in one call.
    if (QDir().mkpath(folder)) return true;
    ShowCritical(tr("Export failed"), tr("The export directory '%1' could not be created").arg(shown));
    return false;
}

// Gives three different texts: for no file, for one file with its full name, and for several with
// their number and the cleaned folder. It describes the last run of Export, though the folder is
// read from the field as it is now.
QString OperationsExport::exportSummary() const
{
    if (written.isEmpty()) return tr("No G-code file was written: no operation has a file name");
    if (written.size() == 1) return tr("G-code written to %1").arg(QDir::toNativeSeparators(written.first()));
    return tr("%n G-code file(s) written to %1", nullptr, int(written.size()))
        .arg(QDir::toNativeSeparators(QDir::cleanPath(QDir(ui->lePath->text()).absolutePath())));
}

// For a host that decides the folder itself. The save and cancel buttons disappear with the path
// controls, so the host has to start and end the export.
void OperationsExport::setFixedOutputFolder(const QString& folder)
{
    ui->lePath->setText(folder);
    for (QWidget* widget : { static_cast<QWidget*>(ui->lePath), static_cast<QWidget*>(ui->lbPath),
             static_cast<QWidget*>(ui->tbPathSelect), static_cast<QWidget*>(ui->pbSave),
             static_cast<QWidget*>(ui->pbCancel) })
        widget->hide();
}

void OperationsExport::on_pbSave_clicked()
{
    if (formatTimer.isActive()) {
        formatTimer.stop();
        applyCurrentFormat();
    }
    // On failure no signal is sent, so the panel stays open and the user can correct the folder or
    // template.
    if (Export()) emit ExportCompleted();
}

void OperationsExport::on_pbCancel_clicked()
{
    emit ExportCancelled();
}

void OperationsExport::on_tbPathSelect_clicked()
{
    const QString chosen = chooseFolder ? chooseFolder(ui->lePath->text()) : QString();
    if (!chosen.isEmpty()) ui->lePath->setText(chosen);
}

// Inserts the code of the clicked row at the cursor, with "-" between it and any text before it.
// With the cursor after the "a" of "a.nc", the code {x} gives "a-{x}.nc". With the cursor at the
// end, the code goes before the file extension, so "a.nc" gives the same result.
void OperationsExport::on_twSyntax_cellDoubleClicked(int row, int)
{
    const QTableWidgetItem* cell = ui->twSyntax->item(row, 0);
    if (!cell) return;
    const QString code = cell->text();
    const QString separator = QStringLiteral("-");
    QLineEdit* field = ui->leFormatString;
    const QString text = field->text();
    const int cursor = field->cursorPosition();
    QString result;
    int position = 0;
    if (cursor < text.size()) {
        QString left = text.left(cursor);
        if (!left.isEmpty()) left += separator;
        left += code;
        result = left + text.mid(cursor);
        position = int(left.size());
    } else {
        const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
        const qsizetype brace = text.lastIndexOf(QLatin1Char('}'));
        // A dot counts as the start of an extension only if no closing brace follows it. In
        // "v1.{x}" the dot belongs to the name, so the next code {y} is appended as "v1.{x}-{y}".
        if (dot < 0 || dot < brace) {
            result = text.isEmpty() ? code : text + separator + code;
            position = int(result.size());
        } else {
            QString left = text.left(dot);
            if (!left.isEmpty()) left += separator;
            left += code;
            result = left + text.mid(dot);
            position = int(left.size());
        }
    }
    field->setText(result);
    field->setFocus();
    // setText leaves the cursor at the end, so it is set afterwards, right behind the new code. A
    // second double-click then continues from there: "a-{x}.nc" becomes "a-{x}-{y}.nc".
    field->setCursorPosition(position);
}

// ---- Presets.

void OperationsExport::populatePresets()
{
    presetStore.populate();
    fillPresetBox();
}

void OperationsExport::fillPresetBox()
{
    // Refilling makes the blank entry current first, which leaves the
    // template alone; the caller selects the entry it wants.
    QComboBox* box = ui->cbPreset;
    box->clear();
    // Entries are added in store order, so an index of the box is also an index into the store;
    // formatOf and entryForFormat depend on that.
    for (const OperationsExportPresets::Entry& entry : presetStore.entries())
        box->addItem(entry.text, entry.data);
}

// Built-in and custom templates can be saved under a new name, and only a user's preset can be
// renamed or deleted. The blank entry's state, None, switches all three off.
void OperationsExport::setPresetState(OperationsExportPresets::State state)
{
    const bool user = state == OperationsExportPresets::User;
    const bool saveable
        = state == OperationsExportPresets::BuiltIn || state == OperationsExportPresets::Custom;
    ui->actionPreset_Save->setEnabled(saveable);
    ui->actionPreset_Rename->setEnabled(user);
    ui->actionPreset_Delete->setEnabled(user);
}

void OperationsExport::selectEntry(int entry)
{
    // A negative entry means the store found none, and the current selection stays.
    if (entry >= 0) ui->cbPreset->setCurrentIndex(entry);
}

// Loads the chosen preset into the template field. The blank entry carries no format, so it
// changes only the actions and leaves the typed text alone.
void OperationsExport::on_cbPreset_currentIndexChanged(int index)
{
    const OperationsExportPresets::State state
        = OperationsExportPresets::stateOf(ui->cbPreset->itemData(index));
    setPresetState(state);
    if (state == OperationsExportPresets::None) return;
    const QString format = presetStore.formatOf(index);
    if (format.isEmpty()) return;
    {
        const QSignalBlocker blocker(ui->leFormatString);
        ui->leFormatString->setText(format);
    }
    // The choice is applied at once, so a run still pending from earlier typing is dropped; it
    // would only rebuild the same trees again.
    formatTimer.stop();
    applyCurrentFormat();
}

// Keeps the preset box in step with typing: the box moves to the entry whose format equals the
// text, or to the blank entry 0 if none does. Its signal is blocked, because the box's handler
// would write the template back into the field being edited and apply it without the delay.
void OperationsExport::on_leFormatString_textChanged(const QString& text)
{
    const int wanted = presetStore.entryForFormat(text);
    QComboBox* box = ui->cbPreset;
    if (wanted != box->currentIndex()) {
        {
            const QSignalBlocker blocker(box);
            box->setCurrentIndex(wanted);
        }
        const OperationsExportPresets::State state = OperationsExportPresets::stateOf(box->itemData(wanted));
        // The blank entry's own state is None, but here a typed template stands behind it, so it
        // is treated as Custom and can be saved.
        setPresetState(state == OperationsExportPresets::None ? OperationsExportPresets::Custom : state);
    } else if (wanted == 0) {
        setPresetState(OperationsExportPresets::Custom);
    }
    formatTimer.start();
    updateExportButton();
}

// True if the folder is not blank and at least one operation with output gets a file name. It
// stops at the first such operation.
bool OperationsExport::hasTarget() const
{
    if (ui->lePath->text().trimmed().isEmpty()) return false;
    // The template as typed, which the files tree may not show yet.
    const OperationsExportSyntax::Parsed typed = names.parseFormat(ui->leFormatString->text());
    for (const CutSetting* op : orderedOperations())
        if (op->doOutput && !names.fileNameFor(typed, op).isEmpty()) return true;
    return false;
}

void OperationsExport::updateExportButton()
{
    // Without a device nothing can be generated, and the folder and the
    // template have nowhere to be kept; without a folder and a file name
    // there is nothing to write.
    ui->pbSave->setEnabled(theApp.currentDevice && hasTarget());
}

// Brings the box in line with the store after a save or rename. A taken name or a cancelled change
// left the store as it was, so the box is not refilled in those cases.
void OperationsExport::showPresetResult(OperationsExportPresets::Result result, const QString& name)
{
    switch (result) {
    case OperationsExportPresets::NameTaken:
        ShowCritical(
            tr("Save Operations Export Preset"), tr("A preset named \"%1\" already exists").arg(name));
        break;
    case OperationsExportPresets::WriteFailed:
        // The file keeps what it had, and the reload shows it; the user must
        // learn that the change was not kept.
        fillPresetBox();
        ShowCritical(tr("Save Operations Export Preset"), presetStore.saveError());
        // The refill left the blank entry current; this looks up the entry that matches the
        // template and sets the actions accordingly.
        on_leFormatString_textChanged(ui->leFormatString->text());
        break;
    case OperationsExportPresets::Done:
        fillPresetBox();
        // Selecting the entry runs the box's handler, which loads the stored format of the saved
        // or renamed preset.
        selectEntry(presetStore.entryOfUser(name));
        break;
    case OperationsExportPresets::Cancelled:
        break;
    }
}

void OperationsExport::on_actionPreset_Save_triggered()
{
    QString proposed = ui->cbPreset->currentText();
    if (proposed.isEmpty()) proposed = ui->leFormatString->text();
    bool ok = false;
    const QString name = askText ? askText(tr("Save Preset"), tr("Preset Name"), proposed, &ok) : QString();
    if (!ok || name.isEmpty()) return;
    showPresetResult(presetStore.addUser(name, ui->leFormatString->text()), name);
}

void OperationsExport::on_actionPreset_Rename_triggered()
{
    const QVariant data = ui->cbPreset->currentData();
    // The box may have moved on since the action was enabled, so the state is read again; only a
    // user's entry carries a name that can be changed.
    if (OperationsExportPresets::stateOf(data) != OperationsExportPresets::User) return;
    const QString from = data.toString();
    bool ok = false;
    const QString to = askText ? askText(tr("Rename Preset"), tr("Preset Name"), from, &ok) : QString();
    if (!ok || to.isEmpty()) return;
    showPresetResult(presetStore.rename(from, to), to);
}

void OperationsExport::on_actionPreset_Delete_triggered()
{
    const QVariant data = ui->cbPreset->currentData();
    if (OperationsExportPresets::stateOf(data) != OperationsExportPresets::User) return;
    const QString name = data.toString();
    if (!presetStore.userPresets().contains(name)) return;
    if (!ShowWarning(tr("Delete Operations Export Preset"),
            tr("Are you sure you want to delete the preset \"%1\"?").arg(name), true, false, this))
        return;
    const OperationsExportPresets::Result result = presetStore.remove(name);
    // Refilled whether or not the removal was written, so that the box shows what the store really
    // holds.
    fillPresetBox();
    if (result == OperationsExportPresets::WriteFailed)
        ShowCritical(tr("Delete Operations Export Preset"), presetStore.saveError());
    // The template text survives the deletion. Unless another preset has the same format, it now
    // counts as Custom and can be saved again.
    on_leFormatString_textChanged(ui->leFormatString->text());
}
