#pragma once

#include "shapes/bitmap/PictureBudget.h"

#include <QSet>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <functional>

class Shape;

// What one reading may hold and do: an import, a project read, a paste. Every
// shape, point and picture it makes holds memory from the budget until it
// goes, and every step of reading spends work, which asks the progress
// callback every ProgressInterval: a stop is heard wherever the work is done,
// in a form a page draws a million times as on the page itself. The readers
// of one file share one budget: a reader that hands part of the file to
// another (compressed art, a page's embedded data) hands its budget on with
// it, so that no nesting multiplies it.
//
// Memory: BaseMemory, and MemoryPerByte more for every byte of the file, as
// a long file's drawing grows with it; the pixels of its pictures have the
// bound every picture has (PictureBudget), shared by the file's readers. The
// base holds some 400,000 paths of one line each, or 8 million points of
// longer ones, and the window about as much again for the paths it shows:
// the program stays well under a gigabyte. Work: BaseWork, and WorkPerByte
// more for every byte of text read once (a page's content, a form's on its
// first use), so that a file is always read to its end however long it is,
// and only what it repeats (forms drawing forms, a search made again and
// again) counts against the fixed part. Past either bound the reading stops,
// keeps what it made, and says so.
//
// Texts: while a budget counts for its thread (Counting), the text layout
// counts what it costs with it, measured on the costliest font a desktop
// has: each character it places (a copy's as well, since the copy shows
// them), each distinct glyph it draws, each point its outlines hold, and
// what welding them takes. A text that takes the budget past a bound is
// left unfinished, and whoever laid it out leaves it out; a weld that does
// not fit what is left is not made, and the text keeps the outline of its
// glyphs. Without a counting budget nothing is counted: the texts the user
// sets are laid out whole.
class ImportBudget
{
public:
    using Progress = std::function<bool(int32_t done, int32_t total)>;

    static constexpr qint64 BaseMemory = qint64(384) << 20;
    static constexpr qint64 MemoryPerByte = 16;
    static constexpr qint64 BaseWork = 16'000'000;
    static constexpr qint64 WorkPerByte = 16;
    static constexpr qint64 ProgressInterval = 1 << 15;

    // What a shape holds once it is in the design, beyond its points (the
    // shape, its lists' headers and blocks, its entry in the layer map, and
    // what the window keeps to draw and select it), what each point holds,
    // and a group's and a picture's own share: every reader counts a shape
    // it keeps by these, so that one bound means the same in every format.
    // A page of a million lines holds some 990 bytes a line, and the window
    // about as much as the budget counts for it.
    static constexpr qint64 ShapeOverhead = 896;
    static constexpr qint64 PointBytes = 48;
    static constexpr qint64 GroupOverhead = 512;
    static constexpr qint64 PictureOverhead = 1024;

    // What laying a text out costs, in steps of work, measured with the
    // costliest font a desktop has (a step is about what a step of reading
    // takes): placing a character (measured, turned, its glyph's outline
    // copied into place), drawing a distinct glyph for the first time (the
    // font library reads and hints its outline; every later character that
    // shows it takes the drawn one), and welding, for each point of the
    // welded outline (the weld follows the curves at a fixed tolerance: a
    // curve of a text up to 5 mm high becomes some six lines, of a taller
    // one more as the root of its height grows). Each point the layout makes
    // is a step more, and holds PointBytes.
    static constexpr qint64 CharacterSteps = 16;
    static constexpr qint64 GlyphSteps = 512;
    static constexpr qint64 WeldSteps = 24;
    static constexpr qint64 LinesPerCurve = 6;
    // Measuring a character or a pair of them for the first time in a font
    // (the font shapes them, reading their glyphs): every later one takes
    // the measure.
    static constexpr qint64 ShapingSteps = 512;
    // A character of a line the font shapes or measures whole (a line whose
    // characters do not shape one by one, or a line's ink): the font reads
    // its glyph again, as it keeps none at the layout's size.
    static constexpr qint64 FontReadSteps = 128;
    // A reading's own characters may hold this much outline each beyond the
    // bound, and all of them together at most MaxTextAllowance more: a
    // file's texts grow with it as its paths grow with its bytes, while a
    // copy of a text (a block placed many times, the uses of one text)
    // brings none.
    static constexpr qint64 BytesPerCharacter = 512;
    static constexpr qint64 MaxTextAllowance = qint64(128) << 20;

    enum class Stop : quint8
    {
        None,
        // The memory bound: the drawing holds more than the import may.
        Memory,
        // The work bound: the file repeats its drawing more than the import
        // follows.
        Work,
        // The progress callback said stop.
        Cancelled,
        // An allocation failed.
        OutOfMemory,
    };

    // fileBytes: the size of the file, which raises the memory bound.
    explicit ImportBudget(Progress progress = {}, qint64 fileBytes = 0);
    ~ImportBudget();
    ImportBudget(const ImportBudget&) = delete;
    ImportBudget& operator=(const ImportBudget&) = delete;

    // Spends units of work; false once the import is to stop (at the bound,
    // or because the callback said so when asked).
    bool Spend(qint64 units)
    {
        if (stop != Stop::None) return false;
        work += units;
        if (work > workLimit) return Exceed(Stop::Work);
        return work < nextAsk || Ask();
    }
    // Counts bytes the import holds from now on; false, and stopped, when
    // they do not fit.
    bool Hold(qint64 bytes)
    {
        if (stop != Stop::None) return false;
        held += bytes;
        if (held > peak) peak = held;
        return held <= memoryLimit || Exceed(Stop::Memory);
    }
    // Bytes given back (a path dropped, a picture no shape took).
    void Release(qint64 bytes) { held -= bytes; }
    // Whether bytes more would fit now: asked before a picture is decoded.
    bool Fits(qint64 bytes) const { return stop == Stop::None && bytes >= 0 && bytes <= memoryLimit - held; }
    // Whether bytes more and units of work more would both fit now.
    bool Affords(qint64 bytes, qint64 units) const
    {
        return Fits(bytes) && units >= 0 && units <= workLimit - work;
    }
    // Text read for the first time, which the work bound grows by.
    void AddText(qint64 bytes) { workLimit += WorkPerByte * bytes; }
    // Memory the import may hold beyond its bound.
    void AddMemory(qint64 bytes) { memoryLimit += bytes; }
    // Where the import has got to, for the next ask.
    void SetPosition(qint64 done, qint64 total)
    {
        position = done;
        positionEnd = total;
    }
    // Asks the progress callback now; false when it says stop.
    bool Ask();
    // An allocation failed: the import ends.
    void OutOfMemory();

    bool Stopped() const { return stop != Stop::None; }
    Stop Reason() const { return stop; }
    // How many imports run on the budget now, one inside another.
    int Imports() const { return imports; }
    // Stopped at a bound of the budget (or out of memory): the import's end
    // says what it kept.
    bool Exhausted() const { return stop == Stop::Memory || stop == Stop::Work || stop == Stop::OutOfMemory; }
    // Whether the bound was passed while texts were laid out: what stopped
    // the import was what its texts cost in their fonts.
    bool StoppedByTexts() const { return byTexts; }
    qint64 Work() const { return work; }
    qint64 WorkLimit() const { return workLimit; }
    qint64 Held() const { return held; }
    qint64 Peak() const { return peak; }
    qint64 MemoryLimit() const { return memoryLimit; }
    // What may still be held.
    qint64 Left() const { return std::max<qint64>(memoryLimit - held, 0); }
    int Asks() const { return asks; }
    // The texts that kept their unwelded outline, their weld not fitting.
    qint64 UnweldedTexts() const { return unwelded; }

    // What the user is told at the end of an import the budget stopped:
    // which bound, and how many shapes were kept (0: that nothing was).
    QString Message(qint64 keptShapes) const;
    // That so many texts kept the outline of their glyphs unwelded; empty
    // when none did.
    QString UnweldedMessage() const;
    // The pictures of the import, whichever of its readers decodes them.
    PictureBudget& Pictures() { return pictures; }
    // That so many pictures were left out, as decoding them would have
    // held more than the pictures' bound had left.
    QString PicturesLeftOut(int count) const;
    static QString Title();
    // The shapes a result holds, as the user counts them: every shape that
    // is not a group, however deep the groups nest (walked with a stack of
    // its own). 0 for null.
    static qint64 CountShapes(const Shape* result);

    // Tests lower the bounds.
    void SetLimits(qint64 memory, qint64 workUnits)
    {
        memoryLimit = memory;
        workLimit = workUnits;
    }

    // Makes a budget the one the text layout of this thread counts with, for
    // as long as it lives; one made while another counts takes over, and
    // hands back when it goes.
    class Counting
    {
    public:
        explicit Counting(ImportBudget& budget);
        ~Counting();
        Counting(const Counting&) = delete;
        Counting& operator=(const Counting&) = delete;

    private:
        ImportBudget* previous;
    };
    // The budget the layout of this thread counts with; null when none.
    static ImportBudget* Current();

    // The layout's side, with the budget of its thread. Points made (each
    // held and a step) and steps taken: false once the budget stopped (and
    // from then on); true without a budget.
    static bool CountLayout(qint64 points, qint64 steps);
    // Points the layout made that are gone again (an outline a weld
    // replaced).
    static void ReleaseLayout(qint64 points);
    // Whether the budget of this thread has stopped.
    static bool LayoutStopped();
    // A text is about to be laid out: the first layout of its characters
    // (copies share them) raises the memory bound by what they may hold.
    static void LayingText(const QString& text);
    // Whether a weld that makes an outline of about so many points fits what
    // the budget has left (its work, and the outline it holds); when it does
    // not, the text is noted as kept unwelded. True without a budget.
    static bool AffordsWeld(qint64 points);

private:
    bool Exceed(Stop reason);
    bool Take(qint64 points, qint64 steps);

    Progress progress;
    qint64 work = 0;
    qint64 workLimit = BaseWork;
    qint64 nextAsk = ProgressInterval;
    qint64 held = 0;
    qint64 peak = 0;
    qint64 memoryLimit = BaseMemory;
    qint64 position = 0;
    qint64 positionEnd = 0;
    qint64 granted = 0;
    qint64 unwelded = 0;
    int asks = 0;
    int imports = 0;
    Stop stop = Stop::None;
    bool laying = false;
    bool byTexts = false;
    // The characters whose layout has raised the bound (by their data).
    QSet<const void*> seen;
    PictureBudget pictures;
    friend class ImportBudgetScope;
};
