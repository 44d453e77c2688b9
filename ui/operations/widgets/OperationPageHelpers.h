#pragma once

#include "cnc/OperationType.h"
#include "ui/operations/OperationEditorRules.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLatin1String>

#include <optional>

// Small pieces the per-kind pages of the operation form share.
namespace OperationPage {

inline QGridLayout* gridOf(QGroupBox* group)
{
    return qobject_cast<QGridLayout*>(group->layout());
}

template<typename T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

inline quint64 only(int kind)
{
    return OperationEditorRules::KindBit(kind);
}

// Lets a typed percentage of an entry mean that share of the stock; without
// a project the factors stay as they are.
template<typename Entry> void percentOfStock(Entry* entry)
{
    if (const std::optional<float> thickness = OperationEditorRules::StockThickness()) {
        entry->percentUnitMm = *thickness / 100.0;
        entry->percentUnitOther = *thickness / 100.0 / 25.4;
    }
}

} // namespace OperationPage
