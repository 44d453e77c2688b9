#pragma once

// Motion limits and scale factors the job-time estimate works with; they
// never reach the controller. Speeds in mm/s, accelerations in mm/s².
// Read and written as the device's "Sim_" keys by JobTimeEstimator.
struct SimMotionLimits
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

    bool operator==(const SimMotionLimits&) const = default;
};
