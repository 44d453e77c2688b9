#pragma once

#include <QCheckBox>

class Layer;

// The Show or Fade box of a row of the layers panel. A change by the user is
// an undo step on the layer; hiding a layer also drops its shapes from the
// selection, in the same step. While the panel fills its rows it sets
// updating, and the boxes then change nothing.
class LayerCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    enum Kind
    {
        HideBox = 1,
        FadeBox = 2,
    };

    LayerCheckBox(Layer* layer, int kind, QWidget* parent = nullptr);

    Layer* layer = nullptr;
    int kind = HideBox;
    bool updating = false;

public slots:
    void onStateChanged(int state);
};
