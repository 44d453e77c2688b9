#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QToolButton;
class UiStyle;

// Edits a size along several axes, as absolute sizes or as percentages of a
// base size per axis, with a lock that moves the axes together (in
// percentage points of each axis's own base), a reset to the base sizes and
// a switch between the two displays. Sizes are in the owner's unit. The
// controls are built on the first show; until then the widget only stores
// what it is given, so an owner can set everything up beforehand.
class MultiAxisSizeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MultiAxisSizeWidget(QWidget* parent = nullptr, int axes = 3);
    ~MultiAxisSizeWidget() override;

    void setTitle(const QString& title);
    void setAxisNames(const QStringList& names);
    void setMinimumSizes(float value);
    void setMaximumSizes(float value);
    void setSizeSteps(float value);
    void setSizeDecimals(int value);
    void setSizeSuffix(const QString& suffix);
    // Switches from percentages to sizes.
    void setSizeMode();
    void setHorizontal(bool on);
    // Only before the first show: link, scale-mode and reset buttons.
    void setButtonToolTips(const QString& link, const QString& scaleMode, const QString& reset);
    void setEditable(bool on);
    void setUiStyle(UiStyle* style);
    void setBaseSizes(const QList<float>& values);
    // Sizes as ratios of the base sizes, each kept within its axis's limits.
    void setScales(const QList<float>& ratios);
    // Entered size over base size; 0 before the first show.
    float scale(int axis) const;

    int axisCount() const { return count; }
    bool isBuilt() const { return built; }
    bool isLinked() const { return linked; }
    bool inSizeMode() const { return sizeMode; }
    bool isEditable() const { return editable; }
    float size(int axis) const;
    float baseSize(int axis) const;
    QString sizeSuffixText() const { return sizeSuffix; }
    QString titleText() const;
    QList<QDoubleSpinBox*> spinBoxes() const { return spins; }
    QList<QLabel*> axisLabels() const { return labels; }
    QToolButton* linkButton() const { return buttonLink; }
    QToolButton* resetButton() const { return buttonReset; }
    QToolButton* scaleModeButton() const { return buttonScaleMode; }

    float toSize(int axis, float ratio) const;
    float toRatio(int axis, float size) const;
    float clampSize(int axis, float size) const;
    float clampRatio(int axis, float ratio) const;

    void configureSpinBoxes();
    void refresh();
    void relayout();
    void applyStyle();
    void updateEnabled();

signals:
    void ValuesChanged();

public slots:
    void onAxisSpinBoxValueChanged(double value, int axisIdx);
    void onButtonLinkClicked();
    void onButtonResetClicked();
    void onButtonScaleModeClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool validAxis(int axis) const { return axis >= 0 && axis < count; }
    void buildUi();
    void setAxisRatio(int axis, float ratio);
    void applyLinkedChange(int axis, float newSize);

    int count;
    QStringList axisNames;
    QList<float> sizes;
    QList<float> baseSizes;
    QList<float> minSizes;
    QList<float> maxSizes;
    QList<float> sizeSteps;
    QList<int> sizeDecimals;
    QString sizeSuffix = QStringLiteral(" mm");
    QString percentSuffix = QStringLiteral(" %");
    UiStyle* uiStyle = nullptr;
    bool linked = true;
    bool sizeMode = false;
    bool appliedSizeMode = true;
    bool horizontal = false;
    bool appliedHorizontal = true;
    bool editable = true;
    bool built = false;
    bool updating = false;

    QGridLayout* grid = nullptr;
    QLabel* title = nullptr;
    QList<QLabel*> labels;
    QList<QDoubleSpinBox*> spins;
    QToolButton* buttonLink = nullptr;
    QToolButton* buttonReset = nullptr;
    QToolButton* buttonScaleMode = nullptr;
};
