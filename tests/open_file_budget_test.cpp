#include "open_file_budget.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace {

struct budget_case {
    const char *name;
    std::size_t limit;
    std::size_t directory_handles;
    std::size_t files_in_flight;
};

const budget_case budget_cases[] = {
    {"usual_limit", 1024, most_directory_handles, 477},
    {"enough_for_the_most", 4096, most_directory_handles, most_files_in_flight},
    {"no_limit", SIZE_MAX, most_directory_handles, most_files_in_flight},
    {"a_hundred", 100, 24, 35},
    {"twenty", 20, 4, 5},
    {"least_for_two_files", 11, 2, 2},
    {"one_file_below_that", 10, 5, 1},
    {"eight", 8, 3, 1},
    {"too_few_for_the_least", 6, 2, 1},
    {"none", 0, 2, 1},
};

class OpenFileBudget : public testing::TestWithParam<budget_case> {};

TEST_P(OpenFileBudget, SplitsTheLimit)
{
    const open_file_budget budget = split_open_files(GetParam().limit);
    EXPECT_EQ(budget.directory_handles, GetParam().directory_handles);
    EXPECT_EQ(budget.files_in_flight, GetParam().files_in_flight);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenFileBudget, testing::ValuesIn(budget_cases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// At every limit from the least that holds the walk and one file, the most
// that may be open at once fits: the walk's handles and the one it opens,
// and two for each file in flight, or one for a file alone.
TEST(OpenFileBudgetPeak, FitsEveryLimit)
{
    for (std::size_t limit = 7; limit <= 2000; ++limit) {
        const open_file_budget budget = split_open_files(limit);
        const std::size_t files = budget.files_in_flight;
        const std::size_t peak =
            reserved_open_files + budget.directory_handles + 1 + (files == 1 ? 0 : 2 * files);
        EXPECT_LE(peak, limit) << limit;
        EXPECT_GE(budget.directory_handles, 2U) << limit;
        EXPECT_GE(files, 1U) << limit;
    }
}

} // namespace
