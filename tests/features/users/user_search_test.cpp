// The user lists and searches against the embedded backend: the display-name forms, the search
// keys the backend keeps, the e-mail prefix and the filter by personMatches.
#include "tests/features/auth/accounts_fixture.h"

#include "features/users/presentation/user_providers.h"

namespace dorv::users {
namespace {

using auth::test::AccountsTest;
using platform::async::test::capture;
using UsersTask = platform::async::Task<QList<AppUser>>;
using platform::docdb::Write;

// Calls the search functions directly, without a screen, over four written users and the signed-in
// one.
class UserSearchTest : public AccountsTest {
 protected:
  // User b is stored in small letters but listed as "Anna Veľká", so the expectations below use
  // the listed form. Peter's e-mail begins with "nova" although his name does not.
  void SetUp() override {
    uid_ = signInAs("Climber One", "climber.one@example.org");
    serverWrite({Write::set("users/a", {{"displayName", "Anna Malá"}, {"email", "anna@x.sk"}}),
                 Write::set("users/b", {{"displayName", "anna veľká"}, {"email", "av@x.sk"}}),
                 Write::set("users/c", {{"displayName", "Ján Nováková"}, {"email", "jn@x.sk"}}),
                 Write::set("users/d", {{"displayName", "Peter"}, {"email", "novak.peter@x.sk"}})});
  }
  // Runs a search to its end and gives the names in the order found. A failed search is reported
  // and yields an empty list.
  QStringList names(UsersTask task) {
    auto out = capture(std::move(task));
    settle();
    EXPECT_TRUE(out->done);
    EXPECT_FALSE(out->error) << platform::async::describeError(out->error).toStdString();
    QStringList result;
    if (out->value)
      for (const AppUser& u : *out->value) result << u.displayName;
    return result;
  }
  QString uid_;
};

TEST_F(UserSearchTest, DirectorySearchReadsTheQueryAndItsCapitalForm) {
  // "anna" is read as typed and as "Anna", and the match stored in small letters comes first.
  // "Anna" has no second form and misses that one.
  EXPECT_EQ(names(detail::usersSearch(db_.get(), true, "anna")), (QStringList{"Anna Veľká", "Anna Malá"}));
  EXPECT_EQ(names(detail::usersSearch(db_.get(), true, "Anna")), QStringList{"Anna Malá"});
  // A single letter between blanks finds nobody, though two names begin with it.
  EXPECT_TRUE(names(detail::usersSearch(db_.get(), true, " a ")).isEmpty());
  EXPECT_TRUE(names(detail::usersSearch(db_.get(), false, "anna")).isEmpty());
}

TEST_F(UserSearchTest, PeopleSearchFindsByWordBeginningsKeysAndEmail) {
  EXPECT_EQ(names(detail::peopleSearch(db_.get(), true, "jan nov")), QStringList{QString::fromUtf8("Ján Nováková")});
  // The e-mail prefix read finds Peter too: his e-mail begins with the query.
  EXPECT_EQ(names(detail::peopleSearch(db_.get(), true, "nova")),
            (QStringList{QString::fromUtf8("Ján Nováková"), "Peter"}));
  // The words may come in either order and without accents, but each has to begin a word: "ova"
  // inside Nováková finds nothing.
  EXPECT_EQ(names(detail::peopleSearch(db_.get(), true, "nov j")), QStringList{QString::fromUtf8("Ján Nováková")});
  EXPECT_EQ(names(detail::peopleSearch(db_.get(), true, "novak.p")), QStringList{"Peter"});
  EXPECT_TRUE(names(detail::peopleSearch(db_.get(), true, "ova")).isEmpty());
  EXPECT_EQ(names(detail::peopleSearch(db_.get(), true, "anna")), (QStringList{"Anna Malá", "Anna Veľká"}));
}

TEST_F(UserSearchTest, PickerListIsSortedAndFallsBackToTheCacheOffline) {
  const QStringList online = names(detail::allUsersForPicker(db_.get(), true));
  EXPECT_EQ(online,
            (QStringList{"Anna Malá", "Anna Veľká", "Climber One", QString::fromUtf8("Ján Nováková"), "Peter"}));
  // The list was read once while online; now the same names must come from what that read left on
  // the device.
  transport_->cutConnection();
  settle();
  EXPECT_EQ(names(detail::allUsersForPicker(db_.get(), true)), online);
}

}  // namespace
}  // namespace dorv::users
