// The question shown when the e-mail already has an account with the other method: continue with
// that method (which then links this one), or cancel. An overlay over the page that asked.
#pragma once

#include <QString>
#include <QWidget>

#include "platform/async/completer.h"

namespace dorv::auth {

class AccountLinkDialog final : public QWidget {
 public:
  // True when the user chose to continue; false for cancel, Escape or the page going away.
  static platform::async::Task<bool> ask(QWidget* page, const QString& email, const QString& provider);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  AccountLinkDialog(QWidget* page, const QString& email, const QString& provider);
  ~AccountLinkDialog() override;
  void finish(bool result);
  QWidget* panel_;
  platform::async::Completer<bool> result_;
};

}  // namespace dorv::auth
