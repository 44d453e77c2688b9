#pragma once

#include "editor/ShapeToolDialogs.h"

#include <QDialog>
#include <QList>

#include <memory>

class PathShape;
class Shape;

namespace Ui {
class CopyAlongPathDialog;
}

// "Copy Along Path": copies of a source shape spread along a path, by count
// or by spacing, from the point of the path nearest the source, optionally
// turned with the path and growing in size. The copies are in the project
// while the dialog is open, rebuilt on every change and without an undo
// step; OK takes them out for the caller to add back as one step, and
// anything else removes them when the dialog goes.
class CopyAlongPathDialog : public QDialog, public CopyAlongPathToolDialog
{
    Q_OBJECT

public:
    explicit CopyAlongPathDialog(QWidget* parent = nullptr);
    ~CopyAlongPathDialog() override;

    // Finds where copying starts. A source nearest the last tenth of an open
    // path's last primitive copies backwards, along a reversed copy.
    void setShapes(Shape* source, PathShape* path);
    void updateCopies();
    void clearCopies();

    void done(int result) override;

    // CopyAlongPathToolDialog.
    QList<Shape*> TakeCopies() override;
    bool SelectResults() const override { return selectResults; }

    const QList<Shape*>& Copies() const { return copies; }
    int StartPrimitive() const { return startPrim; }
    float StartDistance() const { return startDistance; }
    bool CopiesBackwards() const { return ownsPath; }

protected:
    void showEvent(QShowEvent* ev) override;

private slots:
    void on_CopyAlongPathDialog_accepted();
    void on_rbCopies_clicked();
    void on_rbSpacing_clicked();
    void on_sbCopies_valueChanged(int arg1);
    void on_sbSpacing_valueChanged(double arg1);
    void on_cbRotateCopies_stateChanged(int arg1);
    void on_cbScaleCopies_stateChanged(int arg1);
    void on_sbScale_valueChanged(double arg1);
    void on_cbIncVariableText_clicked();
    void on_cbSelectResults_stateChanged(int arg1);

private:
    void UpdateEnabling();

    std::unique_ptr<Ui::CopyAlongPathDialog> ui;
    QList<Shape*> copies;
    bool selectResults = false;
    int startPrim = 0;
    float startParam = 0.0f;
    float startOffset = 0.0f;
    float startDistance = 0.0f;
    Shape* source = nullptr;
    PathShape* path = nullptr;
    bool ownsPath = false;
};
