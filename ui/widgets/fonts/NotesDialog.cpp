/*
 * Copies the project's notes into the form on construction and back when the dialog is accepted;
 * cancelling writes nothing.
 */
#include "ui/widgets/fonts/NotesDialog.h"

#include "ui_NotesDialog.h"

#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "project/Project.h"

NotesDialog::NotesDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::NotesDialog>())
{
    ui->setupUi(this);
    if (const Project* project = theApp.project) {
        ui->checkBox->setChecked(project->showNotesOnLoad == 1);
        ui->textEdit->setPlainText(project->notes);
    }
}

// Defined here because unique_ptr needs the complete Ui::NotesDialog to delete it, and the header
// only declares that class.
NotesDialog::~NotesDialog() = default;

void NotesDialog::on_buttonBox_accepted()
{
    if (Project* project = theApp.project) {
        project->SetShowNotesOnLoad(ui->checkBox->isChecked() ? 1 : 0);
        // Formatting pasted into the editor is not kept: notes are plain text.
        project->SetNotes(ui->textEdit->toPlainText());
    }
    sendLaserEvent(LE_PROJECT_MODIFIED);
}
