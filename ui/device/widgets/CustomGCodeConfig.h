#pragma once

#include "CoreGui/laser/GCodeEmitState.h"
#include "CoreGui/laser/GCodeFlavor.h"

#include <QHash>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class BlockEdit;
class CustomGCodeDefinition;
class GCodeFeatureCheck;
class GCodeTemplateEngine;
class Protocol;
class QFrame;
class QGridLayout;
class QLabel;
class QLayout;
class QPushButton;
class UserDeviceDef;
namespace ProtocolSettings {
class ProtocolSettingsUI;
}
namespace Ui {
class CustomGCodeConfig;
}

// The device-settings page of a device driven by the configurable G-code
// protocol: one editor per command block of the flavour (the flavour's
// default as placeholder, the device's own text when it has one), a check
// of each block 400 ms after the last keystroke with a preview of what it
// produces, the flavour choice, the protocol's options and the device's
// custom alarm and error code tables.
//
// The page edits only its widgets; Apply writes them into the device and its
// protocol, and the owner saves the profile.
class CustomGCodeConfig : public QWidget
{
    Q_OBJECT

public:
    // The wait after the last keystroke before a block is checked.
    static constexpr int CheckDelayMs = 400;

    explicit CustomGCodeConfig(QWidget* parent = nullptr);
    ~CustomGCodeConfig() override;

    // Attaches the device and its protocol (both kept, not owned), builds the
    // protocol's option widgets into settingLayout and all block rows.
    void SetDevice(UserDeviceDef* device, Protocol* protocol);
    // Which options need which blocks; kept, not owned. Null is ignored.
    void SetRequirements(GCodeFeatureCheck* requirements);
    // Writes the blocks, the two code tables, the flavour and the options
    // into the device and its protocol.
    void Apply();

    // Builds the block editors and the code tables for the current flavour
    // and custom blocks.
    void rebuildBlocks();

    int Flavor() const { return flavor; }
    // The device's own block texts as the editors hold them (non-empty
    // editors only).
    QMap<QString, QString> EditedBlocks() const;
    BlockEdit* BlockEditor(const QString& name) const { return blockEditors.value(name); }
    QStringList BlockNames() const { return blockEditors.keys(); }
    QLabel* ExampleLabel(const QString& name) const;
    QLabel* ErrorLabel(const QString& name) const;
    QLabel* WarningIcon(const QString& name) const;
    ProtocolSettings::ProtocolSettingsUI* SettingsUI() const { return settingsUi.get(); }
    // How many times a block was checked since the page was built; tests
    // count the checks of the live check.
    int CheckCount() const { return checkCount; }

    // Checks the block and refreshes its icon, example and error.
    void UpdateBlock(BlockEdit* editor);
    // The warning for an empty block that checked options need, or empty.
    QString EmptyBlockWarning(BlockEdit* editor) const;
    void BuildErrorCodeTable();
    void BuildAlarmCodeTable();
    void ClearBlocks();
    void ClearErrorCodeTable();
    void ClearAlarmCodeTable();

    // The checked options whose required blocks are missing on the page, in
    // the order of the requirements' keys; empty without requirements.
    QStringList MisconfiguredFeatures() const;
    bool HasNoMisconfiguredFeatures() const { return MisconfiguredFeatures().isEmpty(); }
    // The key's required blocks whose editor is empty and has no flavour
    // default to fall back on.
    QStringList MissingBlocks(const QString& featureKey) const;
    // Unchecks the options of the misconfigured features; the device follows
    // when the page is applied.
    void DisableMisconfiguredFeatures();
    // Scrolls the block's editor into view.
    void ScrollToBlock(const QString& block);

signals:
    void flavorChanged(GCodeFlavor Flavor);

private slots:
    void onCustomCheckTimer();
    void onCustomBlockChanged();
    void on_cmbFlavor_currentIndexChanged(int index);
    void SettingsCallback(const QString& name);
    void AddMoreLinesToCustomAlarmCodeBlock();
    void AddMoreLinesToCustomErrorCodeBlock();

private:
    struct BlockRow
    {
        QLabel* icon = nullptr;
        QLabel* example = nullptr;
        QLabel* error = nullptr;
    };
    // One of the two code tables; the texts and names tell them apart.
    struct CodeTable
    {
        const char* head;
        const char* headTip;
        const char* layoutName;
        const char* codeTitle;
        const char* descTitle;
        QString codePrefix;
        QString descPrefix;
        QList<QWidget*> widgets;
        QPointer<QFrame> frame;
        QPointer<QPushButton> button;
    };

    void AddBlockEditor(const QString& name, const QString& text, const QString& defaultText,
        const QString& label, const QString& tooltip);
    void BuildCodeTable(CodeTable& table, const QVariantMap& codes, void (CustomGCodeConfig::*slot)());
    void ClearCodeTable(CodeTable& table);
    void AddCodeRows(CodeTable& table, QGridLayout* grid, int first, int last);
    void AddMoreRows(CodeTable& table);
    // Reads the table's rows into the map: entries whose key is not a whole
    // number (which the table never shows) are kept.
    void ReadCodeTable(const CodeTable& table, QVariantMap& codes) const;
    void FitEditorHeight(BlockEdit* editor) const;
    void FillFlavorCombo();
    void CreateOptionWidgets();
    QString OptionLabel(const QString& key) const;
    QWidget* OptionWidget(const QString& name) const;
    QString StyleSheet(const QString& name) const;
    static QString EffectiveText(const BlockEdit* editor);

    std::unique_ptr<Ui::CustomGCodeConfig> ui;
    std::unique_ptr<GCodeTemplateEngine> engine;
    std::unique_ptr<CustomGCodeDefinition> definition;
    std::unique_ptr<ProtocolSettings::ProtocolSettingsUI> settingsUi;
    UserDeviceDef* device = nullptr;
    Protocol* protocol = nullptr;
    GCodeFeatureCheck* requirements = nullptr;
    int flavor = Flavor_Grbl;
    QMap<QString, QString> customBlocks;
    GCodeEmitState exampleVars;
    QMap<QString, BlockEdit*> blockEditors;
    QMap<QString, BlockRow> blockRows;
    QHash<const BlockEdit*, QString> editorNames;
    QList<QObject*> rowObjects;
    QTimer checkTimer;
    QPointer<BlockEdit> pendingEdit;
    QString iconPath;
    QPixmap warningPixmap;
    QMap<QString, QString> optionLabels;
    CodeTable errorTable;
    CodeTable alarmTable;
    bool inSettingsCallback = false;
    int checkCount = 0;
};
