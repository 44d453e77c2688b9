#pragma once

#include <QCoreApplication>
#include <QList>

class FoldedButton;
class MultiActionButton;
class QToolButton;
class QWidget;
namespace Ui {
class MainWindow;
}

// The tool bars' buttons that fold several commands: the shape, draw,
// boolean and corner buttons, whose current command is the one they show,
// and the arrangement bar's folded panels (mirror, align, distribute, move
// selection to, move machine to).
class ToolButtons
{
    // The texts keep the window's translation context.
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    // The four multi-command buttons, children of parent, onto the tools and
    // the boolean tools' bars.
    void Build(Ui::MainWindow& ui, QWidget& parent);
    // The folded panels onto the arrangement bar.
    void BuildFolded(Ui::MainWindow& ui);

    MultiActionButton* ShapeButton() const { return shapeButton; }
    MultiActionButton* DrawButton() const { return drawButton; }
    MultiActionButton* BooleanButton() const { return booleanButton; }
    MultiActionButton* CornerButton() const { return cornerButton; }
    // Shape, draw, boolean, corner.
    QList<QToolButton*> All() const;
    const QList<FoldedButton*>& Folded() const { return foldedButtons; }

private:
    MultiActionButton* shapeButton = nullptr;
    MultiActionButton* drawButton = nullptr;
    MultiActionButton* booleanButton = nullptr;
    MultiActionButton* cornerButton = nullptr;
    QList<FoldedButton*> foldedButtons;
};
