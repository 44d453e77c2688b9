#include "ui/imports/MultiAxisSizeWidget.h"

#include "app/UiStyle.h"
#include "ui/imports/ImportWidgetsResources.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>

#include <algorithm>
#include <utility>

MultiAxisSizeWidget::MultiAxisSizeWidget(QWidget* parent, int axes)
    : QWidget(parent)
    , count(std::max(axes, 1))
{
    InitImportWidgetResources();
    for (int i = 0; i < count; ++i) {
        axisNames << QString();
        sizes << 100.0f;
        baseSizes << 100.0f;
        minSizes << 0.001f;
        maxSizes << 100000.0f;
        sizeSteps << 1.0f;
        sizeDecimals << 2;
    }
    grid = new QGridLayout;
    title = new QLabel(this);
    buttonLink = new QToolButton(this);
    buttonLink->setObjectName(QStringLiteral("tbSizeLink"));
    buttonReset = new QToolButton(this);
    buttonReset->setObjectName(QStringLiteral("tbSizeReset"));
    buttonScaleMode = new QToolButton(this);
    buttonScaleMode->setObjectName(QStringLiteral("tbSizeScaleMode"));
}

MultiAxisSizeWidget::~MultiAxisSizeWidget()
{
    // Never installed when the widget was not shown.
    if (!built) delete grid;
}

// --- Axis arithmetic ---------------------------------------------------------

float MultiAxisSizeWidget::toSize(int axis, float ratio) const
{
    return validAxis(axis) ? ratio * baseSizes[axis] : 0.0f;
}

float MultiAxisSizeWidget::toRatio(int axis, float size) const
{
    if (!validAxis(axis) || baseSizes[axis] == 0.0f) return 0.0f;
    return size / baseSizes[axis];
}

float MultiAxisSizeWidget::clampSize(int axis, float size) const
{
    if (!validAxis(axis)) return size;
    // The minimum wins when the two limits cross.
    return std::max(std::min(size, maxSizes[axis]), minSizes[axis]);
}

float MultiAxisSizeWidget::clampRatio(int axis, float ratio) const
{
    if (!validAxis(axis)) return 0.0f;
    const float s = toSize(axis, ratio);
    const float clamped = clampSize(axis, s);
    return clamped == s ? ratio : toRatio(axis, clamped);
}

float MultiAxisSizeWidget::size(int axis) const
{
    return validAxis(axis) ? sizes[axis] : 0.0f;
}

float MultiAxisSizeWidget::baseSize(int axis) const
{
    return validAxis(axis) ? baseSizes[axis] : 0.0f;
}

float MultiAxisSizeWidget::scale(int axis) const
{
    if (!built || !validAxis(axis)) return 0.0f;
    return toRatio(axis, sizes[axis]);
}

// --- Owner settings ------------------------------------------------------------

void MultiAxisSizeWidget::setTitle(const QString& text)
{
    if (title->text() == text) return;
    title->setText(text);
    relayout();
}

QString MultiAxisSizeWidget::titleText() const
{
    return title->text();
}

void MultiAxisSizeWidget::setAxisNames(const QStringList& names)
{
    const qsizetype n = std::min<qsizetype>(count, names.size());
    for (qsizetype i = 0; i < n; ++i)
        axisNames[i] = names[i];
}

void MultiAxisSizeWidget::setMinimumSizes(float value)
{
    minSizes.fill(value);
    configureSpinBoxes();
}

void MultiAxisSizeWidget::setMaximumSizes(float value)
{
    maxSizes.fill(value);
    configureSpinBoxes();
}

void MultiAxisSizeWidget::setSizeSteps(float value)
{
    sizeSteps.fill(value);
    configureSpinBoxes();
}

void MultiAxisSizeWidget::setSizeDecimals(int value)
{
    sizeDecimals.fill(value);
    configureSpinBoxes();
}

void MultiAxisSizeWidget::setSizeSuffix(const QString& suffix)
{
    if (suffix == sizeSuffix) return;
    sizeSuffix = suffix;
    if (sizeMode) configureSpinBoxes();
}

void MultiAxisSizeWidget::setSizeMode()
{
    if (sizeMode) return;
    sizeMode = true;
    appliedSizeMode = false;
    buttonScaleMode->setChecked(false);
    configureSpinBoxes();
}

void MultiAxisSizeWidget::setHorizontal(bool on)
{
    if (on == horizontal) return;
    appliedHorizontal = horizontal;
    horizontal = on;
    relayout();
}

void MultiAxisSizeWidget::setButtonToolTips(
    const QString& link, const QString& scaleMode, const QString& reset)
{
    if (built) return;
    buttonLink->setToolTip(link);
    buttonScaleMode->setToolTip(scaleMode);
    buttonReset->setToolTip(reset);
}

void MultiAxisSizeWidget::setEditable(bool on)
{
    editable = on;
    updateEnabled();
}

void MultiAxisSizeWidget::setUiStyle(UiStyle* style)
{
    uiStyle = style;
    applyStyle();
}

void MultiAxisSizeWidget::setBaseSizes(const QList<float>& values)
{
    updating = true;
    const qsizetype n = std::min<qsizetype>(count, values.size());
    for (qsizetype i = 0; i < n; ++i)
        baseSizes[i] = values[i];
    updating = false;
    refresh();
}

void MultiAxisSizeWidget::setScales(const QList<float>& ratios)
{
    updating = true;
    const qsizetype n = std::min<qsizetype>(count, ratios.size());
    for (qsizetype i = 0; i < n; ++i)
        sizes[i] = toSize(int(i), clampRatio(int(i), ratios[i]));
    updating = false;
    refresh();
}

// --- Editing -----------------------------------------------------------------------

void MultiAxisSizeWidget::setAxisRatio(int axis, float ratio)
{
    if (!validAxis(axis)) return;
    sizes[axis] = toSize(axis, clampRatio(axis, ratio));
    if (!updating) refresh();
}

void MultiAxisSizeWidget::applyLinkedChange(int axis, float newSize)
{
    const float oldRatio = toRatio(axis, sizes[axis]);
    const float newRatio = toRatio(axis, newSize);
    sizes[axis] = newSize;
    for (int j = 0; j < count; ++j)
        if (j != axis) setAxisRatio(j, toRatio(j, sizes[j] + (newRatio - oldRatio) * baseSizes[j]));
    refresh();
    updating = false;
}

void MultiAxisSizeWidget::onAxisSpinBoxValueChanged(double value, int axisIdx)
{
    if (updating || !validAxis(axisIdx)) return;
    float size = float(value);
    if (!sizeMode) size = toSize(axisIdx, size * 0.01f);
    if (linked) {
        updating = true;
        applyLinkedChange(axisIdx, size);
    } else {
        sizes[axisIdx] = size;
        refresh();
    }
}

void MultiAxisSizeWidget::onButtonLinkClicked()
{
    linked = buttonLink->isChecked();
}

void MultiAxisSizeWidget::onButtonResetClicked()
{
    updating = true;
    const qsizetype n = std::min(sizes.size(), baseSizes.size());
    for (qsizetype i = 0; i < n; ++i)
        sizes[i] = clampSize(int(i), baseSizes[i]);
    updating = false;
    refresh();
}

void MultiAxisSizeWidget::onButtonScaleModeClicked()
{
    if (sizeMode) {
        sizeMode = false;
        appliedSizeMode = true;
        buttonScaleMode->setChecked(true);
    } else {
        sizeMode = true;
        appliedSizeMode = false;
        buttonScaleMode->setChecked(false);
    }
    configureSpinBoxes();
}

// --- Controls ----------------------------------------------------------------------

void MultiAxisSizeWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!built) buildUi();
}

void MultiAxisSizeWidget::buildUi()
{
    if (built) return;
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(4);
    setLayout(grid);
    QWidget* previous = nullptr;
    for (int i = 0; i < count; ++i) {
        auto* label = new QLabel(this);
        auto* spin = new QDoubleSpinBox(this);
        spin->setObjectName(QStringLiteral("sbSizeAxis%1").arg(i));
        labels << label;
        spins << spin;
        spin->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (previous) setTabOrder(previous, spin);
        previous = spin;
        connect(spin, &QDoubleSpinBox::valueChanged, this,
            [this, i](double v) { onAxisSpinBoxValueChanged(v, i); });
    }

    QIcon lock(QStringLiteral(":/res/icons/padlock-4-128.png"));
    lock.addFile(QStringLiteral(":/res/icons/padlock-3-128.png"), QSize(128, 128), QIcon::Normal, QIcon::On);
    buttonLink->setIcon(lock);
    buttonLink->setCheckable(true);
    buttonLink->setChecked(linked);
    buttonLink->setIconSize(QSize(18, 18));
    setTabOrder(previous, buttonLink);
    connect(buttonLink, &QToolButton::clicked, this, &MultiAxisSizeWidget::onButtonLinkClicked);

    buttonReset->setIcon(QIcon(QStringLiteral(":/res/icons/ccw-2-128.png")));
    buttonReset->setIconSize(QSize(18, 18));
    setTabOrder(buttonLink, buttonReset);
    connect(buttonReset, &QToolButton::clicked, this, &MultiAxisSizeWidget::onButtonResetClicked);

    buttonScaleMode->setIcon(QIcon(QStringLiteral(":/res/icons/icoScale_Perc_128.png")));
    buttonScaleMode->setCheckable(true);
    buttonScaleMode->setChecked(!sizeMode);
    buttonScaleMode->setIconSize(QSize(18, 18));
    setTabOrder(buttonReset, buttonScaleMode);
    connect(buttonScaleMode, &QToolButton::clicked, this, &MultiAxisSizeWidget::onButtonScaleModeClicked);

    built = true;
    // The first layout always runs, whatever the orientation flags say.
    appliedHorizontal = !horizontal;
    relayout();
    configureSpinBoxes();
    applyStyle();
    updateEnabled();
}

void MultiAxisSizeWidget::relayout()
{
    if (!built) return;
    const bool wantTitle = !title->text().isEmpty();
    if (horizontal == appliedHorizontal && title->isVisibleTo(this) == wantTitle) return;
    while (grid->count() > 0)
        delete grid->takeAt(0);
    title->setVisible(wantTitle);
    if (wantTitle) {
        title->setMaximumHeight(30);
        grid->addWidget(title, 0, 0, 1, 3, Qt::AlignLeft | Qt::AlignVCenter);
    }
    const int firstRow = wantTitle ? 1 : 0;
    if (horizontal) {
        for (int i = 0; i < count; ++i) {
            grid->addWidget(labels[i], firstRow, 2 * i);
            grid->addWidget(spins[i], firstRow, 2 * i + 1);
        }
        grid->addWidget(buttonLink, firstRow, 2 * count);
        grid->addWidget(buttonReset, firstRow, 2 * count + 1);
        grid->addWidget(buttonScaleMode, firstRow, 2 * count + 2);
    } else {
        for (int i = 0; i < count; ++i) {
            grid->addWidget(labels[i], firstRow + i, 0);
            grid->addWidget(spins[i], firstRow + i, 1);
        }
        // The buttons' column: the last the title spans; never over the spin boxes.
        const int column = std::max(grid->columnCount() - 1, 2);
        grid->addWidget(buttonLink, firstRow, column);
        grid->addWidget(buttonReset, firstRow + 1, column);
        grid->addWidget(buttonScaleMode, firstRow + 2, column);
    }
    appliedHorizontal = horizontal;
}

void MultiAxisSizeWidget::configureSpinBoxes()
{
    if (!built) return;
    updating = true;
    for (int i = 0; i < count; ++i) {
        if (minSizes[i] > maxSizes[i]) std::swap(minSizes[i], maxSizes[i]);
        QDoubleSpinBox* spin = spins[i];
        if (sizeMode) {
            spin->setMaximum(maxSizes[i]);
            spin->setMinimum(minSizes[i]);
            spin->setSingleStep(sizeSteps[i]);
            spin->setDecimals(sizeDecimals[i]);
            spin->setSuffix(sizeSuffix);
            spin->setValue(sizes[i]);
        } else {
            spin->setMaximum(toRatio(i, maxSizes[i]) * 100.0);
            spin->setMinimum(toRatio(i, minSizes[i]) * 100.0);
            spin->setSingleStep(1.0);
            spin->setDecimals(2);
            spin->setSuffix(percentSuffix);
            spin->setValue(toRatio(i, sizes[i]) * 100.0);
        }
        labels[i]->setText(axisNames[i]);
    }
    appliedSizeMode = sizeMode;
    updating = false;
}

void MultiAxisSizeWidget::refresh()
{
    if (!built) return;
    updating = true;
    for (int i = 0; i < count; ++i)
        spins[i]->setValue(sizeMode ? double(sizes[i]) : double(toRatio(i, sizes[i])) * 100.0);
    updateEnabled();
    updating = false;
    emit ValuesChanged();
}

void MultiAxisSizeWidget::updateEnabled()
{
    for (QDoubleSpinBox* spin : std::as_const(spins))
        spin->setEnabled(editable);
    buttonLink->setEnabled(editable);
    buttonReset->setEnabled(editable);
}

void MultiAxisSizeWidget::applyStyle()
{
    if (!built) return;
    const QString titleSheet = uiStyle ? uiStyle->styleSheet(QStringLiteral("SizeWidgetTitleLabel"))
                                       : QStringLiteral("QLabel { font-weight: bold; }");
    const QString axisSheet
        = uiStyle ? uiStyle->styleSheet(QStringLiteral("SizeWidgetAxisLabel")) : QString();
    const QString spinSheet = uiStyle ? uiStyle->styleSheet(QStringLiteral("SizeWidgetSpinBox")) : QString();
    const QString buttonSheet = uiStyle ? uiStyle->styleSheet(QStringLiteral("SizeWidgetToolButton"))
                                        : QStringLiteral("QToolButton { padding: 4px; }");
    const QSize iconSize = uiStyle ? uiStyle->iconSize(1) : QSize(18, 18);
    title->setStyleSheet(titleSheet);
    for (QToolButton* button : { buttonLink, buttonReset, buttonScaleMode }) {
        button->setStyleSheet(buttonSheet);
        button->setIconSize(iconSize);
    }
    for (QLabel* label : std::as_const(labels))
        label->setStyleSheet(axisSheet);
    for (QDoubleSpinBox* spin : std::as_const(spins))
        spin->setStyleSheet(spinSheet);
}
