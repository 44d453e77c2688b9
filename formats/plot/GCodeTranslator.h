#pragma once

#include "formats/registry/Translator.h"

#include <QtGlobal>

#include <cstdint>

class GroupShape;
class ImportBudget;
class PathShape;

// Laser G-code back into shapes: every straight feed move made with the laser
// on and the power above zero becomes a line of one path, and every reversal
// of Z at one XY point (a plunge) leaves a small circle. Arcs are not
// rebuilt. Values are millimetres until a G20 switches to inches.
class GCodeTranslator : public Translator
{
public:
    QString GetDescription() const override { return QStringLiteral("GCode File"); }
    Shape* Import(const char* data, size_t size) override;

private:
    static constexpr int MaxPowerValues = 16;

    struct Line
    {
        bool hasAxis[3] = { false, false, false };
        double axis[3] = { 0, 0, 0 };
        float power[MaxPowerValues] = {};
        int powerCount = 0;
        bool hasPower = false;
    };

    void Reset();
    Shape* ImportMoves(const char* data, size_t size);
    // Holds the path's points since the last hold, once they are many or
    // (all) at the end; false once the budget stopped.
    bool HoldPoints(bool all);
    // Reads the words of one line (from pos up to end) into line.
    void ReadWords(const char* pos, const char* end, Line& line);
    void Comment(const char* pos, const char* end);
    void EndOfLine(const Line& line);
    void DrawLine(double ax, double ay, double bx, double by);
    void PlungeTest(double oldZ, double newZ);

    uint8_t motionMode = 0;
    bool relative = false;
    bool metric = true;
    uint8_t laserState = 0;
    float power = 0.0f;
    double position[3] = { 0, 0, 0 };

    GroupShape* group = nullptr;
    PathShape* path = nullptr;
    bool fanLaser = false;
    bool commentsDone = false;
    int zDirection = 0;
    float lastMarker[2] = { -1e20f, -1e20f };
    // Moves left out for reaching past what a design can hold.
    int outOfRange = 0;
    bool positionInRange = true;
    ImportBudget* budget = nullptr;
    qsizetype heldPoints = 0;
};
