#pragma once

#include "editor/ShapeToolDialogs.h"

#include <QDialog>

#include <memory>

namespace Ui {
class EditTextDialog;
}
class QTimer;
class Shape;
class TextShape;

// Edits the text of one text shape in place, next to a text options panel
// bound to it without undo steps. Each change shows at once in a fast
// layout; the full layout follows 400 ms after the last change. The opener
// undoes or records the whole edit from the copy taken when binding.
class EditTextDialog : public QDialog, public TextEditToolDialog
{
    Q_OBJECT

public:
    static constexpr int RenderDelayMs = 400;

    explicit EditTextDialog(QWidget* parent = nullptr);
    ~EditTextDialog() override;

    void setTextShape(TextShape* shape);
    TextShape* textShape() const { return shape; }
    const TextShape& PreviousState() const override;

    std::unique_ptr<Ui::EditTextDialog> ui;
    QTimer* renderTimer = nullptr;

public slots:
    void on_buttonBox_accepted();
    void on_textEdit_textChanged();
    void on_buttonBox_rejected();

public:
    // The render timer's end: connected directly, not by name.
    void on_render_timer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TextShape* shape = nullptr;
    std::unique_ptr<Shape> copy;
    QString originalText;
    bool savedInteractiveEdit = false;
};
