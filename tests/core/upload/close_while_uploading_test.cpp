// Closing the window while photos upload: the question, in every language, and what each answer
// does, as a user meets it.
#include "core/upload/close_while_uploading.h"

#include "core/upload/leave_reasons.h"
#include "core/upload/upload_jobs.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/overlay_layer.h"
#include "tests/support/render.h"
#include "tests/support/scoped_language.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace dorv::core {
namespace {

// A window with its content and the close guard, and helpers to reach the question it shows. The
// clock is declared first so that it outlives the widgets it animates.
struct Window {
  platform::ui::ManualAnimationClock clock;
  QWidget window;
  // A child of the window, which deletes it. The guard gets both, so it is created after them.
  QWidget* content = new QWidget(&window);
  CloseWhileUploading* guard;
  Window() : guard(new CloseWhileUploading(&window, content)) {
    window.resize(480, 800);
    content->resize(480, 800);
    window.show();
  }
  // Leave reasons are shared by the whole program and would reach the next test. Clearing them
  // here also works when a failed assertion ends a test early.
  ~Window() {
    setLeaveReason(UploadJobs::kLeaveReason, false);
    setLeaveReason(UploadJobs::kUnkeptLeaveReason, false);
  }
  // Moves the dialog's animation past its end and then handles the events that were posted
  // meanwhile.
  void settle() {
    clock.advance(400);
    QApplication::processEvents();
  }
  platform::ui::OverlayLayer* dialog() { return platform::ui::OverlayLayer::topmost(content); }
  // Gives an empty string when the dialog or the label is missing, so a comparison fails instead
  // of crashing.
  QString text(const char* name) {
    auto* label = dialog() ? dialog()->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
    return label ? label->text() : QString();
  }
  // May be null: tests have to assert on the result before they click.
  QPushButton* button(const char* name) {
    return dialog() ? dialog()->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
  }
};

TEST(CloseWhileUploading, NothingUploadingClosesAtOnce) {
  Window w;
  // Checked without settling: with no leave reason set, the window has to close within this call.
  w.window.close();
  EXPECT_FALSE(w.window.isVisible());
  EXPECT_EQ(w.dialog(), nullptr);
}

TEST(CloseWhileUploading, AKeptUploadOffersTheNextStartOrWaitingInEveryLanguage) {
  for (const char* code : {"sk", "cs", "en", "es", "fr", "pl", "ru", "uk"}) {
    SCOPED_TRACE(code);
    // Set before the window is made, so the question and the expected texts from the lookup use
    // the same language.
    const test::ScopedLanguage language(code);
    const auto l = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags(QString::fromLatin1(code)));
    // A new window for each language. Its destructor also clears the leave reason set by the pass
    // before.
    Window w;
    setLeaveReason(UploadJobs::kLeaveReason, true);
    w.window.close();
    w.settle();
    EXPECT_TRUE(w.window.isVisible()) << "the window waits for the answer";
    ASSERT_NE(w.dialog(), nullptr);
    EXPECT_EQ(w.text("confirmTitle"), l->uploadCloseTitle());
    EXPECT_EQ(w.text("confirmBody"), l->uploadCloseBodyKept());
    ASSERT_NE(w.button("confirmYes"), nullptr);
    EXPECT_EQ(w.button("confirmYes")->text(), l->uploadCloseLater());
    EXPECT_EQ(w.button("confirmCancel")->text(), l->uploadCloseWait());
    EXPECT_NE(l->uploadCloseTitle(), QString()) << "translated";

    // A second close while the question is open asks nothing more.
    w.window.close();
    w.settle();
    EXPECT_TRUE(w.window.isVisible());

    w.button("confirmCancel")->click();  // wait
    w.settle();
    EXPECT_TRUE(w.window.isVisible());
    // The guard must return to its idle state after "wait", or the next close would be taken for a
    // second one and ask nothing.
    EXPECT_FALSE(w.guard->asking());

    // The upload still runs, so closing again has to bring the question back.
    w.window.close();
    w.settle();
    ASSERT_NE(w.button("confirmYes"), nullptr);
    w.button("confirmYes")->click();  // continue at the next start
    w.settle();
    EXPECT_FALSE(w.window.isVisible()) << "closed; the kept job goes on at the next start";
  }
}

TEST(CloseWhileUploading, AnUploadThatWouldBeLostSaysSo) {
  const test::ScopedLanguage english("en");
  Window w;
  // Both reasons are set: the first says that photos are uploading, the second that this upload is
  // not kept. The second changes the body and the button from "later" to "Close anyway".
  setLeaveReason(UploadJobs::kLeaveReason, true);
  setLeaveReason(UploadJobs::kUnkeptLeaveReason, true);
  w.window.close();
  w.settle();
  EXPECT_EQ(w.text("confirmBody"), "Photos are still uploading. If you close the app now, they will not be saved.");
  EXPECT_EQ(w.button("confirmYes")->text(), "Close anyway");
  EXPECT_EQ(w.button("confirmCancel")->text(), "Wait");
  // The picture is taken while the question is open, before the click below closes the window.
  test::renderToPng(&w.window, "close_while_uploading_lost");
  w.button("confirmYes")->click();
  w.settle();
  EXPECT_FALSE(w.window.isVisible());
}

TEST(CloseWhileUploading, TheQuestionGoesWhenTheUploadsEndAndTheWindowCloses) {
  const test::ScopedLanguage english("en");
  Window w;
  setLeaveReason(UploadJobs::kLeaveReason, true);
  w.window.close();
  w.settle();
  ASSERT_NE(w.dialog(), nullptr);
  // Another reason coming or going leaves the question open.
  setLeaveReason(UploadJobs::kUnkeptLeaveReason, true);
  setLeaveReason(UploadJobs::kUnkeptLeaveReason, false);
  w.settle();
  ASSERT_NE(w.dialog(), nullptr);
  // With the upload reason gone, the earlier close request is carried out without a click: the
  // dialog goes, the guard is idle again and the window closes.
  setLeaveReason(UploadJobs::kLeaveReason, false);
  w.settle();
  EXPECT_EQ(w.dialog(), nullptr) << "nothing is uploading any more: nothing to ask";
  EXPECT_FALSE(w.guard->asking());
  EXPECT_FALSE(w.window.isVisible()) << "closed as the climber asked";
}

}  // namespace
}  // namespace dorv::core
