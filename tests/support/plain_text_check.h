// Whether text that people typed reaches the screen as text: a label holding markup shows it as
// plain text (or, when the label builds rich text of its own, escaped), and no tooltip reads it
// as rich text.
//
//   const QString markup = test::kMarkup;   // "<b>x</b><img src=...>"
//   EXPECT_GE(test::labelsShowingMarkupAsText(window, markup), 3);
#pragma once

#include <QLabel>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

namespace dorv::test {

inline const QString kMarkup =
    QStringLiteral("<b>x</b><img src=':/qt-project.org/styles/commonstyle/images/standardbutton-yes-128.png'>");

// The labels below `root` whose shown text holds the markup's first tag; a failure for every
// label or tooltip that would render it instead.
inline int labelsShowingMarkupAsText(QWidget* root, const QString& markup = kMarkup) {
  const QString tag = markup.left(markup.indexOf(QLatin1Char('>')) + 1);
  int shown = 0;
  for (QLabel* label : root->findChildren<QLabel*>()) {
    const QString text = label->text();
    const bool rich =
        label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich) {
      if (text.contains(tag)) ++shown;
      continue;
    }
    EXPECT_FALSE(text.contains(tag)) << "label " << label->objectName().toStdString()
                                     << " renders markup: " << text.left(200).toStdString();
    QTextDocument document;
    document.setHtml(text);
    if (document.toPlainText().contains(tag)) ++shown;
  }
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    const QString tip = widget->toolTip();
    if (tip.contains(tag) && Qt::mightBeRichText(tip))
      ADD_FAILURE() << "tooltip of " << widget->objectName().toStdString() << " renders markup";
  }
  return shown;
}

}  // namespace dorv::test
