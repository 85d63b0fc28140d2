// Two organizers of one competition on two computers sharing a gym's `dorv-backend` process (the
// program's rules, triggers and storage rules): both add a photo to a boulder they opened at the
// same time and neither save removes the other's file; then the co-organizer duplicates the
// competition and the copy's photos are files of its own on the server.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QTemporaryDir>

#include <chrono>

#include "core/auth/user_role.h"
#include "core/data/database_provider.h"
#include "core/localization/app_strings.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/domain/competition_repository.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/utils/password_hash.h"
#include "platform/async/fake_scheduler.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/docdb/write.h"
#include "platform/state/provider_container.h"
#include "platform/storage/storage_types.h"
#include "tests/features/competitions/competition_network_fixture.h"
#include "tests/features/shared_backend/gym_server.h"
#include "tests/platform/async/capture.h"

namespace dorv::competitions {
namespace {

using namespace std::chrono_literals;
using platform::async::Task;
using platform::async::test::capture;
using platform::async::test::processEventsUntil;
using platform::docdb::Value;
using platform::docdb::Write;
using platform::state::AsyncValue;
using platform::state::ProviderContainer;
using platform::state::ProviderSubscription;

using test::Computer;
using test::fetch;
using test::photoFile;

// Drives two organizers, each with a repository of her own, against one shared server. The first
// creates a draft and names the second as co-author; both then save the same boulder from the same
// opened state, and the second duplicates the competition. Each step uses the ids and photo
// addresses returned by the one before, so the order is fixed. Photos are checked by fetching
// their addresses from the server, not by trusting the saved lists.
class CompetitionCopyOverNetworkTest : public test::CompetitionNetworkTest {};

TEST_F(CompetitionCopyOverNetworkTest, TwoOrganizersPhotosSurviveEachOthersSavesAndTheCoOrganizersCopy) {
  auto olga = signedIn(QStringLiteral("Olga"));
  auto petra = signedIn(QStringLiteral("Petra"));
  ASSERT_FALSE(olga->uid().isEmpty());
  ASSERT_FALSE(petra->uid().isEmpty());
  // Role documents are stored under the uid, so both sign-ins have to be complete before this
  // write.
  ASSERT_TRUE(
      writeWhileStopped({olga.get(), petra.get()}, {Write::set("roles/" + olga->uid(), {{"role", "organizer"}}),
                                                    Write::set("roles/" + petra->uid(), {{"role", "organizer"}})}));
  Computer first(*olga, "Olga", core::UserRole::organizer);
  Computer second(*petra, "Petra", core::UserRole::organizer);
  // Every fetch below uses Olga's token, including those for files that Petra uploaded or copied,
  // so they also show that the other organizer can read them.
  const QString olgasToken = idTokenOf(*olga);

  const auto created = run(first.repo().createDraft(first.uid, "Olga"));
  ASSERT_TRUE(created->value);
  const QString compId = *created->value;
  // Petra has to be on the team before she saves the boulder and makes the copy, and the copy's
  // team is derived from this list.
  run(first.repo().setCoAuthors(compId, {second.uid}, {"Petra"}));

  CompetitionBoulder slab;
  slab.competitionId = compId;
  slab.name = QStringLiteral("Slab");
  slab.creatorId = first.uid;
  slab.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
  // The last list is empty because a new boulder was opened with no photos, so there is nothing to
  // remove.
  const auto saved = run(first.repo().saveBoulder(slab, {photoFile(dir_.filePath("a.png"), Qt::darkBlue)}, {}));
  ASSERT_TRUE(saved->value);
  // This saved state, with one photo, is the common starting point. Both later saves use it
  // unchanged, which makes Olga's save out of date once Petra's is done.
  const CompetitionBoulder opened = *saved->value;

  // Both organizers have the boulder open with its one photo; each adds one.
  const auto petrasSave =
      run(second.repo().saveBoulder(opened, {photoFile(dir_.filePath("b.png"), Qt::darkGreen)}, opened.photoUrls));
  ASSERT_TRUE(petrasSave->value);
  ASSERT_EQ(petrasSave->value->photoUrls.size(), 2);
  // The new photo is added behind the opened one, so index 1 is Petra's.
  const QString petrasPhoto = petrasSave->value->photoUrls.at(1);
  // Olga's opened list does not contain Petra's photo. The save can therefore tell a photo she
  // never saw from one she removed, and leaves the file alone.
  const auto olgasSave =
      run(first.repo().saveBoulder(opened, {photoFile(dir_.filePath("c.png"), Qt::darkCyan)}, opened.photoUrls));
  ASSERT_TRUE(olgasSave->value);
  EXPECT_EQ(fetch(petrasPhoto, olgasToken), std::make_pair(200, true)) << "Petra's photo stays on the server";
  for (const QString& url : olgasSave->value->photoUrls) EXPECT_EQ(fetch(url, olgasToken), std::make_pair(200, true));

  // The co-organizer duplicates it: the copy is hers, with Olga on its team and photos of its own.
  const auto copied = run(second.repo().duplicateCompetition(compId, second.uid, "Petra", "", {}));
  ASSERT_TRUE(copied->value);
  const auto copy = run(second.repo().getById(*copied->value));
  // The outer value means that the read succeeded, the inner one that the competition exists.
  ASSERT_TRUE(copy->value && *copy->value);
  EXPECT_EQ((*copy->value)->creatorId, second.uid);
  // Petra owns the copy, so she is not listed as its co-author, and Olga, the source's creator,
  // takes that place.
  EXPECT_EQ((*copy->value)->coAuthorIds, QStringList({first.uid}));
  EXPECT_EQ((*copy->value)->name, core::AppStrings::current().compDefaultCopyName()) << "a nameless source";
  EXPECT_TRUE((*copy->value)->draft) << "a draft's copy is a draft";
  // The boulders come as a stream, of which the first result is enough here.
  const auto copiedBoulders = finish(second.repo().watchBoulders(*copied->value).first());
  ASSERT_TRUE(copiedBoulders->value);
  ASSERT_EQ(copiedBoulders->value->size(), 1);
  const CompetitionBoulder& copiedSlab = copiedBoulders->value->at(0);
  // Compared with Olga's result because hers was the last write of the list; a photo lost in
  // copying would make the copy's list shorter.
  ASSERT_EQ(copiedSlab.photoUrls.size(), olgasSave->value->photoUrls.size());
  for (const QString& url : copiedSlab.photoUrls) {
    EXPECT_TRUE(url.contains("competitions%2F" + *copied->value + "%2Fboulders%2F")) << url.toStdString();
    EXPECT_EQ(fetch(url, olgasToken), std::make_pair(200, true));
  }
}

}  // namespace
}  // namespace dorv::competitions
