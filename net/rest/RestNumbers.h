#pragma once

#include <QString>

// Numbers of the REST documents: rounded to a number of decimals (halves away
// from zero), speeds named by the control unit type.
double RestRounded(double value, int decimals);
// Types 4 and 5 are inch distances with metric speeds.
QString RestSpeedUnitName(int unitType);
