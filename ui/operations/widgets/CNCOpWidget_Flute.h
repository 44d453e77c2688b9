#pragma once

#include "ui/operations/widgets/CNCOperationWidget.h"

class FlutingPatternWidget;

// The page of flutes: a groove along each shape with an entry ramp, a flat
// part and an exit ramp, chosen in the fluting pattern beside its picture.
// "Final Width" follows "Final Depth" through the tool's profile and back.
// Resizes and activations of the dialog coalesce into one pending redraw.
class CNCOpWidget_Flute : public CNCOperationWidget
{
    Q_OBJECT

public:
    explicit CNCOpWidget_Flute(QWidget* parent = nullptr);
    ~CNCOpWidget_Flute() override;

    void setupForKind(int kind) override;
    void buildLayout() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Recomputes the width and redraws the picture.
    void refresh();
    bool refreshPending() const { return pendingTimer != -1; }

    QDoubleSpinBox* sbFinalWidth = nullptr;
    FlutingPatternWidget* pattern = nullptr;

public slots:
    void onMaxFinalWidthChanged(double width);
    void onFinalDepthChangedForWidth();

protected:
    void loadKindValues(CutSetting* operation) override;
    void storeKindValues(CutSetting* operation) override;
    void applyToolDefaults() override;
    void updateControls() override { }
    void updateKindControls() override { refresh(); }
    void afterValueEdited() override { refresh(); }
    void updatePreviewPictures() override { refresh(); }
    void afterToolSelected() override { refresh(); }
    void validate() override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void setFinalWidthRange();
    void scheduleRefresh(int milliseconds);
    double toDisplay(float millimetres) const;
    float fromDisplay(double shown) const;

    int pendingTimer = -1;
    bool laidOut = false;
};
