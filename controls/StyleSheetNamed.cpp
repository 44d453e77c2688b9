/*
 * Picks the style object anew on each call, so a newly published one counts at once.
 */
#include "controls/StyleSheetNamed.h"

#include "app/UiStyle.h"
#include "core/AppContext.h"

QString StyleSheetNamed(const QString& name)
{
    UiStyle& style = theApp.uiStyle ? *theApp.uiStyle : UiStyle::global();
    return style.styleSheet(name);
}
