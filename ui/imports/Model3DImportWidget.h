#pragma once

#include "core/Matrix3.h"

#include <QWidget>

class ModelShape;
class QComboBox;
class QLabel;

// The 3-D page of the model import wizard in its plain form: it binds the
// model, offers the "Assemble as" choice for a model group of two or more
// meshes and shows the model's size, without a 3-D view. The model keeps the
// orientation and size it was read with; the view that turns and scales it
// takes this page's place through the same calls.
class Model3DImportWidget : public QWidget
{
    Q_OBJECT

public:
    explicit Model3DImportWidget(QWidget* parent = nullptr);
    ~Model3DImportWidget() override;

    void setWorkspaceSize(float width, float height);
    // Binds the model (not owned) and remembers its 3-D transform.
    void setModel(ModelShape* model);
    ModelShape* model() const { return bound; }
    // A model is bound and has a mesh.
    bool hasModel() const;
    // Deletes the bound model and unbinds it.
    void clearModel();
    // Forgets the bound model without deleting it.
    void unbindModel() { bound = nullptr; }
    // Writes the page's orientation and size into the model; this page
    // changes neither.
    void applyTransformToModel() { }
    // Puts back the 3-D transform the model had when it was bound.
    void restoreModelTransform();
    void refreshMeshSection();
    void showHelpCard() { }
    // 0 "Group object", 1 "Separate objects", 2 "Grouped objects"; -1 while hidden.
    int assembleIndex() const;
    QComboBox* assembleCombo() const { return combo; }

private:
    ModelShape* bound = nullptr;
    Matrix3 boundTransform;
    QWidget* assembleRow = nullptr;
    QComboBox* combo = nullptr;
    QLabel* summary = nullptr;
};
