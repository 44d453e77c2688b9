#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

// Which board layer a Gerber file holds, from its file-function attribute or
// its name; the kind decides the import mode and the colour its cut layer.
enum GerberLayerKind
{
    LayerUnknown = 0,
    LayerCopper = 1,
    LayerSoldermask = 2,
    LayerLegend = 3,
    LayerPaste = 4,
    LayerProfile = 5,
    LayerFab = 6
};
enum GerberLayerSide
{
    SideUnknown = 0,
    SideTop = 1,
    SideInner = 2,
    SideBottom = 3
};

// A "TF.FileFunction" value such as "Copper,L2,Inr"; 0 when not recognised.
int GerberLayerFunction(const QByteArray& value, int& kind, int& side, int& number);
int ParseLayerSide(const QByteArray& text);
QColor GerberLayerColor(int kind, int side, int number);
QColor DrillLayerColor();
bool GuessGerberLayerFromName(const QString& path, int& kind, int& side, int& number);
// The name first, then a file-function attribute in the first 8192 bytes.
int DetectGerberLayer(const QString& path, int& kind, int& side, int& number);
// "Copper/Top", "Copper/Inner 2" and the like, for log lines.
QString GerberLayerDescription(int kind, int side, int number);

// A Gerber or Excellon drill file, by the text after the last "." of the
// lower-cased name; such files keep their board coordinates on import.
bool IsPcbFile(const QString& name);
