#pragma once

#include "core/Point2.h"

#include <QList>

class Project;
class Shape;

// The settings of the circular array dialog and the copies of its preview:
// the sources are copied to positions around a centre, optionally turning
// with their position and advancing variable text per copy.
class RadialArraySettings
{
public:
    RadialArraySettings() = default;
    ~RadialArraySettings();
    RadialArraySettings(const RadialArraySettings&) = delete;
    RadialArraySettings& operator=(const RadialArraySettings&) = delete;

    // Appends the new copies to created; adds nothing to the project.
    void Generate();
    // Releases every copy of created from the project's link records, takes
    // it off its page without an undo step and deletes it.
    void DiscardCopies();

    int copies = 12;
    float startAngle = 0.0f;
    float endAngle = 360.0f;
    bool rotateCopies = true;
    bool lastAsCentre = false;
    bool autoIncrement = true;
    int incrementStep = 1;
    Point2 centre;
    QList<Shape*> sources;
    QList<Shape*> created;
    // The project whose link records the copies may enter; may be null.
    Project* project = nullptr;
};
