/*
 * Runs HTTP requests in a thread of their own on behalf of callers in other threads. The
 * constructor wires the request signals to the private object living there, and upload results
 * come back through signals. Time-outs bypass the queue and are stored directly.
 */
#include "CoreGui/laser/Connection_HTTP_Sync.h"

#include "CoreGui/laser/Connection_HTTP_Sync_Private.h"

#include <QDebug>

Connection_HTTP_Sync::Connection_HTTP_Sync()
    : d(new Connection_HTTP_Sync_Private)
    , thread(new QThread)
{
    thread->setObjectName(QStringLiteral("Rudode HTTP Sync Thread"));
    // Works only because the private object has no parent; Qt refuses to move a child.
    d->moveToThread(thread);
    // The private object and its manager die in their own thread.
    connect(thread, &QThread::finished, d, &QObject::deleteLater);

    // The emitter waits until the slot returns, which means the request was issued, not answered.
    // Emitting from the HTTP thread itself would deadlock.
    connect(this, &Connection_HTTP_Sync::internalGetRequest, d, &Connection_HTTP_Sync_Private::getRequest,
        Qt::BlockingQueuedConnection);
    connect(this, &Connection_HTTP_Sync::internalPostJson, d, &Connection_HTTP_Sync_Private::postJson,
        Qt::BlockingQueuedConnection);
    connect(this, &Connection_HTTP_Sync::internalPostFile, d, &Connection_HTTP_Sync_Private::postFile,
        Qt::BlockingQueuedConnection);
    // Queued without blocking, so the caller goes on while the file is read and sent.
    connect(this, &Connection_HTTP_Sync::internalPostFileAsync, d,
        &Connection_HTTP_Sync_Private::postFileAsync, Qt::QueuedConnection);
    connect(this, &Connection_HTTP_Sync::internalDelete, d, &Connection_HTTP_Sync_Private::deleteResource,
        Qt::BlockingQueuedConnection);
    connect(
        d, &Connection_HTTP_Sync_Private::uploadFinished, this, &Connection_HTTP_Sync::asyncUploadFinished);
    connect(
        d, &Connection_HTTP_Sync_Private::uploadProgress, this, &Connection_HTTP_Sync::asyncUploadProgress);
    thread->start(QThread::InheritPriority);
}

Connection_HTTP_Sync::~Connection_HTTP_Sync()
{
    thread->quit();
    thread->wait(200);
    // Destroying a QThread that still runs aborts the program, so this waits as long as it takes.
    while (thread->isRunning()) {
        qDebug() << "Connection http sync thread isn't dead yet";
        QThread::msleep(250);
    }
    qDebug() << "http sync pThread deleted successfully";
    delete thread;
}

void Connection_HTTP_Sync::SetHost(const QString& host)
{
    baseUrl = "http://" + host.toLocal8Bit();
}

void Connection_HTTP_Sync::SetNextPostTimeout(int ms)
{
    // A direct call across threads; it only stores an atomic.
    d->SetNextPostTimeout(ms);
}

void Connection_HTTP_Sync::SetUploadTimeout(int ms)
{
    d->SetUploadTimeout(ms);
}

void Connection_HTTP_Sync::abort()
{
    // Replies belong to the HTTP thread; abort them there.
    if (QThread::currentThread() == thread)
        d->AbortAll();
    else
        QMetaObject::invokeMethod(d, &Connection_HTTP_Sync_Private::AbortAll, Qt::BlockingQueuedConnection);
}
