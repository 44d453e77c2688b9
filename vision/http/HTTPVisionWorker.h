#pragma once

#include "vision/VisionWorker.h"
#include "vision/http/HttpCameraDef.h"
#include "vision/http/HttpCameraRequest.h"
#include "vision/http/MjpegPartParser.h"
#include "vision/statistics/TimeSeries.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSize>

#include <atomic>
#include <functional>

class QNetworkAccessManager;
class QTimer;

// Reads a camera that serves pictures over HTTP: one JPEG per GET (polled)
// or a "multipart/x-mixed-replace" MJPEG stream. Requests wait in a queue and
// go one at a time; three failed requests in a row put the camera offline for
// a while, after which it is tried again.
class HTTPVisionWorker : public VisionWorker
{
    Q_OBJECT
public:
    explicit HTTPVisionWorker(const HttpCameraDef& camera, QObject* parent = nullptr);
    ~HTTPVisionWorker() override;

    bool isAvailable() const override { return available; }
    int currentMode() const override { return activeMode; }
    VisionCameraSettings modeSettings(int mode) const override;

    // Receives the byte count of every read, with its time; may be null.
    void setByteSeries(statistics::Metric series) { byteSeries = std::move(series); }
    void setDownloadLimit(qint64 bytes);
    // A reply that moves no data this long is given up (10 s unless set).
    void setStallTimeout(int msecs) { request.setTransferTimeout(msecs); }
    void setOfflinePeriod(int msecs) { offlinePeriodMs = msecs; }
    int droppedFrameCount() const { return droppedFrames; }
    int failureCount() const { return failures; }

    // Told false when the camera goes offline, true when it answers again;
    // called on the worker's thread.
    std::function<void(bool)> availabilityCallback;
    QString displayName;
    QString cameraId;

public slots:
    void startMode(int mode) override;
    void stopMode(int mode) override;
    void requestSettings() override;
    void updateSettings(VisionCameraSettings settings) override;
    void setPollingInterval(int msecs) override;

    void wait_timeout();
    void requestProgress();
    void requestHead();
    void requestReadyRead();
    void requestError(QNetworkReply::NetworkError err);
    void requestFinished();
    void partFinished(QByteArray part);
    void frameChanged(QByteArray data, QSize size);
    void frameChanged(VisionFrame frame);

private slots:
    void start() override;
    void cancelStart() override;
    void stop() override;
    void offlineEnded();

private:
    void scheduleNext();
    void send(const HttpCameraRequest& r);
    void takeFrontAndSend();
    // Forgets the current reply without its finish being counted.
    void dropReply();
    void decideMultipart();
    void runParser();
    void abortReply(bool countAsFailure);
    void reportStarted();
    void cameraAnswered();
    void dropQueued(int mode);
    HttpCameraRequest modeRequest(int mode);

    HttpCameraDef camera;
    std::atomic<bool> available { true };
    bool running = false;
    bool startReported = false;
    bool offline = false;
    int offlinePeriodMs = 60000;

    // Network
    QNetworkAccessManager* network = nullptr;
    QNetworkRequest request;
    QNetworkReply* reply = nullptr;
    quint64 requestSerial = 0;

    // The current request
    qint64 currentDelayMs = 0;
    QString currentUrl;
    std::function<void(QByteArray)> currentOnData;
    qint32 currentRequestMode = -1;
    qint32 partsLeft = 0;

    qint32 activeMode = -1;
    qint32 pollingIntervalMs = 0;
    qint32 droppedFrames = 0;

    // The reply
    bool headersPending = false;
    bool multipart = false;
    bool aborted = false;
    qint32 partsReceived = 0;
    qint32 failures = 0;

    MjpegPartParser parser;
    QList<HttpCameraRequest> queue;
    QByteArray buffer;
    QTimer* pacingTimer = nullptr;
    QTimer* offlineTimer = nullptr;

    ModeList modes;
    std::function<HttpCameraRequest()> startRequestFactory;
    QMap<int, std::function<HttpCameraRequest()>> modeRequestFactories;
    statistics::Metric byteSeries;
};
