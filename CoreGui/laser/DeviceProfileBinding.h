#pragma once

// Fills the transport registry and lets device profiles (in app/) look
// transports up by registry name and ask descriptors about "Depth". Call once
// before the first profile is read; calling again changes nothing.
void InstallDeviceProfileServices();
