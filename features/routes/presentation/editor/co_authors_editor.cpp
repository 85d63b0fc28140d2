/*
 * Shows the co-authors as chips and turns taps on them into new id and name lists. The constructor
 * builds just the frame; rebuild fills it from params_ and is run again by setParams and by a
 * language change. Removing a chip or picking a person edits copies of the lists and hands them to
 * onChanged, so the row shows the change once the owner calls setParams. Callbacks and the waiting
 * add() hold a token of lifetime_, because the widget may be destroyed before they run.
 */
#include "features/routes/presentation/editor/co_authors_editor.h"

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/widgets/author_chip.h"
#include "core/widgets/badges.h"
#include "core/widgets/interaction.h"
#include "features/routes/domain/authors.h"
#include "features/routes/presentation/editor/co_author_picker.h"
#include "features/users/presentation/person_picker.h"
#include "platform/ui/icon.h"
#include "platform/ui/scroll_view.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace dorv::routes::editor {

namespace async = platform::async;
using core::AppColors;
using core::AppColorsX;

namespace {
constexpr int kTitleGap = 2;
constexpr int kChipGap = 8;
constexpr int kAddIcon = 18;
constexpr int kAddPadX = 12;
constexpr int kAddHeight = 36;
constexpr int kAddRadius = 18;
constexpr int kAddPixels = 14;

// The action chip that opens the picker: a person-add icon and the label, outlined.
class AddChipFace final : public QWidget {
 public:
  explicit AddChipFace(QString label, QWidget* parent = nullptr) : QWidget(parent), label_(std::move(label)) {
    // Mouse events pass through to the KeyTapDetector that wraps this face and handles the tap.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const QSize s = measure();
    setFixedSize(s);
  }
  // Uses the same font as paintEvent, so the two must change together. A label 70.2 px wide gives
  // 24 + 18 + 6 + 70.2 = 118.2, rounded up to 119 so that the last letter is not cut.
  QSize measure() const {
    QFont f;
    f.setPixelSize(kAddPixels);
    f.setWeight(QFont::DemiBold);
    const double w = kAddPadX * 2 + kAddIcon + 6 + QFontMetricsF(f).horizontalAdvance(label_);
    return {int(std::ceil(w)), kAddHeight};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors c = AppColorsX::col(this);
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.card);
    // The half-pixel inset keeps the 1 px outline wholly inside the widget, where it is not
    // clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kAddRadius, kAddRadius);
    platform::ui::Icon(QStringLiteral("person_add"), kAddIcon, c.accent)
        .paint(p, QRectF(kAddPadX, (height() - kAddIcon) / 2.0, kAddIcon, kAddIcon));
    QFont f;
    f.setPixelSize(kAddPixels);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(c.accent);
    p.drawText(QRectF(kAddPadX + kAddIcon + 6, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
  }

 private:
  QString label_;
};
}  // namespace

CoAuthorsEditor::CoAuthorsEditor(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("coAuthorsEditor"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kTitleGap);
  titleHost_ = new QWidget;
  titleLayout_ = new QVBoxLayout(titleHost_);
  titleLayout_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(titleHost_);
  scroll_ = new platform::ui::ScrollView(Qt::Horizontal);
  scroll_->setObjectName(QStringLiteral("coAuthorsRow"));
  row_ = new QWidget;
  rowLayout_ = new QHBoxLayout(row_);
  rowLayout_->setContentsMargins(0, 0, 0, 0);
  rowLayout_->setSpacing(kChipGap);
  scroll_->setWidget(row_);
  column->addWidget(scroll_);
  // Title, info and add label may come from the localisations, so a new language needs the whole
  // content built again.
  core::onLanguageChange(this, [this] { rebuild(); });
}

// Ends the tokens before the base class deletes the chips, so a callback or a resumed add() finds
// them dead and leaves this object alone.
CoAuthorsEditor::~CoAuthorsEditor() { lifetime_.end(); }

void CoAuthorsEditor::setParams(Params params) {
  params_ = std::move(params);
  rebuild();
}

void CoAuthorsEditor::rebuild() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  // takeAt hands over just the layout item; the widget stays a child of titleHost_ and must be
  // hidden and deleted separately.
  while (QLayoutItem* item = titleLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  titleLayout_->addWidget(new core::InfoTitle(params_.title.value_or(l.coAuthorsTitle()),
                                              params_.info.value_or(l.coAuthorsInfo(params_.maxCoAuthors))));

  // The chips go after this event: the rebuild may come from a chip's own remove or add tap.
  while (QLayoutItem* item = rowLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    // The trailing stretch is an item without a widget, so deleting the item is all it needs.
    delete item;
  }
  // No pointer may remain to chips that are now waiting for deletion.
  chips_.clear();
  add_ = nullptr;
  const QList<core::AuthorRef> authors =
      authorsFrom(params_.coAuthorIds, params_.coAuthorNames, params_.ownerId, params_.ownerName);
  const bool removable = params_.removable.value_or(params_.editable);
  // The owner's chip, when there is one, is index 0 and never removable.
  const bool hasOwner = !params_.ownerId.isEmpty() || !params_.ownerName.isEmpty();
  for (int i = 0; i < authors.size(); ++i) {
    const bool owner = hasOwner && i == 0;
    if (owner && !params_.showOwner) continue;
    // Keeps the numbering of removeAt, where 0 is the owner. Without an owner the first author
    // gets index 1, and removeAt(1) drops co-author 0. This relies on authorsFrom returning the
    // co-authors in the order of coAuthorIds.
    const int index = hasOwner ? i : i + 1;
    std::function<void()> onRemove;
    if (removable && index > 0)
      onRemove = [this, index, alive = lifetime_.token()] {
        if (alive) removeAt(index);
      };
    auto* chip = new core::AuthorChip(authors[i], owner, std::move(onRemove));
    chip->setObjectName(QStringLiteral("coAuthorChip_%1").arg(index));
    chips_.append(chip);
    rowLayout_->addWidget(chip, 0, Qt::AlignVCenter);
  }
  if (params_.editable && params_.coAuthorIds.size() < params_.maxCoAuthors) {
    auto* tap = new core::KeyTapDetector(new AddChipFace(params_.addLabel.value_or(l.coAuthorsAdd())),
                                         [this, alive = lifetime_.token()] {
                                           if (alive) async::detach(add());
                                         });
    tap->setObjectName(QStringLiteral("coAuthorsAdd"));
    tap->setRingRadius(kAddRadius);
    tap->setCursor(Qt::PointingHandCursor);
    add_ = tap;
    rowLayout_->addWidget(tap, 0, Qt::AlignVCenter);
  }
  rowLayout_->addStretch(1);
  // The row is at least as high as the add chip, even when that chip is absent, and grows to the
  // tallest author chip.
  int height = kAddHeight;
  for (QWidget* chip : chips_) height = std::max(height, chip->sizeHint().height());
  scroll_->setFixedHeight(height);
  updateGeometry();
}

// An index of 0 or past the end is ignored. With ids a, b, c and the single name A, index 2 gives
// i = 1: the ids become a, c and the names stay as they are.
void CoAuthorsEditor::removeAt(int index) {
  const int i = index - 1;
  if (i < 0 || i >= params_.coAuthorIds.size()) return;
  QStringList ids = params_.coAuthorIds;
  QStringList names = params_.coAuthorNames;
  ids.removeAt(i);
  if (i < names.size()) names.removeAt(i);
  // The callback is copied first, since it may call setParams and so replace params_.onChanged
  // while it is still running.
  if (auto f = params_.onChanged) f(ids, names);
}

// Waits for a picker, then reports the lists with the picked person at the end. People already in
// the route, the owner included, are handed to the picker as those to leave out.
async::Task<void> CoAuthorsEditor::add() {
  QSet<QString> leaveOut(params_.coAuthorIds.begin(), params_.coAuthorIds.end());
  if (!params_.ownerId.isEmpty()) leaveOut.insert(params_.ownerId);
  // Taken before the first wait, as the widget may be gone when the coroutine resumes.
  const async::AliveToken alive = lifetime_.token();
  std::optional<core::AuthorRef> picked;
  // A picker given in the params takes precedence over usePersonPicker.
  if (params_.picker) {
    async::Task<std::optional<core::AuthorRef>> picking = params_.picker(this, params_.ownerId, leaveOut);
    picked = co_await picking;
  } else if (params_.usePersonPicker) {
    async::Task<std::optional<core::AuthorRef>> picking = users::showPersonPicker(this, leaveOut);
    picked = co_await picking;
  } else {
    async::Task<std::optional<core::AuthorRef>> picking = showCoAuthorPicker(this, params_.ownerId, leaveOut);
    picked = co_await picking;
  }
  // No member may be touched before this test. An empty result means nobody was picked, and
  // nothing is reported.
  if (!alive || !picked) co_return;
  // Read after the wait, so params set while the picker was open are the ones extended.
  QStringList ids = params_.coAuthorIds;
  QStringList names = params_.coAuthorNames;
  // The names list may be shorter; padded, so the new name lines up with its id.
  while (names.size() < ids.size()) names.append(QString());
  ids.append(picked->uid);
  names.append(picked->name);
  if (auto f = params_.onChanged) f(ids, names);
}

}  // namespace dorv::routes::editor
