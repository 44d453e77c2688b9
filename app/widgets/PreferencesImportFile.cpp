/*
 * Lets the user pick a preferences file to import and tells bundles from plain preferences files
 * by the end of the path. Nothing is imported here: the caller gets a path, or an empty string
 * when there is nothing to do.
 */
#include "app/widgets/PreferencesImportFile.h"
#include "core/StartupTables.h"

#include "app/SettingsPaths.h"
#include "app/widgets/FileDialogs.h"
#include "app/widgets/MessageBoxes.h"

#include <QCoreApplication>

namespace {
// Free functions have no tr() of their own, so this one supplies the translation context.
QString tr(const char* text)
{
    return QCoreApplication::translate("PreferencesImportFile", text);
}
} // namespace

QString ChoosePreferencesImportFile(bool askBeforeOverwrite, bool projectEmpty, QWidget* parent)
{
    if (!projectEmpty) {
        ShowMessage(AlertIcon::Critical, tr("Import Preferences"),
            tr("You may not import preferences with an active project. Please select File > New from the "
               "menu and try again."),
            false, false, parent);
        return {};
    }
    const QString filter = tr("%1 Preferences (*.%2 *.%3 *.%4)")
                               .arg(ProductName, QStringLiteral("qnprefs"), QStringLiteral("qnzip"),
                                   QStringLiteral("qnvendor"));
    const QStringList chosen
        = RunExternalFileDialogSimple(parent, tr("Import Prefences"), filter, GetDocumentsDir(), OpenFile);
    if (chosen.isEmpty() || chosen.constFirst().isEmpty()) return {};
    const QString path = chosen.constFirst();
    // Only a plain preferences file is asked about here; a bundle's path is returned without the
    // question.
    if (askBeforeOverwrite && path.endsWith(QLatin1String("qnprefs"))
        && !ShowMessage(AlertIcon::Warning, tr("Import Preferences"),
            tr("Current preferences will be overwritten. Continue?"), true, true, parent))
        return {};
    return path;
}

// The comparison is case sensitive, so "A.QNZIP" is not a bundle.
bool IsPreferencesBundlePath(const QString& path)
{
    return path.endsWith(QLatin1String("qnzip")) || path.endsWith(QLatin1String("qnvendor"));
}
