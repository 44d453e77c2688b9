#include "app/widgets/CutCheckBox.h"

#include <QTreeWidgetItem>

std::function<void(CutSetting* operation, bool output)> CutCheckBox::outputToggled;

CutCheckBox::CutCheckBox(QTreeWidgetItem* item, int column, QWidget* parent)
    : QCheckBox(parent)
    , item(item)
    , column(column)
{
    // Qt 6.4 has no checkStateChanged signal; stateChanged carries the same value.
    connect(this, &QCheckBox::stateChanged, this,
        [this](int state) { checkStateChanged(static_cast<Qt::CheckState>(state)); });
}

CutSetting* CutCheckBox::operation() const
{
    if (!item) return nullptr;
    return reinterpret_cast<CutSetting*>(static_cast<quintptr>(item->data(0, Qt::UserRole).toLongLong()));
}

void CutCheckBox::checkStateChanged(Qt::CheckState state)
{
    if (updating || column != OutputColumn) return;
    CutSetting* op = operation();
    if (op && outputToggled) outputToggled(op, state == Qt::Checked);
}
