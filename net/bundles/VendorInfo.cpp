/*
 * Converts the vendor images between QImage and Base64 PNG text, brings them to size, and checks,
 * reads and writes the vendor information itself. The functions share no state; they fit together
 * because the text made by ImageToPngBase64 is what PngFromBase64 decodes. Failure shows as a null
 * image, an empty string or false, so results can be passed on and tested at the end.
 */
#include "net/bundles/VendorInfo.h"

#include "app/SafeFileWriter.h"

#include <QBuffer>
#include <QFile>
#include <QJsonDocument>

QImage PngFromBase64(const QString& text)
{
    QImage image;
    // Naming the format rejects other image types, such as JPEG, even when Qt could load them.
    if (!text.isEmpty()) image.loadFromData(QByteArray::fromBase64(text.toUtf8()), "PNG");
    return image;
}

QString ImageToPngBase64(const QImage& image)
{
    if (image.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    return QString::fromLatin1(bytes.toBase64());
}

QString ScalePngBase64(const QString& text, int box)
{
    const QImage image = PngFromBase64(text);
    if (image.isNull()) return {};
    // scaled also enlarges: 64 x 32 in a box of 128 becomes 128 x 64.
    return ImageToPngBase64(image.scaled(box, box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QString DescribeImage(const QImage& image, const QString& text)
{
    if (image.isNull()) return {};
    // A given text is measured as it is, which saves encoding the image again. Base64 is about a
    // third longer than the PNG: 3000 bytes count as 4000.
    const qsizetype bytes = text.isEmpty() ? ImageToPngBase64(image).size() : text.size();
    return QStringLiteral("%1 x %2 pixels,  %3 bytes").arg(image.width()).arg(image.height()).arg(bytes);
}

QImage FitBannerImage(const QImage& image)
{
    if (image.isNull() || image.width() < 256 || image.height() < 128) return {};
    // 256 x 128 becomes 1024 x 512, while 800 x 800 becomes 512 x 512: the shape is kept, not
    // padded to the full area.
    return image.scaled(1024, 512, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage SquareIconImage(const QImage& image, int min, int max)
{
    if (image.isNull() || image.width() < min || image.height() < min) return {};
    // Returned before max is applied, so a square image larger than max keeps its size.
    if (image.width() == image.height()) return image;
    const int side = qMin(qMin(image.width(), image.height()), max);
    // The image is squeezed, not cropped: 300 x 200 with a max of 128 becomes 128 x 128, and with
    // a max of 256 it becomes 200 x 200.
    return image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool VendorInfoComplete(const QJsonObject& info)
{
    for (const char* key :
        { "vendor_name", "vendor_about", "vendor_url", "support_url", "support_email", "banner_png" }) {
        // A missing key gives an undefined value, which is not a string and so counts as
        // incomplete.
        const QJsonValue value = info.value(QLatin1String(key));
        if (!value.isString() || value.toString().isEmpty()) return false;
    }
    return true;
}

VendorLink VendorLinkFor(const QString& text)
{
    if (text.isEmpty()) return {};
    const QUrl typed(text, QUrl::TolerantMode);
    VendorLink link;
    QUrl target = typed;
    if (typed.scheme().isEmpty()) target = QUrl(QStringLiteral("https://") + text, QUrl::TolerantMode);
    QString shown = text;
    // QUrl returns the scheme in lower case while the text may have capitals, hence the comparison
    // without case. For "https" this drops 6 characters, the colon included.
    if (!typed.scheme().isEmpty() && shown.startsWith(typed.scheme() + QLatin1Char(':'), Qt::CaseInsensitive))
        shown = shown.mid(typed.scheme().size() + 1);
    if (shown.startsWith(QLatin1String("//"))) shown = shown.mid(2);
    link.shown = shown;
    const QString scheme = target.scheme().toLower();
    // An ftp link fails this test: its text is still shown, but target stays an invalid QUrl.
    if (target.isValid()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https")
            || scheme == QLatin1String("mailto")))
        link.target = target;
    return link;
}

bool ReadVendorInfoFile(const QString& path, QJsonObject& info)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return false;
    // Assigned only after all checks, so the caller's old values survive a failed read.
    info = document.object();
    return true;
}

bool WriteVendorInfoFile(const QString& path, const QJsonObject& info, QString* error)
{
    return SafeFileWriter::write(path, QJsonDocument(info).toJson(QJsonDocument::Indented), error);
}
