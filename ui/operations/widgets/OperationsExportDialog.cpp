/*
 * Wraps the export panel in a dialog and turns the panel's two signals into accepting or rejecting
 * it.
 */
#include "ui/operations/widgets/OperationsExportDialog.h"

#include <QVBoxLayout>

OperationsExportDialog::OperationsExportDialog(OperationsExport::JobRunner runner, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Export operations to G-code"));
    auto* layout = new QVBoxLayout(this);
    // The panel is a child of the dialog and is deleted with it, so a pointer from panel() must
    // not outlive the dialog.
    m_panel = new OperationsExport(std::move(runner), this);
    layout->addWidget(m_panel);
    connect(m_panel, &OperationsExport::ExportCompleted, this, &OperationsExportDialog::onExportCompleted);
    connect(m_panel, &OperationsExport::ExportCancelled, this, &OperationsExportDialog::onExportCancelled);
}

void OperationsExportDialog::onExportCompleted()
{
    accept();
}

void OperationsExportDialog::onExportCancelled()
{
    reject();
}
