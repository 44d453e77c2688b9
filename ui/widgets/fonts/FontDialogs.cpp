/*
 * Adds creator functions for two dialogs to the shared factory and removes them under the same
 * names; a dialog is built only when its function is called.
 */
#include "ui/widgets/fonts/FontDialogs.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "ui/widgets/fonts/EditTextDialog.h"
#include "ui/widgets/fonts/NotesDialog.h"

void RegisterFontDialogs()
{
    DialogFactory& dialogs = DialogFactory::instance();
    dialogs.addDialog<>(
        QLatin1String(DialogNames::ProjectNotes), [](QWidget* parent) { return new NotesDialog(parent); });
    dialogs.addDialog<TextShape*>(
        QLatin1String(DialogNames::TextEditor), [](QWidget* parent, TextShape* text) {
            auto* dialog = new EditTextDialog(parent);
            // Binding before the return means the dialog already holds its copy of the shape when
            // the caller gets it.
            dialog->setTextShape(text);
            return dialog;
        });
}

void UnregisterFontDialogs()
{
    DialogFactory& dialogs = DialogFactory::instance();
    dialogs.remove(QLatin1String(DialogNames::ProjectNotes));
    dialogs.remove(QLatin1String(DialogNames::TextEditor));
}
