#pragma once

#include "core/Matrix2.h"
#include "formats/registry/ExportLeftOut.h"
#include "formats/registry/ImportShapeCost.h"
#include "formats/registry/ImportTextHeights.h"
#include "formats/registry/Translator.h"

#include "formats/svg/SvgTree.h"
#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <memory>

class BitmapShape;
class GroupShape;
class ImportBudget;
class PathShape;
class SvgNode;
class QXmlStreamWriter;
class Shape;
struct SvgExportState;

enum class SvgLengthUnit
{
    None,
    Mm,
    Cm,
    In,
    Px,
    Pt,
    Pc,
    Percent,
    Em,
    Ex,
    Ch,
    Cap,
    Q, // the quarter millimetre, written "q" or "Q"
    Vw,
    Vh,
    Vmin,
    Vmax,
    Rem,
};

// One class rule of a style sheet: its place among the sheets' rules, and
// its declarations.
struct SvgClassRule
{
    int order = 0;
    QString body;
};

// A shape kept for later reference by "use".
struct SvgDefinition
{
    // Applied after the placement of each copy.
    Matrix2 matrix { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    Shape* shape = nullptr;
    // The defining element's own paint, found from an unset colour.
    QColor colour;
    bool hasColour = false;
    // The record owns the shape.
    bool owned = false;
    // Made from a symbol (or an svg inside definitions).
    bool isViewport = false;
    // The content was scaled from user units into millimetres.
    bool millimetreScaled = false;
    float viewportWidthMm = 0.0f;
    float viewportHeightMm = 0.0f;
    // What a copy holds (groups and their members with their points).
    ImportShapeCost cost;
};

// Reads SVG documents into shapes in document millimetres with the y axis up.
// Each shape's paint chooses the layer it lands on; stroke widths, fills
// and opacity are not kept. One object serves one import.
//
// The document is read into an SvgTree, which the import's budget counts:
// elements are walked in order with the matrix from their user space to
// millimetres, an inherited colour and the group that receives what they
// make, and each part of the tree nothing can refer to goes once it is
// walked. Definitions (the first defs of a
// viewport, symbols, clip paths and elements that a use refers to) are
// built once and copied for every use.
class SVGTranslator : public Translator
{
public:
    // Elements nested deeper are skipped, so that the walk's recursion stays
    // well inside the stack.
    static constexpr int MaxDepth = 1000;

    SVGTranslator();
    ~SVGTranslator() override;

    QString GetDescription() const override { return QStringLiteral("SVG"); }
    // A new group, or null.
    Shape* Import(const char* data, size_t size) override;

    // Export: one element per shape in millimetres, groups written flat,
    // pocketed shapes merged into even-odd filled regions. False for an
    // empty list (nothing written) and when the device failed.
    bool Export(const QList<Shape*>& shapes, QIODevice* device) override;
    bool WriteDocument(const QList<Shape*>& shapes, QXmlStreamWriter& writer);
    void WriteShape(QXmlStreamWriter& writer, Shape* shape);
    void WriteEllipse(QXmlStreamWriter& writer, Shape* shape);
    void WriteRect(QXmlStreamWriter& writer, Shape* shape);
    void WritePath(QXmlStreamWriter& writer, Shape* shape);
    void WriteBitmap(QXmlStreamWriter& writer, Shape* shape);
    void WriteStyle(QXmlStreamWriter& writer, Shape* shape);
    void WriteTransform(QXmlStreamWriter& writer, Shape* shape);
    // The shape a writer copy stands for (its layer and operations), or the
    // shape itself.
    Shape* ExportSource(Shape* shape) const;
    // Each written shape's number in the last document, 1, 2, 3 ... in write
    // order; writer copies take their source's number.
    QHash<const Shape*, int> exportNumbers;
    int nextShapeId = 1;

    // Document and lengths.
    bool ReadViewport(const SvgElement& element, Matrix2& matrix, bool root);
    bool SplitLength(const QString& text, float& value, SvgLengthUnit& unit) const;
    // Axis 0 horizontal, 1 vertical, 2 neither (a radius). The value is kept
    // when the result is false, except that empty text gives 0.
    bool ParseLength(const QString& text, float& value, int axis) const;
    void IndexIds(const SvgElement& node);

    // Paint, class styles and font sizes.
    bool ParseStyle(const SvgElement& element, QColor& colour, bool& noPaint) const;
    void ParseStyleSheet(const SvgElement& element);
    QString GetClassStyle(const SvgElement& element) const;
    void PushFontSize(const SvgElement& element);
    float CurrentFontSize() const;

    // Holds shapes made, with their points, in the budget of the import and
    // spends the work of making them; false once the import is stopped.
    bool Spend(qint64 shapes, qint64 points = 0);
    // The budget stopped the import (a bound, or the progress said stop).
    bool Stopped() const;

    // The element walk. The matrix maps the element's parent user space to
    // millimetres (or to the coordinates of the definition being built); the
    // group receives the result and is null only while defining.
    void ImportChildren(
        const SvgElement& node, const Matrix2& matrix, GroupShape* group, const QColor& colour);
    void ImportElement(
        const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& colour);
    void CollectDefs(const SvgElement& node, const QColor& colour);
    void StoreDefinition(const SvgElement& element, Shape* shape, const Matrix2& matrix);
    // Builds the definition of a referenced element on demand; true when the
    // id is defined afterwards.
    bool DefineReferencedElement(const QString& id, const QColor& colour, const SvgElement& referencing);
    void ImportGroup(
        const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& colour);
    void ImportClipPath(
        const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& colour);
    void ImportSymbol(const SvgElement& element, GroupShape* group, const QColor& colour);
    void ImportUse(const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& colour);
    void ImportNestedViewport(const SvgElement& element, const Matrix2& matrix, GroupShape* group);

    // Shapes.
    void ImportPath(
        const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& colour);
    void ImportCircle(
        const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& colour);
    void ImportEllipse(
        const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& colour);
    void ImportRect(
        const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& colour);
    void ImportLine(
        const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& colour);
    void ImportPolyline(const SvgElement& element, const Matrix2& matrix, GroupShape* group,
        const QColor& colour, bool closed);

    // Pictures embedded as data and text; PlaceImage owns the bitmap.
    void ImportImage(
        const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& colour);
    void PlaceImage(const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& colour,
        BitmapShape* bitmap);
    void ImportText(
        const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& colour);

    // Millimetres per point, fixed.
    float pointSize = 0.35277778f;
    // Millimetres per user unit: 1/96 inch, or 1/72 with "Svg96dpi" off;
    // producer comments and attributes may change it.
    float pixelSize = 0.26458332f;
    // Parse errors go to the log instead of the user.
    bool quiet = false;
    // Options of the export.
    bool writeIds = false;
    bool keepPocketShapes = false;
    // What the last document had no place for (3-D models).
    ExportLeftOut leftOut;
    // The current viewport in user units, the base of percentages.
    float viewportWidth = 100.0f;
    float viewportHeight = 100.0f;
    Matrix2 viewportMatrix;
    QMap<QString, SvgElement> idIndex;
    QMap<QString, SvgDefinition> definitions;
    QSet<QString> definingIds;
    // The last entry is the current element's font size in user units, the
    // first the root's.
    QList<float> fontSizes;
    bool definitionMode = false;
    QMap<QString, QString> classStyles;
    // The rules of the style sheets by class, each with its place among
    // all the sheets' rules.
    QMap<QString, QList<SvgClassRule>> classRules;
    int classRuleCount = 0;
    // The budget of the import running (null outside one): every element
    // walked spends its work, definitions built on demand each time, and
    // every shape and copy made holds its points.
    ImportBudget* budget = nullptr;

private:
    friend class SvgTextImporter;
    // Reads the transform (logging a bad one) and composes it with the parent
    // matrix; false when the result is degenerate.
    bool ComposeTransform(const SvgElement& element, const Matrix2& parent, Matrix2& out) const;
    // Common start of the shape handlers: transform and paint. False when the
    // element is to be skipped.
    bool BeginShape(
        const SvgElement& element, const Matrix2& parent, Matrix2& m, QColor& colour, bool& painted) const;
    // Common end: into the layer map, then into the group or the definitions.
    // While defining, only shapes with paint of their own (or of their
    // ancestors) are filed: copies of the others take the paint of the use.
    // pointsHeld: points of the shape the budget holds already.
    void FinishShape(const SvgElement& element, Shape* shape, GroupShape* group, const QColor& colour,
        bool painted, qint64 pointsHeld = 0);
    // The "cx" and "cy" of a circle or an ellipse, 0 where absent; false when
    // one is given but unreadable.
    bool ReadCentre(const SvgElement& element, float (&centre)[2]) const;
    // The children of a group or a clip path under the element's paint, as
    // one shape (a group of one collapses to its member); null when there is
    // nothing or the budget is spent.
    Shape* ImportContainerChildren(const SvgElement& element, const Matrix2& m, const QColor& colour);
    void DetectProducer(const SvgTree& document);
    void CheckProducerAttributes(const SvgElement& element);
    void DiscardShape(Shape* shape);
    void CollectExportShapes(Shape* shape, SvgExportState& state);
    // Writer copies of the document being written, and what they stand for.
    QHash<const Shape*, Shape*> exportSources;
    float ConvertLength(float value, SvgLengthUnit unit, int axis) const;

    // Referenced elements whose definition was built and made nothing: later
    // uses need not build them again.
    QSet<QString> undefinable;
    qint64 cycleRefusals = 0;
    int depth = 0;
    // Uses whose copies, and pictures whose loads, would have held more than
    // the budget had left: left out, and the import says so.
    int usesLeftOut = 0;
    int picturesLeftOut = 0;
    // Pictures whose data could not be made into an image (damaged, too
    // large for any load, or no memory for it), and why the first could not.
    int picturesUnloaded = 0;
    QString unloadedReason;
    // Pictures by the bytes they were decoded from: every image of the same
    // data shows a copy of the first, sharing its picture and display copies,
    // or is left out as the first was.
    struct Picture
    {
        std::shared_ptr<const BitmapShape> shape;
        bool leftOut = false;
        bool unloaded = false;
    };
    QHash<QByteArray, Picture> pictures;
    Shape* ImportDocument(const char* data, size_t size);
    // The document being walked (null outside an import).
    SvgTree* tree = nullptr;
    // One warning for what the budget left out.
    void ReportLeftOut();
    bool autoDpi = true;
    // The texts whose size was brought within bounds or left out.
    ImportTextHeights textHeights;
};
