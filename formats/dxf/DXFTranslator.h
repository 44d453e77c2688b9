#pragma once

#include "core/DPoint2.h"
#include "core/Point2.h"
#include "formats/dxf/DXFWriter.h"
#include "formats/registry/ImportShapeCost.h"
#include "formats/registry/ImportTextHeights.h"
#include "formats/registry/Translator.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <algorithm>
#include <cstdint>

class GroupShape;
class ImportBudget;
class KXFont;
class PathShape;
class Shape;
class TextShape;

struct DXFLayer
{
    QString handle;
    QString name;
    QColor colour;
    int colourIndex = 0;
    uint32_t trueColour = 0;
    int flags = 0;
    bool on = true;
    bool hasTrueColour = false;
};

struct DXFLineType
{
    QString name;
    float patternLength = 0.0f;
    // Negative: a gap; zero: a dot; positive: a dash.
    QList<float> dashes;
};

struct DXFTextStyle
{
    QString name;
    float fixedHeight = 0.0f;
    float widthFactor = 1.0f;
    QString fontFile;
    QString fontFamily;
};

struct DXFBlock
{
    QByteArray name;
    GroupShape* group = nullptr;
    // Blocks that inserts inside this one name and that are not resolved yet.
    QSet<QString> referencedNames;
    // What one copy of the group holds.
    ImportShapeCost cost;
};

struct DXFPendingInsert
{
    QString blockName;
    PathShape* placeholder = nullptr;
    GroupShape* parent = nullptr;
    float x = 0.0f;
    float y = 0.0f;
    float xScale = 1.0f;
    float yScale = 1.0f;
    float rotation = 0.0f;
};

// Reads ASCII DXF drawings into one group of paths, ellipses, texts and block
// copies, in millimetres with the lower-left corner of the drawing's extents
// at the origin. The file is read as pairs of a group-code line and a value
// line; each section is searched from the start of the file, so their order
// does not matter. Binary DXF is not read (such a file has no ENTITIES
// section the reader could find, and the import gives null).
//
// The translator also holds the unit scale (millimetres per drawing unit)
// that the DXF writer shares.
class DXFTranslator : public Translator, public DXFWriter
{
public:
    // A dashed line that would break into more pieces is drawn plain.
    static constexpr qint64 MaxDashPieces = 100000;
    // Blocks that nest deeper through their inserts are left out: each
    // level is a group of its own, and with the import's group their copies
    // stay within the depth a project keeps. Copying a chain of blocks into
    // one another costs the square of its depth besides.
    static constexpr int MaxBlockDepth = 255;

    explicit DXFTranslator(const QString& description = QStringLiteral("AutoCAD Modern DXF"));
    ~DXFTranslator() override;

    QString GetDescription() const override { return description; }
    Shape* Import(const char* data, size_t size) override;
    // Writes through DXFWriter::Write; false when the device failed.
    bool Export(const QList<Shape*>& shapes, QIODevice* device) override;

    // Unit numbers of the DXF unit setting: 0 mm, 1 cm, 2 m, 3 mil, 4 inch,
    // 5 foot, 6 km; any other number gives 1.
    void SetUnits(int unit) override;
    float GetUnitScale() const override { return unitScale; }
    // The unit number of an $INSUNITS value; -1 when the value names none.
    static int UnitForInsUnits(int insUnits);

    // Reading. ReadLine keeps the line end; false when the data ended first.
    bool ReadLine(QByteArray& line);
    // A code and its trimmed value; false when the code does not parse or a
    // line runs into the end of the data.
    bool ReadPair(int& code, QByteArray& value);
    // The next code without moving; false at the end of the data or when it
    // does not parse.
    bool PeekCode(int& code);
    // The next pair of the entity or record being read; false at the next
    // one's 0 code or the end of the data.
    bool ReadEntityPair(int& code, QByteArray& value);
    // Whether a 0 code comes next, so the entity or record before it was read
    // whole (a record the data cuts off is dropped).
    bool AtNextEntity();
    // ReadEntityPair for entities whose first point (code 10) ends a lead-in
    // of common codes, which go to ReadCommonCode here. leadIn starts true
    // and keeps where the reading is.
    bool ReadEntityPairAfterLeadIn(int& code, QByteArray& value, bool& leadIn);
    bool FindSection(const char* name);
    // The line of the file that ends just before the offset (the value line
    // of the pair read last, when given the read position), from 1.
    int LineBefore(qint64 offset);
    // C-locale values; 0 when the text is not a number.
    static double ToDouble(const QByteArray& v);
    static int ToInt(const QByteArray& v);

    void ReadHeader();
    void ReadTables();
    void ReadLayer();
    void ReadLineType();
    void ReadStyle();
    void ReadObjects();
    void ReadDictionary();
    void ReadXRecord();
    void ReadCommonCode(int code, const QByteArray& value);
    // The centre (codes 10 and 20, bits 1 and 2 of have) and the extrusion's
    // Z (230) of a circle, an arc or an ellipse; false for any other code.
    struct CentreFields
    {
        double cx = 0, cy = 0, extrusion = 1;
        int have = 0;
    };
    static bool ReadCentreCode(int code, const QByteArray& value, CentreFields& fields);

    // Entities.
    void ReadEntities(bool inBlocks);
    void ReadLineEntity();
    void ReadCircle();
    void ReadArc();
    void ReadEllipse();
    void ReadSpline();
    void ReadDimension();
    void ReadLwPolyline();
    void ReadPolyline();
    void AppendBulgeArc(const Point2& p1, const Point2& p2, float bulge, PathShape* path, bool mirrored);
    void ReadText();
    void ReadAttrib();
    void ReadMText();
    QString ReadXDictionaryHandle();
    void BeginBlock();
    void EndBlock();
    void ReadInsert();
    void ResolveBlockInserts();
    void JoinOpenPaths(GroupShape* group, float tolerance);

    // The coordinate conversions of every reader.
    // Values past a million kilometres are damage; they are held there so
    // that no coordinate overflows.
    static float Limit(double v) { return float(std::clamp(v, -1e12, 1e12)); }
    float X(double v) const { return Limit((v - extMinX) * unitScale); }
    float Y(double v) const { return Limit((v - extMinY) * unitScale); }
    float Length(double v) const { return Limit(v * unitScale); }

    // Reader state, open for the tests.
    const char* data = nullptr;
    qint64 size = 0;
    qint64 pos = 0;
    GroupShape* target = nullptr;
    QColor currentColour { 0, 0, 0 };
    bool visible = true;
    bool skipHidden = true;
    double extMinX = 0.0;
    double extMinY = 0.0;
    double extMaxX = 0.0;
    double extMaxY = 0.0;
    // Keyed by the upper-cased name: DXF names do not depend on letter case.
    QMap<QString, DXFLayer> layerTable;
    QMap<QString, DXFLineType> lineTypeTable;
    QMap<QString, DXFTextStyle> styleTable;
    float unitScale = 1.0f;
    bool autoDetectUnits = true;
    QMap<QString, QString> xrecordStrings;
    QMap<QString, QString> mtextDictionaryEntries;

    QMap<QByteArray, DXFBlock*> blockTable;
    QMap<QByteArray, QList<DXFPendingInsert>> pendingInserts;
    DXFBlock* currentBlock = nullptr;
    bool inBlock = false;
    Point2 basePoint {};
    // The budget of the import running; every shape made and every copy a
    // block insert places holds its points there, and the work of making
    // them asks the progress. Null outside an import.
    ImportBudget* budget = nullptr;
    // Block inserts whose copies would have held more than the budget had
    // left: left out, and the import says so.
    int copiesLeftOut = 0;
    // Splines that would sample into more points than the budget had left.
    int splinesLeftOut = 0;
    // The budget stopped the import (a bound, or the progress said stop).
    bool Stopped() const;
    // Texts whose height was brought within bounds or left out.
    ImportTextHeights textHeights;
    // 3-D faces met in the drawing, which a flat import leaves out.
    int faces3d = 0;
    // Blocks left out for nesting deeper than MaxBlockDepth, and the inserts
    // of them that the drawing's entities made.
    QSet<QByteArray> tooDeepBlocks;
    int tooDeepInserts = 0;

private:
    // The shape-making steps shared by all readers.
    void Register(Shape* shape);
    void Finish(Shape* shape, bool degenerate);
    void Discard(Shape* shape);
    // Deletes a block that will never be copied, with the placeholders
    // that wait for it and those inside it.
    void DiscardBlock(DXFBlock* block);
    // Leaves out the blocks that nest deeper than MaxBlockDepth.
    void DropTooDeepBlocks();
    // Clones a block's group for one insert, placed and registered; null
    // once the copy budget is spent.
    GroupShape* CopyBlock(const DXFBlock& block, float x, float y, float sx, float sy, float rotation);
    bool ReadTextCommon(bool attrib);
    void AppendBezierRun(PathShape* path, const QList<Point2>& segments);
    void Reset();
    Shape* ImportFile();
    // Holds a shape kept and spends the work of making it.
    void Keep(Shape* shape);
    // One warning for the 3-D faces and the texts left out or made smaller.
    void ReportLeftOut();

    QString description;
    QByteArray scratch;
    // Where LineBefore counted to, and the line breaks before it.
    qint64 countedTo = 0;
    int linesCounted = 0;
};

// The inline codes of DXF texts.
// Removes every backslash-letter code up to its ";" (case-sensitive letter).
void StripMTextCode(QChar letter, QString& text);
// 0 left, 1 centre, 2 right from the paragraph codes; -1 when none is found.
int MTextAlignment(const QString& text);
// Reads the first font code (family, bold, italic) and removes all of them.
void ParseFontCodes(QString& text, QString& fontName, bool& bold, bool& italic);
// A colour code sets the colour (its low byte is red); the code stays.
void ParseTextColourCode(const QString& text, QColor& colour);
// A height code; the code stays.
bool ParseTextHeightCode(const QString& text, float& height);
// Runs the brace groups of a text through ParseFontCodes.
void ParseFontGroups(QString& text, QString& fontName, bool& bold, bool& italic);
// The font a style or a font code names: SHX fonts by ".shx" names, system
// fonts by file or family name, else the default font.
KXFont ResolveDxfFont(const QString& name);
