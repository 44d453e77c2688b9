/*
 * Stores the property's name and builds the visit from the virtual GetValue, so subclasses supply
 * only the value.
 */
#include "cnc/DataProperty.h"

DataProperty::DataProperty(const QString& name)
    : m_name(name)
{
}

DataProperty::~DataProperty() = default;

void DataProperty::VisitValue(const CutSetting* owner, const Visitor& visit) const
{
    visit(m_name, GetValue(owner));
}
