#include "shell/src/gtk/scheme.h"

#include <webkit/webkit.h>

#include <string>
#include <string_view>

#include "core/src/text/percent_decode.h"
#include "shell/src/assets/asset_set.h"
#include "shell/src/ipc/origin.h"

namespace qh::shell {
namespace {

void fail(WebKitURISchemeRequest* request, GIOErrorEnum code, const char* message) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& assets = *static_cast<const AssetSet*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // The path stays as the page encoded it (GLib would decode it, and refuse a stray "%").
  GUri* parsed = g_uri_parse(
      uri, static_cast<GUriFlags>(G_URI_FLAGS_ENCODED_PATH | G_URI_FLAGS_PARSE_RELAXED), nullptr);
  if (parsed == nullptr || !is_app_origin(uri)) {
    if (parsed != nullptr) g_uri_unref(parsed);
    fail(request, G_IO_ERROR_NOT_FOUND, "not an address of this program");
    return;
  }
  // The table holds plain paths. A stray "%" stays a character of the path, so that such a path
  // still reaches the fallbacks instead of failing the request.
  const std::string path = text::percent_decode_keeping_strays(g_uri_get_path(parsed));
  g_uri_unref(parsed);
  auto asset = serve_asset(assets, path);
  if (!asset) {
    fail(request, G_IO_ERROR_NOT_FOUND, "asset not found");
    return;
  }
  const auto size = static_cast<gint64>(asset->bytes.size());
  GBytes* bytes = g_bytes_new(asset->bytes.data(), asset->bytes.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  g_object_unref(stream);
  const std::string type(asset->content_type);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  // Only the page's own scripts run, whatever reaches the page from outside (a dropped link, a
  // navigation to a javascript: URL, markup with a handler): each would reach every command.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", asset->content_policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* web_context, const AssetSet& assets) {
  const std::string scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), serve,
                                         const_cast<AssetSet*>(&assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace qh::shell
