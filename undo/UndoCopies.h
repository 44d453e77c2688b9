#pragma once

#include <QList>

class Shape;

// The copy lists of the duplicate and paste steps: into and out of the
// current page together.
namespace UndoCopies {

// False when there is no project to take them.
bool Add(const QList<Shape*>& copies);
bool Remove(const QList<Shape*>& copies);

} // namespace UndoCopies
