/*
 * Keeps a tool's dimensions consistent by cone geometry: a sharp cone of diameter D and included
 * angle A is (D / 2) / tan(A / 2) high, and a flat or rounded tip takes a part off. The rules
 * change a Dimensions in place and derive the flute length again where the kind ties it to the
 * angle. validate applies the same formulas to a tool and compares at the shown precision. The
 * remaining functions keep no state and work out feeds, stepovers, names and addresses.
 */
#include "cnc/ToolEditorRules.h"

#include "cnc/ToolKind.h"
#include "cnc/cncToolDef.h"
#include "cnc/cncToolLibrary.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ToolEditorRules {

namespace {

constexpr double degree = std::numbers::pi / 180.0;

double tanDeg(double angle)
{
    return std::tan(angle * degree);
}

// Height of the spherical cap that a tip radius takes off a cone of the
// included angle.
double tipRadiusLoss(double R, double A)
{
    // Distance from the sharp apex to the ball's lowest point: A = 60 and R = 1 give tan 60 * tan
    // 30 = 1, as the ball's centre sits 2 above the apex.
    return R * tanDeg((180.0 - A) / 2.0) * tanDeg((180.0 - A) / 4.0);
}

bool isConeKind(int kind)
{
    return kind == ToolKind_VBit || kind == ToolKind_TaperedBallMill || kind == ToolKind_TaperedEndMill
        || kind == ToolKind_Scribe;
}

QString tr(const char* text, const char* disambiguation = nullptr)
{
    return QCoreApplication::translate("cncToolLibraryWidget", text, disambiguation);
}

} // namespace

// With D = 10, TD = 2 and A = 90 the sharp cone is 5 high and the missing tip 1, so L becomes 4.
void fluteLengthFromTipDiameter(Dimensions& d)
{
    double L = (d.D / 2.0) / std::fabs(tanDeg(d.A / 2.0));
    if (d.TD > 0.0) L -= (d.TD / 2.0) / tanDeg(d.A / 2.0);
    d.L = L;
}

// tan((180 - A) / 2) equals 1 / tan(A / 2), so this is the same cone height: D = 10, A = 60, R = 1
// give 8.66 - 1 = 7.66.
void fluteLengthFromTipRadius(Dimensions& d)
{
    double L = std::fabs(tanDeg((180.0 - d.A) / 2.0)) * d.D / 2.0;
    if (d.R > 0.0) L -= tipRadiusLoss(d.R, d.A);
    d.L = L;
}

void fluteLengthFromAngle(Dimensions& d)
{
    if (isConeKind(d.kind)) {
        double H = (d.D / 2.0) / std::fabs(tanDeg(d.A / 2.0));
        if (d.kind == ToolKind_TaperedEndMill) H -= (d.TD / 2.0) / tanDeg(d.A / 2.0);
        if (d.kind == ToolKind_TaperedBallMill) H -= tipRadiusLoss(d.R, d.A);
        d.L = H;
        if (d.kind == ToolKind_TaperedEndMill)
            fluteLengthFromTipDiameter(d);
        else if (d.kind == ToolKind_TaperedBallMill || d.kind == ToolKind_Scribe)
            fluteLengthFromTipRadius(d);
    } else if (d.kind == ToolKind_BallMill && d.L < d.D / 2.0) {
        // The flutes must cover at least the half ball, so L is raised to the radius but never
        // lowered.
        d.L = d.D / 2.0;
    }
}

// The missing tip is estimated with the old angle, so L is derived again from the new one to keep
// the pair consistent. A tapered end mill with D = 10, TD = 2, A = 90 and L = 9 gets H = 10, then
// A = 53.13 and finally L = 8.
void angleFromFluteLength(Dimensions& d)
{
    if (!isConeKind(d.kind)) return;
    double H = d.L;
    if (d.kind == ToolKind_TaperedEndMill && d.TD > 0.0) H += (d.TD / 2.0) / tanDeg(d.A / 2.0);
    if ((d.kind == ToolKind_TaperedBallMill || d.kind == ToolKind_Scribe) && d.R > 0.0)
        H += tipRadiusLoss(d.R, d.A);
    d.A = 2.0 * std::atan((d.D / 2.0) / H) / degree;
    if (d.kind == ToolKind_TaperedEndMill)
        fluteLengthFromTipDiameter(d);
    else if (d.kind == ToolKind_TaperedBallMill || d.kind == ToolKind_Scribe)
        fluteLengthFromTipRadius(d);
}

// Caps R at D / 2 and at L: D = 10, L = 3, R = 7 give 3. A round-over whose radius takes the full
// half diameter has no room for a tip, so TL becomes 0.
void constrainRadius(Dimensions& d)
{
    const int k = d.kind;
    if (k != ToolKind_EndMill && k != ToolKind_TaperedBallMill && k != ToolKind_RoundOver
        && k != ToolKind_Scribe)
        return;
    double x = std::min(d.R, d.D / 2.0);
    if (d.L < d.R) x = std::min(x, d.L);
    if (x != d.R) d.R = x;
    if (k == ToolKind_RoundOver && d.R >= d.D / 2.0) d.TL = 0.0;
    if (k == ToolKind_TaperedBallMill || k == ToolKind_Scribe) fluteLengthFromTipRadius(d);
}

// Relies on R being no larger than L, which constrainRadius ensures; otherwise TL would turn
// negative. L = 12, R = 5, TL = 9 leave TL = 7.
void constrainTipLength(Dimensions& d)
{
    if (d.kind == ToolKind_RoundOver && d.L < d.R + d.TL) d.TL = d.L - d.R;
}

void constrainTipDiameter(Dimensions& d)
{
    if (d.kind != ToolKind_TaperedEndMill) return;
    double x = d.TD;
    if (d.D < d.TD) x = d.D;
    if (d.TD > 2.0 * d.L) x = std::min(x, d.L);
    if (x != d.TD) d.TD = x;
    fluteLengthFromTipDiameter(d);
}

// With p = 2 and q = 1 the limit is 0.1: 12.34 and 12.42 count as equal, 12.34 and 12.45 do not.
bool equalAtPrecision(double a, double b, int p, int q)
{
    const double scale = std::pow(10.0, p);
    // std::round rounds halves away from zero.
    const double ra = std::round(a * scale) / scale;
    const double rb = std::round(b * scale) / scale;
    return std::fabs(ra - rb) < std::pow(10.0, q - p);
}

// Marks start valid and are only cleared, so one dimension can fail through several tests and
// their order does not matter.
Validity validate(const cncToolDef& tool, int lengthDecimals)
{
    Validity v;
    const double D = tool.diameter;
    const double L = tool.length;
    const double A = tool.includedAngle;
    const double R = tool.radius;
    const double TD = tool.tipDiameter;
    const double TL = tool.tipLength;
    const int q = tool.metricTool ? 1 : 2;
    const int k = tool.type;

    if (D <= 0.0) v.diameter = false;
    if (L <= 0.0) v.fluteLength = false;
    if (k == ToolKind_BallMill && L < D / 2.0) v.fluteLength = false;
    if ((k == ToolKind_EndMill || k == ToolKind_TaperedBallMill || k == ToolKind_RoundOver
            || k == ToolKind_Scribe)
        && (R > D / 2.0 || R < 0.0 || R > L))
        v.radius = false;
    if (k == ToolKind_TaperedEndMill) {
        if (TD > D || D < 0.0 || TD / 2.0 > L) v.tipDiameter = false;
        double expected = (D / 2.0) / std::fabs(tanDeg(A / 2.0));
        if (TD > 0.0) expected -= (TD / 2.0) / tanDeg(A / 2.0);
        if (!equalAtPrecision(L, expected, lengthDecimals, q)) v.fluteLength = false;
    }
    if (k == ToolKind_RoundOver && ((R == D / 2.0 && TL != 0.0) || (TL + R > L && TL > 0.0)))
        v.tipLength = false;
    if (k == ToolKind_TaperedBallMill || k == ToolKind_Scribe) {
        double expected = std::fabs(tanDeg(90.0 - A / 2.0)) * D / 2.0;
        if (R > 0.0) expected -= tipRadiusLoss(R, A);
        if (!equalAtPrecision(L, expected, lengthDecimals, q)) v.fluteLength = false;
    }
    return v;
}

FeedTexts feedTexts(int kind, double spindle, double feed, double plunge, int flutes, bool perSecond,
    const QString& lengthUnit)
{
    FeedTexts texts;
    const QString invalid = tr("Invalid");
    const QString drag = QCoreApplication::translate("", "Drag");
    const auto figure = [&lengthUnit](double value, const QString& word) {
        return QString::asprintf("%1.4g", value) + QStringLiteral(" %1").arg(lengthUnit) + QLatin1Char('/')
            + word;
    };
    // Leaves before the divisions by the spindle speed below.
    if (spindle == 0.0) {
        if (kind == ToolKind_Scribe) {
            texts.chipLoad = drag;
        } else {
            texts.chipLoad = invalid;
            texts.feedPerRevolution = invalid;
        }
        return texts;
    }
    // Revolutions in the time unit of the feed fields.
    const double revolutions = perSecond ? spindle / 60.0 : spindle;
    // A drill fills only the feed per revolution, other kinds only the chip load. For example,
    // 18000 RPM is 300 turns a second, so 60 mm/s over 2 flutes gives 0.1 mm/tooth.
    if (kind == ToolKind_Drill) {
        texts.feedPerRevolution
            = plunge != 0.0 ? figure(plunge / revolutions, tr("rev", "Revolution of the Spindle")) : invalid;
    } else if (feed == 0.0 || flutes == 0) {
        texts.chipLoad = kind == ToolKind_Scribe ? drag : invalid;
    } else {
        texts.chipLoad = figure(feed / (flutes * revolutions), tr("tooth", "Tooth of a Cutting EndMill"));
    }
    return texts;
}

// A stepover of 8 on a diameter of 6 gives 6 and 100 percent. A zero diameter counts as 100
// percent instead of dividing, and the percentage never falls below 0.1.
Stepover stepoverFromEntered(double stepover, double diameter)
{
    Stepover result;
    result.stepover = stepover > diameter ? diameter : stepover;
    double percent = diameter == 0.0 ? 100.0 : stepover / diameter * 100.0;
    result.percent = std::max(std::min(percent, 100.0), 0.1);
    return result;
}

double stepoverFromPercent(double percent, double diameter)
{
    const double stepover = std::min(percent / 100.0 * diameter, diameter);
    // The floor is applied last, so it wins even over the cap at the diameter.
    return std::max(stepover, 0.01);
}

QString toolItemText(const cncToolDef& tool, bool forSorting)
{
    QString text = cncToolDef::KindDisplayName(tool.type) + QStringLiteral(", ");
    if (forSorting) text += tool.metricTool ? QLatin1Char('A') : QLatin1Char('B');
    text += tool.DiameterText(forSorting);
    if (isConeKind(tool.type))
        text += QLatin1Char(' ') + QString::number(tool.includedAngle, 'g', 6) + QChar(0x00B0);
    if (!tool.name.isEmpty()) text += QStringLiteral(" : ") + tool.name;
    return text;
}

QString uniqueCategoryCopyName(const cncToolLibrary& library, const QString& name)
{
    QString candidate = name + tr(" (copy)");
    for (int n = 0; n < 1000 && library.groups.contains(candidate); ++n)
        candidate = name + tr(" (copy ") + QString::number(n) + tr(")");
    return candidate;
}

QUrl specUrl(const QString& text)
{
    if (text.isEmpty()) return QUrl();
    const QString full = text.contains(QStringLiteral("https://")) ? text : QStringLiteral("https://") + text;
    const QUrl url(full, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty()) return QUrl();
    return url;
}

} // namespace ToolEditorRules
