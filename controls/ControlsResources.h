#pragma once

// Registers the pictures of the common widgets and of the application's
// message boxes; safe to call more than once.
void InitControlsResources();
