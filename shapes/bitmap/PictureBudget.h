#pragma once

#include "shapes/bitmap/BitmapShape.h"

#include <QImage>
#include <QtGlobal>

// The one bound of pictures, wherever they come from. The pictures one
// reading decodes share it: a file's import with every reader its parts go
// to (SVG, PDF, PostScript and Illustrator art), a project read, a paste,
// a picture file imported on its own. A picture is decoded only when what
// its load holds at its peak fits in what the pictures decoded before it
// left; once decoded it holds what a bitmap keeps of it (ImageLoadNeeds:
// its stored copy, grey at 8 or 16 bits with its alpha, and the display
// copies), however many bitmaps show it. The bound is the one a single
// picture has, MaxImageBytes: a picture that a program can load from its
// own file it loads from any file that holds it, and the pictures of one
// file take together no more than one such picture may.
class PictureBudget
{
public:
    // bound: 0 takes the default.
    explicit PictureBudget(qint64 bound = 0);

    // Whether a picture whose load holds peak bytes at most may be decoded
    // now.
    bool Fits(qint64 peak) const { return peak >= 0 && peak <= bound - held; }
    // A picture decoded, as a bitmap stores it: held from now on.
    void Hold(const QImage& stored) { held += PictureHeldBytes(stored); }
    qint64 Held() const { return held; }
    qint64 Bound() const { return bound; }
    // 0 takes the default.
    void SetBound(qint64 bytes) { bound = bytes > 0 ? bytes : DefaultBound(); }

    // What a stored picture holds once a bitmap shows it.
    static qint64 PictureHeldBytes(const QImage& stored);
    // What every picture holds beside its pixels, however small it is (the
    // headers of its stored and display copies): a reader counts it with
    // the shapes it keeps, so that a million pictures of a pixel are
    // bounded as a million shapes are.
    static constexpr qint64 HeaderBytes = 256;
    // The bound of one picture, and of each reading's pictures together:
    // MaxImageBytes, unless a test lowered it.
    static qint64 DefaultBound();

    // Lowers the default bound for as long as it lives (tests, which walk
    // the rule through every source without pictures of gigabytes).
    class ScopedDefault
    {
    public:
        explicit ScopedDefault(qint64 bound);
        ~ScopedDefault();
        ScopedDefault(const ScopedDefault&) = delete;
        ScopedDefault& operator=(const ScopedDefault&) = delete;

    private:
        qint64 previous;
    };

private:
    qint64 bound;
    qint64 held = 0;
};

// The most pixels a picture within the bound can have (a grey picture and
// its display copy, five bytes a pixel): readers that make pictures from
// their own samples refuse more before any arithmetic on them.
inline constexpr qint64 MaxPicturePixels = MaxImageBytes / 5;
