#include "app/SettingEntry.h"

#include <utility>

SettingEntry SettingEntry::Make(SettingKind kind, const QString& key)
{
    SettingEntry entry;
    entry.kind = kind;
    entry.key = key;
    return entry;
}

SettingEntry SettingEntry::Bool(const QString& key)
{
    return Make(SettingKind::Bool, key);
}

SettingEntry SettingEntry::Double(const QString& key, double min, double max, double step, int decimals)
{
    SettingEntry entry = Make(SettingKind::Double, key);
    entry.min = min;
    entry.max = max;
    entry.step = step;
    entry.decimals = decimals;
    return entry;
}

SettingEntry SettingEntry::Distance(const QString& key, double min, double max, double step, int decimals)
{
    SettingEntry entry = Double(key, min, max, step, decimals);
    entry.kind = SettingKind::Distance;
    return entry;
}

SettingEntry SettingEntry::Font(const QString& key)
{
    return Make(SettingKind::Font, key);
}

SettingEntry SettingEntry::Length(const QString& key)
{
    return Make(SettingKind::Length, key);
}

SettingEntry SettingEntry::Custom(const QString& key, std::function<QWidget*(SettingRow&)> builder)
{
    SettingEntry entry = Make(SettingKind::Custom, key);
    entry.builder = std::move(builder);
    return entry;
}

SettingEntry SettingEntry::Action(
    const QString& key, const QString& buttonText, std::function<void(SettingRow&)> action)
{
    SettingEntry entry = Make(SettingKind::Button, key);
    entry.buttonText = buttonText;
    entry.action = std::move(action);
    return entry;
}

SettingEntry& SettingEntry::Bind(const SettingBinding& binding)
{
    get = binding.get;
    set = binding.set;
    defaultFn = binding.defaultFn;
    return *this;
}

SettingEntry& SettingEntry::Bind(
    std::function<QVariant()> getter, std::function<void(const QVariant&)> setter)
{
    get = std::move(getter);
    set = std::move(setter);
    defaultFn = nullptr;
    return *this;
}

SettingEntry& SettingEntry::Label(const QString& text)
{
    title = text;
    return *this;
}

SettingEntry& SettingEntry::Description(const QString& text)
{
    description = text;
    return *this;
}

SettingEntry& SettingEntry::Suffix(const QString& text)
{
    suffix = text;
    return *this;
}

SettingEntry& SettingEntry::Option(const QString& label, const QVariant& value)
{
    options.append({ label, value });
    return *this;
}

SettingEntry& SettingEntry::OnChange(std::function<void(const QVariant&)> callable)
{
    onChange = std::move(callable);
    return *this;
}

SettingEntry& SettingEntry::IncludeIf(std::function<bool()> callable)
{
    includeIf = std::move(callable);
    return *this;
}

SettingEntry& SettingEntry::EnabledWhen(
    const QString& otherKey, std::function<bool(const QVariant&)> predicate)
{
    enabledWhenKey = otherKey;
    if (predicate)
        enabledWhen = std::move(predicate);
    else
        enabledWhen = [](const QVariant& value) { return value.toBool(); };
    return *this;
}

QVariant SettingEntry::effectiveDefault() const
{
    if (defaultValue.isValid()) return defaultValue;
    if (defaultFn) return defaultFn();
    return {};
}

namespace {

bool isComparedAsNumber(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

bool SettingValuesEqual(const QVariant& a, const QVariant& b)
{
    if (!a.isValid() || !b.isValid()) return !a.isValid() && !b.isValid();
    if (isComparedAsNumber(a) && isComparedAsNumber(b)) return float(a.toDouble()) == float(b.toDouble());
    return a == b;
}
