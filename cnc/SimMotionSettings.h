#pragma once

class QJsonObject;

// Motion limits and scale factors the job-time estimate works with; they
// never reach the controller.
struct SimMotionSettings
{
    float MaxSpeedX = 500.0f;
    float MaxSpeedY = 400.0f;
    float MaxSpeedZ = 20.0f;
    float MaxAccelX = 3000.0f;
    float MaxAccelY = 3000.0f;
    float MaxAccelZ = 100.0f;
    float ScanAccelX = 3000.0f;
    float ScanAccelY = 3000.0f;
    float ScanAccelZ = 100.0f;
    float CornerTolerance = 0.01f;
    float MinCornerSpeed = 1.0f;
    float RapidSpeed = 400.0f;
    bool FastWhiteScan = false;
    float FastWhiteScanSpeed = 400.0f;
    float SpeedFactor = 1.0f; // fractions, not percent
    float GlobalFactor = 1.0f;

    // Both do nothing without a settings object.
    void LoadSimSettings(const QJsonObject* settings);
    void WriteSimSettings(QJsonObject* settings) const;

    bool operator==(const SimMotionSettings&) const = default;
};
