/*
 * Builds the shared scaffolding of a form screen. FormPageFrame stacks the bar over a scroll view
 * and hands out the column inside it; callers fill that column with what labelledField,
 * labelledArea and sectionHeading return, each a widget without a parent until it is placed. Texts
 * are passed as functions of the localizations and colours are looked up by theme, so both are
 * asked for again on a change rather than stored. When a part of the column changes its height
 * later, relayoutUp has to be called on it.
 */
#include "core/widgets/form_page.h"

#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/text_styles.h"
#include "platform/ui/scroll_view.h"

namespace dorv::core {

// Starts with the widget itself and climbs by parentWidget(); a null widget does nothing.
// Invalidating drops each layout's cached sizes, and updateGeometry tells the layout above that
// the size hint may differ, also for widgets that have no layout of their own.
void relayoutUp(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (QLayout* layout = w->layout()) layout->invalidate();
    w->updateGeometry();
  }
}

OutlinedTapBox::OutlinedTapBox(QWidget* child, std::function<void()> onTap, QWidget* parent)
    : KeyTapDetector(child, std::move(onTap), parent) {
  setCursor(Qt::PointingHandCursor);
  // Same radius as the corners drawn in paintEvent; change them together.
  setRingRadius(16);
}

void OutlinedTapBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColors c = AppColorsX::col(this);
  // A faint accent over the card colour: accent texts inside keep their contrast.
  QColor tint = c.accent;
  tint.setAlphaF(0.05);
  p.setBrush(c.card);
  p.setPen(Qt::NoPen);
  // The opaque-looking base goes down first; the tint and the outline are drawn over it, so the
  // order matters.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  const double w = highlighted_ ? 2.0 : 1.0;
  // A pen is centred on its path, so the box moves in by half the width to keep the whole stroke
  // inside the widget: width 1 insets by 0.5, width 2 by 1, covering the outer 2 px.
  const QRectF box = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
  p.setBrush(tint);
  p.setPen(QPen(highlighted_ ? c.accent : c.border, w));
  p.drawRoundedRect(box, 16, 16);
}

FormPageFrame::FormPageFrame(std::function<QString(const l10n::AppLocalizations&)> title, const QString& namePrefix,
                             QMargins columnMargins, QWidget* parent)
    : QWidget(parent) {
  setAutoFillBackground(true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  bar_ = new FrostedAppBar(QString(), this);
  bar_->setObjectName(namePrefix + QStringLiteral("Bar"));
  // The bar is made with an empty title; this callback is the one place that sets it, from its own
  // copy of the title function.
  onLanguageChange(bar_, [this, title] { bar_->setTitle(title(l10nOf(bar_))); });
  root->addWidget(bar_);
  scroll_ = new platform::ui::ScrollView(Qt::Vertical, this);
  scroll_->setObjectName(namePrefix + QStringLiteral("Scroll"));
  auto* content = new QWidget;
  column_ = new QVBoxLayout(content);
  column_->setSpacing(16);
  column_->setContentsMargins(columnMargins);
  new SidePadding(this, column_);  // owned by the frame
  scroll_->setWidget(content);
  root->addWidget(scroll_, 1);
  onThemeChange(this, [this] { fillBackground(this, AppColorsX::col(this).background); });
}

namespace {

// The field under its label, the label and the hint following the language.
template <typename Field>
DorvFormField* labelled(Field* edit, Field** field, const QString& objectName, LocalizedText label,
                        LocalizedText hint) {
  // The input keeps the given name and its wrapper adds "Field": "wallNameInput" sits in
  // "wallNameInputField".
  edit->setObjectName(objectName);
  auto* form = new DorvFormField(edit);
  form->setObjectName(objectName + QStringLiteral("Field"));
  onLanguageChange(form, [form, edit, label = std::move(label), hint = std::move(hint)] {
    const l10n::AppLocalizations& l = l10nOf(form);
    form->setLabel(label(l));
    // An empty hint is skipped, since calling an empty std::function throws. The label is called
    // without such a check, so it must be set.
    if (hint) edit->setPlaceholderText(hint(l));
  });
  // The out pointer is optional. The form field owns the input, so the caller's pointer is valid
  // only as long as the form field lives.
  if (field) *field = edit;
  return form;
}

}  // namespace

DorvFormField* labelledField(DorvTextField** field, const QString& objectName, LocalizedText label,
                             LocalizedText hint) {
  return labelled(new DorvTextField, field, objectName, std::move(label), std::move(hint));
}

DorvFormField* labelledArea(DorvTextArea** field, const QString& objectName, LocalizedText label, LocalizedText hint,
                            int lines) {
  auto* edit = new DorvTextArea;
  // Fixed once, from the line count; longer text scrolls inside the field instead of growing the
  // form.
  edit->setFixedHeight(edit->heightForLines(lines));
  return labelled(edit, field, objectName, std::move(label), std::move(hint));
}

QWidget* sectionHeading(const QString& objectName, LocalizedText title, LocalizedText note) {
  auto* box = new QWidget;
  box->setObjectName(objectName);
  auto* column = new QVBoxLayout(box);
  // The 8 px on top add to the column's spacing: in a FormPageFrame column a heading stands 16 + 8
  // = 24 px below the part before it.
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(4);
  auto* heading = new QLabel;
  heading->setTextFormat(Qt::PlainText);
  heading->setObjectName(objectName + QStringLiteral("Title"));
  heading->setWordWrap(true);
  QFont hf = heading->font();
  hf.setPixelSize(17);
  hf.setWeight(QFont::Bold);
  heading->setFont(hf);
  followTextColour(heading, &AppColors::text);
  bindText(heading, title);
  column->addWidget(heading);
  // Without a note no second label is made, so neither its line nor the 4 px spacing takes room.
  if (note) {
    auto* muted = new QLabel;
    muted->setTextFormat(Qt::PlainText);
    muted->setObjectName(objectName + QStringLiteral("Note"));
    muted->setWordWrap(true);
    QFont nf = muted->font();
    nf.setPixelSize(13);
    muted->setFont(nf);
    followTextColour(muted, &AppColors::textSecondary);
    bindText(muted, note);
    column->addWidget(muted);
  }
  return box;
}

}  // namespace dorv::core
