#include "ui/assistants/CornerWidget.h"

#include "ui_CornerWidget.h"

CornerWidget::CornerWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CornerWidget>())
{
    ui->setupUi(this);
}

CornerWidget::~CornerWidget() = default;

void CornerWidget::on_rb_UR_clicked()
{
    cornerColumn = 2;
    cornerRow = 0;
}

void CornerWidget::on_rb_UL_clicked()
{
    cornerColumn = 0;
    cornerRow = 0;
}

void CornerWidget::on_rb_BR_clicked()
{
    cornerColumn = 2;
    cornerRow = 2;
}

void CornerWidget::on_rb_BL_clicked()
{
    cornerColumn = 0;
    cornerRow = 2;
}
