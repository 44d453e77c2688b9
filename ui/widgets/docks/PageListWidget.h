#pragma once

#include <QListWidget>

// The page list: a row dragged within it is not moved by the list itself
// but asked for, so that the move becomes an undo step and the rebuilt list
// shows the new order.
class PageListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit PageListWidget(QWidget* parent = nullptr);

signals:
    void pageMoveRequested(int from, int to);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int dragSourceRow = -1;
};
