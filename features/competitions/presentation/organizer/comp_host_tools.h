// The host tools of the organizer console: the invite card (the join link as a QR code with the
// climber password, a full-screen view of both for a projector, copying the link, the ranking
// board for a TV) and the card that leads to the organizer console on the web site.
//
//   column->addWidget(new CompInviteCard(comp));
//   column->addWidget(new CompOnComputerCard(comp));
#pragma once

#include <QString>

#include "features/competitions/domain/competition_entity.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QScrollArea;

namespace dorv::core {
class QrView;
}

namespace dorv::competitions {

// Opens the address in the browser; an error note "Something went wrong" when it did not open
// and the view is still shown.
platform::async::Task<void> openCompLink(QWidget* context, QString address);
// Puts the text on the clipboard and notes "Link copied".
void copyCompLink(QWidget* context, const QString& text);

class CompInviteCard final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit CompInviteCard(CompetitionEntity competition, QWidget* parent = nullptr);
  // The join address shown as the QR code; empty while there is no usable password.
  const QString& joinAddress() const { return joinAddress_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void rebuild();
  CompetitionEntity comp_;
  std::optional<QString> password_;
  QString joinAddress_;
  bool built_ = false;
  QWidget* body_ = nullptr;
};

class CompOnComputerCard final : public QWidget {
  Q_OBJECT
 public:
  explicit CompOnComputerCard(CompetitionEntity competition, QWidget* parent = nullptr);
};

// The full-screen view of the join code and the password, on a dark page.
class CompPasswordScreen final : public QWidget {
  Q_OBJECT
 public:
  CompPasswordScreen(QString joinAddress, QString password, QString title, QWidget* parent = nullptr);
  int qrSide() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void fit();
  QString password_;
  QScrollArea* scroll_;
  core::QrView* qr_;
  QWidget* qrBox_;
  QLabel* passwordLabel_;
  QWidget* close_;
};

// Pushes the full-screen view on the root navigator; finishes when it is closed.
platform::async::Task<void> showCompPasswordScreen(QWidget* context, QString joinAddress, QString password,
                                                   QString title);

}  // namespace dorv::competitions
