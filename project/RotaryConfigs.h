#pragma once

class QXmlStreamReader;

// Rotary groups of older project files. They are read (so bad values warn)
// but never written; only the gantry rotary reaches the device.
struct GantryRotaryConfig
{
    bool enabled = false;
    int axis = 1;
    float diameter = 50.0f;
    float stepsPerRotation = 360.0f;
    bool mirrorOutput = false;
    bool isChuck = true;
    float objectDiameter = 50.0f;
};

struct CylinderCorrection
{
    bool enabled = false;
    int axis = 0;
    float diameter = 0.0f;
    float focus = 0.0f;
    bool convex = false;
};

struct GalvoRotaryConfig
{
    bool enabled = false;
    bool isChuck = false;
    bool splitByShape = false;
    bool runWholeSlice = false;
    bool isRotary = false;
    bool reverseDirection = false;
    bool doReturn = false;
    bool doHome = false;
    float diameter = 0.0f;
    float objDiameter = 0.0f;
    float splitSize = 0.0f;
    float splitOverlap = 0.0f;
    float maxShapeSize = 0.0f;
    float outputCenter = 0.0f;
    float stepsPerUnit = 0.0f;
    int axis = 0;
    int minSpeed = 0;
    int maxSpeed = 0;
    int accelTimeMs = 0;
    int returnSpeed = 0;
    int homeSpeed = 0;
    int homeTimeout = 0;
};

// Each reads the children of the element the reader stands on, to its end.
void ReadGantryRotaryConfig(QXmlStreamReader& reader, GantryRotaryConfig& record);
void ReadCylinderCorrection(QXmlStreamReader& reader, CylinderCorrection& record);
void ReadGalvoRotaryConfig(QXmlStreamReader& reader, GalvoRotaryConfig& record);
