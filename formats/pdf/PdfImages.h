#pragma once

#include "core/Matrix2.h"
#include "shapes/bitmap/PictureBudget.h"

#include <QByteArray>
#include <QImage>

#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <string>

class BitmapShape;
struct PdfStreamBytes;

// Images larger than this many pixels are past the pictures' bound
// whatever they hold: they are refused before any arithmetic on them.
constexpr int64_t PdfMaxImagePixels = MaxPicturePixels;

// What an image's dictionary says about its samples.
struct PdfImageParams
{
    int width = 0;
    int height = 0;
    int bitsPerComponent = 0;
    // A PNG predictor left on the samples (only on data no filter had).
    int predictor = 0;
    // "DeviceGray", "DeviceRGB", "DeviceCMYK", "Indexed" or empty.
    std::string colourSpace;
    // "DCTDecode", "CCITTFaxDecode" or empty: the compression still on the
    // data.
    std::string filter;
    int k = 0;
    bool blackIs1 = false;
    // A single-ink Separation of Black: the samples are ink, not light.
    bool separationBlack = false;
    bool hasLookup = false;
    std::string lookupTable;
    // "CMYK" or "RGB": the space the lookup table's entries are in.
    std::string indexedBase;
};

// Gray values of colours, truncated and clamped to 0 .. 255.
uint8_t PdfRgbToGray(uint8_t r, uint8_t g, uint8_t b);
uint8_t PdfCmykToGray(uint8_t c, uint8_t m, uint8_t y, uint8_t k);
// One byte of a PNG row filter undone (types 0 .. 4; others give raw).
uint8_t PdfPngPredict(int type, uint8_t raw, uint8_t left, uint8_t up, uint8_t upperLeft);

// Reads the image dictionary. resources resolve a named colour space (inline
// images). False: the image is skipped.
bool ReadPdfImageParams(
    QPDFObjectHandle dict, const PdfStreamBytes& bytes, QPDFObjectHandle resources, PdfImageParams& params);

// Fax data wrapped in the smallest TIFF file that carries it.
QByteArray PdfCcittTiff(const PdfImageParams& params, const std::string& data);

// The samples as an 8-bit gray image (JPEG and fax data as the image loader
// gives them), top row first; null when they cannot be decoded.
QImage DecodePdfImage(const PdfImageParams& params, const std::string& data);

// The image with the soft mask as its alpha channel; the image as it is when
// the mask has another size or is not gray.
QImage ApplyPdfSoftMask(const QImage& image, const QImage& mask);

// The most memory that decoding the image of a stream's dictionary takes at
// once: its samples, the picture, the copy a bitmap keeps, and a soft
// mask's likewise, or the picture with its display copies once shown.
// Asked before anything is decoded; -1 for an image without a size, more
// than any bound for one past PdfMaxImagePixels.
qint64 PdfImageDecodeBytes(QPDFObjectHandle dict);

// A decoded picture (top row first) as a bitmap keeps it: grey with its
// alpha, in the design's orientation, one pixel a millimetre. Made once per
// image, so that every bitmap drawing it shares the one copy.
QImage PreparePdfImage(const QImage& image);

// A bitmap filling the unit square mapped by matrix (its top row at y = 1),
// on the first layer, sharing the prepared picture; null when the bitmap
// takes no image.
BitmapShape* MakePdfImageShape(const QImage& ready, const Matrix2& matrix);
// A copy of such a bitmap, sharing its picture and display copies, where
// another matrix puts it.
BitmapShape* PlacePdfImage(const BitmapShape& model, const Matrix2& matrix);
