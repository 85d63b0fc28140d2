/*
 * Checks what an image picker hands back: the path, name, size and format of each picture, and
 * whether it can be read. FakeImagePicker takes the chosen files from its selections, so most
 * tests need no dialog; the last two open a real QFileDialog and steer it from outside. The
 * fixture writes the source pictures into a temporary data folder, and copies made by the picker
 * are expected in the temporary folder of dirs_, apart from the sources.
 */
#include "platform/device/directories.h"
#include "platform/device/image_picker.h"
#include "tests/platform/device/await_task.h"
#include "tests/support/pick_check_files.h"
#include "tests/support/temp_data_dir.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>

#include <gtest/gtest.h>

namespace dorv::platform::device {
namespace {

using test::awaitValue;

class ImagePickerTest : public ::testing::Test {
 protected:
  // Saving under a name already used replaces the file, which lets a table of cases reuse one
  // source name.
  QString picture(const char* name, int w, int h, const char* format = "PNG") {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor(20, 120, 200, 255));
    const QString path = data_.filePath(name);
    EXPECT_TRUE(image.save(path, format));
    return path;
  }
  static QSize sizeOf(const QString& path) { return QImageReader(path).size(); }
  static QByteArray formatOf(const QString& path) { return QImageReader(path).format(); }

  dorv::test::TempDataDir data_;
  // The picker is built from the directories and these from the data folder's path, so the three
  // fields must stay in this order.
  FolderDirectories dirs_{data_.path()};
  FakeImagePicker picker_{dirs_};
};

TEST_F(ImagePickerTest, LargerPicturesAreScaledDownAndReencoded) {
  struct Case {
    const char* name;
    QSize source;
    ImagePickOptions options;
    QSize expected;
    bool copied;
  };
  // Both limits hold at once and the proportions stay: 4000x3000 within 1800x1800 is scaled by
  // 0.45 to 1800x1350, and 3000x4000 within 2400x2400 by 0.6 to 1800x2400. A quality alone already
  // forces a new JPEG at the same size; with no quality and nothing to shrink, the source path
  // itself comes back.
  const Case cases[] = {
      {"landscape", {4000, 3000}, {1800, 1800, 78}, {1800, 1350}, true},
      {"portrait", {3000, 4000}, {2400, 2400, 88}, {1800, 2400}, true},
      {"small, quality only", {1600, 900}, {1800, 1800, 78}, {1600, 900}, true},
      {"width limit only", {1000, 500}, {400, std::nullopt, std::nullopt}, {400, 200}, true},
      {"fits, full quality", {800, 600}, {1800, 1800, std::nullopt}, {800, 600}, false},
      {"no options", {800, 600}, {}, {800, 600}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString source = picture("source.png", c.source.width(), c.source.height());
    picker_.selections = {{source}};
    const auto picked = awaitValue(picker_.pickImage(c.options));
    ASSERT_TRUE(picked);
    EXPECT_EQ(sizeOf(picked->path), c.expected);
    EXPECT_EQ(picked->path != source, c.copied);
    if (c.copied) {
      EXPECT_EQ(formatOf(picked->path), "jpeg");
      EXPECT_TRUE(picked->path.startsWith(dirs_.temporary()));
      EXPECT_EQ(picked->name, "source.jpg");
    }
    EXPECT_EQ(sizeOf(source), c.source) << "the user's file is left as it was";
  }
}

TEST_F(ImagePickerTest, AFileThatIsNotAPictureIsHandedOverUnchanged) {
  const QString path = data_.filePath("broken.jpg");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The name and the first two bytes promise a JPEG, but no picture follows, so the picker can't
  // rely on either of them.
  f.write("\xFF\xD8 not really");
  f.close();
  picker_.selections = {{path}};
  const auto picked = awaitValue(picker_.pickImage({1800, 1800, 78}));
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->path, path);
  EXPECT_FALSE(picked->readable);
}

TEST_F(ImagePickerTest, EveryPickedFileIsReadWholeAndTheUnreadableOnesAreMarkedByName) {
  const QList<::dorv::test::PickCheckFile> files = ::dorv::test::pickCheckFiles();
  QStringList paths = ::dorv::test::writePickCheckFiles(data_.filePath("picked"), files);
  // This picture is added to the paths but not to files, so if it were refused, the names compared
  // at the end would differ.
  paths.append(picture("large.jpg", 4000, 3000, "JPEG"));
  // The first options lead to re-encoding and the second to handing over the original, and both
  // ways must mark the same files as unreadable.
  for (const ImagePickOptions& options : {ImagePickOptions{1800, 1800, 78}, ImagePickOptions{}}) {
    picker_.selections = {paths};
    // A limit of 0 means no cap: as many pictures come back as were chosen.
    const QList<PickedImage> picked = awaitValue(picker_.pickMultiImage(options, 0));
    ASSERT_EQ(picked.size(), paths.size());
    QStringList refused;
    for (const PickedImage& p : picked) {
      if (p.readable) {
        EXPECT_FALSE(readPhotoFile(p.path).isNull()) << p.name.toStdString();
        continue;
      }
      refused.append(p.name);
      EXPECT_TRUE(paths.contains(p.path)) << "an unreadable file is never copied";
    }
    EXPECT_EQ(refused, ::dorv::test::unreadableNames(files));
  }
}

TEST_F(ImagePickerTest, SeveralPicturesAreCappedInTheDialogsOrder) {
  const QString a = picture("a.png", 10, 10), b = picture("b.png", 10, 10), c = picture("c.png", 10, 10);
  picker_.selections = {{a, b, c}};
  const auto picked = awaitValue(picker_.pickMultiImage({}, 2));
  // The limit of 2 drops the third file and keeps the first two in order; with no options the
  // paths are those of the sources.
  EXPECT_EQ(picked, (QList<PickedImage>{{a, "a.png"}, {b, "b.png"}}));
  EXPECT_EQ(picker_.requests, QList<bool>{true});
}

TEST_F(ImagePickerTest, CancellingPicksNothing) {
  // An empty selection stands for a cancelled dialog, which is a normal result and not an error:
  // no value for one picture, an empty list for several.
  picker_.selections = {{}};
  EXPECT_EQ(awaitValue(picker_.pickImage({})), std::nullopt);
  EXPECT_TRUE(awaitValue(picker_.pickMultiImage({}, 5)).isEmpty());
}

TEST_F(ImagePickerTest, TheFileDialogReturnsTheChosenFileOrNothing) {
  const QString photo = picture("wall.png", 3000, 1500);
  FileDialogImagePicker picker(dirs_);
  // The picker gives out no handle to its dialog, so it is looked up among the top-level windows.
  // The visibility check skips an earlier dialog that is closed but perhaps not yet deleted.
  auto findDialog = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
    return static_cast<QFileDialog*>(nullptr);
  };

  // The task can't finish before the dialog is answered, so it is captured and not awaited; the
  // dialog must be open as soon as capture returns.
  auto chosen = async::test::capture(picker.pickImage({1600, 1600, 85}));
  QFileDialog* dialog = findDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
  dialog->selectFile(photo);
  // QFileDialog declares accept() as protected, so it is called by name through the meta-object.
  QMetaObject::invokeMethod(dialog, "accept");
  ASSERT_TRUE(async::test::processEventsUntil([&] { return chosen->done; }));
  // There are two layers here: the task must have delivered a result, and that result must hold a
  // picture and not a cancellation.
  ASSERT_TRUE(chosen->value && *chosen->value);
  // The width is the tighter limit: 3000 shrinks to 1600, and 1500 by the same factor to 800.
  EXPECT_EQ(sizeOf((*chosen->value)->path), QSize(1600, 800));

  auto cancelled = async::test::capture(picker.pickMultiImage({}, 3));
  dialog = findDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
  dialog->reject();
  ASSERT_TRUE(async::test::processEventsUntil([&] { return cancelled->done; }));
  ASSERT_TRUE(cancelled->value);
  EXPECT_TRUE(cancelled->value->isEmpty());
}

// The dialog carries the title it was given in the language in use, and its file filter names no
// word of its own, only the patterns.
TEST_F(ImagePickerTest, TheFileDialogShowsTheGivenTitleAndAFilterWithoutWords) {
  FileDialogImagePicker::setDialogTitle(QStringLiteral("Vybrať z galérie"));
  FileDialogImagePicker picker(dirs_);
  auto cancelled = async::test::capture(picker.pickMultiImage({}, 3));
  QFileDialog* dialog = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Vybrať z galérie"));
  ASSERT_EQ(dialog->nameFilters().size(), 1);
  EXPECT_FALSE(dialog->nameFilters().first().contains(QStringLiteral("Images")));
  EXPECT_TRUE(dialog->nameFilters().first().contains(QStringLiteral("*.jpg")));
  dialog->reject();
  ASSERT_TRUE(async::test::processEventsUntil([&] { return cancelled->done; }));
  // The title belongs to the class and not to one picker, so it is emptied again for the tests
  // that run later.
  FileDialogImagePicker::setDialogTitle(QString());
}

}  // namespace
}  // namespace dorv::platform::device
