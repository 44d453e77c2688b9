#pragma once

#include "cnc/CutBase.h"
#include "cnc/OperationType.h"
#include "cnc/cncToolDef.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class DataPropertyMap;
class QJsonObject;

// An operation: one machining step of a job. User operations are of the
// kinds derived from Cut_Cnc; plain CutSetting objects serve as defaults.
class CutSetting : public CutBase
{
public:
    using ValueVisitor = std::function<void(const QString&, const QVariant&)>;

    CutSetting();
    ~CutSetting() override;
    CutSetting(const CutSetting&) = delete;
    CutSetting& operator=(const CutSetting&) = delete;

    QStringList warnings;
    QStringList errors;
    bool hasError = false;
    bool isLinkPrimary = false;
    QString name;
    cncToolDef ToolDef;
    int buildIndex = 0;
    bool doOutput = true;
    QColor paintColor = QColor(255, 255, 255, 255);
    bool vacuum = false;
    bool coolant = false;
    bool regenerateTabs = false;
    CutSetting* frontLink = nullptr; // not owned
    CutSetting* backLink = nullptr; // not owned
    QList<int> pendingShapeIds;

    void WriteJson(QJsonObject& obj) const override;
    void WriteXml(QXmlStreamWriter& writer) const override;

    bool IsPocket() const override { return GetType() == OpType_Pocket; }
    bool IsProfile() const override { return GetType() == OpType_Profile; }
    bool IsImage() const override { return GetType() == OpType_Image; }
    bool IsProfileKind() const override { return GetType() == OpType_Profile; }
    bool IsPocketKind() const override { return GetType() == OpType_Pocket; }
    bool IsRestPocket() const override { return GetType() == OpType_RestPocket; }
    bool IsDrill() const override { return GetType() == OpType_Drill; }
    float CuttingSpeed() const override { return 10.0f; }

    virtual void ResetToDefaults();
    // A new operation owned by the caller.
    virtual CutSetting* Clone() const;
    // False, and nothing copied, unless other is of the same kind.
    virtual bool CopyValuesFrom(const CutSetting& other);
    virtual void ApplyStockThickness(float thickness) { }
    virtual const DataPropertyMap& GetSchema() const;
    virtual int GetType() const { return OpType_None; }
    // Positive: the tool centre runs outside the shape's outline.
    virtual float ToolCenterOffset() const { return 0.0f; }
    virtual bool IsDrilling() const { return false; }
    virtual void SetValues(const QMap<QString, QVariant>& values);
    // A name the schema lacks, or an inconvertible value, changes nothing.
    virtual void SetValue(const QString& name, const QVariant& value);
    virtual void SerializeMeta(QMap<QString, QVariant>& meta) const;
    virtual void ForEachValue(const ValueVisitor& visit) const;

    void ClearResults();
    void ClearLinkedResults();
    void CopyBaseValues(const CutSetting& other);
    bool SupportsTabs() const;
    bool TabsEnabled() const;
    void SetTabsEnabled(bool enabled);
    void MarkTabsForRegeneration() { regenerateTabs = true; }
    // Saved shape IDs, negative ones left out, ascending, space separated.
    static QString ShapesTextFromIds(QList<int> savedIds);
    void ParseShapesText(const QString& text);
    // Leaves the link chain; the neighbours are joined.
    void Unlink();

    QString TypeKey() const;
    static QString TypeKeyOf(int type);
    static QString TypeDisplayName(int type);
    static CutSetting* CreateFromTypeKey(const QString& key);
    static CutSetting* CreateFromJson(const QJsonObject& obj);

protected:
    // The toolpath result holder lives in Cut_Cnc; a plain CutSetting has none.
    virtual void ReleaseResult() { }
};
