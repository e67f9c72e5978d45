#include "server/request_head.hpp"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantorelle::server {
namespace {

namespace http = boost::beast::http;

constexpr std::string_view CRLF = "\r\n";
constexpr std::string_view HEAD_END = "\r\n\r\n";
// The parser's own default: a longer head is refused.
constexpr std::uint32_t HEAD_LIMIT = 8192;

void make_parser(std::optional<RequestParser>& parser) {
  parser.emplace();
  parser->header_limit(HEAD_LIMIT);
  parser->body_limit(boost::none);
}

enum class MethodScan { partial, complete, impossible };

// A byte of a token (RFC 9110): what a method is made of.
bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
    return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// How the bytes from `from` on go on with a request line's method, a token ended by a blank;
// those before `from` are token bytes.
MethodScan scan_method(std::string_view bytes, std::size_t from) {
  for (std::size_t i = from; i < bytes.size(); ++i) {
    if (bytes[i] == ' ')
      return i == 0 ? MethodScan::impossible : MethodScan::complete;
    if (!is_token_char(bytes[i]))
      return MethodScan::impossible;
  }
  return MethodScan::partial;
}

// The headers the parser reads as lists of tokens, refusing the whole head when one is none.
bool read_as_list(std::string_view name) {
  return boost::beast::iequals(name, "connection") ||
         boost::beast::iequals(name, "proxy-connection");
}

}  // namespace

RequestHeadReader::RequestHeadReader() {
  make_parser(parser_);
}

HeadRead RequestHeadReader::put(boost::asio::const_buffer received) {
  const std::string_view bytes(static_cast<const char*>(received.data()), received.size());
  // Bytes that can no longer become a request are not waited on for the rest of the head.
  // Only the bytes that came since the last call are looked at: a stranger sending one byte at
  // a time costs no more than one pass over the head.
  if (!method_read_) {
    const MethodScan method = scan_method(bytes, searched_);
    if (method == MethodScan::impossible)
      return {HeadStatus::refused};
    method_read_ = method == MethodScan::complete;
  }
  // The parser is given the head only once it is whole, so that when it refuses, every byte
  // of the head is still at hand.
  const std::size_t end = bytes.find(HEAD_END, searched_ < 3 ? 0 : searched_ - 3);
  if (end == std::string_view::npos && bytes.size() < HEAD_LIMIT) {
    searched_ = bytes.size();
    return {HeadStatus::incomplete};
  }
  boost::beast::error_code ec;
  const std::size_t used = parser_->put(received, ec);
  if (!ec && parser_->is_header_done())
    return {HeadStatus::complete, used};
  if (ec == http::error::bad_value && end != std::string_view::npos)
    return read_unlisted_connection(bytes.substr(0, end + HEAD_END.size()));
  return {HeadStatus::refused};
}

HeadRead RequestHeadReader::read_unlisted_connection(std::string_view head) {
  // Every Connection and Proxy-Connection line gets a name the parser does not know, by its
  // first letter, and its own name back once the head is read. Field lines are told from
  // folded continuations by their first byte.
  std::string renamed(head);
  std::vector<std::pair<std::size_t, char>> first_letters;  // by field index
  std::size_t index = 0;
  for (std::size_t line = renamed.find(CRLF) + CRLF.size(); line + CRLF.size() < renamed.size();
       line = renamed.find(CRLF, line) + CRLF.size()) {
    if (renamed[line] == ' ' || renamed[line] == '\t')
      continue;
    const std::size_t colon = renamed.find(':', line);
    if (colon < renamed.find(CRLF, line) &&
        read_as_list(std::string_view(renamed).substr(line, colon - line))) {
      first_letters.emplace_back(index, renamed[line]);
      renamed[line] = '~';
    }
    ++index;
  }
  if (first_letters.empty())
    return {HeadStatus::refused};  // the parser refused a value of another header

  make_parser(parser_);
  boost::beast::error_code ec;
  const std::size_t used = parser_->put(boost::asio::buffer(renamed), ec);
  if (ec || !parser_->is_header_done())
    return {HeadStatus::refused};

  // The fields in their order, each renamed one with its name as sent.
  auto& fields = parser_->get();
  std::vector<std::pair<std::string, std::string>> restored;
  auto next = first_letters.begin();
  index = 0;
  for (const auto& field : fields) {
    std::string name(field.name_string());
    if (next != first_letters.end() && next->first == index++) {
      name.front() = next->second;
      ++next;
    }
    restored.emplace_back(std::move(name), std::string(field.value()));
  }
  for (auto it = fields.begin(); it != fields.end();)
    it = fields.erase(it);
  for (const auto& [name, value] : restored)
    fields.insert(name, value);
  return {HeadStatus::complete, used, true};
}

}  // namespace vantorelle::server
