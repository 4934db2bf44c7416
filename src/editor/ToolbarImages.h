#pragma once
// The animation toolbar's images (bitmap 132): nine 24 x 24 pictures side by
// side. Buttons 0 to 6 show images 0 to 6; the record button (index 6) shows
// image 8 while recording is on.
//   0 first key    1 previous key   2 play once   3 stop/continue
//   4 next key     5 last key       6 record (off) 7 loop   8 record (on)

#include <QImage>

namespace editor {

inline constexpr int kToolbarImageSize = 24;
inline constexpr int kToolbarImageCount = 9;
inline constexpr int kRecordOffImage = 6;
inline constexpr int kRecordOnImage = 8;

// The strip of all nine images (216 x 24, 24-bit).
QImage ToolbarBitmap();
// One image of the strip.
QImage ToolbarImage(int index);

}  // namespace editor
