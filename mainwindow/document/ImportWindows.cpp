// The 3-D model import wizard and the PCB import window.

#include "mainwindow/document/ImportWindows.h"

#include "core/AppContext.h"
#include "formats/registry/Translator.h"
#include "mainwindow/ImportExportRules.h"
#include "mainwindow/SelectionEditRules.h"
#include "mainwindow/document/DocumentImport.h"
#include "project/ModelOutlines.h"
#include "shapes/GroupShape.h"
#include "shapes/model/ModelShape.h"
#include "ui/imports/GerberImportWizard.h"
#include "ui/imports/Model3DImportWizard.h"
#include "ui/imports/RenderDepthWithProgress.h"

#include <QMatrix4x4>

std::function<int(QDialog& dialog)> ImportWindows::run = [](QDialog& dialog) { return dialog.exec(); };

void ImportWindows::Install(DocumentImport& import, QWidget* parent)
{
    import.runModelImport
        = [parent](Translator & translator, const char* data, size_t size, int& groupingOverride)->Shape
        * { Model3DImportWizard wizard(parent);
    wizard.setImportData(
        &translator, data, int64_t(size), theApp.workArea.stockSize.width, theApp.workArea.stockSize.height);
    if (run(wizard) != QDialog::Accepted || !wizard.insertModelChosen()) return nullptr;
    // "Separate objects" dissolves the returned group, "Grouped objects" keeps it.
    if (wizard.assembleSeparate())
        groupingOverride = 2;
    else if (wizard.assembleGrouped())
        groupingOverride = 1;
    return wizard.takeModelResult();
};
import.runPcbImport = [parent](const QStringList& paths, QList<PcbImportFile>& files) {
    GerberImportWizard window(paths, parent);
if (run(window) != QDialog::Accepted) return false;
files.clear();
for (const GerberFileEntry& e : window.filesToImport()) {
    PcbImportFile file;
    file.path = e.path;
    file.drill = e.isDrill;
    file.layerFunction = e.role;
    file.layerSide = e.side;
    file.layerNumber = e.layerNumber;
    file.layerIndex = e.layer;
    file.outlineCopy = e.copyOutline;
    files << file;
}
return true;
}
;
}

std::function<bool(ModelShape* copy, ModelEditOutcome& outcome)> ImportWindows::ModelEditWizard(
    QWidget* parent)
{
    return [parent](ModelShape* copy, ModelEditOutcome& outcome) {
        const Matrix3 transform = copy->Transform3D;
        const DepthMapSettings depth = copy->DepthSettings;
        auto* group = copy->IsModelGroup() ? static_cast<GroupModelShape*>(copy) : nullptr;
        const int mesh = group ? group->CurrentMesh : -1;
        const bool showAll = group && group->ShowAll;
        Model3DImportWizard wizard(parent);
        wizard.setWorkspaceSize(theApp.workArea.deviceSize.width, theApp.workArea.deviceSize.height);
        wizard.setEditModel(copy, true);
        if (run(wizard) != QDialog::Accepted || !wizard.insertModelChosen()) return false;
        // The caller owns the copy: a group taken apart here leaves it whole.
        if (group && (wizard.assembleSeparate() || wizard.assembleGrouped())) {
            QList<Shape*> parts;
            group->SplitIntoModels(parts);
            if (!parts.isEmpty()) {
                auto* replacement = new GroupShape;
                for (Shape* part : std::as_const(parts)) {
                    if (!part->GetLayer()) part->SetLayer(copy->GetLayer());
                    replacement->AddChild(part, false);
                }
                replacement->SetLayer(copy->GetLayer());
                replacement->UpdateBounds(0);
                outcome.replacement = replacement;
                outcome.outputKind = wizard.assembleSeparate() ? 2 : 3;
            }
        }
        outcome.changed = outcome.replacement || copy->Transform3D.ToQMatrix4x4() != transform.ToQMatrix4x4()
            || !(copy->DepthSettings == depth)
            || (group && (group->CurrentMesh != mesh || group->ShowAll != showAll));
        return true;
    };
}

std::function<bool(ModelShape* clone, Shape*& built, bool& separate)> ImportWindows::DepthMapWizard(
    QWidget* parent)
{
    return [parent](ModelShape* clone, Shape*& built, bool& separate) {
        Model3DImportWizard wizard(parent);
        wizard.setWorkspaceSize(theApp.workArea.stockSize.width, theApp.workArea.stockSize.height);
        wizard.setEditModel(clone, true);
        wizard.setDepthMapMode(true);
        if (run(wizard) != QDialog::Accepted || !wizard.insertDepthMapChosen()) return false;
        built = wizard.makeDepthMapShapes(clone->GetLayer(), clone->GetFirstOperation());
        separate = wizard.assembleSeparate();
        return built != nullptr;
    };
}

std::function<QList<Shape*>(const QList<Shape*>& modelTrees)> ImportWindows::ModelOutlines(QWidget* parent)
{
    return [parent](const QList<Shape*>& modelTrees) {
        QList<ModelShape*> stale;
        for (Shape* tree : modelTrees)
            CollectModelShapes(tree, stale);
        RenderDepthWithProgress(stale, parent);
        QList<Shape*> outlines;
        for (Shape* tree : modelTrees)
            outlines
                += MakeModelTreeOutlineShapes(tree, tree->GetLayer(), tree->GetFirstOperation(), false, {});
        return outlines;
    };
}
