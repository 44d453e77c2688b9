#pragma once

#include "vision/qt6/Qt6CameraEntry.h"

#include <QList>
#include <QObject>

// The video inputs a Qt Multimedia source lists, and the news that they
// changed: Qt's own list in the program, a made-up one in tests.
class Qt6CameraList : public QObject
{
    Q_OBJECT
public:
    explicit Qt6CameraList(QObject* parent = nullptr);
    ~Qt6CameraList() override;

    virtual QList<Qt6CameraEntry> videoInputs() const = 0;

signals:
    void videoInputsChanged();
};
