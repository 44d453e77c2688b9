#pragma once

#include <QByteArray>
#include <QString>

// The bearer with which a second instance of the program asks the first for
// the application API's port. It is this user's own: 64 lower-case hex digits
// kept in the user's runtime folder with mode 0600, made by the first
// instance that needs it and read by the others, so that another user's
// process cannot make an instance give up the port. Empty when it can be
// neither read nor made; an empty key refuses every standby request.
QByteArray RestStandbyKey();

// The key of the file in the folder, made there when missing or damaged.
QByteArray ReadOrMakeRestStandbyKey(const QString& folder);
