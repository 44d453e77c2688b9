#pragma once

#include "editor/ShapeToolDialogs.h"

#include <QDialog>
#include <QList>

#include <memory>

class AssistantHost;
class Shape;
class ShapeOffsetter;

namespace Ui {
class OffsetDialog;
}

// "Offset": the distance, direction and corner style of the offset command,
// previewed live. Every change offsets the selection again and puts the
// result into the project as temporary shapes, without an undo step; they
// are gone before the dialog reports that it finished, so the main window's
// real offset (from the values it reads here) starts from the project as it
// was. The sources are the selection as the dialog opens.
class OffsetDialog : public QDialog, public OffsetToolDialog
{
    Q_OBJECT

public:
    explicit OffsetDialog(AssistantHost& host, QWidget* parent = nullptr);
    ~OffsetDialog() override;

    // The controls as the preferences keep them; the distance in millimetres.
    OffsetDialogValues Values() const override;

    // Takes the temporary results out of the project and deletes them.
    void RemovePreview();
    // Whether the selection at opening held shapes that cross one another.
    bool SelectionOverlaps() const { return overlap; }
    // The temporary results now in the project (none, one, or outward and
    // inward with "Both").
    QList<Shape*> PreviewShapes() const;

    // Any two of the shapes' outlines cross properly (not merely touching,
    // not one inside the other); a group has no outline of its own here.
    static bool CheckOverlaps(const QList<Shape*>& shapes);

    void done(int result) override;

public slots:
    void Preview();

private slots:
    void on_sbDistance_textChanged(const QString& text);
    void on_sbDistance_editingFinished();
    void on_rbOutward_clicked();
    void on_rbInward_clicked();
    void on_rbBoth_clicked();
    void on_rbRoundCorner_clicked();
    void on_rbSquareCorner_clicked();
    void on_rbMiteredCorner_clicked();
    void on_cbOuterOnly_clicked();

private:
    void PreviewUnlessInitialising();
    float DistanceMm() const;
    Shape* AddResult();

    std::unique_ptr<Ui::OffsetDialog> ui;
    std::unique_ptr<ShapeOffsetter> offsetter;
    AssistantHost& host;
    bool initialising = true;
    bool previewing = false;
    bool finished = false;
    bool both = false;
    bool overlap = false;
    Shape* firstResult = nullptr;
    Shape* secondResult = nullptr;
};
