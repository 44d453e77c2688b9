#pragma once

#include "cnc/ToolKind.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <memory>
#include <vector>

class QXmlStreamReader;
class QXmlStreamWriter;
class ToolMap;

// One cutting tool. Lengths in millimetres, speeds in millimetres per second,
// angles in degrees. The hash is the tool's identity: equal hashes are the
// same tool whatever the guids. metricTool only chooses how lengths show.
class cncToolDef
{
public:
    cncToolDef();
    cncToolDef(const cncToolDef& other);
    cncToolDef& operator=(const cncToolDef& other);
    ~cncToolDef();

    QByteArray hash;
    QString name;
    QString vendor;
    QString toolSpecURL;
    QString notes;
    QString category;
    int index = 0;
    int type = ToolKind_EndMill;
    bool metricTool = true;
    float diameter = 3.0f;
    float feedRate = 10.0f;
    float plungeRate = 2.0f;
    float rampRate = 2.0f;
    float rampAngle = 22.5f;
    float spindleSpeed = 0.0f;
    float length = 12.0f;
    int fluteCount = 2;
    float includedAngle = 0.0f;
    float radius = 0.0f;
    float tipLength = 0.0f;
    float tipDiameter = 0.0f;
    float passDepth = 1.0f;
    float stepOver = 0.0f; // 0: not set
    QString guid;
    bool projectTool = true; // belongs to an operation, not to the library
    bool profileStale = true;
    std::vector<float> depthTable;

    QString KindName() const;
    static QString KindNameOf(int kind);
    static QString KindDisplayName(int kind);
    static int KindFromName(const QString& name);

    QString DiameterText(bool forceMetric) const;
    QString LengthText() const;
    QString DisplayName() const;

    void UpdateHash();
    QString EnsureGuid();

    void ToJson(QJsonObject& obj) const;
    void FromJson(const QJsonObject& obj);
    void WriteXml(QXmlStreamWriter& writer) const;
    void ReadXml(QXmlStreamReader& reader);

    // Cutting radius z millimetres above the tip, R above the flutes.
    float RadiusAtHeight(float z) const;
    // The same profile without the flute-length limits.
    float RadiusAtHeightUnbounded(float z) const;
    // Height of the ridge that two passes a stepover apart leave between
    // them: where the cutting radius reaches half the stepover. 0 for a flat
    // end mill within its radius.
    float ScallopHeight(float stepOver) const;
    void BuildDepthTable();
    // Adds the cone height of a drill or V-bit unless the tip is counted.
    static float DepthWithTip(const cncToolDef& tool, float depth, bool tipCounted);
    // -1 outside the table, also before it was built.
    float DepthForRadius(float r) const;
    // Owned by the tool; rebuilt when profileStale is set.
    ToolMap* toolMap();

    // The depth table samples heights up to the current project's "MaxDepth"
    // when it is positive; the application sets this source. Without one,
    // or with a result of 0 or less, the tool's diameter is the limit.
    static float (*projectMaxDepth)();

private:
    std::unique_ptr<ToolMap> m_cachedToolMap;
};

Q_DECLARE_METATYPE(cncToolDef)
