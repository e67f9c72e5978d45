/*
 * Ends connections from outside their executors: the mutex guards membership and the set's closing
 * flag, while each socket is closed by a handler posted to its own executor. Call close_all before
 * wait_until_empty, or new connections may keep arriving.
 */
#include "server/connection_set.hpp"

#include <boost/asio/post.hpp>
#include <vector>

namespace vantorelle::server {

void ConnectionEnd::watch(boost::asio::ip::tcp::socket* socket) {
  socket_ = socket;
  if (closing_)
    close();
}

void ConnectionEnd::close() {
  closing_ = true;
  if (socket_) {
    boost::system::error_code ignored;
    socket_->close(ignored);
  }
}

std::shared_ptr<ConnectionEnd> ConnectionSet::add(boost::asio::any_io_executor executor) {
  std::lock_guard lock(mutex_);
  // Under the same lock as in close_all, so a connection is either refused here or included in its
  // copy.
  if (closing_)
    return nullptr;
  auto end = std::make_shared<ConnectionEnd>(std::move(executor));
  ends_.insert(end);
  return end;
}

void ConnectionSet::remove(const std::shared_ptr<ConnectionEnd>& end) {
  std::lock_guard lock(mutex_);
  ends_.erase(end);
  if (ends_.empty())
    emptied_.notify_all();
}

void ConnectionSet::close_all() {
  std::vector<std::shared_ptr<ConnectionEnd>> ends;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    ends.assign(ends_.begin(), ends_.end());
  }
  // Posted after unlocking; the captured pointer keeps an end alive even if remove drops it first.
  for (auto& end : ends)
    boost::asio::post(end->executor_, [end] { end->close(); });
}

bool ConnectionSet::wait_until_empty(std::chrono::steady_clock::duration limit) {
  std::unique_lock lock(mutex_);
  return emptied_.wait_for(lock, limit, [this] { return ends_.empty(); });
}

std::size_t ConnectionSet::size() const {
  std::lock_guard lock(mutex_);
  return ends_.size();
}

}  // namespace vantorelle::server
