#pragma once

#include "CoreGui/laser/ProtocolOption.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class Protocol;
class UiStyle;

namespace ProtocolSettings {

// The widgets of a protocol's option table on a settings page. The owner
// creates one per page, sets the style, creates a widget for every option it
// shows (in table order, so that group boxes exist before their members),
// adds the returned rows to its layout and calls RefreshDependencies once.
// Edits are reported by SettingChanged and reach the device settings only
// through ApplySettings. The widgets belong to the page; this object keeps
// pointers to them. GUI thread only.
class ProtocolSettingsUI : public QObject
{
    Q_OBJECT
public:
    // settings is the device's settings object; it must outlive this object.
    ProtocolSettingsUI(Protocol* protocol, QJsonObject& settings);
    ~ProtocolSettingsUI() override;

    // A null style keeps the one set before.
    void setStyle(UiStyle* value)
    {
        if (value) style = value;
    }

    // The row to add to the page for a top-level option. A member of a group
    // is put into its group's box and gives null, as does an option that
    // cannot be shown: an unknown type, choice lists of different lengths, a
    // stored value that is none of the choices, or a group not created yet.
    QWidget* CreateSettingWidget(const ProtocolOption& option, QWidget* page);
    // The enabled states as the check boxes say, without reporting edits.
    void RefreshDependencies();
    // Reports the edit when emitSignal is set; a check box also switches the
    // options that it enables on or off.
    void OnSettingChanged(const QString& name, bool emitSignal);
    // The widget that carries the option's value, or null.
    QWidget* FindWidget(const QString& name) const;
    // Writes every shown option's value into the device settings, in table
    // order; options without a widget keep their stored values.
    void StoreSettings();
    void ApplySettings() { StoreSettings(); }
    // Writes one value under the option's key as the type its widget stores
    // (check box bool, line edit text, number entry float) or, for the choice
    // widgets, its value kind. False, and nothing written, for an unknown kind
    // or a value that does not convert ("abc" for an int).
    bool StoreValue(const ProtocolOption& option, const QVariant& value);

signals:
    void SettingChanged(QString name);

private slots:
    void onProtocolCheckClicked(bool checked);
    void onProtocolComboChanged(int index);
    void onProtocolStringChanged(QString text);
    void onProtocolRadioClicked();
    void onProtocolSpinTextChanged(QString text);

private:
    QWidget* CreateComboBox(const ProtocolOption& option, QWidget* row, int index);
    QWidget* CreateLineEdit(const ProtocolOption& option, QWidget* row);
    QWidget* CreateRadioGroup(const ProtocolOption& option, QWidget* row, int index);
    QWidget* CreateNumberEntry(const ProtocolOption& option, QWidget* row);
    QWidget* CreateGroupBox(const ProtocolOption& option, QWidget* row);
    // Index of the stored value among the choices, or -1.
    int CurrentValueIndex(const ProtocolOption& option) const;
    QString SenderName() const;

    QJsonObject& settings;
    Protocol* protocol;
    UiStyle* style = nullptr;
    QHash<const QObject*, QString> senderNames;
    QHash<QString, QPointer<QWidget>> widgets;
    QList<ProtocolOption> optionTable;
    QHash<QString, ProtocolOption> options;
};

} // namespace ProtocolSettings
