// A start-up failure the frame's construction reports with its own text (a loader found the
// installation unusable); the application shows the text and ends start-up in order.
#pragma once

#include <stdexcept>
#include <string>

class WSStartupError : public std::runtime_error {
public:
    explicit WSStartupError(const std::string& text) : std::runtime_error(text) {}
};
