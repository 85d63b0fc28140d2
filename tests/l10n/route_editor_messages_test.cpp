// The texts of the route editor: the English texts that the forms, the crop screen, the hold editor
// and the hold module show word for word, with their parameters, and the quotation marks of the
// upload label in each language.
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include "l10n/app_localizations_delegate.h"

namespace dorv::l10n {
namespace {

// Builds a locale from the bare language code and returns its catalogue. In a one-line call the
// temporary pointer lives until the end of the expression, and the message is kept as a separate
// string, so nothing refers to the catalogue afterwards.
std::shared_ptr<const AppLocalizations> catalogue(const char* language) {
  return lookupAppLocalizations(Locale::fromSubtags(QString::fromLatin1(language)));
}

// Each text is compared in full, so a change to the English catalogue needs the same change here.
// Several limits are words of the text and not parameters: 5 photos, 30 routes a day, 3 days. When
// such a limit changes in the program, its text must be edited by hand. The number of co-authors,
// in contrast, is passed in.
TEST(RouteEditorMessages, EnglishTextsAsTheScreensShowThem) {
  const auto en = catalogue("en");
  const struct {
    // Filled while the table is built, so parameters are already inserted before the first
    // comparison. Sizes and seconds come as finished texts and the message adds only the unit:
    // "176" gives "176 MB", and "12.0" keeps its trailing zero. The counts of holds stand after a
    // colon, which lets 0, 2 and 37 share one wording without plural forms. The progress rows
    // cover both ends, 0 and 100.
    QString actual;
    // UTF-8 bytes; the texts contain curly quotes, dashes, the ellipsis character and accented
    // names.
    const char* expected;
  } cases[] = {
      {en->compMaxPhotos(), "Max 5 photos"},
      {en->routeLimitReached(), "Daily limit of 30 routes reached.\nTry again tomorrow."},
      {en->cropInfoKept(),
       "After saving, the original photo is kept for 3 more days, then only the cropped one remains."},
      {en->routeVisInfoCanHide(), "You can hide it again within 3 days of publishing, as long as it has no attempts."},
      {en->routeVisInfoHidden(),
       "Only you can see it right now. After the first attempt or send it becomes public for good."},
      {en->routePoints(), "holds"},
      {en->coAuthorsBlockOption("Jana Nová"), "Block: Jana Nová can no longer add me as co-author"},
      {en->coAuthorsInfo(3),
       "Add the people who set or came up with the route with you. Up to 3 co-authors, picked from people you "
       "follow or who follow you. A co-author gets a notification, finds the route among their own routes and "
       "can edit it; they can take themselves off any time."},
      {en->commonFailed("No connection"), "Failed: No connection"},
      {en->holdModDownload("176"), "Download (176 MB)"},
      {en->holdModDownloading(0), "Downloading… 0 %"},
      {en->holdModDownloading(100), "Downloading… 100 %"},
      {en->holdModUpdate("180"), "Update the module (180 MB)"},
      {en->holdModWhyBody("176"),
       "The holds are recognised by an artificial intelligence right on your device. It learned from thousands "
       "of photos, which is why the file is big (about 176 MB). This way it works without internet and your "
       "photos are never sent anywhere. While it works the device is busy for a moment and needs free memory; "
       "older devices take longer."},
      {en->holdOverlapNote(2), "Overlapping holds: 2. It is not always a mistake – tap to see them."},
      {en->holdScanDone(0, "1.4"), "Holds found: 0 (1.4 s). Tap a hold."},
      {en->holdScanDone(37, "12.0"), "Holds found: 37 (12.0 s). Tap a hold."},
      {en->routeDeleteFailedWith("No connection"), "Route not deleted: No connection"},
      {en->routeSaveFailedWith("No connection"), "Route not saved: No connection"},
      {en->uploadRouteLabel(QVariant(QStringLiteral("Crimp"))), "Route “Crimp”"},
      // As the route screens quote them.
      {en->coAuthorsLeave(), "Give up co-authorship"},
      {en->coAuthorsLeaveConfirm(), "Give up"},
      {en->coAuthorsLeaveTitle(), "Give up co-authorship?"},
      {en->coAuthorsLeft(), "You gave up co-authorship."},
      {en->routeVisToggleTitle(), "Visible to everyone"},
      {en->routeVisInfoPermanent(), "The route is public for good."},
      {en->userBlocked(), "User blocked."},
      {en->routeAuthorLoadingUsers(), "Loading users..."},
      {en->allFeetDescription(), "Feet can go anywhere."},
      {en->coAuthorsLeaveBody(), "The route stays with its author. It disappears from your routes and statistics."},
      {en->coAuthorsLeaveFinalBody(), "Co-authorship can't be restored by you. Only the Dorv admin can restore it."},
      {en->coAuthorsLeaveFinalTitle(), "Really? This can't be undone"},
      {en->deleteRouteContent(), "This action is irreversible. Photos, holds and comments will be deleted."},
      {en->route_no_matching_description(), "No matching is allowed on this route"},
      {en->route_start_position_description(), "A rough position sketch is enough for quick orientation."},
      {en->route_start_position_tap_hint(), "Tap the map and mark where the route starts"},
      {en->routeAuthorNoUsers(), "No users in the app yet."},
      {en->routeDescriptionHint(), "How to climb the crux..."},
      {en->routeNameHint(), "e.g. King of the Rock"},
      {en->routePublishBody(), "Everyone will see the route."},
      {en->routeRemovePhotoBody(), "The photo and the holds marked on it are removed from the route when you save."},
      {en->routeVisInfoClimbed(), "The route already has an attempt or a send, so it stays public for good."},
      {en->routeVisInfoWallHidden(),
       "The route is hidden along with its wall. It will be published together with the wall."},
  };
  for (const auto& c : cases) {
    // Decoding first makes this a comparison of characters. A mismatch does not stop the loop, so
    // one run reports all texts that differ.
    EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
  }
}

// Similar marks are different characters: Czech and Slovak close with “ and Polish with ”,
// although all three open with „. Spanish, Russian and Ukrainian share the same angle marks.
TEST(RouteEditorMessages, TheUploadLabelQuotesTheNameWithTheMarksOfEachLanguage) {
  const struct {
    const char* language;
    // The name together with its marks. The French marks have a space on the inner side, and it is
    // part of the comparison, so leaving it out or using another kind of space fails.
    const char* expected;
  } cases[] = {
      {"en", "“Crimp”"}, {"cs", "„Crimp“"}, {"sk", "„Crimp“"}, {"pl", "„Crimp”"},
      {"es", "«Crimp»"}, {"ru", "«Crimp»"}, {"uk", "«Crimp»"}, {"fr", "« Crimp »"},
  };
  for (const auto& c : cases) {
    // The message takes its name as a QVariant, so the text is wrapped before the call.
    const QString label = catalogue(c.language)->uploadRouteLabel(QVariant(QStringLiteral("Crimp")));
    // Only the quoted part is looked for, since the word for a route around it differs by
    // language.
    EXPECT_TRUE(label.contains(QString::fromUtf8(c.expected))) << c.language << ": " << label.toStdString();
  }
}

}  // namespace
}  // namespace dorv::l10n
