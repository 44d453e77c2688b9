#pragma once

#include "cnc/cncToolDef.h"

#include <QString>

#include <functional>

class QWidget;

// What the operation form asks of the tool library dialog, and its answer.
// The form takes the dialog through a ToolPicker so that it can be scripted.
struct ToolPickRequest
{
    quint32 excludedKinds = 0; // bit n: tools of kind n cannot be chosen
    // Preselects tool itself when set (a tool that belongs to an operation),
    // else the library tool of guid.
    bool byTool = false;
    cncToolDef tool;
    QString guid;
};

struct ToolPickResult
{
    bool accepted = false;
    QString category;
    QString guid;
    // The chosen tool is not one of the application's library; then tool holds it.
    bool outsideLibrary = false;
    cncToolDef tool;
};

using ToolPicker = std::function<ToolPickResult(QWidget* parent, const ToolPickRequest& request)>;

// Runs the modal tool library dialog in its selection use.
ToolPickResult PickToolFromLibrary(QWidget* parent, const ToolPickRequest& request);
