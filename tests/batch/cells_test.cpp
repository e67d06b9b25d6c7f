// How the batch reads a cell before the window's rules read it.
#include "batch/cells.h"
#include "batch/rows.h"

#include <gtest/gtest.h>

namespace meandiff::batch {
namespace {

// The quick look that chooses where a block ends sees the sizes the window reads, so that a long
// row runs in a block of its own exactly when it runs under a watch.
TEST(Cells, TheQuickLookAtASizeSeesTheWindowsNumber) {
    const struct {
        const char* cell;
        std::int64_t size;
    } cases[] = {
        {"999999", 999999},
        {"  +1000000", 1000000},
        {"$F4240", 1000000},
        {"0xf4240", 1000000},
        {"x10", 16},
        {"\xEF\xBC\x91\xEF\xBC\x90\xEF\xBC\x90", 100}, // full-width 100
        {"1000000.0", 1000000},                        // as pandas writes a whole number
        {"-2000000", 0},
        {"abc", 0},
        {"", 0},
        {"99999999999999999999999", std::int64_t{1} << 40},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LooseSize(c.cell), c.size) << c.cell;
    EXPECT_TRUE(IsLongRow(LooseSize("999999"), LooseSize("1"), false));
    EXPECT_FALSE(IsLongRow(LooseSize("999998"), LooseSize("1"), false));
    EXPECT_FALSE(IsLongRow(LooseSize("$F4240"), LooseSize("$F4240"), true)); // a z test has no sums
}

} // namespace
} // namespace meandiff::batch
