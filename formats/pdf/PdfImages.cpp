/*
 * Turns PDF image dictionaries and their stream bytes into grey bitmap shapes on the page.
 * ReadPdfImageParams condenses a dictionary into PdfImageParams, DecodePdfImage makes a QImage
 * from those and the bytes, and ApplyPdfSoftMask can add alpha. PreparePdfImage then brings the
 * picture to the form a bitmap stores, which MakePdfImageShape expects, and PlacePdfImage repeats
 * a finished shape under another matrix. PdfImageDecodeBytes works from the dictionary alone, so
 * the memory cost can be known before anything is decoded. The steps share no state of their own
 * and report failure as false, a null image or a null pointer.
 */
#include "formats/pdf/PdfImages.h"

#include "core/AppContext.h"
#include "formats/pdf/PdfStreams.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace {

// One pixel a millimetre before the transform.
constexpr int DotsPerMetre = 1000;
// What a bitmap's display copies of its picture take: one of four bytes a
// pixel, and the reductions of it.
constexpr qint64 DisplayBytesPerPixel = 5;

// qpdf returns names with their leading slash, so "/DeviceRGB" comes out as "DeviceRGB". Anything
// that is not a name, and the bare "/", gives an empty string, which callers read as no match.
std::string NameText(QPDFObjectHandle o)
{
    if (!o.isName()) return std::string();
    const std::string name = o.getName();
    return name.size() > 1 ? name.substr(1) : std::string();
}

// Folds the full names, the short forms of inline images and the calibrated spaces into three
// device names; the calibration itself is ignored. An empty result tells ReadPdfImageParams to
// look further, in the resources or in an array.
std::string DeviceSpace(const std::string& name)
{
    if (name == "DeviceGray" || name == "G" || name == "CalGray") return "DeviceGray";
    if (name == "DeviceRGB" || name == "RGB" || name == "CalRGB") return "DeviceRGB";
    if (name == "DeviceCMYK" || name == "CMYK") return "DeviceCMYK";
    return std::string();
}

// An ICC profile's space: its /Alternate, else its component count.
std::string IccSpace(QPDFObjectHandle profile)
{
    if (!profile.isStream()) return std::string();
    QPDFObjectHandle dict = profile.getDict();
    const std::string alternate = NameText(dict.getKey("/Alternate"));
    // An alternate given as an array has no name text, so such a profile falls through to its
    // component count.
    if (!alternate.empty()) return alternate;
    QPDFObjectHandle n = dict.getKey("/N");
    if (!n.isInteger()) return std::string();
    switch (n.getIntValue()) {
    case 1:
        return "DeviceGray";
    case 3:
        return "DeviceRGB";
    case 4:
        return "DeviceCMYK";
    default:
        return std::string();
    }
}

// Fills in the colour space of an ICCBased or Indexed array. Other families, and arrays of fewer
// than two items, leave params as they were, so that ReadPdfImageParams can still go by the size
// of the data. The bits per component must be set before the call, since a lookup table is taken
// for 8-bit indices only.
void ReadColourSpaceArray(QPDFObjectHandle space, PdfImageParams& params)
{
    if (!space.isArray() || space.getArrayNItems() < 2 || !space.getArrayItem(0).isName()) return;
    const std::string family = NameText(space.getArrayItem(0));
    if (family == "ICCBased") {
        params.colourSpace = IccSpace(space.getArrayItem(1));
    } else if (family == "Indexed" || family == "I") {
        // Items are told apart by type instead of position: a string or stream is the lookup
        // table, a name or array the base space. The highest index, an integer, matches neither
        // and changes nothing.
        for (int i = 1; i < space.getArrayNItems(); ++i) {
            QPDFObjectHandle item = space.getArrayItem(i);
            if ((item.isStream() || item.isString()) && params.bitsPerComponent == 8) {
                if (item.isString()) {
                    params.lookupTable = item.getStringValue();
                } else {
                    std::shared_ptr<Buffer> table = item.getStreamData(qpdf_dl_specialized);
                    params.lookupTable.assign(
                        reinterpret_cast<const char*>(table->getBuffer()), table->getSize());
                }
                params.hasLookup = true;
                params.colourSpace = "Indexed";
            } else {
                std::string base = DeviceSpace(NameText(item));
                if (item.isArray() && item.getArrayNItems() > 1
                    && NameText(item.getArrayItem(0)) == "ICCBased")
                    base = IccSpace(item.getArrayItem(1));
                if (base == "DeviceCMYK") params.indexedBase = "CMYK";
                if (base == "DeviceRGB") params.indexedBase = "RGB";
            }
        }
    }
}

// Whether each wanted name stands somewhere among the array's own items; their order is not
// checked and nested arrays are not searched.
bool HoldsNames(QPDFObjectHandle space, std::initializer_list<const char*> names)
{
    if (!space.isArray()) return false;
    for (const char* wanted : names) {
        bool found = false;
        for (int i = 0; i < space.getArrayNItems() && !found; ++i)
            found = NameText(space.getArrayItem(i)) == wanted;
        if (!found) return false;
    }
    return true;
}

// QImage leaves new pixels uninitialised, so a caller has to write each one of them.
QImage GrayImage(int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    return image;
}

// Loads JPEG or TIFF bytes unless the picture is too large.
QImage LoadEncoded(const QByteArray& bytes, const char* format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The size comes from the picture's header, so an oversized one is turned away before its
    // pixels are allocated. A reader that cannot tell the size goes on to the read.
    const QSize size = reader.size();
    if (size.isValid() && int64_t(size.width()) * size.height() > PdfMaxImagePixels) return QImage();
    QImage image;
    if (!reader.read(&image)) return QImage();
    return image;
}

// Appends the low bytes of value, lowest first: 8 in four bytes becomes 08 00 00 00. Bytes above
// the count asked for are dropped.
void PutLittle(QByteArray& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// Rows of PNG-filtered samples, pixelBytes to a pixel, each behind its
// filter type byte; rowBytes without that byte.
std::string Unpredict(const std::string& data, int rowBytes, int rows, int pixelBytes)
{
    // The data must hold rows * (rowBytes + 1) bytes, as nothing here checks it; callers compare
    // the size first.
    std::string out(size_t(rowBytes) * size_t(rows), '\0');
    // The row above the first counts as zeros, as PNG defines it.
    std::string previous(size_t(rowBytes), '\0');
    for (int y = 0; y < rows; ++y) {
        const size_t in = size_t(y) * size_t(rowBytes + 1);
        const int type = static_cast<unsigned char>(data[in]);
        uint8_t* row = reinterpret_cast<uint8_t*>(out.data()) + size_t(y) * size_t(rowBytes);
        const auto* up = reinterpret_cast<const uint8_t*>(previous.data());
        for (int x = 0; x < rowBytes; ++x) {
            // Neighbours to the left are read from the output row, already restored, not from the
            // filtered input, so a row has to be worked from left to right. The first pixelBytes
            // bytes have no left neighbour and use 0.
            const uint8_t left = x >= pixelBytes ? row[x - pixelBytes] : 0;
            const uint8_t upperLeft = x >= pixelBytes ? up[x - pixelBytes] : 0;
            row[x]
                = PdfPngPredict(type, static_cast<uint8_t>(data[in + 1 + size_t(x)]), left, up[x], upperLeft);
        }
        previous.assign(reinterpret_cast<const char*>(row), size_t(rowBytes));
    }
    return out;
}

} // namespace

// Weighted brightness, with the fraction cut off: pure red gives 0.3 * 255 = 76.5 and so 76.
uint8_t PdfRgbToGray(uint8_t r, uint8_t g, uint8_t b)
{
    const double v = 0.3 * r + 0.59 * g + 0.11 * b;
    return uint8_t(std::clamp(int(v), 0, 255));
}

// Each ink is turned into the light it lets through, scaled by what black leaves, then weighted as
// in PdfRgbToGray. The products run to 255 * 255, hence the division by 255. Full cyan alone gives
// 45517 / 255 = 178; full black gives 0 whatever the other inks are.
uint8_t PdfCmykToGray(uint8_t c, uint8_t m, uint8_t y, uint8_t k)
{
    const double v
        = (255 - k) * (255 - c) * 0.3 + (255 - k) * (255 - m) * 0.59 + (255 - k) * (255 - y) * 0.11;
    return uint8_t(std::clamp(int(v) / 255, 0, 255));
}

// Restores one byte of a PNG row from its filtered value and its restored neighbours. Sums wrap at
// 256, which the filters rely on: raw 200 with left 100 under type 1 gives 44. Type 0 and unknown
// types return the byte as it is.
uint8_t PdfPngPredict(int type, uint8_t raw, uint8_t left, uint8_t up, uint8_t upperLeft)
{
    switch (type) {
    case 1:
        return uint8_t(raw + left);
    case 2:
        return uint8_t(raw + up);
    case 3:
        // Added as int, so the sum of the neighbours does not wrap before it is halved: 200 and
        // 101 give 150.
        return uint8_t(raw + (int(left) + int(up)) / 2);
    case 4: {
        // The Paeth predictor takes the neighbour nearest to left + up - upperLeft. With 10, 20
        // and 12 that is 18, at distances 8, 2 and 6, so up is taken. Ties go to left, then up;
        // another order would restore wrong bytes.
        const int p = int(left) + int(up) - int(upperLeft);
        const int pa = std::abs(p - int(left));
        const int pb = std::abs(p - int(up));
        const int pc = std::abs(p - int(upperLeft));
        const uint8_t predictor = (pa <= pb && pa <= pc) ? left : (pb <= pc ? up : upperLeft);
        return uint8_t(raw + predictor);
    }
    default:
        return raw;
    }
}

// Starts from default params, so nothing of an earlier image carries over. False means the picture
// cannot be described: its data is still compressed, or its size, depth or colour space is missing
// or out of range. True does not promise a picture, as the colour space may still be empty and
// DecodePdfImage then returns a null image for raw 8-bit samples.
bool ReadPdfImageParams(
    QPDFObjectHandle dict, const PdfStreamBytes& bytes, QPDFObjectHandle resources, PdfImageParams& params)
{
    params = PdfImageParams();
    // Data still under a compression no one undid is left out.
    if (!bytes.decoded) return false;
    params.filter = bytes.imageFilter;

    QPDFObjectHandle width = PdfDictValue(dict, "/Width");
    QPDFObjectHandle height = PdfDictValue(dict, "/Height");
    QPDFObjectHandle bits = PdfDictValue(dict, "/BitsPerComponent");
    if (!width.isInteger() || !height.isInteger()) return false;
    const long long w = width.getIntValue();
    const long long h = height.getIntValue();
    // Each side is held to the limit before the two are multiplied, so the product is only formed
    // from bounded numbers, and the casts to int follow the check.
    if (w <= 0 || h <= 0 || w > PdfMaxImagePixels || h > PdfMaxImagePixels || w * h > PdfMaxImagePixels)
        return false;
    params.width = int(w);
    params.height = int(h);
    QPDFObjectHandle mask = PdfDictValue(dict, "/ImageMask");
    // A stencil mask may leave its depth out, as it has one bit a pixel by definition; for other
    // images the depth is required.
    if (bits.isInteger())
        params.bitsPerComponent = int(bits.getIntValue());
    else if (mask.isBool() && mask.getBoolValue())
        params.bitsPerComponent = 1;
    else
        return false;

    QPDFObjectHandle space = PdfDictValue(dict, "/ColorSpace");
    // One-bit images, stencil masks among them, may go without a colour space; deeper samples
    // could not be interpreted.
    if (space.isNull() && params.bitsPerComponent > 1) return false;

    // With an image filter still on the data, the parameters come from bytes.imageParms, which go
    // with that filter; otherwise they are the dictionary's own.
    QPDFObjectHandle decodeParms
        = params.filter.empty() ? PdfDictValue(dict, "/DecodeParms") : bytes.imageParms;
    if (decodeParms.isArray() && decodeParms.getArrayNItems() > 0) decodeParms = decodeParms.getArrayItem(0);
    if (decodeParms.isDictionary()) {
        QPDFObjectHandle predictor = PdfDictValue(decodeParms, "/Predictor");
        // Filters undone already took their predictor with them.
        if (predictor.isInteger() && !bytes.filtered) params.predictor = int(predictor.getIntValue());
        QPDFObjectHandle k = PdfDictValue(decodeParms, "/K");
        if (k.isInteger()) params.k = int(k.getIntValue());
        QPDFObjectHandle blackIs1 = PdfDictValue(decodeParms, "/BlackIs1");
        params.blackIs1 = blackIs1.isBool() && blackIs1.getBoolValue();
    }

    if (space.isName()) {
        const std::string name = NameText(space);
        params.colourSpace = DeviceSpace(name);
        // An inline image may name a space of the resources.
        if (params.colourSpace.empty() && resources.isDictionary()) {
            // The looked-up space may be another name, resolved just below, or an array, which
            // ReadColourSpaceArray takes; so space itself is replaced here.
            QPDFObjectHandle named = PdfDictValue(resources, "/ColorSpace");
            if (named.isDictionary() && named.hasKey(space.getName())) space = named.getKey(space.getName());
        }
        if (params.colourSpace.empty() && space.isName()) params.colourSpace = DeviceSpace(NameText(space));
    }
    if (params.colourSpace.empty()) ReadColourSpaceArray(space, params);

    const size_t size = bytes.data.size();
    const size_t pixels = size_t(params.width) * size_t(params.height);
    // When the space is still unknown, the byte count decides: a 10 by 10 picture of 100 bytes is
    // taken as grey, one of 300 as RGB. Any other size leaves the space empty.
    if (params.colourSpace.empty()) {
        if (size == pixels) {
            params.colourSpace = "DeviceGray";
            // Tints of a black separation measure ink, so 0 is white and 255 black. The flag makes
            // DecodePdfImage invert the finished picture.
            params.separationBlack = HoldsNames(space, { "Separation", "DeviceCMYK", "Black" });
        } else if (size == pixels * 3) {
            params.colourSpace = "DeviceRGB";
        }
    }
    return true;
}

// Wraps bare fax data in a little-endian TIFF with a single strip, so that the toolkit's TIFF
// reader can decode it. The coded data is copied unchanged behind the directory.
QByteArray PdfCcittTiff(const PdfImageParams& params, const std::string& data)
{
    // Header, one directory of nine entries, then the coded strip.
    constexpr uint32_t StripOffset = 8 + 2 + 9 * 12 + 4;
    QByteArray out;
    out.reserve(int(StripOffset + data.size()));
    out.append("II\x2A\x00", 4);
    PutLittle(out, 8, 4);
    PutLittle(out, 9, 2);
    // Writes one 12-byte directory entry holding a single value. A short fills only the first two
    // of the four value bytes, so two zero bytes follow to keep the entry's length.
    auto entry = [&out](uint16_t tag, uint16_t type, uint32_t value) {
        PutLittle(out, tag, 2);
        PutLittle(out, type, 2);
        PutLittle(out, 1, 4);
        PutLittle(out, value, type == 3 ? 2 : 4);
        if (type == 3) PutLittle(out, 0, 2);
    };
    constexpr uint16_t Short = 3, Long = 4;
    // TIFF wants the entries in ascending tag order. Adding one means changing the entry count
    // written above and StripOffset, which is 8 + 2 + 108 + 4 = 122 for nine.
    entry(256, Long, uint32_t(params.width));
    entry(257, Long, uint32_t(params.height));
    entry(258, Short, 1);
    // A negative K is pure two-dimensional coding, Group 4 in TIFF; zero and positive values are
    // Group 3.
    entry(259, Short, params.k < 0 ? 4 : 3);
    entry(262, Short, params.blackIs1 ? 1 : 0);
    entry(273, Long, StripOffset);
    entry(277, Short, 1);
    entry(278, Long, uint32_t(params.height));
    entry(279, Long, uint32_t(data.size()));
    // A zero offset to the next directory ends the list.
    PutLittle(out, 0, 4);
    out.append(data.data(), qsizetype(data.size()));
    return out;
}

// Chooses by filter first, then by depth, then by colour space. Raw samples come out as
// Grayscale8, while JPEG and fax pictures keep the format their reader gives until PreparePdfImage
// makes them grey. Data too short for its layout, or a layout not handled, gives a null image.
QImage DecodePdfImage(const PdfImageParams& params, const std::string& data)
{
    const int w = params.width;
    const int h = params.height;
    if (w <= 0 || h <= 0 || int64_t(w) * h > PdfMaxImagePixels) return QImage();
    const size_t pixels = size_t(w) * size_t(h);
    const size_t size = data.size();
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    QImage image;

    if (params.filter == "DCTDecode" || params.filter == "DCT") {
        // The byte array only refers to data without copying it, which holds because data outlives
        // the call.
        image = LoadEncoded(QByteArray::fromRawData(data.data(), qsizetype(size)), "JPEG");
    } else if (params.filter == "CCITTFaxDecode" || params.filter == "CCF") {
        image = LoadEncoded(PdfCcittTiff(params, data), "TIFF");
    } else if (!params.filter.empty()) {
        return QImage();
    } else if (params.bitsPerComponent == 1) {
        // Rows of single bits start on a byte boundary, so 10 pixels take 2 bytes. Bits run from
        // the highest down: pixel 9 is bit 0x40 of the second byte.
        const size_t rowBytes = (size_t(w) + 7) / 8;
        if (size < rowBytes * size_t(h)) return QImage();
        image = GrayImage(w, h);
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = bytes + size_t(y) * rowBytes;
            uchar* out = image.scanLine(y);
            for (int x = 0; x < w; ++x)
                out[x] = (in[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
    } else if (params.bitsPerComponent != 8) {
        return QImage();
    } else if (params.colourSpace == "DeviceRGB") {
        const size_t skip = params.predictor > 9 ? 1 : 0;
        const size_t rowBytes = size_t(w) * 3 + skip;
        if (size < rowBytes * size_t(h)) return QImage();
        image = GrayImage(w, h);
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = bytes + size_t(y) * rowBytes + skip;
            uchar* out = image.scanLine(y);
            for (int x = 0; x < w; ++x)
                out[x] = PdfRgbToGray(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
        }
    } else if (params.colourSpace == "DeviceGray") {
        size_t rowBytes = 0;
        size_t offset = 0;
        // Declared outside the branches because bytes may be pointed into it, and the copy below
        // still reads from there.
        std::string unfiltered;
        // One extra byte a row is ambiguous: at width 7, rows of 8 bytes may carry a filter byte
        // or be padded to a word. The predictor settles it in the branches below.
        const bool filterBytes = size == (size_t(w) + 1) * size_t(h);
        if (size == pixels) {
            rowBytes = size_t(w);
        } else if (filterBytes && params.predictor > 9) {
            // PNG rows, each behind its filter type; checked before padding,
            // which a row one byte longer can look like.
            unfiltered = Unpredict(data, w, h, 1);
            bytes = reinterpret_cast<const uint8_t*>(unfiltered.data());
            rowBytes = size_t(w);
        } else if (size >= (size_t(w / 4) * 4 + 4) * size_t(h)) {
            // Rows padded to whole words.
            rowBytes = (size_t(w) + 3) / 4 * 4;
        } else if (filterBytes) {
            rowBytes = size_t(w) + 1;
        } else {
            return QImage();
        }
        image = GrayImage(w, h);
        for (int y = 0; y < h; ++y)
            std::copy_n(bytes + offset + size_t(y) * rowBytes, w, image.scanLine(y));
    } else if (params.colourSpace == "DeviceCMYK") {
        // Has to outlive the loop below, which reads through bytes when the rows were unfiltered.
        std::string unfiltered;
        // Nothing to do here: the samples lie packed already, and bytes points at them.
        if (size == pixels * 4) {
        } else if (size == size_t(h) * (4 * size_t(w) + 1) && params.predictor > 9) {
            unfiltered = Unpredict(data, 4 * w, h, 4);
            bytes = reinterpret_cast<const uint8_t*>(unfiltered.data());
        } else {
            return QImage();
        }
        image = GrayImage(w, h);
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = bytes + size_t(y) * size_t(w) * 4;
            uchar* out = image.scanLine(y);
            for (int x = 0; x < w; ++x)
                out[x] = PdfCmykToGray(in[4 * x], in[4 * x + 1], in[4 * x + 2], in[4 * x + 3]);
        }
    } else if (params.colourSpace == "Indexed" && params.hasLookup) {
        if (size < pixels) return QImage();
        const bool cmyk = params.indexedBase == "CMYK";
        const size_t entryBytes = cmyk ? 4 : 3;
        const auto* table = reinterpret_cast<const uint8_t*>(params.lookupTable.data());
        // Whole entries only; the division drops an incomplete one at the table's end, so the
        // bytes read for an index below entries all lie inside the table.
        const size_t entries = params.lookupTable.size() / entryBytes;
        int maxIndex = 0;
        image = GrayImage(w, h);
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = bytes + size_t(y) * size_t(w);
            uchar* out = image.scanLine(y);
            for (int x = 0; x < w; ++x) {
                const size_t index = in[x];
                maxIndex = std::max(maxIndex, int(index));
                // An index past the table's end is black.
                if (index >= entries) {
                    out[x] = 0;
                    continue;
                }
                const uint8_t* e = table + index * entryBytes;
                out[x] = cmyk ? PdfCmykToGray(e[0], e[1], e[2], e[3]) : PdfRgbToGray(e[0], e[1], e[2]);
            }
        }
        qDebug() << "maxIndex" << int(entries) - 1 << maxIndex;
    } else {
        return QImage();
    }

    // Comes after the branches, so it applies to whichever of them made the picture.
    if (!image.isNull() && params.separationBlack) image.invertPixels();
    return image;
}

// Puts the mask's grey values in as alpha, 0 being transparent and 255 opaque. A mask that is
// null, not grey or of another size is ignored and the image returned unchanged; masks are not
// scaled.
QImage ApplyPdfSoftMask(const QImage& image, const QImage& mask)
{
    if (image.isNull() || mask.isNull() || mask.size() != image.size() || !mask.isGrayscale()) return image;
    const QImage alpha = mask.convertToFormat(QImage::Format_Grayscale8);
    // ARGB32 keeps colours unmultiplied by alpha, so the top byte can be replaced without touching
    // the rest of the pixel.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uchar* a = alpha.constScanLine(y);
        for (int x = 0; x < out.width(); ++x)
            row[x] = (row[x] & 0x00FFFFFFu) | (QRgb(a[x]) << 24);
    }
    return out;
}

// Estimates the bytes that decoding and showing the image take, without reading its stream. The
// result is -1 when the dictionary gives no usable size and the largest qint64 when the picture is
// over the pixel limit, so callers must tell -1 from a cost.
qint64 PdfImageDecodeBytes(QPDFObjectHandle dict)
{
    auto pixelsOf = [](QPDFObjectHandle d) -> qint64 {
        if (!d.isDictionary()) return 0;
        QPDFObjectHandle w = PdfDictValue(d, "/Width"), h = PdfDictValue(d, "/Height");
        if (!w.isInteger() || !h.isInteger() || w.getIntValue() <= 0 || h.getIntValue() <= 0) return 0;
        // Far past any picture made, and far from overflow.
        const qint64 cap = qint64(1) << 24;
        // Capping each side at 2^24 keeps the product within 2^48, which leaves room for the
        // factors applied later.
        return std::min(qint64(w.getIntValue()), cap) * std::min(qint64(h.getIntValue()), cap);
    };
    const qint64 pixels = pixelsOf(dict);
    if (pixels == 0) return -1;
    if (pixels > PdfMaxImagePixels) return std::numeric_limits<qint64>::max();
    // Samples of four components at most, of up to 16 bits; compressed
    // pictures come out of the toolkit's reader at four bytes a pixel.
    QPDFObjectHandle bits = PdfDictValue(dict, "/BitsPerComponent");
    const qint64 depth = bits.isInteger() ? std::clamp<qint64>(bits.getIntValue(), 1, 16) : 8;
    // Four is the cautious count for spaces whose name does not tell, such as ICCBased; known
    // families lower it.
    qint64 components = 4;
    QPDFObjectHandle space = PdfDictValue(dict, "/ColorSpace");
    const std::string family = space.isName()           ? NameText(space)
        : space.isArray() && space.getArrayNItems() > 0 ? NameText(space.getArrayItem(0))
                                                        : std::string();
    if (family == "DeviceGray" || family == "G" || family == "CalGray" || family == "Indexed" || family == "I"
        || family == "Separation")
        components = 1;
    else if (family == "DeviceRGB" || family == "RGB" || family == "CalRGB" || family == "Lab")
        components = 3;
    // For 100 by 100 pixels of 8-bit DeviceGray this is 10000 + 20000 = 30000 bytes. A JPEG adds
    // 40000 below, and the display share at the end another 50000.
    qint64 bytes = pixels * components * depth / 8 + pixels * 2;
    QPDFObjectHandle filter = PdfDictValue(dict, "/Filter");
    // Filters are listed in the order they are undone, so the last one tells whether a JPEG or fax
    // reader produces the pixels.
    const std::string last = filter.isName() ? NameText(filter)
        : filter.isArray() && filter.getArrayNItems() > 0
        ? NameText(filter.getArrayItem(filter.getArrayNItems() - 1))
        : std::string();
    if (last == "DCTDecode" || last == "DCT" || last == "CCITTFaxDecode" || last == "CCF")
        bytes += pixels * 4;
    QPDFObjectHandle mask = PdfDictValue(dict, "/SMask");
    // A soft mask's samples and picture, and the image with its alpha
    // twice over (made, then prepared).
    if (mask.isStream()) bytes += pixelsOf(mask.getDict()) * 3 + pixels * 8;
    // The display copies of the bitmap that shows it, as every picture is
    // counted once shown.
    // Both sides are integers, neither past the pixels.
    const QSize shown(
        int(PdfDictValue(dict, "/Width").getIntValue()), int(PdfDictValue(dict, "/Height").getIntValue()));
    const qint64 showing
        = ImageLoadNeeds(shown, mask.isStream() ? QImage::Format_ARGB32 : QImage::Format_Grayscale8).peak;
    // The larger of the two estimates, so neither the decoding nor the showing is undercounted.
    return std::max(bytes + pixels * DisplayBytesPerPixel, showing);
}

// Gives back Grayscale8, or ARGB32 with equal colour channels when the image has alpha, turned
// upside down and at the fixed resolution. Run it once on a picture: a second pass would flip the
// rows back.
QImage PreparePdfImage(const QImage& image)
{
    if (image.isNull()) return QImage();
    // As a bitmap stores a picture it is given: grey, alpha kept, 8 bits.
    QImage ready;
    if (image.hasAlphaChannel()) {
        // Alpha is taken aside first because the step through Grayscale8 loses it; the loop then
        // puts it back.
        const QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
        ready = image.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < ready.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(ready.scanLine(y));
            const uchar* a = alpha.constScanLine(y);
            for (int x = 0; x < ready.width(); ++x)
                row[x] = (row[x] & 0x00FFFFFFu) | (QRgb(a[x]) << 24);
        }
    } else if (image.format() == QImage::Format_Grayscale8) {
        ready = image;
    } else {
        ready = image.convertToFormat(QImage::Format_Grayscale8);
    }
    // The design's rows run bottom up.
    ready = ready.mirrored(false, true);
    ready.setDotsPerMeterX(DotsPerMetre);
    ready.setDotsPerMeterY(DotsPerMetre);
    return ready;
}

// Expects a picture from PreparePdfImage and returns a new shape the caller owns, or null when the
// picture is null, is refused by SetImage or has no size. Until release() the unique_ptr frees the
// shape on the early returns.
BitmapShape* MakePdfImageShape(const QImage& ready, const Matrix2& matrix)
{
    if (ready.isNull()) return nullptr;
    auto bitmap = std::make_unique<BitmapShape>();
    // Kept as it is: the picture is already in the form a bitmap stores.
    if (!bitmap->SetImage(ready, false, true)) return nullptr;
    bitmap->SetLayer(theApp.GetCutSetting(0));
    const float w = bitmap->WidthMm;
    const float h = bitmap->HeightMm;
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes,
    // before the divisions below.
    if (!(w > 0.0f) || !(h > 0.0f)) return nullptr;
    // The centred bitmap onto the unit square, then where the page puts it.
    Matrix2 place(1.0f / w, 0.0f, 0.0f, 1.0f / h, 0.5f, 0.5f);
    bitmap->SetTransform(place * matrix);
    return bitmap.release();
}

// Copies a shape already made, so a picture drawn repeatedly need not be decoded and prepared
// again. The model needs sizes above zero, as MakePdfImageShape ensures, since they are divided by
// here unchecked.
BitmapShape* PlacePdfImage(const BitmapShape& model, const Matrix2& matrix)
{
    auto* copy = static_cast<BitmapShape*>(model.Clone(nullptr));
    // The same mapping as in MakePdfImageShape: with a width of 200, x from -100 to 100 becomes 0
    // to 1 before the page's matrix applies. The two have to stay alike, or repeats would land
    // elsewhere than the first.
    const Matrix2 place(1.0f / copy->WidthMm, 0.0f, 0.0f, 1.0f / copy->HeightMm, 0.5f, 0.5f);
    copy->SetTransform(place * matrix);
    return copy;
}
