#pragma once

#include <QString>

// One canonical form for paths that are stored or compared: absolute, "/"
// separators, links resolved as far as the path exists. Works for files that
// do not exist yet.
QString NormalizePath(const QString& path);
