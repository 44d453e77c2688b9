#pragma once

#include <QList>
#include <QWidget>

class QAction;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QPushButton;

// A compact labelled number field of the machine panels: a caption, a spin
// box and beside it a square button whose menu offers preset values.
// Choosing a preset puts it into the spin box. Subclasses fit range, presets
// and unit text to the control-panel units in updateUnits; converting the
// value itself is left to the owner.
class EasyFloatWidget : public QWidget
{
    Q_OBJECT

public:
    // Layout 1 puts the caption beside the field, right-aligned; any other
    // layout above it, centred, and layout 2 adds a stretch below.
    EasyFloatWidget(
        const QString& caption, const QList<float>& presets, int layout, QWidget* parent = nullptr);
    // The form made by the widget type registry: "Number", 0.1 to 100, layout 2.
    explicit EasyFloatWidget(QWidget* parent = nullptr);

    // Range, single step and decimals for the control-panel units, the value
    // kept and clamped; subclasses also relabel the presets and the suffix.
    virtual void updateUnits();

    void setCaption(const QString& text);
    // Shown as the spin box's suffix while units are shown.
    void setUnitText(const QString& text);
    void setShowUnits(bool show);
    // Without emitting valueChanged.
    void setValue(float value);
    float value() const;

    QDoubleSpinBox* spinBox() const { return m_spinBox; }
    QLabel* captionLabel() const { return m_caption; }
    QPushButton* menuButton() const { return m_menuButton; }
    QMenu* menu() const { return m_menu; }
    const QList<float>& presets() const { return m_presets; }
    const QList<QAction*>& presetActions() const { return m_presetActions; }

signals:
    void valueChanged(float value);

private slots:
    void _onButtonClicked();
    void _onActionTriggered();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Puts the presets in force and labels each action "%1 %2" with the unit.
    void usePresets(const QList<float>& presets, const QString& unitLabel);
    void choosePreset(int index);

    QDoubleSpinBox* m_spinBox = nullptr;
    QLabel* m_caption = nullptr;
    // Buttons that choose a preset by position; the widget makes none itself.
    QList<QObject*> m_presetButtons;
    QList<QAction*> m_presetActions;
    QList<float> m_presets;
    QPushButton* m_menuButton = nullptr;
    QMenu* m_menu = nullptr;
    QString m_unitText;
    bool m_showUnits = true;
};
