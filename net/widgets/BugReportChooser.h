#pragma once

#include <QWidget>

namespace Ui {
class BugReportChooser;
}

// The report dialog's first page: the feature request board, the
// troubleshooting pages, or on to the report form.
class BugReportChooser : public QWidget
{
    Q_OBJECT

public:
    explicit BugReportChooser(QWidget* parent = nullptr);
    ~BugReportChooser() override;

signals:
    void ReportBugChosen();
    // A page opened in the browser; the dialog has done its work.
    void PageOpened();

private:
    Ui::BugReportChooser* ui;
};
