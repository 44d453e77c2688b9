/*
 * Turns a unit type number into scales and translated labels by copying one row of a constant
 * table. A stored value times its scale gives the shown value. Labels are translated at the time
 * of the copy, not when they are read.
 */
#include "core/UnitInfo.h"

#include <QObject>

#include <cmath>

namespace {

// Text and comment together find the translation, so changing either, even its spelling, loses the
// existing one.
struct Label
{
    const char* text;
    const char* comment; // part of the translation key
};

constexpr Label kMm { "mm", "abbreviation for millimeters" };
constexpr Label kMillimeters { "millimeters", "metric unit of measurement" };
constexpr Label kMmSec { "mm/sec", "abbreviation for millmeters per second" };
constexpr Label kMmS { "mm/s", "abbreviation for millimeters per second, but shorter than mm/sec" };
constexpr Label kMmMin { "mm/min", "abbreviation for millmeters per minute" };
constexpr Label kMmM { "mm/m", "abbreviation for millmeters per minute, but shorter than mm/min" };
constexpr Label kIn { "in", "abbreviation for inches" };
constexpr Label kInches { "inches", "imperial unit of measurement" };
constexpr Label kInSec { "in/sec", "abbreviation for inches per second" };
constexpr Label kInS { "in/s", "abbreviation for inches per second, but shorter than in/sec" };
constexpr Label kInMin { "in/min", "abbreviation for inches per minute" };
constexpr Label kInM { "in/m", "abbreviation for inches per minute, but shorter than in/min" };

struct UnitRow
{
    float distanceScale;
    float speedScale;
    Label abbreviation, name, speedUnit, shortSpeedUnit;
};

constexpr float kPerInch = 0.0393700786f; // nearest float to 1/25.4
constexpr float kMinPerInch = 2.36220479f; // nearest float to 60/25.4

// The row index is the unit type, so the order must stay. A stored speed of 10 mm/s shows as 600
// mm/min in type 1 and as about 23.6 in/min in type 3. Rows 4 and 5 pair inch lengths with metric
// speeds.
constexpr UnitRow kUnits[] = {
    { 1.0f, 1.0f, kMm, kMillimeters, kMmSec, kMmS },
    { 1.0f, 60.0f, kMm, kMillimeters, kMmMin, kMmM },
    { kPerInch, kPerInch, kIn, kInches, kInSec, kInS },
    { kPerInch, kMinPerInch, kIn, kInches, kInMin, kInM },
    { kPerInch, 1.0f, kIn, kInches, kMmSec, kMmS },
    { kPerInch, 60.0f, kIn, kInches, kMmMin, kMmM },
};

QString Translate(const Label& l)
{
    return QObject::tr(l.text, l.comment);
}

} // namespace

UnitInfo::UnitInfo()
{
    SetType(0);
}

void UnitInfo::SetType(int newType)
{
    type = newType;
    if (newType < 0 || newType >= static_cast<int>(std::size(kUnits))) return;
    const UnitRow& row = kUnits[newType];
    distanceScale = row.distanceScale;
    speedScale = row.speedScale;
    abbreviation = Translate(row.abbreviation);
    name = Translate(row.name);
    speedUnit = Translate(row.speedUnit);
    shortSpeedUnit = Translate(row.shortSpeedUnit);
}

QString UnitInfo::ModeLabel() const
{
    // Untranslated, type 4 gives "in / mm/sec".
    if (type == 4 || type == 5) return QStringLiteral("%1 / %2").arg(abbreviation, speedUnit);
    return speedUnit;
}

// Rounds up so that no stored digit is lost. Two digits in millimetres shown in inches give
// log10(100 / 0.03937), about 3.4, hence 4 decimals; one digit at scale 60 gives about -0.78,
// hence 0. The scale must be above zero.
int UnitInfo::DecimalsFor(int precision, float scale)
{
    return static_cast<int>(std::ceil(std::log10(std::pow(10.0f, static_cast<float>(precision)) / scale)));
}
