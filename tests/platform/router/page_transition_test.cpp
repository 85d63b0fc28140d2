/*
 * Checks the frames that TransitionFrame::at works out for a transition, a progress value and a
 * direction. One table lists transitions built by hand with the opacity, horizontal offset and
 * scale expected at given points, and a single loop evaluates each row and compares. The expected
 * values come from QEasingCurve itself, so the test pins how the curves are applied and not their
 * formula.
 */
#include <gtest/gtest.h>

#include "platform/router/page_transition.h"

namespace dorv::platform::router {
namespace {

// The default kind of the application: fades in with an ease-out cubic while sliding from 6 % to
// the right, and goes back along an ease-in cubic.
PageTransition slideAndFade() {
  PageTransition transition;
  transition.forwardMs = 200;
  transition.reverseMs = 160;
  const TransitionCurve curve{QEasingCurve(QEasingCurve::OutCubic), QEasingCurve(QEasingCurve::InCubic)};
  transition.fade = curve;
  transition.slide = PageTransition::Slide{QPointF(0.06, 0), curve};
  return transition;
}

TEST(PageTransition, FramesFollowEachEffectsCurveInEachDirection) {
  const auto outCubic = [](qreal t) { return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t); };
  const auto inCubic = [](qreal t) { return QEasingCurve(QEasingCurve::InCubic).valueForProgress(t); };
  PageTransition scaled;
  // A default TransitionCurve is linear, so at 0.3 the opacity is 0.3 while the scale already
  // follows its own curve.
  scaled.fade = TransitionCurve{};
  scaled.scale =
      PageTransition::Scale{0.94, {QEasingCurve(QEasingCurve::OutCubic), QEasingCurve(QEasingCurve::OutCubic)}};
  struct Case {
    const char* name;
    PageTransition transition;
    qreal t;
    bool forward;
    qreal opacity;
    qreal offsetX;
    qreal scale;
  };
  // OutCubic gives 0.875 at 0.5 and InCubic 0.125, so halfway the offset is 0.06 * 0.125 = 0.0075
  // going forward but 0.06 * 0.875 = 0.0525 going back.
  const Case cases[] = {
      {"none is always in place", PageTransition::none(), 0.0, true, 1.0, 0.0, 1.0},
      {"slide start", slideAndFade(), 0.0, true, 0.0, 0.06, 1.0},
      {"slide forward, halfway", slideAndFade(), 0.5, true, outCubic(0.5), 0.06 * (1 - outCubic(0.5)), 1.0},
      {"slide back, halfway", slideAndFade(), 0.5, false, inCubic(0.5), 0.06 * (1 - inCubic(0.5)), 1.0},
      {"slide end", slideAndFade(), 1.0, true, 1.0, 0.0, 1.0},
      {"scale start", scaled, 0.0, true, 0.0, 0.0, 0.94},
      {"scale, fade stays linear", scaled, 0.3, true, 0.3, 0.0, 0.94 + 0.06 * outCubic(0.3)},
      {"values outside 0..1 are clamped", scaled, 1.5, true, 1.0, 0.0, 1.0},
  };
  for (const auto& c : cases) {
    const auto frame = TransitionFrame::at(c.transition, c.t, c.forward);
    EXPECT_NEAR(frame.opacity, c.opacity, 1e-9) << c.name;
    EXPECT_NEAR(frame.offset.x(), c.offsetX, 1e-9) << c.name;
    EXPECT_NEAR(frame.offset.y(), 0.0, 1e-9) << c.name;
    EXPECT_NEAR(frame.scale, c.scale, 1e-9) << c.name;
  }
}

}  // namespace
}  // namespace dorv::platform::router
