#pragma once

class Preferences;
class QXmlStreamReader;
class QXmlStreamWriter;

// The project's copy of the cut-order optimisation and job-origin settings.
struct UiPrefs
{
    int byLayer = 0;
    int byGroup = 0;
    int byPriority = 0;
    int whichDirection = 0;
    bool innerToOuter = false;
    bool byDirection = false;
    bool reduceTravel = false;
    bool hideBacklash = false;
    bool reduceDirChanges = false;
    bool chooseCorners = false;
    bool allowReverse = false;
    bool removeOverlaps = false;
    bool optimalEntryPoint = false;
    float overlapDist = 0.0f;
    bool cutSelected = false;
    bool useSelectedOrigin = false;
    int cutOrigin = 0;
    int alignH = 0;
    int alignV = 0;

    // The ordering, selection and job-origin values of the preferences; the
    // job origin and alignment as the current device has them, when it does.
    void FromPreferences(Preferences& prefs);
    // The selection and job-origin children are written only when the user
    // keeps those settings with the project.
    void Write(QXmlStreamWriter& writer, bool withSelection, bool withJobOrigin) const;
    // Reads the element the reader stands on up to its end. Returns which of
    // the job-origin values the file gave readably, as bits 1, 2 and 4; an
    // unreadable one keeps the value it had.
    int Read(QXmlStreamReader& reader);
};
