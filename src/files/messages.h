/*
 * Keeps the event name, log lines and user-facing texts of the file code in one place.
 * Placeholders carry no names, so whoever changes a text must keep their number and order in step
 * with the format calls that fill them.
 */
#pragma once

// Texts of the opened-file routing, the chunked file commands and the autosave file; "{}" placeholders are
// filled in order.
namespace files {

// Event that carries an opened file's name and text to the page.
inline constexpr const char* kOpenFileEvent = "ramu:open-file";
inline constexpr const char* kFallbackTitle = "NUDO3D";
// Fills the reason placeholder of kUnreadable and kUnreadableDialog.
inline constexpr const char* kNotUtf8 = "stream did not contain valid UTF-8";

inline constexpr const char* kUnreadable = "UI_openfile: {} nicht lesbar: {}";
inline constexpr const char* kUnreadableDialog = "\"{}\" konnte nicht geoeffnet werden: {}";
inline constexpr const char* kRouted = "UI_openfile: {} -> Fenster {}";
inline constexpr const char* kWindowFailed = "UI_openfile: Fenster {} nicht anlegbar: {}";
inline constexpr const char* kDeliveryFailed = "UI_openfile: Zustellung an {} fehlgeschlagen: {}";

inline constexpr const char* kChunkUnreadable = "Datei nicht lesbar ({}): {}";
inline constexpr const char* kChunkSeek = "seek auf Offset {} fehlgeschlagen: {}";
inline constexpr const char* kChunkRead = "read fehlgeschlagen (Offset {}): {}";
inline constexpr const char* kChunkBase64 = "Base64-Decoding fehlgeschlagen: {}";
inline constexpr const char* kChunkEmpty = "leerer Chunk";
// Also used when an existing file cannot be opened for a later chunk.
inline constexpr const char* kChunkCreate = "Temp-Datei nicht anlegbar ({}): {}";
inline constexpr const char* kChunkWrite = "write_all fehlgeschlagen (Offset {}): {}";
inline constexpr const char* kChunkRemove = "Temp-Datei nicht löschbar ({}): {}";

inline constexpr const char* kAutosaveWrite = "Automatische Sicherung nicht schreibbar ({}): {}";
inline constexpr const char* kAutosaveRead = "Automatische Sicherung nicht lesbar ({}): {}";
inline constexpr const char* kAutosaveRemove = "Automatische Sicherung nicht löschbar ({}): {}";
// Answered when a piece other than the first finds no side file to append to.
inline constexpr const char* kAutosaveNoStart = "Automatische Sicherung: Fortsetzung ohne Anfang";
inline constexpr const char* kAutosaveCloseQuestion =
    "Das automatische Speichern ist fehlgeschlagen: Änderungen seit der letzten Sicherung gehen beim Schließen "
    "verloren. Bitte zuerst als Datei speichern.";

}  // namespace files
