// The screens the route table builds, by name. Each feature adds the factories of its screens at
// start-up; a screen whose feature is not in the program yet is shown as a placeholder page that
// names its location and arguments, so that every location of the route table opens.
#pragma once

#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>

#include "platform/state/async_value.h"

namespace dorv::platform::router {
class NavigationShell;
}
namespace dorv::platform::state {
class WidgetRef;
}

namespace dorv::core {

// What a screen is constructed with: its arguments by their names ("wallId", "tag", "initialTab"),
// and the object the caller handed along (a wall, a route), when there is one.
struct ScreenArguments {
  QString location;
  QVariantMap values;
  std::any object;
};

using ScreenFactory = std::function<QWidget*(const ScreenArguments&)>;
using ShellFactory = std::function<QWidget*(platform::router::NavigationShell* shell)>;

// A feature's object a page is built with (a wall, a route), as the page's loader found it.
struct ScreenObject {
  QString id;
  QString revision;  // differs when the page must be built again (another name, ...)
  std::any value;
};

// Where the loader of a page that needs a feature's object stands: still loading, no such object
// (or the lookup failed), or found.
struct ScreenObjectLookup {
  enum class State { loading, missing, found };
  State state = State::loading;
  ScreenObject object;

  // The lookup of a live value of the feature's type: an error counts as missing once it is no
  // longer reloading.
  template <typename T, typename Describe>
  static ScreenObjectLookup of(const platform::state::AsyncValue<std::optional<T>>& value, Describe describe) {
    if (value.hasError() && !value.isLoading()) return {State::missing, {}};
    const std::optional<T>* found = value.valueOrNull();
    if (!found) return {State::loading, {}};
    if (!*found) return {State::missing, {}};
    return {State::found, describe(**found)};
  }
};

// How the locations whose page needs a feature's object (the wall and route edit pages) reach that
// object, given by the feature with the page: the id of an attached object when it is of the
// feature's kind, and the lookup by the location's arguments that the page's loader watches.
struct ScreenObjectSource {
  std::function<std::optional<QString>(const std::any& attached)> idOf;
  std::function<ScreenObjectLookup(platform::state::WidgetRef& ref, const QVariantMap& arguments)> watch;
};

class ScreenRegistry {
 public:
  ScreenRegistry() = delete;
  static void add(const QString& screen, ScreenFactory factory);
  static void remove(const QString& screen);
  static bool has(const QString& screen);
  // The registered screen, or a PlaceholderScreen naming it.
  static QWidget* build(const QString& screen, const ScreenArguments& arguments);

  // The object source of a screen; none until the screen's feature gives one, which the screen's
  // loader shows as the not-available page.
  static void setObjectSource(const QString& screen, ScreenObjectSource source);
  static void removeObjectSource(const QString& screen);
  static const ScreenObjectSource* objectSource(const QString& screen);

  // The frame of the main shell around its five tabs (a placeholder bar until the main shell exists).
  static void setMainShellFactory(ShellFactory factory);
  static QWidget* buildMainShell(platform::router::NavigationShell* shell);
};

// A page that stands in for a screen of a later feature: it names the screen, the location and
// the arguments it would be built with.
class PlaceholderScreen final : public QWidget {
 public:
  PlaceholderScreen(const QString& screen, const ScreenArguments& arguments, QWidget* parent = nullptr);
  const QString& screen() const { return screen_; }
  const ScreenArguments& arguments() const { return arguments_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Colours follow the theme of the view the page is shown in; the back button shows only where
  // there is a page to go back to.
  void applyLook();

  QString screen_;
  ScreenArguments arguments_;
  QWidget* back_ = nullptr;
  QWidget* icon_ = nullptr;
  QWidget* title_ = nullptr;
  QWidget* location_ = nullptr;
  QWidget* args_ = nullptr;
};

}  // namespace dorv::core
