/*
 * Joins the settings widget to the refit tool: clicks on Apply, changed options and rejection go
 * out through the panel's callbacks, while settings are read from the widget and counts are
 * written to it.
 */
#include "ui/assistants/RefitShapesDialog.h"

#include "ui_RefitShapesDialog.h"

#include "ui/assistants/RefitShapesWidget.h"

#include <QPushButton>

RefitShapesDialog::RefitShapesDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::RefitShapesDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);
    connect(ui->buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
        &RefitShapesDialog::applyRequested);
    // The qualified name picks the inherited callback, which the signal of the same name hides. It
    // is looked up at each click, so the tool may set it after construction or leave it empty.
    connect(this, &RefitShapesDialog::applyRequested, this, [this] {
        if (RefitShapesPanel::applyRequested) RefitShapesPanel::applyRequested();
    });
    connect(ui->refitShapesWidget, &RefitShapesWidget::optionsChanged, this, [this] {
        if (RefitShapesPanel::optionsChanged) RefitShapesPanel::optionsChanged();
    });
    connect(this, &QDialog::rejected, this, [this] {
        if (RefitShapesPanel::rejected) RefitShapesPanel::rejected();
    });
}

RefitShapesDialog::~RefitShapesDialog() = default;

RefitShapesWidget* RefitShapesDialog::Panel() const
{
    return ui->refitShapesWidget;
}

RefitSettings RefitShapesDialog::Options() const
{
    return ui->refitShapesWidget->options();
}

void RefitShapesDialog::ShowCounts(const RefitCounts& before, const RefitCounts& after)
{
    ui->refitShapesWidget->setResults(
        before.points, before.lines, before.curves, after.points, after.lines, after.curves);
}

void RefitShapesDialog::ShowPanel()
{
    show();
    raise();
}

// Deletion waits for the event loop, so the tool may call this from inside one of the dialog's own
// callbacks.
void RefitShapesDialog::Dispose()
{
    hide();
    deleteLater();
}
