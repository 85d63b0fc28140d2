// The page on which the author of a route, its co-authors and an administrator change a route
// ("/walls/:wallId/route/:routeId/edit"): the route form filled from the stored route, with the
// crop of stored photos, publishing a hidden route, deleting the route and giving up
// co-authorship. The save hands the upload of the new photos and the field-by-field merge to a
// background upload job of kind "route-edit" and closes the page with EditRouteResult::saved;
// a deletion or giving up closes it with EditRouteResult::deleted.
//
// The location opens the form only for the route's author, a co-author or an administrator
// (EditRouteAccessGate); anybody else gets the not-available page.
#pragma once

#include <QHash>
#include <QPointer>

#include <functional>

#include "features/auth/domain/app_user.h"
#include "features/routes/domain/edit_route_result.h"
#include "features/routes/presentation/screens/route_form_screen.h"

namespace dorv::routes {

class RouteRepository;

namespace editor {
struct EditCropContext;
}  // namespace editor

class EditRouteScreen final : public RouteFormScreen {
  Q_OBJECT
 public:
  explicit EditRouteScreen(ClimbingRoute route, QWidget* parent = nullptr);

  // The screen given another route object: the form is filled again when the route differs in a
  // compared field (routeNeedsRefill), dropping what was changed.
  void setRoute(const ClimbingRoute& route);
  const ClimbingRoute& route() const { return route_; }

  platform::async::Task<void> save() override;
  bool isDirty() const override;
  QString snapshot() const;
  platform::async::Task<void> cropCurrent() override;
  // The crop's services (tests hand in theirs); the application's by default.
  void setCropContext(std::function<void(editor::EditCropContext&)> adjust) { adjustCrop_ = std::move(adjust); }

  platform::async::Task<void> publish();
  platform::async::Task<void> deleteRoute();
  platform::async::Task<void> leaveCoAuthorship();
  void setAuthor(const QString& uid, const QString& name);
  // Administrators only: another author from the picker, written by the next save.
  platform::async::Task<void> pickAuthor();

  bool routeHidden() const { return hiddenOverride_.value_or(route_.hidden); }
  bool visibilityBusy() const { return visibilityBusy_; }
  const QString& creatorId() const { return creatorId_; }
  const QString& creatorName() const { return creatorName_; }
  const QHash<QString, PhotoBackupDraft>& cropDrafts() const { return cropDrafts_; }

 protected:
  void refreshMore(platform::state::WidgetRef& ref) override;
  bool pickedPhotoBecomesCurrent() const override { return false; }
  platform::async::Task<bool> confirmRemovePhoto() override;
  QWidget* buildPhotolessSection() override;
  QWidget* buildMapSection() override;
  QWidget* buildVisibilitySection() override;
  QWidget* buildExtrasSection() override;
  QWidget* buildCoAuthorsSection() override;
  bool showsGeneratorChip() const override;

 private:
  using FailureText = std::function<QString(const l10n::AppLocalizations&, const QString& error)>;
  // A write after which the route is no longer this user's to edit (deleting it, leaving it): the
  // form is busy meanwhile, the wall's routes are read again, `doneNote` shows in `window`, and the
  // form closes with `deleted`; a failure leaves it open with `failed`'s line.
  platform::async::Task<void> runClosingWrite(platform::state::ProviderContainer* container,
                                              std::function<platform::async::Task<void>(RouteRepository&)> write,
                                              QPointer<QWidget> window, QString doneNote, FailureText failed);
  QWidget* buildAuthorCard();
  QWidget* buildHiddenRouteSection();
  void hydrate(const ClimbingRoute& route);
  bool userIsAuthor() const;
  bool userIsCoAuthor() const;
  QString prettyError(std::exception_ptr error) const;

  ClimbingRoute route_;
  QString creatorId_, creatorName_;
  QHash<QString, PhotoBackupDraft> cropDrafts_;
  std::optional<bool> hiddenOverride_;
  bool visibilityBusy_ = false;
  QString startSnapshot_;
  std::optional<auth::AppUser> user_;
  bool admin_ = false;
  bool accessKnown_ = false;
  std::function<void(editor::EditCropContext&)> adjustCrop_;
};

// The edit location's page: the form for the route's author, a co-author or an administrator,
// else the not-available page. The form is made once, when it is first allowed.
class EditRouteAccessGate final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit EditRouteAccessGate(ClimbingRoute route, QWidget* parent = nullptr);
  EditRouteScreen* screen() const { return screen_; }
  bool refused() const { return refused_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  ClimbingRoute route_;
  QWidget* body_ = nullptr;
  EditRouteScreen* screen_ = nullptr;
  bool refused_ = false;
  bool decided_ = false;
};

}  // namespace dorv::routes
