#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

// One setting a bar-code type offers, passed to zint as option 1, 2 or 3.
// Texts are source texts in the context "BarCodeTypes"; they are translated
// where they are shown.
struct BarCodeOption
{
    enum Kind : int32_t
    {
        Choice = 1,
        Switch = 2, // on means Default
        GeneratedChoice = 3,
    };

    bool Enabled = false;
    int32_t Kind = 0;
    QString Label;
    QList<int32_t> Values;
    // Display names of Values by position; a value past the list shows as its number.
    QStringList Names;
    int32_t Default = 0;
};

// One bar-code type: a zint symbology, or a fiducial marker dictionary of
// OpenCV (keys 256 to 262).
struct BarCodeTypeInfo
{
    int32_t Symbology = 0;
    QString Name;
    // The translator's disambiguation of Name.
    QString NameComment;
    int32_t MaxLength = 0;
    bool SingleLine = false;
    std::array<BarCodeOption, 3> Options {};
    bool SupportsGS1 = false;
    bool CanShowText = false;
    // OpenCV's predefined dictionary number; -1 for zint types.
    int32_t MarkerDictionary = -1;

    bool IsMarker() const { return MarkerDictionary != -1; }
    QString TranslatedName() const;
};

using BarCodeTypeTable = QMap<int32_t, BarCodeTypeInfo>;

// first..last, with an extra value in front when one is given.
QList<int32_t> MakeIntRange(int32_t first, int32_t last);
QList<int32_t> MakeIntRange(int32_t extra, int32_t first, int32_t last);

BarCodeTypeTable BuildBarCodeTypeTable();

// The types a bar code can be given: the process-wide table, built once,
// without the marker types whose dictionary the program's OpenCV lacks.
const BarCodeTypeTable& BarCodeTypes();

// The record of a type, also of one left out of the list (a bar code read
// from a file keeps its type and reports that it cannot be drawn), or a
// zint type of that number without options.
BarCodeTypeInfo LookupBarCodeType(int32_t key);
