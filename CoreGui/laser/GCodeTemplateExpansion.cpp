/*
 * Turns compiled command blocks into G-code bytes. EmitBlock looks a block up by name, follows an
 * alias when the block is empty, and hands it to ExpandGCodeTemplate, which walks the tokens,
 * decides for each whether it needs writing, and sends the text through ChunkWriter to the
 * caller's array. Two kinds of state steer this: the GCodeEmitState words hold current, pending
 * and last written values, and the engine's distance flags hold the mode in effect and the mode
 * wanted. Expansion changes both, so blocks must be expanded in the order their output is sent.
 */
#include "CoreGui/laser/GCodeTemplateEngine.h"

#include "CoreGui/laser/GCodeFlavor.h"
#include "core/AppContext.h"

#include <QDebug>
#include <QVarLengthArray>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Collects one expansion on the stack and hands it to the output in few appends.
class ChunkWriter
{
public:
    explicit ChunkWriter(QByteArray& target)
        : out(target)
    {
    }
    ~ChunkWriter() { Flush(); }
    void Put(const char* p, qsizetype n)
    {
        // Flushing first keeps the bytes in order. A piece larger than the whole buffer then goes
        // straight to the target.
        if (len + n > qsizetype(sizeof(buf))) {
            Flush();
            if (n > qsizetype(sizeof(buf))) {
                out.append(p, n);
                return;
            }
        }
        std::memcpy(buf + len, p, size_t(n));
        len += n;
    }
    void Put(const QByteArray& bytes) { Put(bytes.constData(), bytes.size()); }
    void Flush()
    {
        if (len) {
            out.append(buf, len);
            len = 0;
        }
    }

private:
    // Held by reference, so the target must outlive the writer. Nothing else may append to it
    // while bytes are buffered, or the order would change.
    QByteArray& out;
    char buf[512];
    qsizetype len = 0;
};

// Writes pattern with every "%1" replaced by the given bytes.
void appendPattern(ChunkWriter& out, const QByteArray& pattern, const char* value, int len)
{
    const char* p = pattern.constData();
    const int n = int(pattern.size());
    int from = 0;
    for (int i = 0; i + 1 < n; ++i) {
        if (p[i] == '%' && p[i + 1] == '1') {
            // For "X%1" and 12.5 this writes "X" and then "12.5". Text after the last marker, or a
            // pattern without one, is written below the loop.
            out.Put(p + from, i - from);
            out.Put(value, len);
            from = i + 2;
            ++i;
        }
    }
    out.Put(p + from, n - from);
}

// Grbl acts on these bytes as they arrive, outside its line buffer, so they need no line end.
// 0x21, 0x3F and 0x7E are '!', '?' and '~'.
bool isGrblRealtimeByte(unsigned char c)
{
    return c == 0x18 || c == 0x21 || c == 0x3F || c == 0x7E || c == 0x84 || c == 0x85
        || (c >= 0x90 && c <= 0x97) || (c >= 0x99 && c <= 0x9E) || c == 0xA0 || c == 0xA1;
}

} // namespace

int FormatDecimal(char* buf, float value, int decimals)
{
    static const double powers[10] = { 1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9 };
    if (decimals < 0) decimals = 0;
    if (decimals > 9) decimals = 9;
    // NaN and infinity come out as 0; converting them to an integer further down would be
    // undefined.
    if (!std::isfinite(value)) value = 0;
    const double v = value;
    const double whole = std::trunc(v);
    const double scale = powers[decimals];
    double frac = std::round(std::fabs(v - whole) * scale); // halves away from zero
    double magnitude = std::fabs(whole);
    // Rounding can carry into the integer part: 1.9996 with 3 decimals gives a fraction of 1000,
    // which becomes 0 while the whole part goes from 1 to 2.
    if (frac >= scale) {
        frac = 0;
        magnitude += 1;
    }
    int len = 0;
    if (value < 0) buf[len++] = '-';
    if (magnitude >= 1e15) {
        len += std::snprintf(buf + len, 32 - len, "%.0f", magnitude);
        return len;
    }
    // Integer digits by hand: this runs for every word of every move.
    unsigned long long m = static_cast<unsigned long long>(magnitude);
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + m % 10);
        m /= 10;
    } while (m);
    while (n)
        buf[len++] = digits[--n];
    if (decimals > 0 && frac > 0) {
        unsigned long long f = static_cast<unsigned long long>(frac);
        char fd[10];
        // Filling every place from the right keeps leading zeros: 0.05 with 3 decimals has the
        // fraction 50, stored as "050". The trim below then leaves "05", so the result is "0.05".
        for (int k = decimals - 1; k >= 0; --k) {
            fd[k] = char('0' + f % 10);
            f /= 10;
        }
        int last = decimals;
        while (last > 0 && fd[last - 1] == '0')
            --last;
        buf[len++] = '.';
        for (int k = 0; k < last; ++k)
            buf[len++] = fd[k];
    }
    buf[len] = 0;
    return len;
}

QByteArray GCodeTemplateEngine::FormatNumber(float value, int decimals)
{
    char buf[32];
    const int len = FormatDecimal(buf, value, decimals);
    return QByteArray(buf, len);
}

QByteArray GCodeTemplateEngine::CommentLine(const QByteArray& latin1Text) const
{
    if (suppressComments) return QByteArray();
    QByteArray line;
    // An engine nobody configured still writes valid comments.
    line.append(commentOpen.isNull() ? ';' : commentOpen.toLatin1());
    line.append(latin1Text);
    if (!commentClose.isNull()) line.append(commentClose.toLatin1());
    line.append('\n');
    return line;
}

// Writes markers and text as UTF-8, where the overload above copies its bytes unchanged.
QByteArray GCodeTemplateEngine::CommentLine(const QString& text) const
{
    if (suppressComments) return QByteArray();
    QByteArray line;
    line.append(commentOpen.isNull() ? QByteArray(";") : QString(commentOpen).toUtf8());
    line.append(text.toUtf8());
    if (!commentClose.isNull()) line.append(QString(commentClose).toUtf8());
    line.append('\n');
    return line;
}

// Requests 1 to 4 write a whole line, 5 and 6 a motion word that the caller continues. An unknown
// request returns false and changes nothing.
bool GCodeTemplateEngine::RestoreModalState(int request, QByteArray& out, GCodeEmitState& state)
{
    QByteArray text;
    switch (request) {
    case 1:
        text = "G90" + CommentLine(QByteArrayLiteral("Restore absolute mode"));
        // Actual and wanted mode are set together, so the next expansion sees no difference and
        // does not restore again.
        distanceAbsolute = wantedDistanceAbsolute = true;
        state.SetValue(GCodeEmitState::DistanceMode, 1.0f);
        break;
    case 2:
        text = "G91" + CommentLine(QByteArrayLiteral("Restore relative mode"));
        distanceAbsolute = wantedDistanceAbsolute = false;
        state.SetValue(GCodeEmitState::DistanceMode, 0.0f);
        break;
    case 3:
    case 4: {
        // This controller rejects the units commands; the job runs in its configured units.
        if (flavor == Flavor_UCCNC) return true;
        const bool imperial = request == 4;
        text = blocks.value(imperial ? QStringLiteral("imperial_modal") : QStringLiteral("metric_modal"))
                   .source
            + CommentLine(imperial ? QByteArrayLiteral("Restore imperial mode")
                                   : QByteArrayLiteral("Restore metric mode"));
        unitsImperial = wantedUnitsImperial = imperial;
        axisDecimals = imperial ? 4 : 3;
        break;
    }
    case 5:
        text = "G0";
        state.SetMotionG0();
        break;
    case 6:
        text = "G1";
        state.SetMotionG1();
        break;
    default:
        return false;
    }
    // With comments suppressed the text may still lack its line end. A motion word gets a blank
    // instead, so that coordinates can follow on the same line.
    if (!text.endsWith('\n')) text.append(request >= 5 ? ' ' : '\n');
    out.append(text);
    return true;
}

bool GCodeTemplateEngine::EmitBlock(const QString& name, QByteArray& out, GCodeEmitState& state, bool force)
{
    auto it = blocks.constFind(name);
    if (it == blocks.cend()) return false;
    // Only a block without tokens is redirected, and only one step: the alias of an alias is not
    // followed. If the target does not exist, the empty block itself is expanded.
    if (it->tokens.isEmpty()) {
        const auto alias = aliases.constFind(name);
        if (alias != aliases.cend()) {
            const auto target = blocks.constFind(alias.value());
            if (target != blocks.cend()) it = target;
        }
    }
    return ExpandGCodeTemplate(*this, it.value(), out, state, force);
}

bool ExpandGCodeTemplate(GCodeTemplateEngine& engine, const CompiledGCodeBlock& block, QByteArray& out,
    GCodeEmitState& state, bool force)
{
    if (!block.valid) {
        qDebug().noquote() << "G-code block failed to compile:" << block.error;
        return false;
    }
    // The caller's array is the buffer: the expansion starts at this offset.
    const qsizetype start = out.size();
    // An earlier block may have left the controller in the other distance mode. The restoring line
    // goes straight into the output, so it must be written before the writer starts buffering.
    if (engine.wantedDistanceAbsolute != engine.distanceAbsolute)
        engine.RestoreModalState(engine.wantedDistanceAbsolute ? 1 : 2, out, state);

    QVarLengthArray<bool, 32> dropped;
    if (block.hasConditionalLines && !force) {
        dropped.resize(block.lineCount);
        QVarLengthArray<bool, 32> keep(block.lineCount);
        QVarLengthArray<bool, 32> recorded(block.lineCount);
        for (int l = 0; l < block.lineCount; ++l)
            keep[l] = recorded[l] = false;
        // A conditional line is kept as soon as one of its variables has news: a text variable, a
        // pending value, or a value that differs from the last one written. If X and Y both equal
        // their last values, the line is dropped. Conditional lines without variables stay.
        for (const GCodeTemplateToken& t : block.tokens) {
            if (!t.conditionalLine || !t.hasVariable || t.line < 0 || t.line >= block.lineCount) continue;
            recorded[t.line] = true;
            if (keep[t.line]) continue;
            if (t.variableId > 22) {
                keep[t.line] = true;
                continue;
            }
            const GCodeWordState& w = state.words[t.variableId];
            if (w.hasPending || (w.hasValue && (!w.hasLast || w.value != w.last))) keep[t.line] = true;
        }
        for (int l = 0; l < block.lineCount; ++l)
            dropped[l] = recorded[l] && !keep[l];
    }

    const UnitInfo& units = theApp.designUnits;
    const float dist = units.distanceScale;
    char buf[32];
    ChunkWriter writer(out);
    for (const GCodeTemplateToken& t : block.tokens) {
        // Skipping before the word state is touched leaves the pending and last values of a
        // dropped line as they were.
        if (!dropped.isEmpty() && t.line >= 0 && t.line < dropped.size() && dropped[t.line]) continue;
        if (t.isComment && engine.suppressComments) continue;

        const bool numeric = t.hasVariable && t.variableId < GCodeTemplateEngine::FirstTextVariable;
        const bool textVar = t.hasVariable && !numeric;
        bool write = false;
        float value = 0;
        GCodeWordState* w = nullptr;
        if (numeric) {
            w = &state.words[t.variableId];
            value = w->hasValue ? w->value : 0.0f;
            const float last = w->hasLast ? w->last : 0.0f;
            write = force;
            // A pending value overrides the current one and is used up here, so it forces one
            // write only.
            if (w->hasPending) {
                value = w->pending;
                w->hasPending = false;
                write = true;
            }
            // A required word is written whenever it has a value; an optional one only when it was
            // never written or has changed.
            if (!write && w->hasValue && (!t.optional || !w->hasLast || value != last)) write = true;
        } else if (textVar) {
            write = true;
        } else if (t.isMode) {
            const GCodeWordState& dm = state.words[GCodeEmitState::DistanceMode];
            // An unknown mode counts as relative here: mode 0 then writes nothing unless forced,
            // while mode 1 writes G90. Other modes restate the current mode in every case.
            const bool relOrUnknown = !dm.hasValue || dm.value == 0;
            const char* cmd = nullptr;
            if (t.mode == 0)
                cmd = (force || !relOrUnknown) ? "G91" : nullptr;
            else if (t.mode == 1)
                cmd = (force || !(dm.hasValue && dm.value == 1)) ? "G90" : nullptr;
            else
                cmd = relOrUnknown ? "G91" : "G90";
            if (cmd) appendPattern(writer, t.pattern, cmd, 3);
            continue;
        } else {
            write = true;
        }

        // G0 and G1 are modal, so a repeat of the active one can be left out. The first is written
        // whatever the state says, because motionWritten is still false.
        if (!force && !state.verbose && state.motionWritten) {
            const GCodeWordState& mm = state.words[GCodeEmitState::MotionMode];
            if (t.commandId == GCodeTemplateEngine::Cmd_G0 && (!mm.hasValue || mm.value == 0))
                write = false;
            else if (t.commandId == GCodeTemplateEngine::Cmd_G1 && mm.hasValue && mm.value == 1)
                write = false;
        }
        // A numeric word not yet marked present is passed over once, even when forced, and marked
        // so that the next one gets through.
        if (numeric && !w->present) {
            w->present = true;
            continue;
        }
        if (!write) continue;

        if (t.commandId == GCodeTemplateEngine::Cmd_G0 || t.commandId == GCodeTemplateEngine::Cmd_G1) {
            state.SetValue(
                GCodeEmitState::MotionMode, t.commandId == GCodeTemplateEngine::Cmd_G1 ? 1.0f : 0.0f);
            state.motionWritten = true;
        }

        if (numeric) {
            float shown = value;
            int decimals = engine.axisDecimals;
            switch (t.variableId) {
            case 0:
            case 1:
                shown = value * dist;
                // Negating 0 gives -0, which FormatDecimal still prints as "0" because -0 is not
                // less than 0.
                if (engine.negateXY) shown = -shown;
                break;
            case 2:
            case 3:
            case 4:
            case 5:
            case 6:
            case 9:
            case 16:
                shown = value * dist;
                break;
            case 7:
                // With unit type 4 or 5 and 3 axis decimals, 100 becomes 6000, is divided by 25.4,
                // and is written as 236.22.
                shown = value * 60.0f;
                shown = (units.type == 4 || units.type == 5) ? shown / 25.4f : shown * dist;
                decimals = engine.axisDecimals - 1;
                break;
            case 8:
                decimals = engine.powerDecimals;
                break;
            case 17:
                value = value < 0 ? 0.0f : (value > 100 ? 100.0f : value);
                shown = value;
                decimals = 0;
                break;
            case 18:
                decimals = 2;
                break;
            default:
                break;
            }
            const int len = FormatDecimal(buf, shown, decimals);
            appendPattern(writer, t.pattern, buf, len);
            // The unscaled value is remembered, since later comparisons use unscaled values too. A
            // change of units alone therefore does not count as a change.
            w->last = value;
            w->hasLast = true;
        } else if (textVar) {
            const int index = t.variableId - GCodeTemplateEngine::FirstTextVariable;
            const QString text = index < state.texts.size() ? state.texts[index] : QString();
            // An empty or missing text is written as "0", so the word keeps a value.
            if (text.isEmpty()) {
                const int len = FormatDecimal(buf, 0.0f, engine.axisDecimals);
                appendPattern(writer, t.pattern, buf, len);
            } else {
                const QByteArray bytes = text.toUtf8();
                appendPattern(writer, t.pattern, bytes.constData(), int(bytes.size()));
            }
        } else {
            writer.Put(t.pattern);
        }
        // Only the actual mode changes, not the wanted one. After a block that ends in G91 while
        // absolute is wanted, the next expansion begins by restoring G90.
        if (t.commandId == GCodeTemplateEngine::Cmd_G90)
            engine.distanceAbsolute = true;
        else if (t.commandId == GCodeTemplateEngine::Cmd_G91)
            engine.distanceAbsolute = false;
    }

    // The checks below read the output array itself, so the buffered bytes must be in it by now.
    writer.Flush();
    if (out.size() > start && out.back() != '\n') {
        const bool grbl = engine.flavor == Flavor_Grbl || engine.flavor == Flavor_GrblM3;
        if (!(grbl && isGrblRealtimeByte(static_cast<unsigned char>(out[start])))) out.append('\n');
    }
    return true;
}
