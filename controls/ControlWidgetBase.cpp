/*
 * Ties the panel's place among the global tool model's listeners to its own lifetime.
 */
#include "controls/ControlWidgetBase.h"

#include "core/AppContext.h"

ControlWidgetBase::ControlWidgetBase(QWidget* parent)
    : QWidget(parent)
{
    theApp.toolModel.AddListener(this);
}

ControlWidgetBase::~ControlWidgetBase()
{
    theApp.toolModel.RemoveListener(this);
}
