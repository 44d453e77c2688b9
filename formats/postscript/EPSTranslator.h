#pragma once

#include "core/Matrix2.h"
#include "core/Point2.h"
#include "formats/registry/Translator.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>

#include <vector>

class GroupShape;

// One sub-path of the interpreter's path: points in user space (before any
// transform) and one kind per segment: 0 move (one point), 1 line (one
// point), 2 curve (three points).
struct PsSubPath
{
    std::vector<Point2> points;
    std::vector<int> kinds;
    bool closed = false;
};

// One operand: a number, or a dictionary (its index in the interpreter's
// dictionary store) when dict is 0 or more.
struct PsOperand
{
    double number = 0.0;
    int dict = -1;

    bool IsNumber() const { return dict < 0; }
};

// What a name is defined to in a dictionary: a procedure body, a number or
// a dictionary.
struct PsDefinition
{
    QByteArray procedure;
    PsOperand value;
    bool isProcedure = false;
};

// What gsave keeps and grestore gives back; the path is not part of it.
struct PsGraphicsState
{
    QColor colour;
    Matrix2 ctm;
    Point2 current;
};

// Imports Encapsulated PostScript, and the first page of other PostScript
// files (".ps"), which run the same way. The header gives the bounding box
// and tells Illustrator files, which go to the Illustrator reader, from
// plain EPS, whose body runs through a small stack interpreter: path, painting,
// colour, graphics-state, transformation, stack and arithmetic operators,
// with the one- and two-letter names of the PDF and Illustrator operator
// sets. Every painted path becomes a path shape on the layer of its colour.
// Names are defined in PostScript's dictionary stack (begin, end,
// currentdict, dictionaries made by dict, font dictionaries among them) and
// resolve in the innermost dictionary that holds them, so a font's glyph
// procedure of the name of a prolog operator stays in its font. Strings,
// arrays, loops, images and text are skipped, clipping paths discarded:
// drawing programs' prologs define their operators as procedures of these,
// which is all the interpreter needs. It never runs anything from outside
// the file.
class EPSTranslator : public Translator
{
public:
    // Token kinds of NextToken.
    enum TokenKind
    {
        NumberToken = 0,
        NameToken = 1,
        LiteralNameToken = 2,
        ProcedureToken = 3,
        ArrayOpenToken = 4,
        ArrayCloseToken = 5,
        EndToken = 6,
    };

    // Procedure bodies nest at most this deep below the top level.
    static constexpr int MaxProcedureDepth = 16;
    // Tokens, path points and painted shapes of one import together; a
    // program that would run longer (procedures calling themselves many
    // times over) stops there, with what it drew so far.
    static constexpr qint64 MaxWork = 8'000'000;
    // Operands on the stack at most; operators that would push more do
    // nothing.
    static constexpr qsizetype MaxOperands = 1 << 20;
    // Dictionaries one program may make, and how deep it may begin them.
    static constexpr qsizetype MaxDictionaries = 1 << 16;
    static constexpr qsizetype MaxDictionaryDepth = 1 << 10;

    EPSTranslator();
    ~EPSTranslator() override;

    QString GetDescription() const override { return QStringLiteral("EPS"); }
    Shape* Import(const char* data, size_t size) override;

    // Header check and header comments from the read position; true when
    // the file may be imported. The position is left where the body starts.
    bool ScanHeader();

    // Interpreter. Reset empties every stack, the path and the procedures.
    void Reset();
    void RunProgram(const char* text, qint64 length, int depth);
    void ExecuteOperator(const QByteArray& name);
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void ClosePath();
    void Arc(double x, double y, double r, double angle1, double angle2, bool counterClockwise);
    void PaintPath(bool fill);
    bool PopOperand(double& value);

    // Scanner over the text RunProgram set (or SetText, for a caller that
    // only scans). Tokens point into that text and last as long as it does.
    void SetText(const char* text, qint64 length);
    int NextToken(QByteArray& text);
    bool ReadNumberToken(char first, QByteArray& text);

    // Where painted shapes go: a group the caller owns while the program
    // runs.
    void SetTarget(GroupShape* group) { result = group; }

    // The numbers on the operand stack, bottom first; dictionaries are left
    // out.
    QList<double> Operands() const;
    qsizetype DictionaryStackDepth() const { return dictionaryStack.size(); }
    const Matrix2& Ctm() const { return ctm; }
    const QColor& Colour() const { return colour; }
    bool HasCurrentPoint() const { return hasCurrentPoint; }
    Point2 CurrentPoint() const { return current; }
    const std::vector<PsSubPath>& Path() const { return path; }
    bool HasBoundingBox() const { return hasBoundingBox; }
    bool IsAIFormat() const { return aiFormat; }
    // llx, lly, urx, ury in points as the header gives them.
    const float* BoundingBox() const { return box; }

    // Output transform: a point through the CTM maps to millimetres as
    // (x * sx + tx, y * sy + ty).
    float sx = 1.0f;
    float sy = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;

    // Set when the Illustrator reader handed the file here: it is not handed
    // back, whatever its header says.
    bool fromIllustrator = false;

private:
    bool ReadLine(QByteArray& line);
    Point2 Map(const Point2& p) const;
    void SetColour(double r, double g, double b);
    bool Spend(qint64 units);
    bool Push(double value);
    bool PushOperand(const PsOperand& value);
    // Whether the top count operands are all numbers.
    bool Numbers(qsizetype count) const;
    const PsDefinition* Lookup(const QByteArray& name) const;
    void Define(const QByteArray& name, PsDefinition definition);
    bool DictionaryOperator(const QByteArray& name);
    void ReadBox(const QByteArray& text);

    // Source: the text being read and its read and end positions.
    const char* text = nullptr;
    qint64 position = 0;
    qint64 end = 0;

    QList<PsOperand> operands;
    QColor colour { 0, 0, 0, 255 };
    Point2 current { 0.0f, 0.0f };
    bool hasCurrentPoint = false;
    Point2 subPathStart { 0.0f, 0.0f };
    Matrix2 ctm;
    QList<PsGraphicsState> states;
    std::vector<PsSubPath> path;
    // Every dictionary the program made, by index; entry 0 is the user
    // dictionary at the bottom of the dictionary stack, which end never
    // removes.
    std::vector<QHash<QByteArray, PsDefinition>> dictionaries
        = std::vector<QHash<QByteArray, PsDefinition>>(1);
    QList<int> dictionaryStack { 0 };
    // The procedure bodies read without a pending name, which "if" and
    // "ifelse" take: enough for the compound-path procedures of drawing
    // programs' prologs.
    QList<QByteArray> procedureOperands;
    QByteArray pendingName;
    qsizetype pendingDepth = 0;
    GroupShape* result = nullptr;
    qint64 work = 0;
    bool stopped = false;
    // The program called showpage: the first page is complete.
    bool pageEnded = false;
    // The progress callback said stop.
    bool cancelled = false;

    float box[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    bool hasBoundingBox = false;
    bool aiFormat = false;
};
