// The application root inside each provider container: the router's navigator wrapped in the
// application-wide layers (the catalogue and the look handed down, the tap breadcrumbs), kept in
// step with the chosen language and the look.
#pragma once

#include <QPointer>

#include <optional>

#include "l10n/locale.h"
#include "platform/router/navigator.h"
#include "platform/state/consumer_widget.h"

namespace dorv::platform::router {
class Navigator;
}

namespace dorv::core {

// Leaves a "tap" breadcrumb for every press inside `area`, at the press's position in the area in
// whole logical pixels ("11,20" for 10.5, 20.4); never takes the event.
class TapBreadcrumbs final : public QObject {
 public:
  explicit TapBreadcrumbs(QWidget* area);
  ~TapBreadcrumbs() override;
  static QString textFor(const QPointF& position);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* area_;
  quint64 lastTimestamp_ = 0;
  QPointF lastGlobal_;
};

class DorvApp final : public platform::state::ConsumerWidget {
 public:
  explicit DorvApp(QWidget* parent = nullptr);
  platform::router::Navigator* navigator() const { return navigator_; }

 private:
  void refresh(platform::state::WidgetRef& ref) override;
  // Switches AppStrings, the catalogue handed down and the toolkit's translations to the chosen
  // language, and tells the open screens when the language in use changed.
  void applyLanguage(const std::optional<l10n::Locale>& chosen);
  bool listeningToLocale_ = false;
  QMetaObject::Connection firstScreenWatch_;
  QPointer<platform::router::Navigator> navigator_;
  class ThemeTransition* theme_ = nullptr;
  class DesktopFrame* frame_ = nullptr;
  class EscapeBack* escapeBack_ = nullptr;
  class GradeScaleScope* gradeScope_ = nullptr;
};

}  // namespace dorv::core
