#pragma once
// The tool runner's error texts: "{}" holds, in order, the values named beside each one.

namespace tools::messages {

inline constexpr const char* kNotFound = "CLI nicht gefunden (App-Ressource fehlt)";
inline constexpr const char* kStartFailed = "CLI konnte nicht gestartet werden: {}";     // system error
inline constexpr const char* kStdinWriteFailed = "stdin-Schreibfehler: {}";              // system error
inline constexpr const char* kWaitFailed = "wait fehlgeschlagen: {}";                    // system error
inline constexpr const char* kTimeout = "CLI Timeout: {} nach {} s abgebrochen";         // mode, seconds
inline constexpr const char* kInvalidUtf8 = "ungueltiges UTF-8 in stdout: {}";          // decoder's fault
inline constexpr const char* kFailed = "CLI {} fehlgeschlagen (Exit {})";                // mode, exit code
inline constexpr const char* kOsError = "{} (os error {})";                              // text, number

}  // namespace tools::messages
