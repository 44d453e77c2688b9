#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>

class CutSetting;
class Layer;
class ModelShape;
class QPushButton;
class Shape;
class Translator;
namespace Ui {
class Model3DImportWizard;
}

// The modal dialog through which a 3-D mesh becomes part of a project: a
// loading page with progress, the 3-D page where the model is oriented and
// sized, and the depth-map page. It imports a mesh file itself (with
// progress), or shows a model given for editing or for conversion into a
// depth map. It never changes the project: after an accepted run the caller
// takes the result and records it with its own undo steps.
class Model3DImportWizard : public QDialog
{
    Q_OBJECT

public:
    enum Page
    {
        LoadingPage = 0,
        ModelPage = 1,
        DepthMapPage = 2
    };

    explicit Model3DImportWizard(QWidget* parent = nullptr);
    ~Model3DImportWizard() override;

    void setWorkspaceSize(float width, float height);
    // The translator and bytes stay the caller's; the import runs 50 ms
    // after the dialog is first shown.
    void setImportData(
        Translator* translator, const char* data, int64_t length, float workWidth, float workHeight);
    void setEditModel(ModelShape* model, bool editing);
    void setDepthMapMode(bool on);

    bool insertModelChosen() const { return insertModel; }
    bool insertDepthMapChosen() const { return insertDepthMap; }
    bool assembleSeparate() const;
    bool assembleGrouped() const;
    // The shape to insert; the caller owns it from then on.
    Shape* takeModelResult();
    Shape* makeDepthMapShapes(Layer* layer, CutSetting* operation);

    int currentPage() const;
    ModelShape* model() const { return current; }
    QPushButton* insertButtonWidget() const { return insertButton; }
    QPushButton* depthMapButtonWidget() const { return depthMapButton; }
    QPushButton* backButtonWidget() const { return backButton; }

public slots:
    void start3DImport();
    void onPbBackClicked();
    void onPbInsertClicked();
    void onPbDepthMapClicked();
    void onPbCancelClicked();
    void onDepthMapRecalculate();
    void onDepthMapProgressUpdate(int prog);
    void onDepthMapFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Shows the page, remembering the one it leaves.
    void showPage(int page);
    int assembleChoice() const;
    // The window title of the current page and the buttons it offers.
    void updatePage();

    std::unique_ptr<Ui::Model3DImportWizard> ui;
    QPushButton* backButton = nullptr;
    QPushButton* insertButton = nullptr;
    QPushButton* depthMapButton = nullptr;
    QPushButton* cancelButton = nullptr;
    Translator* translator = nullptr;
    const char* fileData = nullptr;
    int64_t fileLength = 0;
    bool importPending = false;
    bool editing = false;
    bool depthMapMode = false;
    bool shown = false;
    int previousPage = ModelPage;
    // 2 while a depth map is being calculated.
    int state = 0;
    // The "Assemble as" choice a split model was taken with.
    int takenAssembly = -1;
    ModelShape* current = nullptr;
    Shape* resultShape = nullptr;
    bool insertModel = false;
    bool insertDepthMap = false;
};
