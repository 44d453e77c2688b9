#pragma once

#include <QDialog>

#include <memory>

class PrintAndCutHost;

namespace Ui {
class PnCDialog;
}

// The print-and-cut assistant: set the first target, set the second (with
// a jog towards it), then align the output scaled or not. It keeps no state
// of its own: its page follows the targets of GlobalPrintCut.
class PnCDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PnCDialog(PrintAndCutHost& host, QWidget* parent = nullptr);
    ~PnCDialog() override;

    void UpdatePage();
    int CurrentPage() const;

private slots:
    void on_pbSetFirst_clicked();
    void on_pbSetSecond_clicked();
    void on_pbJogToSel_clicked();
    void on_pbAlignOutput_clicked(bool clicked);
    void on_pbAlignOutputNoSC_clicked(bool clicked);
    void on_pbReset_clicked();

private:
    std::unique_ptr<Ui::PnCDialog> ui;
    PrintAndCutHost& host;
};
