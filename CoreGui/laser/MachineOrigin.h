#pragma once

class Protocol_GCode_Custom;
class Protocol_GCode_Thread;
class UserDeviceDef;

// The origin corner ("XYOrigin") of a machine that homes with X and Y
// toward these directions; marks the origin as detected.
void SetDeviceOriginCorner(UserDeviceDef& device, bool xInverted, bool yInverted);

// Reads the controller's travel ($130..$132), homing enable ($22) and homing
// directions ($23) into the device profile and checks the work area.
void ParseMachineConfiguration(Protocol_GCode_Custom* protocol, Protocol_GCode_Thread* thread);
