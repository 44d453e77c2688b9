#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class CornerWidget;
}

// Chooses one corner of a rectangle with four radio buttons. The column and
// row are the outer cells of a three-by-three grid of positions: 0 left or
// upper, 2 right or lower.
class CornerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CornerWidget(QWidget* parent = nullptr);
    ~CornerWidget() override;

    int cornerColumn = 0;
    int cornerRow = 2;

private slots:
    void on_rb_UR_clicked();
    void on_rb_UL_clicked();
    void on_rb_BR_clicked();
    void on_rb_BL_clicked();

private:
    std::unique_ptr<Ui::CornerWidget> ui;
};
