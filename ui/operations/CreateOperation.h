#pragma once

class CutSetting;

// A new operation of an operation type (0 Profile to 18 VCarveInlayPocket),
// owned by the caller and assigned to no shape: its kind's default name and a
// tool the kind accepts. When the kind's constructor gives a tool of a kind
// the type excludes, the first acceptable tool of the application's tool
// library is copied in under a guid of its own; without one the
// constructor's tool stays. Null for any other type.
CutSetting* CreateOperation(int type);
