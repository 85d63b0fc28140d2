// The pages that stand in while there is nothing proper to show: the splash page while the session
// is resolved, the router's error page, the not-available page, the gone screen for removed or
// hidden content, and the signing-out screen.
#pragma once

#include <QIcon>
#include <QWidget>

#include <functional>
#include <optional>

namespace dorv::core {

// The logo with a small progress ring below it, on the background colour.
class SplashScreen final : public QWidget {
 public:
  explicit SplashScreen(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The page of a location that matches no route; its button goes to "/home".
class RouteErrorScreen final : public QWidget {
 public:
  explicit RouteErrorScreen(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A missing item or a link that does not parse; back goes back, or home when there is no page to
// go back to.
class NotAvailableScaffold final : public QWidget {
 public:
  explicit NotAvailableScaffold(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Content that was deleted or is hidden: an icon, a title, a body and one or two actions. The
// secondary button shows only when both its label and its action are given.
class GoneScreen final : public QWidget {
 public:
  struct Options {
    QString title;
    QString body;
    QString primaryLabel;
    std::function<void()> onPrimary;
    std::optional<QString> secondaryLabel;
    std::function<void()> onSecondary;
    QString icon = QStringLiteral("block");  // icon-font ligature name
  };
  explicit GoneScreen(Options options, QWidget* parent = nullptr);
  // Where the entering animation is (0 -> 1 along an ease-out-back curve over 650 ms).
  qreal entrance() const { return entrance_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void setEntrance(qreal value);
  QWidget* content_;
  qreal entrance_ = 0;
  bool entered_ = false;
};

// Shown on the root navigator while a sign-out runs; it cannot be left with the back action.
class SigningOutScreen final : public QWidget {
 public:
  explicit SigningOutScreen(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace dorv::core
