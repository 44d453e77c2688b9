#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class NumericEntryDialog;
}

// Asks for one whole number (the page of a multi-page document to load).
// The dialog only returns the choice: after the modal run the caller reads
// isAccepted and value.
class NumericEntryDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NumericEntryDialog(QWidget* parent = nullptr);
    ~NumericEntryDialog() override;

    void setLabel(const QString& text);
    void setRange(int minimum, int maximum);
    void setValue(int value);
    // Selects the spin box's text so that typing replaces it.
    void selectAll();

    bool isAccepted = false;
    int value = 0;

    std::unique_ptr<Ui::NumericEntryDialog> ui;

private slots:
    void on_NumericEntryDialog_accepted();
};

// The page prompt of a document with pageCount pages: the zero-based page
// the user entered, or -1 when cancelled.
int AskPdfPage(QWidget* parent, int pageCount);
