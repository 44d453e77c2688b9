#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Every Qt message written while it lives, from any thread, in order; the
// handler before it comes back when it goes.
class CapturedMessages
{
public:
    CapturedMessages()
    {
        {
            const QMutexLocker lock(&Mutex());
            Lines().clear();
        }
        previous = qInstallMessageHandler(&CapturedMessages::Handle);
    }
    ~CapturedMessages() { qInstallMessageHandler(previous); }
    CapturedMessages(const CapturedMessages&) = delete;
    CapturedMessages& operator=(const CapturedMessages&) = delete;

    QString Text() const
    {
        const QMutexLocker lock(&Mutex());
        return Lines().join(u'\n');
    }
    bool Contains(const QString& part) const { return Text().contains(part); }

private:
    static QStringList& Lines()
    {
        static QStringList lines;
        return lines;
    }
    static QMutex& Mutex()
    {
        static QMutex mutex;
        return mutex;
    }
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        const QMutexLocker lock(&Mutex());
        Lines().append(text);
    }

    QtMessageHandler previous = nullptr;
};
