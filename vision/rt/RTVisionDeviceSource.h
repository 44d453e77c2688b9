#pragma once

#include "vision/VisionDeviceSource.h"

#include <QMap>
#include <QVariantMap>

class QThread;
class RTVisionWorker;

// The cameras of the platform camera layer (type "WinRT"): one worker and
// one device per camera id for the source's whole life; a camera that goes
// away only becomes unavailable. All its workers run on one thread.
class RTVisionDeviceSource : public VisionDeviceSource
{
    Q_OBJECT
public:
    explicit RTVisionDeviceSource(QObject* parent = nullptr);
    // Devices still held elsewhere must go before the source does.
    ~RTVisionDeviceSource() override;

    QString type() const override;
    // Lists the cameras again and always publishes them.
    void refresh() override;

    void new_devices(bool notifyIfChanged, bool notifyAlways);
    QThread* workerThread() const { return thread; }

public slots:
    void groupChanged(QString id, bool active);

private:
    void reconcile(const QList<QVariantMap>& records, bool notifyIfChanged, bool notifyAlways);
    void publishAvailable();
    VisionDevice* deviceOf(const QString& id) const;

    QThread* thread = nullptr;
    QMap<QString, RTVisionWorker*> workers; // not owned
};
