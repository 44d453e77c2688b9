#pragma once

#include <QCoreApplication>

#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QStatusBar;
class QWidget;

// The status bar's widgets: the drag-handle switches (move, size, rotate,
// shear), the cursor read-out, the status text and the mode indicator.
class StatusBarWidgets
{
    // The texts keep the window's translation context.
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    // The widgets, children of parent, onto bar; a click on a switch calls
    // its entry of clicked (move, size, rotate, shear) with its new state.
    void Build(QWidget& parent, QStatusBar& bar, const std::array<std::function<void(bool)>, 4>& clicked);
    void Retranslate();
    bool Built() const { return showShearBox != nullptr; }

    QCheckBox* ShowMoveBox() const { return showMoveBox; }
    QCheckBox* ShowSizeBox() const { return showSizeBox; }
    QCheckBox* ShowRotateBox() const { return showRotateBox; }
    QCheckBox* ShowShearBox() const { return showShearBox; }
    QLabel* StatusLabel() const { return statusLabel; }
    QLabel* ModeIndicator() const { return modeIndicator; }
    // Shows what the design view reports under the cursor; nothing before
    // the bar is built.
    void ShowCursorReadout(const QString& text) const;

private:
    QLabel* cursorReadout = nullptr;
    QLabel* statusLabel = nullptr;
    QLabel* modeIndicator = nullptr;
    QCheckBox* showMoveBox = nullptr;
    QCheckBox* showSizeBox = nullptr;
    QCheckBox* showRotateBox = nullptr;
    QCheckBox* showShearBox = nullptr;
};
