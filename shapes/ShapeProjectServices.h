#pragma once

#include <QString>

class BitmapImageStore;
class PathShape;
class Project;
class Shape;

// What shapes ask of a project. The project sits above the shape model and
// installs these before its first instance exists. Each takes the project to
// ask, null meaning the application's current one; without them (or without a
// project) shapes behave as if no project were open.
struct ShapeProjectServices
{
    // Shares the path's lists with the project's tables while its
    // geometry-sharing switch is on.
    void (*shareGeometry)(Project* project, PathShape* path) = nullptr;
    // Records that user follows or is cropped by used.
    void (*linkShapes)(Project* project, Shape* user, Shape* used) = nullptr;
    // Forgets what linkShapes recorded for user.
    void (*unlinkShape)(Project* project, Shape* user) = nullptr;
    // Takes the shape off its page, releasing its layer and operation counts.
    void (*removeShape)(Project* project, Shape* shape) = nullptr;
    // The project's image table; null without a project.
    BitmapImageStore* (*imageStore)(Project* project) = nullptr;
    // The path of the project's file; empty when it has none.
    QString (*fileName)(Project* project) = nullptr;

    static ShapeProjectServices& Get();
};

// Shares the path's geometry with the project's tables (see shareGeometry).
void RegisterSharedPathData(PathShape* path, Project* project);
