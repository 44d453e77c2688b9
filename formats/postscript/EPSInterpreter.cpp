// The stack interpreter of EPSTranslator: token loop, built-in operators,
// path construction and painting.
#include "formats/postscript/EPSTranslator.h"

#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <QDebug>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

constexpr double DegToRad = 0.01745329238474369;
constexpr double RadToDeg = 57.295780181884766;
constexpr double Pi = 3.14159265358979323846;

enum class Op
{
    MoveTo,
    RMoveTo,
    LineTo,
    RLineTo,
    CurveTo,
    RCurveTo,
    Arc,
    ArcN,
    ClosePath,
    NewPath,
    Stroke,
    Fill,
    Clip,
    RectFill,
    RectStroke,
    RectClip,
    RGB,
    CMYK,
    Gray,
    GSave,
    GRestore,
    Translate,
    Scale,
    Rotate,
    Concat,
    Matrix,
    SetMatrix,
    CurrentPoint,
    PopOne,
    Nothing,
    True,
    False,
    Eq,
    Ne,
    Dup,
    Exch,
    Copy,
    Roll,
    Index,
    Clear,
    Count,
    Add,
    Sub,
    Mul,
    Div,
    Mod,
    Neg,
    Abs,
    Sqrt,
    Ceiling,
    Floor,
    Round,
    Truncate,
    Sin,
    Cos,
    Atan,
    Array,
    Pop,
    ShowPage,
};

const QHash<QByteArray, Op>& Operators()
{
    static const QHash<QByteArray, Op> table {
        { "moveto", Op::MoveTo },
        { "m", Op::MoveTo },
        { "rmoveto", Op::RMoveTo },
        { "lineto", Op::LineTo },
        { "l", Op::LineTo },
        { "rlineto", Op::RLineTo },
        { "curveto", Op::CurveTo },
        { "c", Op::CurveTo },
        { "rcurveto", Op::RCurveTo },
        { "arc", Op::Arc },
        { "arcn", Op::ArcN },
        { "closepath", Op::ClosePath },
        { "h", Op::ClosePath },
        { "newpath", Op::NewPath },
        { "stroke", Op::Stroke },
        { "S", Op::Stroke },
        { "fill", Op::Fill },
        { "f", Op::Fill },
        { "F", Op::Fill },
        { "eofill", Op::Fill },
        { "clip", Op::Clip },
        { "eoclip", Op::Clip },
        { "W", Op::Clip },
        { "rectfill", Op::RectFill },
        { "rectstroke", Op::RectStroke },
        { "rectclip", Op::RectClip },
        { "setrgbcolor", Op::RGB },
        { "rg", Op::RGB },
        { "RG", Op::RGB },
        { "setcmykcolor", Op::CMYK },
        { "k", Op::CMYK },
        { "K", Op::CMYK },
        { "setgray", Op::Gray },
        { "g", Op::Gray },
        { "G", Op::Gray },
        { "gsave", Op::GSave },
        { "q", Op::GSave },
        { "grestore", Op::GRestore },
        { "Q", Op::GRestore },
        { "translate", Op::Translate },
        { "scale", Op::Scale },
        { "rotate", Op::Rotate },
        { "concat", Op::Concat },
        { "cm", Op::Concat },
        { "matrix", Op::Matrix },
        { "setmatrix", Op::SetMatrix },
        { "currentpoint", Op::CurrentPoint },
        { "setlinewidth", Op::PopOne },
        { "setflat", Op::PopOne },
        { "setlinecap", Op::PopOne },
        { "setlinejoin", Op::PopOne },
        { "setmiterlimit", Op::PopOne },
        { "setdash", Op::PopOne },
        { "pop", Op::Pop },
        { "def", Op::Nothing },
        { "bind", Op::Nothing },
        { "showpage", Op::ShowPage },
        { "copypage", Op::Nothing },
        { "if", Op::Nothing },
        { "ifelse", Op::Nothing },
        { "for", Op::Nothing },
        { "repeat", Op::Nothing },
        { "loop", Op::Nothing },
        { "forall", Op::Nothing },
        { "astore", Op::Nothing },
        { "true", Op::True },
        { "false", Op::False },
        { "eq", Op::Eq },
        { "ne", Op::Ne },
        { "dup", Op::Dup },
        { "exch", Op::Exch },
        { "copy", Op::Copy },
        { "roll", Op::Roll },
        { "index", Op::Index },
        { "clear", Op::Clear },
        { "count", Op::Count },
        { "add", Op::Add },
        { "sub", Op::Sub },
        { "mul", Op::Mul },
        { "div", Op::Div },
        { "mod", Op::Mod },
        { "neg", Op::Neg },
        { "abs", Op::Abs },
        { "sqrt", Op::Sqrt },
        { "ceiling", Op::Ceiling },
        { "floor", Op::Floor },
        { "round", Op::Round },
        { "truncate", Op::Truncate },
        { "sin", Op::Sin },
        { "cos", Op::Cos },
        { "atan", Op::Atan },
        { "array", Op::Array },
    };
    return table;
}

int Channel(double v)
{
    return std::clamp(int(v * 255.0 + 0.5), 0, 255);
}

} // namespace

bool EPSTranslator::Spend(qint64 units)
{
    if (stopped) return false;
    work += units;
    if (work > MaxWork) {
        stopped = true;
        qDebug() << "EPSTranslator: the program runs too long; stopped";
        return false;
    }
    return true;
}

bool EPSTranslator::Push(double value)
{
    return PushOperand(PsOperand { value, -1 });
}

bool EPSTranslator::PushOperand(const PsOperand& value)
{
    if (operands.size() >= MaxOperands) return false;
    operands.append(value);
    return true;
}

bool EPSTranslator::PopOperand(double& value)
{
    if (operands.isEmpty() || !operands.last().IsNumber()) return false;
    value = operands.takeLast().number;
    return true;
}

bool EPSTranslator::Numbers(qsizetype count) const
{
    if (operands.size() < count) return false;
    for (qsizetype i = operands.size() - count; i < operands.size(); ++i)
        if (!operands[i].IsNumber()) return false;
    return true;
}

QList<double> EPSTranslator::Operands() const
{
    QList<double> numbers;
    for (const PsOperand& o : operands)
        if (o.IsNumber()) numbers.append(o.number);
    return numbers;
}

const PsDefinition* EPSTranslator::Lookup(const QByteArray& name) const
{
    for (qsizetype i = dictionaryStack.size() - 1; i >= 0; --i) {
        const QHash<QByteArray, PsDefinition>& dictionary = dictionaries[size_t(dictionaryStack[i])];
        auto found = dictionary.constFind(name);
        if (found != dictionary.constEnd()) return &found.value();
    }
    return nullptr;
}

void EPSTranslator::Define(const QByteArray& name, PsDefinition definition)
{
    if (!Spend(1)) return;
    dictionaries[size_t(dictionaryStack.last())].insert(name, std::move(definition));
}

// The dictionary operators; false for any other name.
bool EPSTranslator::DictionaryOperator(const QByteArray& name)
{
    if (name == "dict") {
        // The capacity is only a hint; dictionaries grow as PostScript
        // level 2 lets them.
        if (!Numbers(1) || qsizetype(dictionaries.size()) >= MaxDictionaries || !Spend(1)) return true;
        operands.removeLast();
        dictionaries.emplace_back();
        PushOperand(PsOperand { 0.0, int(dictionaries.size()) - 1 });
    } else if (name == "begin") {
        if (dictionaryStack.size() >= MaxDictionaryDepth) return true;
        if (!operands.isEmpty() && !operands.last().IsNumber()) {
            dictionaryStack.append(operands.takeLast().dict);
        } else if (qsizetype(dictionaries.size()) < MaxDictionaries) {
            // A dictionary this interpreter does not know (statusdict and
            // the like): an empty one keeps the matching end from removing
            // the file's own.
            dictionaries.emplace_back();
            dictionaryStack.append(int(dictionaries.size()) - 1);
        }
    } else if (name == "end") {
        if (dictionaryStack.size() > 1) dictionaryStack.removeLast();
    } else if (name == "currentdict") {
        PushOperand(PsOperand { 0.0, dictionaryStack.last() });
    } else if (name == "userdict") {
        PushOperand(PsOperand { 0.0, 0 });
    } else if (name == "countdictstack") {
        Push(double(dictionaryStack.size()));
    } else if (name == "definefont" || name == "readonly" || name == "executeonly" || name == "noaccess") {
        // A font is the dictionary itself, left on the stack; the key (a
        // literal name) never reached the stack.
    } else {
        return false;
    }
    return true;
}

void EPSTranslator::RunProgram(const char* body, qint64 length, int depth)
{
    if (depth > MaxProcedureDepth || stopped || pageEnded) return;
    const char* savedText = text;
    const qint64 savedPosition = position;
    const qint64 savedEnd = end;
    text = body;
    position = 0;
    end = length;
    QByteArray token;
    qint64 tokens = 0;
    while (position < end && !pageEnded && Spend(1)) {
        // Procedures run within one token of the file's own text, which
        // measures the progress.
        if (depth == 0 && ++tokens % 4096 == 0 && !ReportProgress(int32_t(position * 1000 / end), 1000)) {
            cancelled = stopped = true;
            break;
        }
        const int kind = NextToken(token);
        if (kind == EndToken) break;
        switch (kind) {
        case NumberToken: {
            bool ok = false;
            const double v = token.toDouble(&ok);
            Push(ok && std::isfinite(v) ? v : 0.0);
            break;
        }
        case NameToken: {
            if (const PsDefinition* definition = Lookup(token)) {
                if (definition->isProcedure) {
                    // The body may be replaced while it runs: run a copy.
                    const QByteArray procedure = definition->procedure;
                    RunProgram(procedure.constData(), procedure.size(), depth + 1);
                } else {
                    PushOperand(definition->value);
                }
            } else if (token == "if" || token == "ifelse") {
                const qsizetype bodies = token == "if" ? 1 : 2;
                if (procedureOperands.size() < bodies || !Numbers(1)) break;
                const QByteArray otherwise = bodies == 2 ? procedureOperands.takeLast() : QByteArray();
                const QByteArray then = procedureOperands.takeLast();
                double condition = 0.0;
                PopOperand(condition);
                const QByteArray& body = condition != 0.0 ? then : otherwise;
                if (!body.isEmpty()) RunProgram(body.constData(), body.size(), depth + 1);
            } else if (token == "def" && !pendingName.isEmpty() && operands.size() == pendingDepth + 1) {
                // A name given one number or one dictionary.
                PsDefinition definition;
                definition.value = operands.takeLast();
                Define(pendingName, std::move(definition));
                pendingName.clear();
            } else if (!DictionaryOperator(token)) {
                ExecuteOperator(token);
            }
            break;
        }
        case LiteralNameToken:
            // Tokens point into the text they were read from: what is kept
            // is copied.
            pendingName = QByteArray(token.constData(), token.size());
            pendingDepth = operands.size();
            break;
        case ProcedureToken:
            if (!pendingName.isEmpty()) {
                PsDefinition definition;
                definition.procedure = QByteArray(token.constData(), token.size());
                definition.isProcedure = true;
                Define(pendingName, std::move(definition));
                pendingName.clear();
            } else {
                if (procedureOperands.size() >= 64) procedureOperands.removeFirst();
                procedureOperands.append(QByteArray(token.constData(), token.size()));
            }
            break;
        default:
            break;
        }
    }
    text = savedText;
    position = savedPosition;
    end = savedEnd;
}

void EPSTranslator::SetColour(double r, double g, double b)
{
    colour = QColor(Channel(r), Channel(g), Channel(b), 255);
}

void EPSTranslator::ExecuteOperator(const QByteArray& name)
{
    auto found = Operators().constFind(name);
    if (found == Operators().constEnd()) return;
    const qsizetype n = operands.size();
    // The i-th operand from the top (0 = the top).
    auto top = [this](qsizetype i) { return operands[operands.size() - 1 - i].number; };
    auto drop = [this](qsizetype count) { operands.resize(operands.size() - count); };
    auto current0 = [this] { return hasCurrentPoint ? current : Point2(0.0f, 0.0f); };

    switch (found.value()) {
    case Op::MoveTo:
        if (!Numbers(2)) return;
        MoveTo(top(1), top(0));
        drop(2);
        break;
    case Op::RMoveTo: {
        if (!Numbers(2)) return;
        const Point2 c = current0();
        MoveTo(c.x + top(1), c.y + top(0));
        drop(2);
        break;
    }
    case Op::LineTo:
        if (!Numbers(2)) return;
        LineTo(top(1), top(0));
        drop(2);
        break;
    case Op::RLineTo: {
        if (!Numbers(2)) return;
        const double dx = top(1), dy = top(0);
        drop(2);
        if (hasCurrentPoint) LineTo(current.x + dx, current.y + dy);
        break;
    }
    case Op::CurveTo:
        if (!Numbers(6)) return;
        CurveTo(top(5), top(4), top(3), top(2), top(1), top(0));
        drop(6);
        break;
    case Op::RCurveTo: {
        if (!Numbers(6)) return;
        double d[6];
        for (int i = 0; i < 6; ++i)
            d[i] = top(5 - i);
        drop(6);
        if (!hasCurrentPoint) return;
        const double x = current.x, y = current.y;
        CurveTo(x + d[0], y + d[1], x + d[2], y + d[3], x + d[4], y + d[5]);
        break;
    }
    case Op::Arc:
    case Op::ArcN:
        if (!Numbers(5)) return;
        Arc(top(4), top(3), top(2), top(1), top(0), found.value() == Op::Arc);
        drop(5);
        break;
    case Op::ClosePath:
        ClosePath();
        break;
    case Op::NewPath:
    case Op::Clip:
        path.clear();
        hasCurrentPoint = false;
        break;
    case Op::Stroke:
        PaintPath(false);
        break;
    case Op::Fill:
        PaintPath(true);
        break;
    case Op::RectFill:
    case Op::RectStroke: {
        if (!Numbers(4)) return;
        const double x = top(3), y = top(2), w = top(1), h = top(0);
        drop(4);
        path.clear();
        hasCurrentPoint = false;
        MoveTo(x, y);
        LineTo(x + w, y);
        LineTo(x + w, y + h);
        LineTo(x, y + h);
        ClosePath();
        PaintPath(found.value() == Op::RectFill);
        break;
    }
    case Op::RectClip:
        if (n >= 4) drop(4);
        break;
    case Op::RGB:
        if (!Numbers(3)) return;
        SetColour(top(2), top(1), top(0));
        drop(3);
        break;
    case Op::CMYK: {
        if (!Numbers(4)) return;
        const double c = top(3), m = top(2), y = top(1), k = top(0);
        drop(4);
        SetColour((1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k));
        break;
    }
    case Op::Gray:
        if (!Numbers(1)) return;
        SetColour(top(0), top(0), top(0));
        drop(1);
        break;
    case Op::GSave:
        if (states.size() < MaxOperands) states.append(PsGraphicsState { colour, ctm, current });
        break;
    case Op::GRestore:
        if (states.isEmpty()) return;
        {
            const PsGraphicsState s = states.takeLast();
            colour = s.colour;
            ctm = s.ctm;
            current = s.current;
        }
        break;
    case Op::Translate:
        if (!Numbers(2)) return;
        ctm = Matrix2(1, 0, 0, 1, float(top(1)), float(top(0))) * ctm;
        drop(2);
        break;
    case Op::Scale:
        if (!Numbers(2)) return;
        ctm = Matrix2(float(top(1)), 0, 0, float(top(0)), 0, 0) * ctm;
        drop(2);
        break;
    case Op::Rotate: {
        if (!Numbers(1)) return;
        const double a = top(0) * DegToRad;
        drop(1);
        const float c = float(std::cos(a)), s = float(std::sin(a));
        ctm = Matrix2(c, s, -s, c, 0, 0) * ctm;
        break;
    }
    case Op::Concat:
    case Op::SetMatrix: {
        if (!Numbers(6)) return;
        const Matrix2 m(
            float(top(5)), float(top(4)), float(top(3)), float(top(2)), float(top(1)), float(top(0)));
        drop(6);
        ctm = found.value() == Op::Concat ? m * ctm : m;
        break;
    }
    case Op::Matrix:
        for (double v : { 1.0, 0.0, 0.0, 1.0, 0.0, 0.0 })
            Push(v);
        break;
    case Op::CurrentPoint: {
        const Point2 c = current0();
        Push(c.x);
        Push(c.y);
        break;
    }
    case Op::PopOne:
    case Op::Pop:
        if (n >= 1) drop(1);
        break;
    case Op::Nothing:
        break;
    case Op::ShowPage:
        // The first page is the drawing; what follows belongs to later pages.
        pageEnded = true;
        break;
    case Op::True:
        Push(1.0);
        break;
    case Op::False:
        Push(0.0);
        break;
    case Op::Eq:
    case Op::Ne: {
        if (n < 2) return;
        const PsOperand& a = operands[n - 2];
        const PsOperand& b = operands[n - 1];
        const bool equal = a.dict == b.dict && (a.dict >= 0 || a.number == b.number);
        drop(2);
        Push(equal == (found.value() == Op::Eq) ? 1.0 : 0.0);
        break;
    }
    case Op::Dup:
        if (n < 1) return;
        PushOperand(operands.last());
        break;
    case Op::Exch:
        if (n < 2) return;
        std::swap(operands[n - 1], operands[n - 2]);
        break;
    case Op::Copy: {
        if (!Numbers(1)) return;
        const double count = top(0);
        drop(1);
        if (!(count >= 1.0) || count > double(operands.size())) return;
        const qsizetype k = qsizetype(count);
        if (operands.size() + k > MaxOperands) return;
        const qsizetype from = operands.size() - k;
        for (qsizetype i = 0; i < k; ++i) {
            const PsOperand copy = operands[from + i];
            operands.append(copy);
        }
        break;
    }
    case Op::Roll: {
        if (!Numbers(2)) return;
        const double count = top(1), shift = top(0);
        drop(2);
        if (!(count >= 1.0) || count > double(operands.size()) || !std::isfinite(shift)) return;
        const qsizetype k = qsizetype(count);
        // Positive shifts move elements towards the top.
        qsizetype j = qsizetype(std::fmod(std::trunc(shift), double(k)));
        if (j < 0) j += k;
        if (j == 0) return;
        auto first = operands.begin() + (operands.size() - k);
        std::rotate(first, first + (k - j), operands.end());
        break;
    }
    case Op::Index: {
        if (!Numbers(1)) return;
        const double at = top(0);
        drop(1);
        if (!(at >= 0.0) || at >= double(operands.size())) return;
        PushOperand(operands[operands.size() - 1 - qsizetype(at)]);
        break;
    }
    case Op::Clear:
        operands.clear();
        break;
    case Op::Count:
        Push(double(n));
        break;
    case Op::Array:
        // The elements stay on the stack, where "concat" finds them.
        if (Numbers(1)) drop(1);
        break;
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Mod:
    case Op::Atan: {
        if (!Numbers(2)) return;
        const double a = top(1), b = top(0);
        drop(2);
        double r = 0.0;
        switch (found.value()) {
        case Op::Add:
            r = a + b;
            break;
        case Op::Sub:
            r = a - b;
            break;
        case Op::Mul:
            r = a * b;
            break;
        case Op::Div:
            r = b == 0.0 ? 0.0 : a / b;
            break;
        case Op::Mod:
            r = b == 0.0 ? 0.0 : std::fmod(a, b);
            break;
        default:
            r = std::atan2(a, b) * RadToDeg;
            break;
        }
        Push(std::isfinite(r) ? r : 0.0);
        break;
    }
    case Op::Neg:
    case Op::Abs:
    case Op::Sqrt:
    case Op::Ceiling:
    case Op::Floor:
    case Op::Round:
    case Op::Truncate:
    case Op::Sin:
    case Op::Cos: {
        if (!Numbers(1)) return;
        const double a = top(0);
        drop(1);
        double r = 0.0;
        switch (found.value()) {
        case Op::Neg:
            r = -a;
            break;
        case Op::Abs:
            r = std::fabs(a);
            break;
        case Op::Sqrt:
            r = a < 0.0 ? 0.0 : std::sqrt(a);
            break;
        case Op::Ceiling:
            r = std::ceil(a);
            break;
        case Op::Floor:
            r = std::floor(a);
            break;
        case Op::Round:
            r = std::round(a);
            break;
        case Op::Truncate:
            r = std::trunc(a);
            break;
        case Op::Sin:
            r = std::sin(a * DegToRad);
            break;
        default:
            r = std::cos(a * DegToRad);
            break;
        }
        Push(r);
        break;
    }
    }
}

void EPSTranslator::MoveTo(double x, double y)
{
    if (!Spend(1)) return;
    PsSubPath sub;
    const Point2 p { float(x), float(y) };
    sub.points.push_back(p);
    sub.kinds.push_back(0);
    path.push_back(std::move(sub));
    current = subPathStart = p;
    hasCurrentPoint = true;
}

void EPSTranslator::LineTo(double x, double y)
{
    if (!hasCurrentPoint) {
        MoveTo(x, y);
        return;
    }
    if (path.empty()) MoveTo(current.x, current.y);
    if (path.empty() || !Spend(1)) return;
    const Point2 p { float(x), float(y) };
    path.back().points.push_back(p);
    path.back().kinds.push_back(1);
    current = p;
}

void EPSTranslator::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    if (!hasCurrentPoint) MoveTo(x1, y1);
    if (path.empty()) MoveTo(current.x, current.y);
    if (path.empty() || !Spend(3)) return;
    PsSubPath& sub = path.back();
    sub.points.push_back(Point2(float(x1), float(y1)));
    sub.points.push_back(Point2(float(x2), float(y2)));
    sub.points.push_back(Point2(float(x3), float(y3)));
    sub.kinds.push_back(2);
    current = Point2(float(x3), float(y3));
}

void EPSTranslator::ClosePath()
{
    if (path.empty()) return;
    path.back().closed = true;
    current = subPathStart;
}

void EPSTranslator::Arc(double x, double y, double r, double angle1, double angle2, bool counterClockwise)
{
    const double a1 = angle1 * DegToRad, a2 = angle2 * DegToRad;
    double sweep = a2 - a1;
    if (!std::isfinite(sweep) || !std::isfinite(r) || !std::isfinite(x) || !std::isfinite(y)) return;
    // Sweeps of many turns come down to one.
    if (std::fabs(sweep) > 4 * Pi) sweep = std::fmod(sweep, 2 * Pi);
    if (counterClockwise) {
        while (sweep < 0)
            sweep += 2 * Pi;
    } else {
        while (sweep > 0)
            sweep -= 2 * Pi;
    }
    if (sweep == 0 && a1 != a2) sweep = counterClockwise ? 2 * Pi : -2 * Pi;

    const double px = x + r * std::cos(a1), py = y + r * std::sin(a1);
    if (hasCurrentPoint) {
        const double dx = px - current.x, dy = py - current.y;
        if (dx * dx + dy * dy > 1e-4) LineTo(px, py);
    } else {
        MoveTo(px, py);
    }
    double alpha = a1;
    while (std::fabs(sweep) > 1e-10) {
        const double theta = sweep > 0 ? std::min(sweep, Pi / 2) : std::max(sweep, -Pi / 2);
        const double beta = alpha + theta;
        const double k = 4.0 / 3.0 * std::tan(theta / 4);
        CurveTo(x + r * (std::cos(alpha) - k * std::sin(alpha)),
            y + r * (std::sin(alpha) + k * std::cos(alpha)), x + r * (std::cos(beta) + k * std::sin(beta)),
            y + r * (std::sin(beta) - k * std::cos(beta)), x + r * std::cos(beta), y + r * std::sin(beta));
        sweep -= theta;
        alpha = beta;
        if (stopped) return;
    }
}

Point2 EPSTranslator::Map(const Point2& p) const
{
    const Point2 q = ctm.Map(p);
    return Point2(q.x * sx + tx, q.y * sy + ty);
}

void EPSTranslator::PaintPath(bool fill)
{
    std::vector<PsSubPath> painted;
    painted.swap(path);
    hasCurrentPoint = false;
    if (!result) return;
    for (const PsSubPath& sub : painted) {
        if (sub.kinds.empty() || !Spend(64)) continue;
        auto shape = std::make_unique<PathShape>();
        QList<Vert>& verts = shape->Verts.list;
        QList<Prim>& prims = shape->Prims.list;
        const size_t count = sub.points.size();
        size_t j = 0;
        for (const int kind : sub.kinds) {
            if (kind == 0 && j < count) {
                verts.append(Vert(Map(sub.points[j])));
                j += 1;
            } else if (kind == 1 && j < count && !verts.isEmpty()) {
                verts.append(Vert(Map(sub.points[j])));
                prims.append(Prim { Prim::Line, int(verts.size()) - 2, int(verts.size()) - 1 });
                j += 1;
            } else if (kind == 2 && j + 2 < count && !verts.isEmpty()) {
                verts.last().c0 = Map(sub.points[j]);
                Vert v(Map(sub.points[j + 2]));
                v.c1 = Map(sub.points[j + 1]);
                verts.append(v);
                prims.append(Prim { Prim::Bezier, int(verts.size()) - 2, int(verts.size()) - 1 });
                j += 3;
            }
        }
        if (prims.isEmpty()) continue;
        if ((sub.closed || fill) && prims.last().p1 != 0) {
            const Point2 first = verts.first().pos;
            const Point2 last = verts[prims.last().p1].pos;
            const double dx = double(last.x) - first.x, dy = double(last.y) - first.y;
            if (dx * dx + dy * dy > 1e-4) {
                prims.append(Prim { Prim::Line, prims.last().p1, 0 });
            } else if (prims.size() > 1 || prims.last().type == Prim::Bezier) {
                // The end lies on the start: the last primitive ends there.
                const int endVertex = prims.last().p1;
                verts.first().c1 = verts[endVertex].c1;
                prims.last().p1 = 0;
                if (endVertex == int(verts.size()) - 1) verts.removeLast();
            }
        }
        layerMap.AddShape(colour, shape.get());
        result->AddChild(shape.release(), false);
    }
}
