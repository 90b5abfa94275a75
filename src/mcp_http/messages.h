#pragma once

#include <cstdint>
#include <string>

namespace mcp_http {

// The error texts the MCP commands give back to the page.
inline constexpr const char* kTokenMissing = "mcp_start: token fehlt";
inline constexpr const char* kNoFreePort = "mcp_start: kein freier Port gefunden";
inline constexpr const char* kStateLock = "mcp: state lock";
inline constexpr const char* kPendingLock = "mcp: pending lock";
inline constexpr const char* kUnknownId = "mcp: unbekannte id";
inline constexpr const char* kResponderGone = "mcp: responder weg";

// The JSON-RPC error messages of requests the endpoint answers without the page.
inline constexpr const char* kEndpointBusy = "MCP-Endpunkt ausgelastet, bitte spaeter erneut versuchen";
inline constexpr const char* kPageUnreachable = "Programmseite nicht erreichbar";
inline constexpr const char* kPageSilent = "keine Antwort der Programmseite in der vorgesehenen Zeit";

inline std::string repeated_key_message(const std::string& key) {
  return "Ungueltige Anfrage: '" + key + "' mehrfach angegeben";
}

inline std::string port_not_bindable(std::uint16_t port, const std::string& reason) {
  return "mcp_start: Port " + std::to_string(port) + " nicht bindbar: " + reason;
}

}  // namespace mcp_http
