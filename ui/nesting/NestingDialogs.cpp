/*
 * Registers a runner that checks the selection before any dialog opens, then forwards each option
 * change to the host while the dialog runs.
 */
#include "ui/nesting/NestingDialogs.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "core/AppContext.h"
#include "ui/nesting/NestingDialog.h"
#include "ui/nesting/NestingHost.h"

void RegisterNestingDialogs(NestingHost& host)
{
    DialogFactory::instance().addRunner<QList<Shape*>>(
        QLatin1String(DialogNames::Nesting), [&host](QWidget* parent, QList<Shape*> selection) {
            if (!NestingDialog::validateSelection(selection)) return;
            NestingDialog dialog(&theApp, parent);
            // The dialog is also the connection's context, so the connection ends with it and
            // delivers directly: the host has each value before runNesting reads the preferences.
            QObject::connect(&dialog, &NestingDialog::nestingPrefChanged, &dialog,
                [&host](NestingDialog::NestingPref which, const QVariant& value) {
                    host.NestingPrefChanged(int(which), value);
                });
            dialog.runNesting(selection);
        });
}

void UnregisterNestingDialogs()
{
    DialogFactory::instance().remove(QLatin1String(DialogNames::Nesting));
}
