// The colour set reader: a configuration file of colour slot lines and a COLOR_PALETTE line read
// into the colour scheme, starting from the built-in defaults every time.
#pragma once

#include <string>

#include "config/colorscheme.h"

// Rebuilds colors from the defaults and the file fileName (as the caller found it; a missing
// file gives the defaults) and sets the adapter's palette. A background above 7 switches
// blinking off and sets blinkEnabled false.
void LoadColorConfig(const std::string& fileName, ColorScheme& colors, bool& blinkEnabled);
