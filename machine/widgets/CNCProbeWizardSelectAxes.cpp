/*
 * Lets the user tick the axes to probe and hands the choice to the wizard and the working probe. A
 * change of a tick runs through a slot to activate, which redraws the picture and enables Next
 * when a box is ticked; acceptNext then turns the ticks into signed directions. Tool length probes
 * and Z blocks get a fixed downward Z in activate, because the wizard passes over the page without
 * calling acceptNext. m_updating holds back activate while it fills the boxes itself.
 */
#include "machine/widgets/CNCProbeWizardSelectAxes.h"
#include "ui_CNCProbeWizardSelectAxes.h"

#include "app/Core_Theme.h"
#include "cnc/cncProbeDef.h"
#include "controls/StyleSheetNamed.h"
#include "core/AppContext.h"
#include "machine/widgets/CNCProbeWizardWidget.h"
#include "machine/widgets/MachineWidgetResources.h"
#include "machine/widgets/ProbePictures.h"

#include <QPainter>

CNCProbeWizardSelectAxes::CNCProbeWizardSelectAxes(cncProbeDef* probe, CNCProbeWizardWidget* wizard)
    : CNCProbeWizardStepBase(wizard)
    , ui(std::make_unique<Ui::CNCProbeWizardSelectAxes>())
    , m_probe(probe)
{
    InitMachineWidgetResources();
    ui->setupUi(this);
    const QString large = StyleSheetNamed(QStringLiteral("CheckBoxLargeVariant"));
    for (QCheckBox* check : { ui->cbXPos, ui->cbXNeg, ui->cbYPos, ui->cbYNeg, ui->cbZPos })
        check->setStyleSheet(check->styleSheet() + large);
    // Hidden explicitly, so isHidden tells these two from the others in _onBtnAllAxes even while
    // the whole page is not on screen.
    ui->cbXNeg->hide();
    ui->cbYNeg->hide();
    ui->lblHeader->setStyleSheet(StyleSheetNamed(QStringLiteral("LabelWizardMoveWarning")));
    ui->pbAllAxes->setStyleSheet(
        ui->pbAllAxes->styleSheet() + QStringLiteral("QPushButton { font-weight: bold; }"));
    ui->lblDiagram->setStyleSheet(StyleSheetNamed(QStringLiteral("Diagram")));
    connect(ui->pbAllAxes, &QPushButton::clicked, this, &CNCProbeWizardSelectAxes::_onBtnAllAxes);
    // Qt 6.4 has no checkStateChanged yet; stateChanged carries the same state.
    connect(ui->cbXPos, &QCheckBox::stateChanged, this, &CNCProbeWizardSelectAxes::_onCbXPosStateChanged);
    connect(ui->cbXNeg, &QCheckBox::stateChanged, this, &CNCProbeWizardSelectAxes::_onCbXNegStateChanged);
    connect(ui->cbYPos, &QCheckBox::stateChanged, this, &CNCProbeWizardSelectAxes::_onCbYPosStateChanged);
    connect(ui->cbYNeg, &QCheckBox::stateChanged, this, &CNCProbeWizardSelectAxes::_onCbYNegStateChanged);
    connect(ui->cbZPos, &QCheckBox::stateChanged, this, &CNCProbeWizardSelectAxes::_onCbZPosStateChanged);
}

CNCProbeWizardSelectAxes::~CNCProbeWizardSelectAxes() = default;

QCheckBox* CNCProbeWizardSelectAxes::box(const char* name) const
{
    return findChild<QCheckBox*>(QString::fromLatin1(name));
}

QImage CNCProbeWizardSelectAxes::diagram() const
{
    return ui->lblDiagram->pixmap().toImage();
}

void CNCProbeWizardSelectAxes::updateTexts()
{
    ui->lblHeader->setText(tr("Probe axes"));
    ui->lblHeader->setToolTip(
        tr("Probe axes in the default, X and Y towards positive, but Z will probe only down."));
    ui->pbAllAxes->setText(tr("All"));
}

void CNCProbeWizardSelectAxes::activate()
{
    // Ticks are loaded when the name differs from the last one loaded. A tick made by the user
    // comes back here with the same name and is not overwritten; choosing a probe with another
    // name loads its stored axes.
    if (m_probe->Name() != m_loadedName) {
        // setChecked fires the state slots at once; without this flag a change would call activate
        // again before m_loadedName is set, and the boxes would be loaded anew.
        m_updating = true;
        m_selection = m_probe->AxesSelection();
        const AxisPosition& s = m_selection;
        // The sign picks the box: a stored x of -1 ticks the hidden cbXNeg and leaves cbXPos
        // clear, while Z is ticked for a negative value.
        ui->cbXPos->setChecked(s.x.hasValue && s.x.value > 0);
        ui->cbXNeg->setChecked(s.x.hasValue && s.x.value < 0);
        ui->cbYPos->setChecked(s.y.hasValue && s.y.value > 0);
        ui->cbYNeg->setChecked(s.y.hasValue && s.y.value < 0);
        ui->cbZPos->setChecked(s.z.hasValue && s.z.value < 0);
        m_loadedName = m_probe->Name();
        m_updating = false;
    }
    updateDiagram();
    emit showNext(true);
    bool next = false;
    if (m_probe->Type() == PT_TOOL || m_probe->Type() == PT_ZBLOCK) {
        m_selection.x.hasValue = false;
        m_selection.y.hasValue = false;
        m_selection.z = { -1.0f, true };
        AxisPosition& wizardAxes = wizard->axisSelection();
        wizardAxes.x = m_selection.x;
        wizardAxes.y = m_selection.y;
        wizardAxes.z = m_selection.z;
        next = true;
    } else {
        for (QCheckBox* check : { ui->cbXPos, ui->cbXNeg, ui->cbYPos, ui->cbYNeg, ui->cbZPos })
            next = next || check->isChecked();
    }
    emit requestNextEnabled(next);
    emit requestPrevEnabled(true);
}

bool CNCProbeWizardSelectAxes::acceptNext()
{
    // An axis without a tick keeps the defaults of AxisPosition. +X gives 1, and a negative
    // direction kept from the probe gives -1.
    AxisPosition selection;
    if (ui->cbXPos->isChecked())
        selection.x = { 1.0f, true };
    else if (ui->cbXNeg->isChecked())
        selection.x = { -1.0f, true };
    if (ui->cbYPos->isChecked())
        selection.y = { 1.0f, true };
    else if (ui->cbYNeg->isChecked())
        selection.y = { -1.0f, true };
    if (ui->cbZPos->isChecked()) selection.z = { -1.0f, true };
    AxisPosition& wizardAxes = wizard->axisSelection();
    wizardAxes.x = selection.x;
    wizardAxes.y = selection.y;
    wizardAxes.z = selection.z;
    m_probe->SetAxesSelection(selection);
    // Forgetting the name makes the next activate load a named probe's boxes again, from the
    // selection just stored in it.
    m_loadedName.clear();
    return true;
}

bool CNCProbeWizardSelectAxes::isSkipped()
{
    return m_probe->Type() == PT_TOOL || m_probe->Type() == PT_ZBLOCK;
}

void CNCProbeWizardSelectAxes::updateDiagram()
{
    const bool dark = theApp.theme && theApp.theme->colorScheme() == 1;
    QImage picture(ProbeAxesBackground(dark));
    // Without a background the label keeps the picture it had.
    if (picture.isNull()) return;
    picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // The block ends the painter before the image is converted to a pixmap.
        QPainter painter(&picture);
        const QRect all = picture.rect();
        painter.drawImage(
            all, QImage(ProbeAxesLayer('X', ui->cbXPos->isChecked() || ui->cbXNeg->isChecked(), dark)));
        painter.drawImage(
            all, QImage(ProbeAxesLayer('Y', ui->cbYPos->isChecked() || ui->cbYNeg->isChecked(), dark)));
        painter.drawImage(all, QImage(ProbeAxesLayer('Z', ui->cbZPos->isChecked(), dark)));
    }
    QPixmap pixmap = QPixmap::fromImage(picture);
    // With a ratio of 2, a picture 600 pixels wide takes 300 in the layout, and the label gets
    // that size.
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    // The picture keeps its own size however tall another page made the wizard.
    ui->lblDiagram->setFixedSize(pixmap.deviceIndependentSize().toSize());
    ui->lblDiagram->setPixmap(pixmap);
}

void CNCProbeWizardSelectAxes::_onBtnAllAxes(bool)
{
    for (QCheckBox* check : { ui->cbXPos, ui->cbXNeg, ui->cbYPos, ui->cbYNeg, ui->cbZPos })
        if (!check->isHidden()) check->setChecked(true);
    if (!m_updating) activate();
}

// Keeps the two directions of an axis from being ticked together. Unticking the other box fires
// its own slot with Qt::Unchecked, which unticks nothing, so the two boxes do not call each other
// endlessly.
void CNCProbeWizardSelectAxes::untick(QCheckBox* other, int state)
{
    if (state != Qt::Unchecked) other->setChecked(false);
    if (!m_updating) activate();
}

void CNCProbeWizardSelectAxes::_onCbXPosStateChanged(int state)
{
    untick(ui->cbXNeg, state);
}

void CNCProbeWizardSelectAxes::_onCbXNegStateChanged(int state)
{
    untick(ui->cbXPos, state);
}

void CNCProbeWizardSelectAxes::_onCbYPosStateChanged(int state)
{
    untick(ui->cbYNeg, state);
}

void CNCProbeWizardSelectAxes::_onCbYNegStateChanged(int state)
{
    untick(ui->cbYPos, state);
}

void CNCProbeWizardSelectAxes::_onCbZPosStateChanged(int)
{
    if (!m_updating) activate();
}
