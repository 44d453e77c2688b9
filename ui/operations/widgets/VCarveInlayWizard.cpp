/*
 * Runs the pages of the V-carve inlay assistant, from the kind of inlay through shared tools and
 * values to the plug options and a summary. The constructor fills the number fields and ties
 * dependent controls together, and nextId() leaves out the plug page when only a pocket is wanted.
 * PickTool() serves all three tool buttons and stores each tool straight into the inherited
 * choices, while the remaining choices are read from the widgets in accept(). The Next button
 * follows from which tools are present, so it is worked out again after a pick, a toggle or a
 * change of page. Lengths are kept in millimetres, whatever unit the fields show.
 */
#include "ui/operations/widgets/VCarveInlayWizard.h"

#include "ui_VCarveInlayWizard.h"

#include "app/Preferences.h"
#include "cnc/OperationType.h"
#include "cnc/ProjectOperationsBinding.h"
#include "cnc/cncToolLibrary.h"
#include "controls/NumberText.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "ui/operations/widgets/OperationPictures.h"

#include <QFile>
#include <QIcon>
#include <QTransform>

namespace {

// These ids must match the order of the pages in the form. The first page, 0, is written as a
// plain number in nextId().
constexpr int PagePlug = 2;
constexpr int PageSummary = 3;
constexpr int PageShared = 1;

// The stored defaults, all four or none: a negative value is one never stored.
bool StoredDefaults(float values[4])
{
    const Preferences* prefs = theApp.preferences;
    if (!prefs) return false;
    // The order must match the rows of the table in SetupFields(), which reads these values by
    // index. They are in millimetres. One negative value among the four makes the caller use the
    // built-in starts for all of them.
    values[0] = prefs->VInlayDepth;
    values[1] = prefs->VInlaySurfaceGap;
    values[2] = prefs->VInlayGlueGap;
    values[3] = prefs->VInlayBorderGap;
    for (int i = 0; i < 4; ++i)
        if (values[i] < 0.0f) return false;
    return true;
}

// A missing project counts as metric.
bool MetricProject()
{
    const ProjectOperationsBinding* binding = ProjectOperationsBinding::Current();
    return !binding || binding->cncSetup.ProjUnits != 0;
}

} // namespace

VCarveInlayWizard::VCarveInlayWizard(QWidget* parent)
    : QWizard(parent)
    , ui(std::make_unique<Ui::VCarveInlayWizard>())
{
    // SetupFields() works on the widgets made here. setupUi() also connects the on_..._clicked
    // slots by their names, so renaming a slot or its button breaks the link without a compile
    // error.
    ui->setupUi(this);
    SetupFields();

    connect(ui->cbCreateOutline, &QCheckBox::toggled, ui->frameOutline, &QWidget::setEnabled);
    // A cut-out needs an outline, so switching the outline off also unchecks the cut-out and does
    // not merely grey it.
    connect(ui->cbCreateOutline, &QCheckBox::toggled, this, [this](bool checked) {
        ui->gbCutout->setEnabled(checked);
        if (!checked) ui->gbCutout->setChecked(false);
    });
    connect(ui->groupBox_clear, &QGroupBox::toggled, this, [this] { UpdateNextButton(); });
    connect(ui->gbCutout, &QGroupBox::toggled, this, [this] { UpdatePlugNextButton(); });
    // Both updaters return at once while another page is shown, so the button has to be set again
    // when their page is entered.
    connect(this, &QWizard::currentIdChanged, this, [this](int id) {
        if (id == PageShared) UpdateNextButton();
        if (id == PagePlug) UpdatePlugNextButton();
    });
}

// Defined here because the header only declares the Ui class, and the unique_ptr needs the
// complete type to delete it.
VCarveInlayWizard::~VCarveInlayWizard() = default;

// Gives each field its range for both unit systems, then its unit and its start value. The fields
// show the unit of the controls, while the built-in start follows the project. An inch project
// starts at a depth of 0.15 in, which a millimetre field shows as 3.81.
void VCarveInlayWizard::SetupFields()
{
    const UnitInfo& units = theApp.controlUnits;
    const bool inch = units.type > 1;
    const int mode = inch ? UnitInches : UnitMillimetres;
    const QString suffix = QStringLiteral(" %1").arg(units.abbreviation);
    struct Field
    {
        QNumEntry* entry;
        float mmMax, mmStep;
        int mmDecimals;
        float inMax, inStep;
        int inDecimals;
        float metricStart, inchStart; // millimetres, inches
        bool percent;
    };
    // The rows stand in the order of StoredDefaults(), because the loop pairs them with stored[i].
    const Field fields[] = {
        { ui->sbDepth, 25.4f, 1.0f, 2, 1.0f, 0.0625f, 5, 4.0f, 0.15f, true },
        { ui->sbSurfaceGap, 25.0f, 1.0f, 2, 1.0f, 0.0625f, 5, 1.5f, 0.1f, true },
        { ui->sbGlueGap, 6.35f, 1.0f, 2, 0.25f, 0.0625f, 5, 0.5f, 0.02f, true },
        { ui->sbBorderGap, 25.4f, 1.0f, 1, 1.0f, 0.0625f, 4, 3.0f, 0.25f, false },
    };
    const ProjectOperationsBinding* binding = ProjectOperationsBinding::Current();
    const float thickness = binding ? binding->cncSetup.MaxDepth : 0.0f;
    float stored[4];
    const bool haveStored = StoredDefaults(stored);
    const bool metric = MetricProject();
    int i = 0;
    for (const Field& field : fields) {
        QNumEntry* entry = field.entry;
        entry->setMinMax(0.0f, field.mmMax, field.mmStep, field.mmDecimals, 0);
        entry->setMinMax(0.0f, field.inMax, field.inStep, field.inDecimals, 1);
        entry->setUnits(mode, suffix);
        if (field.percent && binding) {
            // One percent of the stock thickness, in millimetres and in inches. A stock of 20 mm
            // gives 0.2 mm and about 0.00787 in. The border gap takes no part, as its row has
            // percent set to false.
            entry->percentUnitMm = thickness / 100.0;
            entry->percentUnitOther = thickness / 100.0 / 25.4;
        }
        if (haveStored)
            entry->setValue(stored[i], UnitMillimetres);
        else if (metric)
            entry->setValue(field.metricStart, UnitMillimetres);
        else
            entry->setValue(field.inchStart, UnitInches);
        // Room for the value with its unit, however short the range.
        entry->setMinimumWidth(qMax(entry->minimumWidth(), 90));
        ++i;
    }
}

// The page after the shared one depends on the first radio button: a pocket alone goes from 1 to
// 3, the other kinds go through 2. The -1 after the summary makes it the final page.
int VCarveInlayWizard::nextId() const
{
    switch (currentId()) {
    case 0:
        return PageShared;
    case PageShared:
        return ui->rb1_Pocket->isChecked() ? PageSummary : PagePlug;
    case PagePlug:
        return PageSummary;
    default:
        return -1;
    }
}

// QWizard calls this when a page is reached with Next, so the summary is built from the choices as
// they stand at that moment.
void VCarveInlayWizard::initializePage(int id)
{
    QWizard::initializePage(id);
    if (id == PagePlug) {
        const bool both = ui->rb3_Both->isChecked() || ui->rb4_BothSamePage->isChecked();
        // When pocket and plug are made together, mirroring and the outline are switched on and
        // locked. For a plug alone both boxes keep their state and can be changed.
        if (both) {
            ui->cbMirrorShapes->setChecked(true);
            ui->cbCreateOutline->setChecked(true);
        }
        ui->cbMirrorShapes->setEnabled(!both);
        ui->cbCreateOutline->setEnabled(!both);
        ui->gbCutout->setEnabled(ui->cbCreateOutline->isChecked());
        if (!ui->cbCreateOutline->isChecked()) ui->gbCutout->setChecked(false);
    } else if (id == PageSummary) {
        ui->tbSumnmary->setHtml(SummaryHtml());
    }
}

// The V-bit is required in any case, the clearing tool only while the clearing group is checked.
// With a V-bit, clearing checked and no clearing tool, Next stays disabled.
void VCarveInlayWizard::UpdateNextButton()
{
    if (currentId() != PageShared) return;
    if (QAbstractButton* next = button(QWizard::NextButton))
        next->setEnabled(hasVbitTool && (!ui->groupBox_clear->isChecked() || hasClearTool));
}

void VCarveInlayWizard::UpdatePlugNextButton()
{
    if (currentId() != PagePlug) return;
    if (QAbstractButton* next = button(QWizard::NextButton))
        next->setEnabled(!ui->gbCutout->isChecked() || hasCutoutTool);
}

// Works on a local copy and writes tool and hasTool only after the choice has succeeded, so a
// cancelled dialog or a failed lookup keeps the earlier tool and its labels.
bool VCarveInlayWizard::PickTool(int operationType, cncToolDef& tool, bool& hasTool, const ToolLabels& labels)
{
    ToolPickRequest request;
    request.excludedKinds = quint32(ExcludedToolKindsForOperation(operationType));
    // An earlier choice is handed to the picker, so that it can start from that tool.
    if (hasTool) {
        request.byTool = true;
        request.tool = tool;
    }
    const ToolPickResult result = toolPicker ? toolPicker(this, request) : ToolPickResult();
    if (!result.accepted) return false;
    cncToolDef chosen;
    if (result.outsideLibrary) {
        chosen = result.tool;
        chosen.UpdateHash();
    } else {
        QString category = result.category;
        if (!cncToolLibrary::App().FindTool(category, result.guid, chosen)) return false;
    }
    // The operations get a tool of their own, not the library's entry.
    chosen.guid.clear();
    chosen.EnsureGuid();
    chosen.profileStale = true;
    tool = chosen;
    tool.BuildDepthTable();
    hasTool = true;

    const UnitInfo& units = theApp.controlUnits;
    labels.name->setText(tool.name);
    labels.nameLabel->setToolTip(tool.name);
    labels.diameter->setText(tool.DiameterText(false));
    // The stored length is scaled to the unit of the controls and written with four significant
    // digits, so 12.3456 reads 12.35.
    labels.length->setText(QStringLiteral("%1 %2")
                               .arg(QString::number(double(tool.length * units.distanceScale), 'g', 4))
                               .arg(units.abbreviation));
    // The V-bit page has no label for the flutes and passes null.
    if (labels.flutes) labels.flutes->setText(QString::number(tool.fluteCount));
    const QString path = ToolKindIconPath(tool.type);
    if (!path.isEmpty() && QFile::exists(path)) {
        const QPixmap picture = QIcon(path).pixmap(64, 64).transformed(QTransform().rotate(270));
        labels.picture->setPixmap(picture);
    }
    return true;
}

void VCarveInlayWizard::on_pbSelectTool_clicked()
{
    // The result can be ignored: after a cancelled pick hasVbitTool is unchanged and the button is
    // worked out to the same state.
    PickTool(OpType_VCarveInlayPlug, vbitTool, hasVbitTool,
        { ui->lblToolName, ui->lblName, ui->lblToolDiameter, ui->lblToolLength, nullptr, ui->lblToolImage });
    UpdateNextButton();
}

void VCarveInlayWizard::on_pbClear_SelectTool_clicked()
{
    PickTool(OpType_VCarveClear, clearTool, hasClearTool,
        { ui->lblClear_ToolName, ui->lblClear_Name, ui->lblClear_ToolDiameter, ui->lblClear_ToolLength,
            ui->lblClear_ToolFlutes, ui->lblClear_ToolImage });
    UpdateNextButton();
}

void VCarveInlayWizard::on_pbCutout_SelectTool_clicked()
{
    PickTool(OpType_Profile, cutoutTool, hasCutoutTool,
        { ui->lblCutout_ToolName, ui->lblCutout_Name, ui->lblCutout_ToolDiameter, ui->lblCutout_ToolLength,
            ui->lblCutout_ToolFlutes, ui->lblCutout_ToolImage });
    UpdatePlugNextButton();
}

// Reads the widgets and the tools directly rather than the stored choices, which accept() fills
// only later. The list items common to both parts are built once and used for the pocket and for
// the plug.
QString VCarveInlayWizard::SummaryHtml() const
{
    const QString toolText = hasVbitTool
        ? tr("%1° V-Bit, %2 diameter")
              .arg(QString::number(double(vbitTool.includedAngle), 'f', 1), vbitTool.DiameterText(false))
        : tr("(no tool selected)");
    const QString clearText = hasClearTool ? tr("%1 End Mill").arg(clearTool.DiameterText(false)) : QString();
    const auto li
        = [](const QString& text) { return QStringLiteral("<li>") + text + QStringLiteral("</li>"); };
    QString common = li(tr("V-Carve Tool: %1").arg(toolText));
    if (ui->groupBox_clear->isChecked())
        common += li(
            hasClearTool ? tr("Clearing Pass: Enabled - %1").arg(clearText) : tr("Clearing Pass: Enabled"));
    else
        common += li(tr("Clearing Pass: None"));

    QString html;
    const bool pocket
        = ui->rb1_Pocket->isChecked() || ui->rb3_Both->isChecked() || ui->rb4_BothSamePage->isChecked();
    const bool plug
        = ui->rb2_Plug->isChecked() || ui->rb3_Both->isChecked() || ui->rb4_BothSamePage->isChecked();
    if (pocket)
        html += QStringLiteral("<b>") + tr("V-Carve Inlay Pocket") + QStringLiteral("</b><ul>") + common
            + QStringLiteral("</ul>");
    if (plug) {
        QString items = common;
        items += li(tr("Mirror Shapes: %1").arg(ui->cbMirrorShapes->isChecked() ? tr("Yes") : tr("No")));
        if (ui->cbCreateOutline->isChecked()) {
            const QString kind = ui->rbOutline_RubberBand->isChecked() ? tr("Rubber Band")
                : ui->rbOutline_Bound->isChecked()                     ? tr("Bounding Box")
                                                                       : tr("Offset");
            // The number is the field's, so its unit is the field's too.
            QNumEntry* gap = ui->sbBorderGap;
            const bool inch = gap->unitMode() == UnitInches;
            const QString value = inch
                ? QString::number(double(gap->value(UnitInches, false)), 'f', 3) + QStringLiteral(" in")
                : QString::number(double(gap->value(UnitMillimetres, false)), 'f', 1) + QStringLiteral(" mm");
            items += li(tr("Border: %1 (%2)").arg(kind, value));
        } else {
            items += li(tr("Border: None"));
        }
        if (ui->gbCutout->isChecked())
            items += li(hasCutoutTool ? tr("Cut Out: Enabled - %1").arg(cutoutTool.DiameterText(false))
                                      : tr("Cut Out: Enabled"));
        else
            items += li(tr("Cut Out: None"));
        html += QStringLiteral("<b>") + tr("V-Carve Inlay Plug") + QStringLiteral("</b><ul>") + items
            + QStringLiteral("</ul>");
    }
    return html;
}

// Copies the widgets into the inherited choices. The four lengths are asked for in millimetres
// even when the fields show inches.
void VCarveInlayWizard::accept()
{
    makePocket
        = ui->rb1_Pocket->isChecked() || ui->rb3_Both->isChecked() || ui->rb4_BothSamePage->isChecked();
    makePlug = ui->rb2_Plug->isChecked() || ui->rb3_Both->isChecked() || ui->rb4_BothSamePage->isChecked();
    plugOnSamePage = ui->rb4_BothSamePage->isChecked();
    useClearing = ui->groupBox_clear->isChecked();
    cutOutPlug = ui->gbCutout->isChecked();
    inlayDepth = ui->sbDepth->value(UnitMillimetres, false);
    surfaceGap = ui->sbSurfaceGap->value(UnitMillimetres, false);
    glueGap = ui->sbGlueGap->value(UnitMillimetres, false);
    borderGap = ui->sbBorderGap->value(UnitMillimetres, false);
    mirrorShapes = ui->cbMirrorShapes->isChecked();
    // The outline is stored as 0 for none, 1 for rubber band, 2 for bounding box and 3 for offset,
    // the same kinds the summary names.
    if (!ui->cbCreateOutline->isChecked())
        outlineType = 0;
    else if (ui->rbOutline_RubberBand->isChecked())
        outlineType = 1;
    else if (ui->rbOutline_Bound->isChecked())
        outlineType = 2;
    else
        outlineType = 3;
    if (ui->cbSetAsDefaults->isChecked() && theApp.preferences) {
        Preferences* prefs = theApp.preferences;
        // All four are written together, because StoredDefaults() accepts only a complete set. The
        // event is sent after the last one, so that a receiver finds the new values.
        prefs->VInlayDepth = inlayDepth;
        prefs->VInlaySurfaceGap = surfaceGap;
        prefs->VInlayGlueGap = glueGap;
        prefs->VInlayBorderGap = borderGap;
        sendLaserEvent(LE_UNITS_CHANGED);
    }
    // Comes last, since it closes the dialog with the choices already in place.
    QDialog::accept();
}

InlayAssistantChoices VCarveInlayWizard::choices() const
{
    // Copies only the InlayAssistantChoices part of the wizard, so the record stays usable after
    // the dialog is gone.
    return *this;
}
