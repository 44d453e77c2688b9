#include "shapes/bitmap/BitmapShape.h"
#include "shapes/bitmap/PictureBudget.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QImageReader>
#include <QtEndian>

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace {

double RationalValue(const ExifEntry* entry, ExifByteOrder order)
{
    if (!entry || entry->format != EXIF_FORMAT_RATIONAL || entry->size < 8) return 0.0;
    const ExifRational r = exif_get_rational(entry->data, order);
    return r.denominator ? double(r.numerator) / double(r.denominator) : 0.0;
}

quint32 U32(const uchar* p)
{
    return qFromLittleEndian<quint32>(p);
}

qint32 I32(const uchar* p)
{
    return qFromLittleEndian<qint32>(p);
}

quint16 U16(const uchar* p)
{
    return qFromLittleEndian<quint16>(p);
}

// Whether the file states its resolution. Decoders give files that state
// none the platform's screen resolution; such files count as 72 dots per
// inch instead. Formats not checked here are trusted.
bool FileStatesResolution(const QByteArray& bytes)
{
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 n = bytes.size();
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        for (qint64 at = 8; at + 8 <= n;) {
            const qint64 length = qFromBigEndian<quint32>(d + at);
            const QByteArray type = bytes.mid(at + 4, 4);
            if (type == "pHYs") return at + 17 <= n && d[at + 16] == 1; // unit: metre
            if (type == "IDAT" || type == "IEND") return false;
            at += 12 + length;
        }
        return false;
    }
    if (n > 3 && d[0] == 0xFF && d[1] == 0xD8) {
        for (qint64 at = 2; at + 4 <= n && d[at] == 0xFF;) {
            const uchar marker = d[at + 1];
            const qint64 length = qFromBigEndian<quint16>(d + at + 2);
            if (marker == 0xDA) return false; // image data: no header states it
            // JFIF: "JFIF\0", version, units (1 inch, 2 cm), x and y density.
            if (marker == 0xE0 && at + 16 <= n && bytes.mid(at + 4, 5) == QByteArray("JFIF", 5))
                return (d[at + 11] == 1 || d[at + 11] == 2) && qFromBigEndian<quint16>(d + at + 12) > 0;
            at += 2 + length;
        }
        return false;
    }
    if (bytes.startsWith("BM")) return n >= 46 && (I32(d + 38) > 0 || I32(d + 42) > 0);
    if (bytes.startsWith("GIF8")) return false;
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") return false;
    return true;
}

// Decodes below this many pixels take too little time to be worth a thread.
constexpr qint64 QuickDecodePixels = 4 * 1024 * 1024;

// How often a decode on its own thread asks the progress.
constexpr auto DecodeAskInterval = std::chrono::milliseconds(50);

thread_local ImageLoadProgress* currentProgress = nullptr;

// The size and the pixel format the decoder will give, read from the header
// alone; an invalid size when the format does not tell.
QSize HeaderSize(const QByteArray& bytes, QImage::Format& format)
{
    QByteArray copy = bytes; // shared, not copied
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    format = reader.imageFormat();
    return size;
}

// Runs the decode on a thread of its own while this one asks the progress,
// so that the window it keeps alive stays drawn. A stop cannot cut the
// decoder short: its image is thrown away when it ends. A failure on either
// thread (no memory for the picture, or for what the window does while the
// progress is asked) waits for the decode to end and then goes on to the
// caller as the failure of the load.
bool DecodeAsking(const QByteArray& bytes, QImage& image)
{
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool decoded = false;
    QImage result;
    std::exception_ptr failed;
    std::thread worker([&] {
        QImage local;
        bool ok = false;
        std::exception_ptr thrown;
        try {
            ok = local.loadFromData(bytes);
        } catch (...) {
            thrown = std::current_exception();
        }
        const std::lock_guard<std::mutex> guard(lock);
        decoded = ok;
        result = std::move(local);
        failed = thrown;
        done = true;
        finished.notify_one();
    });
    struct Joined
    {
        std::thread& thread;
        ~Joined()
        {
            if (thread.joinable()) thread.join();
        }
    } joined { worker };
    bool goOn = true;
    {
        // Asked once as soon as the decode runs, then every interval.
        std::unique_lock<std::mutex> wait(lock);
        do {
            wait.unlock();
            goOn = ImageLoadProgress::Ask() && goOn;
            wait.lock();
        } while (!finished.wait_for(wait, DecodeAskInterval, [&] { return done; }));
    }
    worker.join();
    if (failed) std::rethrow_exception(failed);
    if (!goOn || !decoded) return false;
    image = std::move(result);
    return true;
}

} // namespace

ImageLoadProgress::ImageLoadProgress(std::function<bool()> ask)
    : ask(std::move(ask))
    , previous(currentProgress)
{
    currentProgress = this;
}

ImageLoadProgress::~ImageLoadProgress()
{
    currentProgress = previous;
}

bool ImageLoadProgress::Ask()
{
    ImageLoadProgress* p = currentProgress;
    if (!p || !p->ask) return true;
    if (!p->stopped && !p->ask()) p->stopped = true;
    return !p->stopped;
}

bool ImageLoadProgress::Active()
{
    return currentProgress != nullptr;
}

ImageLoadMemory ImageLoadNeeds(const QSize& size, QImage::Format decoded)
{
    const qint64 pixels = qint64(std::max(size.width(), 0)) * std::max(size.height(), 0);
    const QImage::Format format = decoded == QImage::Format_Invalid ? QImage::Format_ARGB32 : decoded;
    const QPixelFormat pixel = QImage::toPixelFormat(format);
    const qint64 decodedBits = pixel.bitsPerPixel();
    const bool wide = format == QImage::Format_Grayscale16 || format == QImage::Format_RGBA64
        || format == QImage::Format_RGBX64 || format == QImage::Format_RGBA64_Premultiplied;
    // A palette may hold transparent colours, which its header does not say.
    const bool alpha = pixel.alphaUsage() == QPixelFormat::UsesAlpha || format == QImage::Format_Indexed8;
    const bool grey = !alpha && (format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16);
    // As BitmapShape stores it: grey, or grey with its alpha in 32 or 64 bits.
    const qint64 greyBits = wide ? 16 : 8;
    const qint64 storedBits = alpha ? (wide ? 64 : 32) : greyBits;
    // Converting holds the decoded pixels and the stored copy being filled,
    // and for each band its rows copied and made grey, and with alpha the
    // converter's own copies of them, their alpha and their stored form; a
    // grey image is kept as it came.
    qint64 prepare = pixels * decodedBits / 8;
    if (!grey) {
        const qint64 bandPixels = std::min(pixels, BitmapShape::BandBytes / 8);
        const qint64 bandBits = decodedBits + greyBits + (alpha ? 2 * decodedBits + 8 + storedBits : 0);
        prepare += pixels * storedBits / 8 + bandPixels * bandBits / 8;
    }
    // Shown: the 32-bit display copy and, while it is reduced, the half-size
    // step (a quarter of the pixels in 32 bits, or in 64 from a wide image)
    // beside the quarter-size copy and its pixmap; the quarter- and
    // eighth-size copies stay.
    constexpr qint64 DisplayBits = 32;
    const qint64 halfStepBits = wide ? 16 : 8;
    constexpr qint64 QuarterBits = 2;
    ImageLoadMemory need;
    need.held = pixels * (storedBits + DisplayBits + QuarterBits + 1) / 8;
    need.peak = std::max(prepare, pixels * (storedBits + DisplayBits + halfStepBits + 2 * QuarterBits) / 8);
    return need;
}

bool ImageLoadNeeds(const QByteArray& bytes, ImageLoadMemory& out)
{
    QImage::Format format = QImage::Format_Invalid;
    const QSize size = HeaderSize(bytes, format);
    if (!size.isValid()) return false;
    out = ImageLoadNeeds(size, format);
    return true;
}

qint64 ImageMemoryNeeded(const QSize& size, QImage::Format decoded)
{
    return ImageLoadNeeds(size, decoded).peak;
}

QString ImageTooLargeText(const QSize& size, QImage::Format decoded)
{
    const qint64 needed = ImageMemoryNeeded(size, decoded);
    const qint64 bound = PictureBudget::DefaultBound();
    if (needed <= bound) return QString();
    constexpr qint64 MiB = 1024 * 1024;
    // The largest square of this kind that a load may take, from a size at
    // which the bands weigh nothing.
    const qint64 perMillion = std::max<qint64>(ImageMemoryNeeded(QSize(100000, 10000), decoded) / 1000, 1);
    const qint64 millions = bound / perMillion;
    const int side = int(std::sqrt(double(millions)) * 1000.0) / 100 * 100;
    return QCoreApplication::translate("BitmapShape",
        "The image is %1 x %2 pixels: loading it would take %3 MB of memory, more than the %4 MB an image "
        "may take (about %5 million pixels of its kind, such as %6 x %6).")
        .arg(size.width())
        .arg(size.height())
        .arg((needed + MiB - 1) / MiB)
        .arg(bound / MiB)
        .arg(millions)
        .arg(side);
}

int ImageBitsPerChannel(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Indexed8:
    case QImage::Format_Alpha8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        return image.depth();
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return image.depth() / 4;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
        return image.depth() / 3;
    default:
        return -1;
    }
}

void ReadExifResolution(const QByteArray& bytes, double& xDpi, double& yDpi)
{
    xDpi = yDpi = 0.0;
    if (bytes.isEmpty()) return;
    const std::unique_ptr<ExifData, void (*)(ExifData*)> data(exif_data_new(), exif_data_unref);
    if (!data) return;
    // libexif's strict EXIF mode would add the mandatory tags with their
    // defaults (72 dots per inch) to files that give none.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(
        data.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), unsigned(bytes.size()));
    const ExifByteOrder order = exif_data_get_byte_order(data.get());
    const ExifEntry* unit = exif_data_get_entry(data.get(), EXIF_TAG_RESOLUTION_UNIT);
    if (!unit || unit->format != EXIF_FORMAT_SHORT || unit->size < 2) return;
    const ExifShort u = exif_get_short(unit->data, order);
    if (u != 2 && u != 3) return;
    const double factor = u == 3 ? 2.54 : 1.0;
    xDpi = RationalValue(exif_data_get_entry(data.get(), EXIF_TAG_X_RESOLUTION), order) * factor;
    yDpi = RationalValue(exif_data_get_entry(data.get(), EXIF_TAG_Y_RESOLUTION), order) * factor;
}

bool DecodeImageBytes(const QByteArray& bytes, QImage& out, QString* why)
{
    if (why) why->clear();
    QImage::Format format = QImage::Format_Invalid;
    const QSize size = HeaderSize(bytes, format);
    if (size.isValid()) {
        const QString tooLarge = ImageTooLargeText(size, format);
        if (!tooLarge.isEmpty()) {
            if (why) *why = tooLarge;
            return false;
        }
    }
    if (!ImageLoadProgress::Ask()) return false;
    QImage image;
    const bool asking = ImageLoadProgress::Active() && size.isValid()
        && qint64(size.width()) * size.height() >= QuickDecodePixels;
    const bool decoded = asking ? DecodeAsking(bytes, image) : image.loadFromData(bytes);
    if (!ImageLoadProgress::Ask()) return false;
    if (!decoded) {
        if (size.isValid() && why)
            *why = QCoreApplication::translate("BitmapShape",
                "The image of %1 x %2 pixels could not be decoded: it is damaged, or there is not enough "
                "memory for it.")
                       .arg(size.width())
                       .arg(size.height());
        if (bytes.size() <= 2 || !bytes.startsWith("BM")) return false;
        QString monoWhy;
        if (ReadMonochromeBmp(bytes, image, &monoWhy) != 0) {
            if (why && !monoWhy.isEmpty()) *why = monoWhy;
            return false;
        }
        if (why) why->clear();
    }
    image.setColorSpace(QColorSpace());
    if (!FileStatesResolution(bytes)) {
        image.setDotsPerMeterX(2834);
        image.setDotsPerMeterY(2834);
    }
    double rx = 0.0, ry = 0.0;
    ReadExifResolution(bytes, rx, ry);
    if (rx != 0.0 || ry != 0.0) {
        image.setDotsPerMeterX(int(float(rx) / 25.4f * 1000.0f + 0.5f));
        image.setDotsPerMeterY(int(float(ry) / 25.4f * 1000.0f + 0.5f));
    }
    out = image;
    return true;
}

int ReadMonochromeBmp(const QByteArray& bytes, QImage& image, QString* why)
{
    constexpr int ShortData = 4;
    constexpr int Unsupported = 3;
    if (bytes.size() < 50 || !bytes.startsWith("BM")) return ShortData;
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 size = bytes.size();
    const quint32 offset = U32(d + 10);
    const quint32 headerSize = U32(d + 14);
    const qint32 width = I32(d + 18);
    const qint32 height = I32(d + 22);
    if (U16(d + 26) != 1 || U16(d + 28) != 1 || U32(d + 30) != 0) return Unsupported;
    // Rows are stored bottom-up; a negative height stores them top-down.
    const bool topDown = height < 0;
    const qint64 rows = topDown ? -qint64(height) : qint64(height);
    if (width <= 0 || rows <= 0 || width > 65535 || rows > 65535) return ShortData;
    const qint64 rowBytes = (qint64(width) + 31) / 32 * 4;
    if (qint64(offset) + rowBytes * rows > size) return ShortData;
    const QString tooLarge = ImageTooLargeText(QSize(width, int(rows)), QImage::Format_Mono);
    if (!tooLarge.isEmpty()) {
        if (why) *why = tooLarge;
        return ShortData;
    }

    QImage mono(width, int(rows), QImage::Format_Mono);
    if (mono.isNull()) return ShortData;
    QList<QRgb> colours { qRgb(0, 0, 0), qRgb(255, 255, 255) };
    const qint64 palette = 14 + qint64(headerSize);
    if (palette + 8 <= qint64(offset) && palette + 8 <= size)
        for (int i = 0; i < 2; ++i)
            colours[i] = qRgb(d[palette + 4 * i + 2], d[palette + 4 * i + 1], d[palette + 4 * i]);
    mono.setColorTable(colours);
    const qint64 copy = (qint64(width) + 7) / 8;
    for (qint64 y = 0; y < rows; ++y) {
        const qint64 source = topDown ? y : rows - 1 - y;
        memcpy(mono.scanLine(int(y)), d + offset + source * rowBytes, size_t(copy));
    }
    const qint32 xppm = I32(d + 38);
    const qint32 yppm = I32(d + 42);
    if (xppm > 0) mono.setDotsPerMeterX(xppm);
    if (yppm > 0) mono.setDotsPerMeterY(yppm);
    image = mono;
    return 0;
}
