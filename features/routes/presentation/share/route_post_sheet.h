// The sheet that saves the picture of a send: a live preview in the chosen format (square,
// portrait or story), the format choice and the save button, which renders the picture at full
// size and writes it as a PNG into the user's downloads folder (documents when there is none).
// The photo and the logo load once when the sheet opens; the photo gets 25 seconds.
//
//   showRoutePostSheet(this, stat.attempts, wallName, route);
#pragma once

#include "features/routes/domain/climbing_route.h"
#include "features/routes/presentation/share/route_post.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class QLabel;

namespace dorv::platform::async {
class Scheduler;
}
namespace dorv::platform::device {
class Directories;
class HttpClient;
}  // namespace dorv::platform::device
namespace dorv::platform::ui {
class SegmentedButtons;
}
namespace dorv::core {
class Analytics;
class ClimberLoader;
class MaterialIcon;
}  // namespace dorv::core

namespace dorv::routes {

inline constexpr std::chrono::milliseconds kRoutePostPhotoTimeLimit{25000};

// Lower case, the Central European and Cyrillic letters spelled in ASCII, "+" as "plus", every
// other run of characters one "-", no "-" at either end, at most `maxLength` characters.
QString routePostSlug(const QString& text, int maxLength = 36);
// "dorv-send-zlta-cesta-6aplus-boulder-bar-4x5" (without ".png"): empty parts are left out. The
// second word is the catalogue's.
QString routePostFileName(const l10n::AppLocalizations& l10n, const QString& gradeText, const QString& routeName,
                          const QString& wallName, RoutePostRatio ratio);
// The picture at its full size as PNG bytes; throws a UserFacingException when nothing was encoded.
QByteArray renderRoutePostPng(const RoutePostData& data, RoutePostRatio ratio, const l10n::AppLocalizations& l10n);
// The first frame of the photo at the URL, or a null image for an empty URL, an answer other than
// 200 with a body, no answer within the limit or bytes that are not a picture.
platform::async::Task<QImage> loadRoutePostPhoto(platform::device::HttpClient& http, QString url,
                                                 platform::async::Scheduler& scheduler);
// The blue logo of the picture; a null image when it cannot be read.
QImage loadRoutePostLogo();
// The preview's box for a screen (window) of that size: the width less 48 (at most 520), the
// format's height for it, and no more than half the screen's height.
QSizeF routePostPreviewSize(QSizeF screen, RoutePostRatio ratio);

// Where the sheet reads the photo and writes the file; empty members take the platform's own.
struct RoutePostServices {
  std::shared_ptr<platform::device::HttpClient> http;
  std::shared_ptr<const platform::device::Directories> directories;
  core::Analytics* analytics = nullptr;
};

class RoutePostSheet final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPreviewRadius = 12;
  static constexpr int kLoaderSize = 56;
  static constexpr int kSpinnerSize = 18;
  static constexpr QRgb kSuccessGreen = 0xFF10B981;

  RoutePostSheet(ClimbingRoute route, QString wallName, int attempts, QSizeF screen, RoutePostServices services = {},
                 QWidget* parent = nullptr);
  ~RoutePostSheet() override;

  RoutePostRatio ratio() const { return ratio_; }
  void setRatio(RoutePostRatio ratio);
  bool isLoading() const { return loading_; }
  bool isSaving() const { return saving_; }
  const std::optional<QString>& message() const { return message_; }
  bool messageIsError() const { return messageIsError_; }
  // The content the preview draws (the saved picture is the same at full size).
  const RoutePostData& data() const { return data_; }
  QSizeF previewSize() const;
  // What the save button does; finished when the file is written or the failure is shown.
  platform::async::Task<void> save();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class Preview;
  class SaveButton;
  platform::async::Task<void> load();
  void applyState();
  void applyTexts();

  ClimbingRoute route_;
  QString wallName_;
  QSizeF screen_;
  RoutePostServices services_;
  RoutePostRatio ratio_ = RoutePostRatio::portrait;
  RoutePostData data_;
  bool loading_ = true;
  bool saving_ = false;
  std::optional<QString> message_;
  bool messageIsError_ = false;

  QLabel* title_;
  Preview* preview_;
  core::ClimberLoader* loader_;
  platform::ui::SegmentedButtons* ratios_;
  SaveButton* saveButton_;
  QWidget* messageRow_;
  core::MaterialIcon* messageIcon_;
  QLabel* messageText_;
  platform::async::LifetimeGuard lifetime_;
};

// Records "share_image" and opens the sheet over the window of `context`.
RoutePostSheet* showRoutePostSheet(QWidget* context, int attempts, const QString& wallName, const ClimbingRoute& route,
                                   RoutePostServices services = {});

}  // namespace dorv::routes
