#pragma once

#include "core/DPoint2.h"
#include "formats/registry/Translator.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMap>

class GroupShape;
class ImportBudget;

// Excellon NC drill files: a circle per hole, a round-ended outline per
// slot and the swept area of every routed path, in millimetres.
class ExcellonTranslator : public Translator
{
public:
    // Repeats multiply holes from a few bytes; past this many shapes the
    // import stops and gives nothing.
    static constexpr qint64 ShapeBudget = 1000000;

    struct Element
    {
        DPoint2 start, end;
        double diameter = 0;
        bool slot = false;
    };

    QString GetDescription() const override { return QStringLiteral("Excellon Drill"); }
    Shape* Import(const char* data, size_t size) override;

    float ParseNumber(const QByteArray& text) const;
    float ToolDiameter(int tool) const;
    void AddRoutePoint(const DPoint2& target, double i, double j, bool haveCentre, bool ccw);

    QMap<int, float> tools;
    bool metric = false;
    bool leadingZeros = false;
    int integerDigits = 2, decimalDigits = 4;
    int formatSource = 0;
    DPoint2 current;
    QList<DPoint2> routePoints;
    int interpolation = 1;

private:
    void HeaderLine(const QByteArray& line);
    void BodyLine(const QByteArray& line);
    void EmitPending();
    void EmitElement(const Element& e, bool fromRepeat);
    void EmitSlot(const DPoint2& a, const DPoint2& b);
    void MakeShape(const Element& e);
    void FinishRoute();
    void AddShape(Shape* shape);
    Shape* ImportFile(const char* data, size_t size);

    int currentTool = -1;
    bool pendingHit = false;
    DPoint2 pendingPoint;
    bool cancelled = false;
    bool overBudget = false;
    bool routing = false;
    Element lastElement;
    bool hasLastElement = false;
    bool recordingPattern = false;
    QList<Element> pattern;
    double routeWidth = 0;
    bool inHeader = true;
    GroupShape* result = nullptr;
    QColor color = QColor(255, 128, 0);
    qint64 shapes = 0;
    // The budget of the import running.
    ImportBudget* budget = nullptr;
    int hitCount = 0, slotCount = 0, noToolCount = 0, routedPaths = 0;
};
