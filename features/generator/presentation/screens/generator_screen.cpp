#include "features/generator/presentation/screens/generator_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/analytics/analytics.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/photo_look/photo_look_notifier.h"
#include "core/photo_look/photo_look_panel.h"
#include "core/providers/admin_provider.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/buttons.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/interaction.h"
#include "core/widgets/text_styles.h"
#include "features/generator/presentation/generator_providers.h"
#include "features/generator/presentation/generator_texts.h"
#include "core/providers/device_providers.h"
#include "core/router/locations.h"
#include "core/utils/text_cut.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/grade_wheel_sheet.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/generator/presentation/screens/generator_fullscreen.h"
#include "features/generator/presentation/screens/generator_options_screen.h"
#include "features/generator/presentation/screens/generator_screen_views.h"
#include "features/generator/presentation/widgets/grade_badge.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "platform/device/haptics.h"
#include "platform/router/pop_scope.h"
#include "features/generator/presentation/widgets/click_catcher.h"
#include "features/generator/presentation/widgets/confirm_edit.h"
#include "features/generator/presentation/widgets/route_photo.h"
#include "features/routes/presentation/editor/route_editor.h"
#include "features/generator/presentation/generator_style.h"
#include "l10n/app_localizations.h"
#include "platform/router/router.h"
#include "platform/ui/icon.h"
#include "platform/ui/note_host.h"
#include "platform/ui/page_view.h"
#include "platform/ui/zoom_pan_view.h"

namespace dorv::generator {

using core::PhotoView;
using l10n::AppLocalizations;

const platform::state::Provider<AttemptExecutor> generatorExecutorProvider([](platform::state::Ref&) {
  return attemptsOnWorkers();
});

// ---- The browser: pages, the swipe hint and the panel ----

class GeneratorScreen::Browser final : public QWidget {
 public:
  explicit Browser(GeneratorScreen* screen) : QWidget(screen), screen_(screen) {
    setObjectName(QStringLiteral("genBrowser"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    waiting_ = new core::ClimberLoader(56);
    waiting_->setObjectName(QStringLiteral("genWaiting"));
    col->addWidget(waiting_, 1, Qt::AlignCenter);
    pagesArea_ = new QWidget;
    pages_ = new platform::ui::PageView(Qt::Horizontal, pagesArea_);
    pages_->setObjectName(QStringLiteral("genPages"));
    pages_->setUserScrollable(false);
    pager_ = new platform::ui::PageController(this);
    pager_->attach(pages_);
    hint_ = new SwipeHint(pagesArea_);
    col->addWidget(pagesArea_, 1);

    panel_ = new QWidget;
    panel_->setObjectName(QStringLiteral("genPanel"));
    panel_->setAttribute(Qt::WA_StyledBackground);
    auto* p = new QVBoxLayout(panel_);
    p->setContentsMargins(16, 14, 16, 14);
    p->setSpacing(8);
    buildReport();
    p->addWidget(report_);

    p->addLayout(nameRow());
    notes_ = generatorLabel(QStringLiteral("genNotes"), 12, QFont::Normal, Qt::AlignLeft);
    p->addWidget(notes_);

    p->addLayout(buttonRow());
    col->addWidget(panel_);

    pages_->setBuilder([this](int i) -> QWidget* {
      auto* page =
          new RoutePage({[this] { screen_->cycleMode(); }, [this](bool on) { screen_->setPeek(on); },
                         [this] { platform::async::detach(screen_->openEditor()); },
                         [this](bool zoomed) { screen_->zoomed_ = zoomed; }, [this] { screen_->openFullscreen(); }});
      const auto& entries = screen_->state_->entries();
      if (i < entries.size() && screen_->template_)
        page->set(*screen_->template_, entries[i], screen_->mode_, screen_->peek_ && i == screen_->state_->index());
      return page;
    });
    connect(pages_, &platform::ui::PageView::currentPageChanged, this, [this](int page) { screen_->onPage(page); });
    new SwipeListener(pagesArea_, {[this] { return screen_->zoomed_; }, [this] { return screen_->state_->index(); },
                                   [this](SwipeDetector::Swipe s) { screen_->onSwipe(s); }});
  }

  core::DorvTextField* nameField() const { return nameField_; }

  platform::ui::PageController* pager() const { return pager_; }
  platform::ui::PageView* pages() const { return pages_; }

  // Until a template has been applied and the queue filled: the loading figure alone.
  void showWaiting() {
    waiting_->show();
    pagesArea_->hide();
    panel_->hide();
  }

  void refreshFrom(const AppLocalizations& l, const core::AppColors& c) {
    waiting_->hide();
    pagesArea_->show();
    panel_->show();
    GeneratorScreenState& s = *screen_->state_;
    const auto& entries = s.entries();
    if (pages_->pageCount() != entries.size()) pages_->setPageCount(int(entries.size()));
    for (int i = 0; i < entries.size(); ++i)
      if (auto* page = dynamic_cast<RoutePage*>(pages_->pageWidget(i)))
        page->set(*screen_->template_, entries[i], screen_->mode_, screen_->peek_ && i == s.index());
    hint_->setText(l.genSwipeHint());
    hint_->setVisible(!s.swiped() && !screen_->peek_);
    if (const double aspect = templateAspect(*screen_->template_); aspect != aspect_) {
      aspect_ = aspect;
      layoutPages();
    }

    panel_->setStyleSheet(QStringLiteral("#genPanel { background: %1; border-top-left-radius: 20px; "
                                         "border-top-right-radius: 20px; }")
                              .arg(c.card.name()));
    const EntryPtr e = s.current();
    if (!e) return;
    const bool showReport = screen_->insights_ && e->ready() && !e->report.isEmpty();
    report_->setVisible(showReport);
    if (showReport) {
      QColor tint = c.border;
      tint.setAlphaF(0.35f);
      report_->setStyleSheet(
          QStringLiteral("#genReportStrip { background: %1; border-radius: 12px; }").arg(tint.name(QColor::HexArgb)));
      reportText_->setText(screen_->reportOpen_ ? e->report.join(QLatin1Char('\n')) : QString());
      reportText_->setMinimumHeight(screen_->reportOpen_ ? 0 : 28);
      colourLabel(reportText_, c.textSecondary);
      reportToggle_->setIcon(platform::ui::Icon(
          screen_->reportOpen_ ? QStringLiteral("visibility") : QStringLiteral("visibility_off"), 18, c.textSecondary));
    }
    const bool editing = screen_->editingName_ && screen_->editingEntry_ == e;
    nameCatcher_->setVisible(!editing);
    nameField_->setVisible(editing);
    name_->setText(e->name.isEmpty() ? QStringLiteral("…") : e->name);
    colourLabel(name_, e->name.isEmpty() ? c.textSecondary : c.text);
    name_->setMaximumHeight(name_->fontMetrics().lineSpacing() * 2 + 4);
    if (e->savedId) {
      nameCatcher_->setOnTap({});
      nameCatcher_->setAccessibleName(e->name);
      nameCatcher_->setAccessibleDescription(QString());
      nameCatcher_->setCursor(Qt::ArrowCursor);
    } else {
      nameCatcher_->setOnTap([this, e] { screen_->startEditName(e); });
      nameCatcher_->setAccessibleName(e->name);
      nameCatcher_->setAccessibleDescription(l.genTapToRename());
      nameCatcher_->setToolTip(l.genTapToRename());
      nameCatcher_->setCursor(Qt::PointingHandCursor);
    }
    grade_->setGrade(e->grade, l.genGradeSemantics(e->grade));
    refreshSaveButton(e, l);
    QStringList notes;
    if (e->ready())
      for (GenNote n : e->route->notes) notes.append(GeneratorTexts::genNoteText(l, n));
    notes_->setText(notes.join(QLatin1Char(' ')));
    notes_->setVisible(!notes.isEmpty());
    colourLabel(notes_, c.textSecondary);
    settings_->setText(l.genSettings());
    nextBox_->setToolTip(l.genNextRouteTooltip());
    next_->setToolTip(l.genNextRoute());
    next_->setAccessibleName(l.genNextRoute());
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    layoutPages();
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest) layoutPages();
    return QWidget::event(e);
  }

 private:
  // The strip of the generation report with its eye that opens and closes it.
  void buildReport() {
    report_ = new QWidget;
    report_->setObjectName(QStringLiteral("genReportStrip"));
    report_->setAttribute(Qt::WA_StyledBackground);
    auto* reportRow = new QHBoxLayout(report_);
    reportRow->setContentsMargins(10, 6, 4, 6);
    reportText_ = generatorLabel(QStringLiteral("genReportText"), 10, QFont::Normal, Qt::AlignLeft | Qt::AlignTop);
    reportRow->addWidget(reportText_, 1);
    reportToggle_ = new platform::ui::IconButton(platform::ui::Icon(QStringLiteral("visibility"), 18));
    reportToggle_->setObjectName(QStringLiteral("genReportToggle"));
    reportRow->addWidget(reportToggle_, 0, Qt::AlignTop);
    connect(reportToggle_, &QAbstractButton::clicked, this, [this] {
      screen_->reportOpen_ = !screen_->reportOpen_;
      screen_->updateBrowser();
    });
  }

  // The route's name, its field for renaming and the grade badge.
  QHBoxLayout* nameRow() {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    name_ = generatorLabel(QStringLiteral("genRouteName"), 22, QFont::ExtraBold, Qt::AlignLeft | Qt::AlignVCenter);
    nameCatcher_ = new ClickCatcher(name_);
    nameCatcher_->setObjectName(QStringLiteral("genRouteNameTap"));
    nameCatcher_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(nameCatcher_, 1);
    nameField_ = new core::DorvTextField;
    nameField_->setObjectName(QStringLiteral("genNameField"));
    nameField_->setFont(generatorFont(22, QFont::ExtraBold));
    nameField_->setMaxLength(kMaxRouteNameLength * 2);
    nameField_->hide();
    // The field counts code points, never splitting a surrogate pair.
    connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& text) {
      const QString cut = core::cutAtCodePoint(text, kMaxRouteNameLength);
      if (cut != text) {
        const int cursor = std::min<int>(int(cut.size()), nameField_->cursorPosition());
        nameField_->setText(cut);
        nameField_->setCursorPosition(cursor);
      }
    });
    connect(nameField_, &QLineEdit::returnPressed, this, [this] { screen_->commitName(); });
    connect(nameField_, &QLineEdit::editingFinished, this, [this] {
      if (!nameField_->hasFocus()) screen_->commitName();
    });
    row->addWidget(nameField_, 1);
    grade_ = new GradeBadge;
    grade_->setObjectName(QStringLiteral("genGradeBadge"));
    grade_->setOnTap([this] {
      if (const EntryPtr e = screen_->state_->current()) platform::async::detach(screen_->pickGrade(e));
    });
    row->addWidget(grade_, 0, Qt::AlignVCenter);
    return row;
  }

  // The settings, save and next-route buttons.
  QHBoxLayout* buttonRow() {
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    settings_ = new core::DorvSoftButton(QString(), QStringLiteral("tune"), QColor::fromRgba(kGeneratorAccent));
    settings_->setObjectName(QStringLiteral("genSettingsButton"));
    settings_->setOnPressed([this] { platform::async::detach(screen_->openOptions()); });
    buttons->addWidget(settings_);
    saveBox_ = new QWidget;
    saveBox_->setObjectName(QStringLiteral("genSaveBox"));
    auto* saveRow = new QHBoxLayout(saveBox_);
    saveRow->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(saveBox_);
    buttons->addStretch(1);
    next_ = new platform::ui::IconButton(platform::ui::Icon(QStringLiteral("auto_awesome"), 24, Qt::white));
    next_->setObjectName(QStringLiteral("genNextRoute"));
    next_->setBoxSize(48);
    next_->setAttribute(Qt::WA_StyledBackground);
    next_->setStyleSheet(QStringLiteral("#genNextRoute { background: %1; border-radius: 24px; }")
                             .arg(generatorColourName(kGeneratorAccent)));
    connect(next_, &QAbstractButton::clicked, this, [this] { screen_->state_->nextRoute(); });
    nextBox_ = new QWidget;
    nextBox_->setObjectName(QStringLiteral("genNextRouteBox"));
    auto* box = new QHBoxLayout(nextBox_);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(next_);
    buttons->addWidget(nextBox_);
    return buttons;
  }

  void layoutPages() {
    pages_->setGeometry(pagesArea_->rect());
    // On the photo as each page fits it (a page's photo fills its width or its height): near the
    // photo's bottom edge and within its sides.
    const QRect photo = fitRect(QSizeF(pagesArea_->size()), aspect_, 8).toAlignedRect();
    const int h = 40;
    hint_->setGeometry(photo.left() + 16, photo.bottom() + 1 - 18 - h, std::max(0, photo.width() - 32), h);
    hint_->raise();
  }

  GeneratorScreen* screen_;
  core::ClimberLoader* waiting_;
  QWidget* pagesArea_;
  platform::ui::PageView* pages_;
  platform::ui::PageController* pager_;
  SwipeHint* hint_;
  double aspect_ = 0.75;
  QWidget* panel_;
  QWidget* report_;
  QLabel* reportText_;
  platform::ui::IconButton* reportToggle_;
  // The save button of the entry's save state; made again when the state or its label changes.
  void refreshSaveButton(const EntryPtr& e, const AppLocalizations& l) {
    const SaveState state = saveStateOf(*e);
    QString text;
    QString icon;
    QColor colour = QColor::fromRgba(kGeneratorAccent);
    switch (state) {
      case SaveState::notSaved:
        text = l.commonSave();
        icon = QStringLiteral("bookmark_add");
        break;
      case SaveState::failed:
        text = l.commonRetry();
        icon = QStringLiteral("error_outline");
        colour = QColor::fromRgba(kGeneratorRetryRed);
        break;
      case SaveState::saving:
        text = l.commonSaving();
        if (e->progress > 0) text += QStringLiteral(" %1 %").arg(qRound(e->progress * 100));
        icon = QStringLiteral("cloud_upload");
        break;
      case SaveState::saved:
        text = l.genSavedLabel();
        icon = QStringLiteral("check");
        break;
    }
    const bool enabled = state == SaveState::saving || state == SaveState::saved || e->ready();
    const QString key = text + icon + colour.name() + QString::number(enabled);
    if (save_ && saveEntry_ == e && key == saveKey_) return;
    saveKey_ = key;
    saveEntry_ = e;
    delete save_;
    save_ = new core::DorvSoftButton(text, icon, colour);
    save_->setObjectName(QStringLiteral("genSaveButton"));
    if (enabled) {
      std::weak_ptr<GeneratorEntry> weak = e;
      save_->setOnPressed([this, weak, state] {
        const EntryPtr entry = weak.lock();
        if (!entry) return;
        switch (state) {
          case SaveState::notSaved:
          case SaveState::failed:
            screen_->save(entry);
            break;
          case SaveState::saving:
            screen_->note(core::l10nOf(this).genStillSaving());
            break;
          case SaveState::saved:
            if (auto* router = platform::router::Router::of(this))
              router->push(core::routeLocation({screen_->wallId_, *entry->savedId}));
            break;
        }
      });
    }
    saveBox_->layout()->addWidget(save_);
  }

  QLabel* name_;
  ClickCatcher* nameCatcher_;
  core::DorvTextField* nameField_;
  GradeBadge* grade_;
  QWidget* saveBox_;
  core::DorvSoftButton* save_ = nullptr;
  EntryPtr saveEntry_;
  QString saveKey_;
  QLabel* notes_;
  core::DorvSoftButton* settings_;
  platform::ui::IconButton* next_;
  QWidget* nextBox_;
};

// ---- The screen ----

GeneratorScreen::GeneratorScreen(QString wallId, QString templateId, QWidget* parent)
    : ConsumerWidget(parent), wallId_(std::move(wallId)), templateId_(std::move(templateId)) {
  setObjectName(QStringLiteral("generatorScreen"));
  setAutoFillBackground(true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  bar_ = new core::FrostedAppBar(QString(), this);
  bar_->setObjectName(QStringLiteral("genBar"));
  bar_->setBackFallback(core::wallGeneratorLocation(wallId_));
  root->addWidget(bar_);
  core::onLanguageOrThemeChange(this, [this] {
    core::fillBackground(this, core::AppColorsX::col(this).background);
    shownKey_.clear();
    scheduleRefresh();
  });
  // The system's back leaves the screen only from the route browser: it first closes the full
  // screen view, then the drawing pad.
  popScope_ = new platform::router::PopScope(this, true, [this](bool didPop, const std::any&) {
    if (!didPop) onBackRefused();
  });
  // The keyboard's way to the next route and back, as a flick turns the page.
  const auto turn = [this](int step) {
    if (state_ && !drawing_ && state_->index() + step >= 0) state_->goTo(state_->index() + step);
  };
  core::addPageKeys(this, {Qt::Key_Right, Qt::Key_Down, Qt::Key_PageDown}, [turn] { turn(1); });
  core::addPageKeys(this, {Qt::Key_Left, Qt::Key_Up, Qt::Key_PageUp}, [turn] { turn(-1); });
  core::Analytics::instance().track(QStringLiteral("generator_open"));
}

GeneratorScreen::~GeneratorScreen() {
  lifetime_.end();
  if (state_) state_->close();
}

void GeneratorScreen::start(platform::state::WidgetRef& ref) {
  platform::state::ProviderContainer* container = ref.container();
  container_ = container;
  GeneratorScreenState::Services services;
  services.executor = ref.read(generatorExecutorProvider);
  services.settings = [container] { return container->read(generatorSettingsProvider); };
  services.storeSettings = [container](const GeneratorSettings& s) {
    container->notifier(generatorSettingsProvider).set(s);
  };
  services.names = [container]() -> std::shared_ptr<const routes::RouteNameGenerator> {
    const auto value = container->read(routes::editor::routeNamesProvider);
    return value.hasValue() ? value.value() : nullptr;
  };
  // A custom path drawn on another template would lay routes along another wall's metres.
  {
    const GeneratorSettings current = container->read(generatorSettingsProvider);
    const GeneratorSettings fit = current.forTemplate(templateId_);
    if (!(fit == current)) container->notifier(generatorSettingsProvider).set(fit);
  }
  state_ = std::make_unique<GeneratorScreenState>(std::move(services));
  state_->beforePageChange = [this] { commitName(); };
  connect(state_.get(), &GeneratorScreenState::changed, this, [this] { scheduleRefresh(); });
  state_->movePager = [this](int page, bool animate) {
    platform::ui::PageController* pager =
        fullscreenOn_ ? (fullscreen_ ? fullscreen_->pager() : nullptr) : (browser_ ? browser_->pager() : nullptr);
    if (!pager || !pager->isAttached()) return false;
    if (page < 0 || page >= pager->view()->pageCount()) return false;
    if (animate)
      pager->animateToPage(page, 190, QEasingCurve::OutCubic);
    else
      pager->jumpToPage(page);
    return true;
  };
  state_->jumpBrowser = [this](int page) {
    if (browser_ && browser_->pager()->isAttached()) browser_->pager()->jumpToPage(page);
  };
  ref.listen(wallTemplateProvider(templateId_), [this](const auto*, const auto& next) {
    const std::optional<WallTemplate>* tpl = next.valueOrNull();
    state_->onTemplate(tpl ? *tpl : std::nullopt);
  });
  ref.listen(routes::editor::routeNamesProvider, [this](const auto*, const auto& next) {
    if (next.hasValue()) state_->onNames(next.value());
  });
  // After the first frame: the template already there.
  platform::async::defaultScheduler().after(std::chrono::milliseconds(0),
                                            [this, alive = lifetime_.token(), container, id = templateId_] {
                                              if (!alive || !state_) return;
                                              const auto value = container->read(wallTemplateProvider(id));
                                              const std::optional<WallTemplate>* tpl = value.valueOrNull();
                                              state_->onTemplate(tpl ? *tpl : std::nullopt);
                                            });
}

void GeneratorScreen::refresh(platform::state::WidgetRef& ref) {
  if (!state_) start(ref);
  const auto value = ref.watch(wallTemplateProvider(templateId_));
  canEdit_ = ref.watch(canEditTemplateProvider(templateId_));
  ref.watch(routes::editor::routeNamesProvider);
  insights_ = ref.watch(core::generatorInsightsProvider);
  mode_ = ref.watch(core::photoLookProvider).view;

  const std::optional<WallTemplate>* tpl = value.valueOrNull();
  Shown kind;
  const WallTemplate* shownTemplate = nullptr;
  if (tpl && *tpl) {
    shownTemplate = &**tpl;
    kind = (*tpl)->isReady() ? Shown::ready : Shown::notReady;
  } else if (value.hasError() && !tpl) {
    kind = Shown::failed;
  } else if (tpl) {
    kind = Shown::gone;
  } else {
    kind = Shown::loading;
  }
  showBody(kind, shownTemplate, canEdit_);
  if (kind == Shown::ready) updateBrowser();
}

void GeneratorScreen::showBody(Shown kind, const WallTemplate* tpl, bool canEdit) {
  const AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  // What the body depends on besides the queue: rebuilt only when that changes.
  QString key = QString::number(int(kind)) + QLatin1Char('|') + QString::number(canEdit);
  if (kind == Shown::notReady && tpl)
    key += QLatin1Char('|') + GeneratorTexts::genMissingList(l, *tpl) + tpl->authorName;

  // The app bar: the title and the actions.
  bar_->setTitle(tpl ? GeneratorTexts::templateTitle(l, *tpl) : l.genTitle());
  if (key != shownKey_) {
    QList<QWidget*> actions;
    if (kind == Shown::ready) actions.append(new core::PhotoLookButton(36, false, true));
    if (tpl && canEdit) {
      auto* edit =
          new platform::ui::IconButton(platform::ui::Icon(QStringLiteral("edit"), 19, c.text), l.genEditTemplate());
      edit->setObjectName(QStringLiteral("genEditTemplate"));
      edit->setAccessibleName(l.genEditTemplate());
      connect(edit, &QAbstractButton::clicked, this, [this] { platform::async::detach(openEditor()); });
      actions.append(edit);
    }
    bar_->setActions(actions);
  }
  if (tpl) template_ = *tpl;

  if (key == shownKey_) return;
  shownKey_ = key;
  shown_ = kind;
  // The full-screen view and the drawing pad belong to the browser of a ready template.
  if (kind != Shown::ready) {
    fullscreenOn_ = false;
    drawing_ = false;
    editingName_ = false;
    editingEntry_.reset();
  }
  delete fullscreen_;
  fullscreen_ = nullptr;
  delete pad_;
  pad_ = nullptr;
  bar_->show();
  delete body_;
  body_ = nullptr;
  browser_ = nullptr;
  switch (kind) {
    case Shown::none:
    case Shown::loading: {
      auto* box = new QWidget;
      box->setObjectName(QStringLiteral("genLoading"));
      auto* col = new QVBoxLayout(box);
      col->addWidget(new core::ClimberLoader(56), 0, Qt::AlignCenter);
      body_ = box;
      break;
    }
    case Shown::failed:
      body_ = messageView(QStringLiteral("genLoadFailed"), l.genLoadFailed(), c);
      break;
    case Shown::gone:
      body_ = messageView(QStringLiteral("genTemplateGone"), l.genTemplateGone(), c);
      break;
    case Shown::notReady:
      body_ = notReadyView(*tpl, canEdit, l, c, [this] { platform::async::detach(openEditor()); });
      break;
    case Shown::ready:
      browser_ = new Browser(this);
      body_ = browser_;
      break;
  }
  static_cast<QVBoxLayout*>(layout())->addWidget(body_, 1);
  body_->show();
  if (browser_ && state_) browser_->pager()->jumpToPage(state_->index());
}

void GeneratorScreen::updateBrowser() {
  if (!browser_ || !state_) return;
  popScope_->setCanPop(!fullscreenOn_ && !drawing_);
  // Until a template has been applied and the queue filled, the loading figure.
  const bool waiting = state_->entries().isEmpty() || !state_->appliedTemplate();
  if (waiting) {
    browser_->show();
    browser_->showWaiting();
    return;
  }
  template_ = *state_->appliedTemplate();
  auto* root = static_cast<QVBoxLayout*>(layout());
  if (fullscreenOn_) {
    if (!fullscreen_) {
      FullscreenView::Hooks hooks;
      hooks.onBack = [this] { closeFullscreen(); };
      hooks.onCycleMode = [this] { cycleMode(); };
      hooks.onPeek = [this](bool on) { setPeek(on); };
      hooks.onZoomChanged = [this](bool zoomed) {
        if (zoomed != fullZoomed_) fullZoomed_ = zoomed;
      };
      hooks.onPage = [this](int page) { onPage(page); };
      hooks.onPickGrade = [this] {
        if (const EntryPtr e = state_->current()) platform::async::detach(pickGrade(e));
      };
      hooks.zoomed = [this] { return fullZoomed_; };
      hooks.index = [this] { return state_->index(); };
      hooks.onSwipe = [this](SwipeDetector::Swipe s) { onSwipe(s); };
      fullscreen_ = new FullscreenView(std::move(hooks), state_->index());
      root->addWidget(fullscreen_, 1);
    }
    bar_->hide();
    browser_->hide();
    if (pad_) pad_->hide();
    fullscreen_->show();
    fullscreen_->refresh(*template_, state_->entries(), state_->index(), mode_, peek_);
    return;
  }
  bar_->show();
  if (drawing_) {
    if (!pad_) {
      DrawingPad::Inputs in;
      in.tpl = std::make_shared<const WallTemplate>(*template_);
      GeneratorScreenState* state = state_.get();
      in.geometry = [state]() -> const WallGeometry* { return state->geometry() ? &*state->geometry() : nullptr; };
      in.wall = [state] { return state->wall(); };
      platform::state::ProviderContainer* container = container_;
      in.options = [container] { return container->read(generatorSettingsProvider).options; };
      in.photo = container->read(wallPhotoProvider);
      in.onFinish = [this](QList<QPointF> drawn) { finishDrawing(drawn); };
      in.onCancel = [this] { stopDrawing(); };
      pad_ = new DrawingPad(std::move(in));
      root->addWidget(pad_, 1);
    }
    browser_->hide();
    pad_->show();
    return;
  }
  if (pad_) pad_->hide();
  browser_->show();
  browser_->refreshFrom(core::l10nOf(this), core::AppColorsX::col(this));
}

void GeneratorScreen::note(const QString& text, std::optional<NoteAction> action, QWidget* messenger) {
  std::optional<GeneratorNoteAction> a;
  if (action) a = GeneratorNoteAction{action->label, action->run};
  showGeneratorNote(platform::ui::NoteHost::of(messenger ? messenger : this), text, std::move(a));
}

void GeneratorScreen::snack(const QString& text) {
  platform::ui::NoteHost* host = platform::ui::NoteHost::of(this);
  if (!host) return;
  host->dismiss();
  platform::ui::Note n = core::dorvNote(this, text);
  keepNoteClearOfSave(host, n);
  host->show(n);
}

void GeneratorScreen::cycleMode() {
  if (container_) container_->notifier(core::photoLookProvider).next();
}

void GeneratorScreen::setPeek(bool peek) {
  if (peek == peek_ || (peek && drawing_)) return;
  peek_ = peek;
  updateBrowser();
}

void GeneratorScreen::onPage(int page) {
  if (!state_ || page == state_->index()) return;
  peek_ = false;
  fullZoomed_ = false;
  zoomed_ = false;
  state_->onPage(page);
  // The browser stays on the route shown full screen.
  if (fullscreenOn_ && browser_ && browser_->pager()->isAttached() && browser_->pages()->currentPage() != page)
    browser_->pager()->jumpToPage(page);
}

void GeneratorScreen::onSwipe(SwipeDetector::Swipe swipe) {
  if (!state_) return;
  if (swipe == SwipeDetector::Swipe::next)
    state_->nextRoute();
  else if (swipe == SwipeDetector::Swipe::previous && state_->index() > 0)
    state_->goTo(state_->index() - 1);
}

void GeneratorScreen::onBackRefused() {
  if (fullscreenOn_) closeFullscreen();
  if (drawing_) stopDrawing();
}

void GeneratorScreen::openFullscreen() {
  if (!state_ || fullscreenOn_) return;
  commitName();
  delete fullscreen_;
  fullscreen_ = nullptr;
  peek_ = false;
  fullscreenOn_ = true;
  fullZoomed_ = false;
  updateBrowser();
}

void GeneratorScreen::closeFullscreen() {
  if (!fullscreenOn_) return;
  if (browser_ && browser_->pager()->isAttached() && state_) browser_->pager()->jumpToPage(state_->index());
  fullscreenOn_ = false;
  peek_ = false;
  if (fullscreen_) {
    fullscreen_->hide();
    fullscreen_->deleteLater();
    fullscreen_ = nullptr;
  }
  updateBrowser();
}

void GeneratorScreen::startDrawing() {
  commitName();
  peek_ = false;
  drawing_ = true;
  delete pad_;
  pad_ = nullptr;
  updateBrowser();
}

void GeneratorScreen::stopDrawing() {
  if (!drawing_) return;
  drawing_ = false;
  if (pad_) {
    pad_->hide();
    pad_->deleteLater();
    pad_ = nullptr;
  }
  updateBrowser();
}

void GeneratorScreen::finishDrawing(const QList<QPointF>& drawn) {
  if (!state_ || !template_ || !state_->geometry()) return;
  const std::optional<QList<QPointF>> path = acceptedStroke(*template_, *state_->geometry(), drawn);
  if (!path) {
    snack(core::l10nOf(this).genDrawHint());
    if (pad_) pad_->clearStroke();
    return;
  }
  stopDrawing();
  const GeneratorSettings current = container_->read(generatorSettingsProvider);
  state_->updateSettings(current.withCustomPath(*path, templateId_));
}

// ---- Saving, naming and grading ----

void GeneratorScreen::save(const EntryPtr& entry) {
  if (!entry || !container_ || !template_) return;
  const std::optional<auth::AppUser> user = container_->read(auth::currentUserProvider);
  if (!entry->ready() || !user || user->uid.isEmpty() || entry->saving || entry->savedId) return;
  if (editingName_) commitName();
  if (auto haptics = container_->read(core::hapticsProvider))
    haptics->perform(platform::device::HapticCue::mediumImpact);
  core::Analytics::instance().track(QStringLiteral("generator_save"));
  entry->saving = true;
  entry->saveFailed = false;
  note(core::l10nOf(this).genSavingNote(entry->name));
  GeneratorSaveJob job;
  job.entry = entry;
  job.wallId = wallId_;
  job.tpl = *template_;
  job.uid = user->uid;
  job.displayName = user->displayName;
  job.repository = container_->read(routes::routeRepositoryProvider);
  job.messenger = platform::ui::NoteHost::of(this);
  job.router = platform::router::Router::of(this);
  const platform::async::AliveToken alive = lifetime_.token();
  job.shown = [alive] { return bool(alive); };
  job.changed = [this, alive] {
    if (alive) updateBrowser();
  };
  startGeneratorSave(*container_, std::move(job));
  updateBrowser();
}

void GeneratorScreen::startEditName(const EntryPtr& entry) {
  if (!entry || entry->savedId || !browser_) return;
  editingEntry_ = entry;
  editingName_ = true;
  core::DorvTextField* field = browser_->nameField();
  field->setText(entry->name);
  field->selectAll();
  updateBrowser();
  field->setFocus(Qt::OtherFocusReason);
  field->selectAll();
}

void GeneratorScreen::commitName() {
  if (!editingName_) return;
  editingName_ = false;
  const EntryPtr entry = std::exchange(editingEntry_, nullptr);
  if (entry && browser_) {
    if (const std::optional<QString> name = committedName(browser_->nameField()->text())) entry->name = *name;
  }
  updateBrowser();
}

platform::async::Task<void> GeneratorScreen::pickGrade(EntryPtr entry) {
  if (!entry) co_return;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  if (entry->saving || entry->savedId) {
    snack(l.genAlreadySaved());
    co_return;
  }
  const platform::async::AliveToken alive = lifetime_.token();
  platform::async::Task<std::optional<QString>> picking = core::showGradeWheelSheet(
      this, [](const l10n::AppLocalizations& t) { return t.gradePickConfirm(); },
      [](const l10n::AppLocalizations& t) { return t.genGradeHelp(); }, entry->grade,
      [](const l10n::AppLocalizations& t) { return t.genGradeTitle(); });
  const std::optional<QString> grade = co_await picking;
  if (!grade || !alive) co_return;
  if (container_)
    if (auto haptics = container_->read(core::hapticsProvider))
      haptics->perform(platform::device::HapticCue::selectionClick);
  entry->grade = *grade;
  updateBrowser();
}

platform::async::Task<void> GeneratorScreen::openOptions() {
  const platform::async::AliveToken alive = lifetime_.token();
  GeneratorScreenState* state = state_.get();
  GeneratorOptionsScreen::OnChanged onChanged = [alive, state](const GeneratorSettings& s) {
    if (alive) state->updateSettings(s);
  };
  // Named, not a temporary of the awaiting statement.
  platform::async::Task<std::optional<QString>> shown = GeneratorOptionsScreen::open(this, std::move(onChanged));
  const std::optional<QString> result = co_await shown;
  if (result && *result == QStringLiteral("draw") && alive) startDrawing();
}

platform::async::Task<void> GeneratorScreen::openEditor() {
  const platform::async::AliveToken alive = lifetime_.token();
  const QString location = core::templateEditLocation(wallId_, templateId_);
  platform::async::Task<bool> asking = confirmTemplateEdit(this);
  const bool edit = co_await asking;
  if (!edit || !alive) co_return;
  if (auto* router = platform::router::Router::of(this)) router->push(location);
}

}  // namespace dorv::generator
