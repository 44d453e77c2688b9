/*
 * Checks how a selection is classified by array membership, one table row for each kind of
 * selection. A row is turned into real shapes linked to one of two local arrays or to none, and
 * the result's flags, array and ordered shape list are compared with the row.
 */
#include "mainwindow/commands/ArraySelection.h"

#include "shapes/ArrayShape.h"
#include "shapes/PathShape.h"

#include <gtest/gtest.h>

namespace {

struct ArrayCase
{
    const char* name;
    // Per shape: 0 outside any array, 1 a source of array A, 2 of array B.
    std::vector<int> membership;
    bool oneArray;
    bool canAdd;
    bool canRemove;
    // Indexes of the shapes the result lists, in order.
    std::vector<int> listed;
    // 0 none, 1 A.
    int array;
};

// A result needs exactly one array in the selection. With its members alone they can be removed
// and are all listed; with outsiders present only those are listed, as the ones to add: { 0, 1, 0
// } gives shapes 0 and 2.
TEST(ArraySelection, ClassifiesEverySelectionShape)
{
    const ArrayCase cases[] = {
        { "nothing", {}, false, false, false, {}, 0 },
        { "no array", { 0, 0 }, false, false, false, {}, 0 },
        { "members of one array", { 1, 1 }, true, false, true, { 0, 1 }, 1 },
        { "one array and others", { 0, 1, 0 }, true, true, false, { 0, 2 }, 1 },
        { "two arrays", { 1, 2 }, false, false, false, {}, 0 },
        { "two arrays and others", { 0, 1, 2 }, false, false, false, {}, 0 },
    };
    for (const ArrayCase& c : cases) {
        SCOPED_TRACE(c.name);
        ArrayShape a;
        ArrayShape b;
        std::vector<std::unique_ptr<PathShape>> owned;
        QList<Shape*> shapes;
        for (int member : c.membership) {
            owned.push_back(std::make_unique<PathShape>());
            owned.back()->OwnerArray = member == 1 ? &a : member == 2 ? &b : nullptr;
            shapes.append(owned.back().get());
        }
        const ArraySelectionClass found = ClassifyArraySelection(shapes);
        EXPECT_EQ(found.oneArray, c.oneArray);
        EXPECT_EQ(found.canAdd, c.canAdd);
        EXPECT_EQ(found.canRemove, c.canRemove);
        EXPECT_EQ(found.array, c.array == 1 ? &a : nullptr);
        QList<Shape*> expected;
        for (int i : c.listed)
            expected.append(shapes[i]);
        EXPECT_EQ(found.shapes, expected);
        // The links were set by hand, so they are taken back by hand before the shapes and arrays
        // are destroyed.
        for (auto& shape : owned)
            shape->OwnerArray = nullptr;
    }
}

} // namespace
