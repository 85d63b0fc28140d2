/*
 * Runs the document server, its client database and the file storage inside this process and hands
 * out pointers to them through AccountsBackend. connectProgramBackend() builds the set when none
 * exists and keeps it in one process-wide slot; while it is there, further calls only fill the
 * handles they are given. Document access is judged by programAccessRules(), with the caller taken
 * from a verified token. disconnectProgramBackend() empties the handles before it destroys the
 * set, and is also hooked to the application's quit signal.
 */
#include "features/auth/program_backend.h"

#include <QCoreApplication>
#include <QDir>

#include <memory>

#include "core/analytics/analytics.h"
#include "dorv/build_settings.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/platform/backend_client.h"
#include "core/services/security_event_reporter.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/data/auth_token_source.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/rules/data_services_rules.h"
#include "platform/backend/rules/moderation_rules.h"
#include "platform/backend/rules/userprefs_rules.h"
#include "platform/backend/rules/users_rules.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/backend/triggers/users_triggers.h"
#include "platform/backend/web/embedded_services.h"
#include "platform/device/url_launcher.h"
#include "platform/docdb/client/database.h"
#include "platform/storage/storage.h"

namespace dorv::auth {

using namespace dorv::platform;

namespace {

// Owns the whole set. The transport is built on the server, and the database holds plain pointers
// to the transport and the token source, so those have to outlive it. The launcher is a direct
// member whose address is handed out, so the struct must stay in place on the heap.
struct ProgramDocuments {
  std::unique_ptr<backend::InProcessServer> server;
  std::unique_ptr<backend::InProcessTransport> transport;
  std::unique_ptr<AuthTokenSource> tokens;
  std::unique_ptr<docdb::Database> db;
  std::unique_ptr<storage::Storage> storage;
  device::SystemUrlLauncher launcher;
  // Users go before what they use: the database before its token source and transport, the
  // transport before the server.
  ~ProgramDocuments() {
    storage.reset();
    db.reset();
    tokens.reset();
    transport.reset();
    server.reset();
  }
};

// Returns the slot by reference so that callers can fill or reset it; null means not connected.
std::unique_ptr<ProgramDocuments>& programDocuments() {
  static std::unique_ptr<ProgramDocuments> documents;
  return documents;
}

// The user's own documents of a per-user collection: read by the signed-in, written while the
// document names the caller in `ownerField` before and after the write.
void allowOwnedBy(backend::AccessRules& rules, const QString& collection, const QString& ownerField) {
  rules.allowReadCollection(collection, [](const backend::Caller& c, const backend::PathParams&) { return c.signedIn(); });
  rules.allowWrite(collection + QStringLiteral("/{id}"), [ownerField](const backend::WriteRequest& r) {
    if (!r.caller.signedIn()) return false;
    // A create has no earlier document and a delete no later one, so each check applies only where
    // its side exists. An update has both: if A changes the owner field from A to B, the second
    // check refuses it, so a document cannot be given away.
    const docdb::Value me(r.caller.uid);
    if (r.before && r.before->data.value(ownerField) != me) return false;
    if (r.after && r.after->data.value(ownerField) != me) return false;
    return true;
  });
}

}  // namespace

backend::AccessRules programAccessRules() {
  backend::AccessRules rules;
  backend::addUsersRules(rules);
  backend::addUserPrefsRules(rules);
  backend::addDataServicesRules(rules);
  backend::addModerationRules(rules);
  // The sub-collections of a user (blocks, notifications) are the owner's.
  auto owner = [](const backend::Caller& c, const backend::PathParams& p) { return c.signedIn() && c.uid == p.value("uid"); };
  // For users/u1/blocks the pattern binds uid to u1, so only the caller with that id may read it.
  rules.allowReadCollection(QStringLiteral("users/{uid}/{sub}"), owner);
  rules.allowWrite(QStringLiteral("users/{uid}/{sub}/{id}"),
                   [](const backend::WriteRequest& r) { return r.caller.signedIn() && r.caller.uid == r.params.value("uid"); });
  // What account deletion and the orphan clean-up remove, until their features bring their rules.
  allowOwnedBy(rules, QStringLiteral("userRouteStats"), QStringLiteral("uid"));
  allowOwnedBy(rules, QStringLiteral("invites"), QStringLiteral("ownerId"));
  allowOwnedBy(rules, QStringLiteral("favorites"), QStringLiteral("userId"));
  allowOwnedBy(rules, QStringLiteral("routeFavorites"), QStringLiteral("userId"));
  allowOwnedBy(rules, QStringLiteral("follows"), QStringLiteral("followerId"));
  // The followed user may remove who follows them: deleting an account deletes the follows that
  // point at it.
  rules.allowWrite(QStringLiteral("follows/{id}"), [](const backend::WriteRequest& r) {
    // An earlier document with no later one is a deletion, so this rule lets the followed user
    // remove the entry but not create or edit it.
    return r.caller.signedIn() && r.before && !r.after &&
           r.before->data.value(QStringLiteral("followedId")) == docdb::Value(r.caller.uid);
  });
  rules.allowReadCollection(QStringLiteral("walls"), [](const backend::Caller& c, const backend::PathParams&) { return c.signedIn(); });
  rules.allowReadCollection(QStringLiteral("walls/{wallId}/routes"),
                            [](const backend::Caller& c, const backend::PathParams&) { return c.signedIn(); });
  return rules;
}

// Returns false and leaves the handles untouched when there is no client instance. The directory
// matters only on a call that builds the set.
bool connectProgramBackend(AccountsBackend& handles, const QString& dataDirectory) {
  core::BackendClient* client = core::BackendClient::instance();
  if (!client) return false;
  if (!programDocuments()) {
    auto documents = std::make_unique<ProgramDocuments>();
    const QDir folder(QDir(dataDirectory).filePath(QStringLiteral("backend")));
    // SQLite creates a missing file but not a missing folder, so the folder has to exist before
    // the stores open.
    QDir().mkpath(folder.path());
    auto store = std::make_unique<backend::ServerStore>(folder.filePath(QStringLiteral("documents.sqlite")), programAccessRules());
    // Triggers are added while the store is still held here; the server takes ownership of it just
    // below.
    backend::addUsersTriggers(*store);
    // The token callback keeps this plain pointer, so the client's services must outlive the
    // server.
    backend::accounts::AccountService* accounts = &client->services().accounts();
    documents->server = std::make_unique<backend::InProcessServer>(
        std::move(store), [accounts](const QString& token) -> std::optional<backend::Caller> {
          // Every token is verified; none is trusted because it arrived.
          try {
            // A token that fails verification throws; the catch turns that into no caller, so the
            // exception does not escape into the server.
            return backend::Caller::user(accounts->verifyIdToken(token).uid);
          } catch (...) {
            return std::nullopt;
          }
        });
    documents->transport = std::make_unique<backend::InProcessTransport>(*documents->server);
    documents->tokens = std::make_unique<AuthTokenSource>(client->auth());
    docdb::DatabaseSettings settings;
    settings.cacheFile = folder.filePath(QStringLiteral("client_cache.sqlite"));
    // Both pointers are borrowed from the set being built, which keeps them alive for as long as
    // the database.
    settings.transport = documents->transport.get();
    settings.tokenSource = documents->tokens.get();
    documents->db = std::make_unique<docdb::Database>(settings);
    documents->storage =
        std::make_unique<storage::Storage>(client->services().files(), client->auth(), client->services().baseUrl());
    // Stored only once every part exists: if a constructor throws, the slot stays empty and the
    // next call starts from the beginning.
    programDocuments() = std::move(documents);
    // Takes the set down while the application object still exists; otherwise it would last until
    // static destruction.
    if (QCoreApplication::instance())
      QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                       [] { disconnectProgramBackend(AccountsBackend::process()); });
  }
  ProgramDocuments& d = *programDocuments();
  // These three are overwritten on each call, while the handles below are filled only where empty,
  // so a value the caller set beforehand is kept.
  handles.auth = &client->auth();
  handles.db = d.db.get();
  handles.storage = d.storage.get();
  if (!handles.launcher) handles.launcher = &d.launcher;
  if (handles.relayBase.isEmpty()) {
    // This variable holds a full URL, unlike DORV_WEB_HOST below, which holds a bare host name
    // because the scheme is put in front of it.
    const QString relay = qEnvironmentVariable("DORV_SIGN_IN_RELAY_URL");
    handles.relayBase = QUrl(relay.isEmpty() ? client->services().baseUrl() : relay);
  }
  if (handles.webSite.isEmpty()) {
    const QString host = qEnvironmentVariable("DORV_WEB_HOST");
    handles.webSite = QUrl(QStringLiteral("https://") + (host.isEmpty() ? QString::fromLatin1(build::kWebHost) : host));
  }
  if (!handles.noteSignInAttempt) handles.noteSignInAttempt = [] { core::CrashReporter::instance().noteSignInAttempt(); };
  if (!handles.markSignedOut) handles.markSignedOut = [] { return core::CrashReporter::instance().markSignedOut(); };
  if (!handles.track)
    handles.track = [](const QString& event, const QVariantMap& parameters) {
      // Only the parameter named "key" is passed on; if it is absent an empty string is sent.
      core::Analytics::instance().track(event, parameters.value(QStringLiteral("key")).toString());
    };
  // With this filled in, the disclaimer page grants consent through analytics and does not write
  // the preference itself.
  if (!handles.grantConsent) handles.grantConsent = [] { return core::Analytics::instance().grantConsent(); };
  if (!handles.recordLoginSuccess) handles.recordLoginSuccess = [] { core::SecurityEventReporter::instance().recordLoginSuccess(); };
  if (!handles.recordLoginFailure)
    handles.recordLoginFailure = [](const QString& reason, bool high) {
      core::SecurityEventReporter::instance().recordLoginFailure(reason, high);
    };
  return true;
}

void disconnectProgramBackend(AccountsBackend& handles) {
  // Makes a repeated call harmless, such as the quit signal after an explicit disconnect.
  if (!programDocuments()) return;
  // Only the set's own launcher is cleared; one supplied by the caller does not die with the set
  // and stays.
  if (handles.launcher == &programDocuments()->launcher) handles.launcher = nullptr;
  handles.auth = nullptr;
  handles.db = nullptr;
  handles.storage = nullptr;
  // Last, so the given handles no longer point into the set when it is destroyed.
  programDocuments().reset();
}

}  // namespace dorv::auth
