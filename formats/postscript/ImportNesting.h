#pragma once

// Imports that run inside one another: a compressed Illustrator body, the
// Illustrator data embedded in a PDF page, the hand-over between the EPS and
// the Illustrator reader. Each level holds a guard while it runs; past
// MaxDepth levels the data is not read, so a file cannot nest itself without
// end. The import code runs on the GUI thread only.
class ImportNestingGuard
{
public:
    static constexpr int MaxDepth = 4;

    ImportNestingGuard() { ++depth; }
    ~ImportNestingGuard() { --depth; }
    ImportNestingGuard(const ImportNestingGuard&) = delete;
    ImportNestingGuard& operator=(const ImportNestingGuard&) = delete;

    // False when this level lies deeper than MaxDepth below the outermost
    // import (which holds no guard).
    bool Allowed() const { return depth <= MaxDepth; }
    static int Depth() { return depth; }

private:
    static inline thread_local int depth = 0;
};
