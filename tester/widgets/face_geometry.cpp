/*
 * Integer layout for a lamp face: the frame-inset rectangle, plus top-left corners that centre a
 * text in a rectangle or on a scaled stick position.
 */
#include "tester/widgets/face_geometry.h"

namespace tester {

FaceRect InsideFrame(const FaceRect& item) {
  return {item.left + kFaceEdge, item.top + kFaceEdge, item.right - kFaceEdge,
          item.bottom - kFaceEdge};
}

TextPlace CentredTextTopLeft(const FaceRect& r, int textWidth, int textHeight) {
  return {(r.left + r.right) / 2 - textWidth / 2, (r.top + r.bottom) / 2 - textHeight / 2};
}

TextPlace StickMarkerTopLeft(const FaceRect& r, int stickX, int stickY, int textWidth,
                             int textHeight) {
  // For example left 10, width 100 and stickX 128 centre the text at 10 + 12800 / 256 = 60.
  return {r.left + r.width() * stickX / 256 - textWidth / 2,
          r.top + r.height() * stickY / 256 - textHeight / 2};
}

}  // namespace tester
