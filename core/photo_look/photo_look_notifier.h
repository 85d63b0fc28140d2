// The photo look of the session, stored on the device under "photo_look_v2".
//
//   container.notifier(photoLookProvider).next();      // a tap on a route photo
#pragma once

#include "core/photo_look/photo_look.h"
#include "platform/state/notifier_provider.h"

namespace dorv::platform::device {
class PreferencesStore;
}

namespace dorv::core {

inline const QString kPhotoLookPreference = QStringLiteral("photo_look_v2");

class PhotoLookNotifier : public platform::state::Notifier<PhotoLook> {
 public:
  // The stored look with its view reset to route; the default when nothing is stored or it
  // cannot be read. Without a readable store the notifier works without storage.
  PhotoLook build(platform::state::Ref& ref);

  // Each operation replaces the state and stores it in the background (a failed write is ignored).
  void next();
  void setView(PhotoView view);
  void toggleInCycle(PhotoView view);
  void setSaturation(int value);
  void setShadows(int value);
  void setBrightness(int value);
  void setSharpness(int value);  // clamped to 0..100
  void setFocus(bool value);
  void resetToNormal();

 private:
  void apply(PhotoLook next);
  platform::device::PreferencesStore* store_ = nullptr;
};

extern const platform::state::NotifierProvider<PhotoLookNotifier> photoLookProvider;

}  // namespace dorv::core
