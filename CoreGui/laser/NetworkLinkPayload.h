#pragma once

// The largest payload one packet may carry on the local links: the smallest
// MTU of the valid Ethernet or Wi-Fi interfaces that are up, less 12; 0 when
// there is no such interface.
int SmallestLinkPayload();
