#pragma once

#include "cnc/DataPropertyMap.h"
#include "cnc/DefaultedDataProperty.h"
#include "cnc/TypedDataProperty.h"

// Adds a class's own properties to its schema, one line per property. The
// defaults are read from a newly constructed object of the class, through the
// same member the getter reads.
template<typename Owner> class SchemaBuilder
{
public:
    SchemaBuilder(DataPropertyMap& map, const Owner& defaults)
        : m_map(map)
        , m_defaults(defaults)
    {
    }

    template<typename T> SchemaBuilder& Typed(const char* name, T Owner::*member)
    {
        m_map.Add(new TypedDataProperty<Owner, T>(
            QString::fromLatin1(name), [member](const Owner* o) { return o->*member; },
            [member](Owner* o, T v) { o->*member = std::move(v); }));
        return *this;
    }

    template<typename T> SchemaBuilder& Defaulted(const char* name, T Owner::*member)
    {
        return Defaulted<T>(
            name, [member](const Owner* o) { return o->*member; },
            [member](Owner* o, T v) { o->*member = v; });
    }

    template<typename T>
    SchemaBuilder& Defaulted(
        const char* name, std::function<T(const Owner*)> getter, std::function<void(Owner*, T)> setter)
    {
        const T defaultValue = getter(&m_defaults);
        m_map.Add(new DefaultedDataProperty<Owner, T>(
            QString::fromLatin1(name), defaultValue, std::move(getter), std::move(setter)));
        return *this;
    }

private:
    DataPropertyMap& m_map;
    const Owner& m_defaults;
};
