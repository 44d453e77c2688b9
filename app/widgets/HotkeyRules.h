#pragma once

#include <QKeySequence>
#include <QStringList>

// The keys (portable text) a shortcut may use without Alt or Ctrl: keys a
// user rarely types into a field, so binding them cannot steal typing.
const QStringList& PlainShortcutKeys();

// Some chord of the sequence has neither Alt nor Ctrl and is not one of the
// plain keys: it would fire while the user types. False for the empty one.
bool UsesUnmodifiedKey(const QKeySequence& keys);
