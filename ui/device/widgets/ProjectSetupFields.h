#pragma once

#include <QString>

class QColor;
class QNumEntry;
class QPixmap;

// The six length fields both project setup dialogs share. Each keeps a
// millimetre and an inch range; the dialogs load and read them in
// millimetres whatever they show.
struct ProjectSetupFields
{
    QNumEntry* width = nullptr;
    QNumEntry* height = nullptr;
    QNumEntry* thickness = nullptr;
    QNumEntry* safeZ = nullptr;
    QNumEntry* retract = nullptr;
    QNumEntry* pocketLift = nullptr;

    void SetRanges() const;
    // Inches unless the units index is 1 (millimetres).
    void SetUnits(int unitsIndex) const;
    // " in" for index 0, else " mm".
    void SetUnitSuffix(int unitsIndex) const;
};

// The pictures of the setup dialogs, light or dark by the lightness of the
// dialog's window background.
struct ProjectSetupPictures
{
    QString stock;
    QString zZero[2]; // top, bottom
    QString origin[5]; // front left, front right, centre, rear left, rear right
    QString animation[3]; // safe clearance, fast retraction, pocket lift

    static ProjectSetupPictures ForBackground(const QColor& window);
    // An index outside the pictures gives an empty path.
    QString ZZero(int index) const;
    QString Origin(int index) const;
    static QPixmap Load(const QString& path, qreal devicePixelRatio);
};
