#pragma once

class QObject;
class QString;

// Plays a sound file of the resources (":/...") once, to its end; the player
// is a child of parent and deletes itself when the sound has finished or
// could not be played.
void PlaySoundOnce(QObject* parent, const QString& resource);
