#include "vision/ModeList.h"

#include <algorithm>

ModeList::ModeList(const ModeList& other)
{
    copyFrom(other);
}

ModeList& ModeList::operator=(const ModeList& other)
{
    if (this != &other) {
        clear();
        copyFrom(other);
    }
    return *this;
}

ModeList::ModeList(ModeList&& other) noexcept
    : modes(std::move(other.modes))
    , byLabel(std::move(other.byLabel))
    , frameRates(std::move(other.frameRates))
    , current(other.current)
{
    other.modes.clear();
    other.byLabel.clear();
    other.current = nullptr;
}

ModeList& ModeList::operator=(ModeList&& other) noexcept
{
    if (this != &other) {
        clear();
        modes = std::move(other.modes);
        byLabel = std::move(other.byLabel);
        frameRates = std::move(other.frameRates);
        current = other.current;
        other.modes.clear();
        other.byLabel.clear();
        other.current = nullptr;
    }
    return *this;
}

ModeList::~ModeList()
{
    clear();
}

void ModeList::copyFrom(const ModeList& other)
{
    modes.reserve(other.modes.size());
    for (const CameraMode* mode : other.modes) {
        auto* copy = new CameraMode(*mode);
        modes.push_back(copy);
        byLabel.insert(copy->label, copy);
    }
    frameRates = other.frameRates;
    current = other.current ? byLabel.value(other.current->label) : nullptr;
}

CameraMode* ModeList::addMode(
    int deviceMode, QSize frameSize, const QString& mediaType, float fps, bool isCurrent)
{
    if (mediaType.size() > 8) return nullptr;
    const QString label
        = QStringLiteral("%1x%2 %3").arg(frameSize.width()).arg(frameSize.height()).arg(mediaType);
    if (!frameRates.contains(fps)) frameRates.append(fps);
    CameraMode* mode = byLabel.value(label);
    if (mode) {
        mode->deviceModes.insert(fps, deviceMode);
        mode->maxFps = std::max(mode->maxFps, fps);
        mode->frameRates.append(fps);
    } else {
        mode = new CameraMode;
        mode->label = label;
        mode->frameSize = frameSize;
        mode->mediaType = mediaType;
        mode->maxFps = fps;
        mode->frameRates = { fps };
        mode->deviceModes.insert(fps, deviceMode);
        byLabel.insert(label, mode);
        modes.push_back(mode);
    }
    if (isCurrent) current = mode;
    return mode;
}

void ModeList::publish()
{
    const auto pixels
        = [](const CameraMode* m) { return qint64(m->frameSize.width()) * m->frameSize.height(); };
    std::stable_sort(modes.begin(), modes.end(),
        [&](const CameraMode* a, const CameraMode* b) { return pixels(a) > pixels(b); });
    for (std::size_t i = 0; i < modes.size(); ++i)
        modes[i]->index = int(i);
}

void ModeList::clear()
{
    for (CameraMode* mode : modes)
        delete mode;
    modes.clear();
    byLabel.clear();
    frameRates.clear();
    current = nullptr;
}
