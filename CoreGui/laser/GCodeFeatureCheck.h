#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

class UserDeviceDef;

// Which device features need which custom G-code blocks ("HasVacuum" needs
// "vacuum_on" and "vacuum_off"), and which of the features a device has
// switched on lack them in its flavour and its own blocks. The callers register
// the requirements; every Evaluate rebuilds the answers. Neither changes the
// device nor keeps a protocol.
class GCodeFeatureCheck
{
public:
    void SetDevice(const UserDeviceDef* device) { m_device = device; }

    // Appends the names not yet listed for the key (empty names skipped); an
    // empty key or list does nothing.
    void AddRequirement(const QString& featureKey, const QStringList& blocks);
    QStringList Requirements(const QString& featureKey) const;
    QStringList RequirementKeys() const;
    QStringList FeaturesRequiringBlock(const QString& block) const;

    // True when no switched-on feature lacks a block. False without a device,
    // without requirements, or when the device's protocol is not driven by
    // custom G-code text; nothing is evaluated then.
    bool Evaluate();

    QStringList Missing(const QString& featureKey) const;
    QStringList MissingKeys() const;
    // Display names of the key's missing blocks, in list order.
    QStringList MissingBlockNames(const QString& featureKey) const;
    QString BlockDisplayName(const QString& block) const;
    // The label of the protocol option named by the key.
    QString Label(const QString& featureKey) const;
    // Labels of the keys that have both a label and missing blocks.
    QStringList MissingLabels() const;

private:
    const UserDeviceDef* m_device = nullptr;
    QMap<QString, QStringList> m_requirements;
    QMap<QString, QStringList> m_missing;
    // Block name to (display name, description).
    QMap<QString, QPair<QString, QString>> m_blockNames;
    QMap<QString, QString> m_labels;
};
