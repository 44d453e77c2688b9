#pragma once

#include "core/InputDevices.h"

#include <QMap>
#include <QString>
#include <QStringList>

// Texts several components share. Built before main(), never changed; the REST
// lists are read from the server threads without locks.

// Values the local REST interface accepts, compared exactly (case included).
extern const QStringList RestAxisValues; // request member "axes"
extern const QStringList RestJogActions; // request member "action"
extern const QStringList RestSpeedUnits; // request member "units"

// Member of the preferences' "UserWebTools" object listing hidden official tools.
extern const QString HiddenOfficialToolsKey;
// The only MIME type of entries dragged inside the operations library.
extern const QString OperationsLibraryMimeType;
// Opens the support-data text.
extern const QString SupportDataTag;

extern const QString ToolbarExtensionHorizontalIcon;
extern const QString ToolbarExtensionVerticalIcon;
extern const QString KeyCapSmallPicture;
extern const QString KeyCapMediumPicture;
extern const QString KeyCapLargePicture;
extern const QString MouseBasePicture;
// Overlay drawn over the mouse picture per mouse input; empty when the input
// shows the bare mouse.
extern const QMap<InputDevice, QString> MouseOverlayPictures;
QString MouseOverlayPicture(InputDevice id);
