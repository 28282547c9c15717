// The program's embedded raw-data resources ("STORM", "CALCBOOK", ...).
#pragma once

#include <string_view>

namespace pluvora::platform {

// The bytes of the named resource, or an empty view if the program has no such resource.
std::string_view resource(std::string_view name);

}  // namespace pluvora::platform
