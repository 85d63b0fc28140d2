// The template editor in the program's window, through the route table and the registered rules:
// a climber names a new template (saved after the autosave's delay, with its creation time),
// places it on the wall map, picks a photo that is prepared, uploaded and saved at once, walks the
// steps (refused without a name, a place or a photo), toggles the wide lens; another climber sees
// the author's template read-only and writes nothing, also when generating from it; finishing
// returns to the generator; a stepper's value takes a typed number of metres; hold detection
// merges what a detector found, brings it back on a second press and opens the module's page
// where there is no model; a new template's whole way to a saved route and its author's sole right
// to change it; and the pictures of the info step, the photo introduction and panel
// and the read-only banner, each showing the wall's photo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <QAbstractButton>
#include <QApplication>

#include <algorithm>
#include <QKeyEvent>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <QMouseEvent>
#include <QAbstractSlider>

#include "core/theme/app_theme.h"
#include "core/theme/theme_mode_provider.h"
#include "core/widgets/buttons.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/network_images.h"
#include "platform/async/completer.h"
#include "features/generator/domain/wall_geometry.h"
#include "features/generator/presentation/screens/generator_screen.h"
#include "features/generator/presentation/screens/template_editor_screen.h"
#include "features/generator/presentation/screens/template_zone_edit.h"
#include "core/theme/app_colors.h"
#include "features/generator/presentation/widgets/template_canvas.h"
#include "features/routes/presentation/editor/hold_detection.h"
#include "platform/device/image_picker.h"
#include "platform/docdb/write.h"
#include "platform/ui/controls.h"
#include "platform/ui/note_host.h"
#include "platform/ui/photo_canvas.h"
#include "platform/ui/text.h"
#include "tests/features/generator/screen_templates.h"
#include "tests/support/screen_fixture.h"
#include "tests/platform/async/capture.h"
#include "features/routes/domain/climbing_route.h"
#include "features/generator/presentation/generator_providers.h"
#include "features/generator/data/wall_template_repository.h"

namespace dorv::generator {
namespace {

using namespace std::chrono_literals;
using dorv::test::ProgramWindow;
using platform::docdb::Write;

// Template photos and wall maps answer at once with a painted wall: stripes of panels with holds.
class PaintedPhotos final : public core::ImageLoader {
 public:
  // The address and the requested size are ignored: a wall map and a template photo both get the
  // same 900 x 1200 picture, which lets pixel checks use one known background colour.
  platform::async::Task<QImage> load(const QUrl&, int) override {
    QImage image(900, 1200, QImage::Format_RGB32);
    image.fill(QColor(196, 186, 170));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
      p.setBrush(QColor::fromHsv((i * 37) % 360, 180, 200));
      p.setPen(Qt::NoPen);
      // The remainders spread 40 dots without randomness, so the picture is the same in each run.
      // Centres lie at x 60 to 839, and with the radius of 18 no dot reaches left of x = 42. The
      // strip left of that stays plain background, which the checks for a visible wall rely on.
      p.drawEllipse(QPointF(60 + (i * 173) % 780, 80 + (i * 97) % 1040), 18, 14);
    }
    platform::async::Completer<QImage> done;
    // The future is completed before it is handed out, so whoever awaits it finds the picture
    // already there and no test has to wait for a download.
    done.complete(image);
    return done.future();
  }
  void evict(const QUrl&) override {}
};

// The form of this address matters: templates that carry it can be saved again by the editor,
// while a photo address of another form makes the repository refuse the save, as the test of the
// failed save shows.
const QString kOurPhoto =
    QStringLiteral("http://127.0.0.1:9/v0/b/dorv/o/walls%2Fw1%2Fgenerator%2F1.jpg?alt=media&token=a");

// Walls and templates are written straight to the server, then a window opens on a route and
// widgets are found by their object names. What the editor did is read back in three ways: from
// its model, from the server's document and from pixels of a grabbed window.
class TemplateEditorScreenTest : public dorv::test::ScreenTest {
 protected:
  // The map decides what the info step asks for: with one the climber must also tap a place,
  // without one a name is enough. The creator is carol, who signs in nowhere in these tests, so
  // nobody here acts as the wall's owner.
  void putWall(bool withMap) {
    platform::docdb::Map wall{{"name", "North"}, {"creatorId", "carol"}};
    if (withMap) wall.insert("mapImageUrl", "http://127.0.0.1:9/map.jpg");
    serverWrite({Write::set("walls/w1", wall)});
  }
  // The template is taken by value, so the caller's copy keeps its own photoUrl. The address is
  // overwritten here: a test that needs another photo has to write the document itself.
  void putTemplate(const QString& id, WallTemplate t) {
    t.photoUrl = kOurPhoto;
    serverWrite({Write::set("wallTemplates/" + id, t.toMap())});
  }
  // Gives null when no editor is in the window, which the tests use to show that it was left. A
  // pointer from before a navigation must not be kept; it is looked up again afterwards.
  static TemplateEditorScreen* editorOf(ProgramWindow& w) {
    return w.find<TemplateEditorScreen>("templateEditorScreen");
  }
  // The title is taken as the first visible, non-empty text inside the bar. A missing bar and a
  // bar without such a text both give an empty string.
  static QString title(ProgramWindow& w) {
    auto* bar = w.find<core::FrostedAppBar>("tedBar");
    if (!bar) return {};
    for (auto* text : bar->findChildren<platform::ui::TextView*>())
      if (text->isVisible() && !text->text().isEmpty()) return text->text();
    return {};
  }
  // Without a host or without a note on show the result is empty, so comparing it with an expected
  // text also proves that the note is showing now.
  static QString noteText(ProgramWindow& w) {
    platform::ui::NoteHost* host = platform::ui::NoteHost::of(w.root.get());
    return host && host->isShowing() ? host->currentText() : QString();
  }
  static QString labelText(ProgramWindow& w, const QString& name) {
    auto* l = w.find<QLabel>(name);
    return l ? l->text() : QStringLiteral("<none>");
  }
  // False for a hidden widget and for one that does not exist. Where a test needs the widget to be
  // truly absent it compares find() with nullptr instead.
  bool visible(ProgramWindow& w, const QString& name) {
    QWidget* found = w.find(name);
    return found && found->isVisible();
  }
  // The picture is painted here, so it carries no camera data: the editor must then say so and
  // assume a lens. Its 300 x 400 pixels are the photoW and photoH that the test of a new template
  // expects.
  QString photoFile() {
    const QString path = testBackend_.filePath("wall.jpg");
    QImage image(300, 400, QImage::Format_RGB32);
    image.fill(QColor(120, 90, 60));
    image.save(path, "JPG");
    return path;
  }
  // The whole top-level window is grabbed, not one widget, so a probe has to map its point to
  // window coordinates first. The checks read the returned image; the PNG in the temporary
  // directory is for looking at, and a later shot of the same name replaces it.
  static QImage shoot(ProgramWindow& w, const QString& name) {
    const QString dir = QDir::tempPath() + QStringLiteral("/template_editor_shots");
    QDir().mkpath(dir);
    const QImage shot = w.root->window()->grab().toImage();
    shot.save(dir + "/" + name + ".png");
    return shot;
  }
  // Whether the shot shows the painted wall's plain background at a point of a widget.
  static bool showsTheWall(const QImage& shot, QWidget* widget, QPointF local) {
    if (!widget || !widget->isVisible()) return false;
    // Widget points are logical while the shot holds device pixels. At a ratio of 2, a window
    // point (10, 20) is read at (20, 40); without the factor the probe would hit another place on
    // a high-density screen.
    const QPoint at = widget->mapTo(widget->window(), local.toPoint()) * shot.devicePixelRatio();
    const QColor seen = shot.pixelColor(at);
    // The three numbers are the fill colour of PaintedPhotos and have to change together with it.
    // The margin of 10 per channel leaves room for scaling.
    return std::abs(seen.red() - 196) <= 10 && std::abs(seen.green() - 186) <= 10 && std::abs(seen.blue() - 170) <= 10;
  }
  // A point of the canvas's photo left of every painted hold, halfway down.
  static bool canvasShowsTheWall(const QImage& shot, ProgramWindow& w) {
    auto* canvas = w.find<TemplateCanvas>("tedCanvas");
    if (!canvas) return false;
    const QRectF photo = canvas->photoRect();
    // Three percent of the painted width is 27 of 900 pixels, left of the leftmost dot's edge at
    // 42. The rectangle is the photo's own on the canvas, so margins around the photo do not shift
    // the probe.
    return showsTheWall(shot, canvas, {photo.left() + photo.width() * 0.03, photo.center().y()});
  }
  // The mode change is asynchronous and is started without being awaited; the 400 ms afterwards
  // let it run and the widgets take the new colours before a picture is grabbed.
  void darken(ProgramWindow& w) {
    platform::async::detach(w.container().notifier(core::themeModeProvider).setMode(core::ThemeMode::dark));
    advanceUi(400ms);
  }
  // The chosen theme is kept between windows: a light picture after a dark one asks for light.
  void lighten(ProgramWindow& w) {
    platform::async::detach(w.container().notifier(core::themeModeProvider).setMode(core::ThemeMode::light));
    advanceUi(400ms);
  }
};

// One climber's way from an empty editor to the sections step. The blocks build on each other: the
// chips refuse a step until the name and then the photo are there, and each save is checked on the
// server under the id drawn at the start.
TEST_F(TemplateEditorScreenTest, ANewTemplateIsNamedSavedAndGetsItsPhoto) {
  const QString uid = signInAs("Ada", "ada@example.org");
  putWall(false);
  ProgramWindow window(*this, "/walls/w1/generator/new", 800);
  settleUi();
  TemplateEditorScreen* editor = editorOf(window);
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->phase(), TemplateEditorScreen::Phase::editing);
  EXPECT_TRUE(editor->editable());
  EXPECT_EQ(title(window), QStringLiteral("New template"));
  EXPECT_TRUE(visible(window, "tedInfoStep"));
  EXPECT_FALSE(visible(window, "tedMapCard")) << "a wall without a map asks for no place";
  EXPECT_FALSE(visible(window, "tedReadOnlyBanner"));
  EXPECT_EQ(labelText(window, "tedInfoStatus"), QStringLiteral("Enter a name."));
  // The id exists before anything is saved, so the server can be asked for the document while it
  // must still be missing.
  const QString id = editor->model()->templateId();

  // A refused chip does two things: it shows a note that names what is missing, and it leaves the
  // step where it was. Both are checked, as a note alone would not prove that the step stayed.
  ASSERT_TRUE(window.press("tedStepChip_1"));
  EXPECT_EQ(noteText(window), QStringLiteral("First name this part of the wall."));
  EXPECT_EQ(editor->model()->step(), TemplateStep::info);

  auto* field = window.find<core::DorvTextField>("tedNameField");
  ASSERT_NE(field, nullptr);
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("   "));
  // 2000 ms is well past the autosave's 1200 ms, so the missing document shows that a name of
  // spaces is not saved at all, not that its save is still to come.
  advanceUi(2000ms);
  EXPECT_FALSE(serverDocument("wallTemplates/" + id).has_value()) << "spaces save nothing";
  // These characters follow the three spaces typed before. The field holds the raw text, while the
  // title and the saved name use the cleaned one: "   north   wall " becomes "North wall".
  QTest::keyClicks(field, QStringLiteral("north   wall "));
  EXPECT_EQ(field->text(), QStringLiteral("   north   wall ")) << "the field keeps what was typed";
  EXPECT_EQ(title(window), QStringLiteral("North wall"));
  EXPECT_EQ(labelText(window, "tedInfoStatus"), QStringLiteral("Done – continue with the photo."));
  // The two waits put the delay between them: at 1100 ms nothing may be saved, at 1300 ms the
  // document must exist. The delay counts from the last typed character.
  advanceUi(1100ms);
  EXPECT_FALSE(serverDocument("wallTemplates/" + id).has_value()) << "not before 1200 ms";
  advanceUi(200ms);
  const auto saved = serverDocument("wallTemplates/" + id);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->data.value("name").toString(), QStringLiteral("North wall"));
  EXPECT_EQ(saved->data.value("authorId").toString(), uid);
  EXPECT_TRUE(saved->data.contains("createdAt"));
  auto* indicator = window.find<QAbstractButton>("tedSaveIndicator");
  ASSERT_NE(indicator, nullptr);
  EXPECT_EQ(indicator->text(), QStringLiteral("Saved"));

  ASSERT_TRUE(window.press("tedInfoNext"));
  EXPECT_EQ(editor->model()->step(), TemplateStep::photo);
  EXPECT_TRUE(visible(window, "tedPhotoIntro"));
  EXPECT_FALSE(visible(window, "tedPanel")) << "no panel without a photo";
  ASSERT_TRUE(window.press("tedStepChip_2"));
  EXPECT_EQ(noteText(window), QStringLiteral("First add a photo of the wall."));

  // The picker's answer is queued before the press, because the press asks for it. The file then
  // goes through preparing and uploading before the template has a photo.
  devices_.picker->selections.append({photoFile()});
  ASSERT_TRUE(window.press("tedPickPhoto"));
  settleUi();
  const WallTemplate& t = editor->model()->current();
  ASSERT_TRUE(t.hasPhoto()) << editor->model()->photoErrorReason().toStdString();
  EXPECT_EQ(t.photoW, 300);
  EXPECT_EQ(t.photoH, 400);
  EXPECT_NE(t.reach.r, 0.3) << "the first photo's reach";
  EXPECT_TRUE(visible(window, "tedCanvas"));
  EXPECT_FALSE(editor->canvas()->photo().isNull()) << "the uploaded bytes are shown at once";
  EXPECT_EQ(labelText(window, "tedCameraLine"), QStringLiteral("Photo without lens data"));
  EXPECT_EQ(
      labelText(window, "tedLensLine"),
      QStringLiteral("We assume a wide-angle shot from the floor (18 mm equiv.). The photo itself does not change."));
  // Only settleUi() ran since the pick, with no wait for the autosave's delay. A new photo is
  // saved directly, unlike the name above and the wide lens below.
  const auto withPhoto = serverDocument("wallTemplates/" + id);
  ASSERT_TRUE(withPhoto.has_value());
  EXPECT_EQ(withPhoto->data.value("photoUrl").toString(), t.photoUrl) << "saved at once";

  auto* wide = window.find<QCheckBox>("tedWideLens");
  ASSERT_NE(wide, nullptr);
  // The click lands 10 pixels from the left edge, on the box itself. A checkbox reacts on its box
  // and label, so the middle of a wide row could miss both.
  QTest::mouseClick(wide, Qt::LeftButton, {}, QPoint(10, wide->height() / 2));
  EXPECT_TRUE(editor->model()->current().wideLens);
  advanceUi(1200ms);
  EXPECT_TRUE(serverDocument("wallTemplates/" + id)->data.value("wideLens").toBool());
  ASSERT_TRUE(window.press("tedNext"));
  EXPECT_EQ(editor->model()->step(), TemplateStep::sections);
}

// With a map the info step has two conditions. The name alone leaves the Next button disabled and
// the chip refused; the click on the map fulfils the second one, and only then does the photo step
// open.
TEST_F(TemplateEditorScreenTest, OnAWallWithAMapThePlaceComesFirst) {
  signInAs("Ada", "ada@example.org");
  putWall(true);
  ProgramWindow window(*this, "/walls/w1/generator/new", 800);
  settleUi();
  TemplateEditorScreen* editor = editorOf(window);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(visible(window, "tedMapCard"));
  auto* field = window.find<core::DorvTextField>("tedNameField");
  QTest::keyClicks(field, QStringLiteral("Roof"));
  EXPECT_EQ(labelText(window, "tedInfoStatus"), QStringLiteral("Tap on the map where it is."));
  auto* next = window.find<QAbstractButton>("tedInfoNext");
  ASSERT_NE(next, nullptr);
  EXPECT_FALSE(next->isEnabled());
  ASSERT_TRUE(window.press("tedStepChip_1"));
  EXPECT_EQ(noteText(window), QStringLiteral("First tap on the map where this part of the wall is."));
  QWidget* map = window.find("tedMapImage");
  ASSERT_NE(map, nullptr);
  // A quarter across and half down gives two different fractions, 0.25 and 0.5, so a mix-up of the
  // axes would show.
  QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(map->width() / 4, map->height() / 2));
  const WallTemplate& t = editor->model()->current();
  // This asks whether the two optionals hold a value, not whether they are non-zero: a place on
  // the very edge, at 0.0, would pass too.
  ASSERT_TRUE(t.mapX && t.mapY);
  EXPECT_NEAR(*t.mapX, 0.25, 0.02);
  EXPECT_NEAR(*t.mapY, 0.5, 0.02);
  EXPECT_EQ(labelText(window, "tedInfoStatus"), QStringLiteral("Done – continue with the photo."));
  ASSERT_TRUE(window.press("tedInfoNext"));
  EXPECT_EQ(editor->model()->step(), TemplateStep::photo);
}

// The limit counts code points while QString::size() counts UTF-16 units. 58 letters and one emoji
// are 59 code points in 60 units; the second emoji makes 60 code points in 62 units. A limit on
// units would refuse that second emoji or cut it in half.
TEST_F(TemplateEditorScreenTest, ANameKeepsAtMost60CodePointsWithoutSplittingAPair) {
  signInAs("Ada", "ada@example.org");
  putWall(false);
  ProgramWindow window(*this, "/walls/w1/generator/new", 800);
  settleUi();
  TemplateEditorScreen* editor = editorOf(window);
  ASSERT_NE(editor, nullptr);
  auto* field = window.find<core::DorvTextField>("tedNameField");
  ASSERT_NE(field, nullptr);
  const QString climber = QString::fromUtf8("\xF0\x9F\xA7\x97");  // one code point, two UTF-16 units
  // One key event per character, as a keyboard types it (an emoji in one event).
  const auto type = [&](const QString& text) {
    // The event is built by hand because the emoji has to arrive as one text of two units.
    // sendEvent() delivers it before returning, so the field can be read on the next line.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
  };
  QTest::keyClicks(field, QString(58, QLatin1Char('a')));
  type(climber);
  EXPECT_EQ(field->text().size(), 60) << "59 code points are 60 UTF-16 units";
  type(climber);
  EXPECT_EQ(field->text(), QString(58, QLatin1Char('a')) + climber + climber);
  EXPECT_EQ(field->text().toUcs4().size(), 60);
  QTest::keyClicks(field, QStringLiteral("b"));
  EXPECT_EQ(field->text().toUcs4().size(), 60) << "the 61st code point is not taken";
  type(climber);
  EXPECT_EQ(field->text(), QString(58, QLatin1Char('a')) + climber + climber) << "nor half of a pair";
  EXPECT_TRUE(editor->model()->current().name.endsWith(climber));
  EXPECT_EQ(editor->model()->current().name.toUcs4().size(), 60);
}

// Ada's template is compared before and after Ben's visit. He opens the steps, switches to the
// photo alone and generates from it; the banner, the missing controls and the unchanged document
// together show what read-only means here.
TEST_F(TemplateEditorScreenTest, AnotherClimberSeesTheTemplateReadOnlyAndWritesNothing) {
  const QString ada = signInAs("Ada", "ada@example.org");
  putWall(false);
  WallTemplate t = test::readyScreenTemplate(ada);
  t.mapX = 0.4;
  t.mapY = 0.5;
  putTemplate("t1", t);
  // Kept as the server holds it, so the comparison at the end covers the whole document and not
  // just the fields that the test knows.
  const auto before = serverDocument("wallTemplates/t1");
  ASSERT_TRUE(before.has_value());

  // Signing in as Ben before the window is built makes the editor open for him, while the stored
  // authorId stays Ada's.
  signInAs("Ben", "ben@example.org");
  ProgramWindow window(*this, "/walls/w1/generator/t1/edit", 800);
  settleUi();
  TemplateEditorScreen* editor = editorOf(window);
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->phase(), TemplateEditorScreen::Phase::editing);
  EXPECT_FALSE(editor->editable());
  EXPECT_EQ(editor->model()->step(), TemplateStep::holds) << "a name and a photo open the holds";
  ASSERT_TRUE(visible(window, "tedReadOnlyBanner"));
  EXPECT_EQ(labelText(window, "tedReadOnlyBanner"),
            QStringLiteral("Only its author (Ada) or an admin can edit the template. You can look at it and generate "
                           "routes from it."));
  EXPECT_EQ(title(window), QStringLiteral("Left overhang"));
  // On the holds step the check accepts handles that exist but are hidden. On the bounds and zones
  // steps below, the list itself has to be empty.
  for (QWidget* h : editor->canvas()->handleWidgets()) EXPECT_FALSE(h->isVisible());
  shoot(window, "readonly_en_800");
  ASSERT_TRUE(window.press("tedPhotoOnly")) << "a reader may still look at the photo alone";
  EXPECT_TRUE(editor->canvas()->photoOnly());
  ASSERT_TRUE(window.press("tedPhotoOnly"));
  EXPECT_FALSE(editor->canvas()->photoOnly());

  ASSERT_TRUE(window.press("tedStepChip_1"));
  EXPECT_TRUE(visible(window, "tedCameraLine"));
  EXPECT_FALSE(visible(window, "tedReplacePhoto"));
  EXPECT_FALSE(visible(window, "tedCropPhoto"));
  EXPECT_EQ(window.find("tedWideLens"), nullptr) << "shown to a reader only when it is on";
  ASSERT_TRUE(window.press("tedStepChip_0"));
  auto* field = window.find<core::DorvTextField>("tedNameField");
  ASSERT_NE(field, nullptr);
  EXPECT_FALSE(field->isEnabled());

  // The zones: the zone chooser and the counts, but neither mode controls nor handles.
  ASSERT_TRUE(window.press("tedStepChip_5"));
  EXPECT_TRUE(visible(window, "tedZoneSelector"));
  EXPECT_TRUE(visible(window, "tedZoneTail"));
  EXPECT_EQ(window.find("tedOrientation"), nullptr);
  EXPECT_EQ(window.find("tedAreaOption"), nullptr);
  EXPECT_TRUE(editor->canvas()->handleWidgets().isEmpty());
  ASSERT_TRUE(window.press("tedStepChip_2"));
  EXPECT_TRUE(editor->canvas()->handleWidgets().isEmpty()) << "no bound handles either";

  // Generating from it only navigates: the reader's copy is not merged over the author's.
  ASSERT_TRUE(window.press("tedStepChip_7"));
  auto* generate = window.find<QAbstractButton>("tedGenerate");
  ASSERT_NE(generate, nullptr);
  ASSERT_TRUE(generate->isEnabled());
  ASSERT_TRUE(window.press("tedGenerate"));
  settleUi();
  // The wait outlasts the autosave's 1200 ms, so a save scheduled during the visit would be in the
  // document by the time it is read.
  advanceUi(3000ms);
  EXPECT_EQ(window.router()->location(), QStringLiteral("/walls/w1/generator/t1"));
  const auto after = serverDocument("wallTemplates/t1");
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->data, before->data) << "nothing written";
}

// The shortcut goes to the canvas's view, where the click before it went, and has to take back
// exactly that click: 45 holds, 46 with the new dot, 45 again.
TEST_F(TemplateEditorScreenTest, CtrlZUndoesAsTheUndoButtonDoes) {
  const QString ada = signInAs("Ada", "ada@example.org");
  putWall(false);
  putTemplate("t1", test::readyScreenTemplate(ada));
  ProgramWindow window(*this, "/walls/w1/generator/t1/edit", 800);
  settleUi();
  TemplateEditorScreen* editor = editorOf(window);
  ASSERT_NE(editor, nullptr);
  TemplateCanvas* canvas = editor->canvas();
  // Places on the photo are fractions of its width and height. The mapping turns (0.05, 0.15) into
  // a point of the view, so the click hits the same free spot of the wall whatever the size of the
  // canvas.
  QTest::mouseClick(canvas->view(), Qt::LeftButton, {}, canvas->mapping().toScreen(0.05, 0.15).toPoint());
  settleUi();
  ASSERT_EQ(editor->model()->current().holds.size(), 46);
  QTest::keyClick(canvas->view(), Qt::Key_Z, Qt::ControlModifier);
  settleUi();
  EXPECT_EQ(editor->model()->current().holds.size(), 45);
}

// A dot is added, carried elsewhere, undone in two steps and another hold erased, with the count
// followed from 45 through 46 and 45 to 44. Each part needs the state left by the one before.
TEST_F(TemplateEditorScreenTest, HoldsAreDottedMovedAndUndoneOnThePhoto) {
  const QString ada = signInAs("Ada", "ada@example.org");
  putWall(false);
  putTemplate("t1", test::readyScreenTemplate(ada));
  ProgramWindow window(*this, "/walls/w1/generator/t1/edit", 800);
  settleUi();
  TemplateEditorScreen* editor = editorOf(window);
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->model()->step(), TemplateStep::holds);
  ASSERT_TRUE(editor->editable());
  EXPECT_EQ(labelText(window, "tedCountTitle"), QStringLiteral("Holds: 45"));
  auto* undo = window.find<QAbstractButton>("tedUndo");
  // Opening a stored template leaves nothing to undo; the button must become enabled only with the
  // first edit.
  ASSERT_NE(undo, nullptr);
  EXPECT_FALSE(undo->isEnabled());
  ASSERT_NE(window.find("tedDotSize2"), nullptr);

  // A click on a free spot adds a dot, drawn in the placing colour.
  TemplateCanvas* canvas = editor->canvas();
  const QPointF spot = canvas->mapping().toScreen(0.05, 0.15);
  QTest::mouseClick(canvas->view(), Qt::LeftButton, {}, spot.toPoint());
  settleUi();
  ASSERT_EQ(editor->model()->current().holds.size(), 46);
  EXPECT_EQ(labelText(window, "tedCountTitle"), QStringLiteral("Holds: 46"));
  const QImage shot = shoot(window, "holds_dotted_en_800");
  // The colour is probed 9 pixels right of the centre, on the dot's outline. That point is mapped
  // from the view to the window and then scaled to the shot's device pixels.
  const QPoint ring =
      canvas->view()->mapTo(canvas->window(), (spot + QPointF(9, 0)).toPoint()) * shot.devicePixelRatio();
  const QColor seen = shot.pixelColor(ring);
  EXPECT_GT(seen.blue(), 200) << "the new dot's ring";
  EXPECT_LT(seen.red(), 110);

  // A long press carries it elsewhere; the move is saved once it ends and undone in one step.
  undo = window.find<QAbstractButton>("tedUndo");
  ASSERT_TRUE(undo && undo->isEnabled());
  const QPointF target = canvas->mapping().toScreen(0.06, 0.3);
  // The press is not released, so once the long-press time has passed the hold under the pointer
  // is grabbed and the next move carries it. A move sent earlier would not test a long press.
  QTest::mousePress(canvas->view(), Qt::LeftButton, {}, spot.toPoint());
  advanceUi(std::chrono::milliseconds(platform::ui::PhotoCanvas::longPressMs()));
  // The move is built by hand so that it can name the left button as held while naming no button
  // as the cause, which is how a drag looks to the view.
  QMouseEvent move(QEvent::MouseMove, target, canvas->view()->mapToGlobal(target), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(canvas->view(), &move);
  QTest::mouseRelease(canvas->view(), Qt::LeftButton, {}, target.toPoint());
  settleUi();
  EXPECT_EQ(editor->model()->grabbed(), std::nullopt);
  ASSERT_EQ(editor->model()->current().holds.size(), 46);
  // The new dot was appended, so it is the last hold. Only its y tells the move clearly: from 0.15
  // to 0.3, while x changes by just 0.01.
  EXPECT_NEAR(editor->model()->current().holds.last().y, 0.3, 0.005);
  advanceUi(1300ms);
  const auto saved = serverDocument("wallTemplates/t1");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->data.value("holds").toArray().size(), 46);

  // The whole carry is one undo step, whatever the number of moves in it. The first press brings
  // the dot back to 0.15 and the second one removes it.
  ASSERT_TRUE(window.press("tedUndo"));
  settleUi();
  EXPECT_NEAR(editor->model()->current().holds.last().y, 0.15, 0.005) << "back where the press started";
  ASSERT_TRUE(window.press("tedUndo"));
  settleUi();
  EXPECT_EQ(labelText(window, "tedCountTitle"), QStringLiteral("Holds: 45"));

  // The erase tool removes the hold under the click; the dot sizes are gone meanwhile.
  auto* tools = window.find<platform::ui::SegmentedButtons>("tedToolSelector");
  ASSERT_NE(tools, nullptr);
  // Segment 2 of the tool selector is the eraser; segment 1 is the outline tool, which the journey
  // test below uses.
  QTest::mouseClick(tools, Qt::LeftButton, {}, tools->segmentRect(2).center());
  settleUi();
  EXPECT_EQ(window.find("tedDotSize0"), nullptr);
  // A copy, because the click below takes this hold out of the list that it was read from.
  const TemplateHold first = editor->model()->current().holds.first();
  QTest::mouseClick(canvas->view(), Qt::LeftButton, {}, canvas->mapping().toScreen(first.x, first.y).toPoint());
  settleUi();
  EXPECT_EQ(editor->model()->current().holds.size(), 44);
}

// A tap, a long-press move, an undo and an erase each repaint only the holds they change into the
// canvas's kept layer (the grabbed hold is painted over it while it moves); the pixels are those of
// the layer drawn anew.
TEST_F(TemplateEditorScreenTest, HoldEditsRepaintOnlyTheHoldsTheyChange) {
  const QString ada = signInAs("Ada", "ada@example.org");
  putWall(false);
  putTemplate("t1", test::readyScreenTemplate(ada));
  ProgramWindow window(*this, "/walls/w1/generator/t1/edit", 800);
  settleUi();
  TemplateEditorScreen* editor = editorOf(window);
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->model()->step(), TemplateStep::holds);
  TemplateCanvas* canvas = editor->canvas();
  QWidget* view = canvas->view();
  QWidget* photoOnly = window.find("tedPhotoOnly");
  ASSERT_NE(photoOnly, nullptr);
  EXPECT_FALSE(QRectF(photoOnly->geometry()).intersects(canvas->photoRect())) << "the switch covers no hold";
  // The repaint comes first so that pending edits are painted into the kept layer before the
  // colour is read. The view alone is grabbed here, so view coordinates need the pixel ratio but
  // no mapping to the window.
  const auto pixel = [&](QPointF at) {
    view->repaint();
    return view->grab().toImage().pixelColor((at * view->devicePixelRatioF()).toPoint());
  };
  const QPointF spot = canvas->mapping().toScreen(0.05, 0.15), ring = spot + QPointF(9, 0);
  const QColor bare = pixel(ring);
  // Read after the first pixel probe, which has already painted the view. Taken earlier, the count
  // would miss the first drawing of the layer and the comparison at the end would fail.
  const int builds = canvas->layerBuilds();

  QTest::mouseClick(view, Qt::LeftButton, {}, spot.toPoint());
  settleUi();
  ASSERT_EQ(editor->model()->current().holds.size(), 46);
  EXPECT_GT(pixel(ring).blue(), 200) << "the new dot's ring";

  const QPointF target = canvas->mapping().toScreen(0.06, 0.3);
  QTest::mousePress(view, Qt::LeftButton, {}, spot.toPoint());
  advanceUi(std::chrono::milliseconds(platform::ui::PhotoCanvas::longPressMs()));
  ASSERT_TRUE(editor->model()->grabbed());
  // Five even steps with a repaint after each, so the drag is painted at several places and not
  // just at its end. At i = 5 the position is exactly the target.
  for (int i = 1; i <= 5; ++i) {
    const QPointF at = spot + (target - spot) * i / 5;
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    view->repaint();
  }
  // A grabbed hold is drawn 1.45 times as large, so its ring lies about 13 pixels from the centre
  // (9 * 1.45 = 13.05) instead of 9.
  EXPECT_GT(pixel(target + QPointF(9 * 1.45, 0)).blue(), 200) << "the grabbed hold, grown, where the pointer is";
  // An exact match with the colour from before the dot shows that the hold was taken out of the
  // kept layer as well, not merely painted a second time under the pointer.
  EXPECT_EQ(pixel(ring), bare) << "nothing left where it was grabbed";
  QTest::mouseRelease(view, Qt::LeftButton, {}, target.toPoint());
  settleUi();
  EXPECT_GT(pixel(target + QPointF(9, 0)).blue(), 200) << "dropped";

  ASSERT_TRUE(window.press("tedUndo"));
  settleUi();
  EXPECT_GT(pixel(ring).blue(), 200) << "the move undone";
  ASSERT_TRUE(window.press("tedUndo"));
  settleUi();
  ASSERT_EQ(editor->model()->current().holds.size(), 45);
  EXPECT_EQ(pixel(ring), bare) << "the dot undone";
  EXPECT_EQ(canvas->layerBuilds(), builds) << "no edit drew the layer anew";
  // The tap, the move and the two undos each need at least one patch, which gives the lower bound
  // of four. The exact number is left open.
  EXPECT_GE(canvas->layerPatches(), 4);

  // What the kept layer shows is what a layer drawn anew shows.
  const QImage kept = view->grab().toImage();
  // Two builds are forced: one by the repaint at the zoomed size, one by the grab after the reset
  // to the first size. The repaint in between is needed, or the zoom would be taken back before
  // anything was drawn with it.
  canvas->view()->zoomAt(QPointF(1, 1), 1.5);
  view->repaint();
  canvas->view()->reset();
  const QImage fresh = view->grab().toImage();
  EXPECT_EQ(canvas->layerBuilds(), builds + 2);
  // Each pixel of the view is compared, so a leftover beside a patched hold would fail the test
  // even where the ring probes do not look.
  EXPECT_EQ(kept, fresh);
}

// In the dark theme the section-angle and reach sliders draw their inactive track in the theme's
// border colour, not the light theme's near-white.
TEST_F(TemplateEditorScreenTest, TheSlidersTakeTheDarkThemesTrack) {
  const QString ada = signInAs("Ada", "ada@example.org");
  putWall(false);
  putTemplate("t1", test::readyScreenTemplate(ada));
  ProgramWindow window(*this, "/walls/w1/generator/t1/edit", 800);
  settleUi();
  darken(window);
  ASSERT_TRUE(window.press("tedStepChip_2"));
  settleUi();
  // Read after the switch to dark, as the border colour depends on the theme that is set at this
  // moment.
  const QColor border = core::AppColorsX::col(window.root.get()).border;
  // The two sliders live on different steps, so the step is changed within the loop, before the
  // second one is looked up.
  for (const char* name : {"tedSectionSlider0", "tedReachSlider"}) {
    if (QString(name) == QStringLiteral("tedReachSlider")) {
      ASSERT_TRUE(window.press("tedStepChip_3"));
      settleUi();
    }
    QWidget* slider = window.find(name);
    ASSERT_NE(slider, nullptr) << name;
    // The track's far right end, past the thumb: the inactive part.
    const QImage shot = slider->grab().toImage();
    // The probe lies at half height, 14 pixels in from the right end, so it hits the track and not
    // its rounded end or the margin.
    const QColor track = shot.pixelColor(QPoint(slider->width() - 14, slider->height() / 2) * shot.devicePixelRatio());
    // The two limits work together: the track must be darker than 160, which a near-white one is
    // not, and also lie within 40 of the border's lightness, so a merely dark colour is not
    // enough.
    EXPECT_LT(track.lightness(), 160) << name << " " << track.name().toStdString();
    EXPECT_NEAR(track.lightness(), border.lightness(), 40) << name;
  }
  // The theme outlives the window, so it is put back for whatever opens next.
  lighten(window);
}

// A click on a hold switches it between the step's grip and medium. The test follows two
// neighbours through the easy and the hard step and compares the titles with counts taken from the
// model.
TEST_F(TemplateEditorScreenTest, TheEasyAndHardStepsSortHoldsByAClick) {
  const QString ada = signInAs("Ada", "ada@example.org");
  putWall(false);
  putTemplate("t1", test::readyScreenTemplate(ada));
  ProgramWindow window(*this, "/walls/w1/generator/t1/edit", 800);
  settleUi();
  TemplateEditorScreen* editor = editorOf(window);
  ASSERT_NE(editor, nullptr);
  // The holds are counted in the model's present state at each call, so the same lambda serves
  // before and after an edit.
  auto count = [&](HoldGrip grip) {
    return editor->model()->current().countWhere([grip](const TemplateHold& h) { return h.grip == grip; });
  };
  ASSERT_TRUE(window.press("tedStepChip_6"));
  const int easy = count(HoldGrip::easy);
  EXPECT_EQ(labelText(window, "tedCountTitle"), QStringLiteral("Very easy holds: %1").arg(easy));
  // The first hold is easy ((0 + 0) % 3), the second medium.
  const QList<TemplateHold> holds = editor->model()->current().holds;
  ASSERT_EQ(holds[1].grip, HoldGrip::medium);
  TemplateCanvas* canvas = editor->canvas();
  // The click is repeated for two starting points: the medium hold 1 becomes easy here, and the
  // easy hold 0 goes back to medium further down.
  QTest::mouseClick(canvas->view(), Qt::LeftButton, {}, canvas->mapping().toScreen(holds[1].x, holds[1].y).toPoint());
  settleUi();
  EXPECT_EQ(editor->model()->current().holds[1].grip, HoldGrip::easy);
  EXPECT_EQ(labelText(window, "tedCountTitle"), QStringLiteral("Very easy holds: %1").arg(easy + 1));
  QTest::mouseClick(canvas->view(), Qt::LeftButton, {}, canvas->mapping().toScreen(holds[0].x, holds[0].y).toPoint());
  settleUi();
  EXPECT_EQ(editor->model()->current().holds[0].grip, HoldGrip::medium) << "a second click puts it back";

  ASSERT_TRUE(window.press("tedStepChip_7"));
  const int hard = count(HoldGrip::hard);
  EXPECT_EQ(labelText(window, "tedCountTitle"), QStringLiteral("Very hard holds: %1").arg(hard));
  // Hold 1 is easy by now. A hold has one grip, so marking it hard replaces easy instead of adding
  // to it.
  QTest::mouseClick(canvas->view(), Qt::LeftButton, {}, canvas->mapping().toScreen(holds[1].x, holds[1].y).toPoint());
  settleUi();
  EXPECT_EQ(editor->model()->current().holds[1].grip, HoldGrip::hard);
  EXPECT_EQ(labelText(window, "tedCountTitle"), QStringLiteral("Very hard holds: %1").arg(hard + 1));
  // Nothing is missing on a wall without a map.
  EXPECT_EQ(labelText(window, "tedStatusText"),
            QStringLiteral("The template is ready \u2013 you can generate routes."));
  ASSERT_TRUE(window.press("tedUndo"));
  settleUi();
  // One undo takes back only the last click, so the hold is easy again as the previous step left
  // it, and not medium as it was loaded.
  EXPECT_EQ(editor->model()->current().holds[1].grip, HoldGrip::easy);
}

// Section lengths are followed through adding, lengthening and merging: 4.0 m splits into 2.0 +
// 2.0, one press of plus makes the upper one 2.1 and the total 4.1, and the merge gives one
// section of 4.1 m. The reach is then set by its slider and by its default button.
TEST_F(TemplateEditorScreenTest, TheProfileAndTheReachAreSetInTheirPanels) {
  const QString ada = signInAs("Ada", "ada@example.org");
  putWall(false);
  putTemplate("t1", test::readyScreenTemplate(ada));  // one section of 4 m at 20 degrees
  ProgramWindow window(*this, "/walls/w1/generator/t1/edit", 800);
  settleUi();
  TemplateEditorScreen* editor = editorOf(window);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(window.press("tedStepChip_2"));
  EXPECT_EQ(labelText(window, "tedSectionTitle0"), QStringLiteral("Section 1 (the whole wall)"));
  EXPECT_EQ(window.find("tedMergeSection0"), nullptr) << "a single section cannot be merged";
  EXPECT_EQ(labelText(window, "tedTotalValue"), QStringLiteral("4.0 m"));
  EXPECT_EQ(labelText(window, "tedSectionAngle0"), QStringLiteral("20° overhang"));

  ASSERT_TRUE(window.press("tedAddSection"));
  settleUi();
  ASSERT_EQ(editor->model()->current().sections.size(), 2);
  EXPECT_EQ(labelText(window, "tedSectionTitle1"), QStringLiteral("Section 2 (at the ceiling)"));
  EXPECT_EQ(labelText(window, "tedSectionTitle0"), QStringLiteral("Section 1 (at the floor)"));
  ASSERT_TRUE(window.press("tedSection1Plus"));
  settleUi();
  EXPECT_EQ(labelText(window, "tedSection1Value"), QStringLiteral("2.1 m"));
  EXPECT_EQ(labelText(window, "tedTotalValue"), QStringLiteral("4.1 m"));
  ASSERT_TRUE(window.press("tedMergeSection0"));
  settleUi();
  ASSERT_EQ(editor->model()->current().sections.size(), 1);
  // The length is a sum of decimal steps that binary doubles do not hold exactly, so it is
  // compared with a tiny tolerance instead of for equality.
  EXPECT_NEAR(editor->model()->current().sections[0].length, 4.1, 1e-9);
  // Bounds run from the floor to the top, one more than there are sections. The merge drops the
  // bound in the middle and keeps the outer pair, 0.93 and 0.07.
  EXPECT_EQ(editor->model()->current().bounds, (QList<double>{0.93, 0.07}));
  shoot(window, "sections_panel_en_800");

  ASSERT_TRUE(window.press("tedStepChip_3"));
  auto* slider = window.find<QAbstractSlider>("tedReachSlider");
  ASSERT_NE(slider, nullptr);
  // The slider works in whole thousandths of the model's radius, so 0.3 shows as 300.
  EXPECT_EQ(slider->value(), 300);
  // 900 would mean a radius of 0.9; the result stops at the upper limit of 0.75.
  slider->setValue(900);
  settleUi();
  EXPECT_DOUBLE_EQ(editor->model()->current().reach.r, 0.75);
  ASSERT_TRUE(window.press("tedReachDefault"));
  settleUi();
  const WallTemplate now = editor->model()->current();
  // The default is not a fixed number: it follows from the wall's geometry at the circle's centre.
  // It is computed here from the edited template, so it takes the merged 4.1 m into account.
  EXPECT_NEAR(now.reach.r, WallGeometry(now).radiusForMeters(now.reach.x, now.reach.y), 1e-12);
  EXPECT_LT(now.reach.r, 0.75);
  advanceUi(1300ms);
  const auto saved = serverDocument("wallTemplates/t1");
  ASSERT_TRUE(saved.has_value());
  // One section is stored with one length and two bounds; the server's copy has to keep that
  // relation after the merge.
  EXPECT_EQ(saved->data.value("lengths").toArray().size(), 1);
  EXPECT_EQ(saved->data.value("bounds").toArray().size(), 2);
}

// Colours are probed at places where only the overlay can explain them: a white line on the floor
// bound, a blue ring at the reach radius, green in the start band and yellow in the top area. The
// same checks run for two languages, two widths and two themes, which makes eight windows.
TEST_F(TemplateEditorScreenTest, EachStepPaintsItsOverlayOverThePhoto) {
  const QString ada = signInAs("Ada", "ada@example.org");
  putWall(false);
  // A vertical start band on the left and a top area drawn around the upper middle.
  WallTemplate zoned = test::readyScreenTemplate(ada);
  zoned.startLo = ZoneLine{0.1, 0.12, true, true};
  zoned.startHi = ZoneLine{0.35, 0.3, true, true};
  Polygon topArea;
  for (int i = 0; i < 24; ++i) {
    const double a = 2 * M_PI * i / 24;
    // A polygon is a flat list of alternating x and y. These 24 points form an ellipse around
    // (0.55, 0.15) that spans x 0.30 to 0.80 and y 0.05 to 0.25.
    topArea << 0.55 + 0.25 * std::cos(a) << 0.15 + 0.1 * std::sin(a);
  }
  zoned.topArea = topArea;
  putTemplate("t1", zoned);
  loadImagesWith(std::make_shared<PaintedPhotos>());
  auto pixel = [](const QImage& shot, TemplateCanvas* canvas, QPointF at) {
    return shot.pixelColor(canvas->view()->mapTo(canvas->window(), at.toPoint()) * shot.devicePixelRatio());
  };
  for (const QString& language : {QStringLiteral("sk"), QStringLiteral("ru")})
    for (const int width : {800, 1360})
      for (const bool dark : {false, true}) {
        // Tells the pictures of the eight runs apart, for example "sk_800_dark"; without it each
        // run would overwrite the shots of the one before.
        const QString suffix = QStringLiteral("%1_%2_%3").arg(language).arg(width).arg(dark ? "dark" : "light");
        ProgramWindow window(*this, "/walls/w1/generator/t1/edit", width, language);
        settleUi();
        if (dark)
          darken(window);
        else
          lighten(window);
        TemplateEditorScreen* editor = editorOf(window);
        ASSERT_NE(editor, nullptr);
        TemplateCanvas* canvas = editor->canvas();

        ASSERT_TRUE(window.press("tedStepChip_2"));
        const QImage sections = shoot(window, "overlay_sections_" + suffix);
        // The 3 px white floor line: its brightest pixel across it.
        int whitest = 0;
        for (const double dy : {-1.0, 0.0, 1.0}) {
          const QColor floor = pixel(sections, canvas, canvas->mapping().toScreen(0.5, 0.93) + QPointF(0, dy));
          // The smallest channel is what makes a pixel count as white: a strong yellow has little
          // blue and scores low. Taking the best of three neighbouring rows allows for the line
          // falling a pixel higher or lower through rounding.
          whitest = std::max(whitest, std::min({floor.red(), floor.green(), floor.blue()}));
        }
        EXPECT_GT(whitest, 225) << "the white floor line " << suffix.toStdString();

        ASSERT_TRUE(window.press("tedStepChip_3"));
        const QImage reach = shoot(window, "overlay_reach_" + suffix);
        // The radius is a fraction of the photo's width, not of its height. The probe is therefore
        // moved down from the centre by that many pixels, not by a vertical fraction.
        const double r = 0.3 * canvas->photoRect().width();
        const QColor ring = pixel(reach, canvas, canvas->mapping().toScreen(0.5, 0.55) + QPointF(0, r));
        EXPECT_GT(ring.blue(), 200) << "the reach ring " << suffix.toStdString();
        EXPECT_LT(ring.red(), 110) << suffix.toStdString();

        // These three steps are only photographed for looking at; the checks go on with the zones
        // step below.
        for (const int chip : {5, 6, 7}) {
          ASSERT_TRUE(window.press(QStringLiteral("tedStepChip_%1").arg(chip)));
          shoot(window, QStringLiteral("overlay_step%1_").arg(chip) + suffix);
        }

        // The zones card over the band and the area, with the area's two handles.
        ASSERT_TRUE(window.press("tedStepChip_5"));
        ASSERT_TRUE(visible(window, "tedZonesCard"));
        const QImage band = shoot(window, "overlay_zones_start_" + suffix);
        // At half height the band's edges lie near 0.11 and 0.325, midway between the ends of the
        // two slanted lines, so x = 0.22 is well inside.
        const QColor inBand = pixel(band, canvas, canvas->mapping().toScreen(0.22, 0.5));
        EXPECT_GT(inBand.green(), inBand.red() + 15) << "the green start band " << suffix.toStdString();
        EXPECT_TRUE(visible(window, "tedStartHiHandle1"));
        auto* zones = window.find<platform::ui::SegmentedButtons>("tedZoneSelector");
        ASSERT_NE(zones, nullptr);
        QTest::mouseClick(zones, Qt::LeftButton, {}, zones->segmentRect(2).center());
        settleUi();
        EXPECT_TRUE(visible(window, "tedAreaMove"));
        EXPECT_TRUE(visible(window, "tedAreaSize"));
        const QImage area = shoot(window, "overlay_zones_top_" + suffix);
        // The point is inside the ellipse: (0.1 / 0.25)² + (0.05 / 0.1)² = 0.16 + 0.25 = 0.41,
        // which is less than 1. Yellow shows as far more red than blue.
        const QColor inArea = pixel(area, canvas, canvas->mapping().toScreen(0.45, 0.2));
        EXPECT_GT(inArea.red() - inArea.blue(), 50) << "the yellow top area " << suffix.toStdString();
      }
}

// Drags a widget by the mouse from its centre by `by` in steps, as a hand does.
void dragBy(QWidget* w, QPointF by, int steps = 4) {
  const QPoint from = w->rect().center();
  // The handle moves under the pointer: the pointer's screen positions count from the press.
  const QPoint start = w->mapToGlobal(from);
  QTest::mousePress(w, Qt::LeftButton, {}, from);
  for (int i = 1; i <= steps; ++i) {
    // Each step is counted from the press on the screen, not from the last position: a drag of 40
    // in 4 steps goes to 10, 20, 30 and 40. The point is mapped back into the widget each time,
    // because the handle has moved meanwhile and an old local point would be off by that movement.
    const QPoint global = start + (by * (double(i) / steps)).toPoint();
    QMouseEvent move(QEvent::MouseMove, QPointF(w->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
  }
  const QPoint global = start + by.toPoint();
  // The release names the left button as its cause and no button as still held, at the exact end
  // of the drag, so rounding in the steps leaves no rest.
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(w->mapFromGlobal(global)), QPointF(global), Qt::LeftButton,
                 Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &up);
}

// Handles are dragged on three steps, and each time the model, the panel and the picture have to
// agree on the result. The last part checks that the edits reach the server's document.
TEST_F(TemplateEditorScreenTest, HandlesDragTheBoundsTheReachAndTheZoneLines) {
  const QString ada = signInAs("Ada", "ada@example.org");
  putWall(false);
  WallTemplate stored = test::readyScreenTemplate(ada);
  // Two sections need three bounds, so there is a middle one with a handle to drag.
  stored.bounds = {0.93, 0.62, 0.07};
  stored.sections = {WallSection{1.5, 0}, WallSection{3, 30}};
  putTemplate("t1", stored);
  loadImagesWith(std::make_shared<PaintedPhotos>());
  ProgramWindow window(*this, "/walls/w1/generator/t1/edit", 800);
  settleUi();
  TemplateEditorScreen* editor = editorOf(window);
  ASSERT_NE(editor, nullptr);
  TemplateCanvas* canvas = editor->canvas();
  const double photoH = canvas->photoRect().height();
  const double photoW = canvas->photoRect().width();

  // The middle bound dragged down past the floor line stops 0.02 above it.
  ASSERT_TRUE(window.press("tedStepChip_2"));
  EXPECT_EQ(window.find("tedReachCentre"), nullptr);
  QWidget* bound = window.find("tedBoundHandle1");
  ASSERT_TRUE(bound && bound->isVisible());
  // The drag aims at 0.62 + 0.33 = 0.95, below the floor bound at 0.93. Bounds must keep their
  // order with a gap of 0.02, so this one ends at 0.91.
  dragBy(bound, {0, 0.33 * photoH});
  settleUi();
  EXPECT_NEAR(editor->model()->current().bounds[1], 0.91, 1e-9);
  EXPECT_NEAR(QRectF(bound->geometry()).center().y(), canvas->mapping().toScreen(0.92, 0.91).y(), 1.5)
      << "the handle sits on the bound";

  // The reach circle's edge to the right: the radius follows, through the panel's limits.
  ASSERT_TRUE(window.press("tedStepChip_3"));
  QWidget* radius = window.find("tedReachRadius");
  ASSERT_TRUE(radius && radius->isVisible());
  // The radius is measured in photo widths, so moving its edge by a tenth of the width takes it
  // from 0.3 to 0.4.
  dragBy(radius, {0.1 * photoW, 0});
  settleUi();
  EXPECT_NEAR(editor->model()->current().reach.r, 0.4, 0.01);
  EXPECT_EQ(window.find<QAbstractSlider>("tedReachSlider")->value(),
            int(std::lround(editor->model()->current().reach.r * 1000)));

  // The top line's middle down by 0.2: the top zone now covers a point at 0.33.
  ASSERT_TRUE(window.press("tedStepChip_5"));
  ASSERT_TRUE(visible(window, "tedZonesCard"));
  auto* zones = window.find<platform::ui::SegmentedButtons>("tedZoneSelector");
  ASSERT_NE(zones, nullptr);
  QTest::mouseClick(zones, Qt::LeftButton, {}, zones->segmentRect(2).center());
  settleUi();
  ASSERT_EQ(editor->model()->zone(), ZoneEdit::top);
  const int topsBefore = editor->model()->current().topHolds();
  EXPECT_EQ(labelText(window, "tedZoneTail"),
            QStringLiteral("Holds: %1. The end of the line tilts it, the middle moves it.").arg(topsBefore));
  // The height of 0.33 lies below the top line before the drag and above it afterwards, when the
  // line is at 0.4, so the same pixel shows both states.
  const QPointF probe = canvas->mapping().toScreen(0.2, 0.33);
  auto pixel = [&](const QImage& shot) {
    return shot.pixelColor(canvas->view()->mapTo(canvas->window(), probe.toPoint()) * shot.devicePixelRatio());
  };
  const QColor before = pixel(shoot(window, "zones_top_before_en_800"));
  QWidget* middle = window.find("tedTopHandle1");
  ASSERT_TRUE(middle && middle->isVisible());
  EXPECT_EQ(window.find("tedFeetHandle1"), nullptr);
  // The card above the canvas leaves the photo less height than in the other steps.
  EXPECT_LT(canvas->photoRect().height(), photoH);
  // The photo's present height is asked for again instead of using photoH: the zones card made the
  // photo smaller, and the old height would drag the line by more than 0.2.
  dragBy(middle, {0, 0.2 * canvas->photoRect().height()});
  settleUi();
  const ZoneLine top = editor->model()->current().top;
  // The middle handle shifts both ends by the same amount, so the line stays level; an end handle
  // would tilt it.
  EXPECT_NEAR(top.left, 0.4, 0.005);
  EXPECT_NEAR(top.right, 0.4, 0.005);
  EXPECT_FALSE(top.vertical);
  const QColor after = pixel(shoot(window, "zones_top_after_en_800"));
  // A yellow overlay takes blue away from what lies under it, so the drop in blue shows the zone
  // without depending on the exact colour of the photo there.
  EXPECT_LT(after.blue(), before.blue() - 20) << "the yellow of the top zone";
  EXPECT_GT(editor->model()->current().topHolds(), topsBefore);
  EXPECT_EQ(labelText(window, "tedZoneTail"),
            QStringLiteral("Holds: %1. The end of the line tilts it, the middle moves it.")
                .arg(editor->model()->current().topHolds()));
  advanceUi(1300ms);
  const auto saved = serverDocument("wallTemplates/t1");
  ASSERT_TRUE(saved.has_value());
  EXPECT_NEAR(saved->data.value("top").toMap().value("l").toDouble(), 0.4, 0.005);
  EXPECT_NEAR(saved->data.value("bounds").toArray().at(1).toDouble(), 0.91, 1e-9);
}

// An area replaces the top line while it exists. The test draws one, checks that the zone follows
// it and not the line, moves it by its handle and then goes back to the line.
TEST_F(TemplateEditorScreenTest, AnAreaIsDrawnWithTheMouseMovedByItsHandleAndGivenUpForTheLine) {
  const QString ada = signInAs("Ada", "ada@example.org");
  putWall(false);
  putTemplate("t1", test::readyScreenTemplate(ada));
  loadImagesWith(std::make_shared<PaintedPhotos>());
  ProgramWindow window(*this, "/walls/w1/generator/t1/edit", 800);
  settleUi();
  TemplateEditorScreen* editor = editorOf(window);
  ASSERT_NE(editor, nullptr);
  TemplateCanvas* canvas = editor->canvas();
  ASSERT_TRUE(window.press("tedStepChip_5"));
  auto* zones = window.find<platform::ui::SegmentedButtons>("tedZoneSelector");
  ASSERT_NE(zones, nullptr);
  QTest::mouseClick(zones, Qt::LeftButton, {}, zones->segmentRect(2).center());
  settleUi();
  // There is no area yet, so choosing the option goes straight into drawing: the canvas takes
  // strokes, the handles of the line disappear and the redraw button has nothing to start.
  ASSERT_TRUE(window.press("tedAreaOption"));
  settleUi();
  EXPECT_EQ(labelText(window, "tedAreaHelp"),
            QStringLiteral("Draw the area on the photo with your finger. It closes by itself."));
  EXPECT_FALSE(window.find<QAbstractButton>("tedAreaRedraw")->isEnabled()) << "already drawing";
  EXPECT_TRUE(canvas->gestures().strokes);
  EXPECT_EQ(window.find("tedTopHandle1"), nullptr) << "no handles while drawing";

  // A loop around the upper middle of the photo.
  auto on = [&](double x, double y) { return canvas->mapping().toScreen(x, y).toPoint(); };
  QTest::mousePress(canvas->view(), Qt::LeftButton, {}, on(0.5 + 0.25, 0.15));
  // 36 moves of 10 degrees each go once round an ellipse and end where the press was, at (0.75,
  // 0.15).
  for (int i = 1; i <= 36; ++i) {
    const double a = 2 * M_PI * i / 36;
    const QPoint at = on(0.5 + 0.25 * std::cos(a), 0.15 + 0.08 * std::sin(a));
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(canvas->view()->mapToGlobal(at)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas->view(), &move);
  }
  QTest::mouseRelease(canvas->view(), Qt::LeftButton, {}, on(0.75, 0.15));
  settleUi();
  const std::optional<Polygon> area = editor->model()->current().topArea;
  ASSERT_TRUE(area.has_value());
  EXPECT_TRUE(editor->model()->current().inTopZone(0.5, 0.15));
  EXPECT_FALSE(editor->model()->current().inTopZone(0.1, 0.1)) << "above the line, outside the area";
  EXPECT_EQ(labelText(window, "tedAreaHelp"),
            QStringLiteral("The middle handle moves the area, the edge handle resizes it."));
  EXPECT_TRUE(window.find<QAbstractButton>("tedAreaRedraw")->isEnabled());

  // The move handle carries the area 0.2 to the right; the overlay's yellow goes with it.
  QWidget* move = window.find("tedAreaMove");
  ASSERT_TRUE(move && move->isVisible());
  ASSERT_TRUE(visible(window, "tedAreaSize"));
  // The drawn area ends at x = 0.75 and after the move at 0.95, so the point at 0.86 is outside
  // before and inside after.
  const QPointF probe = canvas->mapping().toScreen(0.86, 0.16);
  auto pixel = [&](const QImage& shot) {
    return shot.pixelColor(canvas->view()->mapTo(canvas->window(), probe.toPoint()) * shot.devicePixelRatio());
  };
  const QColor before = pixel(shoot(window, "zones_area_before_en_800"));
  // The centre is computed from the stored area instead of being taken as 0.5, so the check
  // measures the movement alone and not how exactly the stroke was kept.
  const double cx = TemplateZoneEdit::areaStats(*area).cx;
  // A shift of 0.2 leaves the right edge at 0.95, still on the photo, so no limit at the border
  // plays a part in the result.
  dragBy(move, {0.2 * canvas->photoRect().width(), 0});
  settleUi();
  EXPECT_NEAR(TemplateZoneEdit::areaStats(*editor->model()->current().topArea).cx, cx + 0.2, 0.005);
  const QColor after = pixel(shoot(window, "zones_area_after_en_800"));
  EXPECT_LT(after.blue(), before.blue() - 20) << "the area's yellow at its new place";

  // Line gives the area up: the top line applies again and has its handles back.
  ASSERT_TRUE(window.press("tedLineOption"));
  settleUi();
  EXPECT_FALSE(editor->model()->current().topArea.has_value());
  EXPECT_TRUE(visible(window, "tedTopHandle1"));
  EXPECT_TRUE(visible(window, "tedOrientation"));
  advanceUi(1300ms);
  // The key has to be gone from the document, which shows that the save also removes a field that
  // was given up.
  EXPECT_FALSE(serverDocument("wallTemplates/t1")->data.contains("topArea"));
}

// For a tiny area the two handles would lie on top of each other. The size handle then stands 48
// pixels away from the move handle: below it as a rule, above it when the area is near the bottom
// of the photo.
TEST_F(TemplateEditorScreenTest, ASmallAreasSizeHandleStands48PixelsOffItsMoveHandle) {
  const QString ada = signInAs("Ada", "ada@example.org");
  putWall(false);
  struct Case {
    double cy;
    double shift;  // on screen, from the move handle
  };
  for (const Case c : {Case{0.3, 48}, Case{0.9, -48}}) {
    WallTemplate t = test::readyScreenTemplate(ada);
    // A square of 0.02 by 0.02 around (0.5, cy), far smaller on the screen than a handle. For cy =
    // 0.3 its corners lie at heights 0.29 and 0.31.
    t.topArea = Polygon{0.49, c.cy - 0.01, 0.51, c.cy - 0.01, 0.51, c.cy + 0.01, 0.49, c.cy + 0.01};
    putTemplate("t1", t);
    ProgramWindow window(*this, "/walls/w1/generator/t1/edit", 800);
    settleUi();
    ASSERT_TRUE(window.press("tedStepChip_5"));
    auto* zones = window.find<platform::ui::SegmentedButtons>("tedZoneSelector");
    ASSERT_NE(zones, nullptr);
    QTest::mouseClick(zones, Qt::LeftButton, {}, zones->segmentRect(2).center());
    settleUi();
    QWidget* move = window.find("tedAreaMove");
    QWidget* size = window.find("tedAreaSize");
    ASSERT_TRUE(move && size && size->isVisible()) << c.cy;
    const QPointF apart = QRectF(size->geometry()).center() - QRectF(move->geometry()).center();
    EXPECT_NEAR(apart.y(), c.shift, 1.5) << c.cy;
    // Sideways the handles are less than 44 pixels apart, so it is the vertical shift that keeps
    // them from touching.
    EXPECT_LT(std::abs(apart.x()), 44) << "the two would touch at their own places";
  }
}

TEST_F(TemplateEditorScreenTest, FinishingAnExistingTemplateSavesAndReturnsToTheGenerator) {
  const QString ada = signInAs("Ada", "ada@example.org");
  putWall(false);
  putTemplate("t1", test::readyScreenTemplate(ada));
  // The generator is opened first and the editor pushed on top of it, so that finishing has a page
  // to return to. Opening the edit route directly would not show that the editor is popped.
  ProgramWindow window(*this, "/walls/w1/generator/t1", 800);
  settleUi();
  window.router()->push(QStringLiteral("/walls/w1/generator/t1/edit"));
  settleUi();
  TemplateEditorScreen* editor = editorOf(window);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->editable());
  ASSERT_TRUE(window.press("tedStepChip_7"));
  ASSERT_TRUE(window.press("tedGenerate"));
  settleUi();
  EXPECT_EQ(window.router()->location(), QStringLiteral("/walls/w1/generator/t1"));
  EXPECT_EQ(editorOf(window), nullptr) << "the editor was popped";
  // No wait for the autosave comes between the press and this check: for an author the generate
  // button saves by itself before it leaves.
  EXPECT_TRUE(serverDocument("wallTemplates/t1")->data.contains("updatedAt")) << "saved before leaving";
}

// A missing document is a valid start: the id from the route becomes the new template's id, and
// its first save writes author and creation time as for a template begun from the "new" route. A
// read that fails is another case and is tested further below.
TEST_F(TemplateEditorScreenTest, AnEditLinkWithoutADocumentOpensANewTemplateUnderThatId) {
  const QString ben = signInAs("Ben", "ben@example.org");
  putWall(false);
  ProgramWindow window(*this, "/walls/w1/generator/fresh1/edit", 800);
  settleUi();
  TemplateEditorScreen* editor = editorOf(window);
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->phase(), TemplateEditorScreen::Phase::editing);
  EXPECT_TRUE(editor->editable()) << "the server said no such document exists";
  EXPECT_TRUE(editor->model()->isNew());
  EXPECT_EQ(editor->model()->templateId(), QStringLiteral("fresh1"));
  QTest::keyClicks(window.find<core::DorvTextField>("tedNameField"), QStringLiteral("Corner"));
  advanceUi(1200ms);
  const auto saved = serverDocument("wallTemplates/fresh1");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->data.value("authorId").toString(), ben);
  EXPECT_TRUE(saved->data.contains("createdAt"));
}

// The save is made to fail by the stored photo address, not by the network, so it fails again on
// each attempt. The indicator, its retry and the finishing button are tried in turn on the same
// unsaved change.
TEST_F(TemplateEditorScreenTest, AFailedSaveSaysSoAndItsRetryNamesTheCode) {
  const QString ada = signInAs("Ada", "ada@example.org");
  putWall(false);
  WallTemplate t = test::readyScreenTemplate(ada);
  // A photo from elsewhere, as an old copy may hold: the repository refuses to save it.
  t.photoUrl = QStringLiteral("http://127.0.0.1:9/elsewhere.jpg");
  // Written directly, because putTemplate() would replace the photo's address with one that the
  // repository accepts.
  serverWrite({Write::set("wallTemplates/t1", t.toMap())});
  ProgramWindow window(*this, "/walls/w1/generator/t1/edit", 800);
  settleUi();
  TemplateEditorScreen* editor = editorOf(window);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(window.press("tedStepChip_1"));
  auto* wide = window.find<QCheckBox>("tedWideLens");
  ASSERT_NE(wide, nullptr);
  // The toggle itself is valid; it is needed only so that the autosave has a change to write.
  QTest::mouseClick(wide, Qt::LeftButton, {}, QPoint(10, wide->height() / 2));
  advanceUi(1200ms);
  auto* indicator = window.find<QAbstractButton>("tedSaveIndicator");
  ASSERT_NE(indicator, nullptr);
  EXPECT_EQ(indicator->text(), QStringLiteral("Not saved – try again"));
  EXPECT_TRUE(editor->model()->current().wideLens) << "the working copy stays";
  ASSERT_TRUE(window.press("tedSaveIndicator"));
  settleUi();
  EXPECT_EQ(noteText(window), QStringLiteral("Something went wrong (invalid-argument)"));

  // Finishing stays with the error instead of leaving.
  ASSERT_TRUE(window.press("tedStepChip_7"));
  ASSERT_TRUE(window.press("tedGenerate"));
  settleUi();
  // The same screen object is still there, not a new one opened in its place, so the unsaved
  // working copy is kept.
  EXPECT_EQ(editorOf(window), editor);
  EXPECT_EQ(window.router()->location(), QStringLiteral("/walls/w1/generator/t1/edit"));
}

// The wall is hidden and belongs to carol, so Ben may not read Ada's template on it. The editor
// has to report this instead of treating the template as missing and offering a new one.
TEST_F(TemplateEditorScreenTest, ATemplateThatCannotBeReadSaysSo) {
  const QString ada = signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("walls/w2", {{"name", "Hidden"}, {"creatorId", "carol"}, {"hidden", true}})});
  putTemplate("t2", test::readyScreenTemplate(ada, QStringLiteral("w2")));
  signInAs("Ben", "ben@example.org");
  ProgramWindow window(*this, "/walls/w2/generator/t2/edit", 800);
  settleUi();
  TemplateEditorScreen* editor = editorOf(window);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->phase(), TemplateEditorScreen::Phase::failed);
  EXPECT_EQ(labelText(window, "tedLoadFailed"),
            QStringLiteral("The template could not be loaded. Check your connection."));
  // No name was loaded, so the bar keeps the title that an unnamed template has.
  EXPECT_EQ(title(window), QStringLiteral("New template"));
}

// Three windows per combination: Ada with a new template, Ada with a stored one and Ben as its
// reader. The checks are few, that the theme was applied and that the photo is visible; the
// pictures are for looking at.
TEST_F(TemplateEditorScreenTest, TheStepsLookRightInBothThemesAndTwoLanguages) {
  const QString ada = signInAs("Ada", "ada@example.org");
  putWall(true);
  WallTemplate t = test::readyScreenTemplate(ada);
  // Lens and camera are filled in, so that the photo panel has camera data to show, unlike the
  // picked photo in the first test.
  t.focal35 = 26;
  t.camMake = QStringLiteral("Pixel");
  t.camModel = QStringLiteral("7");
  t.focalMm = 4.2;
  t.mapX = 0.3;
  t.mapY = 0.6;
  putTemplate("t1", t);
  const QString ben = signInAs("Ben", "ben@example.org");
  (void)ben;
  loadImagesWith(std::make_shared<PaintedPhotos>());
  for (const QString& language : {QStringLiteral("sk"), QStringLiteral("ru")})
    for (const int width : {800, 1360})
      for (const bool dark : {false, true}) {
        const QString suffix = QStringLiteral("%1_%2_%3").arg(language).arg(width).arg(dark ? "dark" : "light");
        {
          // Each pass of the loops ends with Ben signed in, so Ada has to sign in again here. The
          // second block goes on as her, and the third switches to Ben.
          signInAs("Ada", "ada@example.org");
          ProgramWindow window(*this, "/walls/w1/generator/new", width, language);
          settleUi();
          if (dark)
            darken(window);
          else
            lighten(window);
          // Makes sure that the theme really changed before the pictures are taken; otherwise a
          // file named "dark" could show the light theme.
          EXPECT_EQ(core::AppTheme::current().dark, dark) << suffix.toStdString();
          ASSERT_NE(editorOf(window), nullptr);
          const QImage info = shoot(window, "info_" + suffix);
          QWidget* mapShown = window.find("tedMapImage");
          ASSERT_NE(mapShown, nullptr);
          // The map also comes from PaintedPhotos, so a point 3 % from its left edge shows plain
          // background if the picture was loaded and drawn.
          EXPECT_TRUE(showsTheWall(info, mapShown, {mapShown->width() * 0.03, mapShown->height() * 0.5}))
              << suffix.toStdString();
          QTest::keyClicks(window.find<core::DorvTextField>("tedNameField"), QStringLiteral("Sever"));
          QWidget* map = window.find("tedMapImage");
          ASSERT_NE(map, nullptr);
          QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(map->width() / 3, map->height() / 2));
          // The button works only once both the name and the place are set, so this press also
          // proves that the two inputs above were taken.
          ASSERT_TRUE(window.press("tedInfoNext"));
          shoot(window, "photo_intro_" + suffix);
        }
        {
          ProgramWindow window(*this, "/walls/w1/generator/t1/edit", width, language);
          settleUi();
          if (dark)
            darken(window);
          else
            lighten(window);
          EXPECT_EQ(core::AppTheme::current().dark, dark) << suffix.toStdString();
          ASSERT_TRUE(window.press("tedStepChip_1"));
          EXPECT_TRUE(canvasShowsTheWall(shoot(window, "photo_panel_" + suffix), window)) << suffix.toStdString();
        }
        {
          signInAs("Ben", "ben@example.org");
          ProgramWindow window(*this, "/walls/w1/generator/t1/edit", width, language);
          settleUi();
          if (dark)
            darken(window);
          else
            lighten(window);
          EXPECT_EQ(core::AppTheme::current().dark, dark) << suffix.toStdString();
          ASSERT_TRUE(window.find("tedReadOnlyBanner")->isVisible());
          EXPECT_TRUE(canvasShowsTheWall(shoot(window, "readonly_" + suffix), window)) << suffix.toStdString();
        }
      }
}

// Slovak is used because its decimal sign is a comma. Typed values pass through three kinds of
// outcome: taken, ignored when they are no number or cancelled, and limited when they are out of
// range.
TEST_F(TemplateEditorScreenTest, AStepperValueTakesATypedNumberOfMetres) {
  const QString ada = signInAs("Ada", "ada@example.org");
  putWall(false);
  putTemplate("t1", test::readyScreenTemplate(ada));  // one section of 4 m
  ProgramWindow window(*this, "/walls/w1/generator/t1/edit", 800, "sk");
  settleUi();
  TemplateEditorScreen* editor = editorOf(window);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(window.press("tedStepChip_2"));
  // Opens the value's dialog, types over its text and ends it with `how`: a button or Enter.
  auto typeInto = [&](const QString& value, const QString& text, const QString& how) {
    // An ASSERT in a lambda leaves only the lambda: the test is marked as failed, but the caller
    // carries on with its next line.
    ASSERT_TRUE(window.press(value));
    settleUi();
    auto* field = window.find<core::DorvTextField>("tedNumberField");
    ASSERT_NE(field, nullptr);
    // The dialog opens with the present value in the field, so it is selected first; otherwise the
    // typed digits would be added to it.
    field->selectAll();
    QTest::keyClicks(field, text);
    if (how == "enter")
      QTest::keyClick(field, Qt::Key_Return);
    else
      ASSERT_TRUE(window.press(how));
    settleUi();
    EXPECT_EQ(window.find("tedNumberDialog"), nullptr) << "closed";
  };

  // The first dialog is walked through by hand instead of with typeInto, so that its title,
  // starting text, focus, unit and buttons can be checked while it is open.
  ASSERT_TRUE(window.press("tedTotalValue"));
  settleUi();
  ASSERT_NE(window.find("tedNumberDialog"), nullptr);
  EXPECT_EQ(labelText(window, "dialogTitle"), QStringLiteral("Celková výška steny (pozdĺž steny)"));
  auto* field = window.find<core::DorvTextField>("tedNumberField");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), QStringLiteral("4,0")) << "one decimal with a comma";
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(labelText(window, "tedNumberSuffix"), QStringLiteral("m"));
  shoot(window, "number_dialog_sk_800");
  EXPECT_EQ(window.find<QAbstractButton>("tedNumberOk")->text(), QStringLiteral("OK"));
  EXPECT_EQ(window.find<QAbstractButton>("tedNumberCancel")->text(), QStringLiteral("Zrušiť"));
  field->selectAll();
  QTest::keyClicks(field, QStringLiteral("2,5"));
  ASSERT_TRUE(window.press("tedNumberOk"));
  settleUi();
  EXPECT_EQ(window.find("tedNumberDialog"), nullptr);
  EXPECT_EQ(labelText(window, "tedTotalValue"), QStringLiteral("2,5 m"));
  EXPECT_DOUBLE_EQ(editor->model()->current().sections[0].length, 2.5);

  typeInto("tedTotalValue", QStringLiteral("dva"), "enter");
  EXPECT_EQ(labelText(window, "tedTotalValue"), QStringLiteral("2,5 m")) << "a word changes nothing";
  typeInto("tedTotalValue", QStringLiteral("7"), "tedNumberCancel");
  EXPECT_EQ(labelText(window, "tedTotalValue"), QStringLiteral("2,5 m")) << "nor does Cancel";
  // Two limits apply in turn: the total is cut from 40 to 30, and then the only section takes at
  // most 15, so the total shown is 15.
  typeInto("tedTotalValue", QStringLiteral("40"), "enter");
  EXPECT_EQ(labelText(window, "tedTotalValue"), QStringLiteral("15,0 m")) << "30 m, and the section stops at 15";

  ASSERT_TRUE(window.press("tedSection0Value"));
  settleUi();
  EXPECT_EQ(labelText(window, "dialogTitle"), QStringLiteral("Dĺžka časti 1"));
  ASSERT_TRUE(window.press("tedNumberCancel"));
  settleUi();
  // A point is accepted as the decimal sign as well, although the result is shown with a comma.
  typeInto("tedSection0Value", QStringLiteral("3.5"), "tedNumberOk");
  EXPECT_EQ(labelText(window, "tedSection0Value"), QStringLiteral("3,5 m"));
  // A negative number is still a number, so it is not ignored like a word but raised to the
  // shortest length, 0.2 m.
  typeInto("tedSection0Value", QStringLiteral("-1"), "enter");
  EXPECT_DOUBLE_EQ(editor->model()->current().sections[0].length, 0.2) << "the caller clamps";
  advanceUi(1300ms);
  EXPECT_DOUBLE_EQ(serverDocument("wallTemplates/t1")->data.value("lengths").toArray().at(0).toDouble(), 0.2);

  // A reader's values open nothing.
  signInAs("Ben", "ben@example.org");
  ProgramWindow reader(*this, "/walls/w1/generator/t1/edit", 800);
  settleUi();
  ASSERT_TRUE(reader.press("tedStepChip_2"));
  // The press succeeds because the value is there for a reader too; what must not follow is the
  // dialog.
  ASSERT_TRUE(reader.press("tedTotalValue"));
  settleUi();
  EXPECT_EQ(reader.find("tedNumberDialog"), nullptr);
  EXPECT_FALSE(reader.find<QAbstractButton>("tedTotalPlus")->isEnabled());
}

// A hold detector the test answers by hand, bound into the session the way the hold-detection
// feature binds its own.
class HandDetector {
 public:
  // The functions keep a pointer to this detector, so it has to outlive the windows that use them.
  // The tests declare it before their windows, which are then destroyed first.
  routes::editor::HoldDetection detection() {
    routes::editor::HoldDetection d;
    d.modelPath = [this](platform::state::ProviderContainer&) { return model(); };
    // The callback in the last parameter is not used: a run here gives one result at the end and
    // reports nothing on the way.
    d.run = [this](QString path, routes::editor::DetectImageSource image, std::function<void(int)>) {
      return run(std::move(path), std::move(image));
    };
    d.openModuleInfo = [this](QWidget*) { ++pages; };
    return d;
  }
  // Answers the run that waits.
  void answer(const QList<holddetect::ScannedHold>& found) { pending.complete(found); }
  // The waiting run receives the exception at its co_await and passes it on, so the editor sees a
  // detection that ended with an error.
  void fail() { pending.completeError(std::make_exception_ptr(std::runtime_error("detector failed"))); }

  // Counted as soon as a run starts, before its image is loaded, so a run that is still waiting is
  // included.
  int runs = 0;
  // Counts how often the editor asked for the module's page; with a model at hand it should stay
  // at 0.
  int pages = 0;
  QStringList paths;
  QList<QSize> images;
  // Belongs to the run started last. Each run replaces it, so answer() and fail() must be called
  // only after a run has begun, and once per run.
  platform::async::Completer<QList<holddetect::ScannedHold>> pending;

 private:
  platform::async::Task<std::optional<QString>> model() { co_return QStringLiteral("/modules/hold-detect/holds.bin"); }
  platform::async::Task<QList<holddetect::ScannedHold>> run(QString path, routes::editor::DetectImageSource image) {
    ++runs;
    paths.append(path);
    // Replaced before the first co_await, so that each run waits on a completer of its own; one
    // that was already completed by an earlier run could not be answered again.
    pending = {};
    platform::async::Task<QImage> loading = image();
    const QImage seen = co_await loading;
    // The size is noted after the image has arrived, which shows that the editor's image source
    // really delivered the photo.
    images.append(seen.size());
    platform::async::Task<QList<holddetect::ScannedHold>> waiting = pending.future();
    // The run stays suspended here until the test answers, which gives it time to look at the
    // running state.
    co_return co_await waiting;
  }
};

// The outline is a flat list of x and y, clockwise on the screen from the top left corner. Halves
// are given, hence the factor 4 in the area: half sizes 0.25 and 0.04 make a box of 0.5 by 0.08,
// which is 0.04.
holddetect::ScannedHold scannedBox(double cx, double cy, double halfWidth, double halfHeight) {
  return {.points = {cx - halfWidth, cy - halfHeight, cx + halfWidth, cy - halfHeight, cx + halfWidth, cy + halfHeight,
                     cx - halfWidth, cy + halfHeight},
          .centerX = cx,
          .centerY = cy,
          .area = 4 * halfWidth * halfHeight};
}

// The found holds are merged into those already there, as one undo step. Its result is kept for
// the photo, so pressing again after an undo brings it back without a second run.
TEST_F(TemplateEditorScreenTest, DetectionMergesTheFoundHoldsAndASecondPressBringsThemBack) {
  const QString ada = signInAs("Ada", "ada@example.org");
  putWall(false);
  putTemplate("t1", test::readyScreenTemplate(ada));  // 45 holds; the first row easy, medium, hard, ...
  loadImagesWith(std::make_shared<PaintedPhotos>());
  HandDetector detector;
  std::vector<platform::state::Override> overrides{
      routes::editor::holdDetectionProvider.overrideWithValue(detector.detection())};
  for (auto& o : deviceOverrides()) overrides.push_back(std::move(o));
  // The window gets the list of overrides itself here, because the detector has to be bound
  // together with the devices before the program starts.
  ProgramWindow window(
      "/walls/w1/generator/t1/edit", 800, [this] { settleUi(); }, std::move(overrides));
  TemplateEditorScreen* editor = editorOf(window);
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->model()->step(), TemplateStep::holds);
  auto* detect = window.find<core::DorvSoftButton>("tedDetectAll");
  ASSERT_NE(detect, nullptr);
  EXPECT_EQ(detect->text(), QStringLiteral("Detect all holds"));

  ASSERT_TRUE(window.press("tedDetectAll"));
  settleUi();
  ASSERT_EQ(detector.runs, 1);
  EXPECT_EQ(detector.paths, QStringList{"/modules/hold-detect/holds.bin"});
  EXPECT_EQ(detector.images, QList<QSize>{QSize(900, 1200)}) << "the photo through the image cache";
  detect = window.find<core::DorvSoftButton>("tedDetectAll");
  EXPECT_EQ(detect->text(), QStringLiteral("Detecting… 0 s"));
  EXPECT_FALSE(detect->hasAction()) << "disabled while it runs";
  // The label shows whole seconds, rounded down: 1250 ms read as 1 s, and 2250 ms after the next
  // wait as 2 s.
  advanceUi(1250ms);
  EXPECT_EQ(window.find<QAbstractButton>("tedDetectAll")->text(), QStringLiteral("Detecting… 1 s"));
  advanceUi(1000ms);
  EXPECT_EQ(window.find<QAbstractButton>("tedDetectAll")->text(), QStringLiteral("Detecting… 2 s"));

  // One outline over the first three holds of the top row, one on a free spot, and one that
  // compacts to two points.
  holddetect::ScannedHold thin{.points = {0.7, 0.7, 0.75, 0.75}, .centerX = 0.72, .centerY = 0.72, .area = 0};
  // The first box spans x 0.04 to 0.54 and y 0.06 to 0.14, over three holds of the top row. Those
  // three give way to one outline and the free box adds another: 45 - 3 + 2 = 44. The thin one is
  // left out.
  detector.answer({scannedBox(0.29, 0.1, 0.25, 0.04), scannedBox(0.05, 0.5, 0.03, 0.03), thin});
  settleUi();
  const QList<TemplateHold>& holds = editor->model()->current().holds;
  ASSERT_EQ(holds.size(), 44);
  // The 42 untouched holds keep their places 0 to 41, and the found ones are appended in the
  // detector's order as 42 and 43.
  EXPECT_EQ(holds[42].grip, HoldGrip::hard) << "the grip of the last of the three";
  EXPECT_EQ(holds[43].grip, HoldGrip::medium) << "a hold on a free spot is a normal one";
  EXPECT_TRUE(holds[43].outline.has_value());
  // The note counts the three outlines that the detector answered with, although only two of them
  // became holds.
  EXPECT_EQ(labelText(window, "tedDetectNote"), QStringLiteral("Holds detected: 3"));
  EXPECT_EQ(labelText(window, "tedCountTitle"), QStringLiteral("Holds: 44"));
  EXPECT_EQ(window.find<QAbstractButton>("tedDetectAll")->text(), QStringLiteral("Detect all holds"));
  advanceUi(1300ms);
  EXPECT_EQ(serverDocument("wallTemplates/t1")->data.value("holds").toArray().size(), 44);

  // Undo takes the whole detection back; the next press restores it without a run.
  ASSERT_TRUE(window.press("tedUndo"));
  settleUi();
  EXPECT_EQ(editor->model()->current().holds.size(), 45);
  // The press finds a result for this photo and puts it back, again as a step of its own that the
  // undo below can take away.
  ASSERT_TRUE(window.press("tedDetectAll"));
  settleUi();
  EXPECT_EQ(detector.runs, 1) << "the detector does not run twice on one photo";
  EXPECT_EQ(editor->model()->current().holds.size(), 44);
  EXPECT_EQ(labelText(window, "tedDetectNote"), QStringLiteral("Back to the state after detection."));
  ASSERT_TRUE(window.press("tedUndo"));
  settleUi();
  EXPECT_EQ(editor->model()->current().holds.size(), 45);
  EXPECT_EQ(detector.pages, 0);
}

// Three ends without new holds: the detector fails, the editor is closed while it runs, and there
// is no model at all. In each case the 45 holds have to remain.
TEST_F(TemplateEditorScreenTest, AFailedOrAbandonedDetectionLeavesTheHoldsAndWithoutAModelTheModulePageOpens) {
  const QString ada = signInAs("Ada", "ada@example.org");
  putWall(false);
  putTemplate("t1", test::readyScreenTemplate(ada));
  loadImagesWith(std::make_shared<PaintedPhotos>());
  HandDetector detector;
  // Builds a new list for each window, as the window takes its list over by move and a second one
  // could not use it again.
  auto withDetector = [&] {
    std::vector<platform::state::Override> overrides{
        routes::editor::holdDetectionProvider.overrideWithValue(detector.detection())};
    for (auto& o : deviceOverrides()) overrides.push_back(std::move(o));
    return overrides;
  };
  {
    ProgramWindow window(
        "/walls/w1/generator/t1/edit", 800, [this] { settleUi(); }, withDetector());
    ASSERT_TRUE(window.press("tedDetectAll"));
    settleUi();
    detector.fail();
    settleUi();
    EXPECT_EQ(labelText(window, "tedDetectNote"), QStringLiteral("The scan failed – mark the holds as before."));
    EXPECT_EQ(editorOf(window)->model()->current().holds.size(), 45);
    // A failed run must not leave an empty step behind, or the first undo would seem to do
    // nothing.
    EXPECT_EQ(editorOf(window)->model()->undoDepth(), 0);
  }
  {
    // Left while it runs: the late result changes nothing.
    ProgramWindow window(
        "/walls/w1/generator/t1/edit", 800, [this] { settleUi(); }, withDetector());
    ASSERT_TRUE(window.press("tedDetectAll"));
    settleUi();
    ASSERT_EQ(detector.runs, 2);
  }
  // Answers the second run after its window was destroyed. The box lies on a free spot, so a
  // result that was still applied would give 46 holds.
  detector.answer({scannedBox(0.05, 0.5, 0.03, 0.03)});
  settleUi();
  advanceUi(2000ms);
  EXPECT_EQ(serverDocument("wallTemplates/t1")->data.value("holds").toArray().size(), 45);

  // The program's own module: this desktop has no model, so its page opens.
  ProgramWindow window(*this, "/walls/w1/generator/t1/edit", 800);
  settleUi();
  ASSERT_TRUE(window.press("tedDetectAll"));
  settleUi();
  EXPECT_EQ(window.router()->location(), QStringLiteral("/hold-module"));
  EXPECT_EQ(editorOf(window), nullptr);
  // Going back shows the editor again with the template as it was and without a note, since no
  // detection took place.
  window.router()->pop();
  settleUi();
  ASSERT_NE(editorOf(window), nullptr);
  EXPECT_EQ(editorOf(window)->model()->current().holds.size(), 45);
  EXPECT_EQ(window.find("tedDetectNote"), nullptr);
}

// Qt tells the button that caused an event from the buttons held during it. A press passes left
// for both, a move passes no cause and left as held, and a release passes left as the cause with
// nothing held.
void journeyMouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent e(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(target, &e);
}

// A new climber's template from the first tap to a route on the wall, through the program's shell
// on the embedded backend: Ada creates it from the wall's template library, names and places it,
// picks a photo, sets two sections and the arm span, dots and outlines 30 holds, moves the top and
// feet lines, sorts easy and hard ones, generates routes, saves one and finds it on the wall page. Ben then opens her
// template: he may look, but has no handles, tools or working steppers, and the backend refuses
// his writes.
class TemplateEditorJourneyTest : public TemplateEditorScreenTest {
 protected:
  TemplateEditorScreen* editor(ProgramWindow& w) { return w.find<TemplateEditorScreen>("templateEditorScreen"); }
  // Opens a stepper value's dialog and types a number into it, confirmed with Enter.
  void typeMetres(ProgramWindow& w, const QString& value, const QString& text) {
    ASSERT_TRUE(w.press(value));
    settleUi();
    auto* field = w.find<core::DorvTextField>("tedNumberField");
    ASSERT_NE(field, nullptr);
    // The field opens with the present value; without the selection the new digits would join the
    // old ones.
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    settleUi();
  }
  // Takes fractions of the photo, so a test can name a hold by its place on the wall; what the
  // click does depends on the step and tool chosen at that time.
  void click(TemplateCanvas* canvas, double x, double y) {
    QTest::mouseClick(canvas->view(), Qt::LeftButton, {}, canvas->mapping().toScreen(x, y).toPoint());
    settleUi();
  }
  // Traces a ring round (x, y) with the outline tool.
  void trace(TemplateCanvas* canvas, double x, double y, double radius) {
    QWidget* view = canvas->view();
    const auto at = [&](int i) {
      const double a = 2 * M_PI * i / 32;
      // The vertical radius is scaled by 0.75 because the photo is 300 x 400: a radius of 0.04 is
      // 12 pixels across, and 0.04 * 0.75 of 400 is 12 as well, so the ring is round.
      return canvas->mapping().toScreen(x + radius * std::cos(a), y + radius * std::sin(a) * 0.75);
    };
    journeyMouse(view, QEvent::MouseButtonPress, at(0), Qt::LeftButton, Qt::LeftButton);
    // Step 32 is a full turn, so the stroke ends at the point where it was pressed and the ring is
    // closed.
    for (int i = 1; i <= 32; ++i) journeyMouse(view, QEvent::MouseMove, at(i), Qt::NoButton, Qt::LeftButton);
    journeyMouse(view, QEvent::MouseButtonRelease, at(32), Qt::LeftButton, Qt::NoButton);
    settleUi();
  }
  void chooseTool(ProgramWindow& w, int segment) {
    auto* tools = w.find<platform::ui::SegmentedButtons>("tedToolSelector");
    ASSERT_NE(tools, nullptr);
    QTest::mouseClick(tools, Qt::LeftButton, {}, tools->segmentRect(segment).center());
    settleUi();
  }
};

// The steps follow the editor's own order through its Next buttons, so each one also proves that
// the step before it was complete. The ids of the template and the route are carried out of Ada's
// part and used to check the server and then to open Ben's window.
TEST_F(TemplateEditorJourneyTest, ANewTemplateBecomesARouteOnTheWallAndStaysTheAuthorsOwn) {
  const QString ada = signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("walls/w1",
                          {{"name", "North"}, {"creatorId", "carol"}, {"mapImageUrl", "http://127.0.0.1:9/map.jpg"}})});
  loadImagesWith(std::make_shared<PaintedPhotos>());
  QString templateId;
  QString routeId;
  {
    ProgramWindow window(*this, "/walls/w1", 800);
    // The template library is pushed over the wall page, as a climber gets there, and its button
    // then opens the editor.
    window.router()->push(QStringLiteral("/walls/w1/generator"));
    settleUi();
    ASSERT_TRUE(window.press("genCreateTemplate"));
    settleUi();
    TemplateEditorScreen* screen = editor(window);
    ASSERT_NE(screen, nullptr);
    templateId = screen->model()->templateId();
    EXPECT_EQ(window.router()->location(), QStringLiteral("/walls/w1/generator/new"));

    // Name and place.
    QTest::keyClicks(window.find<core::DorvTextField>("tedNameField"), QStringLiteral("north corner"));
    QWidget* map = window.find("tedMapImage");
    ASSERT_NE(map, nullptr);
    QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(map->width() / 3, map->height() / 2));
    settleUi();
    ASSERT_TRUE(window.press("tedInfoNext"));

    // The photo.
    devices_.picker->selections.append({photoFile()});
    ASSERT_TRUE(window.press("tedPickPhoto"));
    settleUi();
    ASSERT_TRUE(screen->model()->current().hasPhoto()) << screen->model()->photoErrorReason().toStdString();

    // Two sections: 2 m upright at the floor, 3.5 m overhanging by 35 degrees above it.
    ASSERT_TRUE(window.press("tedNext"));
    ASSERT_EQ(screen->model()->step(), TemplateStep::sections);
    // The second section is already there, without a press on the button that adds one: after its
    // first photo a new template has two.
    typeMetres(window, "tedSection0Value", QStringLiteral("2"));
    // The comma is accepted as the decimal sign in the English program too.
    typeMetres(window, "tedSection1Value", QStringLiteral("3,5"));
    auto* angle = window.find<QAbstractSlider>("tedSectionSlider1");
    ASSERT_NE(angle, nullptr);
    angle->setFocus();
    // One press of the arrow key moves the slider by one step, which brings the overhang to 35
    // degrees.
    QTest::keyClick(angle, Qt::Key_Right);
    settleUi();
    ASSERT_EQ(screen->model()->current().sections.size(), 2);
    EXPECT_DOUBLE_EQ(screen->model()->current().sections[0].length, 2.0);
    EXPECT_DOUBLE_EQ(screen->model()->current().sections[1].length, 3.5);
    EXPECT_EQ(screen->model()->current().sections[1].angleDeg, 35);

    // The arm span at its default size.
    ASSERT_TRUE(window.press("tedNext"));
    // Kept for comparison: this radius still belongs to the lengths and angle from before the
    // edits above, and the default button computes it anew from the new profile.
    const double firstReach = screen->model()->current().reach.r;
    ASSERT_TRUE(window.press("tedReachDefault"));
    settleUi();
    EXPECT_NE(screen->model()->current().reach.r, firstReach) << "the new profile gives another span";

    // 30 holds in six rows from the top zone to below the feet line: 26 dots and 4 outlines.
    ASSERT_TRUE(window.press("tedNext"));
    ASSERT_EQ(screen->model()->step(), TemplateStep::holds);
    TemplateCanvas* canvas = screen->canvas();
    const double rows[] = {0.12, 0.28, 0.42, 0.56, 0.72, 0.88};
    const double cols[] = {0.15, 0.325, 0.5, 0.675, 0.85};
    // Marks four of the thirty places for the outline tool: columns 0, 2 and 4 of row 2 and column
    // 1 of row 3. The other 26 are dotted by a click.
    const auto outlined = [](int r, int c) { return (r == 2 && c % 2 == 0) || (r == 3 && c == 1); };
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 5; ++c)
        if (!outlined(r, c)) click(canvas, cols[c], rows[r]);
    ASSERT_EQ(screen->model()->current().holds.size(), 26);
    // The tool is switched after the dots are set, since it applies to what is done next on the
    // canvas; with it chosen, a stroke round a place makes an outline.
    chooseTool(window, 1);
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 5; ++c)
        if (outlined(r, c)) trace(canvas, cols[c], rows[r], 0.04);
    const QList<TemplateHold> holds = screen->model()->current().holds;
    ASSERT_EQ(holds.size(), 30);
    EXPECT_EQ(std::count_if(holds.begin(), holds.end(), [](const TemplateHold& h) { return h.outline.has_value(); }),
              4);

    // The zones: the top line a little lower, the feet line a little higher, by their middle handles.
    ASSERT_TRUE(window.press("tedNext"));
    ASSERT_EQ(screen->model()->step(), TemplateStep::zones);
    auto* zones = window.find<platform::ui::SegmentedButtons>("tedZoneSelector");
    ASSERT_NE(zones, nullptr);
    QTest::mouseClick(zones, Qt::LeftButton, {}, zones->segmentRect(2).center());
    settleUi();
    QWidget* topMiddle = window.find("tedTopHandle1");
    ASSERT_NE(topMiddle, nullptr);
    // The line starts at 0.2, so 0.04 of the photo's height brings it to 0.24, between the first
    // row of holds at 0.12 and the second at 0.28.
    dragBy(topMiddle, {0, 0.04 * canvas->photoRect().height()});
    settleUi();
    EXPECT_NEAR(screen->model()->current().top.left, 0.24, 0.01);
    zones = window.find<platform::ui::SegmentedButtons>("tedZoneSelector");  // the card was built again
    ASSERT_NE(zones, nullptr);
    QTest::mouseClick(zones, Qt::LeftButton, {}, zones->segmentRect(1).center());
    settleUi();
    QWidget* feetMiddle = window.find("tedFeetHandle1");
    ASSERT_NE(feetMiddle, nullptr);
    // Negative is upwards on the screen: the feet line goes from 0.84 to 0.82 and still leaves the
    // lowest row, at 0.88, below it.
    dragBy(feetMiddle, {0, -0.02 * canvas->photoRect().height()});
    settleUi();
    EXPECT_NEAR(screen->model()->current().feet.left, 0.82, 0.01);
    // Only the row at 0.12 lies above the line, and it has five columns.
    EXPECT_EQ(screen->model()->current().topHolds(), 5);

    // The easy and hard holds are sorted by a click.
    ASSERT_TRUE(window.press("tedNext"));
    ASSERT_EQ(screen->model()->step(), TemplateStep::easyHolds);
    // Three holds of the lowest row and two of the second make the five easy ones. The holds were
    // medium, so one click each is enough; a second one would put them back.
    for (const int c : {0, 2, 4}) click(canvas, cols[c], rows[5]);
    for (const int c : {1, 3}) click(canvas, cols[c], rows[1]);
    ASSERT_TRUE(window.press("tedNext"));
    // The step has changed, so the same kind of click now marks hard holds: two in the top row and
    // one in the middle of row 3. They are other holds than the easy ones, which keeps the counts
    // at 5 and 3.
    for (const int c : {0, 4}) click(canvas, cols[c], rows[0]);
    click(canvas, cols[2], rows[3]);
    const WallTemplate& sorted = screen->model()->current();
    EXPECT_EQ(sorted.countWhere([](const TemplateHold& h) { return h.grip == HoldGrip::easy; }), 5);
    EXPECT_EQ(sorted.countWhere([](const TemplateHold& h) { return h.grip == HoldGrip::hard; }), 3);
    EXPECT_TRUE(sorted.missing().isEmpty());

    // Routes are generated; the first one is saved.
    auto* generate = window.find<QAbstractButton>("tedGenerate");
    ASSERT_NE(generate, nullptr);
    ASSERT_TRUE(generate->isEnabled());
    ASSERT_TRUE(window.press("tedGenerate"));
    settleUi();
    EXPECT_EQ(window.router()->location(), QStringLiteral("/walls/w1/generator/") + templateId);
    EXPECT_EQ(editor(window), nullptr) << "the editor made way for the generator";
    GeneratorScreen* generator = nullptr;
    // The routes' seeds are random: a route the generator found nothing for shows as failed, and
    // the climber moves on to the next one, as on screen.
    for (int i = 0; i < 40; ++i) {
      // The screen is looked up and its state and entry are checked for null on each pass, because
      // they may not exist yet. The loop gives up after 40 passes of 500 ms, and the assertion
      // behind it then fails.
      generator = window.find<GeneratorScreen>("generatorScreen");
      if (generator && generator->state() && generator->state()->current() && generator->state()->current()->ready())
        break;
      if (generator && generator->state() && generator->state()->current() && generator->state()->current()->failed())
        window.press("genNextRoute");
      advanceUi(500ms);
    }
    ASSERT_TRUE(generator && generator->state() && generator->state()->current() &&
                generator->state()->current()->ready());
    // The entry itself is kept, so the result of the save is read from the route that was saved,
    // whatever the generator shows by then.
    const EntryPtr entry = generator->state()->current();
    ASSERT_TRUE(window.press("genSaveButton"));
    // Ends as soon as the entry has an id or reports a failure, and after 20 passes of 200 ms at
    // the latest. Only the id counts as success below.
    for (int i = 0; i < 20 && !entry->savedId && !entry->saveFailed; ++i) advanceUi(200ms);
    ASSERT_TRUE(entry->savedId.has_value());
    routeId = *entry->savedId;
    window.router()->go(QStringLiteral("/walls/w1"));
    settleUi();
    EXPECT_NE(window.find("routeCard_" + routeId), nullptr) << "on the wall page";
  }
  const auto stored = serverDocument("wallTemplates/" + templateId);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->data.value("holds").toArray().size(), 30);
  EXPECT_EQ(stored->data.value("authorId").toString(), ada);
  const auto route = serverDocument("walls/w1/routes/" + routeId);
  ASSERT_TRUE(route.has_value());
  // The stored route is read through the program's own conversion, which shows that it points back
  // to the template it was generated from.
  EXPECT_EQ(routes::ClimbingRoute::fromMap(routeId, route->data).templateId, templateId);

  // Ben looks at Ada's template.
  signInAs("Ben", "ben@example.org");
  ProgramWindow window(*this, "/walls/w1", 800);
  window.router()->push(QStringLiteral("/walls/w1/generator/%1/edit").arg(templateId));
  settleUi();
  TemplateEditorScreen* screen = editor(window);
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->phase(), TemplateEditorScreen::Phase::editing);
  EXPECT_FALSE(screen->editable());
  EXPECT_TRUE(window.find("tedReadOnlyBanner") != nullptr);
  // The template has a name and a photo, so it opens on the holds. That is the step where the
  // tools, the detection and the undo would be, which makes their absence below meaningful.
  EXPECT_EQ(screen->model()->step(), TemplateStep::holds);
  EXPECT_EQ(window.find("tedDetectAll"), nullptr);
  EXPECT_EQ(window.find("tedToolSelector"), nullptr);
  EXPECT_EQ(window.find("tedUndo"), nullptr);
  // The point lies above the top row and no hold is there, so in an editor that may edit this
  // click would set a new dot.
  click(screen->canvas(), 0.5, 0.05);
  EXPECT_EQ(screen->model()->current().holds.size(), 30) << "a click adds nothing";
  // These are the steps on which an author has handles: the bounds, the reach circle and the zone
  // lines.
  for (const int step : {2, 3, 5}) {
    ASSERT_TRUE(window.press(QStringLiteral("tedStepChip_%1").arg(step)));
    settleUi();
    for (QWidget* handle : screen->canvas()->handleWidgets()) EXPECT_FALSE(handle->isVisible()) << step;
  }
  ASSERT_TRUE(window.press("tedStepChip_2"));
  settleUi();
  EXPECT_FALSE(window.find<QAbstractButton>("tedTotalPlus")->isEnabled());
  EXPECT_FALSE(window.find<QAbstractButton>("tedSection0Minus")->isEnabled());
  EXPECT_FALSE(window.find<QAbstractSlider>("tedSectionSlider0")->isEnabled());
  EXPECT_EQ(window.find("tedAddSection"), nullptr);
  ASSERT_TRUE(window.press("tedTotalValue"));
  settleUi();
  EXPECT_EQ(window.find("tedNumberDialog"), nullptr);

  // Past the screen, the backend refuses his write of her template.
  WallTemplate changed = screen->model()->current();
  changed.name = QStringLiteral("Ben's");
  // The repository is called directly in Ben's own session, past the editor that would not let him
  // change anything. So the refusal has to come from the backend's rules and not from the screen.
  const auto writing = platform::async::test::capture(
      window.container().read(wallTemplateRepositoryProvider)->save(changed, /*isNew=*/false));
  settleUi();
  ASSERT_TRUE(writing->done);
  // The error is checked to exist before it is described; a write that went through would stop the
  // test here.
  ASSERT_TRUE(writing->error);
  EXPECT_TRUE(platform::async::describeError(writing->error).contains("permission-denied"))
      << platform::async::describeError(writing->error).toStdString();
  advanceUi(2000ms);
  // The name is the one that Ada typed as "north corner", cleaned when it was saved, and not
  // Ben's.
  EXPECT_EQ(serverDocument("wallTemplates/" + templateId)->data.value("name").toString(),
            QStringLiteral("North corner"));
}

}  // namespace
}  // namespace dorv::generator
