#pragma once

#include "net/rest/http/RestResponder.h"

#include <QMutex>
#include <QSet>
#include <QString>

class RestServer;

// An "/api/connect" request waiting for the user's answer: its responder and
// what it asked for. Server thread only.
struct RestPendingConnect
{
    RestResponder responder;
    QString appName;
    QSet<QString> capabilities;
};

// How an answer given on the GUI thread finds its server: cleared when the
// server goes, so that a late answer reaches nothing.
struct RestApprovalLink
{
    QMutex mutex;
    RestServer* server = nullptr;
};
