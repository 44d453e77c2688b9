#pragma once

#include <QPixmap>
#include <QString>

// The resource of an operation picture: the key's light artwork, or its dark
// variant while the current theme's colour scheme is dark.
QString operationPicturePath(const QString& key);
// The picture scaled to 128 x 128 logical pixels at a device pixel ratio (0
// or less: the application's), keeping its aspect ratio.
QPixmap loadOperationPicture(const QString& key, double ratio);
// The resource path of the picture of a tool kind; empty for other kinds.
QString ToolKindIconPath(int kind);
// Makes the operation pictures and the tool pictures available.
void InitOperationsWidgetsResources();
