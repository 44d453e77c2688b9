#pragma once

#include <QListWidget>

// A list that shows a hint text over its viewport while it has no items.
class HintListWidget : public QListWidget
{
public:
    explicit HintListWidget(QWidget* parent = nullptr);

    QString hintText;

protected:
    void paintEvent(QPaintEvent* event) override;
};
