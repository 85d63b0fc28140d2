// Two climbers on two computers through a gym's shared `dorv-backend` process: Ada creates a
// template in the editor on hers (named, placed on the wall, saved by the autosave over her own
// socket), Ben opens it on his and sees it read-only; nothing he does there reaches the server.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTest>

#include "core/data/database_provider.h"
#include "core/widgets/form_fields.h"
#include "features/auth/accounts_backend.h"
#include "features/generator/presentation/screens/template_editor_screen.h"
#include "platform/async/fake_scheduler.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/docdb/write.h"
#include "tests/features/shared_backend/gym_screen_test.h"
#include "tests/features/shared_backend/gym_server.h"
#include "tests/features/shared_backend/program_on.h"
#include "tests/platform/async/capture.h"
#include "tests/support/screen_fixture.h"

namespace dorv::generator {
namespace {

using namespace std::chrono_literals;
using platform::docdb::Map;
using platform::docdb::Write;
using test::ProgramOn;
using test::ProgramWindow;

// What the test compares must be the server's state, not a client's local one, so the fixture adds
// one read that names the server as its source.
class TemplateEditorOverNetworkTest : public test::GymScreenTest {
 protected:
  // The server's copy of the template as Ada's client reads it from the server.
  std::optional<Map> serverCopy(test::GymClient& client, const QString& id) {
    auto read =
        platform::async::test::capture(client.db->doc("wallTemplates/" + id).get(platform::docdb::Source::Server));
    // The order matters: error and value are looked at only once the read is done. A read that
    // times out, fails or finds no document gives nullopt alike, so one has_value() check at the
    // caller covers the three.
    if (!waitUi([&] { return read->done; }) || read->error || !read->value->exists()) return std::nullopt;
    return read->value->data();
  }
};

TEST_F(TemplateEditorOverNetworkTest, AdaCreatesATemplateAndBenSeesItReadOnly) {
  auto adaClient = signedIn(QStringLiteral("Ada"));
  auto benClient = signedIn(QStringLiteral("Ben"));
  ASSERT_FALSE(adaClient->uid().isEmpty());
  // The wall belongs to carol, so neither Ada nor Ben is its creator and their rights differ by
  // the template's author alone. The mapImageUrl is needed for the info step to show its map card.
  ASSERT_TRUE(writeWhileStopped({adaClient.get(), benClient.get()},
                                {Write::set("walls/w1", Map{{"name", "North"},
                                                            {"creatorId", "carol"},
                                                            {"hidden", false},
                                                            {"mapImageUrl", "http://127.0.0.1:9/map.jpg"}})}));

  // Declared outside the block, because the id is needed after Ada's window and its editor are
  // gone.
  QString id;
  {
    ProgramOn program(*adaClient);
    ProgramWindow window(
        QStringLiteral("/walls/w1/generator/new"), 800, [this] { settleUi(); }, deviceOverrides());
    TemplateEditorScreen* editor = nullptr;
    // The editor is looked up anew on each pass, since it may not exist yet, and its phase is
    // asked only after the null check. The map card must be visible before the click on it below.
    ASSERT_TRUE(waitUi([&] {
      editor = window.find<TemplateEditorScreen>("templateEditorScreen");
      return editor && editor->phase() == TemplateEditorScreen::Phase::editing && window.find("tedMapCard") &&
             window.find("tedMapCard")->isVisible();
    }));
    EXPECT_TRUE(editor->editable()) << "a drawn id needs no answer from the server";
    id = editor->model()->templateId();
    // The two leading spaces and the doubled inner one are typed on purpose: the stored name must
    // come out trimmed, collapsed and capitalised, as "Overhang left".
    QTest::keyClicks(window.find<core::DorvTextField>("tedNameField"), QStringLiteral("  overhang  left"));
    QWidget* map = window.find("tedMapImage");
    QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(map->width() / 2, map->height() / 2));
    // 1200 ms is the autosave's delay. The save then travels over a real socket, so its end is
    // waited for instead of being checked at once.
    advanceUi(1200ms);
    ASSERT_TRUE(waitUi([&] { return editor->model()->saveState() == TemplateSaveState::saved; }))
        << int(editor->model()->saveState()) << " " << editor->model()->saveError().toStdString();
  }
  const std::optional<Map> created = serverCopy(*adaClient, id);
  ASSERT_TRUE(created.has_value());
  EXPECT_EQ(created->value("name").toString(), QStringLiteral("Overhang left"));
  EXPECT_EQ(created->value("authorId").toString(), adaClient->uid());
  EXPECT_NEAR(created->value("mapX").toDouble(), 0.5, 0.02);

  {
    ProgramOn program(*benClient);
    ProgramWindow window(
        "/walls/w1/generator/" + id + "/edit", 800, [this] { settleUi(); }, deviceOverrides());
    TemplateEditorScreen* editor = nullptr;
    ASSERT_TRUE(waitUi([&] {
      editor = window.find<TemplateEditorScreen>("templateEditorScreen");
      return editor && editor->phase() == TemplateEditorScreen::Phase::editing;
    }));
    EXPECT_FALSE(editor->editable());
    auto* banner = window.find<QLabel>("tedReadOnlyBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_TRUE(banner->text().startsWith(QStringLiteral("Only its author (Ada)"))) << banner->text().toStdString();
    EXPECT_EQ(editor->model()->step(), TemplateStep::photo) << "a name without a photo opens the photo step";
    EXPECT_EQ(window.find("tedPickPhoto"), nullptr) << "a reader picks no photo";
    // The editor opened on the photo step, so the info step has to be chosen before its name field
    // and map can be looked up.
    ASSERT_TRUE(window.press("tedStepChip_0"));
    auto* field = window.find<core::DorvTextField>("tedNameField");
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->isEnabled());
    QWidget* map = window.find("tedMapImage");
    // A corner is clicked because an accepted click would set mapX close to 0, far outside the
    // 0.02 around Ada's 0.5.
    QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_NEAR(*editor->model()->current().mapX, 0.5, 0.02) << "the map does not react";
    // More than twice the autosave's 1200 ms passes while Ben's window is still open, so a save
    // scheduled by his clicks would have come due before the server's copy is read again.
    advanceUi(3000ms);
  }
  const std::optional<Map> after = serverCopy(*adaClient, id);
  ASSERT_TRUE(after.has_value());
  // The whole maps are compared, so a change in a field that the test does not name would show as
  // well.
  EXPECT_EQ(*after, *created) << "nothing of Ben's reached the server";
}

}  // namespace
}  // namespace dorv::generator
