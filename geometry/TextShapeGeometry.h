#pragma once

// Gives text layout the welding of glyph outlines (an offset by 0) and the
// walker of text set along a path. The program calls it once at start-up;
// linking this library's text support also installs it.
void InstallTextShapeGeometry();
