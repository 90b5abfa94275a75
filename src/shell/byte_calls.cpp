/*
 * Serves calls that a page posts through the app scheme with bytes in the request body.
 * serve_byte_call finds the calling window by its web view and the call's text in a header;
 * read_more and on_read then take turns until the body is complete, and receive_call gets the
 * whole with a Reply. The Reply hands its answer to send_answer on the main context, which
 * finishes the request.
 */
#include "shell/byte_calls.h"

#include <memory>
#include <string>

#include "shell/messages.h"
#include "shell/running.h"
#include "shell/scheme.h"

namespace shell {
namespace {

constexpr gsize kReadBytes = 1 << 20;

struct Answer {
  WebKitURISchemeRequest* request;
  bool ok;
  std::string text;
  Bytes bytes;
};

void release_bytes(gpointer held) { delete static_cast<Bytes*>(held); }

// WebKit takes the answer on the main thread only.
gboolean send_answer(gpointer data) {
  const std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
  GBytes* body = nullptr;
  if (answer->bytes) {
    // This heap copy of the shared pointer keeps the bytes alive as long as the GBytes needs them,
    // so they are not copied; release_bytes deletes it.
    auto* held = new Bytes(answer->bytes);
    body = g_bytes_new_with_free_func((*held)->data(), (*held)->size(), release_bytes, held);
  } else {
    // g_bytes_new copies the text, which is needed because the answer is freed when this function
    // returns.
    body = g_bytes_new(answer->text.data(), answer->text.size());
  }
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, answer->ok ? 200 : 500, answer->ok ? "OK" : "Internal Server Error");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_set_content_type(
      headers, answer->bytes ? "application/octet-stream" : answer->ok ? "application/json" : "text/plain", nullptr);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", kAppOrigin);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(answer->request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
  g_object_unref(answer->request);
  return G_SOURCE_REMOVE;
}

Reply reply_to(WebKitURISchemeRequest* request) {
  // Keeps the request alive until the command answers, possibly long after serve_byte_call has
  // returned; the matching unref is in send_answer.
  g_object_ref(request);
  return Reply([request](bool ok, const std::string& text, const Bytes& bytes) {
    // The null context is the main one: a caller on the thread that owns it runs send_answer at
    // once, others queue it. send_answer takes ownership of the Answer.
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, send_answer, new Answer{request, ok, text, bytes}, nullptr);
  });
}

// A call whose body is being read.
struct Incoming {
  std::string label;
  std::string text;
  Reply reply;
  // A reference released by hand: on_read must unref it on each way out that does not read on.
  GInputStream* body;
  std::string bytes;
};

void read_more(std::unique_ptr<Incoming> call);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back the ownership that read_more released into the callback's data.
  std::unique_ptr<Incoming> call(static_cast<Incoming*>(data));
  GError* error = nullptr;
  GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  if (!chunk) {
    call->reply.reject(error ? error->message : "body not readable");
    if (error) g_error_free(error);
    g_object_unref(call->body);
    return;
  }
  gsize size = 0;
  const auto* start = static_cast<const char*>(g_bytes_get_data(chunk, &size));
  call->bytes.append(start, size);
  g_bytes_unref(chunk);
  // An empty chunk marks the end of the body. With at most 1048576 bytes a read, a body of 2500000
  // takes at least three reads and the empty one.
  if (size > 0) return read_more(std::move(call));
  g_object_unref(call->body);
  const Incoming& whole = *call;
  // Whatever a command throws is its answer: nothing a page sends may end the program.
  try {
    receive_call(whole.label, whole.text, whole.reply, std::make_shared<const std::string>(std::move(call->bytes)));
  } catch (const std::exception& e) {
    whole.reply.reject(e.what());
  }
}

void read_more(std::unique_ptr<Incoming> call) {
  // Fetched before the call below, because arguments are evaluated in no fixed order and release()
  // could empty the pointer first.
  GInputStream* body = call->body;
  g_input_stream_read_bytes_async(body, kReadBytes, G_PRIORITY_DEFAULT, nullptr, on_read, call.release());
}

std::string label_of(WebKitWebView* view) {
  for (const auto& [label, entry] : running().windows) {
    if (entry.view == view) return label;
  }
  return std::string();
}

std::string header(WebKitURISchemeRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  if (!value) return std::string();
  // Gives null for a malformed escape such as %zz; the text is then empty and the caller rejects
  // the call.
  char* decoded = g_uri_unescape_string(value, nullptr);
  const std::string text = decoded ? decoded : "";
  g_free(decoded);
  return text;
}

}  // namespace

void serve_byte_call(WebKitURISchemeRequest* request) {
  const Reply reply = reply_to(request);
  const std::string label = label_of(webkit_uri_scheme_request_get_web_view(request));
  const std::string text = header(request, "X-Ramu-Call");
  if (label.empty() || text.empty()) return reply.reject(kMalformedByteCall);
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (!body) {
    // Without a body there is nothing to wait for: the call goes out at once with empty bytes, and
    // needs its own catch since on_read is not involved.
    try {
      receive_call(label, text, reply, std::make_shared<const std::string>());
    } catch (const std::exception& e) {
      reply.reject(e.what());
    }
    return;
  }
  read_more(std::make_unique<Incoming>(Incoming{label, text, reply, body, std::string()}));
}

}  // namespace shell
