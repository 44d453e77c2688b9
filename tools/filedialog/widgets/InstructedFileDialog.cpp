/*
 * Builds a QFileDialog from the parsed instructions, runs it modally and returns the user's
 * choice. Mode, filters, suffix, folder and file name are all set before the dialog runs, and
 * empty instructions leave Qt's defaults in place. The result is read from the dialog only when it
 * was accepted.
 */
#include "tools/filedialog/widgets/InstructedFileDialog.h"

#include "tools/filedialog/FileDialogInstructions.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QWindow>

#include <memory>

FileDialogChoice ShowInstructedFileDialog(const FileDialogInstructions& instructions)
{
    QFileDialog dialog(nullptr, instructions.title);
    if (instructions.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(
            instructions.severalFiles ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    const QStringList filters = instructions.nameFilters();
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // An index outside the list is ignored and the dialog keeps its own preselection; with two
        // filters only 0 and 1 get through to at().
        if (instructions.filterIndex >= 0 && instructions.filterIndex < filters.size())
            dialog.selectNameFilter(filters.at(instructions.filterIndex));
    }
    if (!instructions.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(instructions.defaultSuffix);
    if (!instructions.folder.isEmpty()) dialog.setDirectory(instructions.folder);
    // Comes after the folder is set, so that a bare file name is selected within that folder.
    if (!instructions.fileName.isEmpty()) dialog.selectFile(instructions.fileName);

    // Only an X11 window identifier can be wrapped; the foreign window must
    // outlive the dialog that names it as its parent.
    std::unique_ptr<QWindow> owner;
    if (instructions.owner != 0 && QGuiApplication::platformName() == QLatin1String("xcb")) {
        owner.reset(QWindow::fromWinId(WId(instructions.owner)));
        // Called for its side effect: it creates the native window, and until then windowHandle()
        // is null and could take no transient parent.
        dialog.winId();
        if (owner && dialog.windowHandle()) dialog.windowHandle()->setTransientParent(owner.get());
    }

    FileDialogChoice choice;
    choice.accepted = dialog.exec() == QDialog::Accepted;
    if (choice.accepted) {
        choice.files = dialog.selectedFiles();
        // Maps the filter's text back to its position in the list: with "Text (*.txt)" and "All
        // (*)", choosing the latter gives 1. A text not in the list would give -1.
        choice.filterIndex = filters.isEmpty() ? 0 : int(filters.indexOf(dialog.selectedNameFilter()));
    }
    return choice;
}
