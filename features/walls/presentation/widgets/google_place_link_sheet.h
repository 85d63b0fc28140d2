// The sheet in which the owner of an indoor wall links the wall to a Google Maps place (a pasted
// link, a place id or the place's name, or a search by the wall's name and location) or switches
// the place photos off; and the small credit laid over a place photo.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <exception>
#include <memory>

#include "features/walls/data/google_places_service.h"
#include "features/walls/domain/wall_entity.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/container_handle.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

namespace dorv::l10n {
class AppLocalizations;
}
namespace dorv::core {
class GradientButton;
class DorvSoftButton;
}  // namespace dorv::core

namespace dorv::walls {

// The error text of a failed search or save, first match winning.
QString placeLinkErrorText(const QWidget* context, std::exception_ptr error);

// The sheet's content; shown by showGooglePlaceLinkSheet.
class GooglePlaceLinkSheet final : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kWriteTimeLimit{12000};

  // The sheet lies over the window, outside the screen's provider scope: it is given the container
  // of the screen that opened it.
  GooglePlaceLinkSheet(WallEntity wall, std::shared_ptr<GooglePlacesService> places,
                       platform::state::ProviderContainer* container, QWidget* parent = nullptr);
  ~GooglePlaceLinkSheet() override;

  void paste();
  void autoSearch();
  void save();
  void removeLink();
  bool isSaving() const { return saving_; }
  bool isSearching() const { return searching_; }
  const QList<GooglePlaceCandidate>& candidates() const { return candidates_; }

 private:
  QHBoxLayout* buildHeader();
  QHBoxLayout* buildFieldRow();
  void addCandidates(QVBoxLayout* column);
  void applyTexts();
  void showCandidates();
  void setError(std::optional<QString> error);
  platform::async::Task<void> runSave(QString text, QString language);

  WallEntity wall_;
  std::shared_ptr<GooglePlacesService> places_;
  platform::state::ContainerHandle container_;
  bool searching_ = false;
  bool saving_ = false;
  std::optional<QString> error_;
  QList<GooglePlaceCandidate> candidates_;
  QLabel* title_;
  QLabel* subtitle_;
  QLabel* inputLabel_;
  QLineEdit* field_;
  QPushButton* pasteButton_;
  QPushButton* clearButton_;
  QPushButton* searchButton_;
  QLabel* errorLabel_;
  QLabel* candidatesTitle_;
  QWidget* candidateList_;
  QVBoxLayout* candidateRows_;
  core::GradientButton* saveButton_;
  core::DorvSoftButton* removeButton_ = nullptr;
  platform::async::LifetimeGuard lifetime_;
};

// Opens the sheet as a modal bottom sheet at most 640 wide; completes when it closes. Callers learn
// of the change through the wall providers the sheet invalidates.
platform::async::Task<void> showGooglePlaceLinkSheet(QWidget* context, WallEntity wall);

// "Google Maps · <author>" with the four-colour mark, for a place photo.
class GooglePhotoCredit final : public QWidget {
  Q_OBJECT
 public:
  explicit GooglePhotoCredit(QString authorName, QWidget* parent = nullptr);
  QString text() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString author_;
};

// Draws the Google mark in a square of side `side` at `topLeft`.
void paintGoogleMark(class QPainter& painter, QPointF topLeft, double side);

}  // namespace dorv::walls
