#pragma once

#include "cnc/CutBase.h"
#include "cnc/LinkRule.h"
#include "cnc/OperationMessages.h"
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
class QXmlStreamReader;
class Shape;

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

    OperationMessages messages;
    QString label; // heading of the messages, written by every build
    bool isLinkPrimary = false;
    QString name;
    cncToolDef ToolDef;
    int buildIndex = 0; // position in the operation list at the last build, from 0
    int useCount = 0; // shapes on pages that use the operation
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
    // Kinds that cannot cut images drop bitmap shapes from a mixed list.
    virtual void FilterShapes(QList<Shape*>& shapes) const { }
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
    // The saved IDs of the operation's shapes in the project's registry:
    // negative ones left out, ascending, space separated.
    QString ShapesText() const;
    static QString ShapesTextFromIds(QList<int> savedIds);
    // "type" and every property; with withShapes also "shapes".
    QJsonObject ToJson(bool withShapes) const;
    void ParseShapesText(const QString& text);
    // Leaves the link chain; the neighbours are joined.
    void Unlink();

    // Built anew on every call.
    virtual LinkRuleSet GetLinkRules() const;
    bool FindLinkRule(int otherType, LinkRule& out) const;
    // Joins other (not linked yet) to this operation's chain; sets no flag.
    bool LinkTo(CutSetting* other);
    void SyncLinkedValues();
    void LinkAfter(CutSetting* other);
    void LinkBefore(CutSetting* other);
    void SetNextLink(CutSetting* op) { backLink = op; }
    void SetPrevLink(CutSetting* op) { frontLink = op; }
    CutSetting* LinkPrimary() const;
    const CutSetting* LinkOwnerOf(const QString& propertyName) const;
    QList<CutSetting*> LinkedOperations() const;
    // This operation's whole chain, front to back, itself included.
    QList<CutSetting*> LinkChain() const;
    bool LinksShareShapes() const;
    static bool LinkOrderAllows(const CutSetting* first, const CutSetting* second);
    // Gives op the values of edited (taken over) as one undo group "Change
    // cut settings"; for a chain member that is not the primary, the chain's
    // shared values are applied again and a changed chain order is a step of
    // the group too.
    static void ReplaceWithUndo(CutSetting* op, CutSetting* edited);

    QString TypeKey() const;
    static QString TypeKeyOf(int type);
    static QString TypeDisplayName(int type);
    static CutSetting* CreateFromTypeKey(const QString& key);
    static CutSetting* CreateFromJson(const QJsonObject& obj);
    // Reader on an operation's start tag; leaves it on the end tag. The new
    // operation is appended to the published registry (else the caller owns
    // it); an element whose "type" names no kind is skipped, giving null.
    static CutSetting* LoadFromXml(QXmlStreamReader& reader);

protected:
    // When a shape that is not a bitmap is present, every bitmap is removed;
    // a list of bitmaps only is left whole.
    static void DropBitmapsFromMixed(QList<Shape*>& shapes);

    // The toolpath result holder lives in Cut_Cnc; a plain CutSetting has none.
    virtual void ReleaseResult() { }
};
