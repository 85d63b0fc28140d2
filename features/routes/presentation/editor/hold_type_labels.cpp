/*
 * Maps each hold type to its translated name; the widget overload only looks up the translations
 * and passes them on.
 */
#include "features/routes/presentation/editor/hold_type_labels.h"

#include "core/localization/app_localizations_x.h"

namespace dorv::routes::editor {

QString HoldTypeX::localizedLabel(HoldType type, const QWidget* context) {
  return localizedLabel(type, core::l10nOf(context));
}

QString HoldTypeX::localizedLabel(HoldType type, const l10n::AppLocalizations& l) {
  switch (type) {
    case HoldType::start:
      return l.holdStart();
    case HoldType::movement:
      return l.holdMovement();
    case HoldType::top:
      return l.holdTop();
    case HoldType::feet:
      return l.holdFeet();
    case HoldType::zone:
      return l.holdTypeZone();
    case HoldType::forbidden:
      return l.holdForbidden();
  }
  // Reached only by a value outside the listed types, which is then named like a movement hold.
  return l.holdMovement();
}

}  // namespace dorv::routes::editor
