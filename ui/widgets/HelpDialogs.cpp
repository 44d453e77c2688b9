#include "ui/widgets/HelpDialogs.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "ui/widgets/EULAViewer.h"
#include "ui/widgets/HelpDialog.h"
#include "ui/widgets/NumericEntryDialog.h"
#include "ui/widgets/UiWidgetsResources.h"

void RegisterHelpDialogs()
{
    InitUiWidgetsResources();
    DialogFactory& dialogs = DialogFactory::instance();
    dialogs.addDialog<>(
        QLatin1String(DialogNames::HelpAndNotes), [](QWidget* parent) { return new HelpDialog(parent); });
    dialogs.addDialog<>(
        QLatin1String(DialogNames::LicenceAgreement), [](QWidget* parent) { return new EULAViewer(parent); });
    dialogs.addDialog<>(QLatin1String(DialogNames::NumericEntry),
        [](QWidget* parent) { return new NumericEntryDialog(parent); });
}

void UnregisterHelpDialogs()
{
    DialogFactory& dialogs = DialogFactory::instance();
    for (const char* name :
        { DialogNames::HelpAndNotes, DialogNames::LicenceAgreement, DialogNames::NumericEntry })
        dialogs.remove(QLatin1String(name));
}

void PrepareHelpDialog(QDialog& dialog, int page, const QList<QAction*>& languages)
{
    auto* help = qobject_cast<HelpDialog*>(&dialog);
    if (!help) return;
    help->setLanguageActions(languages);
    if (page == 2)
        help->showAboutPage();
    else if (page == 1)
        help->showUsagePage();
}
