#include "platform/Review.h"

#include <cstdlib>

#include "platform/ChildProcess.h"

namespace ml::Review {
namespace {
std::unique_ptr<ReviewService>& Installed() {
    static std::unique_ptr<ReviewService> service;
    return service;
}
}  // namespace

ReviewService* Service() {
    return Installed().get();
}

void SetService(std::unique_ptr<ReviewService> service) {
    Installed() = std::move(service);
}

bool PageOpenerAvailable(const std::string& searchPath) {
#if defined(__linux__) && !defined(__ANDROID__)
    return !FindProgram("xdg-open", searchPath).empty();
#else
    (void)searchPath;
    return true;
#endif
}

bool PageOpenerAvailable() {
    const char* path = std::getenv("PATH");
    return PageOpenerAvailable(path ? path : "/usr/bin:/bin");
}

}  // namespace ml::Review
