#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class CNCZeroWidget;
}

// The zero buttons of the machine control panel: the work origin from the
// toolhead position for all axes or one, and a dialog to type it in.
class CNCZeroWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CNCZeroWidget(QWidget* parent = nullptr);
    ~CNCZeroWidget() override;

    // Wires the buttons to the machine-control object; once, by the control panel.
    void Connect();
    // Which zero buttons the protocol can serve; "Edit (W)" follows any axis.
    void SetZeroable(bool all, bool x, bool y, bool z);

public slots:
    void ZeroEdit_clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::CNCZeroWidget> ui;
};
