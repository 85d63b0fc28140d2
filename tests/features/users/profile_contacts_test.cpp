// Profile contacts: the link and the shown text of each kind of contact, which links may leave
// the program, the order of a profile's list and the looks of the kinds; the tiles' tap and long
// press.
#include <gtest/gtest.h>

#include "features/auth/domain/app_user.h"
#include "features/profile/domain/profile_contact.h"
#include "features/profile/presentation/contact_style.h"

namespace dorv::profile {
namespace {

// Runs each stored value through uri() and label(), which decide separately: a value without a
// link still has a text to show. Both work on the trimmed value.
TEST(ProfileContactTest, LinkAndLabelOfEachKindOfValue) {
  struct Case {
    ContactKind kind;
    const char* value;
    const char* uri;  // empty: no link
    const char* label;
  };
  const Case cases[] = {
      {ContactKind::instagram, "@name", "https://instagram.com/name", "@name"},
      {ContactKind::instagram, "  @name  ", "https://instagram.com/name", "@name"},
      {ContactKind::instagram, "https://www.instagram.com/name/", "https://www.instagram.com/name/", "@name"},
      {ContactKind::instagram, "instagram.com/name", "https://instagram.com/name", "@name"},
      // The host test is case-sensitive: in capitals it is taken as a handle.
      {ContactKind::instagram, "INSTAGRAM.COM/name", "https://instagram.com/INSTAGRAM.COM/name", "@name"},
      // Another site's link goes behind the prefix, its host the first path segment.
      {ContactKind::instagram, "https://evil.example/x", "https://instagram.com/evil.example/x", "@x"},
      {ContactKind::instagram, "HTTP://evil.example", "https://instagram.com/evil.example", "@evil.example"},
      // A value naming the host under another scheme has no link.
      {ContactKind::instagram, "smb://server/instagram.com/x", "", "smb://server/instagram.com/x"},
      {ContactKind::instagram, "javascript://instagram.com/%0Aalert(1)", "", "javascript://instagram.com/%0Aalert(1)"},
      {ContactKind::telegram, "t.me/name", "https://t.me/name", "@name"},
      {ContactKind::telegram, "@name", "https://t.me/name", "@name"},
      {ContactKind::facebook, "https://www.facebook.com/name/", "https://www.facebook.com/name/", "@name"},
      {ContactKind::facebook, "fb.com/name", "https://fb.com/name", "@name"},
      {ContactKind::facebook, "name", "https://facebook.com/name", "@name"},
      {ContactKind::facebook, "https://facebook.com/", "https://facebook.com/", "https://facebook.com/"},
      {ContactKind::phone, "tel:+421 (900) 12-34", "tel:+4219001234", "+421 (900) 12-34"},
      {ContactKind::phone, " 0900 123 456 ", "tel:0900123456", "0900 123 456"},
      {ContactKind::whatsapp, "tel:+421 (900) 12-34", "https://wa.me/4219001234", "+421 (900) 12-34"},
      {ContactKind::whatsapp, "00421 900 123 456", "https://wa.me/421900123456", "00421 900 123 456"},
      {ContactKind::whatsapp, "+421 900 123 456", "https://wa.me/421900123456", "+421 900 123 456"},
      {ContactKind::whatsapp, "call me", "", "call me"},
      {ContactKind::website, "www.x.sk/path", "https://www.x.sk/path", "x.sk"},
      {ContactKind::website, "https://boulder.example/", "https://boulder.example/", "boulder.example"},
      {ContactKind::website, "file:///etc/passwd", "", "file:///etc/passwd"},
      {ContactKind::website, "search-ms://query=x", "", "search-ms://query=x"},
      {ContactKind::climbSite, "8a.example/user/eva", "https://8a.example/user/eva", "8a.example"},
      {ContactKind::other, "eva@example.org", "mailto:eva@example.org", "eva@example.org"},
      {ContactKind::other, "HTTPS://x", "HTTPS://x", "HTTPS://x"},
      {ContactKind::other, "https://x y", "", "https://x y"},
      {ContactKind::other, "Signal: bob", "", "Signal: bob"},
      {ContactKind::other, "file://host/share", "", "file://host/share"},
      {ContactKind::other, "   ", "", ""},
  };
  for (const Case& c : cases) {
    const ProfileContact contact{c.kind, QString::fromUtf8(c.value), 0};
    const std::optional<QUrl> uri = contact.uri();
    const std::string name = std::to_string(int(c.kind)) + " " + c.value;
    // An empty expectation stands for no link at all. The message dereferences the link, which is
    // sound because the streamed part is evaluated only when the expectation fails, that is, when
    // there is a link.
    if (*c.uri == '\0') {
      EXPECT_FALSE(uri) << name << " -> " << uri->toString().toStdString();
    } else {
      // An assertion and not an expectation, since the next comparison dereferences the link.
      ASSERT_TRUE(uri) << name;
      // Schemes compare without case: the link parser writes them in small letters.
      EXPECT_EQ(uri->toString().toLower(), QString::fromUtf8(c.uri).toLower()) << name;
    }
    EXPECT_EQ(contact.label(), QString::fromUtf8(c.label)) << name;
  }
}

// The fields are set in another order than the expected list, so the order can only come from
// ProfileContact::of(). The blank telegram is left out, but " @eva " and " +421 900 " keep their
// blanks: trimming is left to uri() and label().
TEST(ProfileContactTest, ListFollowsTheFixedOrderAndKeepsValuesAsStored) {
  auth::AppUser user;
  user.otherContact = QStringLiteral("Signal: bob");
  user.phoneNumber = QStringLiteral(" +421 900 ");
  user.telegram = QStringLiteral("   ");
  user.website = QStringLiteral("x.sk");
  user.instagram = QStringLiteral(" @eva ");
  // The third number of each entry is its slot. The climbing sites count 0, 1, 2, and the single
  // contacts stay at 0.
  user.climbProfiles = {QStringLiteral("a.example"), QStringLiteral("b.example"), QStringLiteral("c.example")};
  const QList<ProfileContact> all = ProfileContact::of(user);
  const QList<ProfileContact> expected = {
      {ContactKind::instagram, " @eva ", 0},    {ContactKind::website, "x.sk", 0},
      {ContactKind::phone, " +421 900 ", 0},    {ContactKind::other, "Signal: bob", 0},
      {ContactKind::climbSite, "a.example", 0}, {ContactKind::climbSite, "b.example", 1},
      {ContactKind::climbSite, "c.example", 2}};
  EXPECT_EQ(all, expected);
  // With false as the second argument the climbing sites are left out. They stand last, so the
  // first four entries remain.
  EXPECT_EQ(ProfileContact::of(user, false), expected.mid(0, 4));
  EXPECT_TRUE(ProfileContact::of(auth::AppUser{}).isEmpty());
}

// Checks the two ends of each kind's colour run and its service name, which is empty for phone,
// other and the climbing sites. Only climbing sites are listed with several slots here, and slot 5
// must give the same colours as slot 2, so a slot beyond the three still has a look.
TEST(ContactStyleTest, KindsLookAsTheirServicesAndClimbingSitesBySlot) {
  struct Case {
    ContactKind kind;
    int slot;
    QRgb first, last;
    const char* service;
  };
  const Case cases[] = {{ContactKind::instagram, 0, 0xFFF58529, 0xFF8134AF, "Instagram"},
                        {ContactKind::telegram, 0, 0xFF37AEE2, 0xFF1E96C8, "Telegram"},
                        {ContactKind::facebook, 0, 0xFF1877F2, 0xFF0B5FCC, "Facebook"},
                        {ContactKind::phone, 0, 0xFF34C759, 0xFF10B981, ""},
                        {ContactKind::whatsapp, 0, 0xFF25D366, 0xFF128C7E, "WhatsApp"},
                        {ContactKind::website, 0, 0xFF1769CC, 0xFF1769CC, "Web"},
                        {ContactKind::other, 0, 0xFF8E8E93, 0xFF636366, ""},
                        {ContactKind::climbSite, 0, 0xFFF59E0B, 0xFFEA580C, ""},
                        {ContactKind::climbSite, 1, 0xFF3B82F6, 0xFF1D4ED8, ""},
                        {ContactKind::climbSite, 2, 0xFF22C55E, 0xFF15803D, ""},
                        {ContactKind::climbSite, 5, 0xFF22C55E, 0xFF15803D, ""}};
  for (const Case& c : cases) {
    const ContactStyle style = contactStyle(c.kind, c.slot);
    const std::string name = std::to_string(int(c.kind)) + "/" + std::to_string(c.slot);
    // Asserted before the first and last colours are read. A plain-looking kind has two entries as
    // well: the website lists the same blue at both ends.
    ASSERT_GE(style.colours.size(), 2) << name;
    EXPECT_EQ(style.colours.first().rgba(), c.first) << name;
    EXPECT_EQ(style.colours.last().rgba(), c.last) << name;
    EXPECT_EQ(style.serviceName, QString::fromUtf8(c.service)) << name;
    EXPECT_FALSE(style.icon.isEmpty()) << name;
  }
  // Instagram's runs from the bottom left to the top right; the website's from the top left.
  EXPECT_EQ(contactStyle(ContactKind::instagram).from, QPointF(0, 1));
  // The points are fractions of the tile with y growing downwards, so (0, 1) is the bottom left
  // corner and (1, 0) the top right.
  EXPECT_EQ(contactStyle(ContactKind::instagram).to, QPointF(1, 0));
  EXPECT_EQ(contactStyle(ContactKind::website).to, QPointF(1, 1));
}

}  // namespace
}  // namespace dorv::profile
