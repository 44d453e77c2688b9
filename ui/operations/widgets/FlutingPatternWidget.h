#pragma once

#include "cnc/RampSettings.h"

#include <QSize>
#include <QWidget>

class QComboBox;
class QGridLayout;
class QLabel;
class QNumEntry;
class cncToolDef;

// Where the user picks the shapes and lengths of a flute's entry and exit
// ramps, each as a percentage of the run or as a distance, with the share
// of the run left flat and a picture of the flute. Percentages are taken of
// the reference length, which follows the run of the last picture.
class FlutingPatternWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FlutingPatternWidget(QWidget* parent = nullptr);

    void setupItems();
    void configureRampValue(QNumEntry* field, const RampSettings& ramp);
    void readRamps();
    void updateLabels();
    // Draws the flute for a tool and depth (mm), unless the ramps, depth,
    // picture size and tool are those of the last picture.
    void refreshPicture(const cncToolDef& tool, float depth);
    // The picture's size for the current layout.
    QSize targetSize() const;

    QComboBox* cbEntryShape = nullptr;
    QComboBox* cbEntryUnit = nullptr;
    QNumEntry* neEntryValue = nullptr;
    QComboBox* cbExitShape = nullptr;
    QComboBox* cbExitUnit = nullptr;
    QNumEntry* neExitValue = nullptr;
    QLabel* lblEntry = nullptr;
    QLabel* lblFlat = nullptr;
    QLabel* lblExit = nullptr;
    QLabel* lblLine = nullptr;
    QLabel* lblFlatPercent = nullptr;
    QLabel* lblPicture = nullptr;

    float referenceLength = 1000.0f;
    RampSettings entry;
    RampSettings exit;

signals:
    void optionChanged();
    void valueEdited();

public slots:
    void onShapeChanged();
    void onRampTypeChanged();
    void onRampValueChanged();

private:
    struct PictureInputs
    {
        RampSettings entry, exit;
        float depth = 0;
        QSize size;
        QByteArray toolHash;
        bool valid = false;
    };

    QGridLayout* grid = nullptr;
    PictureInputs lastPicture;
};
