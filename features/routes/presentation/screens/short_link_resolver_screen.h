// The page of a shared short route link ("/r/<slug>"): looks the slug up in `shortLinks/{slug}`
// and goes on to the route page in its place, or explains why the link does not lead anywhere
// (malformed, unknown, or the lookup failed) with the way home and, for a failure, a retry.
#pragma once

#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

#include <QString>

#include <chrono>
#include <exception>
#include <optional>

class QLabel;
class QStackedLayout;

namespace dorv::core {
class GradientButton;
}

namespace dorv::routes {

class ShortLinkResolverScreen : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  enum class ErrorKind { invalid, notFound, loadFailed };
  static constexpr std::chrono::milliseconds kReadLimit{10000};

  explicit ShortLinkResolverScreen(QString slug, QWidget* parent = nullptr);
  ~ShortLinkResolverScreen() override;

  // The slug as the document's id: trimmed and lower case, when it has the form of one
  // (3 to 80 of a-z, 0-9, "_" and "-").
  static std::optional<QString> normalizedSlug(const QString& slug);
  // Both ids of a stored link are safe document ids.
  static bool safeTarget(const QString& wallId, const QString& routeId);

  bool isLoading() const { return loading_; }
  std::optional<ErrorKind> errorKind() const { return errorKind_; }
  // Runs the lookup again (the retry button).
  void resolve();

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  platform::async::Task<void> run(QString slug);
  void applyState();

  QString slug_;
  bool loading_ = true;
  bool started_ = false;
  std::optional<ErrorKind> errorKind_;
  std::exception_ptr error_;
  QStackedLayout* stack_;
  QWidget* loadingView_;
  QWidget* errorView_;
  QLabel* badge_;
  QLabel* message_;
  core::GradientButton* primary_;
  QWidget* secondary_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::routes
