// The evaluator's messages as the windows and the command line show them: the evaluator
// reports its faults with the platform's fixed English texts ("Floating point overflow",
// "Unbalanced stack or queue operation", …); shown, each reads in Chinese first, the
// original text after it in brackets. Any other message comes back as it is.
#pragma once

#include <string>
#include <string_view>

namespace pluvora::calc {

std::string formulaErrorText(std::string_view message);

}  // namespace pluvora::calc
