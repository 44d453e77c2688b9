#pragma once

#include <QDockWidget>

#include <functional>
#include <memory>

namespace Ui {
class VariableTextWidget;
}

// The "Variable Text" dock: the serial-number sequence and the CSV merge
// file of the project. It keeps no copy: every control writes straight into
// GlobalVariableText, and refresh reads it back.
class VariableTextWidget : public QDockWidget
{
    Q_OBJECT

public:
    explicit VariableTextWidget(QWidget* parent = nullptr);
    ~VariableTextWidget() override;

    void refresh();
    void retranslate();

    // Read when Bake is clicked: Shift alone bakes only the selection.
    std::function<Qt::KeyboardModifiers()> keyboardModifiers;

private slots:
    void on_sbCurrent_valueChanged(int value);
    void on_sbStart_valueChanged(int value);
    void on_sbEnd_valueChanged(int value);
    void on_sbIncrement_valueChanged(int value);
    void on_pbPrev_clicked();
    void on_pbNext_clicked();
    void on_pbReset_clicked();
    void on_pbClear_clicked();
    void on_pbBrowse_clicked();
    void on_pbTest_pressed();
    void on_pbTest_released();
    void on_cbAutoAdvance_stateChanged(int state);
    void on_pbBake_clicked();

private:
    void storeValue(int& field, int value);
    void showCurrent();
    void showEvaluated(bool evaluated);

    std::unique_ptr<Ui::VariableTextWidget> ui;
    bool updating = true;
};
