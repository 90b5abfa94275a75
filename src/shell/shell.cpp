/*
 * Runs the program from GTK's start to the end of its main loop. run_application makes one web
 * context, opens the configured windows in it and then blocks in gtk_main; meanwhile WebKit calls
 * serve_request for the files the pages ask for. The request callback and the window icons use
 * bare pointers to data of the AppContext, which therefore must stay alive and unchanged until the
 * loop has ended.
 */
#include "shell/shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "bundle/asset_server.h"

namespace shell {
namespace {

void serve_request(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto* assets = static_cast<const bundle::AssetTable*>(user_data);
  const bundle::AssetResponse answer =
      bundle::serve_asset(*assets, webkit_uri_scheme_request_get_uri(request), kAppOrigin, kAppOrigin);

  // g_bytes_new copies the body, so the stream may still be read after answer is gone at the end
  // of this function.
  GBytes* body = g_bytes_new(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  webkit_uri_scheme_response_set_status(response, answer.status, answer.status == 200 ? "OK" : "Internal Server Error");
  // The type goes into the headers: set_http_headers drops the one of set_content_type.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_set_content_type(headers, answer.content_type.c_str(), nullptr);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", answer.allow_origin.c_str());
  // Ownership of headers passes to the response; only the three objects below are still ours to
  // release.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

WebKitWebContext* make_web_context(const bundle::AppContext& context) {
  // The identifier gives the application its own folder: with a data directory of
  // "/home/u/.local/share" and the identifier "app", storage lies in "/home/u/.local/share/app".
  // Another identifier would start with empty storage.
  const std::string data_dir = std::string(g_get_user_data_dir()) + "/" + context.config.identifier;
  const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + context.config.identifier;
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(data);
  // The web context holds its own reference to the data manager.
  g_object_unref(data);
  // No destroy callback is given, so the table stays owned by context.assets. The scheme must be
  // registered before open_window loads an address under it.
  webkit_web_context_register_uri_scheme(web, kAppScheme, serve_request,
                                         const_cast<bundle::AssetTable*>(context.assets.get()), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
  return web;
}

// The scripts run in the top frame only and before the page's own, so the page can rely on what
// they set up. The caller owns the returned manager.
WebKitUserContentManager* make_content_manager(const bundle::AppContext& context) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  for (std::string_view script : context.host_bridge_scripts) {
    // WebKit wants null-terminated text, which a string_view does not promise, hence the temporary
    // std::string.
    WebKitUserScript* user_script =
        webkit_user_script_new(std::string(script).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
  }
  return content;
}

// The pixbuf points at icon.rgba without copying it, so the pixels must outlive it. They are 8-bit
// RGBA rows without padding: a width of 32 gives a row of 128 bytes.
GdkPixbuf* window_icon(const bundle::WindowIcon& icon) {
  return gdk_pixbuf_new_from_data(icon.rgba, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4,
                                  nullptr, nullptr);
}

void open_window(const bundle::AppContext& context, const bundle::WindowConfig& config, WebKitWebContext* web) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), config.width, config.height);
  gtk_window_set_decorated(GTK_WINDOW(window), config.decorations);
  gtk_window_set_resizable(GTK_WINDOW(window), config.resizable);
  GdkPixbuf* icon = window_icon(context.default_window_icon);
  gtk_window_set_icon(GTK_WINDOW(window), icon);
  g_object_unref(icon);

  WebKitUserContentManager* content = make_content_manager(context);
  // Both properties can be set only while the view is being constructed, hence g_object_new with
  // the two together. The view keeps its own references.
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", content,
                                            nullptr));
  g_object_unref(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  // Destroying any one window ends the main loop, even while others are open.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  const std::string url = std::string(kAppOrigin) + "/" + config.url;
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
  gtk_widget_show_all(window);
}

}  // namespace

int run_application(const bundle::AppContext& context, int argc, char** argv) {
  // This comes before any other GTK call, and may take GTK's own options out of argc and argv.
  gtk_init(&argc, &argv);
  WebKitWebContext* web = make_web_context(context);
  for (const bundle::WindowConfig& window : context.config.windows) {
    if (window.create) open_window(context, window, web);
  }
  gtk_main();
  return 0;
}

}  // namespace shell
