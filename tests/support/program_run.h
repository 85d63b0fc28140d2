// One run of the program's embedded services for tests that restart it: the backend in
// `folder`/backend with its web server, the sign-in in `folder`/session.json, the storage client,
// and a network client that sends the program's own download URLs to this run's web server (as
// the shared network manager of the program does). A later run on the same (or a moved) folder
// finds the files and the sign-in of the earlier one.
#pragma once

#include "platform/async/fake_scheduler.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/web/embedded_services.h"
#include "platform/device/http_client.h"
#include "platform/storage/storage.h"
#include "tests/platform/async/capture.h"

#include <gtest/gtest.h>

namespace dorv::test {

struct ProgramRun {
  explicit ProgramRun(const QString& folder)
      : services(folder + "/backend", {"dorv-test", "bucket", {}}),
        auth(services.accounts(), folder + "/session.json"),
        storage(services.files(), auth, services.baseUrl()),
        http(manager, scheduler) {
    manager.setResolver([this](const QUrl& url) { return storage.currentAddressOf(url); });
  }
  // Runs the task to its end, on the event loop and this run's fake clock.
  template <typename T>
  std::shared_ptr<platform::async::test::Outcome<T>> run(platform::async::Task<T>&& task) {
    auto out = platform::async::test::capture(std::move(task));
    platform::async::test::processEventsUntil(
        [&] {
          scheduler.flush();
          return out->done;
        },
        20000);
    EXPECT_TRUE(out->done);
    return out;
  }
  // Signs a new account in; its uid.
  QString signIn(const QString& name, const QString& email) {
    auto& accounts = services.accounts();
    const auto identity = accounts.createRelayIdentity(name, email);
    auto out = run(auth.signInWithCredential(platform::auth::GoogleAuthProvider::credential(
        accounts.issueRelayToken(identity.subject, "state-0123456789abcdef"))));
    EXPECT_TRUE(out->value) << platform::async::describeError(out->error).toStdString();
    return auth.currentUser() ? auth.currentUser()->uid : QString();
  }
  // Uploads the bytes to the path; their download URL (empty when the upload failed).
  QString upload(const QString& path, const QByteArray& bytes) {
    auto put = run(storage.ref(path).putData(bytes, {"image/jpeg", {}, {}}).result());
    EXPECT_TRUE(put->value) << platform::async::describeError(put->error).toStdString();
    auto url = run(storage.ref(path).getDownloadURL());
    return url->value.value_or(QString());
  }

  platform::async::FakeScheduler scheduler;
  platform::async::ScopedDefaultScheduler use{scheduler};
  platform::backend::web::EmbeddedServices services;
  platform::auth::AuthClient auth;
  platform::storage::Storage storage;
  platform::device::ResolvingNetworkAccessManager manager;
  platform::device::NetworkHttpClient http;
};

}  // namespace dorv::test
