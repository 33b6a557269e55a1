#pragma once

#include <string>

#include "platform/Http.h"

namespace ml {

// The one part of Http each build has its own of: libcurl on the desktop (Http.cpp), the
// browser's fetch in the page (web/HttpFetch.cpp). Http's calls (HttpText.cpp) go through it.
namespace HttpTransport {

// The settings the app configured, read by every request when it starts.
HttpSettings& Settings();
// What a POST sends: the body as it goes out and its content type.
struct PostBody {
    std::string bytes;
    std::string contentType;
};
// A GET, or a POST of `post` when it is given.
Pending<HttpReply> StartRequest(const std::string& url, const PostBody* post);

}  // namespace HttpTransport

}  // namespace ml
