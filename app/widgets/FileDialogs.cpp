#include "app/widgets/FileDialogs.h"

#include "app/Preferences.h"
#include "app/widgets/InputHold.h"
#include "core/AppContext.h"

#include <QFileDialog>
#include <QWidget>

namespace {

FileDialogResponder* responder = nullptr;

bool useQtDialog()
{
    const Preferences* prefs = theApp.preferences;
    return prefs && (prefs->BypassSystemDialogs || !prefs->UseExternalFileDialog);
}

} // namespace

void SetFileDialogResponder(FileDialogResponder* newResponder)
{
    responder = newResponder;
}

QStringList RunFileDialogWith(const QString& program, QWidget* parent, const QString& title,
    const QStringList& filters, int* filterIndex, const QString& folder, FileDialogMode mode,
    const QString& proposedName, const QString& defaultSuffix)
{
    int index = *filterIndex;
    QStringList result;
    FileDialogRequest request;
    request.mode = mode;
    request.title = title;
    request.filters = filters;
    request.filterIndex = index;
    request.folder = folder;
    request.proposedName = proposedName;
    request.defaultSuffix = defaultSuffix;
    bool showQt = !responder && useQtDialog();
    if (responder) {
        result = responder->answer(request);
    } else if (!showQt) {
        request.parentWindowId = parent ? qint64(parent->window()->winId()) : 0;
        // The helper's dialog stands for a modal one: while the event loop
        // runs for it, the caller (an export, a job's save) waits on what it
        // holds, and the windows behind take no input.
        ExternalDialogOutcome outcome;
        {
            const InputHold hold;
            outcome = LaunchExternalFileDialog(program, request);
        }
        showQt = outcome.failed;
        if (!outcome.failed) {
            result = outcome.paths;
            if (outcome.filterIndex >= 0) index = outcome.filterIndex;
        }
    }
    if (showQt) {
        QFileDialog dialog(parent, title);
        dialog.setNameFilters(filters);
        dialog.setDirectory(folder);
        if (mode == SaveFile) {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            if (!proposedName.isEmpty()) dialog.selectFile(proposedName);
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(mode == OpenFiles ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        }
        if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
        if (theApp.preferences && theApp.preferences->BypassSystemDialogs)
            dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (dialog.exec() == QDialog::Accepted) {
            index = int(filters.indexOf(dialog.selectedNameFilter()));
            result = dialog.selectedFiles();
        }
    }
    if (mode == SaveFile && !result.isEmpty())
        result[0] = CompleteSaveName(result[0], filters, index, defaultSuffix);
    *filterIndex = index;
    return result;
}

QStringList RunExternalFileDialog(QWidget* parent, const QString& title, const QStringList& filters,
    int* filterIndex, const QString& folder, FileDialogMode mode, const QString& proposedName,
    const QString& defaultSuffix)
{
    return RunFileDialogWith(ExternalFileDialogProgram(), parent, title, filters, filterIndex, folder, mode,
        proposedName, defaultSuffix);
}

QStringList RunExternalFileDialogSimple(QWidget* parent, const QString& title, const QString& filter,
    const QString& folder, FileDialogMode mode, const QString& proposedName, const QString& defaultSuffix)
{
    int index = 0;
    return RunExternalFileDialog(
        parent, title, { filter }, &index, folder, mode, proposedName, defaultSuffix);
}
