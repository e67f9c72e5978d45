// The lower layer's test, which may use the lower layer only, and reaches up.
#include "tests/helper.hpp"
#include "high/high.hpp"
#include "low/low.hpp"
