// The screens the route table builds, by name. Each feature adds the factories of its screens at
// start-up; a screen whose feature is not in the program yet is shown as a placeholder page that
// names its location and arguments, so that every location of the route table opens.
#pragma once

#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <any>
#include <functional>

namespace dorv::platform::router {
class NavigationShell;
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

class ScreenRegistry {
 public:
  ScreenRegistry() = delete;
  static void add(const QString& screen, ScreenFactory factory);
  static void remove(const QString& screen);
  static bool has(const QString& screen);
  // The registered screen, or a PlaceholderScreen naming it.
  static QWidget* build(const QString& screen, const ScreenArguments& arguments);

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

 private:
  QString screen_;
  ScreenArguments arguments_;
};

}  // namespace dorv::core
