/*
 * Computes the next tool choice as a changed copy, so a transition takes effect only once the
 * owner stores the returned value.
 */
#include "features/routes/domain/hold_tool_choice.h"

namespace dorv::routes {

HoldToolChoice HoldToolChoice::withSize(HoldMarkerSize chosen) const {
  HoldToolChoice next = *this;
  next.size = chosen;
  next.lasso = false;
  return next;
}

HoldToolChoice HoldToolChoice::withSizeOnly(HoldMarkerSize chosen) const {
  HoldToolChoice next = *this;
  next.size = chosen;
  return next;
}

HoldToolChoice HoldToolChoice::withLasso() const {
  HoldToolChoice next = *this;
  next.lasso = true;
  // A size already chosen survives the lasso, so turning the lasso off through withSizeOnly's
  // sibling withSize is what replaces it.
  if (!next.size) next.size = HoldMarkerSize::medium;
  return next;
}

HoldToolChoice HoldToolChoice::withLoupe() const {
  HoldToolChoice next = *this;
  next.size.reset();
  next.lasso = false;
  return next;
}

HoldToolChoice HoldToolChoice::withType(HoldType chosen) const {
  HoldToolChoice next = *this;
  next.type = chosen;
  // The lasso flag is left alone, so changing the type while lassoing keeps the lasso on.
  if (!next.size) next.size = HoldMarkerSize::medium;
  return next;
}

}  // namespace dorv::routes
