// The route's grade badge as the way to set the grade: anybody may grade a route whose grade is
// unknown, and change a grade during the 72 hours after it was set. The device only offers the
// tap; whether the change is allowed is the backend's decision, by the server's clock.
#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <optional>

namespace dorv::routes {

// 72 hours, the grade window.
inline constexpr qint64 kGradeWindowMs = 72LL * 3600 * 1000;

// Whether a grade set at `setAt` may still be changed: less than 72 hours ago (a time in the
// future counts as open); false without a time. `now` defaults to the application's clock.
bool gradeWindowOpen(const std::optional<QDateTime>& setAt, std::optional<QDateTime> now = std::nullopt);

// Shows `child` (the badge the caller built); while the grade is unknown or its window is open it
// is a keyboard-capable tap target over its whole area that runs showSetGradeSheet, with an edit
// badge at its top-right corner while the window is open (an unknown grade's badge has its own).
class TappableGrade final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kBadgeSize = 18;

  TappableGrade(QString grade, QString wallId, QString routeId, QWidget* child, std::optional<QDateTime> gradeSetAt,
                QWidget* parent = nullptr);
  bool isTappable() const { return tap_ != nullptr; }
  bool windowOpen() const { return windowOpen_; }
  bool showsEditBadge() const { return badge_ != nullptr; }
  // What a tap does.
  void activate();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString grade_;
  QString wallId_;
  QString routeId_;
  std::optional<QDateTime> gradeSetAt_;
  bool windowOpen_ = false;
  QWidget* tap_ = nullptr;
  QWidget* badge_ = nullptr;
};

}  // namespace dorv::routes
