#include "CoreGui/laser/GCodeFeatureCheck.h"

#include "CoreGui/laser/CustomGCodeDefinition.h"
#include "CoreGui/laser/DeviceProtocol.h"
#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/GCodeTemplateEngine.h"
#include "CoreGui/laser/Protocol.h"
#include "app/UserDeviceDef.h"
#include "core/JsonMembers.h"

#include <memory>

void GCodeFeatureCheck::AddRequirement(const QString& featureKey, const QStringList& blocks)
{
    if (featureKey.isEmpty() || blocks.isEmpty()) return;
    const auto it = m_requirements.find(featureKey);
    if (it == m_requirements.end()) {
        m_requirements.insert(featureKey, blocks);
        return;
    }
    for (const QString& block : blocks)
        if (!block.isEmpty() && !it->contains(block)) it->append(block);
}

QStringList GCodeFeatureCheck::Requirements(const QString& featureKey) const
{
    return m_requirements.value(featureKey);
}

QStringList GCodeFeatureCheck::RequirementKeys() const
{
    return m_requirements.keys();
}

QStringList GCodeFeatureCheck::FeaturesRequiringBlock(const QString& block) const
{
    QStringList keys;
    if (block.isEmpty()) return keys;
    for (auto it = m_requirements.cbegin(); it != m_requirements.cend(); ++it)
        if (it->contains(block, Qt::CaseSensitive)) keys.append(it.key());
    return keys;
}

bool GCodeFeatureCheck::Evaluate()
{
    m_missing.clear();
    m_blockNames.clear();
    m_labels.clear();
    if (!m_device || m_requirements.isEmpty()) return false;

    // Binding a G-code protocol writes its defaults into the settings it is
    // given, so it works on a copy and the device stays as it was.
    UserDeviceDef copy = *m_device;
    std::unique_ptr<Protocol> protocol(CreateProtocol(&copy));
    if (!protocol || !protocol->IsCustomGCode()) return false;
    protocol->SetDevice(&copy);

    QString flavorKey = QStringLiteral("grbl");
    ReadJsonString(copy.Settings, QLatin1StringView("GCodeFlavor"), flavorKey);
    GCodeTemplateEngine engine;
    CustomGCodeDefinition definition(&engine);
    definition.SetFlavor(GCodeFlavorFromKey(flavorKey));
    ReadJsonVariantMap(copy.Settings, QLatin1StringView("GCodeBlocks"), definition.userBlocks);
    definition.LoadCustomGCodeDefaults();
    definition.LoadDefaults(false);
    m_blockNames = engine.blockInfo;

    for (const ProtocolOption& option : protocol->GetOptionTable())
        if (m_requirements.contains(option.Name)) m_labels.insert(option.Name, option.Label);
    protocol->SetDevice(nullptr);

    for (auto it = m_requirements.cbegin(); it != m_requirements.cend(); ++it) {
        const QByteArray key = it.key().toLatin1();
        bool on = false;
        ReadJsonBool(m_device->Settings, QLatin1StringView(key), on);
        if (!on) continue;
        QStringList absent;
        for (const QString& block : *it)
            if (!engine.HasBlock(block)) absent.append(block);
        if (!absent.isEmpty()) m_missing.insert(it.key(), absent);
    }
    return m_missing.isEmpty();
}

QStringList GCodeFeatureCheck::Missing(const QString& featureKey) const
{
    return m_missing.value(featureKey);
}

QStringList GCodeFeatureCheck::MissingKeys() const
{
    return m_missing.keys();
}

QStringList GCodeFeatureCheck::MissingBlockNames(const QString& featureKey) const
{
    QStringList names;
    for (const QString& block : m_missing.value(featureKey))
        names.append(BlockDisplayName(block));
    return names;
}

QString GCodeFeatureCheck::BlockDisplayName(const QString& block) const
{
    return m_blockNames.value(block).first;
}

QString GCodeFeatureCheck::Label(const QString& featureKey) const
{
    return m_labels.value(featureKey);
}

QStringList GCodeFeatureCheck::MissingLabels() const
{
    QStringList labels;
    for (auto it = m_missing.cbegin(); it != m_missing.cend(); ++it) {
        const auto label = m_labels.constFind(it.key());
        if (label != m_labels.cend()) labels.append(label.value());
    }
    return labels;
}
