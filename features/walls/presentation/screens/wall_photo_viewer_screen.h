// A wall's photos one at a time over the whole window: swiped between, each zoomable from half to
// four times, with the position among them, dots, and the author of a photo from the wall's map
// place. Pushed as a page without a location on the root navigator.
#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;

namespace dorv::platform::router {
class Navigator;
}
namespace dorv::platform::ui {
class PageView;
}

namespace dorv::walls {

class WallPhotoViewerScreen final : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kMinScale = 0.5;
  static constexpr double kMaxScale = 4;

  // `credits` maps a photo's URL to its author's name; `actions` go at the end of the bar.
  WallPhotoViewerScreen(QStringList photos, int initialIndex, QString title, QHash<QString, QString> credits,
                        QList<QWidget*> actions = {}, QWidget* parent = nullptr);

  // Pushes a viewer on the root navigator of the router that shows `context`; null without one.
  static WallPhotoViewerScreen* open(QWidget* context, QStringList photos, int initialIndex, QString title,
                                     QHash<QString, QString> credits, QList<QWidget*> actions = {});

  int currentIndex() const { return current_; }
  QString titleText() const;
  // The author shown for the current photo, or empty when it has no credit.
  QString shownCredit() const;
  void close();

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showIndex(int index);
  void place();
  QWidget* buildPage(int index);

  QStringList photos_;
  QString title_;
  QHash<QString, QString> credits_;
  int current_ = 0;
  QWidget* bar_;
  QLabel* titleLabel_;
  platform::ui::PageView* pager_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* credit_ = nullptr;
  QWidget* dots_ = nullptr;
  QPointer<platform::router::Navigator> navigator_;
};

}  // namespace dorv::walls
