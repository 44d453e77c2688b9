#pragma once

#include <functional>

// A dialog that steps aside for a file a second start of the program hands
// over while it is open (the set-up of a new project, the notes of a first
// start): it opens the file as its own Open Project would, and closes. The
// window finds it among its open dialogs; any other dialog keeps the file
// waiting until it closes.
class GivesWayToFiles
{
public:
    virtual ~GivesWayToFiles() = default;

    // Whether it steps aside now (the set-up of the open project does not).
    virtual bool GivesWay() const { return true; }
    // Runs open (the window's own opening of the file) and closes once the
    // file is open; a file that did not open leaves the dialog as it was.
    virtual void OpenInstead(const std::function<bool()>& open) = 0;
};
