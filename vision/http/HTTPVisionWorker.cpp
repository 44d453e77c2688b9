#include "vision/http/HTTPVisionWorker.h"

#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "net/AbortLater.h"
#include "net/BoundedNetworkAccessManager.h"
#include "vision/http/HttpContentType.h"
#include "vision/statistics/TimeStatisticsReciever.h"

#include <QDateTime>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// A stream that stops sending is given up after this long without a byte,
// and opened again like one that ended.
constexpr int StalledTransferMs = 10000;
constexpr qint64 StartRetryMs = 1000;
constexpr qint64 DefaultDownloadLimit = 16 * 1024 * 1024;
// What Qt holds for the reply between reads, and what one read takes.
constexpr qint64 ReadPiece = 256 * 1024;

} // namespace

HTTPVisionWorker::HTTPVisionWorker(const HttpCameraDef& def, QObject* parent)
    : VisionWorker(parent)
    , displayName(def.name)
    , cameraId(def.id)
    , camera(def)
    , pacingTimer(new QTimer(this))
    , offlineTimer(new QTimer(this))
{
    maxFramesInFlight = 2;
    parser.downloadLimit = DefaultDownloadLimit;
    request.setTransferTimeout(StalledTransferMs);
    pacingTimer->setSingleShot(true);
    connect(pacingTimer, &QTimer::timeout, this, &HTTPVisionWorker::wait_timeout);
    offlineTimer->setSingleShot(true);
    connect(offlineTimer, &QTimer::timeout, this, &HTTPVisionWorker::offlineEnded);
    for (HttpCameraModeDef& mode : camera.modes)
        mode.periodMs = qMax<qint64>(0, mode.periodMs);
}

HTTPVisionWorker::~HTTPVisionWorker()
{
    dropReply();
}

VisionCameraSettings HTTPVisionWorker::modeSettings(int) const
{
    return {};
}

void HTTPVisionWorker::setDownloadLimit(qint64 bytes)
{
    parser.downloadLimit = bytes;
}

void HTTPVisionWorker::start()
{
    running = true;
    startReported = false;
    failures = 0;
    offline = false;
    offlineTimer->stop();
    modes.clear();
    for (int i = 0; i < camera.modes.size(); ++i) {
        const HttpCameraModeDef& m = camera.modes.at(i);
        modes.addMode(i, m.frameSize, m.mediaType, m.fps, i == 0);
    }
    modes.publish();
    QString probe = camera.startUrl;
    if (probe.isEmpty() && !camera.modes.isEmpty()) probe = camera.modes.first().url;
    startRequestFactory = [this, probe] {
        HttpCameraRequest r;
        r.delayMs = StartRetryMs;
        r.url = probe;
        r.onData = [this](const QByteArray&) {
            cameraAnswered();
            reportStarted();
        };
        r.mode = -1;
        r.partsWanted = 1;
        return r;
    };
    HttpCameraRequest first = startRequestFactory();
    first.delayMs = 0;
    queue.append(first);
    scheduleNext();
}

void HTTPVisionWorker::cancelStart()
{
    if (!running || startReported) return;
    stop();
}

void HTTPVisionWorker::stop()
{
    dropReply();
    queue.clear();
    pacingTimer->stop();
    offlineTimer->stop();
    startRequestFactory = {};
    modeRequestFactories.clear();
    activeMode = -1;
    running = false;
    emit finished();
}

void HTTPVisionWorker::startMode(int mode)
{
    if (!running || mode < 0 || mode >= camera.modes.size()) {
        qDebug() << "VISION_HTTP: cannot start mode" << mode;
        return;
    }
    if (activeMode == mode) return;
    if (activeMode != -1) stopMode(activeMode);
    activeMode = mode;
    modeRequestFactories.insert(mode, [this, mode] { return modeRequest(mode); });
    queue.append(modeRequest(mode));
    scheduleNext();
}

void HTTPVisionWorker::stopMode(int mode)
{
    modeRequestFactories.remove(mode);
    dropQueued(mode);
    if (reply && currentRequestMode == mode) dropReply();
    if (activeMode == mode) activeMode = -1;
    scheduleNext();
}

HttpCameraRequest HTTPVisionWorker::modeRequest(int mode)
{
    const HttpCameraModeDef& def = camera.modes.at(mode);
    HttpCameraRequest r;
    r.delayMs = def.periodMs;
    r.url = def.url;
    r.onData = [this, size = def.frameSize](const QByteArray& data) {
        if (!data.isEmpty()) frameChanged(data, size);
    };
    r.mode = mode;
    return r;
}

void HTTPVisionWorker::dropQueued(int mode)
{
    queue.removeIf([mode](const HttpCameraRequest& r) { return r.mode == mode; });
}

void HTTPVisionWorker::requestSettings()
{
    // An HTTP camera has no controls to report.
    emit cameraSettings({});
}

void HTTPVisionWorker::updateSettings(VisionCameraSettings) { }

void HTTPVisionWorker::setPollingInterval(int msecs)
{
    pollingIntervalMs = msecs;
}

void HTTPVisionWorker::scheduleNext()
{
    // One reply at a time: the next goes when this one has finished.
    if (reply || queue.isEmpty()) return;
    const HttpCameraRequest& r = queue.first();
    const qint64 wait = pollingIntervalMs > 0 && r.mode != -1 ? pollingIntervalMs : r.delayMs;
    if (r.mode == -1) {
        if (wait <= 0)
            takeFrontAndSend();
        else
            pacingTimer->start(int(wait));
        return;
    }
    // A running pacing timer sends the request when it expires.
    if (wait <= 0 || !pacingTimer->isActive()) takeFrontAndSend();
}

void HTTPVisionWorker::wait_timeout()
{
    if (reply || queue.isEmpty()) return;
    takeFrontAndSend();
}

void HTTPVisionWorker::takeFrontAndSend()
{
    const HttpCameraRequest r = queue.takeFirst();
    send(r);
}

void HTTPVisionWorker::send(const HttpCameraRequest& r)
{
    if (r.url.isEmpty()) {
        if (r.onData) r.onData(QByteArray());
        scheduleNext();
        return;
    }
    currentDelayMs = r.delayMs;
    currentUrl = r.url;
    currentOnData = r.onData;
    currentRequestMode = r.mode;
    partsLeft = r.partsWanted;
    buffer.clear();

    QUrl url(r.url);
    if (url.host() == QLatin1String("0.0.0.0")) {
        // The machine selected in the application serves this camera.
        const UserDeviceDef* device = theApp.currentDevice;
        if (device && !device->Info.isEmpty()) url.setHost(device->Info);
    }
    if (!network) network = new WebAPI::BoundedNetworkAccessManager(this);
    request.setUrl(url);
    reply = network->get(request);
    // Read as it arrives: the reply holds a piece, and the camera waits
    // while it is unread.
    reply->setReadBufferSize(ReadPiece);
    ++requestSerial;

    if (r.mode != -1) {
        const qint64 period = pollingIntervalMs > 0 ? pollingIntervalMs : r.delayMs;
        if (period > 0) pacingTimer->start(int(period));
    }
    headersPending = true;
    multipart = false;
    aborted = false;
    partsReceived = 0;
    connect(reply, &QNetworkReply::metaDataChanged, this, &HTTPVisionWorker::requestHead);
    connect(reply, &QNetworkReply::readyRead, this, &HTTPVisionWorker::requestReadyRead);
    connect(reply, &QNetworkReply::errorOccurred, this, &HTTPVisionWorker::requestError);
    connect(reply, &QNetworkReply::finished, this, &HTTPVisionWorker::requestFinished);
}

void HTTPVisionWorker::requestProgress() { }

void HTTPVisionWorker::decideMultipart()
{
    const QMap<QString, QString> type = parseContentType(QString::fromUtf8(reply->rawHeader("Content-Type")));
    multipart = type.value(QString()).toLower() == QLatin1String("multipart/x-mixed-replace");
    if (!multipart) return;
    QString boundary = type.value(QStringLiteral("boundary"));
    if (!boundary.startsWith(QLatin1String("--"))) boundary.prepend(QLatin1String("--"));
    parser.reset(boundary.toUtf8());
}

void HTTPVisionWorker::requestHead()
{
    if (!reply || !headersPending) return;
    headersPending = false;
    decideMultipart();
    // A picture is held whole: one that says it is larger than the limit
    // is refused before a byte of it is kept. A stream's parts are bounded
    // one by one as they come.
    bool ok = false;
    const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    if (!multipart && ok && declared >= parser.downloadLimit) {
        qDebug() << "VISION_HTTP: the picture's length" << declared << "is over the download limit"
                 << parser.downloadLimit;
        failures = 2;
        abortReply(true);
    }
}

void HTTPVisionWorker::requestReadyRead()
{
    if (!reply) return;
    if (headersPending) {
        headersPending = false;
        decideMultipart();
    }
    const QByteArray data = reply->readAll();
    buffer.append(data);
    if (byteSeries) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (byteSeries->receiver)
            byteSeries->receiver->addSample(byteSeries, double(data.size()), now);
        else
            byteSeries->addSample(double(data.size()), now);
    }
    if (buffer.size() >= parser.downloadLimit) {
        qDebug() << "VISION_HTTP: download limit exceeded";
        failures = 2;
        abortReply(true);
        return;
    }
    if (multipart) runParser();
}

void HTTPVisionWorker::abortReply(bool countAsFailure)
{
    buffer.clear();
    if (countAsFailure) aborted = true;
    if (reply) reply->abort();
}

void HTTPVisionWorker::runParser()
{
    const quint64 serial = requestSerial;
    for (;;) {
        const MjpegPartParser::Result r = parser.next(buffer);
        switch (r.outcome) {
        case MjpegPartParser::Outcome::NeedMore:
            return;
        case MjpegPartParser::Outcome::BadLength:
            qDebug().noquote() << "VISION_HTTP: bad part length" << r.text;
            abortReply(true);
            return;
        case MjpegPartParser::Outcome::OverLimit:
            qDebug() << "VISION_HTTP: part length over the download limit" << r.length;
            failures = 2;
            abortReply(true);
            return;
        case MjpegPartParser::Outcome::Part:
            partFinished(r.part);
            // The part may have ended this reply, and a new one may run.
            if (!reply || serial != requestSerial || aborted) return;
            break;
        }
    }
}

void HTTPVisionWorker::partFinished(QByteArray part)
{
    ++partsReceived;
    if (currentOnData) currentOnData(part);
    if (!aborted) {
        failures = 0;
        cameraAnswered();
    }
    if (partsLeft > 0 && --partsLeft == 0) {
        // The wanted parts have arrived: no failure.
        abortReply(false);
    }
}

void HTTPVisionWorker::requestError(QNetworkReply::NetworkError)
{
    if (reply) qDebug().noquote() << "VISION_HTTP: network error: " + reply->errorString();
}

void HTTPVisionWorker::requestFinished()
{
    if (!reply) return;
    QNetworkReply* finishedReply = reply;
    const QNetworkReply::NetworkError error = finishedReply->error();
    if (headersPending) {
        headersPending = false;
        decideMultipart();
    }
    if (error == QNetworkReply::NoError && !multipart && currentOnData) currentOnData(buffer);
    const bool failed = aborted
        || (error != QNetworkReply::NoError && error != QNetworkReply::OperationCanceledError)
        || (multipart && error == QNetworkReply::NoError && partsReceived == 0);
    reply = nullptr;
    finishedReply->disconnect(this);
    finishedReply->deleteLater();
    buffer.clear();
    if (failed) {
        if (failures++ == 2) {
            qDebug().noquote() << "VISION_HTTP: camera" << cameraId
                               << "offline after failed requests, available again in"
                               << offlinePeriodMs / 1000 << "s";
            offline = true;
            available = false;
            offlineTimer->start(offlinePeriodMs);
            if (availabilityCallback) availabilityCallback(false);
        }
    } else if (error == QNetworkReply::NoError) {
        failures = 0;
        cameraAnswered();
    }

    if (currentRequestMode == -1) {
        if (failed && failures < 3 && startRequestFactory)
            queue.append(startRequestFactory());
        else if (failed || error != QNetworkReply::NoError)
            reportStarted();
    } else if (modeRequestFactories.contains(currentRequestMode) && failures < 3) {
        queue.append(modeRequestFactories.value(currentRequestMode)());
    }
    scheduleNext();
}

void HTTPVisionWorker::offlineEnded()
{
    // A camera that comes back is used again.
    failures = 0;
    if (!running) return;
    if (!modeRequestFactories.isEmpty()) {
        for (auto it = modeRequestFactories.cbegin(); it != modeRequestFactories.cend(); ++it) {
            if (std::none_of(queue.cbegin(), queue.cend(),
                    [&](const HttpCameraRequest& r) { return r.mode == it.key(); }))
                queue.append(it.value()());
        }
    } else if (startRequestFactory) {
        HttpCameraRequest probe = startRequestFactory();
        probe.delayMs = 0;
        queue.append(probe);
    }
    scheduleNext();
}

void HTTPVisionWorker::cameraAnswered()
{
    if (!offline) return;
    offline = false;
    available = true;
    if (availabilityCallback) availabilityCallback(true);
}

void HTTPVisionWorker::reportStarted()
{
    if (startReported) return;
    startReported = true;
    emit started(&modes);
}

void HTTPVisionWorker::dropReply()
{
    if (!reply) return;
    WebAPI::AbortLater(reply, this);
    buffer.clear();
}

void HTTPVisionWorker::frameChanged(QByteArray data, QSize size)
{
    auto* frame = new VisionFrameData;
    frame->size = size;
    frame->toImage = [data](VisionFrameData*) {
        QImage picture;
        picture.loadFromData(data);
        return picture;
    };
    frameChanged(VisionFrame(frame));
}

void HTTPVisionWorker::frameChanged(VisionFrame frame)
{
    if (framesInFlight < maxFramesInFlight) {
        ++framesInFlight;
        emit frameReady(activeMode, frame);
    } else {
        ++droppedFrames;
    }
}
