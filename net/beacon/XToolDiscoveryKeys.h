#pragma once

#include <QByteArray>

namespace Beacon::xtool {

// The two AES keys of second-generation xTool discovery. The machines answer
// only under exactly the default values, so those stay the defaults; they are
// a setting so that a changed key reaches the profile without a new build.
// Read when a profile is made; set and read on the GUI thread.
struct DiscoveryKeys {
    QByteArray replyKey; // the replies' key, also sent inside every request
    QByteArray requestKey;

    static DiscoveryKeys defaults();
    static const DiscoveryKeys& current();
    static void setCurrent(const DiscoveryKeys& keys);
};

} // namespace Beacon::xtool
