#include "server/connection_set.hpp"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <vector>

namespace vantorelle::server {

ConnectionLimits server_limits(std::size_t open_files) {
  // With very few descriptors, half of them stay with the program.
  const std::size_t reserved = std::min(RESERVED_DESCRIPTORS, open_files / 2);
  const std::size_t connections = open_files - reserved;
  return {connections,
          std::max<std::size_t>(1, std::min(MAX_UNPAIRED_CONNECTIONS, connections / 2))};
}

void ConnectionEnd::watch(boost::asio::ip::tcp::socket* socket) {
  socket_ = socket;
  if (closing_)
    close();
}

void ConnectionEnd::paired() {
  paired_ = true;
  set_->paired(*this);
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
  if (closing_)
    return nullptr;
  // Those asked to end still count until they have: their descriptors are not free yet.
  if (ends_.size() >= limits_.connections) {
    if (!close_oldest_unpaired())
      return nullptr;
  } else if (unpaired_.size() >= limits_.unpaired) {
    close_oldest_unpaired();
  }
  auto end = std::make_shared<ConnectionEnd>(this, std::move(executor));
  ends_.insert(end);
  end->unpaired_at_ = unpaired_.insert(unpaired_.end(), end);
  end->unpaired_ = true;
  return end;
}

bool ConnectionSet::close_oldest_unpaired() {
  if (unpaired_.empty())
    return false;
  std::shared_ptr<ConnectionEnd> oldest = unpaired_.front();
  leave_unpaired(*oldest);
  // On its own executor; a phone that paired meanwhile stays.
  boost::asio::post(oldest->executor_, [oldest] {
    if (!oldest->paired_)
      oldest->close();
  });
  return true;
}

void ConnectionSet::leave_unpaired(ConnectionEnd& end) {
  if (!end.unpaired_)
    return;
  unpaired_.erase(end.unpaired_at_);
  end.unpaired_ = false;
}

void ConnectionSet::paired(ConnectionEnd& end) {
  std::lock_guard lock(mutex_);
  leave_unpaired(end);
}

void ConnectionSet::remove(const std::shared_ptr<ConnectionEnd>& end) {
  std::lock_guard lock(mutex_);
  leave_unpaired(*end);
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

std::size_t ConnectionSet::unpaired_count() const {
  std::lock_guard lock(mutex_);
  return unpaired_.size();
}

}  // namespace vantorelle::server
