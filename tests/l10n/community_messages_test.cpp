// The community texts: the friend count's zero form in every language, the forms the counted
// sentences take, and the English texts the screens quote.
#include <gtest/gtest.h>

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"

namespace dorv::l10n {
namespace {

// Throws for a language without a catalogue, so a wrong code in a table row stops the test rather
// than comparing against another language.
std::shared_ptr<const AppLocalizations> in(const char* language) {
  return lookupAppLocalizations(Locale::fromSubtags(QString::fromLatin1(language)));
}

// Both messages are read with the same count because they treat zero differently: the friend count
// switches to a sentence without a number, while the vote summary keeps "0" with an ordinary
// plural. The verb can change along with the noun, as in Slovak "Uvidia ju 2 kamaráti" but "Uvidí
// ju 5 kamarátov".
TEST(CommunityMessages, CountedSentencesTakeTheirForms) {
  struct Case {
    const char* language;
    qint64 count;
    QString friends;  // meetupFriendsCount
    QString votes;    // pollVotesSummary
  } cases[] = {
      {"en", 0, "You have no friends here yet", "Vote recorded · 0 votes total"},
      {"en", 1, "1 friend will see it", "Vote recorded · 1 vote total"},
      {"en", 7, "7 friends will see it", "Vote recorded · 7 votes total"},
      {"cs", 0, "Zatím nemáš kamarády", "Hlas započítán · Celkem 0 hlasů"},
      {"cs", 1, "Uvidí ji 1 kamarád", "Hlas započítán · Celkem 1 hlas"},
      {"cs", 3, "Uvidí ji 3 kamarádi", "Hlas započítán · Celkem 3 hlasy"},
      {"sk", 2, "Uvidia ju 2 kamaráti", "Hlas započítaný · Celkovo 2 hlasy"},
      {"sk", 5, "Uvidí ju 5 kamarátov", "Hlas započítaný · Celkovo 5 hlasov"},
      {"pl", 0, "Nie masz jeszcze znajomych", "Głos zapisany · Łącznie 0 głosów"},
      {"ru", 21, "Увидит 21 друг", "Голос учтён · Всего 21 голос"},
      {"ru", 0, "У тебя пока нет друзей", "Голос учтён · Всего 0 голосов"},
      {"uk", 21, "Побачить 21 друг", "Голос зараховано · Усього 21 голос"},
      {"uk", 3, "Побачать 3 друзі", "Голос зараховано · Усього 3 голоси"},
      {"fr", 0, "Tu n'as pas encore d'amis", "Vote enregistré · 0 vote au total"},
      {"es", 1, "La verá 1 amigo", "Voto registrado · 1 voto en total"},
  };
  for (const Case& c : cases) {
    const auto l10n = in(c.language);
    EXPECT_EQ(l10n->meetupFriendsCount(c.count), c.friends) << c.language << " " << c.count;
    EXPECT_EQ(l10n->pollVotesSummary(c.count), c.votes) << c.language << " " << c.count;
  }
  const auto en = in("en");
  // The attempts text is a fragment placed inside the outer sentence, which supplies the comma
  // before it and the full stop after it. A translation of the fragment must therefore carry
  // neither, as the Polish one at the end shows.
  EXPECT_EQ(en->notifFriendHard("Ada", "Roof 7A", en->notifAfterAttempts(7)),
            "A tough one: Ada – Roof 7A, after 7 failed attempts.");
  // An empty excerpt still leaves the pair of quotation marks in place.
  EXPECT_EQ(en->notifComment("Ada", "Roof", ""), "Ada commented on your route Roof: “”");
  EXPECT_EQ(en->notifRouteMilestone("Roof", 1), "Your route Roof already has 1 send!");
  EXPECT_EQ(en->notifTryMilestone(100, "Roof"), "Your route Roof has had 100 tries!");
  // The limit of 5 is part of this text and of the meetupErrorLimit one, not a parameter, so
  // changing it means editing both messages. The photo limit, by contrast, is passed in by the
  // caller.
  EXPECT_EQ(en->meetupActiveCount(3), "3/5 active");
  EXPECT_EQ(en->feedbackWait(60), "You can send another one in 60 s.");
  EXPECT_EQ(en->feedbackPhotosTitle(5), "Photos or screenshots (up to 5)");
  EXPECT_EQ(en->meetupErrorLimit(), "You can have at most 5 active invites. Delete one first.");
  EXPECT_EQ(in("ru")->feedbackWait(3), "Следующий можно отправить через 3 с.");
  EXPECT_EQ(in("pl")->notifAfterAttempts(5), "po 5 nieudanych próbach");
}

}  // namespace
}  // namespace dorv::l10n
