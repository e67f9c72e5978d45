/*
 * Answers requests on the `app` scheme from memory. `register_on` installs `on_request`, which
 * sends each request by host and path to `serve_file`, to `serve_bridge` or to a 404. File answers
 * and refusals are finished before the callback returns; an accepted bridge request is held by
 * reference and finished later on the main loop, once its `Reply` is answered. Either way the
 * request ends in `finish`, which must run once per request.
 */
#include "shell/gtk/app_scheme.hpp"

#include <libsoup/soup.h>

#include "common/json_text.hpp"
#include "glib/g_ptr.hpp"
#include "shell/bridge.hpp"
#include "shell/gtk/main_thread.hpp"

namespace vantorelle::shell::gtk {
namespace {

using glib::GBytesPtr;
using glib::GPtr;

// The stream keeps its own reference to `body`, and the response its own to the stream, so the
// caller may release `body` as soon as this returns although WebKit reads it later.
void finish(WebKitURISchemeRequest* request, int status, const char* content_type, GBytes* body) {
  const GPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  const GPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
  webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// `answer.body` must already be JSON text, hence `json_to_text` around the refusals in this file.
void finish_json(WebKitURISchemeRequest* request, const BridgeAnswer& answer) {
  const GBytesPtr body(g_bytes_new(answer.body.data(), answer.body.size()));
  finish(request, answer.status, "application/json", body.get());
}

std::string read_body(WebKitURISchemeRequest* request) {
  std::string body;
  const GPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  if (stream == nullptr) {
    return body;
  }
  char chunk[16384];
  gssize n = 0;
  while ((n = g_input_stream_read(stream.get(), chunk, sizeof chunk, nullptr, nullptr)) > 0) {
    body.append(chunk, static_cast<std::size_t>(n));
  }
  return body;
}

// The request comes from a page of the embedded front end, and names no other origin.
bool from_app_page(WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* page = view == nullptr ? nullptr : webkit_web_view_get_uri(view);
  if (page == nullptr || !is_app_page(page)) {
    return false;
  }
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin =
      headers == nullptr ? nullptr : soup_message_headers_get_one(headers, "Origin");
  return origin == nullptr || std::string_view(origin) == APP_ORIGIN;
}

}  // namespace

AppScheme::AppScheme(EmbeddedFiles files, BridgeHandler bridge)
    : files_(files), bridge_(std::move(bridge)) {}

// The context gets a plain pointer to this object and no destroy function, so the object must stay
// at its address for as long as the context can deliver requests.
void AppScheme::register_on(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, APP_SCHEME, on_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, APP_SCHEME);
}

void AppScheme::on_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* scheme = static_cast<AppScheme*>(self);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::string path_text = path == nullptr ? "/" : path;
  if (uri == nullptr || !is_app_page(uri)) {
    // Another host on the scheme holds nothing.
    finish_json(request, {STATUS_NOT_FOUND, json_to_text("not found")});
  } else if (path_text.starts_with(IPC_PATH_PREFIX)) {
    scheme->serve_bridge(request, path_text);
  } else {
    scheme->serve_file(request, path_text);
  }
}

void AppScheme::serve_file(WebKitURISchemeRequest* request, const std::string& path) {
  const EmbeddedFile* file = find_embedded_file(files_, path);
  if (file == nullptr) {
    // The array is static, so the bytes need no copy; `- 1` leaves out the terminating zero and
    // gives 9 bytes.
    static const char kNotFound[] = "not found";
    const GBytesPtr body(g_bytes_new_static(kNotFound, sizeof kNotFound - 1));
    finish(request, STATUS_NOT_FOUND, "text/plain; charset=utf-8", body.get());
    return;
  }
  auto bytes = decompress_embedded_file(*file);
  if (!bytes) {
    const GBytesPtr body(g_bytes_new(bytes.error().data(), bytes.error().size()));
    finish(request, STATUS_FAILED, "text/plain; charset=utf-8", body.get());
    return;
  }
  // The vector moves to the heap and belongs to the `GBytes` from here: the last reference may go
  // after this function returns, and the free function then deletes the vector itself, not just
  // its buffer.
  auto* owned = new std::vector<std::uint8_t>(std::move(*bytes));
  const GBytesPtr body(g_bytes_new_with_free_func(
      owned->data(), owned->size(),
      [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, owned));
  std::string type(file->content_type);
  finish(request, STATUS_OK, type.c_str(), body.get());
}

void AppScheme::serve_bridge(WebKitURISchemeRequest* request, const std::string& path) {
  // Each refusal below finishes the request and returns, so `bridge_` sees only a POST from the
  // application's page with a well-formed name and parsed arguments.
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method == nullptr || std::string_view(method) != "POST") {
    finish_json(request, {STATUS_METHOD_NOT_ALLOWED, json_to_text("the bridge takes POST")});
    return;
  }
  if (!from_app_page(request)) {
    finish_json(request, {STATUS_FORBIDDEN, json_to_text("refused: the request is not from this "
                                                         "application's page")});
    return;
  }
  // A bad escape such as `%zz` gives null; `app%2Ename` gives `app.name`. The result is a new
  // allocation, copied and then freed.
  char* decoded = g_uri_unescape_string(path.c_str() + IPC_PATH_PREFIX.size(), nullptr);
  if (decoded == nullptr) {
    finish_json(request, {STATUS_BAD_REQUEST, json_to_text("the command name is malformed")});
    return;
  }
  std::string name = decoded;
  g_free(decoded);
  auto args = parse_bridge_args(read_body(request));
  if (!args) {
    finish_json(request, {STATUS_BAD_REQUEST, json_to_text(args.error())});
    return;
  }
  // Whoever answers, and from whichever thread, the request is finished on the main thread in
  // a later iteration of its loop, and held until then. The reply's function must be copyable,
  // so the reference travels as a plain pointer until the step that gives it back.
  WebKitURISchemeRequest* held = glib::new_ref(request).release();
  // `Reply` calls this function once, even when dropped unanswered, so the held reference is
  // adopted and released exactly once.
  Reply reply([held](BridgeAnswer answer) {
    post_to_main([held, answer = std::move(answer)] {
      const GPtr<WebKitURISchemeRequest> owned(held);
      finish_json(owned.get(), answer);
    });
  });
  bridge_(webkit_uri_scheme_request_get_web_view(request), name, *args, reply);
}

}  // namespace vantorelle::shell::gtk
