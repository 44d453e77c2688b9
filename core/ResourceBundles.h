#pragma once

// Registers the core's compiled-in resources. A bundle registers itself by
// its own static initialiser once it is linked in; this call keeps it linked
// into programs built from the static library (the context record makes it
// before main()) and is harmless when repeated.
void RegisterCoreResources();

// Root page of the local REST interface.
extern const char* const RestIndexPage;
