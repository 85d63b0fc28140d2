// The sheet that confirms a send: the attempt count in words, the climber's opinion of the stated
// grade (only for a route with a grade) and the confirm button. It answers the chosen opinion, an
// empty text for a route without a grade, or none when it was dismissed.
//
//   const std::optional<QString> opinion = co_await SendRouteSheet::show(this, 3, std::nullopt, "6B+");
#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "platform/async/task.h"

namespace dorv::platform::device {
class Haptics;
}

namespace dorv::ascents {

class SendRouteSheet final : public QWidget {
  Q_OBJECT
 public:
  // The opinions a climber can give, in the order of their buttons.
  static inline const QStringList kOpinions{QStringLiteral("easier"), QStringLiteral("ok"), QStringLiteral("harder")};

  SendRouteSheet(qint64 attempts, std::optional<QString> currentOpinion, QString grade, QWidget* parent = nullptr);

  static platform::async::Task<std::optional<QString>> show(QWidget* context, qint64 attempts,
                                                            std::optional<QString> currentOpinion, QString grade);

  const QString& selectedOpinion() const { return selectedOpinion_; }
  bool isFlash() const { return isFlash_; }
  bool hasGrade() const { return hasGrade_; }
  // What the confirm button closes the sheet with.
  QString result() const { return hasGrade_ ? selectedOpinion_ : QString(); }

 private:
  void select(const QString& opinion);
  void confirm();

  qint64 attempts_;
  QString selectedOpinion_;
  bool isFlash_;
  bool hasGrade_;
  QList<QWidget*> opinionButtons_;
  // The haptics of the screen that opened the sheet (none when built on its own).
  std::shared_ptr<platform::device::Haptics> haptics_;
};

}  // namespace dorv::ascents
