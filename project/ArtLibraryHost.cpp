/*
 * Holds the one installed host as a plain pointer, which SetCurrent never deletes.
 */
#include "project/ArtLibraryHost.h"

namespace {
ArtLibraryHost* current = nullptr;
} // namespace

ArtLibraryHost* ArtLibraryHost::Current()
{
    return current;
}

void ArtLibraryHost::SetCurrent(ArtLibraryHost* host)
{
    current = host;
}
