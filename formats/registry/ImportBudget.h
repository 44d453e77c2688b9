#pragma once

#include "shapes/bitmap/PictureBudget.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>

class Shape;
class Translator;

// What one import may hold and do. Every shape, point and picture an import
// makes holds memory from the budget until it goes, and every step of
// reading spends work, which asks the progress callback every
// ProgressInterval: a stop is heard wherever the work is done, in a form a
// page draws a million times as on the page itself. The readers of one file
// share one budget: a reader that hands part of the file to another
// (compressed art, a page's embedded data) hands its budget on with it, so
// that no nesting multiplies it.
//
// Memory: BaseMemory, and MemoryPerByte more for every byte of the file, as
// a long file's drawing grows with it; the pixels of its pictures have the
// bound every picture has (PictureBudget), shared by the file's readers. The base holds some 400,000 paths of
// one line each, or 8 million points of longer ones, and the window about
// as much again for the paths it shows: the program stays well under a
// gigabyte. Work: BaseWork, and WorkPerByte more
// for every byte of text read once (a page's content, a form's on its first
// use), so that a file is always read to its end however long it is, and
// only what it repeats (forms drawing forms, a search made again and again)
// counts against the fixed part. Past either bound the import stops, keeps
// what it made, and says so.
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
    // Text read for the first time, which the work bound grows by.
    void AddText(qint64 bytes) { workLimit += WorkPerByte * bytes; }
    // Memory the import may hold beyond its bound: what the file's own
    // characters draw once laid out (TextLayoutGauge).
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
    qint64 Work() const { return work; }
    qint64 WorkLimit() const { return workLimit; }
    qint64 Held() const { return held; }
    qint64 Peak() const { return peak; }
    qint64 MemoryLimit() const { return memoryLimit; }
    // What may still be held.
    qint64 Left() const { return std::max<qint64>(memoryLimit - held, 0); }
    int Asks() const { return asks; }

    // What the user is told at the end of an import the budget stopped:
    // which bound, and how many shapes were kept (0: that nothing was).
    QString Message(qint64 keptShapes) const;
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

private:
    bool Exceed(Stop reason);

    Progress progress;
    qint64 work = 0;
    qint64 workLimit = BaseWork;
    qint64 nextAsk = ProgressInterval;
    qint64 held = 0;
    qint64 peak = 0;
    qint64 memoryLimit = BaseMemory;
    qint64 position = 0;
    qint64 positionEnd = 0;
    int asks = 0;
    int imports = 0;
    Stop stop = Stop::None;
    PictureBudget pictures;
    friend class ImportBudgetScope;
};

// The budget of the import a translator runs: the one it was given (by the
// reader that handed it its data, or by the caller), else a new one for as
// long as the scope lives. The outermost scope of a budget, the import the
// caller started, tells the user, once, what a stopped import kept.
class ImportBudgetScope
{
public:
    ImportBudgetScope(Translator& translator, qint64 fileBytes);
    ~ImportBudgetScope();
    ImportBudgetScope(const ImportBudgetScope&) = delete;
    ImportBudgetScope& operator=(const ImportBudgetScope&) = delete;

    ImportBudget& Budget() { return *budget; }
    bool Outermost() const { return outermost; }
    // The outermost import's result once the budget has had its say: null
    // (the shape freed) when the callback stopped the import; otherwise the
    // shape, the user told what it kept when a bound stopped it.
    Shape* Finish(Shape* result);

    // Runs a translator's reading and finishes it as Finish does. An
    // allocation that fails anywhere inside ends the import, never the
    // program: what the reading made went as the stack unwound, the
    // outermost import tells the user that memory ran out, and an import
    // inside another passes the failure on to the one that holds it.
    template<class Read> Shape* Run(Read&& read)
    {
        Shape* result = nullptr;
        try {
            result = read();
        } catch (const std::bad_alloc&) {
            OutOfMemory();
        }
        return Finish(result);
    }

private:
    // Marks the budget out of memory; throws on for an inner import.
    void OutOfMemory();

    Translator& translator;
    ImportBudget* budget = nullptr;
    std::unique_ptr<ImportBudget> own;
    bool outermost = false;
};
