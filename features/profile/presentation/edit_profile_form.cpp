/*
 * Keeps two values per profile field, the current text and the one last taken from the user
 * document, and finds edits by comparing them. initFrom records the document's values, dirty and
 * changed compare the texts with those records, and update gathers the result for a save. A field
 * without a recorded value never counts as dirty but is still written. limitedEdit stands apart:
 * it works on plain strings and touches no form state.
 */
#include "features/profile/presentation/edit_profile_form.h"

#include "core/utils/text_cut.h"
#include "features/users/domain/user_repository.h"

namespace dorv::profile {

QString EditProfileForm::valueOf(ProfileField field, const auth::AppUser& user) {
  // A user may have fewer than three climbing profiles; a missing position reads as an empty text
  // instead of indexing past the end of the list.
  const auto site = [&user](int i) { return i < user.climbProfiles.size() ? user.climbProfiles.at(i) : QString(); };
  switch (field) {
    case ProfileField::displayName:
      return user.displayName;
    case ProfileField::bio:
      return user.bio.value_or(QString());
    case ProfileField::phoneNumber:
      return user.phoneNumber.value_or(QString());
    case ProfileField::telegram:
      return user.telegram.value_or(QString());
    case ProfileField::instagram:
      return user.instagram.value_or(QString());
    case ProfileField::facebook:
      return user.facebook.value_or(QString());
    case ProfileField::website:
      return user.website.value_or(QString());
    case ProfileField::otherContact:
      return user.otherContact.value_or(QString());
    case ProfileField::climbSite1:
      return site(0);
    case ProfileField::climbSite2:
      return site(1);
    case ProfileField::climbSite3:
      return site(2);
  }
  return {};
}

int EditProfileForm::limitOf(ProfileField field) {
  if (field == ProfileField::displayName) return kNameMax;
  if (field == ProfileField::bio) return kBioLimit;
  return kContactLimit;
}

bool EditProfileForm::nameIsValid(const QString& name) {
  const qsizetype length = name.trimmed().size();
  return length >= kNameMin && length <= kNameMax;
}

void EditProfileForm::initFrom(const std::optional<auth::AppUser>& user) {
  if (user) {
    for (ProfileField field : kProfileFields) {
      const int i = index(field);
      // A text that differs from its recorded value is an edit, so text and record both stay as
      // they are. On the first arrival nothing is recorded yet, and the document's value replaces
      // whatever text is there.
      if (initial_[i] && texts_[i] != *initial_[i]) continue;
      const QString value = valueOf(field, *user);
      if (texts_[i] != value) texts_[i] = value;
      initial_[i] = value;
    }
  }
  // Set even when there is no document, so it tells that an answer came, not that values were
  // recorded.
  initialised_ = true;
}

bool EditProfileForm::dirty() const {
  for (ProfileField field : kProfileFields) {
    const int i = index(field);
    if (initial_[i] && texts_[i] != *initial_[i]) return true;
  }
  return false;
}

std::optional<QString> EditProfileForm::changed(ProfileField field) const {
  const int i = index(field);
  if (initialised_ && initial_[i] && texts_[i] == *initial_[i]) return std::nullopt;
  // A field without a value taken from a document (there is none) is always written.
  return texts_[i];
}

bool EditProfileForm::climbSiteShown(int slot) const {
  if (slot <= 0) return true;
  const auto filled = [this](int i) {
    return !text(ProfileField(int(ProfileField::climbSite1) + i)).trimmed().isEmpty();
  };
  // The bound is tested first because slot 3 would index texts_ at 8 + 3 = 11, past its end. With
  // text in the first site alone, slot 1 shows and slot 2 does not.
  return slot < 3 && (filled(slot) || filled(slot - 1));
}

users::ProfileUpdate EditProfileForm::update(const QString& uid) const {
  users::ProfileUpdate u;
  u.uid = uid;
  u.displayName = text(ProfileField::displayName).trimmed();
  // A field the user emptied goes out as an empty string, while an untouched one stays nullopt.
  u.bio = changed(ProfileField::bio);
  u.phoneNumber = changed(ProfileField::phoneNumber);
  u.telegram = changed(ProfileField::telegram);
  u.instagram = changed(ProfileField::instagram);
  u.facebook = changed(ProfileField::facebook);
  u.website = changed(ProfileField::website);
  u.otherContact = changed(ProfileField::otherContact);
  u.climbProfile1 = changed(ProfileField::climbSite1);
  u.climbProfile2 = changed(ProfileField::climbSite2);
  u.climbProfile3 = changed(ProfileField::climbSite3);
  return u;
}

QString limitedEdit(const QString& before, const QString& after, int limit) {
  if (after.size() <= limit || after.size() <= before.size()) return after;
  // The inserted part: what lies between the prefix and the suffix both texts share, widened so
  // that neither boundary falls inside a surrogate pair.
  qsizetype prefix = 0;
  const qsizetype shortest = std::min(before.size(), after.size());
  while (prefix < shortest && before.at(prefix) == after.at(prefix)) ++prefix;
  if (prefix > 0 && after.at(prefix - 1).isHighSurrogate()) --prefix;
  qsizetype suffix = 0;
  // The suffix may only use what the prefix left over. For "aa" becoming "aaa" the prefix takes 2,
  // so the suffix gets 0 and one inserted character remains; otherwise both would claim the same
  // characters.
  while (suffix < shortest - prefix && before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix))
    ++suffix;
  if (suffix > 0 && after.at(after.size() - suffix).isLowSurrogate()) --suffix;
  const QString inserted = after.mid(prefix, after.size() - prefix - suffix);
  const qsizetype kept = after.size() - inserted.size();
  // With "abcd" turned into "abXYZcd" and a limit of 5, four units are kept, the cap is 5 and one
  // inserted unit fits: "abXcd". A text already at 250 with a limit of 200 has a cap of 250, so an
  // insertion gets no room unless it replaces something.
  const qsizetype cap = std::max<qsizetype>(limit, before.size());
  const QString fitting =
      core::cutAtCodePoint(inserted, std::max<qsizetype>(0, cap - kept), core::TextUnit::utf16Units);
  return after.left(prefix) + fitting + after.right(suffix);
}

}  // namespace dorv::profile
