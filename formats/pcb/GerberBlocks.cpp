/*
 * Expands the parts of a Gerber file that repeat geometry: block apertures, step-and-repeat tiles
 * and knockout rectangles. A block's text is recorded until its closing AB, then replayed once
 * through the tokenizer into a temporarily emptied drawing state, and the result is kept for later
 * flashes. In outline mode the geometry is a list of polygon runs, dark or clear, whose order
 * decides what covers what; otherwise it is shapes to be cloned. Pending drawing therefore has to
 * be flushed into s.runs before a block, a tile or a knockout adds runs.
 */
#include "formats/pcb/GerberTranslator.h"

#include "formats/registry/ImportShapeCost.h"

#include "shapes/GroupShape.h"

#include <cmath>

namespace {

constexpr int MaxNesting = 16;

// "X3Y2I5.0J4" gives X=3, Y=2, I=5.0 and J=4. A letter without digits maps to an empty value,
// which converts to 0, and a repeated letter keeps its last value.
QMap<char, QByteArray> Words(const QByteArray& text)
{
    QMap<char, QByteArray> words;
    for (qsizetype i = 0; i < text.size();) {
        const char c = text[i];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < text.size()
            && (text[j] == '+' || text[j] == '-' || text[j] == '.'
                || std::isdigit(static_cast<unsigned char>(text[j]))))
            ++j;
        words[char(std::toupper(static_cast<unsigned char>(c)))] = text.mid(i + 1, j - i - 1);
        i = j;
    }
    return words;
}

ClipperLib::Paths Moved(const ClipperLib::Paths& in, ClipperLib::cInt dx, ClipperLib::cInt dy)
{
    ClipperLib::Paths out = in;
    for (ClipperLib::Path& p : out)
        for (ClipperLib::IntPoint& q : p) {
            q.X += dx;
            q.Y += dy;
        }
    return out;
}

} // namespace

// True means the command was consumed as part of a block. With no block open, everything but an
// opening AB is refused, a stray closing AB included.
bool GerberTranslator::CollectBlockAperture(const QByteArray& text, bool extended)
{
    const QByteArray t = text.trimmed();
    const bool isAB = extended && t.startsWith("AB");
    // "ABD12*" opens a block with code 12; "AB" and "AB*" close one.
    const bool opening = isAB && t.size() > 2 && t[2] != '*';
    if (s.blockDepth == 0) {
        if (!opening) return false;
        qsizetype k = 2;
        if (k < t.size() && (t[k] == 'D' || t[k] == 'd')) ++k;
        qsizetype e = k;
        while (e < t.size() && std::isdigit(static_cast<unsigned char>(t[e])))
            ++e;
        s.blockCode = t.mid(k, e - k).toInt();
        s.blockText.clear();
        s.blockDepth = 1;
        return true;
    }
    if (isAB) {
        // Only the outermost close ends the recording. Inner AB commands change the depth and are
        // still recorded below, so the replay meets them as ordinary block definitions.
        s.blockDepth += opening ? 1 : -1;
        if (s.blockDepth == 0) {
            // The body is copied out and the buffer emptied first, so the recording fields are
            // free again while the body is replayed.
            const QByteArray body = s.blockText;
            s.blockText.clear();
            DefineBlockAperture(s.blockCode, body);
            return true;
        }
    }
    // The delimiters are put back so that the tokenizer can split the body into the same commands
    // again.
    if (extended)
        s.blockText += '%' + text + '%';
    else
        s.blockText += text + '*';
    return true;
}

void GerberTranslator::DefineBlockAperture(int code, const QByteArray& body)
{
    // Gerber keeps the D codes below 10 for operations. An AB without a number was read as 0 and
    // is dropped here too.
    if (code < 10) return;
    if (s.nestingLevel >= MaxNesting) {
        ++s.flashesSkipped;
        return;
    }
    // The body may change the polarity for the rest of the file; what was
    // drawn before it keeps the polarity it was drawn in.
    if (s.outlineMode) FlushRun();
    // Only the drawing buffers, the modes and the point are set aside. The current aperture and
    // the polarity are not, so what the body does to them lasts after the block.
    const auto savedTracks = std::exchange(s.tracks, {});
    const auto savedRun = std::exchange(s.currentRun, {});
    const auto savedContours = std::exchange(s.regionContours, {});
    const auto savedRuns = std::exchange(s.runs, {});
    const auto savedPath = std::exchange(s.openPath, {});
    const auto savedCollected = std::exchange(s.collected, {});
    const bool savedArc = std::exchange(s.pathHasArc, false);
    const bool savedRegion = std::exchange(s.regionMode, false);
    // Outline geometry gathers in the emptied s.runs by itself; centreline shapes have to be
    // diverted into s.collected, or AddImportedShape would put them in the drawing.
    const bool savedCollecting = std::exchange(s.collecting, !s.outlineMode);
    const DPoint2 savedPoint = s.current;
    // The body is drawn around the origin, so a flash only has to add its own position.
    s.current = DPoint2();
    ++s.nestingLevel;
    TokenizeGerber(body.constData(), size_t(body.size()));
    // The order matters: the open path feeds the contours or tracks, these feed the current run,
    // and the last flush turns that into an entry of s.runs.
    FlushOpenPath(s.regionMode);
    if (s.regionMode) CloseRegion();
    if (s.outlineMode) FlushRun();
    --s.nestingLevel;
    // Looked up after the replay, because the body can define blocks itself. The block owns its
    // prototypes, so those of an earlier definition are deleted before being replaced.
    GerberBlockAperture& block = s.blocks[code];
    qDeleteAll(block.prototypes);
    block.runs = std::move(s.runs);
    block.prototypes = std::move(s.collected);
    block.defined = true;
    ++s.blocksDefined;
    s.tracks = savedTracks;
    s.currentRun = savedRun;
    s.regionContours = savedContours;
    s.runs = savedRuns;
    s.openPath = savedPath;
    s.collected = savedCollected;
    s.pathHasArc = savedArc;
    s.regionMode = savedRegion;
    s.collecting = savedCollecting;
    s.current = savedPoint;
}

void GerberTranslator::FlashBlockAperture(GerberBlockAperture& block, const DPoint2& p)
{
    ++s.blockFlashes;
    if (!s.outlineMode) {
        for (Shape* proto : std::as_const(block.prototypes)) {
            // Held as it joins the drawing.
            if (s.overBudget) return;
            Shape* copy = proto->Clone(nullptr);
            copy->Translate(Point2(float(p.x), float(p.y)));
            AddImportedShape(copy);
        }
        return;
    }
    // Whatever was drawn before the flash must come before the block's runs in the list.
    FlushRun();
    const ClipperLib::cInt dx = ToGrid(p.x), dy = ToGrid(p.y);
    for (const GerberRun& run : std::as_const(block.runs)) {
        if (run.polygons.empty()) continue;
        if (!Spend(run.polygons)) return;
        // A clear flash inverts the block: its dark runs erase and its clear runs draw. A dark
        // flash keeps each run as it is.
        const bool dark = s.polarityDark ? run.dark : !run.dark;
        ClipperLib::Paths polys;
        // The load matrix works in drawing units around the block's origin, so points leave the
        // grid, are mapped and return to it before the flash offset is added.
        if (s.loadActive) {
            polys = run.polygons;
            for (ClipperLib::Path& path : polys)
                for (ClipperLib::IntPoint& q : path) {
                    const DPoint2 m
                        = s.loadMatrix.Map(DPoint2(double(q.X) / GridScale, double(q.Y) / GridScale));
                    q.X = ToGrid(m.x) + dx;
                    q.Y = ToGrid(m.y) + dy;
                }
        } else {
            polys = Moved(run.polygons, dx, dy);
        }
        if (!s.runs.isEmpty() && s.runs.last().dark == dark) {
            ClipperLib::Paths& target = s.runs.last().polygons;
            target.insert(target.end(), polys.begin(), polys.end());
        } else {
            s.runs.append({ std::move(polys), dark });
            if (!dark) ++s.clearRuns;
        }
    }
}

void GerberTranslator::BeginStepRepeat(const QByteArray& argument)
{
    // Closing comes first, so a command with no repeat, such as X1Y1 or an empty argument, just
    // ends the open tile.
    CloseStepRepeat();
    const QMap<char, QByteArray> w = Words(argument);
    const int x = w.contains('X') ? w['X'].toInt() : 1;
    const int y = w.contains('Y') ? w['Y'].toInt() : 1;
    if (x <= 1 && y <= 1) return;
    if (s.outlineMode) FlushRun();
    s.srOpen = true;
    s.srX = std::max(1, x);
    s.srY = std::max(1, y);
    s.srStepX = w.value('I').toDouble() * s.unitScale;
    s.srStepY = w.value('J').toDouble() * s.unitScale;
    s.srFirstRun = int(s.runs.size());
    s.srShapes.clear();
}

void GerberTranslator::CloseStepRepeat()
{
    if (!s.srOpen) return;
    ++s.srTiled;
    s.srOpen = false;
    // The recorded tile is itself the copy at 0,0: X3Y2 makes six tiles, five of them new.
    const qint64 copies = qint64(s.srX) * s.srY - 1;
    if (s.outlineMode) {
        FlushRun();
        // Fixed before anything is appended, so that the copies are not copied in turn.
        const int last = int(s.runs.size());
        // All the copies are counted before the first is made.
        qint64 paths = 0, points = 0;
        for (int r = s.srFirstRun; r < last; ++r) {
            paths += qint64(s.runs[r].polygons.size());
            for (const ClipperLib::Path& p : s.runs[r].polygons)
                points += qint64(p.size());
        }
        if (!Spend(paths * copies, points * copies)) return;
        for (int i = 0; i < s.srY; ++i)
            for (int j = 0; j < s.srX; ++j) {
                if (i == 0 && j == 0) continue;
                // Each offset is computed from the tile's index, so rounding to the grid does not
                // add up across tiles.
                const ClipperLib::cInt dx = ToGrid(s.srStepX * j);
                const ClipperLib::cInt dy = ToGrid(s.srStepY * i);
                if (s.cancelled) return;
                for (int r = s.srFirstRun; r < last; ++r) {
                    const GerberRun copy { Moved(s.runs[r].polygons, dx, dy), s.runs[r].dark };
                    s.runs.append(copy);
                }
            }
    } else {
        const QList<Shape*> recorded = std::exchange(s.srShapes, {});
        ImportShapeCost cost;
        for (const Shape* shape : recorded)
            cost += ImportShapeCost::Of(shape);
        if (!SpendShapes(cost, copies)) return;
        for (int i = 0; i < s.srY; ++i)
            for (int j = 0; j < s.srX; ++j) {
                if (i == 0 && j == 0) continue;
                for (Shape* shape : recorded) {
                    Shape* copy = shape->Clone(nullptr);
                    copy->Translate(Point2(float(s.srStepX * j), float(s.srStepY * i)));
                    // The clones skip AddImportedShape because their whole cost was spent above.
                    layerMap.AddShapeLike(shape, copy);
                    s.result->AddChild(copy, false);
                }
            }
    }
    s.srShapes.clear();
}

void GerberTranslator::AddKnockout(const QByteArray& argument)
{
    if (!argument.startsWith('C') && !argument.startsWith('D')) return;
    if (argument.contains('K') || argument.size() == 1) {
        ++s.knockoutsSkipped;
        return;
    }
    const QMap<char, QByteArray> w = Words(argument.mid(1));
    if (!w.contains('X') || !w.contains('Y') || !w.contains('I') || !w.contains('J') || !s.outlineMode) {
        ++s.knockoutsSkipped;
        return;
    }
    const double x = w['X'].toDouble() * s.unitScale, y = w['Y'].toDouble() * s.unitScale;
    const double i = w['I'].toDouble() * s.unitScale, j = w['J'].toDouble() * s.unitScale;
    // A value that cannot be read converts to 0, so a malformed size is skipped here as well.
    if (!(i > 0 && j > 0)) {
        ++s.knockoutsSkipped;
        return;
    }
    FlushRun();
    const bool dark = argument.startsWith('D');
    s.runs.append(
        { { ToClipperPathRaw({ { x, y }, { x + i, y }, { x + i, y + j }, { x, y + j } }, DPoint2()) },
            dark });
    if (!dark) ++s.clearRuns;
    ++s.knockoutsComposited;
}
