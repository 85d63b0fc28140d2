/*
 * Shows the glossary as one list at a time: all categories, the terms of one category, or search
 * results, with chips that choose the languages. Query, open category, chosen languages and opened
 * cards are fields; changing one schedules a refresh rather than touching the list. The refresh
 * reads the provider and hands its value to rebuild, which makes a whole new content widget, but
 * only when the signature of what is to be shown has changed. A change that the signature does not
 * cover, such as a new theme, must clear shownList_ to force the rebuild.
 */
#include "features/glossary/presentation/glossary_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include "core/config/app_hosts.h"
#include "core/utils/dorv_link.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/web_links.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/glossary/data/glossary_provider.h"
#include "l10n/app_localizations.h"
#include "platform/device/url_launcher.h"
#include "platform/router/pop_scope.h"
#include "platform/ui/flow_layout.h"

namespace dorv::glossary {

namespace {

constexpr int kMaxWidth = 720;

// Category ids come from the asset, so one that is not in this table still gets an icon, the book.
QString iconOf(const QString& categoryId) {
  static const QHash<QString, QString> icons{
      {"styles", "emoji_events"},     {"moves", "sports_gymnastics"}, {"holds", "back_hand"},
      {"training", "fitness_center"}, {"slang", "chat_bubble"},       {"terrain", "terrain"},
      {"gear", "handyman"},           {"grades", "bar_chart"},        {"rope", "cable"},
      {"hardware", "link"},           {"protection", "push_pin"},     {"personal", "checkroom"},
      {"multipitch", "stairs"},       {"knots", "gesture"},           {"ice", "ac_unit"},
      {"ferrata", "hiking"},
  };
  return icons.value(categoryId, QStringLiteral("menu_book"));
}

// The label is made without a parent, so the caller has to put it into a layout that belongs to a
// widget. The object name lets it be found among the others.
QLabel* label(const QString& text, int pixels, QFont::Weight weight, const QColor& colour, const QString& name,
              bool wrap = true) {
  QLabel* l = core::makeLabel(text, pixels, weight, colour, nullptr, Qt::AlignLeft | Qt::AlignVCenter);
  l->setObjectName(name);
  l->setWordWrap(wrap);
  return l;
}

}  // namespace

QString glossaryContactAddress() { return core::AppConfig::contactAddress(); }

// The mail is written in Slovak whatever the interface language is. Query and category lines
// appear only when given. Subject and body are encoded because a raw & in the user's query would
// start a new field of the link and cut the body short, and the line breaks have to survive as
// well.
QString missingTermMailLink(const QString& address, const std::optional<QString>& query,
                            const std::optional<QString>& categoryLabel) {
  const QString subject = QStringLiteral("Slovník – chýba pojem");
  QString body = QStringLiteral("Ahoj,\nposielam námet na doplnenie pojmu do slovníka\n\n");
  if (query) body += QStringLiteral("Hľadal som: ") + *query + QLatin1Char('\n');
  if (categoryLabel) body += QStringLiteral("Kategória: ") + *categoryLabel + QLatin1Char('\n');
  body += QStringLiteral("Pojem:\nJazyk:\nVysvetlenie (nepovinné):\n");
  return QStringLiteral("mailto:") + address + QStringLiteral("?subject=") + core::DorvLink::encodeComponent(subject) +
         QStringLiteral("&body=") + core::DorvLink::encodeComponent(body);
}

// Without a choice of the user the interface language is shown with English beside it: sk gives sk
// and en, while en gives just en. A choice is taken as it is, in the order the chips were tapped.
QStringList shownLanguagesFor(const QString& interfaceLanguage, const std::optional<QStringList>& chosen) {
  if (chosen) return *chosen;
  QStringList shown{interfaceLanguage};
  if (interfaceLanguage != QLatin1String("en")) shown << QStringLiteral("en");
  return shown;
}

// Picks the one language for titles and explanations. If the interface language is switched off,
// the fixed glossary order decides and not the order of tapping: with interface sk and fr, cs
// shown, the answer is cs.
QString displayLanguageFor(const QString& interfaceLanguage, const QStringList& shown) {
  if (shown.contains(interfaceLanguage)) return interfaceLanguage;
  for (const QString& language : glossaryLanguages())
    if (shown.contains(language)) return language;
  return QStringLiteral("en");
}

// routeCategory_ remembers the category the screen was opened with, while category_ follows the
// user's steps. The copy has to be taken before the move, so routeCategory_ must be declared
// before category_.
GlossaryScreen::GlossaryScreen(std::optional<QString> category, QWidget* parent)
    : ConsumerWidget(parent), routeCategory_(category), category_(std::move(category)) {
  setObjectName(QStringLiteral("glossaryScreen"));
  setAutoFillBackground(true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  bar_ = new core::FrostedAppBar(QString(), this);
  bar_->setObjectName(QStringLiteral("glossaryBar"));
  bar_->setBackFallback(QStringLiteral("/profile"));
  root->addWidget(bar_);

  auto* body = new QWidget(this);
  auto* centre = new QHBoxLayout(body);
  centre->setContentsMargins(16, 12, 16, 0);
  auto* column = new QWidget(body);
  column->setMaximumWidth(kMaxWidth);
  centre->addStretch(0);
  centre->addWidget(column, 1);
  centre->addStretch(0);
  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  columnLayout->setSpacing(10);

  search_ = new QLineEdit(column);
  search_->setObjectName(QStringLiteral("glossarySearch"));
  search_->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
  // Clearing the field already reaches setQuery through textChanged; the explicit call then finds
  // the query unchanged and returns.
  core::dorvSearchDecoration(search_, core::l10nOf(this).glossarySearchHint(), [this] {
    search_->clear();
    setQuery(QString());
  });
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setQuery(text); });
  columnLayout->addWidget(search_);

  auto* chipScroll = new QScrollArea(column);
  chipScroll->setObjectName(QStringLiteral("glossaryChips"));
  chipScroll->setFrameShape(QFrame::NoFrame);
  chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipScroll->setWidgetResizable(true);
  chipScroll->viewport()->setAutoFillBackground(false);
  auto* chipRow = new QWidget;
  chipRow->setAutoFillBackground(false);
  auto* chipLayout = new QHBoxLayout(chipRow);
  chipLayout->setContentsMargins(0, 0, 0, 0);
  chipLayout->setSpacing(6);
  // Chips are created and stored in the order of glossaryLanguages(), because syncChips pairs the
  // two lists by index.
  for (const QString& language : glossaryLanguages()) {
    auto* chip = new core::DorvChip(language.toUpper(), chipRow);
    chip->setObjectName(QStringLiteral("glossaryChip_") + language);
    chip->setCheckable(true);
    connect(chip, &QPushButton::clicked, this, [this, language] {
      QStringList shown = shownLanguages();
      if (shown.contains(language)) {
        // The last language cannot be switched off. The button has already flipped its own check
        // mark by the time clicked arrives, so syncChips below is needed to set it again.
        if (shown.size() > 1) shown.removeAll(language);
      } else {
        shown << language;
      }
      // From the first tap on languages_ holds a fixed choice, even if the tap changed nothing,
      // and the shown languages no longer follow the interface language.
      languages_ = shown;
      syncChips();
      widgetRef().scheduleRefresh();
    });
    chipLayout->addWidget(chip);
    chips_ << chip;
  }
  chipLayout->addStretch(1);
  // The scroll area takes ownership of the row, which was created without a parent.
  chipScroll->setWidget(chipRow);
  // With both scroll bars off the area is held at the row's own height, so that the chips are not
  // cut and the list below gets the rest.
  chipScroll->setFixedHeight(chipRow->sizeHint().height() + 2);
  columnLayout->addWidget(chipScroll);

  scroll_ = new QScrollArea(column);
  scroll_->setObjectName(QStringLiteral("glossaryList"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  columnLayout->addWidget(scroll_, 1);
  root->addWidget(body, 1);

  // A back step that was held back closes the open category instead of leaving the screen. This
  // applies only when the screen was opened without a category; refresh keeps the matching
  // permission to leave up to date.
  popScope_ = new platform::router::PopScope(this, true, [this](bool didPop, const std::any&) {
    if (!didPop && !routeCategory_ && category_) setCategory(std::nullopt);
  });

  // Colours are written into the cards when they are built and are not part of the signature, so
  // the list has to be built anew.
  core::onThemeChange(this, [this] {
    core::fillBackground(this, core::AppColorsX::col(this).background);
    shownList_.clear();
    widgetRef().scheduleRefresh();
  });
  // The signature holds language codes but not the translated texts, so it is cleared here as
  // well. The chips are set again because without a user's choice the shown languages follow the
  // interface.
  core::onLanguageChange(this, [this] {
    bar_->setTitle(core::l10nOf(this).glossaryTitle());
    search_->setPlaceholderText(core::l10nOf(this).glossarySearchHint());
    syncChips();
    shownList_.clear();
    widgetRef().scheduleRefresh();
  });
}

GlossaryScreen::~GlossaryScreen() { lifetime_.end(); }

// Keeps the part before the underscore, so sk_SK gives sk. A language the glossary lacks, such as
// de_DE, ends as en.
QString GlossaryScreen::interfaceLanguage() const {
  return glossaryLanguageFor(core::l10nOf(this).localeName().section(QLatin1Char('_'), 0, 0).toLower());
}

QStringList GlossaryScreen::shownLanguages() const { return shownLanguagesFor(interfaceLanguage(), languages_); }

QString GlossaryScreen::displayLanguage() const { return displayLanguageFor(interfaceLanguage(), shownLanguages()); }

// setChecked does not emit clicked, so this cannot set off the chips' own handler.
void GlossaryScreen::syncChips() {
  const QStringList shown = shownLanguages();
  for (int i = 0; i < chips_.size(); ++i) chips_[i]->setChecked(shown.contains(glossaryLanguages()[i]));
}

// Works on the trimmed text, so a space typed at the end changes nothing and causes no refresh.
void GlossaryScreen::setQuery(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed == query_) return;
  query_ = trimmed;
  widgetRef().scheduleRefresh();
}

void GlossaryScreen::toggle(const QString& termId) {
  // remove tells whether the id was there, which makes this one line a toggle. The set is shared
  // by all lists: a card opened among search results is also open in its category.
  if (!expanded_.remove(termId)) expanded_.insert(termId);
  shownList_.clear();
  widgetRef().scheduleRefresh();
}

// Query and opened cards are left alone; while a query is present it still decides what is shown.
void GlossaryScreen::setCategory(std::optional<QString> category) {
  category_ = std::move(category);
  widgetRef().scheduleRefresh();
}

void GlossaryScreen::refresh(platform::state::WidgetRef& ref) {
  // Leaving is allowed when the screen was opened on a category or when none is open. Otherwise
  // the back step must first close the category, through the callback given to popScope_.
  popScope_->setCanPop(routeCategory_ || !category_);
  syncChips();
  const platform::state::AsyncValue<Glossary> value = ref.watch(glossaryProvider);
  // Loading means neither a value nor an error. After a failed load the glossary is null with
  // loading false, which rebuild tells apart as the failed case.
  rebuild(value.valueOrNull(), !value.hasValue() && !value.hasError());
}

void GlossaryScreen::rebuild(const Glossary* glossary, bool loading) {
  // The order of these tests is the precedence, and the branches that fill the list below must
  // follow it. A query hides the open category without closing it, so emptying the search field
  // leads back to that category's terms.
  const QString key = loading             ? QStringLiteral("loading")
                      : !glossary         ? QStringLiteral("failed")
                      : !query_.isEmpty() ? QStringLiteral("results:") + query_
                      : !category_        ? QStringLiteral("glossary-categories")
                                          : QStringLiteral("glossary-terms-") + *category_;
  // With all categories shown in Slovak and English and no card open this reads
  // glossary-categories|sk,en| and a refresh that arrives at the same text leaves the widgets
  // alone.
  const QString signature = key + QLatin1Char('|') + shownLanguages().join(',') + QLatin1Char('|') +
                            QStringList(expanded_.values()).join(',');
  if (signature == shownList_) return;
  // shownList_ still describes the outgoing list here, so its scroll position must be saved before
  // the new signature is stored. It is filed under the name of the list, without languages and
  // opened cards.
  if (QWidget* old = scroll_->widget(); old && !shownList_.isEmpty())
    scrollPositions_.insert(shownList_.section(QLatin1Char('|'), 0, 0), scroll_->verticalScrollBar()->value());
  const bool sameList = shownList_.section(QLatin1Char('|'), 0, 0) == key;
  shownList_ = signature;

  const l10n::AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  const QString language = displayLanguage();
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* list = new QVBoxLayout(content);
  list->setContentsMargins(0, 4, 0, 24);
  list->setSpacing(10);

  if (loading) {
    content->setObjectName(QStringLiteral("glossary-loading"));
    list->addStretch(1);
    list->addWidget(new core::ClimberLoader(56), 0, Qt::AlignHCenter);
    list->addStretch(1);
  } else if (!glossary) {
    content->setObjectName(QStringLiteral("glossary-failed"));
  } else if (!query_.isEmpty()) {
    const QList<GlossaryTerm> results = glossary->search(query_);
    if (results.isEmpty()) {
      content->setObjectName(QStringLiteral("glossary-empty"));
      list->addSpacing(24);
      QLabel* none =
          label(l.glossaryNoResults(), 16, QFont::DemiBold, c.textSecondary, QStringLiteral("glossaryNoResults"));
      none->setAlignment(Qt::AlignCenter);
      list->addWidget(none);
      // The note carries the query, so the mail can say what was searched for in vain.
      list->addWidget(missingTermNote(query_, std::nullopt));
    } else {
      content->setObjectName(QStringLiteral("glossary-results"));
      for (const GlossaryTerm& term : results) {
        const GlossaryCategory* category = glossary->category(term.category());
        // Results mix categories, so each card names its own; the cards inside an open category go
        // without.
        list->addWidget(termCard(term, category ? std::optional<QString>(category->label(language)) : std::nullopt));
      }
    }
  } else if (!category_) {
    content->setObjectName(QStringLiteral("glossary-categories"));
    for (const GlossaryCategory& category : glossary->categories()) list->addWidget(categoryCard(category, *glossary));
    list->addWidget(missingTermNote(std::nullopt, std::nullopt));
  } else {
    content->setObjectName(QStringLiteral("glossary-terms-") + *category_);
    addCategoryTerms(list, *glossary);
  }
  // The stretch takes up the spare height, which keeps the cards of a short list at the top
  // instead of spreading them out.
  list->addStretch(1);
  // The old list goes on a later turn: the tap that led here may still be on its way out of it.
  if (QWidget* old = scroll_->takeWidget()) {
    old->hide();
    // setWidget would delete a widget it still holds on the spot. Taking the old one out first
    // leaves its deletion to the event loop, after the running handler has returned.
    old->deleteLater();
  }
  scroll_->setWidget(content);
  const int restore = sameList ? scrollPositions_.value(key, 0) : scrollPositions_.value(key, 0);
  scroll_->verticalScrollBar()->setValue(restore);
}

// A category of the list: its icon, name and count of terms; a tap opens its terms.
QWidget* GlossaryScreen::categoryCard(const GlossaryCategory& category, const Glossary& glossary) {
  const core::AppColors c = core::AppColorsX::col(this);
  const QString language = displayLanguage();
  auto* row = new QWidget;
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->setSpacing(12);
  rowLayout->addWidget(new core::MaterialIcon(iconOf(category.id), 26, c.accent, row));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(label(category.label(language), 16, QFont::Bold, c.text, QStringLiteral("glossaryCategoryLabel")));
  // Counts every term of the category, whatever languages are switched on.
  texts->addWidget(label(QString::number(glossary.inCategory(category.id).size()), 13, QFont::Normal, c.textSecondary,
                         QStringLiteral("glossaryCategoryCount")));
  rowLayout->addLayout(texts, 1);
  rowLayout->addWidget(new core::MaterialIcon(QStringLiteral("chevron_right"), 24, c.textSecondary, row));
  auto* card = new core::DorvCard(row);
  card->setObjectName(QStringLiteral("glossaryCategory_") + category.id);
  card->setPadding(QMargins(16, 14, 16, 14));
  // Opening a category is navigation, so quick double taps are guarded against, unlike on the term
  // cards.
  card->setGuardedTap(true);
  // The callback outlives this call, so it keeps its own copy of the id rather than the reference
  // to the category.
  const QString id = category.id;
  card->setOnTap([this, id] { setCategory(id); });
  return card;
}

// The terms of the open category under a way back to all categories and the category's name.
void GlossaryScreen::addCategoryTerms(QVBoxLayout* list, const Glossary& glossary) {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  const QString language = displayLanguage();
  auto* back = new core::DorvTextButton(l.glossaryAllCategories());
  back->setObjectName(QStringLiteral("glossaryAllCategories"));
  back->setIconName(QStringLiteral("arrow_back"));
  // This works for a category given by the route too: category_ is emptied while routeCategory_
  // stays, so a back step still leaves the screen.
  connect(back, &QPushButton::clicked, this, [this] { setCategory(std::nullopt); });
  list->addWidget(back, 0, Qt::AlignLeft);
  // The route can name an id the glossary does not have. Then the pointer is null and the header
  // stays empty, no terms follow, and the way back and the note are still there.
  const GlossaryCategory* category = glossary.category(*category_);
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->addWidget(new core::MaterialIcon(iconOf(*category_), 26, c.accent));
  header->addWidget(label(category ? category->label(language) : QString(), 20, QFont::ExtraBold, c.text,
                          QStringLiteral("glossaryCategoryHeader")),
                    1);
  list->addLayout(header);
  for (const GlossaryTerm& term : glossary.inCategory(*category_)) list->addWidget(termCard(term, std::nullopt));
  // The label is taken in Slovak and not in the display language, because it goes into the mail,
  // whose text is Slovak.
  list->addWidget(missingTermNote(
      std::nullopt, category ? std::optional<QString>(category->label(QStringLiteral("sk"))) : std::nullopt));
}

QWidget* GlossaryScreen::termCard(const GlossaryTerm& term, const std::optional<QString>& categoryLabel) {
  const core::AppColors c = core::AppColorsX::col(this);
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const QString language = displayLanguage();
  const bool open = expanded_.contains(term.id());
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* header = new QHBoxLayout;
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  if (categoryLabel)
    names->addWidget(
        label(*categoryLabel, 12, QFont::DemiBold, c.textSecondary, QStringLiteral("glossaryTermCategory")));
  names->addWidget(label(term.term(language), 16, QFont::Bold, c.text, QStringLiteral("glossaryTermName")));
  header->addLayout(names, 1);
  header->addWidget(new core::MaterialIcon(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 24,
                                           c.textSecondary, box),
                    0, Qt::AlignTop);
  column->addLayout(header);
  if (open) {
    column->addWidget(
        label(term.definition(language), 14, QFont::Normal, c.text, QStringLiteral("glossaryDefinition")));
    // Without a text in the display language, definition() has fallen back to another one, and
    // this line tells the reader so.
    if (!term.hasDefinitionIn(language))
      column->addWidget(
          label(l.glossarySlovakOnly(), 12, QFont::Normal, c.textSecondary, QStringLiteral("glossarySlovakOnly")));
    auto* others = new QWidget;
    others->setObjectName(QStringLiteral("glossaryOtherNames"));
    auto* flow = new platform::ui::FlowLayout(others, 14, 4);
    flow->setContentsMargins(0, 2, 0, 0);
    const QStringList shown = shownLanguages();
    for (const QString& other : glossaryLanguages()) {
      // The display language is left out since its name is already the card's title. With sk
      // displayed and sk, en, cs shown, the row lists EN and CS.
      if (other == language || !shown.contains(other)) continue;
      flow->addWidget(label(other.toUpper() + QStringLiteral("  ") + term.term(other), 13, QFont::Normal,
                            c.textSecondary, QStringLiteral("glossaryOtherName_") + other, false));
    }
    column->addWidget(others);
  }
  auto* card = new core::DorvCard(box);
  card->setObjectName(QStringLiteral("glossaryTerm_") + term.id());
  card->setPadding(QMargins(16, 12, 16, 12));
  card->setGuardedTap(false);  // opening and closing cards quickly is no double navigation
  // The tap callback stays with the card after this call, so the id is copied instead of referring
  // to the term, which may belong to a temporary list of results.
  const QString id = term.id();
  card->setOnTap([this, id] { toggle(id); });
  return card;
}

// The link is fixed when the note is built. That is enough, as a new query or category changes the
// signature and brings a new note with it.
QWidget* GlossaryScreen::missingTermNote(const std::optional<QString>& query,
                                         const std::optional<QString>& categoryLabel) {
  const core::AppColors c = core::AppColorsX::col(this);
  auto* note = new QPushButton(core::l10nOf(this).glossaryMissingTerm());
  note->setObjectName(QStringLiteral("glossaryMissingTerm"));
  note->setFlat(true);
  note->setCursor(Qt::PointingHandCursor);
  QFont f = note->font();
  f.setPixelSize(13);
  note->setFont(f);
  note->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 10px; }")
                          .arg(c.textSecondary.name()));
  const QString link = missingTermMailLink(glossaryContactAddress(), query, categoryLabel);
  connect(note, &QPushButton::clicked, this, [this, note, link] {
    // The launch is awaited, and a rebuild may delete the note in the meantime. The QPointer then
    // turns null and the failure message is skipped instead of using a dead widget.
    QPointer<QPushButton> shown(note);
    // The lambda captures nothing and takes its data as parameters: the lambda object is gone
    // after this statement, while parameters are kept in the coroutine's own frame across the
    // co_await.
    platform::async::detach([](QPointer<QPushButton> shown, QString link) -> platform::async::Task<void> {
      bool opened = false;
      try {
        // The link is already encoded, so it is read as such. An exception counts the same as a
        // launch that reports false, and both lead to the message below.
        opened = co_await core::appUrlLauncher().launch(QUrl::fromEncoded(link.toUtf8()));
      } catch (...) {
        opened = false;
      }
      if (!opened && shown) core::showDorvNote(shown, core::l10nOf(shown).editWallMailFailed(), {.error = true});
    }(shown, link));
  });
  return note;
}

}  // namespace dorv::glossary
