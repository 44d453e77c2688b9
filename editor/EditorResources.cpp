/*
 * Registers the editor's Qt resources once, through a function-local static.
 */
#include "editor/EditorResources.h"

#include <QtGlobal>

void InitEditorResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(editor);
        return true;
    }();
    (void)done;
}
