// A lower layer that reaches up twice: into the layer above it, and into the backend folder
// nested inside its own, which is a layer of its own.
#include "high/high.hpp"
#include "low/backend/backend.hpp"
#include "low/low.hpp"
