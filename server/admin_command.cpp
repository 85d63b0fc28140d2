/*
 * Runs administration commands on a backend's accounts and role documents and turns the outcome
 * into text and an exit code. runAdmin parses the command line and offers the words to a running
 * server of the folder; only when there is none does it open the store in this process and call
 * runAdminCommand, the function the server also calls for commands from its socket.
 * runAdminCommand picks a handler by verb and word count. Standing is changed through
 * AccountService, roles through documents at roles/{uid} in the store. The handlers look at the
 * present state first and write only when the command changes it.
 */
#include "server/admin_command.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <exception>

#include "app/register_program_backend.h"
#include "core/backend/backend_server.h"
#include "dorv/build_settings.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/server_store.h"
#include "platform/backend/store/sql_engine.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/web/embedded_services.h"
#include "server/admin_channel.h"

namespace dorv::server {

namespace {

using platform::backend::Caller;
using platform::backend::InProcessServer;
using platform::backend::ServerStore;
using platform::backend::accounts::Account;
using platform::backend::accounts::AccountService;
using platform::docdb::Value;
using platform::docdb::Write;

// The role of an account without a usable role document. It is never written: grant refuses it,
// and take gets back to it by removing the document.
const QString kClimber = QStringLiteral("climber");

// A name or e-mail as the terminal shows it: control characters (which could move the cursor or
// rewrite what was printed before) and tabs (the columns' separator) become '?'.
QString printable(const QString& text) {
  // Newlines are control characters too, so a name cannot start a forged row in the account list.
  // Other_Format covers invisible direction marks such as U+202E, which can reorder the text
  // around them. Example: "a", tab, "b" becomes "a?b".
  QString out = text;
  for (QChar& c : out)
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) c = QLatin1Char('?');
  return out;
}

// Gives "u1 (Ann)", or "u1" alone without a display name. The two-argument arg() fills both places
// in one pass, so a "%2" inside a uid is not replaced by the name.
QString who(const Account& account) {
  return account.displayName.isEmpty() ? account.uid
                                       : QStringLiteral("%1 (%2)").arg(account.uid, printable(account.displayName));
}

// An account with no linked provider shows "-", so that the column is visibly empty.
QString providersOf(const Account& account) {
  QStringList ids;
  for (const auto& link : account.providers) ids.append(printable(link.providerId));
  return ids.isEmpty() ? QStringLiteral("-") : ids.join(QLatin1Char(','));
}

// The reason stays on the first line, ahead of the command list: the running server logs only the
// first line of a reply.
AdminReply usage(const QString& why) {
  return {2, why + QStringLiteral("\ncommands: accounts | disable UID | enable UID | grant UID admin|organizer | "
                                  "take UID [admin|organizer]")};
}

// Code 1, not 2: the command was well formed but names nobody. The uid is what the caller typed,
// so it is filtered before it is shown.
AdminReply unknownUid(const QString& uid) {
  return {1, QStringLiteral("no account has the uid \"%1\"; nothing changed").arg(printable(uid))};
}

// The role `roles/{uid}` gives: its `role` text, or climber.
QString roleOf(InProcessServer& server, const QString& uid) {
  // Stays climber when the document is missing or its role is absent, not a string or empty. The
  // lambda writes to this local by reference, so the function depends on runAndWait returning only
  // after the lambda has run.
  QString role = kClimber;
  server.runAndWait([&](ServerStore& store) {
    const auto doc = store.get(Caller::backendService(), QStringLiteral("roles/") + uid);
    if (!doc) return;
    const Value value = doc->data.value(QStringLiteral("role"));
    // Any other non-empty text is returned as it stands, not only admin or organizer; that is why
    // grant and take filter the old role before printing it.
    if (value.type() == platform::docdb::ValueType::String && !value.toString().isEmpty()) role = value.toString();
  });
  return role;
}

// A role sets the document; nullopt removes it whole, after which roleOf answers climber. Whether
// the account exists is not checked here: grant and take do that first.
void writeRole(InProcessServer& server, const QString& uid, const std::optional<QString>& role) {
  const QString path = QStringLiteral("roles/") + uid;
  server.runAndWait([&](ServerStore& store) {
    store.commit(Caller::backendService(),
                 {role ? Write::set(path, {{QStringLiteral("role"), *role}}) : Write::remove(path)});
  });
}

// With no accounts the reply is the header row alone, still with code 0.
AdminReply listAccounts(AccountService& accounts) {
  QStringList lines{QStringLiteral("uid\tname\te-mail\tprovider\tdisabled")};
  for (const Account& a : accounts.allAccounts())
    lines.append(QStringList{a.uid, printable(a.displayName), printable(a.email), providersOf(a),
                             a.disabled ? QStringLiteral("yes") : QStringLiteral("no")}
                     .join(QLatin1Char('\t')));
  return {0, lines.join(QLatin1Char('\n'))};
}

AdminReply setDisabled(AccountService& accounts, const QString& uid, bool disabled) {
  const std::optional<Account> account = accounts.accountByUid(uid);
  if (!account) return unknownUid(uid);
  // Repeating a command is no error: disabling a disabled account writes nothing and replies with
  // code 0.
  if (account->disabled == disabled)
    return {0, QStringLiteral("%1 was already %2; nothing changed")
                   .arg(who(*account), disabled ? QStringLiteral("disabled") : QStringLiteral("enabled"))};
  accounts.setDisabled(uid, disabled);
  return {0, disabled ? QStringLiteral("disabled %1: its tokens are refused from now on").arg(who(*account))
                      : QStringLiteral("enabled %1: it signs in and its tokens are accepted again").arg(who(*account))};
}

// The match is exact, so "Admin" is refused.
bool isRole(const QString& role) { return role == QLatin1String("admin") || role == QLatin1String("organizer"); }

AdminReply grant(AccountService& accounts, InProcessServer& server, const QString& uid, const QString& role) {
  // Checked before the account is looked up, so a mistyped role gives code 2 even when the uid is
  // unknown as well.
  if (!isRole(role)) return usage(QStringLiteral("the role is admin or organizer, not \"%1\"").arg(printable(role)));
  const std::optional<Account> account = accounts.accountByUid(uid);
  if (!account) return unknownUid(uid);
  const QString before = roleOf(server, uid);
  if (before == role)
    return {0, QStringLiteral("%1 has the role %2 already; nothing changed").arg(who(*account), role)};
  // The document holds one role, so a grant replaces the one before: organizer granted to an admin
  // replies "role organizer (was admin)".
  writeRole(server, uid, role);
  return {0, QStringLiteral("%1: role %2 (was %3)").arg(who(*account), role, printable(before))};
}

AdminReply take(AccountService& accounts, InProcessServer& server, const QString& uid,
                const std::optional<QString>& role) {
  if (role && !isRole(*role))
    return usage(QStringLiteral("the role is admin or organizer, not \"%1\"").arg(printable(*role)));
  const std::optional<Account> account = accounts.accountByUid(uid);
  if (!account) return unknownUid(uid);
  const QString before = roleOf(server, uid);
  // Comes before the comparison with the named role: "take u1 admin" on a climber is code 0 with
  // nothing to do, not a refusal.
  if (before == kClimber) return {0, QStringLiteral("%1 has no role; nothing changed").arg(who(*account))};
  // Naming the role guards against taking the wrong one: "take u1 organizer" on an admin is
  // refused with code 1, while "take u1" removes whichever role is there.
  if (role && before != *role)
    return {1,
            QStringLiteral("%1 has the role %2, not %3; nothing changed").arg(who(*account), printable(before), *role)};
  writeRole(server, uid, std::nullopt);
  return {0, QStringLiteral("%1: role %2 taken (now climber)").arg(who(*account), printable(before))};
}

// The build's setting, overridden by the same environment variable the server reads.
QString buildOption(const char* environmentName, const char* builtIn) {
  // A variable that is set but empty counts as unset, so the built-in value applies.
  const QString fromEnvironment = qEnvironmentVariable(environmentName);
  return fromEnvironment.isEmpty() ? QString::fromLatin1(builtIn) : fromEnvironment;
}

}  // namespace

AdminReply runAdminCommand(const QStringList& command, AccountService& accounts, InProcessServer& server) {
  if (command.isEmpty()) return usage(QStringLiteral("no command"));
  const QString& verb = command.first();
  const qsizetype words = command.size();
  // A handler's exception becomes a reply with code 1, so a command that fails inside the running
  // server is answered like any other.
  try {
    if (verb == QLatin1String("accounts") && words == 1) return listAccounts(accounts);
    if ((verb == QLatin1String("disable") || verb == QLatin1String("enable")) && words == 2)
      return setDisabled(accounts, command[1], verb == QLatin1String("disable"));
    if (verb == QLatin1String("grant") && words == 3) return grant(accounts, server, command[1], command[2]);
    if (verb == QLatin1String("take") && (words == 2 || words == 3))
      return take(accounts, server, command[1], words == 3 ? std::optional(command[2]) : std::nullopt);
  } catch (const std::exception& e) {
    return {1, QStringLiteral("failed: %1").arg(QString::fromUtf8(e.what()))};
  }
  // Reached by an unknown verb and also by a known one with the wrong number of words, such as
  // "disable" without a uid.
  return usage(QStringLiteral("not a command: %1").arg(printable(command.join(QLatin1Char(' ')))));
}

int runAdmin(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Administration of a Dorv backend: accounts | disable UID | enable UID | grant UID admin|organizer | "
      "take UID [ROLE]. While the server of DIR runs, the command runs in it."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("The backend's folder."), QStringLiteral("DIR"));
  const QCommandLineOption store(QStringLiteral("store"),
                                 QStringLiteral("The server's --store, used when no server of DIR runs."),
                                 QStringLiteral("URI"));
  parser.addOptions({data, store});
  // Option parsing ends at the first command word, so --data and --store must come before the
  // verb, and a uid that begins with a dash is still read as a uid.
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
  QStringList words = arguments;
  // The parser skips only the program's name. Left in place, "admin" would be the first positional
  // word, and with the mode set above --data after it would no longer be read as an option.
  if (words.size() > 1) words.removeAt(1);  // "admin"
  if (!parser.parse(words)) {
    std::fprintf(stderr, "dorv-backend admin: %s\n", parser.errorText().toUtf8().constData());
    return 2;
  }
  if (parser.isSet(help)) {
    std::fprintf(stdout, "%s", parser.helpText().toUtf8().constData());
    return 0;
  }
  if (parser.value(data).isEmpty()) {
    std::fprintf(stderr, "dorv-backend admin: --data DIR is required\n");
    return 2;
  }
  // runServer makes its folder absolute in the same way, so a relative path here leads to the same
  // folder name.
  const QString folder = QDir(parser.value(data)).absolutePath();
  const QStringList command = parser.positionalArguments();
  // Any reply from the running server is final, refusals included; the command is not tried again
  // here. --store is neither used nor checked in that case.
  std::optional<AdminReply> reply = askRunningServer(folder, command);
  if (!reply) {
    // No server of this folder runs: the command opens the store itself.
    const QString location = parser.value(store);
    if (!location.isEmpty() && !platform::backend::isPostgresLocation(location)) {
      std::fprintf(stderr, "dorv-backend admin: --store takes a PostgreSQL connection URI (postgresql://...)\n");
      return 2;
    }
    // Without --store the documents are in the folder itself, so a mistyped path is refused before
    // anything is opened there.
    if (location.isEmpty() && !QDir(folder).exists()) {
      std::fprintf(stderr, "dorv-backend admin: %s is not a backend's folder\n", folder.toUtf8().constData());
      return 2;
    }
    try {
      using namespace platform::backend;
      // Registration precedes the options below, which ask the registry for the storage rules;
      // runServer keeps the same order.
      app::registerProgramBackend();
      web::EmbeddedServices services(
          folder,
          web::EmbeddedServices::Options{buildOption("DORV_BACKEND_PROJECT_ID", build::kBackendProjectId),
                                         buildOption("DORV_BACKEND_STORAGE_BUCKET", build::kBackendStorageBucket),
                                         {},
                                         BackendRegistry::storageRules(),
                                         location,
                                         {}});
      // Declared after the services it is opened with, so it is destroyed before them, the order
      // in which runServer resets the two.
      std::unique_ptr<InProcessServer> server = core::openBackendServer(folder, services, location);
      reply = runAdminCommand(command, services.accounts(), *server);
    } catch (const std::exception& e) {
      // runAdminCommand turns standard exceptions into replies itself, so what arrives here comes
      // from opening the backend.
      std::fprintf(stderr, "dorv-backend admin: cannot open the backend in %s: %s\n", folder.toUtf8().constData(),
                   e.what());
      return 1;
    }
  }
  // Only successful output goes to stdout, so a redirected account list holds no error text.
  std::fprintf(reply->code == 0 ? stdout : stderr, "%s\n", reply->output.toUtf8().constData());
  return reply->code;
}

}  // namespace dorv::server
