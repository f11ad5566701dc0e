// The one error type of the offline renderer: a message for the user, printed as one line.
#pragma once

#include <stdexcept>
#include <string>

struct RenderError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
