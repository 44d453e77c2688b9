/*
 * Holds the fixed data of the bar-code types and turns it into the records the rest of the program
 * looks up. BuildBarCodeTypeTable first makes the option templates, then copies each source row
 * into a record and attaches the options chosen by its key. The full table is built once and kept;
 * BarCodeTypes hands out a filtered copy of it for choosing, while LookupBarCodeType searches the
 * full one, so a type that is not offered can still be described. Names and labels stay source
 * texts throughout, and a type's name is translated only when TranslatedName is called.
 */
#include "shapes/barcode/BarCodeTypeTable.h"

#include "shapes/barcode/BarCodeSymbol.h"

#include <QCoreApplication>

namespace {

// Must stay equal to the literal "BarCodeTypes" in the translation markers below. They register
// the texts under that literal, and TranslatedName looks them up under this one.
constexpr const char* Context = "BarCodeTypes";

// Rows and columns of zint's Data Matrix sizes 1 to 48; from 31 on they are
// the rectangular extension sizes.
constexpr int DataMatrixSizes[48][2] = { { 10, 10 }, { 12, 12 }, { 14, 14 }, { 16, 16 }, { 18, 18 },
    { 20, 20 }, { 22, 22 }, { 24, 24 }, { 26, 26 }, { 32, 32 }, { 36, 36 }, { 40, 40 }, { 44, 44 },
    { 48, 48 }, { 52, 52 }, { 64, 64 }, { 72, 72 }, { 80, 80 }, { 88, 88 }, { 96, 96 }, { 104, 104 },
    { 120, 120 }, { 132, 132 }, { 144, 144 }, { 8, 18 }, { 8, 32 }, { 12, 26 }, { 12, 36 }, { 16, 36 },
    { 16, 48 }, { 8, 48 }, { 8, 64 }, { 8, 80 }, { 8, 96 }, { 8, 120 }, { 8, 144 }, { 12, 64 }, { 12, 88 },
    { 16, 64 }, { 20, 36 }, { 20, 44 }, { 20, 64 }, { 22, 48 }, { 24, 48 }, { 24, 64 }, { 26, 40 },
    { 26, 48 }, { 26, 64 } };

// The marker macros leave their literal unchanged, so the result is still the source text, not a
// translation.
QString Text(const char* source)
{
    return QString::fromUtf8(source);
}

// Values and names are matched by position and their counts are not checked here. Callers that
// need another Kind overwrite it on the returned option.
BarCodeOption Choice(const char* label, QList<int32_t> values, QStringList names, int32_t def)
{
    BarCodeOption o;
    o.Enabled = true;
    o.Kind = BarCodeOption::Choice;
    o.Label = QString::fromLatin1(label);
    o.Values = std::move(values);
    o.Names = std::move(names);
    o.Default = def;
    return o;
}

// Source form of one type, holding plain literals and numbers. The initialisers are positional, so
// the order of these members must match the rows.
struct Row
{
    int32_t key;
    // Takes the braced pair of text and comment that QT_TRANSLATE_NOOP3 expands to.
    struct
    {
        const char* source;
        const char* comment;
    } name;
    int32_t maxLength;
    bool singleLine;
    bool gs1;
    bool showText;
    int32_t dictionary;
};

} // namespace

QString BarCodeTypeInfo::TranslatedName() const
{
    // Both byte arrays need to be named variables, because translate receives bare pointers into
    // them.
    const QByteArray source = Name.toUtf8();
    const QByteArray comment = NameComment.toUtf8();
    return QCoreApplication::translate(
        Context, source.constData(), comment.isEmpty() ? nullptr : comment.constData());
}

// Both ends are included, so 7 and 12 give six values; a first above last gives an empty list.
// last must be below the largest int32_t, since v steps one past it.
QList<int32_t> MakeIntRange(int32_t first, int32_t last)
{
    QList<int32_t> out;
    for (int32_t v = first; v <= last; ++v)
        out.append(v);
    return out;
}

// The extra value is not compared with the range: -1, 5, 7 gives -1, 5, 6, 7, and an extra inside
// the range would appear twice.
QList<int32_t> MakeIntRange(int32_t extra, int32_t first, int32_t last)
{
    QList<int32_t> out { extra };
    out.append(MakeIntRange(first, last));
    return out;
}

BarCodeTypeTable BuildBarCodeTypeTable()
{
    // The order of rows has no effect on the result, as the map sorts by key. Keys must be unique,
    // because a later row would replace an earlier one with the same key.
    static const Row rows[] = {
        { 2, QT_TRANSLATE_NOOP3("BarCodeTypes", "2 of 5", ""), 80, true, false, true, -1 },
        { 4, QT_TRANSLATE_NOOP3("BarCodeTypes", "2 of 5 IATA", ""), 45, true, false, true, -1 },
        { 7, QT_TRANSLATE_NOOP3("BarCodeTypes", "2 of 5 Industrial", ""), 45, true, false, true, -1 },
        { 86, QT_TRANSLATE_NOOP3("BarCodeTypes", "Plessey", ""), 65, true, false, true, -1 },
        { 9, QT_TRANSLATE_NOOP3("BarCodeTypes", "Code 39", "Code as in barcode"), 85, true, false, true, -1 },
        { 73, QT_TRANSLATE_NOOP3("BarCodeTypes", "VIN", "Code as in barcode"), 17, true, false, true, -1 },
        { 25, QT_TRANSLATE_NOOP3("BarCodeTypes", "Code 93", "Code as in barcode"), 85, true, false, true,
            -1 },
        { 20, QT_TRANSLATE_NOOP3("BarCodeTypes", "Code 128", "Code as in barcode"), 512, false, true, true,
            -1 },
        { 16, QT_TRANSLATE_NOOP3("BarCodeTypes", "Code 128 GS1", "Code as in barcode"), 512, false, false,
            true, -1 },
        { 13, QT_TRANSLATE_NOOP3("BarCodeTypes", "EAN", "Do not translate"), 18, true, false, true, -1 },
        { 69, QT_TRANSLATE_NOOP3("BarCodeTypes", "ISBN", "Do not translate"), 19, true, false, true, -1 },
        { 34, QT_TRANSLATE_NOOP3("BarCodeTypes", "UPC A", "Do not translate"), 17, true, false, true, -1 },
        { 37, QT_TRANSLATE_NOOP3("BarCodeTypes", "UPC E", "Do not translate"), 17, true, false, false, -1 },
        { 18, QT_TRANSLATE_NOOP3("BarCodeTypes", "CodaBar", "Do not translate"), 60, false, false, true, -1 },
        { 55, QT_TRANSLATE_NOOP3("BarCodeTypes", "PDF417", "Do not translate"), 1850, false, false, false,
            -1 },
        { 56, QT_TRANSLATE_NOOP3("BarCodeTypes", "PDF417 Compact", ""), 1850, false, false, false, -1 },
        { 84, QT_TRANSLATE_NOOP3("BarCodeTypes", "PDF417 Micro", ""), 1850, false, false, false, -1 },
        { 71, QT_TRANSLATE_NOOP3("BarCodeTypes", "DataMatrix", "Do not translate"), 2300, false, true, false,
            -1 },
        { 58, QT_TRANSLATE_NOOP3("BarCodeTypes", "QR Code", "Code as in barcode"), 4000, false, true, false,
            -1 },
        { 97, QT_TRANSLATE_NOOP3("BarCodeTypes", "QR Micro", "Do not translate"), 17, true, false, false,
            -1 },
        { 145, QT_TRANSLATE_NOOP3("BarCodeTypes", "QR Micro Rectangular", "Do not translate QR Micro"), 150,
            false, false, false, -1 },
        { 92, QT_TRANSLATE_NOOP3("BarCodeTypes", "Aztec", "Do not translate"), 3000, false, true, false, -1 },
        { 116, QT_TRANSLATE_NOOP3("BarCodeTypes", "Chinese Sensible Code", "Code as in barcode"), 2100, false,
            false, false, -1 },
        { 142, QT_TRANSLATE_NOOP3("BarCodeTypes", "Grid Matrix", ""), 1750, false, false, false, -1 },
        { 256, QT_TRANSLATE_NOOP3("BarCodeTypes", "AprilTag 16h5", "AprilTag is a barcode type"), 16, true,
            false, false, 17 },
        { 257, QT_TRANSLATE_NOOP3("BarCodeTypes", "AprilTag 25h9", "AprilTag is a barcode type"), 16, true,
            false, false, 18 },
        { 258, QT_TRANSLATE_NOOP3("BarCodeTypes", "AprilTag 36h10", "AprilTag is a barcode type"), 16, true,
            false, false, 19 },
        { 259, QT_TRANSLATE_NOOP3("BarCodeTypes", "AprilTag 36h11", "AprilTag is a barcode type"), 16, true,
            false, false, 20 },
        { 261,
            QT_TRANSLATE_NOOP3("BarCodeTypes", "ArUco MIP 36h11",
                "ArUco is a barcode type, MIP is short for Mixed Integer Programming"),
            16, true, false, false, 21 },
        { 262,
            QT_TRANSLATE_NOOP3("BarCodeTypes", "ArUco OpenCV 7x7",
                "ArUco is a barcode type, OpenCV is short for Open Computer Vision"),
            16, true, false, false, 15 },
    };

    // No names are given, so the values show as plain numbers.
    const BarCodeOption eanSpacing
        = Choice(QT_TRANSLATE_NOOP("BarCodeTypes", "Extra Data Spacing"), MakeIntRange(7, 12), {}, 7);
    const BarCodeOption upcSpacing
        = Choice(QT_TRANSLATE_NOOP("BarCodeTypes", "Extra Data Spacing"), MakeIntRange(9, 12), {}, 9);
    // Only position 0 has a name: 0 shows as Auto and 1 to 8 as their numbers.
    const BarCodeOption pdfLevel = Choice(QT_TRANSLATE_NOOP("BarCodeTypes", "Error Correction Level"),
        MakeIntRange(0, 8), { Text(QT_TRANSLATE_NOOP("BarCodeTypes", "Auto")) }, 0);
    // Values start at 1 while names start at position 0, so Low stands for 1 and Very High for 4.
    // Adding a level means extending both lists.
    const BarCodeOption qrLevel = Choice(QT_TRANSLATE_NOOP("BarCodeTypes", "Error Correction Level"),
        MakeIntRange(1, 4),
        { Text(QT_TRANSLATE_NOOP("BarCodeTypes", "Low")), Text(QT_TRANSLATE_NOOP("BarCodeTypes", "Medium")),
            Text(QT_TRANSLATE_NOOP("BarCodeTypes", "High")),
            Text(QT_TRANSLATE_NOOP("BarCodeTypes", "Very High")) },
        1);
    const BarCodeOption microLevel = Choice(QT_TRANSLATE_NOOP("BarCodeTypes", "Error Correction Level"),
        MakeIntRange(1, 3),
        { Text(QT_TRANSLATE_NOOP("BarCodeTypes", "Low")), Text(QT_TRANSLATE_NOOP("BarCodeTypes", "Medium")),
            Text(QT_TRANSLATE_NOOP("BarCodeTypes", "High")) },
        1);
    const BarCodeOption gridLevel = Choice(QT_TRANSLATE_NOOP("BarCodeTypes", "Error Correction Level"),
        MakeIntRange(1, 5),
        { Text(QT_TRANSLATE_NOOP("BarCodeTypes", "10%")), Text(QT_TRANSLATE_NOOP("BarCodeTypes", "20%")),
            Text(QT_TRANSLATE_NOOP("BarCodeTypes", "30%")), Text(QT_TRANSLATE_NOOP("BarCodeTypes", "40%")),
            Text(QT_TRANSLATE_NOOP("BarCodeTypes", "50%")) },
        1);

    // Auto takes position 0, which shifts the sizes appended below by one against DataMatrixSizes.
    BarCodeOption dmSize = Choice(QT_TRANSLATE_NOOP("BarCodeTypes", "Symbol Size"), MakeIntRange(0, 48),
        { Text(QT_TRANSLATE_NOOP("BarCodeTypes", "Auto")) }, 0);
    dmSize.Kind = BarCodeOption::GeneratedChoice;
    // Index i belongs to value i + 1: i = 0 names value 1 "10 x 10", and i = 30 names value 31 "8
    // x 48 (DMRE)". The order of the size table therefore decides which number a name selects.
    for (int i = 0; i < 48; ++i) {
        QString name = QStringLiteral("%1 x %2").arg(DataMatrixSizes[i][0]).arg(DataMatrixSizes[i][1]);
        if (i + 1 >= 31) name += QStringLiteral(" (DMRE)");
        dmSize.Names.append(name);
    }
    // The two values are off and on: 0 and 100, the latter being the Default that a switch stands
    // for when on.
    BarCodeOption dmSquare = Choice(QT_TRANSLATE_NOOP("BarCodeTypes", "Force Square"), { 0, 100 }, {}, 100);
    dmSquare.Kind = BarCodeOption::Switch;

    BarCodeTypeTable table;
    for (const Row& r : rows) {
        BarCodeTypeInfo info;
        info.Symbology = r.key;
        info.Name = QString::fromUtf8(r.name.source);
        info.NameComment = QString::fromUtf8(r.name.comment);
        info.MaxLength = r.maxLength;
        info.SingleLine = r.singleLine;
        info.SupportsGS1 = r.gs1;
        info.CanShowText = r.showText;
        info.MarkerDictionary = r.dictionary;
        // The slot matters: Options[0] is passed to zint as option 1, Options[1] as option 2 and
        // Options[2] as option 3. Keys without a case, the markers among them, keep three disabled
        // options.
        switch (r.key) {
        case 13:
        case 69:
            info.Options[1] = eanSpacing;
            break;
        case 34:
        case 37:
            info.Options[1] = upcSpacing;
            break;
        case 55:
        case 56:
        case 84:
            info.Options[0] = pdfLevel;
            break;
        case 71:
            info.Options[1] = dmSize;
            info.Options[2] = dmSquare;
            break;
        case 58:
        case 92:
        case 116:
            info.Options[0] = qrLevel;
            break;
        case 97:
        case 145:
            info.Options[0] = microLevel;
            break;
        case 142:
            info.Options[0] = gridLevel;
            break;
        default:
            break;
        }
        table.insert(r.key, info);
    }
    return table;
}

namespace {

// Unfiltered, including markers whose dictionary is unavailable. Built on the first call and
// constant afterwards, so references to it stay valid.
const BarCodeTypeTable& AllBarCodeTypes()
{
    static const BarCodeTypeTable table = BuildBarCodeTypeTable();
    return table;
}

} // namespace

const BarCodeTypeTable& BarCodeTypes()
{
    static const BarCodeTypeTable table = [] {
        // A copy, so that removing entries leaves the full table intact for LookupBarCodeType.
        BarCodeTypeTable offered = AllBarCodeTypes();
        offered.removeIf([](const BarCodeTypeTable::iterator& it) {
            // IsMarker is tested first, so the -1 of the zint types is never passed on as a
            // dictionary number.
            return it->IsMarker() && !MarkerDictionaryAvailable(it->MarkerDictionary);
        });
        return offered;
    }();
    return table;
}

// Returns by value because the fallback record exists only inside this call.
BarCodeTypeInfo LookupBarCodeType(int32_t key)
{
    const BarCodeTypeTable& table = AllBarCodeTypes();
    const auto found = table.constFind(key);
    if (found != table.constEnd()) return *found;
    // For a key without a row, such as 260, the record carries that number, an empty Name, a
    // MaxLength of 0 and a MarkerDictionary of -1, so IsMarker is false even between the marker
    // keys. Callers cannot tell a miss from the return itself, but the empty Name shows it.
    BarCodeTypeInfo info;
    info.Symbology = key;
    return info;
}
