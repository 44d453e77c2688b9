/*
 * Connects a JobDispatcher to the user interface by filling its callback members with message
 * boxes, file dialogs, a save progress dialog and input holds. The constructor does all the
 * wiring, and afterwards the dispatcher drives the dialogs through those callbacks. The progress
 * dialog and the stack of holds are shared state between them: opening comes before updating and
 * closing, and each hold is matched by a release.
 */
#include "machine/widgets/JobDispatchDialogs.h"

#include "app/widgets/FileDialogs.h"
#include "app/widgets/InputHold.h"
#include "app/widgets/MessageBoxes.h"
#include "app/widgets/ProgressDialog.h"
#include "cnc/widgets/CutBuildDialogs.h"
#include "machine/JobDispatcher.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QWidget>

// Several callbacks capture this and the destructor does not reset them, so this object has to
// outlive the dispatcher's use of them.
JobDispatchDialogs::JobDispatchDialogs(JobDispatcher& jobs, QWidget* parentIn)
    : parent(parentIn)
    , buildDialogs(std::make_unique<CutBuildDialogs>(parentIn))
{
    // The dispatcher gets a plain pointer; ownership stays with buildDialogs.
    jobs.reporter = buildDialogs.get();
    jobs.dialogParent = parentIn;
    jobs.showCritical = [this](const QString& title, const QString& text) {
        ShowCritical(title, text, false, false, parent.data());
    };
    jobs.showWarning = [this](const QString& title, const QString& text) {
        ShowWarning(title, text, false, false, parent.data());
    };
    jobs.askWarning = [this](const QString& title, const QString& text, bool defaultYes) {
        return ShowWarning(title, text, true, defaultYes, parent.data());
    };
    jobs.chooseFiles = [](const FileDialogRequest& request, QWidget* dialogParent) {
        // A local copy, because the dialog takes the index by pointer while the request is const.
        int filterIndex = request.filterIndex;
        return RunExternalFileDialog(dialogParent, request.title, request.filters, &filterIndex,
            request.folder, request.mode, request.proposedName, request.defaultSuffix);
    };
    jobs.openSaveProgress = [this](int maximum, const QString& label) {
        // A dialog still open from an earlier save is replaced.
        delete saveProgress;
        saveProgress = new QProgressDialog(parent, Qt::Dialog | Qt::WindowTitleHint);
        // A null button removes Cancel, so the save cannot be cancelled from here.
        saveProgress->setCancelButton(nullptr);
        saveProgress->setWindowModality(Qt::WindowModal);
        // Otherwise reaching the maximum would reset and hide the dialog before closeSaveProgress
        // is called.
        saveProgress->setAutoReset(false);
        saveProgress->setAutoClose(false);
        saveProgress->setRange(0, maximum);
        saveProgress->setMinimumWidth(300);
        saveProgress->setMinimumDuration(200);
        saveProgress->setLabelText(label);
        saveProgress->setValue(0);
    };
    jobs.setSaveProgress = [this](int value, const QString& label) {
        if (!saveProgress) return;
        saveProgress->setValue(value);
        saveProgress->setLabelText(label);
    };
    jobs.closeSaveProgress = [this] {
        if (!saveProgress) return;
        saveProgress->setValue(saveProgress->maximum());
        delete saveProgress;
    };
    // Holds nest: on, on, off leaves one in place. An off without a hold is ignored.
    jobs.holdInput = [this](bool on) {
        if (on)
            holds.push_back(std::make_unique<InputHold>());
        else if (!holds.empty())
            holds.pop_back();
    };
    jobs.endPending = [] { return InputHold::EndPending(); };
    jobs.setProgressLabel = [](const QString& label) { SetProgressDialogLabel(label); };
    jobs.setProgressValue = [](int value) { SetProgressDialogValue(value); };
}

JobDispatchDialogs::~JobDispatchDialogs()
{
    // Covers a save that never reached closeSaveProgress; deleting null does nothing.
    delete saveProgress;
}

QProgressDialog* JobDispatchDialogs::SaveProgress() const
{
    return saveProgress.data();
}
