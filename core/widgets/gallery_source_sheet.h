// The photo source sheet of the forms (walls and routes): an optional hint above the one entry
// "Choose from gallery". Which picker then opens is the caller's.
#pragma once

#include "core/localization/language_change.h"
#include "platform/async/task.h"

#include <QString>

class QWidget;

namespace dorv::core {

struct GallerySourceSheet {
  QString objectName;
  // The line above the entry, none when empty.
  LocalText hint;
  QString hintObjectName;
};

// True when the entry ("chooseFromGallery") was chosen, false when the sheet was dismissed.
platform::async::Task<bool> chooseGallerySource(QWidget* context, GallerySourceSheet sheet);

}  // namespace dorv::core
