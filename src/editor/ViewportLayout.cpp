#include "editor/ViewportLayout.h"

namespace editor {

namespace {

constexpr int kMinimumWidth = 40;
constexpr int kMinimumHeight = 30;
constexpr float kMargin = 0.98f;

}  // namespace

QSize SurfaceSize(QSize view) {
    double width = view.width();
    double height = view.height();
    // Compared as products: after the first correction the ratio is 4:3
    // exactly, which a quotient in floating point may miss.
    if (width * 3.0 > height * 4.0) {
        width = height * 4.0 / 3.0;
    } else if (width * 3.0 < height * 4.0) {
        height = width * 0.75;
    }
    if (width < kMinimumWidth || height < kMinimumHeight) {
        width = kMinimumWidth;
        height = kMinimumHeight;
    }
    const float w = static_cast<float>(width) * kMargin;
    const float h = static_cast<float>(height) * kMargin;
    return {static_cast<int>(w), static_cast<int>(h)};
}

QRect SurfaceRect(QSize view) {
    const QSize size = SurfaceSize(view);
    return {(view.width() - size.width()) / 2, (view.height() - size.height()) / 2, size.width(),
            size.height()};
}

}  // namespace editor
