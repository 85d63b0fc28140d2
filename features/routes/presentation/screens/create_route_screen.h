// The page on which a signed-in climber creates a route on a wall ("/walls/:wallId/add-route",
// optionally "?sector=<id>"): up to 5 photos with the holds marked on them, name, sector, grade,
// description, co-authors, tags, rules, date, start position and visibility. Nothing leaves the
// device until the save: it checks the form and the daily route limit, hands the upload of the
// photos and the route to a background upload job of kind "route" and leaves the page at once.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QPair>

#include "features/auth/domain/app_user.h"
#include "features/routes/presentation/editor/photo_crop_screen.h"
#include "features/routes/presentation/screens/route_form_screen.h"

namespace dorv::routes {

class CreateRouteScreen final : public RouteFormScreen {
  Q_OBJECT
 public:
  // How a crop step is done; tests hand in their own.
  struct CropSteps {
    std::function<platform::async::Task<std::optional<CropRect>>(editor::PhotoCropRequest)> choose;
    std::function<platform::async::Task<QByteArray>(QByteArray, CropRect)> crop;
  };

  CreateRouteScreen(QString wallId, std::optional<QString> sectorId, QWidget* parent = nullptr);

  platform::async::Task<void> save() override;
  bool isDirty() const override;
  platform::async::Task<void> cropCurrent() override;
  void setCropSteps(CropSteps steps) { cropSteps_ = std::move(steps); }

  bool hideFlag() const { return hide_; }
  void setHideFlag(bool hide);
  // The uncropped photo and the rectangle behind a cropped photo file.
  std::optional<QPair<QByteArray, CropRect>> cropSourceOf(const QString& path) const;
  int holdCount() const { return int(form_.points.size()); }

 protected:
  void refreshMore(platform::state::WidgetRef& ref) override;
  bool pickedPhotoBecomesCurrent() const override { return true; }
  QWidget* buildPhotolessSection() override;
  QWidget* buildMapSection() override;
  QWidget* buildVisibilitySection() override;
  QWidget* buildCoAuthorsSection() override;
  void rebuildBarActions() override;

 private:
  std::optional<QString> sectorId_;
  std::optional<auth::AppUser> user_;
  bool userKnown_ = false;
  bool hide_ = false;
  QHash<QString, QPair<QByteArray, CropRect>> cropSources_;
  CropSteps cropSteps_;
  QWidget* holdCount_ = nullptr;
};

}  // namespace dorv::routes
