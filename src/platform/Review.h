#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ml {

// The in-app store review service: first a review flow is requested, then, with the review
// information it returned, launched. A phone build uses its store's review API; the desktop
// game installs its own dialog. Completions run on the main thread.
struct ReviewInfo {
    std::string token;  // opaque to the game
};

class ReviewService {
public:
    virtual ~ReviewService() = default;
    // `done(error, info)`: an empty error means the flow may be launched with `info`.
    virtual void RequestReviewFlow(
        std::function<void(const std::string& error, const ReviewInfo& info)> done) = 0;
    // `done(error)` once the flow ended, whatever the player did.
    virtual void LaunchReviewFlow(const ReviewInfo& info,
                                  std::function<void(const std::string& error)> done) = 0;
};

namespace Review {
// The installed service, or nullptr (no review is asked for then).
ReviewService* Service();
void SetService(std::unique_ptr<ReviewService> service);
// Whether something can open a web page here. The desktop's URL opener starts `xdg-open` in a
// detached process and reports success whether or not it exists, so on Linux this looks for it
// on `searchPath` (as PATH); elsewhere the system's own opener is taken to be there.
bool PageOpenerAvailable(const std::string& searchPath);
// The same on the PATH of the process.
bool PageOpenerAvailable();
}  // namespace Review

}  // namespace ml
