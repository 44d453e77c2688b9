#pragma once

// The nesting benchmark set: the published irregular strip-packing instances, read
// at run time from the shared folder (never in tests), and seeded generated
// instances: tabbed jigsaws of a 1000 x 500 rectangle (optimum density 1) and
// random concave polygons. Every benchmark of the nesting engine measures itself
// against this set and the bottom-left-fill baseline.

#include "nesting/FullNest.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace nestbench {

// One kind of part: its outline in units, how many copies, the allowed turns.
struct PieceType
{
    FullNest::Contours contours;
    int demand = 1;
    std::vector<double> angles; // degrees
};

struct NestingInstance
{
    enum class Kind
    {
        Strip, // fixed height, length as short as possible: density = area / (height x used length)
        Sheet // a fixed sheet: density = placed area / sheet area
    };
    std::string name;
    Kind kind = Kind::Strip;
    std::int64_t width = 0; // units; the sheet's width (0 for strips)
    std::int64_t height = 0; // units
    double scale = 10000; // units per length unit of the source
    std::vector<PieceType> pieces;

    int Copies() const;
    // Total area of all copies, square units.
    double PieceArea() const;
};

// The published instances, in the order their README lists them.
const std::vector<std::string>& PublishedInstanceNames();

// $QM_NESTING_SETS when set, else ../shared/nesting-sets beside the source tree.
QString NestingSetsFolder();

// $QM_NESTING_CASES when set, else ../shared/cases beside the source tree:
// the files of faults found from outside, strip instances among them in the
// published sets' form.
QString NestingCasesFolder();

// The strip instances among the folder's JSON files (others are passed
// over), by file name, each at the power-of-two scale that holds its
// numbers exactly: the cases are floats off any decimal grid (sizes in
// inches, hundredths), which rounding would change.
std::vector<NestingInstance> LoadStripInstances(const QString& folder);

// Reads "<folder>/<name>.json": "strip_height", "items" with "demand",
// "allowed_orientations" and "shape" "data" points (a closing repeat of the first
// point is dropped). Coordinates times scale, rounded; a scale of 0 takes the
// coarsest power of two that holds every number of the file exactly. False
// with a reason when the file is absent or not such an instance.
bool LoadPublishedInstance(
    const QString& folder, const std::string& name, double scale, NestingInstance& out, QString* error);

// Loads the published instance, or registers `label` as a benchmark that reports
// why it was skipped (the reason also goes to standard error); false then.
bool LoadPublishedOrSkip(
    const QString& folder, const std::string& name, const std::string& label, NestingInstance& out);

// Registers `what` as a benchmark that only reports it was skipped, and why.
void RegisterAbsent(const std::string& what, const QString& why);

// The 1000 x 500 rectangle cut into columns x rows pieces whose inner edges carry
// dovetail tabs, each tab's side and position drawn from the seed. Turns 0 and 180.
NestingInstance MakeJigsaw(int columns, int rows, std::uint32_t seed, double scale = 10000);

// `pieces` concave polygons of 20 to 100 vertices in `types` kinds (the copies
// shared out evenly), on a strip 400 high. Turns 0, 90, 180 and 270.
NestingInstance MakeRandomConcave(int pieces, int types, std::uint32_t seed, double scale = 10000);

// A strip set that looks like the work Pack Wise gets rather than the
// published sets: letter-like glyph outlines with filleted corners (strip 44
// high), flange gaskets with bolt ears (600), furniture panels with rounded
// corners and arc notches whose own coordinates lie in the tens of thousands
// (2,800), and traced blobs with ragged edges (20,000); arcs flattened at a
// tenth of a unit, hundreds of points an outline, 50 to 200 copies of 5 to
// 100 kinds. Seeded: the same set every time.
std::vector<NestingInstance> MakeWorkSet(double scale = 10000);

} // namespace nestbench
