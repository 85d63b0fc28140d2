// The search state of one wall page and the watcher of its scrolling: whether the search bar is
// shown, the typed query, the search field's text and focus, and the requests for more routes the
// page's scrolling makes. The page owns one; its search bar and route list listen to it.
#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/async/lifetime_guard.h"

class QWidget;

namespace dorv::platform::ui {
struct ScrollNotification;
}

namespace dorv::walls {

class RouteSearchController final : public QObject {
  Q_OBJECT
 public:
  // Pixels pulled past the top that show the bar, and past the end that ask for more routes.
  static constexpr double kShowPull = 56;
  static constexpr double kLoadMorePull = 48;
  // Content left after the viewport below which scrolling on asks for more routes.
  static constexpr double kNearEnd = 260;

  // A page as `parent` gives the controller the haptics of its session.
  explicit RouteSearchController(QObject* parent = nullptr);
  ~RouteSearchController() override;

  bool visible() const { return visible_; }
  const QString& query() const { return query_; }
  // Shown, with a query that is more than white space.
  bool isSearching() const { return visible_ && !query_.trimmed().isEmpty(); }
  int loadMoreTicks() const { return loadMoreTicks_; }

  // The search bar's field: the controller clears it and takes its focus away on hide.
  void attachField(QLineEdit* field);
  QLineEdit* field() const { return field_; }

  void show();
  // Shows the bar and, once the next frame has been drawn, gives its field the keyboard focus.
  void showAndFocus();
  void hide();
  void setQuery(const QString& text);
  // Empties the field and the query; the bar stays shown.
  void clear();
  // The scroll watcher. Answers false: the notification goes on to outer listeners.
  bool onScroll(const platform::ui::ScrollNotification& notification);

 signals:
  // After each change of `visible` or `query`.
  void changed();
  void loadMoreTicksChanged(int ticks);

 private:
  void watchBottomPull(const platform::ui::ScrollNotification& n);
  void requestMore();

  bool visible_ = false;
  QString query_;
  int loadMoreTicks_ = 0;
  double topPull_ = 0;
  double bottomPull_ = 0;
  double lastLoadExtent_ = -1;
  QPointer<QLineEdit> field_;
  platform::async::LifetimeGuard lifetime_;
};

// Route-card columns of the wall page for a window width: one up to 887, two from 888, three
// from 1324, one more every 436.
int wallColumns(double windowWidth);
// The left and right inset of the wall page's content below its header.
double wallSide(double windowWidth);
int wallColumns(const QWidget* context);
double wallSide(const QWidget* context);

}  // namespace dorv::walls
