#pragma once

#include "core/DPoint2.h"
#include "core/Matrix2.h"
#include "formats/registry/Translator.h"
#include "geometry/ClipperTypes.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMap>

#include <initializer_list>
#include <memory>

class GroupShape;
class ImportBudget;
class Shape;
struct ImportShapeCost;

enum GerberApertureKind
{
    GerberCircle = 0,
    GerberRectangle = 1,
    GerberObround = 2,
    GerberPolygon = 3,
    GerberMacroKind = 4
};

using GerberOutline = QList<QList<DPoint2>>;

struct GerberAperture
{
    int kind = GerberCircle;
    QList<double> parameters; // file units, as written
    bool defined = false;
    QByteArray macroName;
    GerberOutline outline; // millimetres about the flash point
    bool outlineBuilt = false;
    int code = 0; // the D code
    int line = 0; // of the definition
};

struct GerberMacro
{
    QByteArray name;
    QList<QByteArray> statements;
};

struct MacroPolygon
{
    QList<DPoint2> points;
    bool exposure = true;
};

struct GerberRun
{
    ClipperLib::Paths polygons;
    bool dark = true;
};

struct GerberBlockAperture
{
    QList<GerberRun> runs;
    QList<Shape*> prototypes; // owned until the import ends
    bool defined = false;
};

// The import state of one Gerber file: one translator, one state, one import.
struct GerberState
{
    int formatInt[2] = { 2, 2 };
    int formatDec[2] = { 4, 4 };
    bool trailingZeros = false;
    bool formatGiven = false; // by %FS; else the digits are a guess
    double unitScale = 1.0;
    QMap<int, GerberAperture> apertures;
    QMap<QByteArray, GerberMacro> macros;
    int currentAperture = -1;
    DPoint2 current;
    bool regionMode = false;
    int interpolation = 1;
    bool multiQuadrant = true;
    bool cancelled = false;
    // The import's budget stopped it: a board read in part is not composed.
    bool overBudget = false;
    GroupShape* result = nullptr;
    QColor layerColour;
    bool outlineMode = true;
    int layerKind = 0, layerSide = 0, layerNumber = 0;
    bool negativeImage = false;
    bool loadMirrorX = false, loadMirrorY = false;
    double loadRotation = 0, loadScale = 1;
    Matrix2 loadMatrix;
    bool loadActive = false;
    Matrix2 imageMatrix;
    bool imageMatrixSet = false;
    QList<DPoint2> openPath;
    bool pathHasArc = false;
    QMap<int, ClipperLib::Paths> tracks;
    ClipperLib::Paths currentRun;
    ClipperLib::Paths regionContours;
    QList<GerberRun> runs;
    bool polarityDark = true;
    // Clip each dark run only by the mask polygons whose boxes touch it;
    // off clips by the whole mask (the slow form, kept for comparison).
    bool maskByBounds = true;

    // Block apertures, step-and-repeat, knockout.
    QByteArray blockText;
    int blockDepth = 0;
    int blockCode = 0;
    QMap<int, GerberBlockAperture> blocks;
    QList<Shape*> collected; // centre-line shapes of a block body
    bool collecting = false;
    int nestingLevel = 0;
    bool srOpen = false;
    int srX = 1, srY = 1;
    double srStepX = 0, srStepY = 0;
    int srFirstRun = 0;
    QList<Shape*> srShapes;

    // The first error, naming its line; it ends the import with nothing.
    QString error;
    int line = 1; // of the command being read

    int flashesSkipped = 0, macroPrimitivesSkipped = 0, arcsFlattened = 0, arcsAsChords = 0;
    // Macro statements left out for parentheses nested past the bound.
    int macroNestedTooDeep = 0;
    int srTiled = 0, clearRuns = 0, blocksDefined = 0, blockFlashes = 0, knockoutsComposited = 0,
        knockoutsSkipped = 0;
};

// Gerber photoplotter files (RS-274X with X2 attributes) as closed outlines
// composed by polarity, or as centre lines for board outlines and drawings.
class GerberTranslator : public Translator
{
public:
    // What a polygon and each of its points hold on the clipping grid: the
    // import's budget counts every polygon made, copied by a repeat or a
    // block flash, and composed, point by point.
    static constexpr qint64 GridPathBytes = 48;
    static constexpr qint64 GridPointBytes = qint64(sizeof(ClipperLib::IntPoint));
    // What a clipping sweep holds for each point it is given: its edge, and
    // the output points and joins made along it.
    static constexpr qint64 SweepPointBytes = 256;
    // The work of setting a sweep up, beyond its points.
    static constexpr qint64 SweepSetupWork = 256;
    static constexpr double GridScale = 4096.0;
    // No board is larger, in millimetres: a coordinate farther from the
    // origin, an aperture or a whole drawing larger than this is damage,
    // and the file is refused.
    static constexpr double MaxExtent = 5000.0;

    GerberTranslator();
    ~GerberTranslator() override;
    QString GetDescription() const override { return QStringLiteral("Gerber"); }
    Shape* Import(const char* data, size_t size) override;

    // The role the PCB import gave the file (a GerberLayerKind with its
    // side and inner layer number): it decides over the file's name and its
    // own file-function attribute. Kind 0 leaves the file to tell.
    void SetLayerRole(int kind, int side, int number);

    // Exposed for tests and the PCB import.
    GerberState& State() { return s; }
    void TokenizeGerber(const char* data, size_t length);
    float ParseCoordinate(const QByteArray& text, int axis) const;
    // A coordinate of a draw, flash or arc: as ParseCoordinate, but one that
    // does not fit the number format or lies beyond MaxExtent fails the
    // import.
    double ReadCoordinate(const QByteArray& text, int axis, char letter);
    bool FindQuadrantArcCentre(const DPoint2& start, const DPoint2& end, double i, double j, bool ccw);
    ClipperLib::Path ToClipperPathRaw(const QList<DPoint2>& points, const DPoint2& offset);
    ClipperLib::Path ToClipperPath(const QList<DPoint2>& points, const DPoint2& offset);
    void BuildApertureOutline(GerberAperture& aperture);

private:
    // Records the first error (with the line being read) and stops.
    void Fail(const QString& text);
    double ParseCoordinateValue(const QByteArray& text, int axis) const;
    // A length in millimetres on the grid; one beyond the grid's reach (a
    // transform or repeat that blows the drawing up) fails the import.
    ClipperLib::cInt ToGrid(double mm);
    void Finish();
    void ExtendedCommand(const QByteArray& block);
    void WordCommand(const QByteArray& command);
    void LoadTransform(const QByteArray& command, const QByteArray& argument);
    void ImageTransform(const QByteArray& command, const QByteArray& argument);
    void AppendArcByCenter(const DPoint2& start, const DPoint2& end, const DPoint2& offset, bool ccw);
    void DefineAperture(const QByteArray& argument);
    void InstantiateMacro(GerberAperture& aperture);
    void BuildOutline(GerberAperture& aperture);
    void HandleAttribute(const QByteArray& text);
    void SetLayer(int kind, int side, int number);

    // Drawing and composition.
    void FlushOpenPath(bool regionContour);
    void StrokeTracks();
    void FlushRun();
    void CloseRegion();
    void Flash(const DPoint2& p);
    void ComposeRuns();
    void EmitCenterlinePath(const QList<DPoint2>& points, bool closed, bool hasArc);
    void FlashCenterline(GerberAperture& aperture, const DPoint2& p);
    void AddImportedShape(Shape* shape);
    void JoinCenterlinePaths();
    void AddPolygons(const ClipperLib::Paths& polygons);
    // Holds polygons (or shapes) made in the budget and spends the work of
    // making them; false, and the import stopped, once it is spent.
    bool Spend(qint64 paths, qint64 points);
    bool Spend(const ClipperLib::Paths& paths);
    // Shapes made (copies times the cost of one).
    bool SpendShapes(const ImportShapeCost& cost, qint64 copies);
    // A clipping operation that spends the budget as it sweeps and hears a
    // stop; false when it was stopped (the solution is then empty).
    bool Clip(ClipperLib::ClipType type, std::initializer_list<const ClipperLib::Paths*> subjects,
        const ClipperLib::Paths* clip, ClipperLib::Paths& solution, ClipperLib::PolyFillType fill);
    ClipperLib::Paths Unite(
        const ClipperLib::Paths& a, const ClipperLib::Paths& b, ClipperLib::PolyFillType fill);
    Shape* ImportFile(const char* data, size_t size);

    // Blocks, step-and-repeat, knockout.
    bool CollectBlockAperture(const QByteArray& text, bool extended);
    void DefineBlockAperture(int code, const QByteArray& body);
    void FlashBlockAperture(GerberBlockAperture& block, const DPoint2& p);
    void BeginStepRepeat(const QByteArray& argument);
    void CloseStepRepeat();
    void AddKnockout(const QByteArray& argument);

    GerberState s;
    // The budget of the import running; null outside one.
    ImportBudget* budget = nullptr;
    size_t parseLength = 0;
    int roleKind = 0, roleSide = 0, roleNumber = 0;
};

// Chords for a full circle of the radius (mm): 8 to 128, for a chord error
// near 0.005 mm.
int GerberCircleSegments(double radius);

// Parentheses a macro expression may nest: far past any board's macros (a
// few levels), and a stack of a few tens of megabytes at most however long
// the file's text.
constexpr int MaxMacroNesting = 1'000'000;

// Evaluates one macro arithmetic text against the variables; 0, and
// tooDeep set, for parentheses nested past MaxMacroNesting.
double MacroExpression(const QByteArray& text, const QMap<int, double>& variables, bool* tooDeep = nullptr);
// The primitives of a macro instance in file order; returns the number of
// statements that could not be used, of which nestedTooDeep counts those
// whose expressions nest past the bound.
int EvaluateMacro(const GerberMacro& macro, const QList<double>& parameters, double unitScale,
    QList<MacroPolygon>& out, int* nestedTooDeep = nullptr);
bool ParseApertureMacro(GerberMacro& macro, const QByteArray& block);

DPoint2 RotateByCosSin(const DPoint2& p, double c, double s);
