// The sheet a user without organizer rights gets instead of the organizer panel: it says that the
// rights are granted on request and prepares an e-mail to the product's contact address with the
// user's account filled in.
#pragma once

#include <QString>

#include <QWidget>

#include <optional>

#include "platform/async/task.h"

namespace dorv::auth {
struct AppUser;
}
namespace dorv::platform::state {
class ProviderContainer;
}

namespace dorv::competitions {

// The account the mail names: the e-mail address, else the display name; empty without a user.
QString organizerAccessAccount(const std::optional<auth::AppUser>& user);

// Shown over the window, outside the session's view tree: it reads the signed-in user from the
// session's container.
class OrganizerAccessSheet final : public QWidget {
  Q_OBJECT
 public:
  explicit OrganizerAccessSheet(platform::state::ProviderContainer* container, QWidget* parent = nullptr);
  // The mail link the button opens, in the language in use, for the user signed in now.
  QString mailLink() const;

 private:
  platform::async::Task<void> mail();
  platform::state::ProviderContainer* container_;
};

// Opens the sheet on the root navigator; finishes when it is closed.
platform::async::Task<void> showOrganizerAccessSheet(QWidget* context);

}  // namespace dorv::competitions
