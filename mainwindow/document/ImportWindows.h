#pragma once

#include <QList>

#include <functional>

class DocumentImport;
class ModelShape;
class QDialog;
class QWidget;
class Shape;
struct ModelEditOutcome;

// The 3-D model import wizard and the PCB import window over a parent, for
// the import and for the model commands of the design. Every window runs
// modally through run (tests replace it).
class ImportWindows
{
public:
    static std::function<int(QDialog& dialog)> run;

    // The import's runModelImport and runPcbImport.
    static void Install(DocumentImport& import, QWidget* parent);

    // A model of the design edited in the wizard (the caller owns the copy).
    static std::function<bool(ModelShape* copy, ModelEditOutcome& outcome)> ModelEditWizard(QWidget* parent);
    // The wizard in its depth-map mode over a clone of a model.
    static std::function<bool(ModelShape* clone, Shape*& built, bool& separate)> DepthMapWizard(
        QWidget* parent);
    // The outlines of model trees, their stale depth maps rendered first.
    static std::function<QList<Shape*>(const QList<Shape*>& modelTrees)> ModelOutlines(QWidget* parent);
};
