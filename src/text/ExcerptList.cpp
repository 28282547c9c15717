#include "text/ExcerptList.h"

#include <algorithm>

#include "text/Text.h"

namespace pluvora::text {

std::string ExcerptList(const std::vector<std::string>& firstItems, std::size_t count, std::string_view separator,
                        std::size_t maxItems) {
    std::string out;
    const std::size_t shown = std::min({firstItems.size(), count, maxItems});
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) out += separator;
        out += Excerpt(firstItems[i]);
    }
    if (count > shown) out += std::string(shown > 0 ? separator : "") + "…等" + std::to_string(count) + "个";
    return out;
}

std::string ExcerptList(const std::vector<std::string>& items, std::string_view separator, std::size_t maxItems) {
    return ExcerptList(items, items.size(), separator, maxItems);
}

}  // namespace pluvora::text
