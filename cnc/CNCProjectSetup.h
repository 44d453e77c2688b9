#pragma once

#include <QPointF>
#include <QString>

class QJsonObject;
class QXmlStreamReader;
class QXmlStreamWriter;

// The project's stock and origin set-up.
struct CNCProjectSetup
{
    float SafeZ = 20.0f;
    float RetractZ = 5.0f;
    float PocketLift = 5.0f;
    float MaxDepth = 10.0f;
    float StockWidth = 100.0f;
    float StockHeight = 100.0f;
    int ProjectOrigin = 0; // 0 bottom left, 1 bottom right, 2 centre, 3 top left, 4 top right
    bool UseRetractZ = true;
    int ProjUnits = 1; // non-zero = metric
    int Z_Zero = 0; // 1 = bottom of stock
    // Derived by UpdateHeights, never stored.
    float StockTopZ = 0.0f;
    float StockBottomZ = -10.0f;
    float RetractHeight = 5.0f;
    float SafeHeight = 20.0f;
    QString LastPreviewTexture = QStringLiteral("WoodBirchPeeled.jpg");
    int SimQuality = 1;

    void UpdateHeights();
    QPointF OriginOffset() const;

    // Reader inside the "CNCProjectSetup" element; it leaves the reader on
    // the element's end tag. Bad values keep the field and add a warning.
    bool ReadXml(QXmlStreamReader& reader);
    // Only the children; the caller writes the enclosing element.
    bool WriteXml(QXmlStreamWriter& writer) const;

    bool ReadDeviceDefaults(const QJsonObject& settings);
    bool WriteDeviceDefaults(QJsonObject& settings) const;
};
