#pragma once

// Value types of the integer polygon clipper. Standard library only: the engine is
// shared by code that must not pull in Qt.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace ClipperLib {
// The inline namespace keeps this engine's symbols apart from any other library that
// uses the traditional ClipperLib names in the same process.
inline namespace qm {

using cInt = std::int64_t;

// A point with a 64-bit Z made of two signed 32-bit halves: the low half is the arc
// index (a position in an offsetter's arc-centre list), the high half the caller's
// source tag. Both halves are -1 when nothing is known.
struct IntPoint
{
    cInt X = 0;
    cInt Y = 0;
    std::int64_t Z = -1;

    constexpr IntPoint() = default;
    constexpr IntPoint(cInt x, cInt y, std::int64_t z = -1)
        : X(x)
        , Y(y)
        , Z(z)
    {
    }

    static constexpr std::int64_t MakeZ(std::int32_t sourceTag, std::int32_t arcIndex)
    {
        return static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(sourceTag)) << 32)
            | static_cast<std::uint32_t>(arcIndex));
    }
    constexpr std::int32_t ArcIndex() const
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(Z));
    }
    constexpr std::int32_t SourceTag() const
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(Z) >> 32));
    }
    constexpr void SetArcIndex(std::int32_t a) { Z = MakeZ(SourceTag(), a); }
    constexpr void SetSourceTag(std::int32_t t) { Z = MakeZ(t, ArcIndex()); }

    // Positions only: two points at one place are equal whatever their tags.
    friend constexpr bool operator==(const IntPoint& a, const IntPoint& b)
    {
        return a.X == b.X && a.Y == b.Y;
    }
    friend constexpr bool operator!=(const IntPoint& a, const IntPoint& b) { return !(a == b); }
};

using Path = std::vector<IntPoint>;
using Paths = std::vector<Path>;

struct DoublePoint
{
    double X = 0;
    double Y = 0;
    constexpr DoublePoint() = default;
    constexpr DoublePoint(double x, double y)
        : X(x)
        , Y(y)
    {
    }
};

struct IntRect
{
    cInt Left = 0;
    cInt Top = 0;
    cInt Right = 0;
    cInt Bottom = 0;
};

enum ClipType
{
    Intersection = 0,
    Union = 1,
    Difference = 2,
    Xor = 3
};
enum PolyType
{
    Subject = 0,
    Clip = 1
};
enum PolyFillType
{
    EvenOdd = 0,
    NonZero = 1,
    Positive = 2,
    Negative = 3
};
enum class EdgeSide
{
    Left = 1,
    Right = 2
};
enum InitOptions
{
    ReverseSolutionOption = 1,
    StrictlySimpleOption = 2,
    PreserveCollinearOption = 4
};

// Polled once per scanbeam, and within a scanbeam whenever its crossings have made
// much work; returning true cancels the running operation. The engine never owns or
// deletes a receiver.
class progress_cb
{
public:
    virtual bool Report(double fraction) = 0;
    // The same, with the work done since the last report: the active edges walked
    // and the crossings made, the sweep's cost, which a scanbeam of a self-crossing
    // outline may hold by the thousand. Asks Report unless a receiver counts work.
    virtual bool ReportWork(double fraction, std::uint64_t steps)
    {
        (void)steps;
        return Report(fraction);
    }

protected:
    ~progress_cb() = default;
};

class clipperException : public std::exception
{
public:
    explicit clipperException(const char* description)
        : m_description(description)
    {
    }
    const char* what() const noexcept override { return m_description.c_str(); }

private:
    std::string m_description;
};

} // namespace qm
} // namespace ClipperLib
