#pragma once

#include "editor/ShapeToolDialogs.h"

#include <QDialog>

#include <memory>

class BrailleShape;
class BrailleWidget;

namespace Ui {
class BrailleDialog;
}

// "Braille": the Braille editor with OK and Cancel. Closing, either way,
// puts the shape back as it was bound; the owner applies what Values reports.
class BrailleDialog : public QDialog, public BrailleToolDialog
{
    Q_OBJECT

public:
    explicit BrailleDialog(QWidget* parent = nullptr);
    ~BrailleDialog() override;

    BrailleWidget* widget() const;
    BrailleSettings Values() const override;

    void done(int result) override;

private:
    std::unique_ptr<Ui::BrailleDialog> ui;
};
