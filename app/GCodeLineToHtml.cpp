#include "app/GCodeLineToHtml.h"

#include "app/Core_Theme.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"

#include <QCoreApplication>

namespace {

enum Slot
{
    Comment,
    G,
    G1,
    M,
    FS,
    T,
    X,
    Y,
    Z,
    A,
    B,
    C,
    U,
    V,
    W,
    L,
    P,
    Dollar,
    Escape,
    Text,
    SlotCount
};

constexpr ThemeColorRole SlotRoles[SlotCount] = {
    GCodeSyntaxComment,
    GCodeSyntaxG,
    GCodeSyntaxG1,
    GCodeSyntaxM,
    GCodeSyntaxFS,
    GCodeSyntaxT,
    GCodeSyntaxX,
    GCodeSyntaxY,
    GCodeSyntaxZ,
    GCodeSyntaxA,
    GCodeSyntaxB,
    GCodeSyntaxC,
    GCodeSyntaxU,
    GCodeSyntaxV,
    GCodeSyntaxW,
    GCodeSyntaxL,
    GCodeSyntaxP,
    GCodeSyntaxDOLLAR,
    GCodeSyntaxESC,
    GCodeSyntaxText,
};

// The colour texts of the current theme, made again only when the theme or
// its fingerprint changes: a list view colours every visible line on each
// repaint.
struct ColorTexts
{
    bool valid = false;
    const Core_Theme* theme = nullptr;
    qint64 hash = 0;
    QString text[SlotCount];
};

QString colorText(const QColor& color)
{
    return QStringLiteral("#%1").arg(color.rgb(), 6, 16, QLatin1Char('0'));
}

const ColorTexts& currentColors()
{
    static ColorTexts colors;
    Core_Theme* theme = theApp.theme;
    const qint64 hash = theme ? theme->hash() : 0;
    if (colors.valid && colors.theme == theme && colors.hash == hash) return colors;
    for (int slot = 0; slot < SlotCount; ++slot)
        colors.text[slot] = colorText(theme ? theme->color(SlotRoles[slot]) : QColor(Qt::black));
    colors.valid = true;
    colors.theme = theme;
    colors.hash = hash;
    return colors;
}

QChar escapeCharacter()
{
    if (const UserDeviceDef* device = theApp.currentDevice) {
        const QString text = device->Settings.value(QLatin1String("EscapeChar")).toString();
        if (!text.isEmpty()) return text.at(0);
    }
    return QLatin1Char('^');
}

Slot wordSlot(QChar letter, float value)
{
    switch (letter.unicode()) {
    case 'G':
        return qAbs(value - 1.0f) <= 0.0001f ? G1 : G;
    case 'M':
        return M;
    case 'F':
    case 'S':
        return FS;
    case 'T':
        return T;
    case 'X':
        return X;
    case 'Y':
        return Y;
    case 'Z':
        return Z;
    case 'A':
        return A;
    case 'B':
        return B;
    case 'C':
        return C;
    case 'U':
        return U;
    case 'V':
        return V;
    case 'W':
        return W;
    case 'L':
        return L;
    case 'P':
        return P;
    case '$':
        return Dollar;
    default:
        return Text;
    }
}

bool isNumberChar(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('.');
}

QString hint(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// The hint of a G code by ten times its value (G33.1 is 331).
const char* gHint(int code)
{
    switch (code) {
    case 40:
        return QT_TRANSLATE_NOOP("QObject", "Dwell");
    case 50:
        return QT_TRANSLATE_NOOP("QObject", "Cubic Spline");
    case 51:
        return QT_TRANSLATE_NOOP("QObject", "Quadratic B-Spline");
    case 70:
        return QT_TRANSLATE_NOOP("QObject", "Diameter Mode (lathe)");
    case 80:
        return QT_TRANSLATE_NOOP("QObject", "Radius Mode (lathe)");
    case 100:
        return QT_TRANSLATE_NOOP("QObject", "Tool Table");
    case 170:
        return QT_TRANSLATE_NOOP("QObject", "Plane X-Y Select");
    case 180:
        return QT_TRANSLATE_NOOP("QObject", "Plane Z-X Select");
    case 190:
        return QT_TRANSLATE_NOOP("QObject", "Plane Z-Y Select");
    case 200:
        return QT_TRANSLATE_NOOP("QObject", "Restore Imperial Mode");
    case 210:
        return QT_TRANSLATE_NOOP("QObject", "Restore Metric Mode");
    case 330:
        return QT_TRANSLATE_NOOP("QObject", "Spindle Synchronized Motion");
    case 331:
        return QT_TRANSLATE_NOOP("QObject", "Rapid Tapping");
    case 400:
        return QT_TRANSLATE_NOOP("QObject", "Cancel Cutter Compensation");
    case 410:
        return QT_TRANSLATE_NOOP("QObject", "Left cutter compensation");
    case 420:
        return QT_TRANSLATE_NOOP("QObject", "Right Cutter Compensation");
    case 530:
        return QT_TRANSLATE_NOOP("QObject", "Select Machine Datum");
    case 540:
        return QT_TRANSLATE_NOOP("QObject", "Select New Coordinate Datum");
    case 700:
        return QT_TRANSLATE_NOOP("QObject", "Finishing Cycle");
    case 710:
        return QT_TRANSLATE_NOOP("QObject", "OD ID Roughing Cycle");
    case 720:
        return QT_TRANSLATE_NOOP("QObject", "Rough Facing Cycle");
    case 730:
        return QT_TRANSLATE_NOOP("QObject", "Pattern Repeating Cycle");
    case 740:
        return QT_TRANSLATE_NOOP("QObject", "Face Grooving Cycle");
    case 750:
        return QT_TRANSLATE_NOOP("QObject", "Grooving Cycle");
    case 760:
        return QT_TRANSLATE_NOOP("QObject", "Screw Thread Cutting Cycle");
    case 800:
        return QT_TRANSLATE_NOOP("QObject", "Cancel Motion Mode");
    case 810:
        return QT_TRANSLATE_NOOP("QObject", "Drilling Cycle");
    case 820:
        return QT_TRANSLATE_NOOP("QObject", "Counter Bore Cycle");
    case 830:
        return QT_TRANSLATE_NOOP("QObject", "Peck Drilling Cycle");
    case 840:
        return QT_TRANSLATE_NOOP("QObject", "Rigid Tapping Cycle");
    case 850:
    case 860:
        return QT_TRANSLATE_NOOP("QObject", "Boring Cycle (in-out)");
    case 900:
        return QT_TRANSLATE_NOOP("QObject", "Absolute Positioning");
    case 910:
        return QT_TRANSLATE_NOOP("QObject", "Incremental Positioning");
    case 940:
        return QT_TRANSLATE_NOOP("QObject", "Per Minute Feed");
    case 950:
        return QT_TRANSLATE_NOOP("QObject", "Per Revolution Feed");
    default:
        return nullptr;
    }
}

const char* mHint(int code)
{
    switch (code) {
    case 0:
    case 1:
        return QT_TRANSLATE_NOOP("QObject", "Pause");
    case 2:
    case 30:
        return QT_TRANSLATE_NOOP("QObject", "Program End");
    case 3:
        return QT_TRANSLATE_NOOP("QObject", "Start Spindle CW");
    case 4:
        return QT_TRANSLATE_NOOP("QObject", "Start Spindle CCW");
    case 5:
        return QT_TRANSLATE_NOOP("QObject", "Stop Spindle");
    case 6:
        return QT_TRANSLATE_NOOP("QObject", "Tool Change");
    case 7:
        return QT_TRANSLATE_NOOP("QObject", "Start Coolant Mist");
    case 8:
        return QT_TRANSLATE_NOOP("QObject", "Start Coolant Flood");
    case 9:
        return QT_TRANSLATE_NOOP("QObject", "Stop All Coolant Flow");
    case 19:
        return QT_TRANSLATE_NOOP("QObject", "Orient Spindle");
    case 48:
    case 49:
        return QT_TRANSLATE_NOOP("QObject", "Feed & Spindle Overrides");
    case 61:
        return QT_TRANSLATE_NOOP("QObject", "Set Current Tool Number");
    default:
        return nullptr;
    }
}

// Appends the colouring of one text to the output, in either form.
class Writer
{
public:
    Writer(QString& out, bool tokenForm)
        : out(out)
        , tokenForm(tokenForm)
    {
    }

    void escaped(QStringView text)
    {
        for (QChar c : text)
            escaped(c);
    }
    void escaped(QChar c)
    {
        switch (c.unicode()) {
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += c;
        }
    }
    void colored(const QString& color, QStringView text, bool italic = false)
    {
        if (tokenForm) {
            out += italic ? QLatin1String("\r[I") : QLatin1String("\r[");
            out += color;
            out += QLatin1Char('\r');
            escaped(text);
            return;
        }
        out += italic ? QLatin1String("<span style='font-style: italic;color:")
                      : QLatin1String("<span style='color:");
        out += color;
        out += QLatin1String("'>");
        escaped(text);
        out += QLatin1String("</span>");
    }
    void word(const QString& color, QChar letter, QStringView number, bool spaced)
    {
        if (tokenForm) {
            out += QLatin1String("\r[");
            out += color;
            out += QLatin1Char('\r');
        } else {
            out += QLatin1String("<span style='color:");
            out += color;
            out += QLatin1String("'>");
        }
        escaped(letter);
        escaped(number);
        if (spaced) out += QLatin1Char(' ');
        if (!tokenForm) out += QLatin1String("</span>");
    }
    void code(QChar c)
    {
        static const char digits[] = "0123456789abcdef";
        const uchar value = uchar(c.toLatin1());
        out += QLatin1String("\\x");
        out += QLatin1Char(digits[value >> 4]);
        out += QLatin1Char(digits[value & 15]);
    }

    QString& out;
    const bool tokenForm;
};

void colorLine(Writer& w, QStringView line, QChar escape, bool annotate, const ColorTexts& colors)
{
    QString hints;
    auto addHint = [&hints, line](const char* source) {
        if (!source) return;
        const QString text = hint(source);
        if (line.contains(text)) return;
        if (!hints.isEmpty()) hints += QLatin1String(", ");
        hints += text;
    };
    // Whether the output holds a ";" of the line (a comment or an escape run
    // with one); the hints then join it with ", ".
    bool semicolon = false;
    const qsizetype length = line.size();
    for (qsizetype i = 0; i < length; ++i) {
        const qsizetype start = i;
        const QChar c = line[i];
        const QChar next = i + 1 < length ? line[i + 1] : QLatin1Char('_');
        if (c == QLatin1Char(';')) {
            w.colored(colors.text[Comment], line.mid(i), true);
            semicolon = true;
            break;
        }
        QStringView number;
        bool haveNumber = false;
        if (isNumberChar(next)) {
            qsizetype end = i + 1;
            while (end < length && isNumberChar(line[end]))
                ++end;
            number = line.mid(i + 1, end - i - 1);
            haveNumber = true;
            i = end - 1;
        }
        bool ok = false;
        const float value = haveNumber ? number.toFloat(&ok) : 0.0f;
        bool plain = false;
        if (c == escape) {
            const qsizetype close = line.indexOf(escape, start + 1);
            const qsizetype last = close < 0 ? length - 1 : close;
            const QStringView run = line.mid(start, last - start + 1);
            w.colored(colors.text[Escape], run);
            semicolon = semicolon || run.contains(QLatin1Char(';'));
            i = last;
            continue;
        }
        if (haveNumber) {
            w.word(colors.text[wordSlot(c, ok ? value : 0.0f)], c, number, annotate);
        } else if (c.isPrint()) {
            w.escaped(c);
            plain = true;
        } else {
            w.code(c);
            plain = true;
        }
        if (!annotate) continue;
        if (plain && c != QLatin1Char(' ') && next == QLatin1Char(';')) w.out += QLatin1Char(' ');
        switch (c.unicode()) {
        case 'S':
            if (haveNumber && number.trimmed() == QLatin1String("0"))
                addHint(QT_TRANSLATE_NOOP("QObject", "DRAG"));
            break;
        case 'G':
            if (haveNumber) addHint(gHint(int(value * 10.0f)));
            break;
        case 'M':
            if (haveNumber) addHint(mHint(int(value)));
            break;
        case 'T':
            addHint(QT_TRANSLATE_NOOP("QObject", "Change Tool"));
            break;
        default:
            break;
        }
    }
    if (annotate && !hints.isEmpty())
        w.colored(colors.text[Comment],
            QString((semicolon ? QLatin1String(", ") : QLatin1String(";")) + hints), true);
}

} // namespace

QString GCodeLineToHtml(const QString& text, bool annotate, bool tokenForm)
{
    const ColorTexts& colors = currentColors();
    const QChar escape = escapeCharacter();
    QString out;
    out.reserve(text.size() * (tokenForm ? 4 : 8) + 16);
    Writer w(out, tokenForm);
    qsizetype from = 0;
    bool first = true;
    for (;;) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        const QStringView line = QStringView(text).mid(from, end < 0 ? -1 : end - from);
        if (tokenForm) {
            if (!first) out += QLatin1Char('\n');
        } else {
            out += QLatin1String("<div>");
        }
        colorLine(w, line, escape, annotate, colors);
        if (!tokenForm) out += QLatin1String("</div>");
        first = false;
        if (end < 0) break;
        from = end + 1;
    }
    return out;
}
