#pragma once

#include <QDateTime>
#include <QString>

// Formatters of variable text: each turns a stored format into the text
// shown, from its inputs alone.

// Qt date-time patterns, plus "W" for ISO year and week ("2026/51") and "w"
// for the ISO week alone.
QString FormatDateTime(const QString& format, const QDateTime& when);

// "%n" is column n of the merge data's row; "%%" a percent sign. With
// ignoreEmpty an empty field also removes a line feed next to it.
QString FormatMergeFields(const QString& format, int row, bool ignoreEmpty);

// One number field of "d" (decimal), "h" or "H" (hexadecimal) letters, as
// wide as the run; a "0" before it pads with zeros. Quotes make literals.
QString FormatSerialNumber(const QString& format, int value);

// What the cut-setting format reads of an operation and the machine.
struct CutSettingFields
{
    bool hasOperation = false;
    QString name;
    // Cutting speed in the operation's stored units.
    float speed = 0.0f;
    float speedScale = 1.0f;
    QString speedUnit;
    QString deviceName;
};

// "c" the operation's name, "s"/"S" its speed (with unit), "Lstart,count"
// part of the device name; "C", "CI" and their digits give nothing.
QString FormatCutSetting(const QString& format, const CutSettingFields& fields);
