#pragma once

#include <QString>

// The stock setup of one page, or the project-wide one. Only the stock size,
// thickness, origin and Z zero of a page's own setup override the project's.
struct PageSetup
{
    float width = 100.0f;
    float height = 100.0f;
    float thickness = 10.0f;
    qint32 origin = 0;
    qint32 zZero = 0;
    QString device;
    qint32 units = 1;
    float safeZ = 20.0f;
    float retractZ = 5.0f;
    float pocketLift = 5.0f;
    bool useRetract = false;

    bool operator==(const PageSetup&) const = default;
};
