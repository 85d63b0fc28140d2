// The names of the hold types in the user's language, as every chooser and legend shows them.
#pragma once

#include <QString>

#include "features/routes/domain/climbing_route.h"

class QWidget;

namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::routes::editor {

struct HoldTypeX {
  // The label of a hold type in the language of `context`.
  static QString localizedLabel(HoldType type, const QWidget* context);
  static QString localizedLabel(HoldType type, const l10n::AppLocalizations& l);
};

}  // namespace dorv::routes::editor
