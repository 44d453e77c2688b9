// Which checked options of the custom G-code page lack the blocks they need.
#include "ui/device/widgets/CustomGCodeConfig.h"

#include "CoreGui/laser/GCodeFeatureCheck.h"
#include "controls/BlockEdit.h"
#include "ui/widgets/ProtocolSettingsUI.h"

#include <QCheckBox>
#include <QLayout>
#include <QScrollArea>

#include "ui_CustomGCodeConfig.h"

QStringList CustomGCodeConfig::MissingBlocks(const QString& featureKey) const
{
    QStringList missing;
    if (!requirements || featureKey.isEmpty()) return missing;
    for (const QString& block : requirements->Requirements(featureKey)) {
        const BlockEdit* editor = blockEditors.value(block);
        // An empty editor that shows the flavour's default still has code.
        if (editor && editor->toPlainText().isEmpty() && editor->placeholderText().isEmpty())
            missing.append(block);
    }
    return missing;
}

QStringList CustomGCodeConfig::MisconfiguredFeatures() const
{
    QStringList keys;
    if (!requirements) return keys;
    for (const QString& key : requirements->RequirementKeys()) {
        const auto* box = qobject_cast<QCheckBox*>(OptionWidget(key));
        if (box && box->isChecked() && !MissingBlocks(key).isEmpty()) keys.append(key);
    }
    return keys;
}

void CustomGCodeConfig::DisableMisconfiguredFeatures()
{
    if (!requirements) return;
    for (const QString& key : MisconfiguredFeatures()) {
        if (auto* box = qobject_cast<QCheckBox*>(OptionWidget(key))) {
            box->setChecked(false);
            if (settingsUi) settingsUi->OnSettingChanged(key, true);
        }
    }
}

void CustomGCodeConfig::ScrollToBlock(const QString& block)
{
    BlockEdit* editor = blockEditors.value(block);
    if (!editor) return;
    // Rows built a moment ago have no place yet until their layout runs.
    if (QLayout* layout = ui->scrollCustomBase->layout()) layout->activate();
    ui->scrollCustom->ensureWidgetVisible(editor, 50, 50);
}
