/*
 * Adds a factory entry that builds a new FullNestWizardDialog from the selection and the two
 * mirror flags, with the caller's widget as parent.
 */
#include "ui/nesting/FullNestWizardRegistration.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "ui/nesting/FullNestWizardDialog.h"

void RegisterFullNestWizard()
{
    DialogFactory::instance().addDialog<QList<Shape*>, bool, bool>(QLatin1String(DialogNames::NestWizard),
        [](QWidget* parent, QList<Shape*> selection, bool mirrorX, bool mirrorY) -> QDialog* {
            return new FullNestWizardDialog(selection, mirrorX, mirrorY, parent);
        });
}
