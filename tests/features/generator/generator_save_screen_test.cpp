// Saving a generated route as a user does it in the program's window: the save writes a hidden,
// generated route on the template photo and offers to open it; the daily limit ends the save with
// its note and "Try again" and no failed job; a second save within the route interval waits out the
// rest of it and 300 ms; a failed write leaves a failed job whose retry writes the same route; the
// name is renamed in place (60 code points, an emoji at the cut kept whole, an open field saved);
// the grade badge of a route being saved or saved only says so; and a save that outlives the
// screen still ends with its note and a working "Open".
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "core/services/rate_limits.h"
#include "core/upload/upload_jobs.h"
#include "core/widgets/grade_wheel_sheet.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/generator/presentation/screens/generator_screen.h"
#include "features/routes/data/route_repository_impl.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "platform/docdb/write.h"
#include "platform/ui/note_host.h"
#include "tests/features/generator/screen_templates.h"
#include "tests/support/screen_fixture.h"

namespace dorv::generator {
namespace {

using namespace std::chrono_literals;
using dorv::test::ProgramWindow;
using platform::docdb::Write;

// The program's route store whose first `failures` creations fail; it remembers the ids asked for.
class FlakyRoutes final : public routes::RouteRepository {
 public:
  FlakyRoutes(std::shared_ptr<routes::RouteRepository> real, int failures) : real_(std::move(real)), left_(failures) {}
  QList<std::optional<QString>> asked;

  platform::async::Task<std::optional<routes::ClimbingRoute>> getById(QString w, QString r) override {
    return real_->getById(w, r);
  }
  platform::async::Stream<std::optional<routes::ClimbingRoute>> watchById(QString w, QString r) override {
    return real_->watchById(w, r);
  }
  platform::async::Task<QString> create(routes::ClimbingRoute route, routes::ProgressCallback p,
                                        std::optional<QString> id, QStringList photos, QStringList shared) override {
    asked.append(id);
    if (left_ > 0) {
      --left_;
      return []() -> platform::async::Task<QString> {
        throw std::runtime_error("unavailable");
        co_return QString();
      }();
    }
    return real_->create(std::move(route), std::move(p), std::move(id), std::move(photos), std::move(shared));
  }
  platform::async::Task<void> update(routes::ClimbingRoute l, routes::ClimbingRoute b, QString u,
                                     QList<routes::PhotoBackupDraft> c, QStringList n,
                                     routes::ProgressCallback p) override {
    return real_->update(std::move(l), std::move(b), std::move(u), std::move(c), std::move(n), std::move(p));
  }
  platform::async::Task<void> deleteRoute(QString w, QString r) override { return real_->deleteRoute(w, r); }
  platform::async::Task<void> setHidden(QString w, QString r, bool h) override { return real_->setHidden(w, r, h); }
  platform::async::Task<void> leaveCoAuthorship(QString w, QString r, bool b, QString u) override {
    return real_->leaveCoAuthorship(w, r, b, u);
  }
  platform::async::Task<bool> canCreateRoute(QString uid) override { return real_->canCreateRoute(uid); }
  platform::async::Task<bool> refusesCoAuthorship(QString a, QString b) override {
    return real_->refusesCoAuthorship(a, b);
  }
  platform::async::Stream<QList<routes::ClimbingRoute>> watchByWall(QString w) override {
    return real_->watchByWall(w);
  }
  platform::async::Stream<bool> watchClimbed(QString w, QString r) override { return real_->watchClimbed(w, r); }
  platform::async::Task<void> publishIfHidden(QString w, QString r) override { return real_->publishIfHidden(w, r); }
  platform::async::Task<void> setGrade(QString w, QString r, QString g, bool restart) override {
    return real_->setGrade(w, r, g, restart);
  }

 private:
  std::shared_ptr<routes::RouteRepository> real_;
  int left_;
};

class GeneratorSaveTest : public dorv::test::ScreenTest {
 protected:
  GeneratorSaveTest() { core::RateLimits::resetForTest(); }
  ~GeneratorSaveTest() override { core::RateLimits::resetForTest(); }

  void putTemplate(const QString& id, const WallTemplate& t) {
    serverWrite({Write::set("wallTemplates/" + id, t.toMap())});
  }
  void putWall() { serverWrite({Write::set("walls/w1", {{"name", "North"}, {"creatorId", "carol"}})}); }
  QString prepare() {
    const QString uid = signInAs("Ada", "ada@example.org");
    putWall();
    putTemplate("t1", test::readyScreenTemplate(uid));
    return uid;
  }
  static GeneratorScreen* screenOf(ProgramWindow& w) { return w.find<GeneratorScreen>("generatorScreen"); }
  static QString noteText(ProgramWindow& w) {
    auto* host = platform::ui::NoteHost::of(w.root.get());
    return host && host->isShowing() ? host->currentText() : QString();
  }
  static QString saveLabel(ProgramWindow& w) {
    auto* b = w.find<QAbstractButton>("genSaveButton");
    return b ? b->text() : QString();
  }
  static QList<core::UploadJob> jobs(ProgramWindow& w) { return w.container().read(core::uploadJobsProvider); }
  std::optional<platform::docdb::Document> routeDoc(const QString& id) {
    return serverDocument(QStringLiteral("walls/w1/routes/") + id);
  }
  // The save states, written for a person to look at.
  static void shoot(ProgramWindow& w, const QString& name) {
    const QString dir = QDir::tempPath() + QStringLiteral("/generator_save_shots");
    QDir().mkpath(dir);
    w.root->window()->grab().save(dir + "/" + name + ".png");
  }
};

TEST_F(GeneratorSaveTest, ASavedRouteIsHiddenGeneratedOnTheTemplatePhotoAndOpens) {
  prepare();
  ProgramWindow window(*this, "/walls/w1/generator/t1", 800);
  settleUi();
  GeneratorScreen* screen = screenOf(window);
  ASSERT_NE(screen, nullptr);
  const EntryPtr entry = screen->state()->current();
  ASSERT_TRUE(entry && entry->ready());
  EXPECT_EQ(saveLabel(window), QStringLiteral("Save"));

  // The grade badge opens the sheet while the route is not saved.
  ASSERT_TRUE(window.press("genGradeBadge"));
  settleUi();
  EXPECT_NE(window.first<core::GradeWheelSheet>(), nullptr);
  QTest::keyClick(window.first<core::GradeWheelSheet>(), Qt::Key_Escape);
  settleUi();

  ASSERT_TRUE(window.press("genSaveButton"));
  settleUi();
  ASSERT_TRUE(entry->savedId.has_value()) << noteText(window).toStdString();
  EXPECT_EQ(entry->routeId, entry->savedId) << "written under the id reserved for the entry";
  EXPECT_EQ(saveLabel(window), QStringLiteral("Saved"));
  EXPECT_EQ(noteText(window), QStringLiteral("Route “%1” is saved – only you can see it for now. Publish it in the "
                                             "route editor.")
                                  .arg(entry->name));
  const auto doc = routeDoc(*entry->savedId);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->data.value("hidden").toBool(), true);
  EXPECT_EQ(doc->data.value("generator").toBool(), true);
  EXPECT_EQ(doc->data.value("templateId").toString(), QStringLiteral("t1"));
  const routes::ClimbingRoute saved = routes::ClimbingRoute::fromMap(*entry->savedId, doc->data);
  EXPECT_EQ(saved.imageUrls, QStringList{test::readyScreenTemplate("x").photoUrl}) << "the template photo only";
  EXPECT_EQ(saved.points.size(), entry->points.size());
  EXPECT_EQ(saved.tags.last(), QStringLiteral("✨"));
  EXPECT_EQ(saved.grade, entry->grade);
  EXPECT_EQ(serverDocument("wallTemplates/t1")->data.value("routeCount").toInt(), 1);

  // Saved: the badge only says so, and the name cannot be changed here.
  ASSERT_TRUE(window.press("genGradeBadge"));
  settleUi();
  EXPECT_EQ(window.first<core::GradeWheelSheet>(), nullptr);
  EXPECT_EQ(noteText(window),
            QStringLiteral("The route is already saved – you can change its difficulty in its detail."));
  ASSERT_TRUE(window.press("genRouteNameTap"));
  EXPECT_EQ(window.find("genNameField"), nullptr);

  // The saved button opens the route.
  ASSERT_TRUE(window.press("genSaveButton"));
  settleUi();
  EXPECT_EQ(window.router()->location(), QStringLiteral("/walls/w1/route/") + *entry->savedId);
}

// The note after a save stands clear of the button that now says "Saved", at both widths (one
// save per test: the server allows one route per interval).
class GeneratorSaveNoteTest : public GeneratorSaveTest, public ::testing::WithParamInterface<int> {};

TEST_P(GeneratorSaveNoteTest, TheSavedNoteLeavesTheSaveButtonUncovered) {
  prepare();
  ProgramWindow window(*this, "/walls/w1/generator/t1", GetParam());
  settleUi();
  ASSERT_TRUE(window.press("genSaveButton"));
  settleUi();
  advanceUi(std::chrono::milliseconds(400));
  EXPECT_EQ(saveLabel(window), QStringLiteral("Saved"));
  auto* host = platform::ui::NoteHost::of(window.root.get());
  ASSERT_TRUE(host && host->isShowing());
  auto* save = window.find<QWidget>("genSaveButton");
  ASSERT_NE(save, nullptr);
  QWidget* top = host->parentWidget();
  const QRect note(host->mapTo(top, QPoint(0, 0)), host->size());
  const QRect button(save->mapTo(top, QPoint(0, 0)), save->size());
  EXPECT_FALSE(note.intersects(button)) << "note " << note.y() << "-" << note.bottom() << ", button " << button.y()
                                        << "-" << button.bottom();
}

INSTANTIATE_TEST_SUITE_P(Widths, GeneratorSaveNoteTest, ::testing::Values(800, 1360));

TEST_F(GeneratorSaveTest, TheDailyLimitSaysSoAndOffersTryAgainWithoutAFailedJob) {
  const QString uid = prepare();
  serverWrite({Write::set(
      "userCounters/" + uid,
      {{"routesCount", 30},
       {"routesDayStart",
        platform::docdb::Timestamp{platform::async::defaultScheduler().now().toMSecsSinceEpoch() * 1000}}})});
  ProgramWindow window(*this, "/walls/w1/generator/t1", 800);
  settleUi();
  const EntryPtr entry = screenOf(window)->state()->current();
  ASSERT_TRUE(window.press("genSaveButton"));
  settleUi();
  EXPECT_EQ(noteText(window), QStringLiteral("You've already added 30 routes today – more tomorrow."));
  EXPECT_TRUE(entry->saveFailed);
  EXPECT_FALSE(entry->savedId);
  EXPECT_EQ(saveLabel(window), QStringLiteral("Try again"));
  EXPECT_TRUE(jobs(window).isEmpty()) << "the job vanished without a failure";
}

TEST_F(GeneratorSaveTest, ASaveWithinTheRouteIntervalWaitsTheRestAndThreeHundredMilliseconds) {
  prepare();
  ProgramWindow window(*this, "/walls/w1/generator/t1", 800);
  settleUi();
  // A route was created on this device 4 s ago: 6 s of the 10 s interval remain.
  core::RateLimits::markPerformed(core::RateLimitedAction::route);
  advanceUi(4s);
  const EntryPtr entry = screenOf(window)->state()->current();
  ASSERT_TRUE(entry->ready());
  ASSERT_TRUE(window.press("genSaveButton"));
  settleUi();
  EXPECT_TRUE(entry->saving);
  EXPECT_EQ(saveLabel(window), QStringLiteral("Saving…"));
  shoot(window, "saving_en_800");
  // A tap while it saves only says so.
  ASSERT_TRUE(window.press("genSaveButton"));
  EXPECT_EQ(noteText(window), QStringLiteral("The route is still being saved…"));
  advanceUi(6s + 299ms);
  EXPECT_FALSE(entry->savedId) << "still waiting out the route interval";
  EXPECT_TRUE(entry->saving);
  advanceUi(1ms);
  EXPECT_TRUE(entry->savedId) << noteText(window).toStdString();
  EXPECT_FALSE(entry->saving);
}

TEST_F(GeneratorSaveTest, AFailedWriteLeavesAFailedJobWhoseRetryWritesTheSameRoute) {
  prepare();
  std::shared_ptr<FlakyRoutes> flaky;
  std::vector<platform::state::Override> overrides = deviceOverrides();
  overrides.push_back(routes::routeRepositoryProvider.overrideWith([&flaky](platform::state::Ref& ref) {
    auto real = std::make_shared<routes::RouteRepositoryImpl>(
        core::requireDatabase(ref), ref.watch(auth::accountsBackendProvider)->auth, ref.watch(core::storageProvider));
    flaky = std::make_shared<FlakyRoutes>(real, 1);
    return std::shared_ptr<routes::RouteRepository>(flaky);
  }));
  ProgramWindow window(
      "/walls/w1/generator/t1", 800, [this] { settleUi(); }, overrides);
  settleUi();
  const EntryPtr entry = screenOf(window)->state()->current();
  ASSERT_TRUE(window.press("genSaveButton"));
  settleUi();
  ASSERT_TRUE(flaky);
  EXPECT_TRUE(entry->saveFailed);
  EXPECT_EQ(saveLabel(window), QStringLiteral("Try again"));
  shoot(window, "try_again_en_800");
  EXPECT_EQ(noteText(window),
            QStringLiteral("Route “%1” could not be saved. Check your connection and try again.").arg(entry->name));
  const QList<core::UploadJob> failed = jobs(window);
  ASSERT_EQ(failed.size(), 1);
  EXPECT_EQ(failed[0].phase, core::UploadPhase::failed);
  EXPECT_EQ(failed[0].kind(), QStringLiteral("route"));
  EXPECT_EQ(failed[0].meta.value("wallId").toString(), QStringLiteral("w1"));
  EXPECT_EQ(failed[0].meta.value("grade").toString(), entry->grade);

  // The upload overlay's retry runs the same task: the same route document.
  window.container().notifier(core::uploadJobsProvider).retry(failed[0].id);
  settleUi();
  ASSERT_TRUE(entry->savedId);
  ASSERT_EQ(flaky->asked.size(), 2);
  EXPECT_EQ(flaky->asked[0], flaky->asked[1]);
  EXPECT_EQ(flaky->asked[1], entry->savedId);
  EXPECT_TRUE(routeDoc(*entry->savedId));
  EXPECT_EQ(saveLabel(window), QStringLiteral("Saved"));
  shoot(window, "saved_en_800");
}

TEST_F(GeneratorSaveTest, RenamingCutsAtSixtyCodePointsAndAnOpenFieldIsSaved) {
  prepare();
  ProgramWindow window(*this, "/walls/w1/generator/t1", 800);
  settleUi();
  const EntryPtr entry = screenOf(window)->state()->current();
  const QString before = entry->name;
  ASSERT_TRUE(window.press("genRouteNameTap"));
  auto* field = window.find<QLineEdit>("genNameField");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), before);
  EXPECT_EQ(field->selectedText(), before) << "all of it selected";
  // Blanks only keep the old name.
  QTest::keyClicks(field, "   ");
  QTest::keyClick(field, Qt::Key_Return);
  settleUi();
  EXPECT_EQ(entry->name, before);
  EXPECT_EQ(window.find("genNameField"), nullptr);

  // 59 letters, an emoji (a surrogate pair) and more: the field stops at 60 code points.
  ASSERT_TRUE(window.press("genRouteNameTap"));
  field = window.find<QLineEdit>("genNameField");
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClicks(field, QString(59, 'a'));
  const QString emoji = QString::fromUtf8("🧗");
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, emoji);
  QApplication::sendEvent(field, &press);
  QTest::keyClicks(field, "bcd");
  EXPECT_EQ(field->text(), QString(59, 'a') + emoji);
  // Not submitted: the save takes the open field's name.
  ASSERT_TRUE(window.press("genSaveButton"));
  settleUi();
  EXPECT_EQ(entry->name, QString(59, 'a') + emoji);
  ASSERT_TRUE(entry->savedId);
  EXPECT_EQ(routeDoc(*entry->savedId)->data.value("name").toString(), QString(59, 'a') + emoji);
}

TEST_F(GeneratorSaveTest, ASaveThatOutlivesTheScreenStillOffersAWorkingOpen) {
  prepare();
  // The route interval is running: the save waits 10.3 s, long after the screen is gone.
  core::RateLimits::markPerformed(core::RateLimitedAction::route);
  ProgramWindow window(*this, "/walls/w1", 800);
  window.router()->push(QStringLiteral("/walls/w1/generator/t1"));
  settleUi();
  const EntryPtr entry = screenOf(window)->state()->current();
  ASSERT_TRUE(window.press("genSaveButton"));
  settleUi();
  EXPECT_EQ(noteText(window), QStringLiteral("Saving “%1”… You can keep going and generate more.").arg(entry->name));
  window.router()->pop();
  settleUi();
  ASSERT_EQ(screenOf(window), nullptr);
  advanceUi(10300ms);
  ASSERT_TRUE(entry->savedId);
  EXPECT_TRUE(noteText(window).contains(QStringLiteral("is saved")));
  ASSERT_TRUE(window.press("noteAction"));
  settleUi();
  EXPECT_EQ(window.router()->location(), QStringLiteral("/walls/w1/route/") + *entry->savedId);
}

}  // namespace
}  // namespace dorv::generator
