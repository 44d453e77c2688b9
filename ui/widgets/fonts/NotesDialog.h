#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class NotesDialog;
}

// Reads and edits the current project's notes and whether they show when
// the project is opened. OK writes both and marks the project modified.
class NotesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NotesDialog(QWidget* parent = nullptr);
    ~NotesDialog() override;

    std::unique_ptr<Ui::NotesDialog> ui;

public slots:
    void on_buttonBox_accepted();
};
