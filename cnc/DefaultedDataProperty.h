/*
 * Adapts a getter and setter written for one operation class to the general CutSetting interface,
 * checking the object's real type on each call.
 */
#pragma once

#include "cnc/ValueDataProperty.h"

// A property whose XML element is left out while it equals the default.
template<typename Owner, typename T> class DefaultedDataProperty : public DefaultedValueDataProperty<T>
{
public:
    DefaultedDataProperty(const QString& name, T defaultValue, std::function<T(const Owner*)> getter,
        std::function<void(Owner*, T)> setter)
        : DefaultedValueDataProperty<T>(
            name, defaultValue,
            [getter](const CutSetting* o) {
                const Owner* owner = dynamic_cast<const Owner*>(o);
                // An object of another class, or null, reads as T(), such as 0 for an int, and not
                // as the property's default.
                return owner ? getter(owner) : T();
            },
            [setter](CutSetting* o, T v) {
                // For an object of another class the value is dropped silently.
                if (Owner* owner = dynamic_cast<Owner*>(o)) setter(owner, std::move(v));
            })
    {
    }
};
