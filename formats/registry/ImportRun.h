#pragma once

#include <cstddef>

class DroppedGeometry;
class Shape;
class Translator;

// A file brought in as the window brings it (File > Import, a pasted
// drawing): the translator reads it, what it read loses the shapes no design
// can hold (told in dropped, for the caller to say), and its texts are laid
// out; then the bounds are taken. All of it runs in one budget of the
// import, asking the translator's progress callback: a text's outline is
// held and spent as its glyphs are drawn, Cancel is heard while texts are
// laid out as while the file is read, and an allocation that fails anywhere
// ends the import with its message, never the program. Texts the budget has
// no room for are left out, and the import says what it kept. The result is
// the caller's; null when nothing was imported (the user has been told why,
// unless the progress callback stopped it).
Shape* RunImport(Translator& translator, const char* data, size_t size, DroppedGeometry& dropped);
