#include "name_order.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <new>
#include <system_error>
#include <thread>

namespace {

// The names a pivot is the median of.
constexpr std::size_t pivot_samples = 31;

using entry_iterator = std::vector<directory_entry>::iterator;

bool by_name(const directory_entry &a, const directory_entry &b)
{
    return a.name < b.name;
}

// Joined however its scope is left.
struct joined_thread {
    std::thread thread;
    ~joined_thread()
    {
        if (thread.joinable())
            thread.join();
    }
};

// Moves the median of names spread over the range to its last place, as
// the pivot: the two sides come out about even.
void place_pivot_last(entry_iterator first, entry_iterator last)
{
    const auto count = static_cast<std::size_t>(last - first);
    std::array<entry_iterator, pivot_samples> samples;
    for (std::size_t i = 0; i < pivot_samples; ++i)
        samples[i] = first + static_cast<std::ptrdiff_t>(i * count / pivot_samples);
    const auto median = samples.begin() + pivot_samples / 2;
    std::nth_element(samples.begin(), median, samples.end(),
                     [](entry_iterator a, entry_iterator b) { return a->name < b->name; });
    std::iter_swap(*median, last - 1);
}

// Splits the range around a pivot, the names before it to one side, and
// sorts each side with a share of the threads, the second on a thread of
// its own. Nothing here allocates, so a thread sorting throws nothing.
void sort_range(entry_iterator first, entry_iterator last, unsigned threads,
                const thread_starter &start, std::size_t fewest_a_thread)
{
    const auto count = static_cast<std::size_t>(last - first);
    if (threads < 2 || count < 2 * fewest_a_thread) {
        std::sort(first, last, by_name);
        return;
    }
    place_pivot_last(first, last);
    const std::string &pivot = (last - 1)->name;
    const entry_iterator middle = std::partition(
        first, last - 1, [&](const directory_entry &entry) { return entry.name < pivot; });
    std::iter_swap(middle, last - 1);
    const auto before = static_cast<std::size_t>(middle - first);
    // Nothing before the pivot: the same name over and over, which only a
    // broken file system lists.
    if (before == 0) {
        std::sort(first, last, by_name);
        return;
    }
    const unsigned first_share =
        std::clamp(static_cast<unsigned>(threads * before / count), 1U, threads - 1);
    const unsigned second_share = threads - first_share;
    const entry_iterator after = middle + 1;
    joined_thread second;
    try {
        second.thread =
            start([=, &start] { sort_range(after, last, second_share, start, fewest_a_thread); });
    } catch (const std::system_error &) {
    } catch (const std::bad_alloc &) {
    }
    sort_range(first, middle, first_share, start, fewest_a_thread);
    if (!second.thread.joinable())
        std::sort(after, last, by_name);
}

} // namespace

void sort_by_name(std::vector<directory_entry> *entries, unsigned threads,
                  const thread_starter &start, std::size_t fewest_a_thread)
{
    sort_range(entries->begin(), entries->end(), threads, start,
               std::max(fewest_a_thread, pivot_samples));
}
