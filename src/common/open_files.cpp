#include "common/open_files.hpp"

#include <sys/resource.h>

#include <climits>
#include <limits>

namespace vantorelle {
namespace {

std::size_t as_count(rlim_t limit) {
  if (limit == RLIM_INFINITY || limit > std::numeric_limits<std::size_t>::max())
    return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(limit);
}

}  // namespace

void raise_open_files_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
    return;
  rlim_t wanted = limit.rlim_max;
#ifdef OPEN_MAX
  // macOS refuses a soft limit above OPEN_MAX, whatever the hard limit says.
  if (wanted == RLIM_INFINITY || wanted > OPEN_MAX)
    wanted = OPEN_MAX;
#endif
  if (wanted > limit.rlim_cur) {
    rlimit raised = limit;
    raised.rlim_cur = wanted;
    (void)::setrlimit(RLIMIT_NOFILE, &raised);  // a refusal keeps the limit there was
  }
}

std::size_t open_files_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
    return 1024;  // the usual default
  return as_count(limit.rlim_cur);
}

}  // namespace vantorelle
