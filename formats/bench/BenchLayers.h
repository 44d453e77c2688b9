#pragma once

#include "core/AppContext.h"
#include "shapes/Layer.h"

// The layers an import files its shapes on, as the window has them: set up
// once for every benchmark of the program.
inline void EnsureBenchLayers()
{
    static Layer layers[32];
    if (theApp.layers.isEmpty())
        for (Layer& l : layers)
            theApp.layers.append(&l);
}
