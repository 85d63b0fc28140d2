// The invites repository on the program's backend: where a save goes (slots, creation, update),
// what it writes (cut texts, audiences, both contact forms, cleared fields), how its refusals come
// back and take their photo along, and the backend's removal of photos no meetup shows any more.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "core/services/rate_limits.h"
#include "features/invites/data/invites_repository_impl.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/files/file_service.h"
#include "platform/docdb/error.h"
#include "platform/storage/storage.h"
#include "tests/features/auth/accounts_fixture.h"

namespace dorv::invites {
namespace {

namespace files = platform::backend::files;
using platform::async::test::capture;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;
using platform::docdb::ValueType;
using platform::docdb::Write;

constexpr qint64 kDayMicros = 24LL * 3600 * 1'000'000;

class InviteSaveTest : public auth::test::AccountsTest {
 protected:
  // The device's clock starts at the server's (the backend keeps the wall clock's time), so that
  // expiries and creation times mean the same on both sides.
  InviteSaveTest() {
    core::RateLimits::resetForTest();
    fake_.setNow(QDateTime::currentDateTimeUtc());
    files_ = std::make_unique<files::FileService>(testBackend_.filePath("files"), "bucket", *accounts_,
                                                  platform::backend::BackendRegistry::storageRules());
    files_->setDocumentAccess(server_->documentAccess());
    store_->setFileRemoval(
        [this](const QStringList& paths, const QStringList& folders) { files_->removeAsBackend(paths, folders); });
    storage_ = std::make_unique<platform::storage::Storage>(*files_, *auth_, "http://127.0.0.1:9");
    repo_ = std::make_unique<InvitesRepositoryImpl>(*db_, storage_.get());
    uid_ = signInAs("Ada", "ada@example.org");
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    picked_ = testBackend_.filePath("picked.png");
    image.save(picked_);
  }
  ~InviteSaveTest() override { store_->setFileRemoval({}); }

  QDateTime now() const { return fake_.now(); }
  QDateTime tomorrow() const { return QDateTime(now().toLocalTime().date().addDays(1), QTime(0, 0)); }

  InviteSave newMeetup() const {
    InviteSave s;
    s.draft.category = InviteCategory::gym;
    s.draft.place = "  North wall  ";
    s.draft.day = tomorrow();
    s.draft.visibility = InviteVisibility::public_;
    s.ownerId = uid_;
    s.ownerName = "Ada";
    return s;
  }
  // Runs the save to its end (a photo is re-encoded on a worker); its error, or none.
  std::exception_ptr run(InviteSave save) {
    auto out = capture(repo_->save(std::move(save)));
    platform::async::test::processEventsUntil(
        [&] {
          advance(std::chrono::milliseconds(1));
          return out->done;
        },
        10000);
    EXPECT_TRUE(out->done);
    return out->error;
  }
  void saved(InviteSave save) {
    const std::exception_ptr error = run(std::move(save));
    EXPECT_FALSE(error) << platform::async::describeError(error).toStdString();
  }
  std::optional<Map> doc(const QString& path) {
    const auto d = serverDocument(path);
    return d ? std::optional<Map>(d->data) : std::nullopt;
  }
  Invite invite(const QString& id) { return Invite::fromFirestore(id, doc("invites/" + id).value_or(Map())); }
  // A meetup stored by the backend, expiring `expiresIn` from now.
  void seedMeetup(int slot, qint64 expiresIn, Map extra = {}) {
    Map data{{"ownerId", uid_},
             {"ownerName", "Ada"},
             {"category", "gym"},
             {"place", "Old"},
             {"date", Invite::dayKey(tomorrow())},
             {"startsAt", Value(Timestamp::fromDateTime(tomorrow()))},
             {"expiresAt", Value(Timestamp::fromMicros(Timestamp::fromDateTime(now()).micros + expiresIn))},
             {"visibility", "public"},
             {"audience", platform::docdb::Array()},
             {"createdAt", Value(Timestamp::fromMicros(1'000'000))},
             {"updatedAt", Value(Timestamp::fromMicros(1'000'000))},
             {"v", 1}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) data.insert(it.key(), it.value());
    serverWrite({Write::set("invites/" + Invite::idFor(uid_, slot), data)});
  }
  qsizetype storedFiles() { return QDir(testBackend_.filePath("files/objects")).entryList(QDir::Files).size(); }
  // The next creation is 30 s after the last one, as the backend's rate limit wants.
  void waitForTheRateLimit() { advance(std::chrono::seconds(31)); }

  std::unique_ptr<files::FileService> files_;
  std::unique_ptr<platform::storage::Storage> storage_;
  std::unique_ptr<InvitesRepositoryImpl> repo_;
  QString uid_;
  QString picked_;
};

TEST_F(InviteSaveTest, ANewMeetupTakesTheFreeSlotAndReplacesAnExpiredOneWhole) {
  seedMeetup(0, kDayMicros);
  seedMeetup(1, kDayMicros);
  seedMeetup(2, -1, {{"stale", "left over"}, {"wallId", "w9"}});
  seedMeetup(3, kDayMicros);
  auto slot = capture(repo_->freeSlot(uid_));
  settle();
  EXPECT_EQ(slot->value, std::optional<std::optional<int>>(2));

  saved(newMeetup());
  const Map created = *doc("invites/" + Invite::idFor(uid_, 2));
  EXPECT_FALSE(created.contains("stale")) << "replaced whole";
  EXPECT_FALSE(created.contains("wallId"));
  EXPECT_EQ(created.value("place"), Value("North wall"));
  EXPECT_GT(created.value("createdAt").toTimestamp().micros, 1'000'000) << "a new creation time";
  EXPECT_EQ(doc("rateLimits/" + uid_)->value("invite").type(), ValueType::Timestamp) << "the stamp";
  EXPECT_EQ(doc("invites/" + Invite::idFor(uid_, 0))->value("place"), Value("Old"));

  // Five active meetups: refused before any upload or write.
  seedMeetup(4, kDayMicros);
  waitForTheRateLimit();
  const qsizetype files = storedFiles();
  InviteSave sixth = newMeetup();
  sixth.photoFile = picked_;
  const std::exception_ptr error = run(sixth);
  EXPECT_TRUE(error && [&] {
    try {
      std::rethrow_exception(error);
    } catch (const InviteLimitReached&) {
      return true;
    } catch (...) {
      return false;
    }
  }());
  EXPECT_EQ(storedFiles(), files);
}

TEST_F(InviteSaveTest, AnEditKeepsItsCreationDeletesClearedFieldsAndTheBackendRemovesUnusedPhotos) {
  InviteSave full = newMeetup();
  full.draft.text = "  bring a rope  ";
  full.draft.time = 18 * 60;
  full.draft.contacts = {{"instagram", "ada"}};
  full.draft.messageContact = true;
  full.draft.wallId = "w1";
  full.ownerPhotoUrl = "https://photos.example.org/ada.jpg";
  full.photoFile = picked_;
  saved(full);
  const QString id = Invite::idFor(uid_, 0);
  const Invite first = invite(id);
  ASSERT_TRUE(first.photoPath.has_value());
  EXPECT_TRUE(first.photoPath->startsWith("invites/" + uid_ + "/"));
  EXPECT_TRUE(first.hasPhoto());
  EXPECT_EQ(first.text, "bring a rope");
  EXPECT_EQ(first.time, 18 * 60);
  EXPECT_EQ(storedFiles(), 1);
  const Value stamp = doc("rateLimits/" + uid_)->value("invite");

  // Everything optional cleared: those fields go; the creation and the stamp stay.
  InviteSave cleared = newMeetup();
  cleared.editing = first;
  cleared.removePhoto = true;
  saved(cleared);
  const Map edited = *doc("invites/" + id);
  for (const char* gone : {"text", "time", "contacts", "contact", "wallId", "photoUrl", "photoPath", "ownerPhotoUrl"})
    EXPECT_FALSE(edited.contains(QString::fromLatin1(gone))) << gone;
  EXPECT_EQ(invite(id).createdAt, first.createdAt);
  EXPECT_TRUE(doc("rateLimits/" + uid_)->value("invite").identical(stamp)) << "an update writes no stamp";
  EXPECT_EQ(storedFiles(), 0) << "no meetup shows the photo any more";

  // An edit keeping the photo carries it over; another photo replaces the file.
  InviteSave withPhoto = newMeetup();
  withPhoto.editing = invite(id);
  withPhoto.photoFile = picked_;
  saved(withPhoto);
  const QString firstPath = *invite(id).photoPath;
  InviteSave kept = newMeetup();
  kept.editing = invite(id);
  kept.draft.place = "South wall";
  saved(kept);
  EXPECT_EQ(invite(id).photoPath, firstPath);
  advance(std::chrono::milliseconds(5));
  InviteSave replaced = newMeetup();
  replaced.editing = invite(id);
  replaced.photoFile = picked_;
  saved(replaced);
  EXPECT_NE(invite(id).photoPath, firstPath);
  EXPECT_EQ(storedFiles(), 1) << "the replaced photo went";

  // Deleting the meetup takes nothing else along; the trigger removes a photo only it showed.
  auto deleting = capture(repo_->deleteInvite(id));
  settle();
  EXPECT_TRUE(deleting->done);
  EXPECT_FALSE(doc("invites/" + id).has_value());
  EXPECT_EQ(storedFiles(), 0) << "its photo went with it";
}

TEST_F(InviteSaveTest, AnExpiredMeetupSavedAgainIsWrittenAnewInItsSlot) {
  seedMeetup(1, -3600LL * 1'000'000,
             {{"photoUrl", "https://files.example.org/o/1"},
              {"photoPath", "invites/" + uid_ + "/1.jpg"},
              {"stale", "left over"}});
  const QString id = Invite::idFor(uid_, 1);
  const Invite expired = invite(id);
  ASSERT_FALSE(expired.isActive(now()));
  InviteSave renewed = newMeetup();
  renewed.editing = expired;
  saved(renewed);
  const Map stored = *doc("invites/" + id);
  EXPECT_GT(stored.value("createdAt").toTimestamp().micros, 1'000'000) << "a new creation time";
  EXPECT_EQ(doc("rateLimits/" + uid_)->value("invite").type(), ValueType::Timestamp) << "and the stamp";
  EXPECT_FALSE(stored.contains("stale")) << "written whole";
  EXPECT_EQ(stored.value("photoPath"), Value("invites/" + uid_ + "/1.jpg")) << "its photo carried over";
  EXPECT_TRUE(invite(id).isActive(now()));
  EXPECT_FALSE(doc("invites/" + Invite::idFor(uid_, 0)).has_value()) << "in its own slot";
}

TEST_F(InviteSaveTest, TheDocumentLayoutCutsTextsCapsTheAudienceAndWritesBothContactForms) {
  QStringList friends;
  for (int i = 0; i < 1200; ++i) friends.append(QString("f%1").arg(i));
  const QString longValue(400, QLatin1Char('v'));
  const QString emoji = QString::fromUtf8("\xF0\x9F\xA7\x97");  // two UTF-16 units
  struct Case {
    const char* name;
    std::function<void(InviteSave&)> change;
    std::function<void(const Map&)> check;
  } cases[] = {
      {"friends-only keeps the first 1000 friends",
       [&](InviteSave& s) {
         s.draft.visibility = InviteVisibility::friends;
         s.friendIds = friends;
       },
       [](const Map& m) {
         EXPECT_EQ(m.value("audience").toArray().size(), 1000);
         EXPECT_EQ(m.value("audience").toArray().first(), Value("f0"));
         EXPECT_EQ(m.value("visibility"), Value("friends"));
       }},
      {"public has an empty audience", [&](InviteSave& s) { s.friendIds = friends; },
       [](const Map& m) { EXPECT_TRUE(m.value("audience").toArray().isEmpty()); }},
      {"a long contact is cut in contacts and whole in contact",
       [&](InviteSave& s) {
         s.draft.contacts = {{"whatsapp", "w"}, {"instagram", longValue}};
       },
       [&](const Map& m) {
         EXPECT_EQ(m.value("contacts").toMap().value("instagram").toString().size(), 300);
         EXPECT_EQ(m.value("contact").toMap().value("value"), Value(longValue));
         EXPECT_EQ(m.value("contact").toMap().value("kind"), Value("instagram"));
       }},
      {"whatsapp and other only write no contact",
       [](InviteSave& s) {
         s.draft.contacts = {{"whatsapp", "+421"}, {"other", "at the desk"}};
       },
       [](const Map& m) {
         EXPECT_EQ(m.value("contacts").toMap().size(), 2);
         EXPECT_FALSE(m.contains("contact"));
       }},
      {"the message flag alone", [](InviteSave& s) { s.draft.messageContact = true; },
       [](const Map& m) {
         EXPECT_EQ(m.value("contacts").toMap(), (Map{{"message", "x"}}));
       }},
      {"no contact at all", [](InviteSave&) {},
       [](const Map& m) {
         EXPECT_FALSE(m.contains("contacts"));
         EXPECT_FALSE(m.contains("text")) << "an empty text is left out";
       }},
      {"a name with an emoji at the limit is cut before the emoji",
       [&](InviteSave& s) { s.ownerName = QString(159, 'a') + emoji; },
       [](const Map& m) { EXPECT_EQ(m.value("ownerName").toString(), QString(159, 'a')); }},
      {"place and text are trimmed and cut",
       [](InviteSave& s) {
         s.draft.place = "  " + QString(130, 'p') + "  ";
         s.draft.text = " " + QString(600, 't');
       },
       [](const Map& m) {
         EXPECT_EQ(m.value("place").toString(), QString(120, 'p'));
         EXPECT_EQ(m.value("text").toString(), QString(500, 't'));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InviteSave s = newMeetup();
    c.change(s);
    c.check(InvitesRepositoryImpl::fieldsOf(s, std::nullopt, std::nullopt));
  }
  // The largest of them passes the backend's rules as written.
  InviteSave big = newMeetup();
  big.draft.visibility = InviteVisibility::friends;
  big.friendIds = friends;
  big.draft.contacts = {{"instagram", longValue}};
  big.ownerName = QString(159, 'a') + emoji;
  saved(big);
  EXPECT_EQ(doc("invites/" + Invite::idFor(uid_, 0))->value("audience").toArray().size(), 1000);
}

TEST_F(InviteSaveTest, ARefusedSaveTakesItsPhotoBackAndNamesABan) {
  const auto failure = [](std::exception_ptr e) -> QString {
    try {
      std::rethrow_exception(e);
    } catch (const InvitesBanned&) {
      return "banned";
    } catch (const platform::docdb::DocdbError& d) {
      return d.codeName();
    } catch (...) {
      return "other";
    }
  };
  // Refused without a ban (a meetup that is not the user's): the backend's error as it came.
  serverWrite({Write::set("invites/someone_0", {{"ownerId", "someone"}, {"place", "Theirs"}})});
  Invite foreign;
  foreign.id = "someone_0";
  foreign.ownerId = "someone";
  foreign.expiresAt = now().addDays(2);
  InviteSave notMine = newMeetup();
  notMine.editing = foreign;
  notMine.photoFile = picked_;
  EXPECT_EQ(failure(run(notMine)), "permission-denied");
  settle();
  EXPECT_EQ(storedFiles(), 0) << "the photo of the failed save is removed";

  serverWrite({Write::set("inviteBans/" + uid_, {{"bannedBy", "admin"}, {"createdAt", Value(Timestamp{1})}})});
  InviteSave banned = newMeetup();
  banned.photoFile = picked_;
  EXPECT_EQ(failure(run(banned)), "banned");
  settle();
  EXPECT_EQ(storedFiles(), 0);
  EXPECT_FALSE(doc("invites/" + Invite::idFor(uid_, 0)).has_value());
  auto ban = capture(repo_->isBanned(uid_));
  settle();
  EXPECT_EQ(ban->value, std::optional<bool>(true));
}

}  // namespace
}  // namespace dorv::invites
