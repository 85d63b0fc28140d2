// The profile editor's form without its widgets: the eleven texts, the values last taken from the
// user document, which texts a save writes, whether leaving would lose an edit, the name rule and
// which climbing-site fields show. The screen keeps its fields in step with it.
//
//   EditProfileForm form;
//   form.initFrom(user);                      // each arrival of the user document
//   form.setText(ProfileField::bio, typed);
//   if (form.dirty()) ...                     // leaving asks first
//   const users::ProfileUpdate update = form.update(uid);
#pragma once

#include <QHash>
#include <QString>

#include <array>
#include <optional>

#include "features/auth/domain/app_user.h"

namespace dorv::users {
struct ProfileUpdate;
}

namespace dorv::profile {

// In the order of the form's controllers.
enum class ProfileField {
  displayName,
  bio,
  phoneNumber,
  telegram,
  instagram,
  facebook,
  website,
  otherContact,
  climbSite1,
  climbSite2,
  climbSite3
};
inline constexpr std::array<ProfileField, 11> kProfileFields = {
    ProfileField::displayName, ProfileField::bio,        ProfileField::phoneNumber, ProfileField::telegram,
    ProfileField::instagram,   ProfileField::facebook,   ProfileField::website,     ProfileField::otherContact,
    ProfileField::climbSite1,  ProfileField::climbSite2, ProfileField::climbSite3};

class EditProfileForm {
 public:
  static constexpr int kNameMin = 2;
  static constexpr int kNameMax = 40;
  static constexpr int kBioLimit = 200;
  static constexpr int kContactLimit = 200;

  // The user's text of a field; an absent value is an empty text.
  static QString valueOf(ProfileField field, const auth::AppUser& user);
  // The input limit of a field, in UTF-16 units.
  static int limitOf(ProfileField field);
  // Whether the trimmed name has 2 to 40 UTF-16 units.
  static bool nameIsValid(const QString& name);

  // Applies an arrival of the user document (none: it does not exist). A field the user has not
  // edited takes the document's value; an edited one keeps its text.
  void initFrom(const std::optional<auth::AppUser>& user);
  bool initialised() const { return initialised_; }

  const QString& text(ProfileField field) const { return texts_[index(field)]; }
  void setText(ProfileField field, const QString& text) { texts_[index(field)] = text; }

  // Some field with a recorded initial value has another text now (compared exactly).
  bool dirty() const;
  // The text a save writes for the field, as typed; none when it is the one taken from the document.
  std::optional<QString> changed(ProfileField field) const;
  // Whether the climbing-site field of the slot (0..2) shows: the first always, each other one
  // while it or the one before it holds text.
  bool climbSiteShown(int slot) const;
  // What a save writes: the trimmed name always, the changed values of the rest.
  users::ProfileUpdate update(const QString& uid) const;

 private:
  static int index(ProfileField field) { return int(field); }
  std::array<QString, 11> texts_;
  std::array<std::optional<QString>, 11> initial_;
  bool initialised_ = false;
};

// The text of a field after an edit turned `before` into `after`, within `limit` UTF-16 units:
// the inserted part is cut at the last whole character that fits, so that typing and pasting stop
// at the limit and never leave half of a character. A longer text that came from the document is
// not shortened, only kept from growing.
QString limitedEdit(const QString& before, const QString& after, int limit);

}  // namespace dorv::profile
