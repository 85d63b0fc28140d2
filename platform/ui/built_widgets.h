// The widgets a lazy view (grid, page view) has built, by index, and how they are let go.
#pragma once

#include <map>

class QWidget;

namespace dorv::platform::ui {

using BuiltWidgets = std::map<int, QWidget*>;

// Hides and deletes (on a later turn: one may be the sender of the event being handled) every
// built widget whose index lies outside first..last, and forgets it. An empty range (last below
// first) lets all of them go.
void discardBuiltOutside(BuiltWidgets& built, int first, int last);

}  // namespace dorv::platform::ui
