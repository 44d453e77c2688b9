#include "app/SettingsPrefBinding.h"

#include "app/Preferences.h"
#include "core/AppContext.h"

namespace SettingsTable {

const Preferences& DefaultPrefs()
{
    static const Preferences defaults;
    return defaults;
}

namespace {

template<typename T> QVariant toVariant(const T& value)
{
    return QVariant::fromValue(value);
}

template<typename T> T fromVariant(const QVariant& value);

template<> int fromVariant<int>(const QVariant& value)
{
    return value.toInt();
}

template<> bool fromVariant<bool>(const QVariant& value)
{
    return value.toBool();
}

template<> float fromVariant<float>(const QVariant& value)
{
    return float(value.toDouble());
}

template<> QString fromVariant<QString>(const QVariant& value)
{
    return value.toString();
}

template<typename T> SettingBinding memberBinding(T Preferences::*member)
{
    SettingBinding binding;
    binding.get = [member]() -> QVariant {
        if (!theApp.preferences) return {};
        return toVariant<T>(theApp.preferences->*member);
    };
    binding.set = [member](const QVariant& value) {
        if (theApp.preferences) theApp.preferences->*member = fromVariant<T>(value);
    };
    binding.defaultFn = [member]() -> QVariant { return toVariant<T>(DefaultPrefs().*member); };
    return binding;
}

template<typename T>
SettingBinding accessorBinding(T (Preferences::*getter)(), void (Preferences::*setter)(T))
{
    SettingBinding binding;
    binding.get = [getter]() -> QVariant {
        if (!theApp.preferences) return {};
        return toVariant<T>((theApp.preferences->*getter)());
    };
    binding.set = [setter](const QVariant& value) {
        if (theApp.preferences) (theApp.preferences->*setter)(fromVariant<T>(value));
    };
    return binding;
}

} // namespace

SettingBinding Pref(int Preferences::*member)
{
    return memberBinding(member);
}

SettingBinding Pref(bool Preferences::*member)
{
    return memberBinding(member);
}

SettingBinding Pref(float Preferences::*member)
{
    return memberBinding(member);
}

SettingBinding Pref(QString Preferences::*member)
{
    return memberBinding(member);
}

SettingBinding Pref(int (Preferences::*getter)(), void (Preferences::*setter)(int))
{
    return accessorBinding(getter, setter);
}

SettingBinding Pref(float (Preferences::*getter)(), void (Preferences::*setter)(float))
{
    return accessorBinding(getter, setter);
}

SettingBinding Pref(bool (Preferences::*getter)(), void (Preferences::*setter)(bool))
{
    return accessorBinding(getter, setter);
}

} // namespace SettingsTable
