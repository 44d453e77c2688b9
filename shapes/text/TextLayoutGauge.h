#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <functional>

class Shape;
class TextShape;

// What laying texts out may make and do while a reader brings texts in (an
// import, a project read, a paste): a text costs what its glyphs draw, and a
// font whose glyphs run long, or a text repeated many times, can make far
// more outline than the file that named it. The layout tells the gauge of
// its thread, glyph by glyph as it draws, the outline points it made and the
// steps it took (shape bytes run, characters measured); once the gauge says
// stop, the layout ends where it is and leaves the text unfinished, and the
// one who set the gauge leaves that text out. Without a gauge nothing is
// counted: the texts the user sets are laid out whole.
//
// A gauge counts for its thread from its construction to its destruction;
// one made while another counts takes over, and hands back when it goes.
class TextLayoutGauge
{
public:
    // What one point of a text's outline holds: a vertex and a primitive,
    // the outline's lists squeezed to fit once it is made.
    static constexpr qint64 PointBytes = 40;
    // A reading's own characters may hold this much outline each beyond its
    // bound, and all of them together at most MaxAllowance more: a file's
    // texts grow with it as its paths grow with its bytes, while a copy of a
    // text (a block placed many times, the uses of one text) brings none.
    static constexpr qint64 BytesPerCharacter = 512;
    static constexpr qint64 MaxAllowance = qint64(128) << 20;
    // What drawing a glyph of a system font costs, in steps of work: its
    // outline is read through the font's hinting, some hundred times the
    // time a step of reading a file takes.
    static constexpr qint64 GlyphSteps = 64;
    // What welding an outline costs: the weld sets every contour against the
    // others, a step for every WeldPairs pairs of its points for a text up
    // to 5 mm high; it follows the curves at a fixed tolerance, so that a
    // taller text costs more as it grows.
    static constexpr qint64 WeldPairs = 256;

    TextLayoutGauge();
    virtual ~TextLayoutGauge();
    TextLayoutGauge(const TextLayoutGauge&) = delete;
    TextLayoutGauge& operator=(const TextLayoutGauge&) = delete;

    // Counts with the gauge of this thread: false once it said stop (and
    // from then on); true without a gauge.
    static bool Count(qint64 points, qint64 steps);
    // Whether the gauge of this thread has said stop.
    static bool Stopping();
    // A text is about to be laid out: the first layout of its characters
    // (copies share them) grants the allowance above.
    static void Laying(const QString& text);
    // The gauge of this thread; null when none.
    static TextLayoutGauge* Current();

    bool Stopped() const { return stopped; }

protected:
    // Points and steps more; false stops the layout.
    virtual bool Take(qint64 points, qint64 steps) = 0;
    // Bytes of outline more that the layouts may hold.
    virtual void Grant(qint64 bytes) = 0;

private:
    TextLayoutGauge* previous = nullptr;
    QSet<const void*> seen;
    qint64 granted = 0;
    bool stopped = false;
};

// A gauge of fixed bounds, for the readers that keep no import budget (a
// project read, a pasted text): as the import budget's base, BaseBytes of
// outline and BaseSteps of work, and for each byte read BytesPerByte and
// StepsPerByte more; the allowance of the texts' own characters on top.
class TextLayoutLimit : public TextLayoutGauge
{
public:
    static constexpr qint64 BaseBytes = qint64(384) << 20;
    static constexpr qint64 BytesPerByte = 16;
    static constexpr qint64 BaseSteps = 16'000'000;
    static constexpr qint64 StepsPerByte = 16;

    explicit TextLayoutLimit(qint64 bytesRead);
    // Tests lower the bounds.
    TextLayoutLimit(qint64 maxPoints, qint64 maxSteps);

    qint64 Points() const { return points; }
    qint64 Steps() const { return steps; }
    qint64 MaxPoints() const { return maxPoints; }

protected:
    bool Take(qint64 morePoints, qint64 moreSteps) override;
    void Grant(qint64 bytes) override { maxPoints += bytes / PointBytes; }

private:
    qint64 maxPoints;
    qint64 maxSteps;
    qint64 points = 0;
    qint64 steps = 0;
};

// Lays out every text of the trees that is not laid out yet (a group's
// members however deep, walked with a stack of its own), in order, with the
// gauge of this thread counting; a text with the same inputs as one laid out
// before takes its outline. Once the gauge says stop, the text it stopped and
// every text after it are taken out of their groups and discarded, and the
// groups they leave empty go with them. A root itself is never discarded
// here: the caller, who holds it, is told which roots should not stay. An
// allocation that fails while a text is laid out leaves the trees whole.
struct TextLayoutSteps
{
    // Takes a shape out for good; null leaves it out with LeaveOutShape.
    std::function<void(Shape*)> discard;
    // Told before each text how many were laid out of how many.
    std::function<void(qint64 done, qint64 total)> progress;
};
struct TextsLeftOut
{
    qint64 texts = 0;
    // The roots that were texts left out, or lost every member.
    QList<Shape*> roots;
};
TextsLeftOut LayOutTexts(const QList<Shape*>& roots, const TextLayoutSteps& steps = {});

// Lays out a text brought in by itself (a pasted text) within the bounds a
// reading of its characters has; false when its outline would hold more (it
// is then left unfinished, for the caller to refuse).
bool LayOutPastedText(TextShape& text);
