#pragma once

#include <QList>
#include <QVariant>

class Shape;

// What the nesting dialogs ask of the main window, which sits above this
// library and implements it: the selection to nest, and the store for the
// options the user changes (the window keeps them as preferences and saves).
class NestingHost
{
public:
    virtual ~NestingHost() = default;

    // The design view's selection, in the order the shapes were selected.
    virtual QList<Shape*> SelectedShapes() const = 0;
    // One option changed: which is a NestingDialog::NestingPref.
    virtual void NestingPrefChanged(int which, const QVariant& value) = 0;
};
