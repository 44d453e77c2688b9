#pragma once

#include "core/MinList.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

// One page of a project: its top-level shapes in drawing order, its
// thumbnail, the view last shown for it and optionally its own stock setup.
// The list owns the shapes.
class ProjectPage
{
public:
    ProjectPage() = default;
    ProjectPage(const ProjectPage&) = delete;
    ProjectPage& operator=(const ProjectPage&) = delete;

    QString name;
    MinList shapes;
    bool modified = false;

    QByteArray thumbnailPng;
    bool thumbnailStale = true;
    QRectF viewRect;
    bool viewSaved = false;

    // Stored setup; width, height, thickness, origin and Z zero take effect
    // only while hasOwnSetup is set, the rest follows the project.
    bool hasOwnSetup = false;
    float width = 0.0f;
    float height = 0.0f;
    float thickness = 0.0f;
    qint32 origin = 0;
    qint32 zZero = 0;
    QString device;
    qint32 units = 1;
    float safeZ = 20.0f;
    float retractZ = 5.0f;
    float pocketLift = 5.0f;
    bool useRetract = false;
};
