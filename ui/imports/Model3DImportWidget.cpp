#include "ui/imports/Model3DImportWidget.h"

#include "shapes/model/ModelShape.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

Model3DImportWidget::Model3DImportWidget(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("lblModelSummary"));
    summary->setAlignment(Qt::AlignCenter);
    summary->setWordWrap(true);
    layout->addWidget(summary, 1);
    assembleRow = new QWidget(this);
    assembleRow->setObjectName(QStringLiteral("assembleRow"));
    auto* row = new QHBoxLayout(assembleRow);
    row->setContentsMargins(6, 0, 3, 0);
    row->addWidget(new QLabel(tr("Assemble as"), assembleRow));
    combo = new QComboBox(assembleRow);
    combo->setObjectName(QStringLiteral("assembleCombo"));
    combo->addItems({ tr("Group object"), tr("Separate objects"), tr("Grouped objects") });
    row->addWidget(combo, 1);
    layout->addWidget(assembleRow);
    assembleRow->hide();
}

Model3DImportWidget::~Model3DImportWidget() = default;

void Model3DImportWidget::setWorkspaceSize(float width, float height)
{
    Q_UNUSED(width);
    Q_UNUSED(height);
}

void Model3DImportWidget::setModel(ModelShape* model)
{
    bound = model;
    if (bound) boundTransform = bound->Transform3D;
    refreshMeshSection();
}

bool Model3DImportWidget::hasModel() const
{
    return bound && !bound->Faces.isEmpty();
}

void Model3DImportWidget::clearModel()
{
    delete bound;
    bound = nullptr;
    refreshMeshSection();
}

void Model3DImportWidget::restoreModelTransform()
{
    if (bound) bound->SetTransform3D(boundTransform);
}

void Model3DImportWidget::refreshMeshSection()
{
    const auto* group = bound && bound->IsModelGroup() ? static_cast<const GroupModelShape*>(bound) : nullptr;
    assembleRow->setVisible(group && group->Meshes.size() >= 2);
    if (!bound) {
        summary->clear();
        return;
    }
    const Box3& box = bound->GetBounds3D();
    summary->setText(tr("%1 triangles, %2 x %3 x %4 mm")
                         .arg(bound->Faces.size())
                         .arg(double(box.width), 0, 'f', 2)
                         .arg(double(box.height), 0, 'f', 2)
                         .arg(double(box.depth), 0, 'f', 2));
}

int Model3DImportWidget::assembleIndex() const
{
    return assembleRow->isHidden() ? -1 : combo->currentIndex();
}
