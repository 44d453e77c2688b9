#pragma once

#include "controls/QNumEntry.h"

// A subclass with a meta-object of its own, which the unit switches of a
// whole panel leave to its owner.
class DerivedEntry : public QNumEntry
{
    Q_OBJECT

public:
    using QNumEntry::QNumEntry;
};
