#pragma once
// The render surface's place in the viewport: the largest 4:3 area of the
// view, at least 40 x 30, shrunk to 98 % and centred. All sizes are the
// view's logical pixels; the back buffer follows the screen's pixel ratio.

#include <QRect>
#include <QSize>

namespace editor {

// W x H = the view; if W / H > 4/3 then W = H x 4/3, else if W / H < 4/3
// then H = W x 0.75; below 40 x 30 it becomes 40 x 30; the surface is
// (W x 0.98, H x 0.98) in single precision, truncated.
QSize SurfaceSize(QSize view);

// The surface of SurfaceSize, centred in the view (its top-left corner at
// half the spare room, truncated).
QRect SurfaceRect(QSize view);

}  // namespace editor
