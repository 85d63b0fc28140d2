// A language chosen while the route form, the wall page and a route card's menu are open reaches
// them: what they show then is what they show when opened in that language.
#include "tests/support/screen_fixture.h"

#include "core/localization/locale_notifier.h"
#include "core/widgets/badges.h"
#include "features/routes/presentation/widgets/route_card.h"
#include "l10n/locale.h"
#include "platform/docdb/timestamp.h"
#include "platform/docdb/write.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>

namespace dorv {
namespace {

using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Write;

// The texts a climber reads in the named part of the window: labels, buttons, their accessible
// names and tooltips, and the hide-on-create tile's own lines.
QStringList textsIn(const test::ProgramWindow& window, const QString& name) {
  QStringList texts;
  QWidget* part = window.find(name);
  if (!part) return {QStringLiteral("<no %1>").arg(name)};
  QList<QWidget*> widgets = part->findChildren<QWidget*>();
  widgets.prepend(part);
  for (QWidget* w : widgets) {
    if (!w->isVisible()) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
    if (auto* tile = qobject_cast<core::HideOnCreateTile*>(w)) texts << tile->subtitle();
    texts << w->accessibleName() << w->toolTip();
  }
  texts.removeAll(QString());
  return texts;
}

// The entries of the menu a right click on the first route card opens; the menu is closed again.
QStringList routeCardMenu(const test::ProgramWindow& window) {
  auto* card = window.first<routes::RouteCard>();
  if (!card) return {QStringLiteral("<no card>")};
  QWidget* target = nullptr;
  for (QWidget* w : card->findChildren<QWidget*>())
    if (w->contextMenuPolicy() == Qt::CustomContextMenu) target = w;
  if (!target) return {QStringLiteral("<no menu>")};
  const QPoint at = target->rect().center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
  QApplication::sendEvent(target, &event);
  QStringList entries;
  for (QMenu* menu : target->findChildren<QMenu*>(QStringLiteral("popupMenu"))) {
    for (QAction* action : menu->actions()) entries << action->text();
    menu->close();
    delete menu;
  }
  return entries;
}

class RoutesLiveLanguageTest : public test::ScreenTest {};

TEST_F(RoutesLiveLanguageTest, TheRouteFormTheWallsChipsAndARouteCardsMenuTakeALanguageChosenWhileOpen) {
  const QString uid = signInAs("Ada", "ada@example.org");
  serverWrite(
      {Write::set(
           "walls/w1",
           Map{{"name", "North"}, {"creatorId", uid}, {"hidden", false}, {"location", "Brno"}, {"routeCount", 1}}),
       Write::set("walls/w1/routes/r1",
                  Map{{"name", "Crimpy"},
                      {"grade", "6A"},
                      {"creatorId", uid},
                      {"creatorName", "Ada"},
                      {"hidden", false},
                      {"order", 0},
                      {"tags", Array{"crimp", "sloper"}},
                      {"noMatching", true},
                      {"createdAt", platform::docdb::Timestamp::fromMicros(1'700'000'000'000'000)}})});
  struct Part {
    const char* location;
    QString name;  // empty: the route card's menu
  };
  const QList<Part> parts = {
      {"/walls/w1/add-route", QStringLiteral("routeRulesSlot")},
      {"/walls/w1/add-route", QStringLiteral("routeVisibilitySlot")},
      {"/walls/w1", QStringLiteral("routeListChips")},
      {"/walls/w1", QString()},
  };
  const auto read = [](const test::ProgramWindow& window, const Part& part) {
    return part.name.isEmpty() ? routeCardMenu(window) : textsIn(window, part.name);
  };
  for (const Part& part : parts) {
    SCOPED_TRACE(std::string(part.location) + " " + part.name.toStdString());
    QStringList english;
    {
      test::ProgramWindow fresh(*this, part.location, 800, "en");
      english = read(fresh, part);
    }
    test::ProgramWindow window(*this, part.location, 800, "sk");
    const QStringList slovak = read(window, part);
    EXPECT_NE(slovak, english) << "the part has texts of its own language";
    platform::async::detach(
        window.container().notifier(core::localeProvider).setLocale(l10n::Locale::fromSubtags("en")));
    settleUi();
    EXPECT_EQ(read(window, part), english);
  }
}

}  // namespace
}  // namespace dorv
