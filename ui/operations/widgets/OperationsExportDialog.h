#pragma once

#include "ui/operations/widgets/OperationsExport.h"

#include <QDialog>

// "Export operations to G-code": the export panel in a dialog that closes
// when the export completed or was cancelled. Hosts run it modally.
class OperationsExportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit OperationsExportDialog(OperationsExport::JobRunner runner, QWidget* parent = nullptr);

    OperationsExport* panel() const { return m_panel; }

public slots:
    void onExportCompleted();
    void onExportCancelled();

private:
    OperationsExport* m_panel = nullptr;
};
