// One way to reach a climber, as a profile or a meetup lists it: the kind, the text as it was
// stored and, for a link to a profile on another climbing site, its position. The text shown and
// the link opened are derived from the trimmed text each time they are asked for; a link leaves
// the program only as a web page (http or https with a host), a phone call (tel:) or an e-mail
// (mailto:), whatever the text says.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace dorv::auth {
struct AppUser;
}

namespace dorv::profile {

enum class ContactKind { instagram, telegram, facebook, phone, whatsapp, website, other, climbSite };

// The hosts of the services, as they publish them (without "www.").
inline constexpr char kInstagramHost[] = "instagram.com";
inline constexpr char kTelegramHost[] = "t.me";
inline constexpr char kFacebookHost[] = "facebook.com";
inline constexpr char kFacebookShortHost[] = "fb.com";
inline constexpr char kWhatsAppHost[] = "wa.me";

struct ProfileContact {
  ContactKind kind = ContactKind::other;
  QString value;  // as stored, not trimmed
  int slot = 0;   // climbSite: the link's position 0..2 in AppUser::climbProfiles; else 0

  // Instagram, Telegram, Facebook, website, phone, other, then (with `climbSites`) the climbing
  // sites in their order; fields blank after trimming are left out.
  static QList<ProfileContact> of(const auth::AppUser& user, bool climbSites = true);

  // The text shown for the entry.
  QString label() const;
  // The link the entry opens, or none.
  std::optional<QUrl> uri() const;

  bool operator==(const ProfileContact&) const = default;
};

}  // namespace dorv::profile
