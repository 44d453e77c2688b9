#include "ui/imports/Model3DImportWidget.h"

#include "app/Core_Theme.h"
#include "app/InputGlyphRenderer.h"
#include "app/UiStyle.h"
#include "shapes/model/ModelShape.h"
#include "ui/imports/ImportWidgetsResources.h"
#include "ui/imports/Model3DViewport.h"
#include "ui/imports/MultiAxisSizeWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "ui_Model3DImportWidget.h"

namespace {

struct PresetText
{
    const char* name;
    const char* comment;
};

// In menu order; the index in this table is the viewport's preset index.
const PresetText Presets[] = {
    QT_TRANSLATE_NOOP3("Model3DImportWidget", "Top View", "View 3D model from the top."),
    QT_TRANSLATE_NOOP3("Model3DImportWidget", "Bottom View", "View 3D model from the bottom."),
    QT_TRANSLATE_NOOP3("Model3DImportWidget", "Front View", "View 3D model from the front."),
    QT_TRANSLATE_NOOP3("Model3DImportWidget", "Back View", "View 3D model from the back."),
    QT_TRANSLATE_NOOP3("Model3DImportWidget", "Left View", "View 3D model from the left."),
    QT_TRANSLATE_NOOP3("Model3DImportWidget", "Right View", "View 3D model from the right."),
    QT_TRANSLATE_NOOP3("Model3DImportWidget", "Top / Front View", "View 3D model top and front faces."),
    QT_TRANSLATE_NOOP3("Model3DImportWidget", "Top / Back View", "View 3D model top and back faces."),
    QT_TRANSLATE_NOOP3("Model3DImportWidget", "Top / Left View", "View 3D model top and left faces."),
    QT_TRANSLATE_NOOP3("Model3DImportWidget", "Top / Right View", "View 3D model top and right faces."),
    QT_TRANSLATE_NOOP3("Model3DImportWidget", "Bottom / Front View", "View 3D model bottom and front faces."),
    QT_TRANSLATE_NOOP3("Model3DImportWidget", "Bottom / Back View", "View 3D model bottom and back faces."),
    QT_TRANSLATE_NOOP3("Model3DImportWidget", "Bottom / Left View", "View 3D model bottom and left faces."),
    QT_TRANSLATE_NOOP3("Model3DImportWidget", "Bottom / Right View", "View 3D model bottom and right faces."),
    QT_TRANSLATE_NOOP3("Model3DImportWidget", "Front / Left View", "View 3D model front and left faces."),
    QT_TRANSLATE_NOOP3("Model3DImportWidget", "Front / Right View", "View 3D model front and right faces."),
    QT_TRANSLATE_NOOP3("Model3DImportWidget", "Back / Left View", "View 3D model back and left faces."),
    QT_TRANSLATE_NOOP3("Model3DImportWidget", "Back / Right View", "View 3D model back and right faces."),
    QT_TRANSLATE_NOOP3(
        "Model3DImportWidget", "Top / Front / Left", "View 3D model from a top, front and left angle."),
    QT_TRANSLATE_NOOP3(
        "Model3DImportWidget", "Top / Front / Right", "View 3D model from a top, front and right angle."),
    QT_TRANSLATE_NOOP3(
        "Model3DImportWidget", "Top / Back / Left", "View 3D model from a top, back and left angle."),
    QT_TRANSLATE_NOOP3(
        "Model3DImportWidget", "Top / Back / Right", "View 3D model from a top, back and right angle."),
    QT_TRANSLATE_NOOP3(
        "Model3DImportWidget", "Bottom / Front / Left", "View 3D model from a bottom, front and left angle."),
    QT_TRANSLATE_NOOP3("Model3DImportWidget", "Bottom / Front / Right",
        "View 3D model from a bottom, front and right angle."),
    QT_TRANSLATE_NOOP3(
        "Model3DImportWidget", "Bottom / Back / Left", "View 3D model from a bottom, back and left angle."),
    QT_TRANSLATE_NOOP3(
        "Model3DImportWidget", "Bottom / Back / Right", "View 3D model from a bottom, back and right angle."),
};

constexpr int PresetCount = int(sizeof(Presets) / sizeof(Presets[0]));

struct Section
{
    PresetText title;
    int first;
    int count;
};

const Section Sections[] = {
    { QT_TRANSLATE_NOOP3(
          "Model3DImportWidget", "Basic Views", "Section title for basic / simple 3D view orientations."),
        0, 6 },
    { QT_TRANSLATE_NOOP3("Model3DImportWidget", "Angled Views",
          "Section title for 3D view orientations with combined angles."),
        6, 12 },
    { QT_TRANSLATE_NOOP3("Model3DImportWidget", "Isometric Views", "Section title for isometric 3D views."),
        18, 8 },
};

QString Translated(const char* text, const char* comment)
{
    return QCoreApplication::translate("Model3DImportWidget", text, comment);
}

// The platform's name of the key in "{ctrl}" placeholders of help texts.
QString ExpandKeyPlaceholders(QString text)
{
    text.replace(QLatin1String("{ctrl}"), QKeySequence(Qt::Key_Control).toString(QKeySequence::NativeText));
    return text;
}

} // namespace

Model3DImportWidget::Model3DImportWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::Model3DImportWidget>())
{
    InitImportWidgetResources();
    ui->setupUi(this);

    sizes = new MultiAxisSizeWidget(this, 3);
    sizes->setObjectName(QStringLiteral("sizeWidget"));
    sizes->setTitle(tr("Size"));
    sizes->setMinimumSizes(0.001f);
    sizes->setMaximumSizes(100000.0f);
    sizes->setAxisNames({ tr("X"), tr("Y"), tr("Z") });
    sizes->setSizeMode();
    sizes->setButtonToolTips(tr("Uniform scale / size for all axes."),
        tr("Display model size as percentage."), tr("Reset scale / size to default."));
    ui->objScale->hide();
    delete ui->gloProperties->replaceWidget(ui->objScale, sizes);

    connect(ui->tbRotate, &QToolButton::clicked, this, &Model3DImportWidget::onTbRotateClicked);
    connect(ui->tbFitView, &QToolButton::clicked, this, &Model3DImportWidget::onTbFitViewClicked);
    connect(ui->tbFitWorkspace, &QToolButton::clicked, this, &Model3DImportWidget::onTbFitWorkspaceClicked);
    connect(ui->tbReset, &QToolButton::clicked, this, &Model3DImportWidget::onTbResetClicked);
    connect(ui->tbHelp, &QToolButton::clicked, this, &Model3DImportWidget::onTbHelpClicked);
    connect(sizes, &MultiAxisSizeWidget::ValuesChanged, this, &Model3DImportWidget::onScaleValueChanged);
    connect(
        ui->sbRotateX, &QDoubleSpinBox::valueChanged, this, &Model3DImportWidget::onSbRotateXValueChanged);
    connect(
        ui->sbRotateY, &QDoubleSpinBox::valueChanged, this, &Model3DImportWidget::onSbRotateYValueChanged);
    connect(
        ui->sbRotateZ, &QDoubleSpinBox::valueChanged, this, &Model3DImportWidget::onSbRotateZValueChanged);
    connect(ui->tbRotateReset, &QToolButton::clicked, this, &Model3DImportWidget::onTbRotateResetClicked);
    connect(
        ui->obj3DViewport, &Model3DViewport::scaleChanged, this, &Model3DImportWidget::onModelScaleChanged);
    connect(ui->obj3DViewport, &Model3DViewport::transformChanged, this,
        &Model3DImportWidget::onModelTransformChanged);

    buildMeshSection();
    applyStyle();
    updateEnabled();
}

Model3DImportWidget::~Model3DImportWidget() = default;

Model3DViewport* Model3DImportWidget::viewport() const
{
    return ui->obj3DViewport;
}

QStringList Model3DImportWidget::presetNames()
{
    QStringList names;
    for (const PresetText& p : Presets)
        names << Translated(p.name, p.comment);
    return names;
}

void Model3DImportWidget::buildMeshSection()
{
    section = new QWidget(this);
    section->setObjectName(QStringLiteral("meshSection"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(6, 0, 3, 0);
    column->setSpacing(4);

    auto* meshRow = new QHBoxLayout;
    meshRow->addWidget(new QLabel(tr("Mesh"), section));
    meshes = new QComboBox(section);
    meshes->setObjectName(QStringLiteral("meshCombo"));
    meshRow->addWidget(meshes, 1);
    column->addLayout(meshRow);

    closeGaps = new QCheckBox(tr("Close gaps between meshes"), section);
    closeGaps->setObjectName(QStringLiteral("closeGapsCheck"));
    column->addWidget(closeGaps);

    assembleRow = new QWidget(section);
    assembleRow->setObjectName(QStringLiteral("assembleRow"));
    auto* row = new QHBoxLayout(assembleRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(tr("Assemble as"), assembleRow));
    assemble = new QComboBox(assembleRow);
    assemble->setObjectName(QStringLiteral("assembleCombo"));
    assemble->addItems({ tr("Group object"), tr("Separate objects"), tr("Grouped objects") });
    row->addWidget(assemble, 1);
    column->addWidget(assembleRow);
    assembleRow->hide();

    ui->gloProperties->addWidget(section, 2, 0);
    connect(meshes, &QComboBox::currentIndexChanged, this, &Model3DImportWidget::onMeshSelectionChanged);
    connect(closeGaps, &QCheckBox::toggled, this, &Model3DImportWidget::onCloseGapsToggled);
    section->hide();
}

// --- The model -------------------------------------------------------------------

void Model3DImportWidget::setWorkspaceSize(float width, float height)
{
    if (!(width >= 1.0f) || !(height >= 1.0f)) return;
    ui->obj3DViewport->setWorkspaceTextureSize(int(std::max(width, height) * 10.24f));
    ui->obj3DViewport->setWorkspaceSize(width, height);
}

void Model3DImportWidget::setModel(ModelShape* model)
{
    if (!model) return;
    bound = model;
    transformMuted = true;
    ui->obj3DViewport->setModel(model);
    ui->obj3DViewport->setModelTransform(model->Transform3D.ToQMatrix4x4());
    transformMuted = false;
    updateUnits();
    modelBound = true;
    QVector3D size = ui->obj3DViewport->modelSize();
    if (!metric) size /= 25.4f;
    // The entered sizes still belong to the previous model: they must not
    // reach the viewport before updateFromViewport sets them.
    transformMuted = true;
    sizes->setBaseSizes({ size.x(), size.y(), size.z() });
    transformMuted = false;
    ui->obj3DViewport->fitView();
    updateEnabled();
    updateFromViewport();
    refreshMeshSection();
}

bool Model3DImportWidget::hasModel() const
{
    return ui->obj3DViewport->hasModel();
}

void Model3DImportWidget::clearModel()
{
    if (ui->obj3DViewport->model()) ui->obj3DViewport->clearModel();
    bound = nullptr;
    refreshMeshSection();
}

void Model3DImportWidget::unbindModel()
{
    // The viewport keeps showing the mesh it built; it must no longer reach
    // the model, which now belongs to the design.
    bound = nullptr;
}

void Model3DImportWidget::applyTransformToModel()
{
    if (bound && ui->obj3DViewport->model() == bound) ui->obj3DViewport->commitModelTransform();
}

void Model3DImportWidget::restoreModelTransform()
{
    if (bound && ui->obj3DViewport->model() == bound) ui->obj3DViewport->restoreModelTransform();
}

// --- Fields and viewport in step -----------------------------------------------------

void Model3DImportWidget::applyTransform()
{
    if (!modelBound || !bound) return;
    transformMuted = true;
    const QQuaternion rotation = QQuaternion::fromEulerAngles(
        float(-ui->sbRotateX->value()), float(-ui->sbRotateY->value()), float(-ui->sbRotateZ->value()))
                                     .normalized();
    // Before the size entry is first shown it holds no entered size: the
    // viewport's scale stands.
    QVector3D scale = ui->obj3DViewport->modelScale();
    if (sizes->isBuilt()) scale = QVector3D(sizes->scale(0), sizes->scale(1), sizes->scale(2));
    ui->obj3DViewport->setModelRotation(rotation);
    ui->obj3DViewport->setModelScale(scale);
    transformMuted = false;
}

void Model3DImportWidget::updateFromViewport()
{
    if (!modelBound || !bound) return;
    transformMuted = true;
    const QVector3D scale = ui->obj3DViewport->modelScale();
    float pitch = 0.0f;
    float yaw = 0.0f;
    float roll = 0.0f;
    ui->obj3DViewport->modelRotation().getEulerAngles(&pitch, &yaw, &roll);
    sizes->setScales({ scale.x(), scale.y(), scale.z() });
    // Without the minus zero a field would read "-0".
    const auto field = [](float angle) { return angle == 0.0f ? 0.0 : double(-angle); };
    ui->sbRotateX->setValue(field(pitch));
    ui->sbRotateY->setValue(field(yaw));
    ui->sbRotateZ->setValue(field(roll));
    transformMuted = false;
}

void Model3DImportWidget::onSbRotateXValueChanged(double)
{
    if (!transformMuted) applyTransform();
}

void Model3DImportWidget::onSbRotateYValueChanged(double)
{
    if (!transformMuted) applyTransform();
}

void Model3DImportWidget::onSbRotateZValueChanged(double)
{
    if (!transformMuted) applyTransform();
}

void Model3DImportWidget::onScaleValueChanged()
{
    if (!transformMuted) applyTransform();
}

void Model3DImportWidget::onModelTransformChanged()
{
    if (!transformMuted) updateFromViewport();
}

void Model3DImportWidget::onModelScaleChanged(QVector3D)
{
    if (!transformMuted) updateFromViewport();
}

// --- Tool buttons --------------------------------------------------------------------

void Model3DImportWidget::onTbFitViewClicked()
{
    if (modelBound && ui->obj3DViewport->hasModel()) ui->obj3DViewport->fitView();
}

void Model3DImportWidget::onTbFitWorkspaceClicked()
{
    if (modelBound && ui->obj3DViewport->hasModel()) ui->obj3DViewport->fitToWorkspace();
}

void Model3DImportWidget::onTbResetClicked()
{
    transformMuted = true;
    sizes->onButtonResetClicked();
    ui->sbRotateX->setValue(0.0);
    ui->sbRotateY->setValue(0.0);
    ui->sbRotateZ->setValue(0.0);
    ui->obj3DViewport->resetModelTransform();
    ui->obj3DViewport->resetView();
    transformMuted = false;
    updateFromViewport();
}

void Model3DImportWidget::onTbRotateResetClicked()
{
    transformMuted = true;
    ui->sbRotateX->setValue(0.0);
    ui->sbRotateY->setValue(0.0);
    ui->sbRotateZ->setValue(0.0);
    transformMuted = false;
    ui->obj3DViewport->setModelRotation(QQuaternion());
}

void Model3DImportWidget::onTbRotateClicked()
{
    QMenu menu(ui->tbRotate);
    menu.setStyleSheet(uiStyle ? uiStyle->styleSheet(QStringLiteral("3DViewportMenu"))
                               : QStringLiteral("QMenu::item { padding: 8px 15px 2px 2px; }\n"));
    const QIcon icon(QStringLiteral(":/res/icons/ico3D_iso_128.png"));
    for (const Section& s : Sections) {
        menu.addSection(Translated(s.title.name, s.title.comment));
        for (int i = s.first; i < s.first + s.count && i < PresetCount; ++i) {
            QAction* action = menu.addAction(icon, Translated(Presets[i].name, Presets[i].comment));
            action->setData(i);
        }
    }
    const QAction* chosen = menu.exec(ui->tbRotate->mapToGlobal(ui->tbRotate->rect().topRight()));
    if (chosen) ui->obj3DViewport->applyOrientationPreset(chosen->data().toInt());
}

// --- Help card ------------------------------------------------------------------------

void Model3DImportWidget::onTbHelpClicked(bool checked)
{
    if (!card && checked) buildHelpCard();
    if (card) {
        if (checked) {
            card->show();
            card->raise();
            placeHelpCard();
        } else {
            card->hide();
        }
    }
    const QSignalBlocker block(ui->tbHelp);
    ui->tbHelp->setChecked(checked);
}

void Model3DImportWidget::showHelpCard()
{
    onTbHelpClicked(true);
}

void Model3DImportWidget::buildHelpCard()
{
    if (card || !uiStyle || !theme || !glyphs) return;
    card = new QWidget(this);
    card->setObjectName(QStringLiteral("helpCard"));
    card->setWindowFlags(card->windowFlags() | Qt::FramelessWindowHint);
    card->setAttribute(Qt::WA_TransparentForMouseEvents);
    card->setAttribute(Qt::WA_TranslucentBackground);

    const qreal ratio = devicePixelRatioF();
    const QSize icon = uiStyle->toolbarIconSize();
    const QSize glyph(int(std::lround(std::lround(icon.width() * 1.75) * ratio)),
        int(std::lround(std::lround(icon.height() * 1.75) * ratio)));

    auto* outer = new QGridLayout(card);
    outer->setAlignment(Qt::AlignCenter);
    auto* inner = new QWidget(card);
    inner->setObjectName(QStringLiteral("helpCardInner"));
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    outer->addWidget(inner, 0, 0);
    auto* rows = new QGridLayout(inner);
    rows->setContentsMargins(20, 20, 20, 20);
    rows->setAlignment(Qt::AlignCenter);

    QPixmap blank(glyph);
    blank.fill(Qt::transparent);
    const struct
    {
        QString text;
        QPixmap picture;
    } entries[] = {
        { tr("<b>3D Viewport Zoom:</b><br>Scroll mouse wheel.",
              "To zoom in / out on the 3D model, scroll the mouse wheel up or down."),
            glyphs->renderInput(QStringLiteral("MouseScrollY")) },
        { tr("<b>3D Viewport Pan:</b><br>Move mouse while holding middle mouse button.",
              "To move the 3D viewport up/down/left/right, hold the middle mouse button down (scroll wheel "
              "click) "
              "and move the mouse in the desired direction."),
            glyphs->renderInput(QStringLiteral("Mouse3")) },
        { tr("<b>Rotate 3D Model:</b><br>Move mouse while holding left mouse button.",
              "To change the rotation of the 3D model, hold down the left mouse button (Mouse 1) and move "
              "the mouse "
              "in the desired direction."),
            glyphs->renderInput(QStringLiteral("Mouse1")) },
        { ExpandKeyPlaceholders(tr("<b>Scale 3D Model:</b><br>Scroll mouse wheel while holding {ctrl} key.",
              "To change the size / scale of the 3D model, hold the modifier key and scroll the mouse wheel "
              "up or "
              "down.")),
            glyphs->renderInput(QStringLiteral("Control, MouseScrollY")) },
        { tr("<b>3D Model Rotation Presets:</b><br>Preset 3D Model view angles can be selected by "
             "clicking<br>the "
             "Rotation Preset button.",
              "To choose from a list of common 3D model view angles, click the Rotation Preset button."),
            ui->tbRotate->icon().pixmap(glyph) },
        { QString(), blank },
        { tr("Click the help button to close or view this card again.",
              "To show or hide this information overlay, click the help button."),
            ui->tbHelp->icon().pixmap(glyph) },
    };
    int row = 0;
    for (const auto& entry : entries) {
        auto* text = new QLabel(entry.text, inner);
        text->setTextFormat(Qt::RichText);
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        auto* picture = new QLabel(inner);
        picture->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        picture->setMaximumHeight(int(1.2 * glyph.height() / ratio));
        if (!entry.picture.isNull()) {
            QPixmap scaled = entry.picture.scaledToHeight(glyph.height(), Qt::SmoothTransformation);
            scaled.setDevicePixelRatio(ratio);
            picture->setPixmap(scaled);
        }
        rows->addWidget(text, row, 0);
        rows->addWidget(picture, row, 1);
        ++row;
    }

    const QColor base = palette().color(QPalette::Base);
    inner->setStyleSheet(uiStyle->styleSheet(QStringLiteral("3DViewportHelpOverlay"))
                             .arg(base.red())
                             .arg(base.green())
                             .arg(base.blue())
                             .arg(180));
    card->hide();
    placeHelpCard();
    card->setMinimumSize(card->minimumSizeHint());
}

void Model3DImportWidget::placeHelpCard()
{
    if (!card) return;
    const QRect frame = ui->fraViewport->geometry();
    const QSize size = ui->obj3DViewport->size();
    card->resize(size);
    card->move(frame.center() - QPoint(card->width() / 2, card->height() / 2));
}

// --- Mesh section ---------------------------------------------------------------------

void Model3DImportWidget::rebuildMesh(bool refit)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ui->obj3DViewport->refreshModel();
    if (refit) ui->obj3DViewport->fitView();
    QApplication::restoreOverrideCursor();
}

void Model3DImportWidget::onMeshSelectionChanged(int index)
{
    if (transformMuted || !bound || !bound->IsModelGroup() || index < 0) return;
    static_cast<GroupModelShape*>(bound)->SetCurrentModel(index - 1);
    rebuildMesh(true);
    refreshMeshSection();
}

void Model3DImportWidget::onCloseGapsToggled(bool checked)
{
    if (transformMuted || !bound || !bound->IsModelGroup()) return;
    static_cast<GroupModelShape*>(bound)->SetShowAll(checked);
    rebuildMesh(false);
}

void Model3DImportWidget::refreshMeshSection()
{
    if (!section) return;
    auto* group = bound && bound->IsModelGroup() ? static_cast<GroupModelShape*>(bound) : nullptr;
    if (!group || group->Meshes.size() < 2) {
        section->hide();
        return;
    }
    section->show();
    const bool wasMuted = transformMuted;
    transformMuted = true;
    {
        const QSignalBlocker blockMeshes(meshes);
        const QSignalBlocker blockGaps(closeGaps);
        meshes->clear();
        meshes->addItem(tr("All meshes"));
        for (qsizetype i = 1; i <= group->Meshes.size(); ++i)
            meshes->addItem(tr("Mesh %1").arg(i));
        meshes->setCurrentIndex(int(group->CurrentMesh) + 1);
        closeGaps->setChecked(group->ShowAll);
    }
    transformMuted = wasMuted;
    meshes->setEnabled(modelBound);
    closeGaps->setEnabled(modelBound && group->CurrentMesh < 0 && group->LayoutChanged());
    assembleRow->setVisible(assembleRowVisible);
}

void Model3DImportWidget::setAssembleRowVisible(bool on)
{
    assembleRowVisible = on;
    refreshMeshSection();
}

int Model3DImportWidget::assembleIndex() const
{
    return section->isHidden() || assembleRow->isHidden() ? -1 : assemble->currentIndex();
}

// --- Units, enabling, style -------------------------------------------------------------

void Model3DImportWidget::setMetric(bool on)
{
    metric = on;
    updateUnits();
}

void Model3DImportWidget::updateUnits()
{
    sizes->setSizeSuffix(metric ? QStringLiteral(" mm") : QStringLiteral(" in"));
    sizes->setSizeDecimals(metric ? 2 : 3);
    sizes->setSizeSteps(metric ? 2.5f : 0.1f);
}

void Model3DImportWidget::updateEnabled()
{
    sizes->setEditable(modelBound);
    for (QWidget* w : std::initializer_list<QWidget*> { ui->sbRotateX, ui->sbRotateY, ui->sbRotateZ,
             ui->tbRotateReset, ui->tbRotate, ui->tbFitView, ui->tbFitWorkspace, ui->tbReset })
        w->setEnabled(modelBound);
}

void Model3DImportWidget::setUiStyle(UiStyle* style)
{
    uiStyle = style;
    sizes->setUiStyle(style);
    applyStyle();
}

void Model3DImportWidget::applyStyle()
{
    const QString toolSheet = uiStyle ? uiStyle->styleSheet(QStringLiteral("SizeWidgetToolButton"))
                                      : QStringLiteral("QToolButton { padding: 5px; }");
    const QSize toolIcon = uiStyle ? uiStyle->toolbarIconSize() : QSize(24, 24);
    for (QToolButton* b : { ui->tbRotate, ui->tbFitView, ui->tbFitWorkspace, ui->tbReset, ui->tbHelp }) {
        b->setStyleSheet(toolSheet);
        b->setIconSize(toolIcon);
    }
    ui->tbRotateReset->setStyleSheet(uiStyle ? uiStyle->styleSheet(QStringLiteral("SizeWidgetToolButton"))
                                             : QStringLiteral("QToolButton { padding: 4px; }"));
    ui->tbRotateReset->setIconSize(uiStyle ? uiStyle->iconSize(1) : QSize(18, 18));
    ui->lblRotateTitle->setStyleSheet(
        uiStyle ? uiStyle->styleSheet(QStringLiteral("SizeWidgetTitleLabel")) : QString());
    const QString axisSheet
        = uiStyle ? uiStyle->styleSheet(QStringLiteral("SizeWidgetAxisLabel")) : QString();
    for (QLabel* label : { ui->lblRotateX, ui->lblRotateY, ui->lblRotateZ })
        label->setStyleSheet(axisSheet);
    ui->fraViewport->setStyleSheet(
        uiStyle ? uiStyle->styleSheet(QStringLiteral("3DViewportBorder")) : QString());
}

// --- Show and resize ----------------------------------------------------------------------

void Model3DImportWidget::setTabOrder()
{
    QList<QWidget*> order { ui->tbRotate, ui->tbFitView, ui->tbFitWorkspace, ui->tbReset, ui->tbHelp };
    if (sizes->isBuilt()) {
        for (QWidget* spin : sizes->spinBoxes())
            order << spin;
        order << sizes->linkButton() << sizes->resetButton() << sizes->scaleModeButton();
    }
    order << ui->sbRotateX << ui->sbRotateY << ui->sbRotateZ << ui->tbRotateReset;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void Model3DImportWidget::showEvent(QShowEvent* event)
{
    updateEnabled();
    QWidget::showEvent(event);
    setTabOrder();
}

void Model3DImportWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeHelpCard();
}
