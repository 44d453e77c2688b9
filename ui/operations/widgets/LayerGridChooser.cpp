/*
 * Shows the layer swatches and keeps one of them checked to match chosenLayer. The first showing
 * applies the caller's choice, and every click after that goes through choose.
 */
#include "ui/operations/widgets/LayerGridChooser.h"

#include "ui_LayerGridChooser.h"

#include "app/widgets/LayerIcons.h"

LayerGridChooser::LayerGridChooser(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::LayerGridChooser>())
{
    ui->setupUi(this);
    // The position in this list is the layer index, used for icons, checks and lookups alike, so
    // the order must stay.
    buttons = { ui->pbLayer00, ui->pbLayer01, ui->pbLayer02, ui->pbLayer03, ui->pbLayer04, ui->pbLayer05,
        ui->pbLayer06, ui->pbLayer07, ui->pbLayer08, ui->pbLayer09, ui->pbLayer10, ui->pbLayer11,
        ui->pbLayer12, ui->pbLayer13, ui->pbLayer14, ui->pbLayer15, ui->pbLayer16, ui->pbLayer17,
        ui->pbLayer18, ui->pbLayer19, ui->pbLayer20, ui->pbLayer21, ui->pbLayer22, ui->pbLayer23,
        ui->pbLayer24, ui->pbLayer25, ui->pbLayer26, ui->pbLayer27, ui->pbLayer28, ui->pbLayer29 };
}

// Defined here, where the generated form class is complete, as the unique_ptr needs it to delete
// the form.
LayerGridChooser::~LayerGridChooser() = default;

void LayerGridChooser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A second showing keeps what the user did in the first.
    if (!firstShow) return;
    firstShow = false;
    for (int i = 0; i < buttons.size(); ++i)
        buttons.at(i)->setIcon(LayerIcon(i));
    if (chosenLayer >= 0 && chosenLayer < LayerButtonCount) buttons.at(chosenLayer)->setChecked(true);
}

// Clears before it checks, so picking the current layer again still ends with its button checked.
void LayerGridChooser::choose(int index)
{
    if (chosenLayer >= 0 && chosenLayer < LayerButtonCount) buttons.at(chosenLayer)->setChecked(false);
    chosenLayer = index;
    buttons.at(index)->setChecked(true);
}
