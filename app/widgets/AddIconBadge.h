#pragma once

#include <QString>

class QIcon;

// Paints the badge picture (taken at 128 pixels) over every pixmap size the
// icon has, scaled to cover each; the badge picture itself places its mark.
// An icon without pixmaps, or a badge that does not load, leaves the icon as
// it was.
void AddIconBadge(QIcon& icon, const QString& badgePath);
