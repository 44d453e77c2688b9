#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QObject;

// The windows a networked flavour opens for the firmware, made by the
// application's widget layer (this library has no widgets): the main window
// installs the makers once; tests install fakes. Without them nothing is shown.
class FirmwareDialogHooks
{
public:
    // How a firmware message box ended.
    enum Answer
    {
        ClosedOtherwise = 0,
        Ok = 1,
        Cancel = 2
    };
    // A non-modal box with no icon that deletes itself when closed: mode 0
    // and 1 a Close button, 2 OK, 3 OK and Cancel. finished runs once with
    // the answer. Returns the box (hidden with its "hide" slot) or null.
    using MessageBoxMaker = std::function<QObject*(
        const QString& windowTitle, const QString& text, int mode, std::function<void(int answer)> finished)>;
    // Asks for a file name on the device (at most maxLength characters);
    // nothing when the user cancelled. The name comes back as Latin-1.
    using NameAsker = std::function<std::optional<QByteArray>(
        const QString& title, const QString& prompt, const QString& proposed, int maxLength)>;

    static MessageBoxMaker& messageBoxMaker();
    static NameAsker& nameAsker();
};
