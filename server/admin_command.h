// The administration commands of a gym's backend (`dorv-backend admin ...`): the accounts, their
// standing and their roles. A command given while the server runs goes to it over the data
// folder's administration socket (admin_channel.h) and runs there, so that its caches and
// listeners learn of the change at once; otherwise the command opens the folder's store itself.
//
//   dorv-backend admin --data DIR [--store URI] accounts
//   dorv-backend admin --data DIR [--store URI] disable|enable UID
//   dorv-backend admin --data DIR [--store URI] grant UID admin|organizer
//   dorv-backend admin --data DIR [--store URI] take UID [ROLE]
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace dorv::platform::backend {
class InProcessServer;
}
namespace dorv::platform::backend::accounts {
class AccountService;
}

namespace dorv::server {

// What a command printed and its exit code: 0 done (or nothing to change), 1 refused (such as an
// unknown uid), 2 not a command.
struct AdminReply {
  int code = 0;
  QString output;
};

// Runs one command (its words after the options: "grant", uid, role) on a backend's services.
AdminReply runAdminCommand(const QStringList& command, platform::backend::accounts::AccountService& accounts,
                           platform::backend::InProcessServer& server);

// The whole `dorv-backend admin` run; `arguments` start with the program's name and "admin".
int runAdmin(const QStringList& arguments);

}  // namespace dorv::server
