#pragma once

// The XInput window's pictures, drawn as vector art at start-up: the pad seen
// from above (connected, and darkened with "Disconnect" for no pad), and the
// lit and seen picture of every button at its listed size. Lit pictures glow
// warm (face buttons in their own colour), seen pictures are cool blue, so a
// tested button reads apart from a held one at a glance.

#include <QImage>
#include <QPixmap>

#include <map>

#include "tester/xinput_window/xinput_controls.h"

namespace xinput::pictures {

// Size of a picture as the resource table lists it.
QSize PictureSize(PictureId picture);

// Renders one picture (transparent where the button has no paint).
QImage RenderPicture(PictureId picture);

// Every picture, rendered once and kept for as long as the set lives, so a
// control can keep showing what it was given.
class PadPictureSet {
 public:
  PadPictureSet();
  const QPixmap& pixmap(PictureId picture) const;

 private:
  std::map<PictureId, QPixmap> pixmaps_;
};

}  // namespace xinput::pictures
