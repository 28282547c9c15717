// Lists quoted in messages at a readable length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pluvora::text {

// The first `maxItems` items (each through Excerpt) joined by `separator`; a longer list
// ends in separator + "…等N个", N the number of all items, so that a message never grows
// with the input (a cycle of 100,000 segments, a list of files that could not be restored).
inline constexpr std::size_t kExcerptItems = 10;
std::string ExcerptList(const std::vector<std::string>& items, std::string_view separator,
                        std::size_t maxItems = kExcerptItems);
// The same for a list given by its first items (at least maxItems of them when there are
// that many) and the number of all its items.
std::string ExcerptList(const std::vector<std::string>& firstItems, std::size_t count, std::string_view separator,
                        std::size_t maxItems = kExcerptItems);

}  // namespace pluvora::text
