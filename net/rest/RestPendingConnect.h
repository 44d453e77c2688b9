#pragma once

#include <QHttpServerResponder>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTcpSocket>

#include <memory>

class RestServer;

// An "/api/connect" request waiting for the user's answer: its responder and
// what it asked for. Server thread only.
struct RestPendingConnect
{
    std::unique_ptr<QHttpServerResponder> responder;
    QPointer<QTcpSocket> socket;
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
