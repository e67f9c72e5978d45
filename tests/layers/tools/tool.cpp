// A program beside the layers that may use the lower one and one header of the upper one, and
// reaches up past it.
#include "tool.hpp"
#include "high/api.hpp"
#include "high/high.hpp"
#include "low/low.hpp"
