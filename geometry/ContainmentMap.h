#pragma once

// For every shape of a list, the other shapes that lie inside it.

#include <QHash>
#include <QList>

class Shape;

// Every shape of the list has an entry; groups list nothing and are never listed.
QHash<Shape*, QList<Shape*>> BuildContainmentMap(const QList<Shape*>& shapes);
