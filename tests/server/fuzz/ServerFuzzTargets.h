#pragma once

#include <string>
#include <string_view>

// Fuzz targets of the map server as plain functions: each takes one input and returns the empty
// text when every property held, else the broken one. The corpus replay test and the optional
// libFuzzer executables (MARCHLANDS_LIBFUZZER) call them.

// Raw bytes sent to the real server's HTTPS front end after the TLS handshake. The first byte
// picks the map or the message service, a store that works, fails, is full, is lost or answers
// slowly, and whether the bytes are sent at once or by a script that splits them, pauses,
// stalls past the server's deadlines, hangs up or waits. Every reply has a status the front end
// defines, none says a handler failed, none succeeds without a working store, every stalled
// connection is ended by the server's deadlines, and the server lives on.
std::string FuzzServerRequest(std::string_view bytes);
// All the server answered such an input, for tests that look at the answers themselves.
std::string ServerRequestAnswer(std::string_view bytes);

// The bytes as a name, author and description come back through the game's list reader
// unchanged (when they are UTF-8), and as a document (when they are JSON) give the game a
// document with the same values; a form made from them parses back to the same values.
std::string FuzzServerReplies(std::string_view bytes);
