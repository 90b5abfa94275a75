/*
 * Serves the program's page and files to WebKit over the app scheme. make_web_context registers
 * serve_request with the asset table as its user data; a request then goes to serve_byte_call, or
 * is answered with a response prepared ahead or, without one, by bundle::serve_asset.
 * prefetch_page and serve_request meet in one shared AnswerPrefetch, so prefetching is of use only
 * when started before the page is loaded.
 */
#include "shell/scheme.h"

#include <optional>
#include <string>
#include <utility>

#include "bundle/answer_prefetch.h"
#include "bundle/asset_server.h"
#include "shell/byte_calls.h"
#include "shell/base_dirs.h"
#include "util/start_trace.h"

namespace shell {
namespace {

// The static is built on the first call, so prefetch_page and serve_request work on the same
// object whichever comes first.
bundle::AnswerPrefetch& page_prefetch() {
  static bundle::AnswerPrefetch prefetch;
  return prefetch;
}

void serve_request(WebKitURISchemeRequest* request, gpointer user_data) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // Method and path must both match: a GET of kByteCallPath is looked up as an asset. The null
  // test comes first because a std::string cannot be built from null.
  if (method && std::string(method) == "POST" && std::string(webkit_uri_scheme_request_get_path(request)) == kByteCallPath) {
    return serve_byte_call(request);
  }
  const auto* assets = static_cast<const bundle::AssetTable*>(user_data);
  util::start_trace(std::string("request ") + webkit_uri_scheme_request_get_path(request));
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<bundle::AssetResponse> prefetched = page_prefetch().take(uri);
  bundle::AssetResponse answer =
      prefetched ? std::move(*prefetched) : bundle::serve_asset(*assets, uri, kAppOrigin, kAppOrigin);

  // WebKit reads the body from the bytes it is given: they take the answer's buffer over instead of a copy.
  auto* owned = new std::vector<unsigned char>(std::move(answer.body));
  // Two pointers go in: the data that is read, and the vector that the free function deletes once
  // the last reference to the bytes is dropped.
  GBytes* body = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                            [](gpointer data) { delete static_cast<std::vector<unsigned char>*>(data); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  // The length comes from the GBytes, since answer.body was moved from above.
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, answer.status, answer.status == 200 ? "OK" : "Internal Server Error");
  // The type goes into the headers: set_http_headers drops the one of set_content_type.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_set_content_type(headers, answer.content_type.c_str(), nullptr);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", answer.allow_origin.c_str());
  // The response takes ownership of headers, so they are not released below with the other
  // objects.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  util::start_trace(std::string("served ") + webkit_uri_scheme_request_get_path(request));
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

}  // namespace

WebKitWebContext* make_web_context(const bundle::AppContext& context) {
  const std::string data_dir = *base_directory(context.config, "AppData");
  const std::string cache_dir = *base_directory(context.config, "AppCache");
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // The table is passed as a bare pointer with no destroy callback: context.assets must outlive
  // the web context. serve_request casts it back to const.
  webkit_web_context_register_uri_scheme(web, kAppScheme, serve_request,
                                         const_cast<bundle::AssetTable*>(context.assets.get()), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
  return web;
}

void prefetch_page(const bundle::AppContext& context, const std::string& uri) {
  page_prefetch().start(*context.assets, uri, kAppOrigin);
}

bool is_local_page(const char* uri) {
  const std::string prefix = std::string(kAppOrigin) + "/";
  return uri && std::string(uri).rfind(prefix, 0) == 0;
}

}  // namespace shell
