#pragma once

#include "vision/CameraMode.h"

#include <QMetaType>

#include <vector>

// The modes of one camera, owned by its worker and handed to the device by
// pointer with started(). A copy (made where the meta-type system copies one)
// owns copies of every mode.
class ModeList
{
public:
    ModeList() = default;
    ModeList(const ModeList& other);
    ModeList& operator=(const ModeList& other);
    ModeList(ModeList&& other) noexcept;
    ModeList& operator=(ModeList&& other) noexcept;
    ~ModeList();

    // Merges one capture format of the camera into the mode of its
    // resolution and pixel format; null (and no change) for a pixel-format
    // name over 8 characters.
    CameraMode* addMode(int deviceMode, QSize frameSize, const QString& mediaType, float fps, bool isCurrent);
    // Largest pixel count first, each mode's index its position; what a
    // worker does once every format is added, before it reports started.
    void publish();
    void clear();

    std::vector<CameraMode*> modes; // owning
    QMap<QString, CameraMode*> byLabel;
    QList<float> frameRates; // distinct, first seen first
    CameraMode* current = nullptr;

private:
    void copyFrom(const ModeList& other);
};

Q_DECLARE_METATYPE(ModeList)
