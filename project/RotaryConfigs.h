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

// The galvo rotary group, in the order of its elements. Fields that the
// file never carries are left out.
struct GalvoRotaryConfig
{
    bool enabled = false;
    int axis = 0;
    float stepsPerUnit = 5000.0f;
    int minSpeed = 500;
    int maxSpeed = 3000;
    int accelTimeMs = 100;
    int returnSpeed = 3000;
    int homeSpeed = 500;
    int homeTimeout = 10;
    bool isRotary = true;
    bool reverseDirection = false;
    bool doReturn = true;
    bool doHome = false;
    float diameter = 50.0f;
    float objDiameter = 50.0f;
    bool isChuck = true;
    bool splitByShape = false;
    bool runWholeSlice = false;
    float splitSize = 5.0f;
    float splitOverlap = 0.0f;
    float maxShapeSize = 20.0f;
    float outputCenter = -1.0f;
};

// Each reads the children of the element the reader stands on, to its end.
void ReadGantryRotaryConfig(QXmlStreamReader& reader, GantryRotaryConfig& record);
void ReadCylinderCorrection(QXmlStreamReader& reader, CylinderCorrection& record);
void ReadGalvoRotaryConfig(QXmlStreamReader& reader, GalvoRotaryConfig& record);
