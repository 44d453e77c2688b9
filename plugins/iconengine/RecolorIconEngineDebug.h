#pragma once

#include <QDebug>

// The plug-in's messages carry no file, line or function: they describe the
// engine, not the place in its source.
inline QDebug recolorDebug()
{
    return QMessageLogger(nullptr, 0, nullptr).debug();
}
