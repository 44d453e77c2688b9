/*
 * Turns aperture definitions into outlines, which are closed rings of points around the aperture's
 * own origin, in millimetres. DefineAperture stores a shape's kind and raw parameters and makes no
 * geometry. BuildApertureOutline does that on its first call for an aperture and keeps the rings
 * in it: BuildOutline draws the standard shapes and hands macros to InstantiateMacro. There
 * EvaluateMacro runs the statements split by ParseApertureMacro into an ordered list of exposing
 * and erasing polygons, which Clipper merges. Units, macros and apertures are shared through s, so
 * a macro must be read before the aperture that names it.
 */
#include "formats/pcb/GerberTranslator.h"

#include "geometry/Clipper.h"
#include "geometry/ClipperUtils.h"

#include <QCoreApplication>

#include <cmath>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double DegToRad = 0.01745329238474369;

// Points run counter-clockwise from angle 0 and the first is not repeated at the end; BuildOutline
// relies on the direction when it reverses a hole.
QList<DPoint2> CirclePoints(double cx, double cy, double r)
{
    const int n = GerberCircleSegments(r);
    QList<DPoint2> pts;
    pts.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * Pi * i / n;
        pts.append(DPoint2(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    return pts;
}

// A polygon's vertex count as a file gives it: at most as many as a circle
// gets, 0 for fewer than three (or none at all).
int PolygonVertices(double n)
{
    // The negated test also turns NaN into 0.
    if (!(n >= 3.0)) return 0;
    // The clamp comes before the cast, so a huge value cannot overflow the int; fractions are cut,
    // 5.9 giving 5.
    return n >= 128.0 ? 128 : int(n);
}

// The centre is x, y; the corners run counter-clockwise, like the points of a circle.
QList<DPoint2> RectPoints(double x, double y, double w, double h)
{
    return { { x - w / 2, y - h / 2 }, { x + w / 2, y - h / 2 }, { x + w / 2, y + h / 2 },
        { x - w / 2, y + h / 2 } };
}

// The reader of macro arithmetic; "x" multiplies. Each parenthesis opens a
// sum on a stack of its own, so that an expression nested however deep is
// read in one loop; the stack is bounded by MaxMacroNesting.
class MacroExpressionReader
{
public:
    // Products bind tighter than sums and both run left to right. For "2+3x4" the 2 becomes the
    // total at the "+", 3 and 4 join into the product 12, and the end of the text adds it to give
    // 14.
    MacroExpressionReader(const QByteArray& text, const QMap<int, double>& variables)
        : t(text)
        , vars(variables)
    {
    }
    // The value; 0 with tooDeep set when parentheses nest past the bound.
    double Read(bool& tooDeep)
    {
        tooDeep = false;
        std::vector<Sum> sums(1);
        for (;;) {
            // An operand: its signs, then a parenthesis or a value.
            Sum& open = sums.back();
            // Signs toggle, so "--3" is 3. The flag stays with this sum while a parenthesis is
            // read, which makes "-(1+2)" come out as -3.
            for (;;) {
                SkipBlanks();
                if (Peek() == '-')
                    open.negate = !open.negate;
                else if (Peek() != '+')
                    break;
                ++i;
            }
            if (Peek() == '(') {
                ++i;
                // The stack holds the outermost sum too, so exactly MaxMacroNesting parentheses
                // may be open at once and the next one is refused.
                if (sums.size() > size_t(MaxMacroNesting)) {
                    tooDeep = true;
                    return 0;
                }
                // Growing the vector can move the sums, so the reference taken above is dead from
                // here; the next pass takes it afresh.
                sums.emplace_back();
                continue;
            }
            double v = Value();
            // The operand joins its product; an operator that follows wants
            // the next operand, anything else ends the sum, whose value is
            // the operand of the sum around it.
            for (;;) {
                Sum& sum = sums.back();
                if (sum.negate) v = -v;
                sum.negate = false;
                sum.Join(v);
                SkipBlanks();
                const char c = Peek();
                if (c == 'x' || c == 'X') {
                    ++i;
                    SkipBlanks();
                    // One sign after the "x" is folded into the product at once: "2x-3" makes the
                    // product -2, then multiplies by 3 for -6. Further signs are left to the loop
                    // at the top.
                    if (Peek() == '-') {
                        sum.product = -sum.product;
                        ++i;
                    } else if (Peek() == '+') {
                        ++i;
                    }
                    sum.op = Sum::Multiply;
                    break;
                }
                if (c == '/') {
                    ++i;
                    sum.op = Sum::Divide;
                    break;
                }
                // Reached for "+", "-" and anything that ends the sum, so the pending product is
                // in the total before either happens.
                sum.EndProduct();
                if (c == '+' || c == '-') {
                    ++i;
                    sum.subtract = c == '-';
                    break;
                }
                // The finished sum becomes an operand: the next pass joins it to the sum below it
                // on the stack, with that sum's sign and operator. At the end of the text the open
                // sums close one after another, so "(1+2" still reads as 3.
                v = sum.total;
                if (sums.size() == 1) return v;
                sums.pop_back();
                SkipBlanks();
                if (Peek() == ')') ++i;
            }
        }
    }

private:
    // A sum being read: of the whole text, or inside a parenthesis.
    struct Sum
    {
        enum Op : uint8_t
        {
            First,
            Multiply,
            Divide,
        };
        double total = 0;
        // The product under construction; it reaches the total in EndProduct.
        double product = 0;
        // How the next operand joins the product, and its sign.
        Op op = First;
        bool negate = false;
        // How the product joins the total.
        bool subtract = false;
        // False until the first product is in, which then sets the total instead of being added to
        // it.
        bool started = false;

        // Dividing by zero gives 0, not infinity, so a macro with a zero divisor still yields
        // finite values. "6/2x3" is 9, since operands join in reading order.
        void Join(double v)
        {
            if (op == Multiply)
                product *= v;
            else if (op == Divide)
                product = v == 0 ? 0 : product / v;
            else
                product = v;
        }
        void EndProduct()
        {
            if (!started)
                total = product;
            else if (subtract)
                total -= product;
            else
                total += product;
            started = true;
            // Without this reset the first operand after a "+" would still multiply or divide the
            // product just added.
            op = First;
        }
    };

    // The zero at the end of the text matches no operator, which is what closes the last sum.
    char Peek() const { return i < t.size() ? t[i] : '\0'; }
    void SkipBlanks()
    {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t'))
            ++i;
    }
    // A variable or a number; 0 at the end, and for any other character,
    // which is passed over.
    double Value()
    {
        if (i >= t.size()) return 0;
        const char c = t[i];
        if (c == '$') {
            // Steps past the "$" first, so that i and j bound the digits alone. A variable that
            // was not set reads as 0.
            qsizetype j = ++i;
            while (j < t.size() && t[j] >= '0' && t[j] <= '9')
                ++j;
            const int n = t.mid(i, j - i).toInt();
            i = j;
            return vars.value(n, 0.0);
        }
        if ((c >= '0' && c <= '9') || c == '.') {
            // Digits and points are taken as one run with no exponent, and a run that is not a
            // number, such as "1.2.3", converts to 0.
            qsizetype j = i;
            while (j < t.size() && ((t[j] >= '0' && t[j] <= '9') || t[j] == '.'))
                ++j;
            const double v = t.mid(i, j - i).toDouble();
            i = j;
            return v;
        }
        ++i;
        return 0;
    }

    // Both are references, so the text and the variables must outlive the reader; MacroExpression
    // uses it up within one statement.
    const QByteArray& t;
    const QMap<int, double>& vars;
    qsizetype i = 0;
};

// The turn is about the macro's origin, not the shape's centre, so a shape placed off the origin
// moves as well as turns. This is why discs are rotated too.
void Rotate(QList<DPoint2>& pts, double degrees)
{
    if (degrees == 0) return;
    const double a = degrees * DegToRad;
    const double c = std::cos(a), s = std::sin(a);
    for (DPoint2& p : pts)
        p = RotateByCosSin(p, c, s);
}

void AddMacroDisc(QList<MacroPolygon>& out, double cx, double cy, double r, double rot, bool on)
{
    QList<DPoint2> pts = CirclePoints(cx, cy, r);
    Rotate(pts, rot);
    out.append({ pts, on });
}

void AddMacroRect(QList<MacroPolygon>& out, double cx, double cy, double w, double h, double rot, bool on)
{
    QList<DPoint2> pts = RectPoints(cx, cy, w, h);
    Rotate(pts, rot);
    out.append({ pts, on });
}

} // namespace

// A result of 0 is also a valid value, so a caller that must tell it from a refused expression has
// to pass tooDeep; it may be null.
double MacroExpression(const QByteArray& text, const QMap<int, double>& variables, bool* tooDeep)
{
    bool deep = false;
    const double v = MacroExpressionReader(text, variables).Read(deep);
    if (tooDeep) *tooDeep = deep;
    return v;
}

// "AMRING*1,1,$1,0,0*1,0,$2,0,0*" gives the name RING and two statements; the empty piece after
// the last star is dropped. A block without a star is accepted as a macro that draws nothing,
// while one without a name is refused.
bool ParseApertureMacro(GerberMacro& macro, const QByteArray& block)
{
    if (!block.startsWith("AM")) return false;
    const qsizetype star = block.indexOf('*');
    macro.name = block.mid(2, star < 0 ? -1 : star - 2).trimmed();
    if (macro.name.isEmpty()) return false;
    macro.statements.clear();
    if (star < 0) return true;
    for (const QByteArray& piece : block.mid(star + 1).split('*')) {
        const QByteArray st = piece.trimmed();
        if (!st.isEmpty()) macro.statements.append(st);
    }
    return true;
}

// Statements run in order with the parameters as $1, $2 and so on, and an assignment affects just
// the statements after it. Polygons are appended to out, which is not cleared. The result counts
// statements passed over as unusable; nestedTooDeep, which may be null, counts those among them
// refused for their parentheses. Lengths are multiplied by unit, while angles, counts and
// exposures are not.
int EvaluateMacro(const GerberMacro& macro, const QList<double>& parameters, double unit,
    QList<MacroPolygon>& out, int* nestedTooDeep)
{
    QMap<int, double> vars;
    for (qsizetype k = 0; k < parameters.size(); ++k)
        vars[int(k) + 1] = parameters[k];
    int skipped = 0;
    for (const QByteArray& st : macro.statements) {
        if (st.startsWith('$')) {
            const qsizetype eq = st.indexOf('=');
            if (eq < 0) {
                ++skipped;
                continue;
            }
            QByteArray digits;
            for (qsizetype k = 1; k < eq; ++k)
                if (st[k] >= '0' && st[k] <= '9') digits.append(st[k]);
            const int n = digits.toInt();
            if (n < 1) continue;
            bool deep = false;
            const double value = MacroExpression(st.mid(eq + 1), vars, &deep);
            // The variable keeps the value it had before, or stays unset and so reads as 0.
            if (deep) {
                ++skipped;
                if (nestedTooDeep) ++*nestedTooDeep;
                continue;
            }
            vars[n] = value;
            continue;
        }
        const QList<QByteArray> fields = st.split(',');
        const QByteArray code = fields[0].trimmed();
        // A comment: its text is not evaluated and does not count as skipped.
        if (code.startsWith('0')) continue;
        bool ok = false;
        const int primitive = code.toInt(&ok);
        // Counts the code as well, so a primitive with four required values needs at least five
        // fields.
        const int F = int(fields.size());
        if (!ok || F <= 1) {
            ++skipped;
            continue;
        }
        // Indexed like the fields, so v[1] is the first value after the code and v[0] stays
        // unused.
        QList<double> v(F, 0.0);
        bool deep = false;
        for (int k = 1; k < F && !deep; ++k)
            v[k] = MacroExpression(fields[k], vars, &deep);
        if (deep) {
            ++skipped;
            if (nestedTooDeep) ++*nestedTooDeep;
            continue;
        }
        auto on = [&](int k) { return v[k] != 0; };
        // The rotation is the last value and may be left out, which means no turn.
        auto rot = [&](int k) { return k < F ? v[k] : 0.0; };
        switch (primitive) {
        case 1:
            if (F < 5) {
                ++skipped;
                break;
            }
            // A size that is not positive draws nothing but is no error, so it is not counted as
            // skipped.
            if (v[2] > 0) AddMacroDisc(out, v[3] * unit, v[4] * unit, v[2] * unit / 2, rot(5), on(1));
            break;
        case 4: {
            const int n = int(v[2]);
            if (F < 3 || n <= 2 || F < 2 * n + 5) {
                ++skipped;
                break;
            }
            // The file gives n + 1 points, the last closing the outline, and the first n are used.
            // With n = 4 the ten coordinates are v[3] to v[12], so 13 fields carry no rotation and
            // a fourteenth, v[13], is the rotation.
            QList<DPoint2> pts;
            for (int k = 0; k < n; ++k)
                pts.append(DPoint2(v[3 + 2 * k] * unit, v[4 + 2 * k] * unit));
            Rotate(pts, F > 2 * n + 5 ? v[2 * n + 5] : 0.0);
            out.append({ pts, on(1) });
            break;
        }
        case 5: {
            const int n = F >= 3 ? PolygonVertices(v[2]) : 0;
            if (F < 6 || n <= 2) {
                ++skipped;
                break;
            }
            if (v[5] <= 0) break;
            QList<DPoint2> pts;
            const double r = v[5] * unit / 2;
            // The first vertex lies at angle 0 from the centre, before the rotation is applied.
            for (int k = 0; k < n; ++k) {
                const double a = 2 * Pi * k / n;
                pts.append(DPoint2(v[3] * unit + r * std::cos(a), v[4] * unit + r * std::sin(a)));
            }
            Rotate(pts, rot(6));
            out.append({ pts, on(1) });
            break;
        }
        case 6: {
            if (F < 9) {
                ++skipped;
                break;
            }
            const double cx = v[1] * unit, cy = v[2] * unit, thick = v[4] * unit, gap = v[5] * unit;
            // Rings that do not shrink would go on for ever.
            const int maxRings = v[6] > 0 ? int(std::min(v[6], 64.0)) : 0;
            // Despite its name r is a diameter, halved where it is used. With 10 across and
            // thickness and gap both 1, the rings have outer radii 5, 3 and 1; the last has no
            // inner disc and stays solid, and the next diameter, -2, ends the loop.
            double r = v[3] * unit;
            for (int ring = 0; r > 0 && ring < maxRings; ++ring) {
                // Rings must go from the outside in, because the erasing disc clears everything
                // inside it, including any smaller ring already drawn.
                AddMacroDisc(out, cx, cy, r / 2, rot(9), true);
                if (r / 2 - thick > 0) AddMacroDisc(out, cx, cy, r / 2 - thick, rot(9), false);
                r -= 2 * (gap + thick);
            }
            // The crosshair comes after the rings so that their erasing discs do not cut it.
            const double t = v[7] * unit, l = v[8] * unit;
            if (t > 0 && l > 0) {
                AddMacroRect(out, cx, cy, l, t, rot(9), true);
                AddMacroRect(out, cx, cy, t, l, rot(9), true);
            }
            break;
        }
        case 7: {
            if (F < 6) {
                ++skipped;
                break;
            }
            const double cx = v[1] * unit, cy = v[2] * unit, ro = v[3] * unit / 2, ri = v[4] * unit / 2;
            const double g = v[5] * unit;
            // An inner circle as large as the outer one would leave nothing; the negated form also
            // catches NaN.
            if (!(ro > 0 && ro > ri)) {
                ++skipped;
                break;
            }
            AddMacroDisc(out, cx, cy, ro, rot(6), true);
            if (ri > 0) AddMacroDisc(out, cx, cy, ri, rot(6), false);
            if (g > 0) {
                // Two erasing bars, each as long as the outer diameter, cross at the centre and
                // cut the ring into four parts.
                AddMacroRect(out, cx, cy, 2 * ro, g, rot(6), false);
                AddMacroRect(out, cx, cy, g, 2 * ro, rot(6), false);
            }
            break;
        }
        case 20: {
            if (F < 7) {
                ++skipped;
                break;
            }
            const double w = v[2] * unit;
            const DPoint2 a(v[3] * unit, v[4] * unit), b(v[5] * unit, v[6] * unit);
            const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
            // Also keeps the division by len below from dividing by zero.
            if (w <= 0 || len <= 0) break;
            // Half the width, square to the line. From (0,0) to (4,0) with width 2 it is (0,1), so
            // the corners are (0,1), (4,1), (4,-1) and (0,-1), with flat ends that do not reach
            // past the end points.
            const DPoint2 o(-dy / len * w / 2, dx / len * w / 2);
            QList<DPoint2> pts = { { a.x + o.x, a.y + o.y }, { b.x + o.x, b.y + o.y },
                { b.x - o.x, b.y - o.y }, { a.x - o.x, a.y - o.y } };
            Rotate(pts, rot(7));
            out.append({ pts, on(1) });
            break;
        }
        case 21:
        case 22: {
            if (F < 6) {
                ++skipped;
                break;
            }
            const double w = v[2] * unit, h = v[3] * unit;
            if (w <= 0 || h <= 0) break;
            double x = v[4] * unit, y = v[5] * unit;
            // This one is placed by its lower left corner, the other by its centre: 4 by 2 at
            // (1,1) becomes a rectangle centred on (3,2).
            if (primitive == 22) {
                x += w / 2;
                y += h / 2;
            }
            AddMacroRect(out, x, y, w, h, rot(6), on(1));
            break;
        }
        default:
            ++skipped;
            break;
        }
    }
    return skipped;
}

// "D10R,2X1" becomes code 10, kind R and the parameters 2 and 1. A name other than the four
// standard letters is taken as a macro's. A later definition of the same code replaces the earlier
// one.
void GerberTranslator::DefineAperture(const QByteArray& arg)
{
    if (!arg.startsWith('D') || arg.size() <= 1) return;
    qsizetype k = 1;
    while (k < arg.size() && arg[k] >= '0' && arg[k] <= '9')
        ++k;
    const int code = arg.mid(1, k - 1).toInt();
    // Codes below 10 are not apertures. Missing digits, or too many for an int, convert to 0 and
    // end here as well.
    if (code < 10) return;
    const qsizetype comma = arg.indexOf(',', k);
    const QByteArray name = arg.mid(k, comma < 0 ? -1 : comma - k);
    GerberAperture a;
    if (name == "C")
        a.kind = GerberCircle;
    else if (name == "R")
        a.kind = GerberRectangle;
    else if (name == "O")
        a.kind = GerberObround;
    else if (name == "P")
        a.kind = GerberPolygon;
    else {
        a.kind = GerberMacroKind;
        a.macroName = name;
    }
    if (comma >= 0)
        for (const QByteArray& piece : arg.mid(comma + 1).split('X'))
            a.parameters.append(piece.trimmed().toDouble());
    // Sizes and holes (a polygon's second and third values are its vertex
    // count and turn; a macro's outline is measured when it is built).
    for (qsizetype k = 0; k < a.parameters.size() && a.kind != GerberMacroKind; ++k) {
        // These two are not lengths, so neither the unit scale nor the size limit applies to them.
        if (a.kind == GerberPolygon && (k == 1 || k == 2)) continue;
        const double v = a.parameters[k];
        // Written as a negated comparison so that NaN is refused along with sizes that are too
        // large.
        if (!(std::fabs(v * s.unitScale) <= MaxExtent)) {
            Fail(QCoreApplication::translate("GerberTranslator",
                "Line %1: aperture D%2 is given a size of %3 mm, larger than a board can be (%4 mm); nothing "
                "was imported.")
                     .arg(s.line)
                     .arg(code)
                     .arg(v * s.unitScale, 0, 'g', 10)
                     .arg(MaxExtent));
            return;
        }
    }
    a.code = code;
    a.line = s.line;
    // Looked up now, so a macro that appears later in the file does not make this aperture
    // defined.
    a.defined = a.kind != GerberMacroKind || s.macros.contains(name);
    s.apertures[code] = a;
}

void GerberTranslator::BuildApertureOutline(GerberAperture& a)
{
    if (a.outlineBuilt) return;
    // Set before the work, so an aperture that fails or comes out empty is not built, or reported,
    // a second time.
    a.outlineBuilt = true;
    BuildOutline(a);
    double reach = 0.0;
    // The reach is the largest single coordinate, not the distance from the centre. It covers
    // macros, whose arithmetic can turn small parameters into a large shape.
    for (const QList<DPoint2>& ring : std::as_const(a.outline))
        for (const DPoint2& q : ring)
            reach = std::max({ reach, std::fabs(q.x), std::fabs(q.y) });
    if (!(reach <= MaxExtent)) {
        Fail(QCoreApplication::translate("GerberTranslator",
            "Line %1: aperture D%2 reaches %3 mm from its centre, larger than a board can be (%4 mm); "
            "nothing "
            "was imported.")
                 .arg(a.line)
                 .arg(a.code)
                 .arg(reach, 0, 'g', 6)
                 .arg(MaxExtent));
        a.outline.clear();
    }
}

// Sizes that are missing or not positive leave the outline empty, without an error.
void GerberTranslator::BuildOutline(GerberAperture& a)
{
    if (a.kind == GerberMacroKind) {
        InstantiateMacro(a);
        return;
    }
    const QList<double>& p = a.parameters;
    const double u = s.unitScale;
    QList<DPoint2> main;
    double hole = 0;
    switch (a.kind) {
    case GerberCircle:
        if (p.size() >= 1 && p[0] * u / 2 > 0) main = CirclePoints(0, 0, p[0] * u / 2);
        // A parameter that was not given reads as 0, which means no hole.
        hole = p.value(1) * u;
        break;
    case GerberRectangle:
        if (p.size() >= 2 && p[0] > 0 && p[1] > 0) main = RectPoints(0, 0, p[0] * u, p[1] * u);
        hole = p.value(2) * u;
        break;
    case GerberObround:
        if (p.size() >= 2 && p[0] > 0 && p[1] > 0) {
            const double x = p[0] * u, y = p[1] * u, r = std::min(x, y) / 2;
            // Each end takes half the segments of a full circle, but at least two steps, so a tiny
            // one keeps its round shape.
            const int m = std::max(2, GerberCircleSegments(r) / 2);
            auto half = [&](double cx, double cy, double from) {
                for (int i = 0; i <= m; ++i) {
                    const double t = from + Pi * i / m;
                    main.append(DPoint2(cx + r * std::cos(t), cy + r * std::sin(t)));
                }
            };
            // The straight sides are just the joins between the two half circles. For 4 by 2 the
            // radius is 1: the right end turns about (1,0) from -90 to 90 degrees, the left about
            // (-1,0) from 90 to 270.
            if (x >= y) {
                half(x / 2 - r, 0, -Pi / 2);
                half(-(x / 2 - r), 0, Pi / 2);
            } else {
                half(0, y / 2 - r, 0);
                half(0, -(y / 2 - r), Pi);
            }
        }
        hole = p.value(2) * u;
        break;
    case GerberPolygon: {
        const int n = p.size() >= 2 ? PolygonVertices(p[1]) : 0;
        if (p.size() >= 2 && p[0] > 0 && n > 2) {
            const double r = p[0] * u / 2, rot = p.value(2) * Pi / 180.0;
            for (int i = 0; i < n; ++i) {
                const double t = 2 * Pi * i / n + rot;
                main.append(DPoint2(r * std::cos(t), r * std::sin(t)));
            }
        }
        hole = p.value(3) * u;
        break;
    }
    default:
        break;
    }
    // With no outer ring the hole is dropped too.
    if (main.size() <= 2) return;
    a.outline.append(main);
    if (hole > 0) {
        QList<DPoint2> h = CirclePoints(0, 0, hole / 2);
        // Reversed, the hole winds against the outer ring, so a non-zero fill counts 1 - 1 = 0
        // inside it and leaves it open.
        std::reverse(h.begin(), h.end());
        if (h.size() > 2) a.outline.append(h);
    }
}

void GerberTranslator::InstantiateMacro(GerberAperture& a)
{
    const auto it = s.macros.constFind(a.macroName);
    // An unknown macro leaves the outline empty.
    if (it == s.macros.constEnd()) return;
    QList<MacroPolygon> prims;
    s.macroPrimitivesSkipped += EvaluateMacro(*it, a.parameters, s.unitScale, prims, &s.macroNestedTooDeep);
    // Primitives apply in file order: an exposure-off primitive removes what
    // came before it, never what is exposed after it.
    ClipperLib::Paths image;
    // Neighbouring primitives with the same exposure share one clip: on, on, off, on takes a
    // union, a difference and a union.
    for (qsizetype k = 0; k < prims.size();) {
        const bool on = prims[k].exposure;
        ClipperLib::Paths batch;
        for (; k < prims.size() && prims[k].exposure == on; ++k) {
            ClipperLib::Path path = ToClipperPathRaw(prims[k].points, DPoint2());
            // All paths must wind the same way. Under the non-zero rule two overlapping primitives
            // of opposite direction would cancel to 0 and open a hole where both are exposed.
            if (!ClipperLib::Orientation(path)) ClipperLib::ReversePath(path);
            batch.push_back(std::move(path));
        }
        // Nothing is exposed yet, so there is nothing to erase.
        if (!on && image.empty()) continue;
        ClipperLib::Paths next;
        if (on)
            Clip(ClipperLib::Union, { &image, &batch }, nullptr, next, ClipperLib::NonZero);
        else
            Clip(ClipperLib::Difference, { &image }, &batch, next, ClipperLib::NonZero);
        // Leaves before any ring is added, so a half-merged image does not become the aperture.
        if (s.overBudget) return;
        image = std::move(next);
    }
    // Holes come out of Clipper as paths of their own, wound against the outer ones, and are kept
    // as further rings. Dividing by GridScale turns the integer grid back into millimetres.
    for (const ClipperLib::Path& path : image) {
        if (path.size() <= 2) continue;
        QList<DPoint2> pts;
        pts.reserve(qsizetype(path.size()));
        for (const ClipperLib::IntPoint& q : path)
            pts.append(DPoint2(double(q.X) / GridScale, double(q.Y) / GridScale));
        a.outline.append(pts);
    }
}
