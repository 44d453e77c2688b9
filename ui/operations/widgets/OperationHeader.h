#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The strip at the top of the operation form: the operation's name, its
// output switch, its paint colour and the layer it is used on automatically.
// The form reads and sets the fields and the two values directly.
class OperationHeader : public QWidget
{
    Q_OBJECT

public:
    explicit OperationHeader(QWidget* parent = nullptr);

    QLineEdit* nameEdit = nullptr;
    QCheckBox* cbOutput = nullptr;
    QPushButton* pbColor = nullptr;
    QCheckBox* cbAutoUseLayer = nullptr;
    QPushButton* pbLayer = nullptr;
    QLabel* lblName = nullptr;

    QColor color;
    int layerIndex = 0;

    // The button's picture of a colour: a 32 x 24 filled swatch.
    static QIcon colorIcon(const QColor& color);
    // The layer's icon; empty for the tool layers 30 and 31 and beyond.
    static QIcon layerIcon(int index);

public slots:
    void onPbLayerClicked();
    void onPbColorClicked();
};
