/*
 * Stores properties by name and combines the maps of base and derived classes.
 */
#include "cnc/DataPropertyMap.h"

void DataPropertyMap::Add(DataProperty* property)
{
    // A null property is ignored.
    if (!property) return;
    const QString name = property->Name();
    m_map.insert(name, Entry(property));
}

void DataPropertyMap::Merge(const DataPropertyMap& base)
{
    if (m_map.isEmpty()) {
        // Copying the whole map shares its data, which spares inserting the entries one by one.
        m_map = base.m_map;
        return;
    }
    m_map.insert(base.m_map);
}

const DataProperty* DataPropertyMap::Find(const QString& name) const
{
    const auto it = m_map.constFind(name);
    return it == m_map.cend() ? nullptr : it.value().get();
}
