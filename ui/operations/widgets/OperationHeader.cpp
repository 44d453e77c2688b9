/*
 * Builds the header strip and runs the two dialogs behind its buttons. Each dialog starts from the
 * current value, and only an accepted one changes the value and the button's icon. The values are
 * plain fields, so code that assigns color or layerIndex must set the matching icon itself, for
 * which the two static icon functions serve.
 */
#include "ui/operations/widgets/OperationHeader.h"

#include "app/widgets/LayerIcons.h"
#include "ui/operations/widgets/LayerGridChooser.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

OperationHeader::OperationHeader(QWidget* parent)
    : QWidget(parent)
{
    lblName = new QLabel(tr("Name"), this);
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("leName"));
    cbOutput = new QCheckBox(tr("Output"), this);
    cbOutput->setObjectName(QStringLiteral("cbOutput"));
    pbColor = new QPushButton(tr("Paint Color"), this);
    pbColor->setObjectName(QStringLiteral("pbColor"));
    cbAutoUseLayer = new QCheckBox(tr("Auto Use Layer"), this);
    cbAutoUseLayer->setObjectName(QStringLiteral("cbAutoUseLayer"));
    pbLayer = new QPushButton(this);
    pbLayer->setObjectName(QStringLiteral("pbLayer"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblName, 0, 0);
    grid->addWidget(nameEdit, 0, 1);
    grid->addWidget(cbOutput, 0, 2);
    grid->addWidget(pbColor, 0, 3);
    grid->addWidget(cbAutoUseLayer, 1, 2);
    grid->addWidget(pbLayer, 1, 3);
    grid->setColumnStretch(1, 1);

    connect(pbColor, &QPushButton::clicked, this, &OperationHeader::onPbColorClicked);
    connect(pbLayer, &QPushButton::clicked, this, &OperationHeader::onPbLayerClicked);
}

QIcon OperationHeader::colorIcon(const QColor& color)
{
    QPixmap swatch(32, 24);
    swatch.fill(color);
    return QIcon(swatch);
}

QIcon OperationHeader::layerIcon(int index)
{
    // The range is checked first, so index 30 gives an empty icon and LayerIcon is not called.
    return index >= 0 && index < LayerGridChooser::LayerButtonCount ? LayerIcon(index) : QIcon();
}

void OperationHeader::onPbLayerClicked()
{
    LayerGridChooser chooser(this);
    chooser.chosenLayer = layerIndex;
    // Cancelling leaves both the index and the icon as they were.
    if (chooser.exec() != QDialog::Accepted) return;
    layerIndex = chooser.chosenLayer;
    // An index outside the swatches can come back unchanged, and layerIcon then clears the
    // button's picture.
    pbLayer->setIcon(layerIcon(layerIndex));
}

void OperationHeader::onPbColorClicked()
{
    QColorDialog dialog(color, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // selectedColor is the colour confirmed by the user, so it is read only after acceptance.
    color = dialog.selectedColor();
    pbColor->setIcon(colorIcon(color));
}
