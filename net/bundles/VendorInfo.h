#pragma once

#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QUrl>

// The vendor information of a vendor bundle ("vendor.json" in the settings
// folder and in the bundle): texts, and the banner and device icon as Base64
// PNG text.

// Null for text that does not decode as a PNG.
QImage PngFromBase64(const QString& text);
// Empty for a null image.
QString ImageToPngBase64(const QImage& image);
// Fitted into box x box keeping the aspect ratio; empty when it does not decode.
QString ScalePngBase64(const QString& text, int box);
// "W x H pixels,  N bytes" (N the length of the Base64 text, made from the
// image when text is empty); empty for a null image.
QString DescribeImage(const QImage& image, const QString& text = {});

// A banner: at least 256 x 128, fitted into 1024 x 512 (smaller ones are
// enlarged); null when too small.
QImage FitBannerImage(const QImage& image);
// A device icon: at least min x min; made square from its shorter side,
// capped at max, a square one kept as it is; null when too small.
QImage SquareIconImage(const QImage& image, int min, int max);

// Whether the fields a vendor bundle needs are non-empty strings.
bool VendorInfoComplete(const QJsonObject& info);

// How a link row shows a link of a bundle: the address to open (invalid for
// empty text, and for a scheme other than http, https or mailto, since a
// bundle comes from outside) and the text shown (without the scheme and the
// leading "//"). A link without a scheme is a web address.
struct VendorLink
{
    QUrl target;
    QString shown;
};
VendorLink VendorLinkFor(const QString& text);

// The vendor information of the file; false (info untouched) when it is
// missing, unreadable or not a JSON object.
bool ReadVendorInfoFile(const QString& path, QJsonObject& info);
// Replaces the file safely; false with error filled when it failed.
bool WriteVendorInfoFile(const QString& path, const QJsonObject& info, QString* error = nullptr);
