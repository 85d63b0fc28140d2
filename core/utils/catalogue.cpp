/*
 * Finds the localised texts for a widget. A catalogue handed down through the widget's scope wins;
 * otherwise a shared English one, built on first need, is returned.
 */
#include "core/utils/catalogue.h"

#include "l10n/app_localizations_delegate.h"
#include "platform/state/scope.h"

#include <memory>

namespace dorv::core {

namespace {
using Handle = std::shared_ptr<const l10n::AppLocalizations>;
}

const l10n::AppLocalizations& catalogueOf(const QWidget* widget) {
  if (widget) {
    // The scope may hold an empty pointer, which also leads to the fallback.
    if (const Handle* h = platform::state::Scope<Handle>::of(widget); h && *h) return **h;
  }
  static const Handle fallback = l10n::lookupAppLocalizations(l10n::Locale::parse(QStringLiteral("en")));
  return *fallback;
}

bool hasCatalogue(const QWidget* widget) {
  if (!widget) return false;
  const Handle* h = platform::state::Scope<Handle>::of(widget);
  return h && *h;
}

}  // namespace dorv::core
