// The people search's plain functions and the backend's search keys they rely on.
#include <gtest/gtest.h>

#include "features/users/data/user_repository_impl.h"
#include "features/users/domain/people_search.h"
#include "features/users/backend/users_triggers.h"

namespace dorv::users {
namespace {

// Each query word has to begin a word of the name or the e-mail, with case and accents ignored.
// "ova" sits inside a word and fails. In "n n" both words are met by Nováková, so one name word
// may serve twice. A query without any letters, such as "--", has no word to fail and matches
// everybody.
TEST(PeopleSearchTest, PersonMatchesByTheBeginningsOfWords) {
  struct Case {
    const char* name;
    const char* email;
    const char* query;
    bool expected;
  } cases[] = {
      {"Ján Nováková", "", "jan nov", true},
      {"Ján Nováková", "", "ova", false},
      {"Ján Nováková", "", "n n", true},
      {"Ján Nováková", "", "  ", true},
      {"Eva", "Climber.One@x.sk", "CLIMBER", true},
      {"Eva", "", "climber", false},
      {"Eva", "", "--", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(personMatches(QString::fromUtf8(c.name), c.email, QString::fromUtf8(c.query)), c.expected)
        << c.name << " / " << c.query;
}

// Words are lower-cased, stripped of accents and cut to 12 letters, and the single characters "K"
// and "7" fall away. In a tie longestKey() keeps the first word. prefixEnd() closes a range query:
// strings that begin with "an" sort between "an" and "an" followed by U+F8FF.
TEST(PeopleSearchTest, SearchWordsFormsAndKeys) {
  EXPECT_EQ(peopleSearchWords(QString::fromUtf8("Alexandrovičová-K. 7")), QStringList{"alexandrovic"});
  EXPECT_EQ(longestKey({"anna", "marta"}), "marta");
  EXPECT_EQ(longestKey({"anna", "beta"}), "anna");
  struct Case {
    const char* query;
    QStringList forms;
  } cases[] = {
      {"anna", {"anna", "Anna"}}, {"Anna", {"Anna"}}, {"ádam", {QString::fromUtf8("ádam"), QString::fromUtf8("Ádam")}}};
  for (const Case& c : cases) EXPECT_EQ(searchForms(QString::fromUtf8(c.query)), c.forms) << c.query;
  EXPECT_EQ(prefixEnd("an"), QString("an") + QChar(0xF8FF));
}

// The stored keys and the typed words must be cut and folded alike, or a lookup would miss.
// "Šťast" becomes "stast", a stored beginning of the last word. Keys start at two letters, and the
// longest is capped at 12, the same limit as for query words.
TEST(PeopleSearchTest, TheBackendKeysHoldEveryQueryWordThatBeginsANameWord) {
  const QString name = QString::fromUtf8("Ján Nováková-Šťastná");
  const QStringList keys = users::peopleSearchKeysOf(name);
  for (const char* typed : {"ja", "jan", "novak", "novakova", "stastna", "Šťast"}) {
    const QString key = longestKey(peopleSearchWords(QString::fromUtf8(typed)));
    EXPECT_TRUE(keys.contains(key)) << typed;
  }
  EXPECT_FALSE(keys.contains("j"));
  EXPECT_FALSE(keys.contains("ova"));
  EXPECT_EQ(users::peopleSearchKeysOf("Alexandrovicova").last().size(), 12);
}

// Three outcomes for a field: text is stored trimmed, a blank text becomes a transform that
// deletes the field, and a field never set in the update, such as instagram, is absent and so
// stays untouched.
TEST(UserRepositoryTest, ProfileFieldsTrimCutAndDelete) {
  ProfileUpdate update;
  update.uid = "u1";
  update.displayName = "  Eva  ";
  update.bio = QString(250, QChar('x'));
  update.telegram = QString("  ");
  update.website = QString(" https://eva.sk ");
  const platform::docdb::Map fields = UserRepositoryImpl::profileFields(update);
  EXPECT_EQ(fields.value("displayName"), platform::docdb::Value("Eva"));
  EXPECT_EQ(fields.value("bio").toString().size(), 200);
  EXPECT_TRUE(fields.value("telegram").isTransform());
  EXPECT_EQ(fields.value("website"), platform::docdb::Value("https://eva.sk"));
  EXPECT_FALSE(fields.contains("instagram"));
  update.bio = QString("   ");
  EXPECT_TRUE(UserRepositoryImpl::profileFields(update).value("bio").isTransform());
  // An emoji that would end past the 200 units stays out whole; one that fits stays in whole.
  const QString emoji = QString::fromUtf8("\xF0\x9F\xA7\x97");
  // The emoji takes two UTF-16 units. After 199 letters it would end at 201 and is dropped; after
  // 198 it ends at exactly 200 and stays, and the "y" behind it is cut.
  update.bio = QString(199, QChar('x')) + emoji;
  EXPECT_EQ(UserRepositoryImpl::profileFields(update).value("bio").toString(), QString(199, QChar('x')));
  update.bio = QString(198, QChar('x')) + emoji + "y";
  EXPECT_EQ(UserRepositoryImpl::profileFields(update).value("bio").toString(), QString(198, QChar('x')) + emoji);
}

}  // namespace
}  // namespace dorv::users
