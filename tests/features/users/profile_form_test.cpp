// The profile editor's form without widgets: following the user document, what counts as an
// edit, what a save writes, the name rule, which climbing-site fields show and the input limits.
#include <gtest/gtest.h>

#include "features/auth/domain/app_user.h"
#include "features/profile/presentation/edit_profile_form.h"
#include "features/users/domain/user_repository.h"

namespace dorv::profile {
namespace {

// Most cases start from this document. It has a name, a bio, an instagram handle and one climbing
// link, and telegram is left unset. The exact texts matter: "Boulders on Tuesdays " counts as an
// edit below only because the bio here has no trailing space.
auth::AppUser eva() {
  auth::AppUser user;
  user.uid = QStringLiteral("eva");
  user.displayName = QStringLiteral("Eva");
  user.bio = QStringLiteral("Boulders on Tuesdays");
  user.instagram = QStringLiteral("@eva");
  user.climbProfiles = {QStringLiteral("a.example")};
  return user;
}

TEST(EditProfileFormTest, EditedFieldsKeepTheirTextWhileUntouchedOnesFollowTheDocument) {
  EditProfileForm form;
  EXPECT_FALSE(form.initialised());
  form.initFrom(eva());
  ASSERT_TRUE(form.initialised());
  EXPECT_EQ(form.text(ProfileField::displayName), "Eva");
  EXPECT_EQ(form.text(ProfileField::climbSite1), "a.example");
  EXPECT_FALSE(form.dirty());

  // From here bio is the one edited field, so the second initFrom must keep its text while
  // instagram and displayName take the values of the changed document.
  form.setText(ProfileField::bio, "Boulders on Tuesdays and Fridays");
  auth::AppUser changed = eva();
  changed.bio = QStringLiteral("Boulders on Mondays");
  changed.instagram = QStringLiteral("@eva.climbs");
  changed.displayName = QStringLiteral("Eva N.");
  form.initFrom(changed);
  EXPECT_EQ(form.text(ProfileField::bio), "Boulders on Tuesdays and Fridays");
  EXPECT_EQ(form.text(ProfileField::instagram), "@eva.climbs");
  EXPECT_EQ(form.text(ProfileField::displayName), "Eva N.");
  EXPECT_TRUE(form.dirty());
  // For an edited field changed() gives the new text. For one that merely followed the document it
  // gives nullopt, so a save does not write the document's own value back.
  EXPECT_EQ(form.changed(ProfileField::bio), "Boulders on Tuesdays and Fridays");
  EXPECT_EQ(form.changed(ProfileField::instagram), std::nullopt);

  // Typed back to the text it was filled with, the field is untouched again and follows.
  form.setText(ProfileField::bio, "Boulders on Tuesdays");
  // The comparison is with the text the field was last filled with, not with the newest document:
  // the document already says "Boulders on Mondays", yet typing "Boulders on Tuesdays" makes the
  // form clean.
  EXPECT_FALSE(form.dirty());
  changed.bio = QStringLiteral("Rest day");
  form.initFrom(changed);
  EXPECT_EQ(form.text(ProfileField::bio), "Rest day");
}

TEST(EditProfileFormTest, DirtyComparesExactlyAndUntouchedFieldsWriteNothing) {
  struct Case {
    ProfileField field;
    QString text;
    bool dirty;
  };
  // Nothing is trimmed before comparing, so a trailing space or a lone space in the empty telegram
  // field is an edit. Emptying a filled field is one too. climbSite2 starts empty because the
  // document has a single link.
  const Case cases[] = {{ProfileField::bio, "Boulders on Tuesdays ", true},
                        {ProfileField::bio, "Boulders on Tuesdays", false},
                        {ProfileField::telegram, " ", true},
                        {ProfileField::instagram, "", true},
                        {ProfileField::climbSite2, "b.example", true}};
  for (const Case& c : cases) {
    EditProfileForm form;
    form.initFrom(eva());
    form.setText(c.field, c.text);
    EXPECT_EQ(form.dirty(), c.dirty) << int(c.field) << " " << c.text.toStdString();
    const users::ProfileUpdate update = form.update("eva");
    // The name goes into the update whether or not it was edited, unlike the other fields, which
    // is why the loop below skips it.
    EXPECT_EQ(update.displayName, "Eva");
    // Only the edited field is written; clearing one writes an empty text, which deletes it.
    for (ProfileField other : kProfileFields) {
      if (other == ProfileField::displayName) continue;
      const std::optional<QString> written = form.changed(other);
      EXPECT_EQ(written.has_value(), other == c.field && c.dirty) << int(c.field) << " " << int(other);
    }
  }
  EditProfileForm cleared;
  cleared.initFrom(eva());
  cleared.setText(ProfileField::instagram, "");
  const users::ProfileUpdate update = cleared.update("eva");
  // An optional holding an empty text differs from nullopt: the first clears the stored value, the
  // second leaves it alone. Comparing with QString() passes only if the optional is filled.
  EXPECT_EQ(update.instagram, QString());
  EXPECT_EQ(update.bio, std::nullopt);
  EXPECT_EQ(update.climbProfile1, std::nullopt);
  EXPECT_EQ(update.uid, "eva");
}

TEST(EditProfileFormTest, MissingDocumentGivesAFormThatIsNeverDirtyAndWritesEveryField) {
  EditProfileForm form;
  form.initFrom(std::nullopt);
  EXPECT_TRUE(form.initialised());
  EXPECT_FALSE(form.dirty());
  form.setText(ProfileField::displayName, "Nova");
  form.setText(ProfileField::bio, "Hello");
  // Two fields now hold typed text and the form still counts as clean, so on a form without a
  // document dirty() does not tell whether there is anything to save.
  EXPECT_FALSE(form.dirty());
  const users::ProfileUpdate update = form.update("n");
  EXPECT_EQ(update.displayName, "Nova");
  EXPECT_EQ(update.bio, "Hello");
  // Fields nobody typed in come out as empty texts here instead of nullopt, because there is no
  // document value they could be left at.
  EXPECT_EQ(update.telegram, QString());
  EXPECT_EQ(update.climbProfile3, QString());
}

TEST(EditProfileFormTest, NameMustHaveTwoToFortyUnitsAfterTrimming) {
  struct Case {
    QString name;
    bool valid;
  };
  // The length is taken after trimming: " a " counts as 1 and fails, while 40 letters with a space
  // on each side are 42 units long but count as 40 and pass.
  const Case cases[] = {{"a", false},
                        {" a ", false},
                        {"", false},
                        {"Ab", true},
                        {"  Eva  ", true},
                        {QString(40, 'x'), true},
                        {QString(41, 'x'), false},
                        {" " + QString(40, 'x') + " ", true}};
  for (const Case& c : cases) EXPECT_EQ(EditProfileForm::nameIsValid(c.name), c.valid) << c.name.toStdString();
}

TEST(EditProfileFormTest, EachClimbingSiteFieldShowsWhileItOrTheOneBeforeHoldsText) {
  struct Case {
    QString first, second, third;
    bool secondShown, thirdShown;
  };
  // A lone space does not count as text, so "a", " ", "" keeps the third field hidden. A field
  // holding text stays shown even when the one before it is empty, as in "a", "", "c".
  const Case cases[] = {{"", "", "", false, false}, {" ", "", "", false, false}, {"a", "", "", true, false},
                        {"a", "b", "", true, true}, {"", "b", "", true, true},   {"a", " ", "", true, false},
                        {"a", "", "c", true, true}};
  for (const Case& c : cases) {
    EditProfileForm form;
    // initFrom is not called here: which fields show depends on the current texts alone, so it
    // changes while the user types.
    form.setText(ProfileField::climbSite1, c.first);
    form.setText(ProfileField::climbSite2, c.second);
    form.setText(ProfileField::climbSite3, c.third);
    const std::string name = c.first.toStdString() + "|" + c.second.toStdString() + "|" + c.third.toStdString();
    EXPECT_TRUE(form.climbSiteShown(0)) << name;
    EXPECT_EQ(form.climbSiteShown(1), c.secondShown) << name;
    EXPECT_EQ(form.climbSiteShown(2), c.thirdShown) << name;
  }
}

TEST(EditProfileFormTest, ClimbingSitesAreWrittenByPosition) {
  auth::AppUser user = eva();
  // The user model keeps only the filled links: a link stored under the third key is the first.
  user.climbProfiles = {QStringLiteral("c.example")};
  EditProfileForm form;
  form.initFrom(user);
  // The first link is left untouched and must come out as nullopt, while the text typed in the
  // second field goes to climbProfile2.
  form.setText(ProfileField::climbSite2, "d.example");
  const users::ProfileUpdate update = form.update("eva");
  EXPECT_EQ(update.climbProfile1, std::nullopt);
  EXPECT_EQ(update.climbProfile2, "d.example");
}

TEST(LimitedEditTest, TypingAndPastingStopAtTheLimitOnAWholeCharacter) {
  // A character of four UTF-8 bytes takes two QString units, a surrogate pair. The limit counts
  // units, so a plain cut could leave half a character.
  const QString emoji = QString::fromUtf8("\xF0\x9F\xA7\x97");
  struct Case {
    const char* name;
    QString before, after;
    int limit;
    QString expected;
  };
  // Only the inserted part is cut: with "ab" and a limit of 4 there is room for two units, so
  // "XYZW" shrinks to "XY" and the "b" after it stays. Three emojis are 6 units, and a limit of 5
  // keeps two of them, 4 units, not two and a half. Text already over the limit may shrink or stay
  // but not grow.
  const Case cases[] = {
      {"within the limit", "ab", "abc", 5, "abc"},
      {"typing at the limit", "abcde", "abcdef", 5, "abcde"},
      {"paste cut to fit", "ab", "abcdefg", 5, "abcde"},
      {"paste in the middle", "ab", "aXYZWb", 4, "aXYb"},
      {"emoji that would end past the limit", "abcd", "abcd" + emoji, 5, "abcd"},
      {"emoji that fits", "abc", "abc" + emoji, 5, "abc" + emoji},
      {"pasted emojis", "", emoji + emoji + emoji, 5, emoji + emoji},
      {"deleting", "abcdef", "abcde", 3, "abcde"},
      {"longer document text is not cut", "abcdefgh", "abcdefgh", 5, "abcdefgh"},
      {"longer document text does not grow", "abcdefgh", "abcdefghi", 5, "abcdefgh"},
      {"emoji after an emoji with the same lead unit", emoji, emoji + QString::fromUtf8("\xF0\x9F\xA7\x98"), 3, emoji},
  };
  for (const Case& c : cases) EXPECT_EQ(limitedEdit(c.before, c.after, c.limit), c.expected) << c.name;
}

}  // namespace
}  // namespace dorv::profile
