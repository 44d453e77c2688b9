#pragma once

#include "app/ExternalFileDialog.h"

class QWidget;

// Answers every file chooser instead of a shown dialog (tests): the chosen
// paths, empty for a cancelled chooser.
class FileDialogResponder
{
public:
    virtual ~FileDialogResponder() = default;
    virtual QStringList answer(const FileDialogRequest& request) = 0;
};

// Installs (or with null removes) the responder; not owned.
void SetFileDialogResponder(FileDialogResponder* responder);

// Every file chooser of the program goes through here: Qt's dialog, or the
// KXFileDialog helper program when the preferences choose it. Returns the
// chosen absolute paths, empty when cancelled; filterIndex is in: preselected,
// out: the filter in use.
QStringList RunExternalFileDialog(QWidget* parent, const QString& title, const QStringList& filters,
    int* filterIndex, const QString& folder, FileDialogMode mode, const QString& proposedName = {},
    const QString& defaultSuffix = {});

QStringList RunExternalFileDialogSimple(QWidget* parent, const QString& title, const QString& filter,
    const QString& folder, FileDialogMode mode, const QString& proposedName = {},
    const QString& defaultSuffix = {});

// The same with the helper program named, for callers that place it elsewhere.
QStringList RunFileDialogWith(const QString& program, QWidget* parent, const QString& title,
    const QStringList& filters, int* filterIndex, const QString& folder, FileDialogMode mode,
    const QString& proposedName, const QString& defaultSuffix);
