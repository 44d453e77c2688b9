#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class VisionDevice;

// Lists the cameras of one kind, makes a VisionDevice with a worker for each
// and publishes the names of its cameras. Sources other than the vendor one
// run the workers of all their devices on one thread of their own.
class VisionDeviceSource : public QObject
{
    Q_OBJECT
public:
    explicit VisionDeviceSource(QObject* parent = nullptr);
    ~VisionDeviceSource() override;

    // "HTTP", "Qt6", "Vendor" or "WinRT".
    virtual QString type() const = 0;
    // Lists the cameras again and publishes them.
    virtual void refresh() = 0;

    // Every device the source has made, present or not.
    QList<std::shared_ptr<VisionDevice>> devices;
    // The names last published.
    QStringList names;

signals:
    void deviceChange();
    // index -1: no entry selected.
    void deviceList(VisionDeviceSource* source, QStringList names, int index);

protected:
    // Stores names and announces them.
    void publish(const QStringList& newNames);
};
