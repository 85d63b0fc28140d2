/*
 * Maps an animation value between 0 and 1 to the opacity, offset, scale and barrier strength to
 * paint. An effect the transition lacks keeps the frame's default, so without effects the page
 * stands in place at full size while the barrier still follows t.
 */
#include "platform/router/page_transition.h"

#include <algorithm>

namespace dorv::platform::router {

qreal TransitionCurve::value(qreal t, bool forwardDirection) const {
  return (forwardDirection ? forward : reverse).valueForProgress(std::clamp<qreal>(t, 0.0, 1.0));
}

PageTransition PageTransition::none() { return PageTransition{}; }

PageTransition PageTransition::fadeIn(int forwardMs, int reverseMs, TransitionCurve curve) {
  PageTransition transition;
  transition.forwardMs = forwardMs;
  transition.reverseMs = reverseMs;
  transition.fade = curve;
  return transition;
}

TransitionFrame TransitionFrame::at(const PageTransition& transition, qreal t, bool forwardDirection) {
  TransitionFrame frame;
  t = std::clamp<qreal>(t, 0.0, 1.0);
  if (transition.fade) frame.opacity = transition.fade->value(t, forwardDirection);
  if (transition.slide) {
    const auto v = transition.slide->curve.value(t, forwardDirection);
    // With from (0.06, 0) and a curve value of 0.25 the offset is (0.045, 0).
    frame.offset = transition.slide->from * (1.0 - v);
  }
  if (transition.scale) {
    const auto v = transition.scale->curve.value(t, forwardDirection);
    frame.scale = transition.scale->from + (1.0 - transition.scale->from) * v;
  }
  frame.barrier = t;
  return frame;
}

}  // namespace dorv::platform::router
