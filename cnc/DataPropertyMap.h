#pragma once

#include "cnc/DataProperty.h"

#include <QMap>
#include <QStringList>

#include <memory>

// A class's properties by name, iterated in QString order (upper case before
// lower case, a name before its extensions): the order of the stored forms.
// Copies share their entries until one side changes.
class DataPropertyMap
{
public:
    using Entry = std::shared_ptr<const DataProperty>;
    using Map = QMap<QString, Entry>;

    // Takes ownership; replaces an entry of the same name in this map only.
    void Add(DataProperty* property);
    // Inserts every entry of base, base winning on equal names.
    void Merge(const DataPropertyMap& base);

    const DataProperty* Find(const QString& name) const;
    bool IsEmpty() const { return m_map.isEmpty(); }
    qsizetype Size() const { return m_map.size(); }
    QStringList Names() const { return m_map.keys(); }

    Map::const_iterator begin() const { return m_map.cbegin(); }
    Map::const_iterator end() const { return m_map.cend(); }

private:
    Map m_map;
};
