// The text and button helpers every screen builds with: labels that show what people typed as
// text, tooltips that do the same, names isolated for bidirectional text, the font fallbacks for
// Chinese, Japanese and Korean, and Enter pressing the focused button.
#include "core/widgets/buttons.h"
#include "core/widgets/text_styles.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace dorv::core {
namespace {

// Read as markup, this would show a bold x and look for an image; shown as text, each character
// stays visible.
const QString kMarkup = QStringLiteral("<b>x</b><img src=':/x.png'>");

TEST(TextStyles, LabelsAndTooltipsShowMarkupAsText) {
  std::unique_ptr<QLabel> themed(themedLabel(14, QFont::Normal, &AppColors::text));
  // A QLabel's default format guesses from the content, so a name typed with tags would be drawn
  // as markup unless the format is set.
  EXPECT_EQ(themed->textFormat(), Qt::PlainText);
  std::unique_ptr<QLabel> made(makeLabel(kMarkup, 14, QFont::Normal, Qt::black, nullptr));
  EXPECT_EQ(made->textFormat(), Qt::PlainText);
  // The line height of 1.4 can be had only through rich text, so here the typed part has to be
  // escaped inside the label's own markup. The raw string must not occur in it, and a document
  // that reads the markup has to give back the same characters.
  std::unique_ptr<QLabel> spaced(makeLabel(kMarkup, 14, QFont::Normal, Qt::black, nullptr, Qt::AlignLeft, 1.4));
  ASSERT_EQ(spaced->textFormat(), Qt::RichText) << "the line height is markup of its own";
  EXPECT_FALSE(spaced->text().contains(kMarkup));
  QTextDocument shown;
  shown.setHtml(spaced->text());
  EXPECT_EQ(shown.toPlainText(), kMarkup);

  const QString tip = plainToolTip(kMarkup + "\nline two");
  shown.setHtml(tip);
  // A tooltip is shown as rich text only if Qt recognises it as such. If it did not, the user
  // would see the escapes themselves.
  EXPECT_TRUE(Qt::mightBeRichText(tip));
  // HTML folds a bare newline into a space, so the line break has to be carried over as markup.
  EXPECT_EQ(shown.toPlainText(), kMarkup + "\nline two");
  EXPECT_EQ(plainToolTip("Bratislava · Hall"), "Bratislava · Hall") << "plain text stays as it is";
  EXPECT_EQ(plainToolTip(QString()), QString());
}

TEST(TextStyles, AWrappedLabelCutsOnlyWordsWiderThanItselfAndAgainAfterAResize) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel;
  label->setWordWrap(true);
  column->addWidget(label);
  // The middle word is wider than any width used here, while the words around it fit, so only that
  // one may be cut.
  const QString text = "Hall " + QString(10000, QChar('w')) + " near the river";
  setWrappedText(label, text);
  window.resize(200, 300);
  window.show();
  // The label gets its width from the layout, so the cut can be judged only after the show and
  // resize events have been handled.
  QCoreApplication::processEvents();
  // Takes the second of the words separated by spaces, which is the long one.
  const auto cutWord = [label] { return label->text().section(' ', 1, 1); };
  EXPECT_TRUE(label->text().startsWith("Hall "));
  EXPECT_TRUE(label->text().endsWith(" near the river")) << "words that fit are kept whole";
  EXPECT_TRUE(cutWord().endsWith(QChar(0x2026)));
  EXPECT_LE(label->fontMetrics().horizontalAdvance(cutWord()), label->contentsRect().width());
  // The length at 200 pixels is kept for comparison. At 400 more letters have to show, which is
  // possible only if the label cuts the whole text again and not the shortened one it displays.
  const qsizetype narrow = cutWord().size();
  window.resize(400, 300);
  QCoreApplication::processEvents();
  EXPECT_GT(cutWord().size(), narrow) << "cut again from the whole text at the new width";
  EXPECT_LE(label->fontMetrics().horizontalAdvance(cutWord()), label->contentsRect().width());
  EXPECT_EQ(fullText(label), text);
  setWrappedText(label, "Short words only");
  EXPECT_EQ(label->text(), "Short words only");
  // A text set straight on the label (a language change) is kept through later resizes.
  label->setText("Another " + QString(500, QChar('x')));
  // This resize has to take the new text as its source; cutting from the one given to
  // setWrappedText would bring back the short words.
  window.resize(300, 300);
  QCoreApplication::processEvents();
  EXPECT_TRUE(label->text().startsWith("Another x"));
  EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
  EXPECT_EQ(fullText(label), "Another " + QString(500, QChar('x')));
}

// U+2068 opens an isolate that takes its direction from its first strong letter, and U+2069 closes
// it. An empty name gets no marks, so it stays empty.
TEST(TextStyles, ANameIsIsolatedFromTheTextBesideIt) {
  const QString hebrew = QString::fromUtf8("שלום");
  EXPECT_EQ(isolatedText(hebrew), QChar(0x2068) + hebrew + QChar(0x2069));
  EXPECT_EQ(isolatedText(QString()), QString());
  EXPECT_EQ(isolatedText("Boulder Bar"), "Boulder Bar") << "left-to-right text needs no marks";
  // Laid out left to right, the grade after an isolated right-to-left name stays after it.
  QTextLayout layout(isolatedText("Route " + hebrew) + " 6A+");
  layout.setTextOption(QTextOption(Qt::AlignLeft));
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // Wide enough to keep everything on one line, since x positions on different lines could not be
  // compared.
  line.setLineWidth(1000);
  layout.endLayout();
  const qsizetype grade = layout.text().indexOf("6A+");
  // Without the isolate the digit after Hebrew letters joins their right-to-left run and is drawn
  // to the left of the name. The position after the first Hebrew letter is near the right end of
  // the name, so a grade beyond it stands on the right.
  EXPECT_GT(line.cursorToX(int(grade)), line.cursorToX(int(layout.text().indexOf(hebrew)) + 1));
}

TEST(TextStyles, ChineseJapaneseAndKoreanLettersHaveAFont) {
  applyFontFallbacks();
  const QString text = QString::fromUtf8("北京 東京 서울");
  // The layout takes the application font, which applyFontFallbacks has just changed.
  QTextLayout layout(text, QGuiApplication::font());
  layout.beginLayout();
  layout.createLine().setLineWidth(2000);
  layout.endLayout();
  int missing = 0;
  for (const QGlyphRun& run : layout.glyphRuns())
    for (quint32 glyph : run.glyphIndexes()) missing += glyph == 0 ? 1 : 0;
  EXPECT_EQ(missing, 0) << "letters drawn as boxes";
}

// A default family the font database lacks is skipped by every lookup after a search of the
// whole database: it gives its place to the first installed family, which is the face every text
// was drawn in anyway. A default that is installed stays first.
TEST(TextStyles, ADefaultFamilyTheDatabaseLacksGivesWayToTheFirstInstalledOne) {
  if (!QFontDatabase::hasFamily(QStringLiteral("Noto Sans"))) GTEST_SKIP() << "Noto Sans is not installed";
  // The application font is shared by the process, so it is kept to be put back at the end.
  const QFont saved = QGuiApplication::font();
  const QString missing = QStringLiteral("No Such Family 7f3a");
  QFont start = saved;
  start.setFamilies({missing});
  // applyFontFallbacks starts from the font that is set when it runs, so the family to be replaced
  // has to be in place first.
  QGuiApplication::setFont(start);
  applyFontFallbacks();
  const QStringList families = QGuiApplication::font().families();
  ASSERT_FALSE(families.isEmpty());
  EXPECT_EQ(families.first(), QStringLiteral("Noto Sans")) << families.join(", ").toStdString();
  EXPECT_FALSE(families.contains(missing));
  QFont withMissing = QGuiApplication::font();
  withMissing.setFamilies(QStringList{missing} + families);
  // QFontInfo tells which family is really used. The list with the missing family in front and the
  // list without it have to end at the same one at each size, so dropping the name changes nothing
  // on screen.
  for (int px : {12, 16, 28}) {
    QFont a = withMissing, b = QGuiApplication::font();
    a.setPixelSize(px);
    b.setPixelSize(px);
    EXPECT_EQ(QFontInfo(a).family(), QFontInfo(b).family()) << px;
  }

  const QString installed = QFontDatabase::families().first();
  start.setFamilies({installed});
  QGuiApplication::setFont(start);
  applyFontFallbacks();
  EXPECT_EQ(QGuiApplication::font().families().value(0), installed);
  QGuiApplication::setFont(saved);
}

TEST(EnterPressesButtons, EnterAndNumpadEnterPressTheFocusedButtonOnce) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* push = new QPushButton("push");
  auto* tool = new QToolButton;
  auto* filled = new GradientButton("go");
  // Lets the button take the focus from Tab and from a click, as the other two are tried with the
  // focus.
  filled->setFocusPolicy(Qt::StrongFocus);
  auto* disabled = new QPushButton("off");
  disabled->setEnabled(false);
  for (QWidget* w : {static_cast<QWidget*>(push), static_cast<QWidget*>(tool), static_cast<QWidget*>(filled),
                     static_cast<QWidget*>(disabled)})
    column->addWidget(w);
  int pushes = 0, tools = 0, fills = 0, offs = 0;
  QObject::connect(push, &QPushButton::clicked, [&] { ++pushes; });
  QObject::connect(tool, &QToolButton::clicked, [&] { ++tools; });
  filled->setOnPressed([&] { ++fills; });
  QObject::connect(disabled, &QPushButton::clicked, [&] { ++offs; });
  window.show();
  // A widget reports the focus only in the active window, and the loop below asserts it.
  QApplication::setActiveWindow(&window);

  // This has to come before the EnterPressesButtons object exists, since it records what the
  // button does without it.
  QTest::keyClick(push, Qt::Key_Return);
  EXPECT_EQ(pushes, 0) << "without the filter Qt's buttons ignore Enter";
  const EnterPressesButtons enter;
  // Each button gets four keys: Return, the numpad's Enter and Space press it once each,
  // Alt+Return does not, which makes 3. A count of 4 or more would mean a key pressed twice or the
  // modifier was ignored.
  for (QAbstractButton* b : {static_cast<QAbstractButton*>(push), static_cast<QAbstractButton*>(tool),
                             static_cast<QAbstractButton*>(filled)}) {
    b->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(b->hasFocus());
    QTest::keyClick(b, Qt::Key_Return);
    QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(b, Qt::Key_Space);
    QTest::keyClick(b, Qt::Key_Return, Qt::AltModifier);
  }
  EXPECT_EQ(pushes, 3);
  EXPECT_EQ(tools, 3);
  EXPECT_EQ(fills, 3);
  // Enter reaches a button without the focus only when sent to it; it presses nothing.
  push->setFocus(Qt::TabFocusReason);
  // The press must not be handed on to the button that has the focus either, so its count stays at
  // 3.
  QTest::keyClick(disabled, Qt::Key_Return);
  EXPECT_EQ(offs, 0);
  EXPECT_EQ(pushes, 3);
}

}  // namespace
}  // namespace dorv::core
