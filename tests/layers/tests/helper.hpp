#pragma once

// The tests' folder may use both layers; its nested folder has a line of its own.
#include "high/high.hpp"
