#include "platform/ui/SharedTextSize.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "platform/Canvas.h"
#include "platform/GameObject.h"
#include "platform/Graphic.h"
#include "platform/ui/Button.h"

namespace ml {

int SharedTextSize::OwnPixelSize(const Label& label) {
    const auto* rt = label.GetComponent<RectTransform>();
    if (!rt || label.text.empty()) return 0;
    const Rect local = rt->LocalRect(), screen = rt->GetScreenRect();
    if (local.height <= 0 || screen.width <= 0 || screen.height <= 0) return 0;
    const int px = int(std::lround(label.fontSize * screen.height / local.height));
    if (px <= 0) return 0;
    TextFit fit = label.FitAt(px, screen.width, screen.height, false);
    fit.pixelSize = px;  // its own size, not the one shared last frame
    return Text::FittedPixelSize(label.text, fit);
}

void SharedTextSize::Apply() {
    std::vector<Label*> labels;
    int shared = INT_MAX;
    for (Label* label : gameObject()->GetComponentsInChildren<Label>()) {
        const Transform* parent = label->transform()->GetParent();
        if (!label->shrinkToFit || !label->IsActiveAndEnabled() || !parent ||
            !parent->GetGameObject()->GetComponent<Button>())
            continue;
        labels.push_back(label);
        if (const int px = OwnPixelSize(*label); px > 0) shared = std::min(shared, px);
    }
    for (Label* label : labels) label->pixelCap = shared == INT_MAX ? 0 : shared;
}

}  // namespace ml
