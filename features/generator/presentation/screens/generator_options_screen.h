// The page that sets up the route generator: the grade range and its scale, every option, and
// which options are drawn anew for every route. It has no Save button: every change goes at once
// to the callback, and the page shows the settings as stored.
//
//   std::optional<QString> result = co_await GeneratorOptionsScreen::open(this, [](auto s) { store(s); });
//   if (result == QStringLiteral("draw")) startDrawing();
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "features/generator/data/generator_settings.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QVBoxLayout;

namespace dorv::l10n {
class AppLocalizations;
}
namespace dorv::platform::router {
class Navigator;
}

namespace dorv::generator {

class GeneratorOptionsScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  using OnChanged = std::function<void(const GeneratorSettings&)>;

  explicit GeneratorOptionsScreen(OnChanged onChanged, QWidget* parent = nullptr);
  ~GeneratorOptionsScreen() override;

  // Pushes the page; "draw" when the user chose to draw a path, none when the page was left.
  static platform::async::Task<std::optional<QString>> open(QWidget* context, OnChanged onChanged);

  static QString shapeLabel(const l10n::AppLocalizations& l, RouteShape shape);
  static QString shapeHelp(const l10n::AppLocalizations& l, RouteShape shape);
  static QString _densityLabel(const l10n::AppLocalizations& l, double density);

 private:
  struct Parts;
  void refresh(platform::state::WidgetRef& ref) override;
  void apply();
  void set(const GeneratorOptions& options);
  void change(const GeneratorSettings& next);
  void close(std::optional<QString> result);
  // The sections of the page, top to bottom.
  QWidget* gradeSection();
  QWidget* dynoSection();
  QWidget* campusSection();
  QWidget* densitySection();
  QWidget* shapeSection();
  QWidget* bandSection();
  QWidget* feetAngleSection();
  QWidget* startSection();
  QWidget* topSection();
  QWidget* zoneSection();
  QWidget* feetSection();
  // What a section's "random" switch does.
  std::function<void(bool)> randomSwitch(RandomSetting setting);

  OnChanged onChanged_;
  GeneratorSettings settings_;
  std::unique_ptr<Parts> parts_;
};

}  // namespace dorv::generator
