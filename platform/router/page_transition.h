// How a page comes in and goes out: which effects, along which curves, for how long, and whether
// the previous page shows through behind a barrier.
#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QPointF>
#include <optional>

namespace dorv::platform::router {

// A curve for each direction. Going back, the animation value runs from 1 to 0 and the reverse
// curve maps it.
struct TransitionCurve {
  QEasingCurve forward{QEasingCurve::Linear};
  QEasingCurve reverse{QEasingCurve::Linear};
  qreal value(qreal t, bool forwardDirection) const;
};

struct PageTransition {
  int forwardMs = 0;                    // duration of the page coming in
  int reverseMs = 0;                    // duration of the page going out
  std::optional<TransitionCurve> fade;  // opacity 0 -> 1
  struct Slide {
    QPointF from;  // start offset as a share of the page size: (0.06, 0) is 6 % to the right
    TransitionCurve curve;
  };
  std::optional<Slide> slide;
  struct Scale {
    qreal from = 1.0;  // start size as a share of the full size, around the page's centre
    TransitionCurve curve;
  };
  std::optional<Scale> scale;
  // An opaque page hides the pages below it once it is in; a see-through page leaves them
  // visible behind the barrier colour (which fades in with the page; no colour, no barrier).
  bool opaque = true;
  QColor barrierColor;

  // No animation at all (tab roots).
  static PageTransition none();
  // Opacity rising along `curve` for the given durations, opaque.
  static PageTransition fadeIn(int forwardMs, int reverseMs, TransitionCurve curve = {});
};

// What a transition paints at a moment: the page's opacity, offset and scale, and the barrier's
// strength (0..1 of its colour's alpha).
struct TransitionFrame {
  qreal opacity = 1.0;
  QPointF offset;  // share of the page size
  qreal scale = 1.0;
  qreal barrier = 1.0;

  // t is the animation value: 0 -> 1 while coming in, 1 -> 0 while going out.
  static TransitionFrame at(const PageTransition& transition, qreal t, bool forwardDirection);
};

}  // namespace dorv::platform::router
