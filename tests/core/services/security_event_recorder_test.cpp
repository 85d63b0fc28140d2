// The reporter's request as the embedded backend's recorder receives it, over real HTTP.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/services/security_event_reporter.h"
#include "platform/backend/web/embedded_services.h"
#include "platform/backend/web/security_event_log.h"
#include "platform/functions/endpoints.h"
#include "tests/core/data/fake_data_backend.h"
#include "tests/platform/async/capture.h"

namespace dorv::core {
namespace {

using platform::async::test::capture;
using platform::async::test::processEventsUntil;

// Signed out here means that no user is set on the fake backend, so the request carries no
// identity and the recorded uid is empty.
TEST(SecurityEventRecorderTest, TheRecorderKeepsTheEventOfASignedOutDevice) {
  QTemporaryDir dir;
  platform::backend::web::EmbeddedServices services(dir.path(), {"dorv-test", "bucket", {}});
  test::FakeDataBackend fake;
  SecurityEventReporter reporter(fake.backend);
  // The base URL comes from the running services object, so the endpoint can be set only after
  // that exists.
  reporter.setEndpoint(QUrl(services.baseUrl() + QStringLiteral("/recordSecurityEvent")));
  auto out = capture(reporter.sendEvent(QStringLiteral("Auth failure (tooManyRequests), consecutive=1")));
  // The request is real traffic, so the event loop has to turn until the reply arrives; the result
  // means nothing before that.
  ASSERT_TRUE(processEventsUntil([&] { return out->done; }));
  EXPECT_FALSE(out->error);
  const auto events = services.securityEvents().recent(5);
  // Fatal, since events[0] below needs an entry.
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0].type, QStringLiteral("app.login_suspicious"));
  EXPECT_EQ(events[0].details, QStringLiteral("Auth failure (tooManyRequests), consecutive=1"));
  EXPECT_TRUE(events[0].uid.isEmpty());
}

}  // namespace
}  // namespace dorv::core
