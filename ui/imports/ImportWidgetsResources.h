#pragma once

// Registers the import windows' resources (the 3-D scene, its shader and the
// tool icons) and those of the libraries below; safe to call repeatedly.
void InitImportWidgetResources();
