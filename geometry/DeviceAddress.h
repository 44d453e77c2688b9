#pragma once

class QString;

// Checks of the address typed for a networked device. Both take the text as
// it is: no trimming, no port suffix, no brackets.

// A host name (labels of letters, digits and inner hyphens) or a dotted IPv4
// address without leading zeros.
bool IsValidHostName(const QString& text);
// A host name, an IPv4 address or a full-form IPv6 address (eight groups;
// the shortened "::" forms are refused).
bool IsValidDeviceAddress(const QString& text);
