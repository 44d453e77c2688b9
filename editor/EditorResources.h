#pragma once

// Registers the pictures of the design tools (cursors, rotate handles);
// safe to call any number of times.
void InitEditorResources();
