#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QWidget;
class SettingRow;

// The editor of a settings row and the type of its value.
enum class SettingKind
{
    Bool = 0, // check box, bool
    Slider = 1, // slider with a value label, int
    Int = 2, // spin box, int
    Double = 3, // decimal spin box, double
    Distance = 4, // decimal spin box in the design units, millimetres as float
    Length = 5, // unit-aware number entry, millimetres as float
    Choice = 6, // combo box of labelled values, the option's value
    Font = 7, // font combo box, family name
    Text = 8, // line edit, string
    Button = 9, // push button running an action, no value
    Custom = 10, // widget of the entry's builder, which applies itself
};

// How a row reads, stores and defaults its value; any part may be empty.
struct SettingBinding
{
    std::function<QVariant()> get;
    std::function<void(const QVariant&)> set;
    std::function<QVariant()> defaultFn;
};

// One row of the settings window, declared as a value. Rows keep their own
// copy, callables included, so the callables capture only values and global
// objects, never the page table that made them.
struct SettingEntry
{
    SettingKind kind = SettingKind::Bool;
    QString key; // identifies the row for EnabledWhen; not a storage key
    QString title; // may hold "{ctrl}", "{shift}", "{alt}"
    QString description; // may be rich text, same placeholders
    std::function<QVariant()> get;
    std::function<void(const QVariant&)> set;
    std::function<QVariant()> defaultFn;
    double min = 0;
    double max = 100.0;
    double step = 1.0;
    int decimals = 2;
    QString suffix;
    QStringList valueLabels; // the first for the slider position min
    bool liveOnRelease = false;
    int maxLength = 0; // 0 or less: no limit
    QString allowedChars; // empty: any
    QList<QPair<QString, QVariant>> options;
    bool requiresRestart = false;
    bool enabled = true;
    bool stacked = false;
    std::function<bool()> includeIf;
    std::function<void(const QVariant&)> onChange; // preview; Cancel calls it again with the opening value
    QVariant defaultValue;
    QString enabledWhenKey;
    std::function<bool(const QVariant&)> enabledWhen;
    std::function<QWidget*(SettingRow&)> builder;
    QString buttonText;
    std::function<void(SettingRow&)> action;

    static SettingEntry Make(SettingKind kind, const QString& key);
    static SettingEntry Bool(const QString& key);
    static SettingEntry Double(const QString& key, double min, double max, double step, int decimals);
    static SettingEntry Distance(const QString& key, double min, double max, double step, int decimals);
    static SettingEntry Font(const QString& key);
    static SettingEntry Length(const QString& key);
    static SettingEntry Custom(const QString& key, std::function<QWidget*(SettingRow&)> builder);
    static SettingEntry Action(
        const QString& key, const QString& buttonText, std::function<void(SettingRow&)> action);

    SettingEntry& Bind(const SettingBinding& binding);
    // Clears defaultFn: the row then defaults only through defaultValue.
    SettingEntry& Bind(std::function<QVariant()> getter, std::function<void(const QVariant&)> setter);
    SettingEntry& Label(const QString& text);
    SettingEntry& Description(const QString& text);
    SettingEntry& Suffix(const QString& text);
    SettingEntry& Option(const QString& label, const QVariant& value);
    SettingEntry& OnChange(std::function<void(const QVariant&)> callable);
    SettingEntry& IncludeIf(std::function<bool()> callable);
    // Without a predicate the row is enabled while the other row's value is true.
    SettingEntry& EnabledWhen(const QString& key, std::function<bool(const QVariant&)> predicate = {});

    // defaultValue when valid, else defaultFn's result, else invalid.
    QVariant effectiveDefault() const;
};

// One page of the settings window.
struct SettingsSection
{
    QString title;
    QString icon; // resource path; empty for none
    QList<SettingEntry> entries;
};

// Whether two setting values are equal: numbers (bool, int, unsigned,
// long long, double, float) compare as single-precision floats, so a stored
// float preference equals the double its editor yields and a bool option
// equals an int 0 or 1; invalid equals only invalid.
bool SettingValuesEqual(const QVariant& a, const QVariant& b);
