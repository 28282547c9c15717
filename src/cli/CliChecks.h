// The design checks "规范校核" in the --json output of the commands that offer --checks
// (calc, detail): one object per check with what was checked, the value, the limit and the
// clause it comes from.
#pragma once

#include <vector>

#include "calc/DesignChecks.h"
#include "cli/Cli.h"

namespace pluvora::cli {

// [{check, value, limit, unit, rule, passed, standard, clause}, ...] in the order given.
Json designChecksJson(const std::vector<calc::DesignFinding>& findings);

}  // namespace pluvora::cli
