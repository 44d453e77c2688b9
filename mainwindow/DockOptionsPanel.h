#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class Preferences;
class QNumEntry;

// The options of docking and nesting on the docking toolbar: move as group,
// lock inner objects, padding and edge buffer. Every user change is stored
// in the preferences at once and followed by LE_SAVE_PREFS; values the
// window sets itself (sync, unit switch) are not stored.
class DockOptionsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit DockOptionsPanel(QWidget* parent = nullptr);

    // The preferences into the widgets.
    void syncFromPreferences();
    // Inch display for design units in inches.
    void setInches(bool inches);

    QCheckBox* moveAsGroupBox() const { return m_moveAsGroup; }
    QCheckBox* lockInnerBox() const { return m_lockInner; }
    QNumEntry* paddingField() const { return m_padding; }
    QNumEntry* edgeBufferField() const { return m_edgeBuffer; }

private:
    // Stores the field's value in the preference when it moved by 0.001 mm
    // or more; true when stored.
    bool storeField(QNumEntry* field, float Preferences::*key);
    void fieldFinished(QNumEntry* field, float Preferences::*key);

    QCheckBox* m_moveAsGroup = nullptr;
    QCheckBox* m_lockInner = nullptr;
    QNumEntry* m_padding = nullptr;
    QNumEntry* m_edgeBuffer = nullptr;
    // Set while the window itself writes the fields.
    bool m_guard = false;
};
