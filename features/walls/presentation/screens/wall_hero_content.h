// The photo header of a wall's page: the wall's own photos topped up with photos of its place,
// swiped with the mouse or the chevrons, opened full screen, under a shade with the page dots,
// the title, the location and the place photo's credit.
#pragma once

#include <QFont>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "features/walls/data/google_places_service.h"
#include "features/walls/domain/wall_entity.h"
#include "platform/async/lifetime_guard.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QPushButton;

namespace dorv::core {
class PagePeekHint;
}
namespace dorv::platform::ui {
class PageController;
class PageView;
}  // namespace dorv::platform::ui

namespace dorv::walls {

// The photos the header offers and who took the place photos among them.
struct HeroPhotos {
  QStringList candidates;
  QHash<QString, QString> credits;
};
// How many place photos a wall page asks for beside `ownPhotos` of its own: up to five in all.
int placePhotosWanted(int ownPhotos);
// The header's photos: the own photos (a sector page: the sector's cover only) without the failed
// ones, then the place photos' URLs, each URL once.
HeroPhotos heroPhotos(const QStringList& ownPhotos, const QList<GooglePlacePhoto>& placePhotos,
                      const QSet<QString>& failed);
// The header title's right inset: clear of the info button, and of the topo button when shown.
int heroTitleInset(bool topoShown);

class WallHeroContent final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr int kPageMs = 240;
  WallHeroContent(WallEntity wall, std::optional<WallSector> sector, std::function<void()> backToArea,
                  QWidget* parent = nullptr);
  void setWall(WallEntity wall, std::optional<WallSector> sector);
  void setTitleInset(int inset);

  const QStringList& candidates() const { return photos_.candidates; }
  int currentIndex() const { return index_; }
  const QSet<QString>& failedPhotos() const { return failed_; }
  QString currentCredit() const;
  void goToPage(int index);
  // The photo with its URL failed to load: it leaves the header after the frame.
  void photoFailed(const QString& url);
  platform::ui::PageView* pager() const { return pager_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  class Overlay;
  void rebuildPager();
  void updateChrome();
  void place();
  void openFullscreen(int index);
  QStringList ownPhotos() const;

  WallEntity wall_;
  std::optional<WallSector> sector_;
  std::function<void()> backToArea_;
  HeroPhotos photos_;
  QSet<QString> failed_;
  int index_ = 0;
  int titleInset_ = 68;
  platform::ui::PageController* controller_;
  platform::ui::PageView* pager_;
  core::PagePeekHint* peek_;
  QWidget* placeholder_;
  Overlay* overlay_;
  QPushButton* previous_;
  QPushButton* next_;
  QWidget* text_;
  QWidget* crumb_ = nullptr;
  QWidget* credit_ = nullptr;
  QLabel* title_;
  QWidget* subtitleRow_;
  QLabel* subtitle_;
  platform::async::LifetimeGuard lifetime_;
};

// A plain-text white label at a pixel size and weight: the texts over the header's photo.
QLabel* overPhotoLabel(int pixelSize, QFont::Weight weight);

}  // namespace dorv::walls
