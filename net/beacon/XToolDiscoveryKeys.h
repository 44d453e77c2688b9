#pragma once

#include <QByteArray>

namespace Beacon::xtool {

// The two AES keys of second-generation xTool discovery. The machines answer
// only under exactly the default values, so those are the defaults of the two
// preferences that hold them ("XToolDiscoveryReplyKey", "XToolDiscoveryRequestKey").
struct DiscoveryKeys
{
    QByteArray replyKey; // the replies' key, also sent inside every request
    QByteArray requestKey;

    static DiscoveryKeys defaults();
    // The keys of the program's preferences, or the defaults before any are
    // loaded; a key left empty there stays its default. Read on the GUI thread.
    static DiscoveryKeys current();
};

} // namespace Beacon::xtool
