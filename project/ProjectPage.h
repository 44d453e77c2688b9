#pragma once

#include "core/MinList.h"

#include <QString>

// One page of a project: its top-level shapes in drawing order. The list
// owns the shapes.
class ProjectPage
{
public:
    ProjectPage() = default;
    ProjectPage(const ProjectPage&) = delete;
    ProjectPage& operator=(const ProjectPage&) = delete;

    QString name;
    MinList shapes;
    bool modified = false;
};
