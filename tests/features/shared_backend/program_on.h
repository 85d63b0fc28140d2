// The process's handles pointed at one computer's client stack (a `GymClient`) while a window of the
// program uses them; the ones before are back when it ends.
//
//   test::GymClient ada(server.webUrl(), dir.filePath("ada"), retryClock);
//   test::ProgramOn on(ada);
//   test::ProgramWindow window(*this, "/profile");
#pragma once

#include "core/data/database_provider.h"
#include "features/auth/accounts_backend.h"
#include "tests/features/shared_backend/gym_server.h"

namespace dorv::test {

class ProgramOn {
 public:
  explicit ProgramOn(GymClient& client)
      : auth_(auth::AccountsBackend::process()), handles_(core::ProgramHandles::process()) {
    auth::AccountsBackend::process().auth = client.auth.get();
    core::ProgramHandles::process() = core::ProgramHandles(client.db.get(), client.storage.get());
  }
  ~ProgramOn() {
    auth::AccountsBackend::process() = auth_;
    core::ProgramHandles::process() = handles_;
  }
  ProgramOn(const ProgramOn&) = delete;
  ProgramOn& operator=(const ProgramOn&) = delete;

 private:
  auth::AccountsBackend auth_;
  core::ProgramHandles handles_;
};

}  // namespace dorv::test
