#pragma once

#include <QString>

// Scales and labels of the design units: 0 mm with mm/s, 1 mm with mm/min, 2 in with
// in/s, 3 in with in/min, 4 in with mm/s, 5 in with mm/min.
struct DesignUnitInfo {
    int type = 0;
    float distanceScale = 1.0f;
    float speedScale = 1.0f;
    QString speedLabel;

    static DesignUnitInfo ForType(int type);
    bool IsMetric() const { return type == 0 || type == 1; }
};
