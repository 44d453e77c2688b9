#pragma once

#include <QVector3D>
#include <QWidget>

#include <memory>

class Core_Theme;
class InputGlyphRenderer;
class ModelShape;
class Model3DViewport;
class MultiAxisSizeWidget;
class QCheckBox;
class QComboBox;
class UiStyle;

namespace Ui {
class Model3DImportWidget;
}

// The 3-D page of the model import wizard: the model in a 3-D viewport with
// a column of tool buttons (orientation presets, zoom to fit, fit to the
// workspace, reset, help), a size entry per axis, three rotation fields and,
// for a model of several meshes, which mesh to show, closing the gaps
// between them and how they are assembled on insert. Fields and viewport
// follow each other both ways; the model itself changes only when the
// wizard writes the transform into it.
class Model3DImportWidget : public QWidget
{
    Q_OBJECT

public:
    explicit Model3DImportWidget(QWidget* parent = nullptr);
    ~Model3DImportWidget() override;

    // Ignored for a side below 1 mm.
    void setWorkspaceSize(float width, float height);
    // Binds the model (not owned); null is ignored.
    void setModel(ModelShape* model);
    ModelShape* model() const { return bound; }
    // The viewport shows a model with a mesh.
    bool hasModel() const;
    // Deletes the model the viewport holds and unbinds it.
    void clearModel();
    // Forgets the bound model without deleting it (it went to the design).
    void unbindModel();
    // Writes the viewport's orientation and scale into the model.
    void applyTransformToModel();
    // Puts back the 3-D transform the model had when it was bound.
    void restoreModelTransform();
    // Opens the help card as if the help button had been switched on.
    void showHelpCard();

    void refreshMeshSection();
    void updateUnits();
    void updateEnabled();
    void applyStyle();
    // Rotation fields and size entry into the viewport.
    void applyTransform();
    // The viewport's rotation and scale into the fields and the size entry.
    void updateFromViewport();

    // 0 "Group object", 1 "Separate objects", 2 "Grouped objects"; -1 while hidden.
    int assembleIndex() const;
    QComboBox* assembleCombo() const { return assemble; }
    QComboBox* meshCombo() const { return meshes; }
    QCheckBox* closeGapsCheck() const { return closeGaps; }
    QWidget* meshSection() const { return section; }
    QWidget* helpCard() const { return card; }
    Model3DViewport* viewport() const;
    MultiAxisSizeWidget* sizeWidget() const { return sizes; }

    // Given by the wizard; the help card waits for all three.
    void setUiStyle(UiStyle* style);
    void setTheme(Core_Theme* value) { theme = value; }
    void setGlyphRenderer(InputGlyphRenderer* renderer) { glyphs = renderer; }
    void setMetric(bool on);
    bool isMetric() const { return metric; }
    // The "Assemble as" row shows with the mesh section.
    void setAssembleRowVisible(bool on);

    // The preset menu's texts, in menu order: three sections of 6, 12 and 8.
    static QStringList presetNames();

public slots:
    void onTbRotateClicked();
    void onTbFitViewClicked();
    void onTbFitWorkspaceClicked();
    void onTbResetClicked();
    void onTbHelpClicked(bool checked);
    void onSbRotateXValueChanged(double value);
    void onSbRotateYValueChanged(double value);
    void onSbRotateZValueChanged(double value);
    void onScaleValueChanged();
    void onTbRotateResetClicked();
    void onModelTransformChanged();
    void onModelScaleChanged(QVector3D scale);
    void onMeshSelectionChanged(int index);
    void onCloseGapsToggled(bool checked);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMeshSection();
    void buildHelpCard();
    void placeHelpCard();
    void setTabOrder();
    void rebuildMesh(bool refit);

    std::unique_ptr<Ui::Model3DImportWidget> ui;
    MultiAxisSizeWidget* sizes = nullptr;
    QWidget* section = nullptr;
    QComboBox* meshes = nullptr;
    QCheckBox* closeGaps = nullptr;
    QWidget* assembleRow = nullptr;
    QComboBox* assemble = nullptr;
    ModelShape* bound = nullptr;
    UiStyle* uiStyle = nullptr;
    Core_Theme* theme = nullptr;
    InputGlyphRenderer* glyphs = nullptr;
    bool metric = true;
    QWidget* card = nullptr;
    bool modelBound = false;
    bool transformMuted = false;
    bool assembleRowVisible = false;
};
