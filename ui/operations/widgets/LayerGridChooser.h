/*
 * Declares a dialog whose thirty click slots all lead to one private function that moves the check
 * mark and records the index.
 */
#pragma once

#include <QDialog>
#include <QList>

#include <memory>

class QPushButton;
namespace Ui {
// The forward declaration keeps the generated form header out of every file that includes this
// one.
class LayerGridChooser;
}

// The modal chooser of one of the 30 cut layers by its colour swatch. The
// caller sets chosenLayer before exec() and reads it after acceptance; an
// index outside 0 to 29 checks no button and comes back unchanged unless
// the user picks a layer.
class LayerGridChooser : public QDialog
{
    Q_OBJECT

public:
    // Must equal the number of entries in buttons, since an index below it is passed to at()
    // unchecked.
    static constexpr int LayerButtonCount = 30;

    explicit LayerGridChooser(QWidget* parent = nullptr);
    ~LayerGridChooser() override;

    // Applied to the buttons at the first showing only; a later assignment does not move the check
    // mark.
    int chosenLayer = 0;

    // Returns null for an index outside the list.
    QPushButton* layerButton(int index) const { return buttons.value(index); }

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    // Connected by name in setupUi: on_, the button's object name and _clicked. Renaming a button
    // or slot alone breaks the connection without a compile error.
    void on_pbLayer00_clicked() { choose(0); }
    void on_pbLayer01_clicked() { choose(1); }
    void on_pbLayer02_clicked() { choose(2); }
    void on_pbLayer03_clicked() { choose(3); }
    void on_pbLayer04_clicked() { choose(4); }
    void on_pbLayer05_clicked() { choose(5); }
    void on_pbLayer06_clicked() { choose(6); }
    void on_pbLayer07_clicked() { choose(7); }
    void on_pbLayer08_clicked() { choose(8); }
    void on_pbLayer09_clicked() { choose(9); }
    void on_pbLayer10_clicked() { choose(10); }
    void on_pbLayer11_clicked() { choose(11); }
    void on_pbLayer12_clicked() { choose(12); }
    void on_pbLayer13_clicked() { choose(13); }
    void on_pbLayer14_clicked() { choose(14); }
    void on_pbLayer15_clicked() { choose(15); }
    void on_pbLayer16_clicked() { choose(16); }
    void on_pbLayer17_clicked() { choose(17); }
    void on_pbLayer18_clicked() { choose(18); }
    void on_pbLayer19_clicked() { choose(19); }
    void on_pbLayer20_clicked() { choose(20); }
    void on_pbLayer21_clicked() { choose(21); }
    void on_pbLayer22_clicked() { choose(22); }
    void on_pbLayer23_clicked() { choose(23); }
    void on_pbLayer24_clicked() { choose(24); }
    void on_pbLayer25_clicked() { choose(25); }
    void on_pbLayer26_clicked() { choose(26); }
    void on_pbLayer27_clicked() { choose(27); }
    void on_pbLayer28_clicked() { choose(28); }
    void on_pbLayer29_clicked() { choose(29); }

private:
    // The index must be from 0 to 29, as it is used unchecked.
    void choose(int index);

    bool firstShow = true;
    std::unique_ptr<Ui::LayerGridChooser> ui;
    QList<QPushButton*> buttons;
};
