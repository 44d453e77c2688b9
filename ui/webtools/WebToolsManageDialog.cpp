/*
 * Wraps the manager widget in a dialog, lets its validity switch the OK button and passes its
 * result on through toJson().
 */
#include "ui/webtools/WebToolsManageDialog.h"

#include "ui_WebToolsManageDialog.h"

#include "ui/webtools/WebToolsManageWidget.h"

#include <QPushButton>

WebToolsManageDialog::WebToolsManageDialog(
    const QJsonObject& userTools, const QJsonObject& officialTools, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::WebToolsManageDialog>())
{
    ui->setupUi(this);
    widget = new WebToolsManageWidget(userTools, officialTools, this);
    ui->gloDialog->addWidget(widget, 0, 0);
    QPushButton* ok = ui->buttonBox->button(QDialogButtonBox::Ok);
    // Read directly, because the widget already validated itself in its constructor, before the
    // connection below could carry the signal.
    ok->setEnabled(widget->isValid());
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(widget, &WebToolsManageWidget::validityChanged, ok, &QPushButton::setEnabled);
}

// Defined here, where the Ui class is complete, as the unique_ptr needs to delete it.
WebToolsManageDialog::~WebToolsManageDialog() = default;

QJsonObject WebToolsManageDialog::toJson() const
{
    return widget->toJson();
}
