#include "match/SafeArea.h"

#include "platform/GameObject.h"
#include "platform/Screen.h"

void SafeArea::Awake() {
    rectTransform = GetComponent<ml::RectTransform>();
    safeArea = ml::Screen::safeArea;
    minAnchor = {safeArea.x, safeArea.y};
    maxAnchor = {safeArea.x + safeArea.width, safeArea.y + safeArea.height};
    float w = float(ml::Screen::width), h = float(ml::Screen::height);
    if (w > 0 && h > 0) {
        minAnchor = {minAnchor.x / w, minAnchor.y / h};
        maxAnchor = {maxAnchor.x / w, maxAnchor.y / h};
    }
    if (ml::RectTransform* rt = rectTransform.Get()) {
        rt->anchorMin = minAnchor;
        rt->anchorMax = maxAnchor;
    }
}
