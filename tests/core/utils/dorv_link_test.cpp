/*
 * Checks how text that a user opens or pastes becomes an app path. Host names are tested on their
 * own first, since a link on a foreign host is dropped whatever its path says. The table tests
 * then send whole links through DorvLink::parse, which yields a normalised path or nullopt, and
 * competition tokens through the split into id and password. The last test joins the two: a token
 * inside a link arrives percent-encoded, must pass the token rules once decoded, and is encoded
 * again in the resulting path.
 */
#include "core/config/app_hosts.h"
#include "core/utils/dorv_link.h"

#include <gtest/gtest.h>

using dorv::core::AppConfig;
using dorv::core::DorvLink;

namespace {

// Both parts are as long as the token cases need: the rejected token in the parse table has the
// same id and a code one character shorter.
const QString kFriend = QStringLiteral("abc_DE.0123456789abcdef");  // 6-character id, 16-character code

TEST(AppConfigTest, OwnHostsWithAndWithoutWwwOnly) {
  struct Case {
    const char* host;
    bool own;
  };
  const Case cases[] = {
      {"dorv.sk", true},       {"DORV.SK", true},           {"www.dorv.sk", true},      {"WWW.Dorv.Sk", true},
      {"dorv.app", true},      {"www.dorv.app", true},      {"m.dorv.sk", false},       {"dorv.sk.", false},
      {"evil-dorv.sk", false}, {"dorv.sk.evil.com", false}, {"www.www.dorv.sk", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(AppConfig::isOwnHost(QString::fromUtf8(c.host)), c.own) << c.host;
}

TEST(DorvLinkTest, ParsesEveryAcceptedFormAndRejectsTheRest) {
  struct Case {
    const char* name;
    QString text;
    // The path as the app uses it, not as typed: the slug is in lower case, doubled and trailing
    // slashes are gone, and query and port are dropped. nullopt means the text is no link the app
    // opens.
    std::optional<QString> path;
  };
  // Many rows differ from an accepted form in one detail, so a failure points at one rule. A
  // fragment beginning with a slash takes the place of the path: "/windows/#/r/slug1234" gives
  // "/r/slug1234". In a password, "+" stays a plus and comes out as "%2B" instead of turning into
  // a blank, while "%25" is decoded to "%" and encoded once, not twice, on the way out.
  const Case cases[] = {
      {"bare friend token with blanks", QStringLiteral("  ") + kFriend + QStringLiteral(" \n"),
       QStringLiteral("/friend/") + kFriend},
      {"friend token with a 15-character code", QStringLiteral("abc_DE.0123456789abcde"), std::nullopt},
      {"short link, www in upper case, slug in mixed case", QStringLiteral("https://WWW.dorv.sk/r/AbCdEf"),
       QStringLiteral("/r/abcdef")},
      {"short slug of three characters", QStringLiteral("https://www.dorv.sk/r/abc"), std::nullopt},
      {"short slug of 33 characters", QStringLiteral("https://dorv.sk/r/") + QString(33, QLatin1Char('a')),
       std::nullopt},
      {"segment names are exact", QStringLiteral("https://dorv.sk/R/abcdef"), std::nullopt},
      {"friend link on the second host", QStringLiteral("https://dorv.app/friend/") + kFriend,
       QStringLiteral("/friend/") + kFriend},
      {"route page in a fragment", QStringLiteral("http://dorv.sk#/walls/w1/route/r_2"),
       QStringLiteral("/walls/w1/route/r_2")},
      {"fragment without its leading slash is ignored", QStringLiteral("http://dorv.sk#walls/w1/route/r_2"),
       std::nullopt},
      {"fragment replaces the path", QStringLiteral("https://dorv.sk/windows/#/r/slug1234"),
       QStringLiteral("/r/slug1234")},
      {"competition password with a plus", QStringLiteral("https://dorv.sk/comp/cup-1.pa+ss"),
       QStringLiteral("/comp/cup-1.pa%2Bss")},
      {"competition password with a percent sign", QStringLiteral("https://dorv.sk/comp/cup.a%25b"),
       QStringLiteral("/comp/cup.a%25b")},
      {"competition token with nothing after its dot", QStringLiteral("https://dorv.sk/comp/cup."), std::nullopt},
      {"wall page with a trailing slash", QStringLiteral("https://dorv.sk/walls/wall_1/"),
       QStringLiteral("/walls/wall_1")},
      {"doubled slashes", QStringLiteral("https://dorv.sk//walls//wall_1"), QStringLiteral("/walls/wall_1")},
      {"three segments", QStringLiteral("https://dorv.sk/walls/wall_1/route"), std::nullopt},
      {"query is ignored", QStringLiteral("https://dorv.sk/walls/w1?x=1"), QStringLiteral("/walls/w1")},
      {"port does not matter", QStringLiteral("https://dorv.sk:8443/walls/w1"), QStringLiteral("/walls/w1")},
      {"wall id with a dot", QStringLiteral("https://dorv.sk/walls/w.1"), std::nullopt},
      {"ftp scheme", QStringLiteral("ftp://dorv.sk/walls/w1"), std::nullopt},
      {"no scheme", QStringLiteral("dorv.sk/walls/w1"), std::nullopt},
      {"m. subdomain", QStringLiteral("https://m.dorv.sk/walls/w1"), std::nullopt},
      {"foreign host", QStringLiteral("https://example.com/walls/w1"), std::nullopt},
      {"bare own host", QStringLiteral("https://dorv.sk/"), std::nullopt},
      {"legal page", QStringLiteral("https://dorv.sk/web/terms.html"), std::nullopt},
      {"empty", QStringLiteral("   "), std::nullopt},
      {"malformed", QStringLiteral("https://dorv sk/walls/w1"), std::nullopt},
      {"malformed percent escape", QStringLiteral("https://dorv.sk/walls/%zz"), std::nullopt},
  };
  // Comparing the optionals covers both outcomes in one line, as two empty optionals are equal.
  for (const Case& c : cases) EXPECT_EQ(DorvLink::parse(c.text), c.path) << c.name;
  // A check by regular expression that ends in "$" would let this id through, because "$" also
  // matches before a final line break.
  EXPECT_FALSE(DorvLink::isDocId(QStringLiteral("w1\n")));
}

// The first dot is the border because an id cannot hold a dot and a password can:
// "cup_1.pass.word" gives "cup_1" and "pass.word".
TEST(DorvLinkTest, CompetitionTokensSplitAtTheFirstDot) {
  struct Case {
    const char* name;
    QString token;
    std::optional<std::pair<QString, QString>> parts;
  };
  // The longest id accepted; one more "a" in front of the dot makes the 129-character case that is
  // refused.
  const QString id128(128, QLatin1Char('a'));
  // The two halves follow different rules. The id is refused with a slash or a letter beyond
  // ASCII, while the password may hold both as well as blanks, but no tab or line break. Lengths
  // are tested on each side of the limits, 128 for the id and 64 for the password.
  const Case cases[] = {
      {"further dots stay in the password", QStringLiteral("cup_1.pass.word"),
       std::make_pair(QStringLiteral("cup_1"), QStringLiteral("pass.word"))},
      {"a blank in the password", QStringLiteral("cup.a b"),
       std::make_pair(QStringLiteral("cup"), QStringLiteral("a b"))},
      {"a slash in the password", QStringLiteral("cup.a/b"),
       std::make_pair(QStringLiteral("cup"), QStringLiteral("a/b"))},
      {"letters beyond ASCII in the password", QStringLiteral("cup.\u017Eaba"),
       std::make_pair(QStringLiteral("cup"), QStringLiteral("\u017Eaba"))},
      {"a 128-character id", id128 + QStringLiteral(".p"), std::make_pair(id128, QStringLiteral("p"))},
      {"a 64-character password", QStringLiteral("c.") + QString(64, QLatin1Char('x')),
       std::make_pair(QStringLiteral("c"), QString(64, QLatin1Char('x')))},
      {"no dot", QStringLiteral("nodot"), std::nullopt},
      {"nothing before the dot", QStringLiteral(".pass"), std::nullopt},
      {"nothing after the dot", QStringLiteral("cup."), std::nullopt},
      {"a 129-character id", id128 + QStringLiteral("a.p"), std::nullopt},
      {"a 65-character password", QStringLiteral("c.") + QString(65, QLatin1Char('x')), std::nullopt},
      {"a slash in the id", QStringLiteral("c/up.pass"), std::nullopt},
      {"a letter beyond ASCII in the id", QStringLiteral("\u010Dup.pass"), std::nullopt},
      {"a line break in the password", QStringLiteral("cup.pa\nss"), std::nullopt},
      {"a tab in the password", QStringLiteral("cup.pa\tss"), std::nullopt},
      {"a line break at the end", QStringLiteral("cup.pass\n"), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DorvLink::parseCompetitionToken(c.token), c.parts) << c.name;
    // The yes-or-no check must agree with the split on each token, or a caller could accept a
    // token that then yields no parts.
    EXPECT_EQ(DorvLink::isCompetitionToken(c.token), c.parts.has_value()) << c.name;
  }
}

// The path has to be cut into segments before it is decoded. Decoded first, "cup.a%2Fb" would
// become "cup.a/b" and add a segment. The line break in "%0A" shows up after decoding, and there
// the token rule refuses it.
TEST(DorvLinkTest, JoinLinksWithBlanksAndSlashesInThePasswordOpenTheirPage) {
  struct Case {
    const char* name;
    QString text;
    std::optional<QString> path;
  };
  const Case cases[] = {
      {"an encoded slash", QStringLiteral("https://dorv.sk/comp/cup.a%2Fb"), QStringLiteral("/comp/cup.a%2Fb")},
      {"an encoded blank", QStringLiteral("https://dorv.sk/comp/cup.a%20b"), QStringLiteral("/comp/cup.a%20b")},
      {"an encoded line break", QStringLiteral("https://dorv.sk/comp/cup.a%0Ab"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DorvLink::parse(c.text), c.path) << c.name;
}

}  // namespace
