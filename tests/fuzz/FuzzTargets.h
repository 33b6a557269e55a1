#pragma once

#include <string>
#include <string_view>

// Fuzz targets as plain functions: each takes one input and returns the empty text when every
// property held, else a description of the broken one. The corpus replay test and the
// libFuzzer entry (built with MARCHLANDS_LIBFUZZER) both call them.

// The save-file reader: any bytes decode to a record or to unreadable, and a decoded record
// encodes and decodes back to itself; the main menu then starts from the decoded store.
std::string FuzzSaveFile(std::string_view bytes);

// The translations loader: any text gives tables for every language without reading outside a
// row; fields are trimmed as the format says, and splitting a row loses no character.
std::string FuzzTranslations(std::string_view text);

// The save-file decoder behind the checksum: the input is taken as a record and given a valid
// header and checksum, so the fuzzer reaches the table reader (otherwise it stops at the CRC).
std::string FuzzSaveFileRecord(std::string_view record);

// A map document: reading keeps every number in range and round-trips; the document is then
// placed in a match on the shipped layouts (the big ones too) and played with sends and perks
// taken from the bytes after a NUL (or the document's last bytes), every frame drawn.
std::string FuzzMapDocument(std::string_view text);

// A layout template: read like a file of Templates/; a map layout is then placed in a headless
// match (with a document naming it) and played for half a second.
std::string FuzzTemplate(std::string_view text);

// The map server reply readers (lists, downloads, news) on any bytes; a list is shown in the
// community browser and a download placed in a match.
std::string FuzzServerReplies(std::string_view bytes);

// Untrusted text laid out and drawn with the system's fonts: the first bytes pick the pixel
// size, boldness, wrapping width and language hint, the rest is the text.
std::string FuzzTextLayout(std::string_view bytes);

// A font file's bytes as the fallback font, with no system font, laying out and drawing text.
std::string FuzzFont(std::string_view bytes);

// The PNG reader on a file of any bytes.
std::string FuzzPng(std::string_view bytes);

// The HTTP client on the raw bytes a hostile HTTPS server sends back.
std::string FuzzHttpReply(std::string_view bytes);

// The map editor's import of the clipboard's text.
std::string FuzzClipboard(std::string_view text);

// A replay: bytes read as a replay file (refused with a reason, or written back the same and
// watched to its end); other bytes build what a replay holds on a small campaign level (any
// stock and skills, commands from any tile at any step, in order or not, repeated, past the
// end, checkpoints that cannot hold), which is written, read and, when read, watched: refused
// or played as the rules allow, within its length of frames.
std::string FuzzReplay(std::string_view bytes);
