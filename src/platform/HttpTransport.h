#pragma once

#include <string>

#include "platform/Http.h"

namespace ml {

// The one part of Http each build has its own of: libcurl on the desktop (Http.cpp), the
// browser's fetch in the page (web/HttpFetch.cpp). Http's calls (HttpText.cpp) go through it.
namespace HttpTransport {

// The settings the app configured, read by every request when it starts.
HttpSettings& Settings();
// A GET, or a form POST of `form` (already encoded) when it is given.
Pending<HttpReply> StartRequest(const std::string& url, const std::string* form);

}  // namespace HttpTransport

}  // namespace ml
