/*
 * Prunes a map of widgets to an inclusive index range, continuing from the iterator that erase
 * returns; null entries are simply erased.
 */
#include "platform/ui/built_widgets.h"

#include <QWidget>

namespace dorv::platform::ui {

void discardBuiltOutside(BuiltWidgets& built, int first, int last) {
  for (auto it = built.begin(); it != built.end();) {
    if (it->first >= first && it->first <= last) {
      ++it;
      continue;
    }
    if (QWidget* w = it->second) {
      w->hide();
      w->deleteLater();
    }
    it = built.erase(it);
  }
}

}  // namespace dorv::platform::ui
