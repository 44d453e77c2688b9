#include "mainwindow/SoundPlayback.h"

#include <QSoundEffect>
#include <QString>
#include <QUrl>

void PlaySoundOnce(QObject* parent, const QString& resource)
{
    auto* effect = new QSoundEffect(parent);
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying()) effect->deleteLater();
    });
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Error) effect->deleteLater();
    });
    effect->setSource(QUrl(QStringLiteral("qrc") + resource));
    effect->play();
}
