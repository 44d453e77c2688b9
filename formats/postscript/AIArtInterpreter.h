#pragma once

#include "core/Matrix2.h"
#include "core/Point2.h"

#include <QByteArray>
#include <QColor>
#include <QList>

#include <vector>

class GroupShape;
class ImportLayerMap;
class PathShape;

// Runs the art of a PostScript-based Illustrator body one line at a time:
// the path operators with their corner-point spellings (L, C, V, Y), the
// paint operators, grey, RGB, CMYK and Illustrator custom colours, the
// transformation stack, u/U groups and Lb layers. Painted paths become path
// shapes in the current group, each filed under its paint colour. Points are
// mapped to millimetres as (CTM point) * scale + page offset, the scale
// carrying the mirror flags and the large-canvas factor. Text objects
// (To ... TO), clipping, line style and patterns draw nothing.
class AIArtInterpreter
{
public:
    // The root group receives the shapes; it is not owned.
    AIArtInterpreter(ImportLayerMap& layerMap, GroupShape* root, Point2 scale, Point2 pageOffset);
    ~AIArtInterpreter();
    AIArtInterpreter(const AIArtInterpreter&) = delete;
    AIArtInterpreter& operator=(const AIArtInterpreter&) = delete;

    // Executes one trimmed line; false when a group operator has no group to
    // work on (the rest of the line is not run).
    bool ParsePathLine(const QByteArray& line);

    // Between To and TO: the body reader skips the text object's lines.
    bool InTextObject() const { return inAiTextObject; }
    void EndTextObject() { inAiTextObject = false; }
    GroupShape* CurrentGroup() const { return currentGroup; }
    const Matrix2& Ctm() const { return ctm; }
    const QColor& FillColour() const { return fillColour; }
    const QColor& StrokeColour() const { return strokeColour; }

private:
    bool Operator(const QByteArray& op);
    Point2 Device(double x, double y) const;
    double Operand(qsizetype i) const;
    void StartSubPath();
    void MoveTo(const Point2& p);
    void LineTo(const Point2& p);
    void CurveTo(const Point2& c1, const Point2& c2, const Point2& end);
    void FinishSubPath(bool close);
    void Paint(const QColor& colour);
    void Discard();
    bool BeginGroup();
    bool EndGroup();

    ImportLayerMap& layerMap;
    GroupShape* root;
    GroupShape* currentGroup;
    Point2 scale;
    Point2 pageOffset;
    float autoClose = 0.01f;
    bool importHiddenLayers = false;

    QList<QByteArray> operandStack;
    Matrix2 ctm;
    QList<Matrix2> ctmStack;
    QColor strokeColour { 0, 0, 0 };
    QColor fillColour { 0, 0, 0 };
    std::vector<PathShape*> pendingSubpaths;
    PathShape* currentPath = nullptr;
    Point2 currentPoint { 0.0f, 0.0f };
    int currentVertex = -1;
    bool inLayer = false;
    bool layerImported = false;
    bool inTextObject = false;
    bool inAiTextObject = false;
};
