/*
 * Initialises the compiled-in REST resources and names their index page; Q_INIT_RESOURCE has to
 * stay outside any namespace.
 */
#include "core/ResourceBundles.h"

#include <QtCore/qglobal.h>

const char* const RestIndexPage = ":/rest/index.html";

void RegisterCoreResources()
{
    Q_INIT_RESOURCE(quenmark_rest);
}
