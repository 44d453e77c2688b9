#pragma once

#include "cnc/ValueDataProperty.h"

// A property written in every form, every time. Owner is the class that adds
// the member; the getter and setter see the operation as an Owner.
template<typename Owner, typename T> class TypedDataProperty : public ValueDataProperty<T>
{
public:
    TypedDataProperty(
        const QString& name, std::function<T(const Owner*)> getter, std::function<void(Owner*, T)> setter)
        : ValueDataProperty<T>(
            name,
            [getter](const CutSetting* o) {
                const Owner* owner = dynamic_cast<const Owner*>(o);
                return owner ? getter(owner) : T();
            },
            [setter](CutSetting* o, T v) {
                if (Owner* owner = dynamic_cast<Owner*>(o)) setter(owner, std::move(v));
            })
    {
    }
};
