#include "mainwindow/document/PreferencesImport.h"

#include "app/widgets/PreferencesImportFile.h"

PreferencesImport::PreferencesImport(Steps steps)
    : steps(std::move(steps))
{
}

void PreferencesImport::ImportFile(const QString& path) const
{
    if (IsPreferencesBundlePath(path)) {
        if (steps.importBundle) steps.importBundle(path);
        return;
    }
    // The current state is saved, and so backed up, before it is replaced.
    steps.storeCurrent();
    steps.replaceWith(path);
    steps.applyNew();
}

void PreferencesImport::Import(bool askBeforeOverwrite) const
{
    const bool projectEmpty = steps.projectEmpty();
    // A refusal stores nothing; a cancelled question reloads what is there.
    if (!projectEmpty) {
        steps.choose(askBeforeOverwrite, false);
        return;
    }
    ImportFile(steps.choose(askBeforeOverwrite, true));
}
