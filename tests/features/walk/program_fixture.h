// The walks through the whole program: the screen fixture with animations on, so that a walk sees
// the frames of the fades and slides it checks; settleAll() plays two seconds of them.
#pragma once

#include <QTest>

#include "app/register_program.h"
#include "core/app/dorv_app.h"
#include "core/auth/auth_state.h"
#include "core/data/database_provider.h"
#include "core/localization/app_strings.h"
#include "core/router/app_router.h"
#include "core/widgets/interaction.h"
#include "features/map/data/tile_images.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/settle.h"

namespace dorv::test {

class ProgramTest : public ScreenTest {
 protected:
  ProgramTest() : ScreenTest(Animations::on) {}
  // Animations run to their end, then events, due fake timers and pending deletions, until nothing
  // is left to do now.
  void settleAll() {
    for (int i = 0; i < 2; ++i) {
      clock_.advance(1000);
      settleUntilIdle({.scheduler = &fake_, .deferredDeletes = true});
    }
  }
};

}  // namespace dorv::test
