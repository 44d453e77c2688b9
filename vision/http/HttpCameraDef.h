#pragma once

#include <QList>
#include <QSize>
#include <QString>

// One picture source of an HTTP camera: an MJPEG stream or a single picture
// per GET, told apart by the reply's content type.
struct HttpCameraModeDef
{
    QString url;
    QSize frameSize;
    QString mediaType = QStringLiteral("MJPG");
    float fps = 30.0f;
    // Least time between two requests of the mode (a polled picture is asked
    // for again after it; a stream that ends is reopened no sooner).
    qint64 periodMs = 1000;
};

// An HTTP camera: a host of "0.0.0.0" in its URLs stands for the address of
// the machine currently selected in the application.
struct HttpCameraDef
{
    QString id;
    QString name;
    // Probed when the worker starts; empty takes the first mode's URL.
    QString startUrl;
    QList<HttpCameraModeDef> modes; // device mode = position
};
