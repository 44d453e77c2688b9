/*
 * Installs the two hooks through which model and PCB imports ask the user for their options. Each
 * hook builds its wizard on the stack, runs it through the shared runImportWindow function and
 * turns the answers into the caller's output arguments.
 */
#include "mainwindow/MainWindow.h"

#include "core/AppContext.h"
#include "formats/registry/Translator.h"
#include "mainwindow/ImportExportRules.h"
#include "ui/imports/GerberImportWizard.h"
#include "ui/imports/Model3DImportWizard.h"

// Both wizards run through this one function, so replacing it changes how both are shown. A
// replacement must return a QDialog result code, since the hooks compare it with Accepted.
std::function<int(QDialog& dialog)> MainWindow::runImportWindow = [](QDialog& dialog) { return dialog.exec(); };

void MainWindow::InstallImportWindows()
{
    runModelImport = [this](Translator& translator, const char* data, size_t size, int& groupingOverride) -> Shape* {
        Model3DImportWizard wizard(this);
        wizard.setImportData(&translator, data, int64_t(size), theApp.workArea.stockSize.width,
            theApp.workArea.stockSize.height);
        // Accepting is not enough, a model must also have been chosen. On either refusal
        // groupingOverride keeps the caller's value.
        if (runImportWindow(wizard) != QDialog::Accepted || !wizard.insertModelChosen()) return nullptr;
        // "Separate objects" dissolves the returned group, "Grouped objects" keeps it.
        if (wizard.assembleSeparate())
            groupingOverride = 2;
        else if (wizard.assembleGrouped())
            groupingOverride = 1;
        return wizard.takeModelResult();
    };
    runPcbImport = [this](const QStringList& paths, QList<PcbImportFile>& files) {
        GerberImportWizard window(paths, this);
        if (runImportWindow(window) != QDialog::Accepted) return false;
        // Cleared only after acceptance, so a cancelled wizard leaves the caller's list as it was.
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
    };
}
